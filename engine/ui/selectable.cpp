/*
 * Implements widgets that react to pointer and selection events: a base that picks a visual state,
 * and a button, a toggle with exclusive groups and a slider on top of it. Event handlers set
 * flags, ComputeState reduces them to one state, and EvaluateAndTransition applies it to the
 * target graphic when it changes. Toggles and sliders funnel value changes through their own Set,
 * which updates the visuals before it invokes listeners. Toggles in a group call each other
 * through the group, so a toggle's own value must be stored before the group is told.
 */
#include "engine/ui/selectable.h"

#include <cmath>

#include "engine/assets/archive.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void ColorBlock::Serialize(Archive& ar) {
  ar.Field("normalColor", normalColor);
  ar.Field("highlightedColor", highlightedColor);
  ar.Field("pressedColor", pressedColor);
  ar.Field("selectedColor", selectedColor);
  ar.Field("disabledColor", disabledColor);
  ar.Field("colorMultiplier", colorMultiplier);
  ar.Field("fadeDuration", fadeDuration);
}

// ---- Selectable ----

void Selectable::SetInteractable(bool v) {
  if (v == interactable_) return;
  interactable_ = v;
  if (!v) {
    // A widget that stops being interactable gives up the selection, but only if it holds it.
    if (auto* es = world()->FindService<EventSystem>(); es && es->currentSelectedGameObject() == gameObject())
      es->SetSelectedGameObject(nullptr);
  }
  EvaluateAndTransition(false);
}

// The widget's own flag and the state of its enclosing groups must both allow interaction.
bool Selectable::IsInteractable() const { return interactable_ && GroupStateOf(gameObject()).interactable; }

// The order of the tests is the priority: a selected widget under the pointer shows Selected, not
// Highlighted, and a disabled one ignores the other flags.
Selectable::State Selectable::ComputeState() const {
  if (!IsInteractable()) return State::Disabled;
  if (pointerDown_) return State::Pressed;
  if (hasSelection_) return State::Selected;
  if (pointerInside_) return State::Highlighted;
  return State::Normal;
}

void Selectable::DoTransition(State s, bool instant) {
  Graphic* g = targetGraphic.get();
  if (!g) return;
  switch (transition) {
    case Transition::None:
      break;
    case Transition::ColorTint: {
      Color c = s == State::Normal        ? colors.normalColor
                : s == State::Highlighted ? colors.highlightedColor
                : s == State::Pressed     ? colors.pressedColor
                : s == State::Selected    ? colors.selectedColor
                                          : colors.disabledColor;
      // The multiplier scales alpha as well as the colour channels.
      Color m(c.r * colors.colorMultiplier, c.g * colors.colorMultiplier, c.b * colors.colorMultiplier,
              c.a * colors.colorMultiplier);
      g->CrossFadeColor(m, instant ? 0.f : colors.fadeDuration, true, true);
      break;
    }
    case Transition::SpriteSwap: {
      auto* img = dynamic_cast<Image*>(g);
      if (!img) break;
      // The image's own sprite is remembered before the first swap overwrites it, because Normal
      // has to restore it.
      if (!baseSprite_) baseSprite_ = img->sprite();
      std::shared_ptr<Sprite> sp = s == State::Highlighted ? highlightedSprite
                                   : s == State::Pressed   ? pressedSprite
                                   : s == State::Selected  ? selectedSprite
                                   : s == State::Disabled  ? disabledSprite
                                                           : nullptr;
      // Normal, and a state with no sprite assigned, fall back to the remembered sprite.
      img->SetSprite(sp ? sp : baseSprite_);
      break;
    }
  }
}

void Selectable::EvaluateAndTransition(bool instant) {
  State s = ComputeState();
  // transitioned_ is false until a state has been applied since enabling; without it a widget
  // whose state_ already matches would never get its initial look.
  if (s == state_ && transitioned_) return;
  state_ = s;
  transitioned_ = true;
  DoTransition(s, instant);
}

void Selectable::Select() {
  if (auto* es = world()->FindService<EventSystem>()) es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  if (IsInteractable()) Select();
  // Recorded even when the widget is not interactable; ComputeState tests Disabled first, so no
  // pressed look appears.
  pointerDown_ = true;
  EvaluateAndTransition(false);
}
void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  pointerDown_ = false;
  EvaluateAndTransition(false);
}
void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  EvaluateAndTransition(false);
}
void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  EvaluateAndTransition(false);
}
void Selectable::OnSelect(BaseEventData&) {
  hasSelection_ = true;
  EvaluateAndTransition(false);
}
void Selectable::OnDeselect(BaseEventData&) {
  hasSelection_ = false;
  EvaluateAndTransition(false);
}

void Selectable::Awake() {
  // A graphic that is already assigned wins over the one found on this object.
  if (!targetGraphic) targetGraphic.Reset(GetComponent<Graphic>());
}

void Selectable::OnEnable() {
  transitioned_ = false;
  EvaluateAndTransition(true);
}

void Selectable::OnDisable() {
  pointerDown_ = pointerInside_ = hasSelection_ = false;
  // Back to the normal look, so a re-enabled widget does not show a stale press.
  state_ = State::Normal;
  // Calls DoTransition directly, since evaluating the state could yield Disabled for a
  // non-interactable widget.
  DoTransition(State::Normal, true);
  transitioned_ = false;
}

// Polling catches changes in the enclosing groups' state, which call no handler of this widget.
void Selectable::Update() { EvaluateAndTransition(false); }

void Selectable::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("interactable", interactable_);
  ar.EnumField("transition", transition, {"None", "ColorTint", "SpriteSwap"});
  ar.Field("colors", colors);
  ar.Field("targetGraphic", targetGraphic);
  ar.Field("highlightedSprite", highlightedSprite);
  ar.Field("pressedSprite", pressedSprite);
  ar.Field("selectedSprite", selectedSprite);
  ar.Field("disabledSprite", disabledSprite);
}

// ---- Button ----

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

// ---- Toggle ----

void Toggle::SetIsOn(bool v) { Set(v, true); }
void Toggle::SetIsOnWithoutNotify(bool v) { Set(v, false); }

void Toggle::Set(bool v, bool notify) {
  if (isOn_ == v) return;
  isOn_ = v;
  // A disabled toggle has left its group's list, so it changes without affecting the others.
  if (ToggleGroup* g = group_.get(); g && isActiveAndEnabled()) {
    // isOn_ already holds the new value here. Switching off the only lit toggle finds none on, so
    // unless allowSwitchOff is set it is turned back on, and listeners then receive true.
    if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
      isOn_ = true;
      g->NotifyToggleOn(this, notify);
    }
  }
  PlayEffect(toggleTransition == ToggleTransition::None);
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::PlayEffect(bool instant) {
  if (Graphic* g = graphic.get()) g->CrossFadeAlpha(isOn_ ? 1.f : 0.f, instant ? 0.f : 0.1f, true);
}

void Toggle::SetGroup(ToggleGroup* g) {
  if (ToggleGroup* old = group_.get()) old->UnregisterToggle(this);
  group_.Reset(g);
  // While disabled only the reference is stored; OnEnable registers later.
  if (g && isActiveAndEnabled()) {
    g->RegisterToggle(this);
    // Registration comes first so that AnyTogglesOn can see this toggle while the others are being
    // switched off.
    if (isOn_) g->NotifyToggleOn(this);
  }
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = group_.get()) g->RegisterToggle(this);
  PlayEffect(true);
}

void Toggle::OnDisable() {
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
  Selectable::OnDisable();
}

void Toggle::Start() { PlayEffect(true); }

void Toggle::Serialize(Archive& ar) {
  Selectable::Serialize(ar);
  ar.Field("isOn", isOn_);
  ar.Field("graphic", graphic);
  ar.EnumField("toggleTransition", toggleTransition, {"None", "Fade"});
  ar.Field("group", group_);
}

// ---- ToggleGroup ----

void ToggleGroup::RegisterToggle(Toggle* t) {
  for (auto& r : toggles_)
    if (r.get() == t) return;
  toggles_.emplace_back(t);
}
void ToggleGroup::UnregisterToggle(Toggle* t) {
  // Also drops references whose toggle no longer exists.
  std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return !r || r.get() == t; });
}
// Switches off every other lit toggle. The caller's toggle must already be on: each one switched
// off asks AnyTogglesOn, and would turn itself back on if it found none.
void ToggleGroup::NotifyToggleOn(Toggle* t, bool notify) {
  for (auto& r : toggles_) {
    Toggle* o = r.get();
    if (!o || o == t || !o->isOn()) continue;
    if (notify)
      o->SetIsOn(false);
    else
      o->SetIsOnWithoutNotify(false);
  }
}
bool ToggleGroup::AnyTogglesOn() const {
  for (auto& r : toggles_)
    if (r && r->isOn()) return true;
  return false;
}
void ToggleGroup::SetAllTogglesOff(bool notify) {
  bool old = allowSwitchOff;
  // Lifted for the loop, as otherwise the last lit toggle would switch itself on again; the old
  // setting is restored afterwards.
  allowSwitchOff = true;
  for (auto& r : toggles_)
    if (Toggle* o = r.get()) notify ? o->SetIsOn(false) : o->SetIsOnWithoutNotify(false);
  allowSwitchOff = old;
}
void ToggleGroup::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("allowSwitchOff", allowSwitchOff);
}

// ---- Slider ----

int Slider::axis() const {
  return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
}
bool Slider::reversed() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }

float Slider::ClampValue(float v) const {
  // The bounds are sorted because std::clamp requires low <= high, and a slider may have its
  // minimum above its maximum: with 10 and 0, an input of 12 becomes 10.
  v = std::clamp(v, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
  if (wholeNumbers_) v = std::round(v);
  return v;
}

float Slider::value() const { return wholeNumbers_ ? std::round(value_) : value_; }
void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
  // An empty range has no meaningful fraction and would divide by zero.
  if (minValue_ == maxValue_) return 0;
  return InverseLerp(minValue_, maxValue_, value());
}
// The inverse of normalizedValue: range 2 to 10 and 0.25 gives 2 + 8 * 0.25 = 4.
void Slider::SetNormalizedValue(float v) { SetValue(minValue_ + (maxValue_ - minValue_) * Clamp01(v)); }

void Slider::SetMinValue(float v) {
  minValue_ = v;
  Set(value_, true);
  // Set returns early if the value still fits, yet its fraction has changed: value 5 in 0 to 10
  // goes from 0.5 to 0 when the minimum becomes 5.
  UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
  maxValue_ = v;
  Set(value_, true);
  UpdateVisuals();
}
void Slider::SetWholeNumbers(bool w) {
  wholeNumbers_ = w;
  Set(value_, true);
  UpdateVisuals();
}
void Slider::SetDirection(Direction d) {
  direction_ = d;
  UpdateVisuals();
}

void Slider::Set(float v, bool notify) {
  float nv = ClampValue(v);
  // Compared after clamping, so pushing further past an end notifies nobody.
  if (nv == value_) return;
  value_ = nv;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(nv);
}

void Slider::UpdateVisuals() {
  int a = axis();
  float n = normalizedValue();
  if (RectTransform* f = fillRect.get()) {
    Vec2 mn{0, 0}, mx{1, 1};
    if (reversed())
      mn[a] = 1 - n;
    else
      mx[a] = n;
    f->SetAnchors(mn, mx);
  }
  if (RectTransform* h = handleRect.get()) {
    Vec2 mn{0, 0}, mx{1, 1};
    // Both anchors coincide along the slide axis, so the handle sits at a point there and
    // stretches across the other axis.
    mn[a] = mx[a] = reversed() ? 1 - n : n;
    h->SetAnchors(mn, mx);
  }
}

// The parent is used because the anchors are fractions of its rectangle, which makes it the track
// that pointer positions are measured against.
RectTransform* Slider::clickRect() const {
  if (RectTransform* h = handleRect.get()) return h->parentRect();
  if (RectTransform* f = fillRect.get()) return f->parentRect();
  return nullptr;
}

void Slider::UpdateDrag(const PointerEventData& e) {
  RectTransform* area = clickRect();
  if (!area) return;
  Vec2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, local)) return;
  // Removes the grab offset, so the handle's centre rather than the pointer determines the value.
  local -= offset_;
  Rect r = area->rect();
  int a = axis();
  if (r.size()[a] <= 0) return;
  // A track from -100 to 100 with local 50 gives 150 / 200 = 0.75, or 0.25 when reversed.
  float n = Clamp01((local[a] - r.min()[a]) / r.size()[a]);
  SetNormalizedValue(reversed() ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& e) {
  if (!isActiveAndEnabled() || !IsInteractable() || e.button != InputButton::Left) return;
  Selectable::OnPointerDown(e);
  // Clears the offset of an earlier grab; a press on the track then moves straight to the pointer.
  offset_ = {0, 0};
  RectTransform* h = handleRect.get();
  if (h && RectTransformUtility::RectangleContainsScreenPoint(h, e.position)) {
    // Pressing the handle keeps the grab point under the pointer instead of jumping.
    Vec2 local;
    if (RectTransformUtility::ScreenPointToLocalPointInRectangle(h, e.position, local))
      offset_ = local - h->rect().center();
  } else {
    UpdateDrag(e);
  }
}

void Slider::OnDrag(PointerEventData& e) {
  if (!isActiveAndEnabled() || !IsInteractable() || e.button != InputButton::Left) return;
  UpdateDrag(e);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Slider::OnEnable() {
  Selectable::OnEnable();
  Set(value_, false);
  // Needed even after Set, which skips the visuals when the value is unchanged.
  UpdateVisuals();
}

// Loaded limits may exclude the loaded value. The field is corrected directly, without notifying
// listeners; the visuals follow in OnEnable.
void Slider::OnAfterDeserialize() { value_ = ClampValue(value_); }

void Slider::Serialize(Archive& ar) {
  Selectable::Serialize(ar);
  ar.Field("minValue", minValue_);
  ar.Field("maxValue", maxValue_);
  ar.Field("wholeNumbers", wholeNumbers_);
  ar.Field("value", value_);
  ar.EnumField("direction", direction_, {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"});
  ar.Field("fillRect", fillRect);
  ar.Field("handleRect", handleRect);
}

}  // namespace engine
