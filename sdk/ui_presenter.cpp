/*
 * Draws the full-screen ad, the banner, the debugger panel and the dialog as UI objects under one
 * overlay canvas. Each follows the same path: Show builds its objects if they are missing, stores
 * the caller's callback, fills in the content and activates them, while Hide drops the callback
 * and deactivates them for reuse. Button listeners are attached once, at build time, and look up
 * the stored callback when pressed, so a new Show only swaps the callback. Sibling order under the
 * root decides what covers what: banner lowest, then full-screen ad, panel and dialog.
 */
#include "sdk/ui_presenter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/platform/device_facts.h"
#include "engine/platform/platform.h"
#include "engine/ui/ui.h"

namespace sdk {

using namespace engine;

namespace {

constexpr int kSortingOrder = 30000;
const Color kInk{0.08f, 0.08f, 0.1f, 1};

// Size is relative to the anchors: where they coincide it is the plain size, where they stretch it
// is added to the parent's span. A size.x of -80 under a 920-wide parent with anchors 0 to 1 gives
// 840.
GameObject* Node(World& w, Transform* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                 Vec2 pos, Vec2 size) {
  GameObject* go = w.CreateObject(name, parent);
  auto* rt = EnsureRectTransform(go);
  rt->SetAnchors(anchorMin, anchorMax);
  rt->SetPivot(pivot);
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(pos);
  return go;
}

// Stretches over the whole parent. The inset is taken off both sides, so 10 becomes a size delta
// of -20.
GameObject* Fill(World& w, Transform* parent, const std::string& name, Vec2 inset = {0, 0}) {
  return Node(w, parent, name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * inset.x, -2 * inset.y});
}

// Pass raycast false for decoration, so that a press goes through to the button beneath.
Image* AddImage(GameObject* go, Color c, bool raycast = true) {
  auto* img = go->AddComponent<Image>();
  img->SetColor(c);
  img->raycastTarget = raycast;
  return img;
}

// Text takes no presses, so a label does not block its own button. Lines too many for the box run
// past its edge instead of being cut.
Text* AddText(GameObject* go, const std::string& s, int size, TextAnchor align, Color c) {
  auto* t = go->AddComponent<Text>();
  t->SetText(s);
  t->SetFontSize(size);
  t->SetAlignment(align);
  t->SetColor(c);
  t->raycastTarget = false;
  t->verticalOverflow = VerticalWrapMode::Overflow;
  return t;
}

// The image is both the background and the graphic the button tints for its states. Pass a null
// labelOut when the label will not change.
Button* AddButton(World& w, GameObject* go, Color bg, const std::string& label, int size, Color ink, Text** labelOut) {
  auto* img = AddImage(go, bg);
  auto* b = go->AddComponent<Button>();
  b->targetGraphic = Ref<Graphic>(img);
  GameObject* l = Fill(w, go->transform(), "Label");
  Text* t = AddText(l, label, size, TextAnchor::MiddleCenter, ink);
  if (labelOut) *labelOut = t;
  return b;
}

// Calls a copy: the handler may replace or clear the stored one.
void Fire(const std::function<void()>& f) {
  auto copy = f;
  if (copy) copy();
}

}  // namespace

// The component types are registered before any Build function adds one; the objects themselves
// wait for the first Show.
UiPresenter::UiPresenter(World& world) : world_(world) { RegisterUiComponents(); }

UiPresenter::~UiPresenter() = default;

// Each Build function must call this before testing its own slot, because making a new root clears
// all the slots.
void UiPresenter::EnsureRoot() {
  if (root_) return;
  GameObject* go = world_.CreateObject("SdkOverlay");
  EnsureRectTransform(go);
  auto* c = go->AddComponent<Canvas>();
  c->sortingOrder = kSortingOrder;
  auto* s = go->AddComponent<CanvasScaler>();
  s->referenceResolution = {1080, 1920};
  // Match 0 lets the width alone set the scale, so the layout numbers below are units of a canvas
  // 1080 wide: a 720-pixel screen gives a scale of about 0.67.
  s->matchWidthOrHeight = 0.f;
  // Without the raycaster the buttons on this canvas would receive no presses.
  go->AddComponent<GraphicRaycaster>();
  root_ = go;
  scaler_ = s;
  // A new root means every slot went with the old one.
  fs_ = {};
  banner_ = {};
  panel_ = {};
  dialog_ = {};
}

// ---- full-screen ad ----

void UiPresenter::BuildFullScreen() {
  EnsureRoot();
  if (fs_.go) return;
  // Before the panel and the dialog, so they draw above it.
  GameObject* go = Fill(world_, root_->transform(), "FullScreenAd");
  // An existing banner holds index 0, so the ad takes 1 and covers it. With no banner the ad takes
  // 0, and a banner built later inserts itself below.
  go->transform()->SetSiblingIndex(banner_.go ? 1 : 0);
  // The backdrop also catches presses, keeping them from whatever lies behind the ad.
  AddImage(go, Color(0.06f, 0.07f, 0.1f, 0.98f));
  fs_.go = go;

  GameObject* art =
      Node(world_, go->transform(), "Creative", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {920, 1240});
  // The whole artwork is one button, so a press anywhere on it counts as an ad click. Its image is
  // kept in fs_.art for recolouring by format.
  fs_.creative = AddButton(world_, art, Color(0.95f, 0.55f, 0.2f, 1), "", 10, colors::white, nullptr);
  fs_.art = art->GetComponent<Image>();
  fs_.headline = AddText(Node(world_, art->transform(), "Headline", {0, 1}, {1, 1}, {0.5f, 1}, {0, -80}, {-80, 140}),
                         "", 80, TextAnchor::MiddleCenter, colors::white);
  fs_.body = AddText(Node(world_, art->transform(), "Body", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-80, 400}), "",
                     56, TextAnchor::MiddleCenter, colors::white);
  // The bar is 920 - 120 = 800 units wide. Track and fill ignore presses, so a press on them still
  // reaches the artwork.
  GameObject* track = Node(world_, art->transform(), "Track", {0, 0}, {1, 0}, {0.5f, 0}, {0, 60}, {-120, 24});
  AddImage(track, Color(1, 1, 1, 0.3f), false);
  GameObject* bar = Fill(world_, track->transform(), "Progress");
  fs_.progress = AddImage(bar, colors::white, false);
  fs_.progress->SetType(Image::Type::Filled);
  fs_.progress->fillMethod = Image::FillMethod::Horizontal;

  fs_.adLabel = AddText(Node(world_, go->transform(), "AdLabel", {0, 1}, {0, 1}, {0, 1}, {40, -40}, {200, 80}), "Ad",
                        44, TextAnchor::MiddleLeft, Color(1, 1, 1, 0.8f));
  GameObject* close = Node(world_, go->transform(), "Close", {1, 1}, {1, 1}, {1, 1}, {-32, -32}, {240, 104});
  Text* label = nullptr;
  fs_.close = AddButton(world_, close, Color(0.22f, 0.23f, 0.28f, 1), "", 44, colors::white, &label);
  fs_.closeLabel = label;
  fs_.close->onClick.AddListener([this] { Fire(onClose_); });
  fs_.creative->onClick.AddListener([this] { Fire(onClick_); });
}

void UiPresenter::ShowFullScreen(const FullScreenAdView& view, std::function<void()> onClose,
                                 std::function<void()> onClick) {
  BuildFullScreen();
  onClose_ = std::move(onClose);
  onClick_ = std::move(onClick);
  fs_.art->SetColor(view.format == AdFormat::Rewarded ? Color(0.25f, 0.65f, 0.45f, 1) : Color(0.95f, 0.55f, 0.2f, 1));
  fs_.go->SetActive(true);
  UpdateFullScreen(view);
}

// Meant to be called repeatedly during the countdown: each text is set only when it differs, so
// the label changes about once a second. Does nothing before the first ShowFullScreen.
void UiPresenter::UpdateFullScreen(const FullScreenAdView& view) {
  if (!fs_.go) return;
  if (fs_.headline->text() != view.headline) fs_.headline->SetText(view.headline);
  if (fs_.body->text() != view.body) fs_.body->SetText(view.body);
  // Rounding up shows 5 while 4.2 seconds remain, and 0 only once no time is left.
  std::string label = view.closeEnabled ? "Close \xC3\x97" : fmt::format("{}", int(std::ceil(view.remainingSeconds)));
  if (fs_.closeLabel->text() != label) fs_.closeLabel->SetText(label);
  fs_.close->SetInteractable(view.closeEnabled);
  // With 6 of 15 seconds remaining the bar is at 1 - 0.4 = 0.6. A zero duration counts as
  // finished, which also avoids dividing by zero.
  float done = view.durationSeconds > 0 ? 1.f - view.remainingSeconds / view.durationSeconds : 1.f;
  fs_.progress->SetFillAmount(std::clamp(done, 0.f, 1.f));
}

// Clearing the callbacks also frees what they captured, and a late press then finds nothing to
// call.
void UiPresenter::HideFullScreen() {
  onClose_ = nullptr;
  onClick_ = nullptr;
  if (fs_.go) fs_.go->SetActive(false);
}

// ---- banner ----

void UiPresenter::BuildBanner() {
  EnsureRoot();
  if (banner_.go) return;
  GameObject* go = Node(world_, root_->transform(), "Banner", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 100});
  // The lowest place, even when the full-screen ad was built first.
  go->transform()->SetSiblingIndex(0);
  Text* text = nullptr;
  banner_.button = AddButton(world_, go, colors::white, "", 36, kInk, &text);
  // Without this the button states would tint the background colour the view asked for.
  banner_.button->transition = Selectable::Transition::None;
  banner_.background = go->GetComponent<Image>();
  banner_.text = text;
  banner_.go = go;
  banner_.button->onClick.AddListener([this] { Fire(onBannerClick_); });
}

void UiPresenter::ShowBanner(const BannerView& view, std::function<void()> onClick) {
  BuildBanner();
  onBannerClick_ = std::move(onClick);
  float dpi = DpiOrDefault(Platform::Current() ? Platform::Current()->dpi() : kDefaultDpi);
  // A point is 1/160 inch: 50 points at 320 dpi are 100 pixels. Dividing by the canvas scale below
  // turns pixels into canvas units, so a scale of 0.5 gives a height of 200.
  float pixels = view.heightPoints * dpi / 160.f;
  float scale = scaler_ ? scaler_->ComputeScale(world_.Service<UiSystem>().screenSize()) : 1.f;
  // Written as a negation so that NaN is replaced as well as zero and negative values; the scale
  // is a divisor below.
  if (!(scale > 0)) scale = 1.f;
  auto* rt = banner_.go->GetComponent<RectTransform>();
  bool top = view.position == BannerPosition::TopCenter;
  // Anchors and pivot sit on the same screen edge, so position 0 lies flush against it, and a
  // width delta of 0 spans the full width.
  rt->SetAnchors({0, top ? 1.f : 0.f}, {1, top ? 1.f : 0.f});
  rt->SetPivot({0.5f, top ? 1.f : 0.f});
  rt->SetAnchoredPosition({0, 0});
  rt->SetSizeDelta({0, pixels / scale});
  banner_.background->SetColor(view.background);
  banner_.text->SetText(view.text);
  banner_.go->SetActive(true);
}

void UiPresenter::HideBanner() {
  onBannerClick_ = nullptr;
  if (banner_.go) banner_.go->SetActive(false);
}

// ---- debugger panel ----

void UiPresenter::BuildPanel() {
  EnsureRoot();
  if (panel_.go) return;
  GameObject* go =
      Node(world_, root_->transform(), "Panel", {0.04f, 0.08f}, {0.96f, 0.92f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  AddImage(go, Color(0.12f, 0.13f, 0.17f, 0.97f));
  panel_.go = go;
  panel_.title = AddText(Node(world_, go->transform(), "Title", {0, 1}, {1, 1}, {0.5f, 1}, {0, -40}, {-80, 90}), "", 60,
                         TextAnchor::MiddleLeft, colors::white);
  // The text starts 160 below the top, clear of the title that ends at 130, and stops 180 above
  // the bottom, clear of the close button whose top is at 150.
  panel_.lines = AddText(Node(world_, go->transform(), "Lines", {0, 0}, {1, 1}, {0.5f, 1}, {0, -160}, {-80, -340}), "",
                         34, TextAnchor::UpperLeft, Color(0.9f, 0.92f, 0.95f, 1));
  GameObject* close = Node(world_, go->transform(), "Close", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 40}, {360, 110});
  panel_.close = AddButton(world_, close, Color(0.3f, 0.45f, 0.85f, 1), "Close", 44, colors::white, nullptr);
  panel_.close->onClick.AddListener([this] { Fire(onPanelClose_); });
}

void UiPresenter::ShowPanel(const PanelView& view, std::function<void()> onClose) {
  BuildPanel();
  onPanelClose_ = std::move(onClose);
  panel_.title->SetText(view.title);
  std::string text;
  for (auto& l : view.lines) text += l + "\n";
  panel_.lines->SetText(text);
  panel_.go->SetActive(true);
  // The panel rises above a full-screen ad; an existing dialog is then raised again to stay above
  // the panel.
  panel_.go->transform()->SetAsLastSibling();
  if (dialog_.go) dialog_.go->transform()->SetAsLastSibling();
}

void UiPresenter::HidePanel() {
  onPanelClose_ = nullptr;
  if (panel_.go) panel_.go->SetActive(false);
}

// ---- dialog ----

void UiPresenter::BuildDialog(size_t buttons) {
  EnsureRoot();
  // The objects are reused while the button count stays the same; another count needs a new
  // layout.
  if (dialog_.go && dialog_.buttons.size() == buttons) return;
  if (dialog_.go) {
    // Hidden first, so the old dialog is out of sight even if its destruction takes effect later.
    dialog_.go->SetActive(false);
    world_.Destroy(dialog_.go.get());
  }
  GameObject* go = Fill(world_, root_->transform(), "Dialog");
  AddImage(go, Color(0, 0, 0, 0.45f));  // dims and swallows presses behind the box
  // Both lists must be empty before the loop appends, or indexes would point at the old buttons.
  dialog_ = {};
  dialog_.go = go;
  GameObject* box = Node(world_, go->transform(), "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {880, 460});
  AddImage(box, Color(0.97f, 0.97f, 0.98f, 1));
  dialog_.title = AddText(Node(world_, box->transform(), "Title", {0, 1}, {1, 1}, {0.5f, 1}, {0, -50}, {-80, 90}), "",
                          56, TextAnchor::MiddleCenter, kInk);
  dialog_.message = AddText(Node(world_, box->transform(), "Message", {0, 1}, {1, 1}, {0.5f, 1}, {0, -160}, {-80, 180}),
                            "", 38, TextAnchor::UpperCenter, Color(0.25f, 0.25f, 0.3f, 1));
  const float gap = 30, height = 110;
  // Equal widths with a gap on each side: two buttons give (880 - 90) / 2 = 395, centred at x =
  // -212.5 and 212.5. Zero buttons skip the division.
  float width = buttons ? (880 - gap * float(buttons + 1)) / float(buttons) : 0;
  for (size_t i = 0; i < buttons; ++i) {
    float x = -440 + gap + width * 0.5f + float(i) * (width + gap);
    GameObject* b = Node(world_, box->transform(), fmt::format("Button{}", i), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {x, 40},
                         {width, height});
    Text* label = nullptr;
    Button* btn = AddButton(world_, b, i == 0 ? Color(0.3f, 0.45f, 0.85f, 1) : Color(0.8f, 0.8f, 0.84f, 1), "", 36,
                            i == 0 ? colors::white : kInk, &label);
    // Captured by value, so each listener reports its own position.
    int index = static_cast<int>(i);
    btn->onClick.AddListener([this, index] {
      // The copy keeps the handler alive while it runs: StoreReview's handler calls HideDialog,
      // which clears onDialog_.
      auto copy = onDialog_;
      if (copy) copy(index);
    });
    dialog_.buttons.emplace_back(btn);
    dialog_.labels.emplace_back(label);
  }
}

void UiPresenter::ShowDialog(const DialogView& view, std::function<void(int)> onButton) {
  BuildDialog(view.buttons.size());
  onDialog_ = std::move(onButton);
  dialog_.title->SetText(view.title);
  dialog_.message->SetText(view.message);
  // BuildDialog has just made the label count equal to the button count, so the index stays in
  // range.
  for (size_t i = 0; i < view.buttons.size(); ++i) dialog_.labels[i]->SetText(view.buttons[i]);
  dialog_.go->SetActive(true);
  dialog_.go->transform()->SetAsLastSibling();
}

void UiPresenter::HideDialog() {
  onDialog_ = nullptr;
  if (dialog_.go) dialog_.go->SetActive(false);
}

// Leaves out references that no longer point to a button, so the result may be shorter than the
// list of labels.
std::vector<Button*> UiPresenter::dialogButtons() const {
  std::vector<Button*> out;
  for (auto& b : dialog_.buttons)
    if (b) out.push_back(b.get());
  return out;
}

// ---- host ----

Presenter& PresenterHost::presenter() {
  // The on-screen presenter is made only when one is first asked for and none is set.
  if (!presenter_) presenter_ = std::make_shared<UiPresenter>(world_);
  return *presenter_;
}

}  // namespace sdk
