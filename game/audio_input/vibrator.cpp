/*
 * Sends vibration pulses and runs the button that switches them on or off. Each pulse request
 * passes one shared time gate, then looks up the platform service, and an exception from it goes
 * to a common error handler. The button is independent of the pulses: a click flips its state,
 * raises a flag for the owner and swaps the sprite. ManualStart has to run first, since it
 * installs the click listener.
 */
#include "game/audio_input/vibrator.h"

#include "engine/assets/archive.h"
#include "engine/assets/registry.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "sdk/vibration.h"

namespace Corvel::HyperCasual {

namespace {
// Null when no world is current; callers then skip the platform call without an error.
sdk::Vibration* Platform() {
  engine::World* w = engine::World::Current();
  return w ? &w->Service<sdk::Vibration>() : nullptr;
}
}  // namespace

std::unique_ptr<Vibrator> Vibrator::instance;

Vibrator& Vibrator::Instance() {
  if (!instance) instance = std::make_unique<Vibrator>();
  return *instance;
}

void Vibrator::ResetInstance() { instance.reset(); }

Vibrator::Vibrator() {
  try {
    // Enabled stays false if there is no world or the query throws. OnError cannot be set during
    // construction, so a failure here is only logged.
    if (sdk::Vibration* v = Platform()) Enabled = v->HasVibrator();
  } catch (const std::exception& e) {
    OnErrorInner(e);
  }
}

// All three pulse kinds share lastFireTime. After a pulse at 1.0 s, a request at 1.1 s is refused
// and leaves the time alone; one at 1.125 s passes. The initial minus infinity lets the first
// request through. The time is taken before the platform call, so a failed pulse also uses up the
// interval.
bool Vibrator::CheckInterval() {
  const double now = engine::Time::realtimeSinceStartup;
  if (now - lastFireTime < minInterval) return false;
  lastFireTime = now;
  return true;
}

void Vibrator::OnErrorInner(const std::exception& error) {
  engine::Log::Exception(error);
  if (OnError) OnError(error);
}

void Vibrator::VibrateWeak() {
  if (!CheckInterval()) return;
  try {
    if (sdk::Vibration* v = Platform()) v->Vibrate(AndroidWeakDuration);
  } catch (const std::exception& e) {
    OnErrorInner(e);
  }
}

void Vibrator::VibrateStrong() {
  if (!CheckInterval()) return;
  try {
    if (sdk::Vibration* v = Platform()) v->Vibrate(AndroidStrongDuration);
  } catch (const std::exception& e) {
    OnErrorInner(e);
  }
}

void Vibrator::VibrateDefault() {
  if (!CheckInterval()) return;
  try {
    if (sdk::Vibration* v = Platform()) v->VibrateDefault();
  } catch (const std::exception& e) {
    OnErrorInner(e);
  }
}

// ---------------------------------------------------------------- toggle button

void VibrationToggleButton::ManualStart(bool supported, bool isOn_) {
  if (!supported) {
    if (button) button->gameObject()->SetActive(false);
    return;
  }
  isOn = isOn_;
  if (button) {
    // Without this, a second ManualStart would leave two listeners and one click would flip the
    // state twice.
    if (listener_) button->onClick.RemoveListener(listener_);
    engine::Ref<VibrationToggleButton> self(this);
    listener_ = button->onClick.AddListener([self] {
      if (self) self->OnClick();
    });
  }
  ShowIcon();
}

void VibrationToggleButton::OnClick() {
  // Stays set until ResetClicked. Two clicks between polls leave Clicked true with isOn back at
  // its old value.
  Clicked = true;
  isOn = !isOn;
  ShowIcon();
}

void VibrationToggleButton::ShowIcon() {
  if (icon) icon->SetSprite(isOn ? onSprite : offSprite);
}

void VibrationToggleButton::OnDestroy() {
  if (button && listener_) button->onClick.RemoveListener(listener_);
  listener_ = 0;
}

void VibrationToggleButton::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("button", button);
  ar.Field("icon", icon);
  ar.Field("onSprite", onSprite);
  ar.Field("offSprite", offSprite);
}

}  // namespace Corvel::HyperCasual

void RegisterVibratorComponents() {
  engine::ComponentRegistry::Register<Corvel::HyperCasual::VibrationToggleButton>("VibrationToggleButton");
}
