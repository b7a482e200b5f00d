// A virtual SDL game controller whose rumble handler stands for the motor: the vibration tests
// count the pulses that reach it, read every (low, high) SDL sent, and can make it refuse one.
#pragma once

#include <SDL.h>

#include <utility>
#include <vector>

namespace testsupport {

struct Motor {
  int pulses = 0;                                  // non-zero requests: SDL sends (0, 0) to end one
  std::vector<std::pair<Uint16, Uint16>> rumbles;  // every request, in order
  bool refuse = false;
};

class VirtualController {
 public:
  // Without `rumble` the controller has no motor at all.
  explicit VirtualController(Motor* motor, bool rumble = true) {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "Test Pad";
    d.userdata = motor;
    if (rumble) d.Rumble = Rumble;
    index_ = SDL_JoystickAttachVirtualEx(&d);
  }
  ~VirtualController() {
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
  }
  VirtualController(const VirtualController&) = delete;
  VirtualController& operator=(const VirtualController&) = delete;
  bool ok() const { return index_ >= 0; }

 private:
  static int Rumble(void* user, Uint16 low, Uint16 high) {
    auto* m = static_cast<Motor*>(user);
    if (m->refuse) return SDL_SetError("motor jammed");
    m->rumbles.emplace_back(low, high);
    if (low || high) m->pulses += 1;
    return 0;
  }
  int index_ = -1;
};

}  // namespace testsupport
