/*
 * Runs the settings pop-up as one coroutine: CoOpen sets the first look of each button, scales the
 * window up, then polls the click flags once a frame until the window is closed. A toggle click
 * goes to the player object, and icon and label are then redrawn from what that player reports, so
 * the buttons keep no on/off state of their own. The credits button swaps two child objects and
 * changes its own height; its OnOpen must run before Show or Hide, since it looks those children
 * up.
 */
#include "game/ui/ui_setting_window.h"

#include <algorithm>

#include "engine/assets/archive.h"
#include "engine/core/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/core/interfaces.h"
#include "game/core/main_system.h"

// ---------------------------------------------------------------- UiButton

void UiButton::OnPointerClick(engine::PointerEventData&) { justClicked = true; }
void UiButton::OnPointerDown(engine::PointerEventData&) {
  justPointerDown = true;
  pointerDown = true;
}
void UiButton::OnPointerUp(engine::PointerEventData&) {
  justPointerUp = true;
  pointerDown = false;
}
// pointerDown is not reset here: it stays true for as long as the pointer is held.
void UiButton::LateUpdate() { justClicked = justPointerDown = justPointerUp = false; }

// ---------------------------------------------------------------- toggles

void UiSettingToggleButton::SetIcon(bool enabled) {
  if (_iconImage) _iconImage->SetSprite(enabled ? _onSprite : _offSprite);
  // Gives for example "Sound: Off"; the prefix comes from the subclass through Label().
  if (_text) _text->SetText(std::string(Label()) + (enabled ? ": On" : ": Off"));
}

void UiSettingToggleButton::Serialize(engine::Archive& ar) {
  UiButton::Serialize(ar);
  ar.Field("_iconImage", _iconImage);
  ar.Field("_text", _text);
  ar.Field("_onSprite", _onSprite);
  ar.Field("_offSprite", _offSprite);
}

// ---------------------------------------------------------------- credits

void UiSettingCreditButton::SetSize(float w, float h) {
  engine::RectTransform* rt = _rectTransform ? _rectTransform.get() : GetComponent<engine::RectTransform>();
  if (!rt) return;
  rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, w);
  rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, h);
}

void UiSettingCreditButton::Relayout() {
  // Show and Hide call this after SetSize, so both rebuilds work with the new height.
  if (auto* group = GetComponentInParent<engine::VerticalLayoutGroup>())
    if (auto* rt = group->rectTransform()) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
  if (auto* fitter = GetComponentInParent<engine::ContentSizeFitter>())
    if (auto* rt = fitter->GetComponent<engine::RectTransform>())
      engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
}

void UiSettingCreditButton::OnOpen() {
  SetSize(800, 100);
  // The two roots are not serialized; they are found by child name, so renaming a child in the
  // template leaves its Ref unset and the swap skips it.
  if (engine::Transform* t = transform()->Find("ButtonRoot")) _buttonRoot.Reset(t->gameObject());
  if (engine::Transform* t = transform()->Find("CreditRoot")) _creditRoot.Reset(t->gameObject());
  if (_buttonRoot) _buttonRoot->SetActive(true);
  if (_creditRoot) _creditRoot->SetActive(false);
}

void UiSettingCreditButton::Show() {
  SetSize(800, 300);
  Relayout();
  if (_buttonRoot) _buttonRoot->SetActive(false);
  if (_creditRoot) _creditRoot->SetActive(true);
}

// Also runs on every handled toggle click, even when the credits are already folded; it then just
// sets the same state again.
void UiSettingCreditButton::Hide() {
  SetSize(800, 100);
  Relayout();
  if (_buttonRoot) _buttonRoot->SetActive(true);
  if (_creditRoot) _creditRoot->SetActive(false);
}

void UiSettingCreditButton::Serialize(engine::Archive& ar) {
  UiButton::Serialize(ar);
  ar.Field("_rectTransform", _rectTransform);
}

// ---------------------------------------------------------------- window

float UiSettingWindow::OutBack(float t) {
  // At t = 0, u is -1 and the sum is 1 - 2.70158 + 1.70158 = 0; at t = 0.5 it is about 1.09, the
  // overshoot; at t = 1 both terms vanish and leave 1.
  const float u = t - 1.f;
  return 1.f + 2.70158f * u * u * u + 1.70158f * u * u;
}

engine::Routine UiSettingWindow::CoOutBack(float duration, std::function<void(float)> onUpdate, bool realTime) {
  float time = 0;
  if (duration <= 0) {
    if (onUpdate) onUpdate(duration);
    co_return;
  }
  while (time < duration) {
    time += realTime ? engine::Time::unscaledDeltaTime : engine::Time::deltaTime;
    // The clamp makes the last step land on exactly 1: with a duration of 0.2 and frames of 0.15,
    // t is 0.75 and then 1 instead of 1.5.
    const float t = std::min(time / duration, 1.f);
    if (onUpdate) onUpdate(OutBack(t));
    co_await engine::NextFrame{};
  }
}

void UiSettingWindow::SetLScale(float xyz) {
  engine::Transform* t = root ? root.get() : transform();
  t->SetLocalScale(engine::Vec3(xyz, xyz, xyz));
}

engine::Routine UiSettingWindow::CoOpen(Moldwork::IVibrationPlayer* vibrationPlayerRaw,
                                        Moldwork::ISoundPlayer* soundPlayerRaw) {
  // The routine lives across many frames, so it holds Refs and tests them before use instead of
  // relying on the raw pointers.
  engine::Ref<Moldwork::IVibrationPlayer> vibrationPlayer(vibrationPlayerRaw);
  engine::Ref<Moldwork::ISoundPlayer> soundPlayer(soundPlayerRaw);
  engine::Ref<UiSettingWindow> self(this);
  if (vibrationButton) vibrationButton->OnOpen(vibrationPlayer && vibrationPlayer->VibrationEnabled());
  if (soundButton) soundButton->OnOpen(soundPlayer && soundPlayer->SoundEnabled());
  if (creditButton) creditButton->OnOpen();

  SetLScale(0);
  // Runs on unscaled time: in a paused game the scaled delta is 0 and the loop would never reach
  // its end.
  engine::Routine popUp = CoOutBack(
      0.2f,
      [self](float v) {
        if (self) self->SetLScale(v);
      },
      true);
  co_await popUp;
  if (!self) co_return;
  // Polling starts only now; a click made during the pop-up is gone, because LateUpdate cleared
  // its flag.
  isOpen_ = true;

  while (true) {
    if (!self) co_return;
    if (!isOpen_) {
      engine::Destroy(gameObject());
      co_await engine::NextFrame{};
      co_return;
    }
    // Only marks the window: the rest of this pass still runs, and the next one destroys it.
    if (closeButton && closeButton->justClicked) isOpen_ = false;
    if (vibrationButton && vibrationButton->justClicked && vibrationPlayer) {
      vibrationPlayer->HandleToggleVibration();
      // Read after the toggle, so the sample vibration plays only when the click switched it on.
      if (vibrationPlayer->VibrationEnabled()) vibrationPlayer->PlayVibration();
      vibrationButton->SetIcon(vibrationPlayer->VibrationEnabled());
      if (creditButton) creditButton->Hide();
    }
    if (soundButton && soundButton->justClicked && soundPlayer) {
      soundPlayer->HandleToggleSound();
      if (soundPlayer->SoundEnabled()) {
        if (auto* m = Moldwork::MainSystem::Singleton()) m->PlaySE("Lab/cannon-shot", -12, false, true, true, 0, false);
      }
      soundButton->SetIcon(soundPlayer->SoundEnabled());
      if (creditButton) creditButton->Hide();
    }
    if (creditButton && creditButton->justClicked) creditButton->Show();
    co_await engine::NextFrame{};
  }
}

void UiSettingWindow::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("root", root);
  ar.Field("closeButton", closeButton);
  ar.Field("vibrationButton", vibrationButton);
  ar.Field("soundButton", soundButton);
  ar.Field("creditButton", creditButton);
}
