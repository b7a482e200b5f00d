// A virtual SDL game controller whose rumble handler stands for the motor: the vibration tests
// count the pulses that reach it, and can make it refuse one.
#pragma once

#include <SDL.h>

namespace testsupport {

struct Motor {
  int pulses = 0;
  bool refuse = false;
};

class VirtualController {
 public:
  explicit VirtualController(Motor* motor) {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "Test Pad";
    d.userdata = motor;
    d.Rumble = Rumble;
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
    if (low || high) m->pulses += 1;  // SDL sends (0, 0) when it ends a pulse
    return 0;
  }
  int index_ = -1;
};

}  // namespace testsupport
