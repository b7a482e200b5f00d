/*
 * Keeps the state of a one-line text field and of a drop-down, and mirrors it into the Text, Image
 * and placeholder objects they refer to. In the text field, keys polled in Update pass through
 * InsertText, where Accept filters them, and then through SetText, which refreshes the label
 * before telling listeners. Focus is a single flag: ActivateInputField sets it and EndEdit clears
 * it, whichever event asked for the change. The drop-down funnels value changes through Set, and
 * builds its list and blocker as fresh objects in Show, which Hide destroys again.
 */
#include "engine/ui/input_field.h"

#include <cctype>

#include "engine/assets/archive.h"
#include "engine/platform/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

// The size of the code point picks the sequence length; the lead byte takes the top bits and each
// following byte takes six more. U+00E9 goes through the second branch: 0xC0 | 3 = 0xC3, then 0x80
// | 0x29 = 0xA9.
std::string EncodeUtf8(uint32_t c) {
  std::string s;
  if (c < 0x80)
    s.push_back(char(c));
  else if (c < 0x800)
    s += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
  else if (c < 0x10000)
    s += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
  else
    s += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
          char(0x80 | (c & 0x3F))};
  return s;
}

// Characters of the keys that went down this frame, from Input's key names.
std::string TypedThisFrame() {
  // Characters come out in the order of this table, not the order of the presses: B and A going
  // down in the same frame give "AB". Keypad digits follow, then the keypad signs and the space.
  static const char* kSingles = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,-=/;'[]\\`";
  bool shift = Input::GetKey("Left Shift") || Input::GetKey("Right Shift");
  std::string out;
  for (const char* p = kSingles; *p; ++p) {
    char name[2] = {*p, 0};
    if (!Input::GetKeyDown(name)) continue;
    char c = *p;
    // Key names are capitals, so a letter without Shift has to be lowered. The only other key that
    // Shift changes here is '-', which becomes '_'.
    if (std::isalpha(static_cast<unsigned char>(c)))
      c = shift ? c : char(std::tolower(c));
    else if (shift && c == '-')
      c = '_';
    out.push_back(c);
  }
  static const char* kKeypad[] = {"Keypad 0", "Keypad 1", "Keypad 2", "Keypad 3", "Keypad 4",
                                  "Keypad 5", "Keypad 6", "Keypad 7", "Keypad 8", "Keypad 9"};
  for (int i = 0; i < 10; ++i)
    if (Input::GetKeyDown(kKeypad[i])) out.push_back(char('0' + i));
  if (Input::GetKeyDown("Keypad .")) out.push_back('.');
  if (Input::GetKeyDown("Keypad -")) out.push_back('-');
  if (Input::GetKeyDown("Space")) out.push_back(' ');
  return out;
}

}  // namespace

// ---- InputField ----

void InputField::SetText(std::string t) {
  // Equal text returns before the event, so a listener that writes the same value back does not
  // start a loop.
  if (t == text_) return;
  text_ = std::move(t);
  UpdateLabel();
  onValueChanged.Invoke(text_);
}

// Refreshes the label even when the text is unchanged, and applies neither the content type nor
// the character limit.
void InputField::SetTextWithoutNotify(std::string t) {
  text_ = std::move(t);
  UpdateLabel();
}

// Judges one code point against the text in front of it, which works because text is only ever
// added at the end: a minus is valid just while cur is empty, and a point just while cur has none.
// Control characters below 0x20 are refused for every content type.
bool InputField::Accept(const std::string& cur, uint32_t c) const {
  if (c < 0x20) return false;
  switch (contentType) {
    case ContentType::IntegerNumber:
      return (c >= '0' && c <= '9') || (c == '-' && cur.empty());
    case ContentType::DecimalNumber:
      return (c >= '0' && c <= '9') || (c == '-' && cur.empty()) || (c == '.' && cur.find('.') == std::string::npos);
    case ContentType::Alphanumeric:
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    default:
      return true;
  }
}

// Builds the whole result in a copy and hands it over once, so a pasted string raises at most one
// onValueChanged.
void InputField::InsertText(const std::string& utf8) {
  if (readOnly) return;
  std::string t = text_;
  // The limit counts code points, not bytes, so an accented letter uses up one place.
  size_t count = DecodeUtf8(t).size();
  for (char32_t c : DecodeUtf8(utf8)) {
    if (characterLimit > 0 && int(count) >= characterLimit) break;
    // Tested against the growing copy, so earlier characters of the same string count: "1.2.3"
    // typed into an empty decimal field becomes "1.23". A refused character is skipped and takes
    // no place in the limit.
    if (!Accept(t, uint32_t(c))) continue;
    t += EncodeUtf8(uint32_t(c));
    ++count;
  }
  SetText(std::move(t));
}

void InputField::Backspace() {
  if (readOnly || text_.empty()) return;
  std::string t = text_;
  // Steps back over continuation bytes (10xxxxxx) to the lead byte. For the bytes C3 A9, i moves
  // from 1 to 0 and both are erased; cutting only the last byte would leave a broken sequence.
  size_t i = t.size() - 1;
  while (i > 0 && (uint8_t(t[i]) & 0xC0) == 0x80) --i;  // whole UTF-8 sequence
  t.erase(i);
  SetText(std::move(t));
}

void InputField::UpdateLabel() {
  if (Text* t = textComponent.get()) {
    std::string shown = text_;
    // One asterisk per code point, so the mask does not show how many bytes a character takes. The
    // caret is added afterwards and stays readable.
    if (contentType == ContentType::Password) shown.assign(DecodeUtf8(text_).size(), '*');
    if (focused_) shown += "|";
    t->SetText(shown);
  }
  if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty() && !focused_);
}

void InputField::ActivateInputField() {
  // The focus check protects original_: a press may arrive through both OnSelect and
  // OnPointerClick, and a later activation must not replace the text that Escape restores.
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  original_ = text_;
  UpdateLabel();
}

void InputField::EndEdit() {
  if (!focused_) return;
  // Cleared first, so that UpdateLabel drops the caret and a listener that deselects or disables
  // the field runs into the check above instead of firing onEndEdit again.
  focused_ = false;
  UpdateLabel();
  onEndEdit.Invoke(text_);
}

void InputField::DeactivateInputField() { EndEdit(); }

// Lets a click resume editing when the field is still selected but its edit has ended, as after
// DeactivateInputField, which leaves the selection alone.
void InputField::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  ActivateInputField();
}

void InputField::OnSelect(BaseEventData& e) {
  Selectable::OnSelect(e);
  ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& e) {
  EndEdit();
  Selectable::OnDeselect(e);
}

void InputField::OnDisable() {
  EndEdit();
  Selectable::OnDisable();
}

void InputField::Start() { UpdateLabel(); }

void InputField::Update() {
  Selectable::Update();
  if (!focused_) return;
  if (Input::GetKeyDown("Escape")) {
    // Raises onValueChanged if the text had changed, and onEndEdit then carries the restored text.
    // The return keeps keys pressed in the same frame from being typed or submitted.
    SetText(original_);
    EndEdit();
    return;
  }
  // Runs before the typed characters, so with both in one frame the old last character goes and
  // the new one stays.
  if (Input::GetKeyDown("Backspace")) Backspace();
  std::string typed = TypedThisFrame();
  if (!typed.empty()) InsertText(typed);
  if (Input::GetKeyDown("Return") || Input::GetKeyDown("Keypad Enter")) {
    // Submit comes before the end of the edit, so its listeners still see isFocused() as true.
    onSubmit.Invoke(text_);
    EndEdit();
    // Checked after the listeners have run, since one of them may have moved the selection to
    // another object, which must then keep it.
    if (auto* es = world()->FindService<EventSystem>(); es && es->currentSelectedGameObject() == gameObject())
      es->SetSelectedGameObject(nullptr);
  }
}

void InputField::Serialize(Archive& ar) {
  Selectable::Serialize(ar);
  // Goes straight into text_ without filter, label update or event; Start brings the label in line
  // afterwards.
  ar.Field("text", text_);
  ar.Field("textComponent", textComponent);
  ar.Field("placeholder", placeholder);
  ar.Field("characterLimit", characterLimit);
  ar.EnumField("contentType", contentType, {"Standard", "IntegerNumber", "DecimalNumber", "Alphanumeric", "Password"});
  ar.Field("readOnly", readOnly);
}

// ---- Dropdown ----

namespace {

// Calls back on click; used by the generated list items and the blocker.
class DropdownClick final : public Behaviour, public IPointerClickHandler {
 public:
  std::function<void()> onClick;
  void OnPointerClick(PointerEventData&) override {
    if (onClick) onClick();
  }
  const char* TypeName() const override { return "DropdownClick"; }
};

}  // namespace

void Dropdown::OptionData::Serialize(Archive& ar) {
  ar.Field("text", text);
  ar.Field("image", image);
}

// Clamps to the options there are: with three options, 7 becomes 2 and -1 becomes 0. With no
// options the value is 0.
void Dropdown::Set(int v, bool notify) {
  if (!options.empty())
    v = std::clamp(v, 0, int(options.size()) - 1);
  else
    v = 0;
  if (v == value_) {
    // The value may be the same while the option behind it has new text or a new image, so the
    // caption is refreshed, but no event is raised.
    RefreshShownValue();
    return;
  }
  value_ = v;
  RefreshShownValue();
  if (notify) onValueChanged.Invoke(v);
}

void Dropdown::SetValue(int v) { Set(v, true); }
void Dropdown::SetValueWithoutNotify(int v) { Set(v, false); }

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (auto& t : texts) options.push_back({t, nullptr});
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  // Reset directly rather than through Set, so clearing raises no onValueChanged.
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  // The range is checked because options is public and a loaded value is not clamped; a value
  // outside it shows an empty caption and no image.
  const OptionData* o = value_ >= 0 && value_ < int(options.size()) ? &options[value_] : nullptr;
  if (Text* t = captionText.get()) t->SetText(o ? o->text : "");
  if (Image* i = captionImage.get()) {
    i->SetSprite(o ? o->image : nullptr);
    i->SetEnabled(o && o->image);
  }
}

void Dropdown::Show() {
  if (list_ || !IsInteractable() || options.empty()) return;
  Canvas* c = nullptr;
  // Walks up to the top without stopping, so the last canvas found, the outermost, wins. A nested
  // canvas would give the blocker too small an area.
  for (GameObject* g = gameObject(); g; g = g->parentObject())
    if (auto* cv = g->GetComponent<Canvas>()) c = cv;
  if (!c) return;
  World* w = world();
  RectTransform* croot = c->rectTransform();
  Rect cr = croot->rect();

  // Blocker: the whole canvas, behind the list, closes it.
  GameObject* blocker = w->CreateObject("Blocker", c->transform());
  auto* brt = blocker->AddComponent<RectTransform>();
  brt->SetAnchors({0, 0}, {1, 1});
  brt->SetSizeDelta({0, 0});
  brt->SetAnchoredPosition({0, 0});
  auto* bimg = blocker->AddComponent<Image>();
  // Fully transparent, yet still hit by raycasts, which is what lets it catch clicks outside the
  // list.
  bimg->SetColor(Color(0, 0, 0, 0));
  blocker->AddComponent<DropdownClick>()->onClick = [this] { Hide(); };
  blocker_.Reset(blocker);

  // The list, just below this drop-down, in root-canvas coordinates.
  Vec3 corners[4];
  auto* myRt = EnsureRectTransform(gameObject());
  myRt->GetWorldCorners(corners);
  // The corners are taken into the canvas's local space so that the list gets the right width and
  // place whatever scale or nesting lies between.
  Mat4 toCanvas = glm::inverse(c->transform()->localToWorldMatrix());
  Vec3 bl = Vec3(toCanvas * Vec4(corners[0], 1)), br = Vec3(toCanvas * Vec4(corners[3], 1));
  float width = br.x - bl.x;
  GameObject* list = w->CreateObject("Dropdown List", c->transform());
  auto* lrt = list->AddComponent<RectTransform>();
  lrt->SetAnchors({0, 0}, {0, 0});
  lrt->SetPivot({0, 1});
  lrt->SetSizeDelta({width, itemHeight * options.size()});
  // Local coordinates start at the canvas's pivot but the anchor is its bottom-left corner, hence
  // the subtraction. With a canvas rect starting at (-960, -540), a corner at (-100, 50) gives
  // (860, 590).
  lrt->SetAnchoredPosition({bl.x - cr.x, bl.y - cr.y});
  auto* limg = list->AddComponent<Image>();
  limg->SetSprite(listSprite);
  limg->SetType(Image::Type::Sliced);
  limg->SetColor(Color(1, 1, 1, 1));
  list_.Reset(list);

  Text* caption = captionText.get();
  for (size_t i = 0; i < options.size(); ++i) {
    GameObject* item = w->CreateObject("Item " + std::to_string(i) + ": " + options[i].text, list->transform());
    auto* irt = item->AddComponent<RectTransform>();
    irt->SetAnchors({0, 1}, {1, 1});
    irt->SetPivot({0.5f, 1});
    irt->SetSizeDelta({0, itemHeight});
    // Rows hang from the list's top edge: at a height of 60, item 2 sits at -120.
    irt->SetAnchoredPosition({0, -itemHeight * float(i)});
    auto* bg = item->AddComponent<Image>();
    bg->SetColor(int(i) == value_ ? Color(0.85f, 0.85f, 0.85f, 1) : Color(1, 1, 1, 1));
    int index = int(i);
    item->AddComponent<DropdownClick>()->onClick = [this, index] {
      // Hiding first leaves list_ empty by the time onValueChanged runs, so a listener can open
      // the list again.
      Hide();
      SetValue(index);
    };
    GameObject* label = w->CreateObject("Item Label", item->transform());
    auto* trt = label->AddComponent<RectTransform>();
    trt->SetAnchors({0, 0}, {1, 1});
    trt->SetSizeDelta({-20, 0});
    auto* t = label->AddComponent<Text>();
    // The label covers its row, so it must let clicks through to the image below, whose object
    // holds the handler.
    t->raycastTarget = false;
    t->SetText(options[i].text);
    t->SetAlignment(TextAnchor::MiddleLeft);
    if (caption) {
      t->SetFont(caption->font());
      t->SetFontSize(caption->fontSize());
      t->SetColor(caption->color());
    } else {
      t->SetFontSize(int(itemHeight * 0.5f));
      t->SetColor(colors::black);
    }
  }
}

void Dropdown::Hide() {
  if (GameObject* l = list_.get()) Destroy(l);
  if (GameObject* b = blocker_.get()) Destroy(b);
  // Reset here so that IsExpanded turns false at once, without depending on when Destroy takes
  // effect.
  list_.Reset();
  blocker_.Reset();
}

void Dropdown::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  if (IsExpanded())
    Hide();
  else
    Show();
}

void Dropdown::OnDisable() {
  // The list lives under the canvas, not under this object, so it would stay open by itself, with
  // callbacks that point back here.
  Hide();
  Selectable::OnDisable();
}

void Dropdown::Start() { RefreshShownValue(); }

void Dropdown::Serialize(Archive& ar) {
  Selectable::Serialize(ar);
  ar.Field("options", options);
  ar.Field("captionText", captionText);
  ar.Field("captionImage", captionImage);
  ar.Field("listSprite", listSprite);
  ar.Field("itemHeight", itemHeight);
  ar.Field("value", value_);
}

}  // namespace engine
