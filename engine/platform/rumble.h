// Game-controller rumble: the desktop's vibrator for the vibration stand-in.
//
// Decisions:
// - SDL's game-controller support is started on Open() when nobody started it, and stopped by
//   the destructor only in that case.
// - The controller in use is the first attached one that can rumble; it is kept open and checked
//   again at every call, so unplugging it moves to the next one (or to none).
// - Without a platform nobody pumps SDL events, so each look-up refreshes the device list itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class RumbleControllers {
 public:
  RumbleControllers();
  ~RumbleControllers();
  RumbleControllers(const RumbleControllers&) = delete;
  RumbleControllers& operator=(const RumbleControllers&) = delete;

  // Starts the controller support; false with the reason in `why` when there is none.
  bool Open(std::string* why);
  // The name of the controller in use, finding one when needed; empty when none can rumble.
  std::string Find();
  enum class Result { NoController, Rumbled, Refused };
  // Rumbles the controller in use; strengths in [0, 1] (clamped). Refused comes with the reason.
  Result Rumble(double low, double high, uint32_t milliseconds, std::string* why);

 private:
  struct Device;
  Device* FindDevice();
  bool opened_ = false;
  bool startedSdl_ = false;
  std::unique_ptr<Device> device_;
};

}  // namespace engine
