// Haptic feedback: the single entry point for vibration pulses (weak, strong, the device's
// default) with a minimum interval between pulses, and the on/off button of the setting.
//
// Decisions:
// - The platform's vibration package is the SDK stand-in of the current world (game-controller
//   rumble); it is looked up at every call, because the vibrator outlives worlds.
// - "Now" is the engine's real-time clock (Time::realtimeSinceStartup): the wall clock on a
//   window, the sum of frame times in a headless run, so pulse spacing is repeatable there.
// - Errors of the platform (a refused rumble, a duration it does not take) are logged as
//   exceptions and handed to OnError; the game never sees them.
// - RegisterVibratorComponents() registers VibrationToggleButton; the service layer's register
//   function calls it.
#pragma once

#include <exception>
#include <functional>
#include <limits>
#include <memory>

#include "engine/core/object.h"

namespace engine {
class Button;
class Image;
class Sprite;
}  // namespace engine

namespace Corvel::HyperCasual {

class Vibrator {
 public:
  // Minimum time between two pulses, in seconds.
  static constexpr double minInterval = 0.125;

  static Vibrator& Instance();
  // Drops the shared instance (tests; the next Instance() asks the platform again).
  static void ResetInstance();

  Vibrator();

  // Whether the device has a vibrator, asked once at construction.
  bool Enabled = false;
  int AndroidWeakDuration = 16;
  int AndroidStrongDuration = 125;
  bool IosOldVibratorReplacementEnabled = false;
  bool IosHasOldVibrator = false;
  std::function<void(const std::exception&)> OnError;

  void VibrateWeak();
  void VibrateStrong();
  void VibrateDefault();

  double lastFireTime = -std::numeric_limits<double>::infinity();

 private:
  bool CheckInterval();
  void OnErrorInner(const std::exception& error);
  static std::unique_ptr<Vibrator> instance;
};

// The vibration on/off button: its owner polls Clicked, applies IsOn and calls ResetClicked.
class VibrationToggleButton : public engine::Behaviour {
 public:
  engine::Ref<engine::Button> button;
  engine::Ref<engine::Image> icon;
  std::shared_ptr<engine::Sprite> onSprite;
  std::shared_ptr<engine::Sprite> offSprite;
  bool Clicked = false;

  bool IsOn() const { return isOn; }
  void ManualStart(bool supported, bool isOn);
  void OnClick();
  void ResetClicked() { Clicked = false; }

  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "VibrationToggleButton"; }

 private:
  void ShowIcon();
  bool isOn = false;
  int listener_ = 0;
};

}  // namespace Corvel::HyperCasual

void RegisterVibratorComponents();
