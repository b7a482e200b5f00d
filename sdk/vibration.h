// Stand-in of a phone vibration package: vibrate for a number of milliseconds, the device's
// default vibration, and whether the device has a vibrator.
//
// Decisions:
// - The vibrator is a connected game controller with rumble (engine::RumbleControllers); with
//   none the device is one without a vibrator, and vibrating does nothing, as on such a phone.
//   The presence is asked anew on every call, so plugging a controller in works at once.
// - The headless platform has no vibrator (a headless run must not depend on what is plugged
//   into the machine); settings "vibration.controllers": false turns controllers off too.
// - Errors are raised as on the phone: a duration outside 1..10000 ms throws
//   std::invalid_argument, a rumble the controller refuses throws VibrationError. Callers (the
//   game's vibrator) catch and report them.
// - The default vibration is "vibration.defaultMilliseconds" (400) at full strength; pulses
//   use the motor strengths of the settings.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/world.h"
#include "sdk/settings.h"

namespace engine {
class RumbleControllers;
}

namespace sdk {

namespace detail {
class SdkLog;
}

class VibrationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Vibration final : public engine::WorldService {
 public:
  explicit Vibration(engine::World& world);
  ~Vibration() override;

  bool HasVibrator();
  void Vibrate(int64_t milliseconds);
  void VibrateDefault();

  // Pulses that reached a controller.
  int64_t pulses() const { return pulses_; }
  // The controller in use ("" when none).
  std::string deviceName();

 private:
  // The controller in use ("" when none).
  std::string Find();
  void Rumble(int64_t ms, double low, double high);

  std::shared_ptr<const Settings> settings_;
  std::unique_ptr<detail::SdkLog> log_;
  std::unique_ptr<engine::RumbleControllers> controllers_;
  std::string lastDevice_;
  int64_t pulses_ = 0;
};

}  // namespace sdk
