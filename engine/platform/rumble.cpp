/*
 * Finds a controller that can vibrate and drives its motors through SDL. Rumble and Find both go
 * through FindDevice, which keeps one open device in device_ and replaces it when it stops
 * qualifying. Open has to succeed first: until then FindDevice returns null, so Find gives an
 * empty name and Rumble gives NoController.
 */
#include "engine/platform/rumble.h"

#include <SDL.h>

#include <algorithm>

#include "engine/platform/platform.h"

namespace engine {

namespace {
// Maps 0..1 onto SDL's 16-bit motor range, dropping the fraction: 0.5 gives 32767. Clamping first
// keeps the product inside Uint16.
Uint16 Strength(double s) { return static_cast<Uint16>(std::clamp(s, 0.0, 1.0) * 0xFFFF); }
}  // namespace

struct RumbleControllers::Device {
  SDL_GameController* controller = nullptr;
  std::string name;
  ~Device() {
    if (controller) SDL_GameControllerClose(controller);
  }
};

RumbleControllers::RumbleControllers() = default;

RumbleControllers::~RumbleControllers() {
  // The controller is closed while its SDL subsystem still runs; member destruction would come too
  // late for that.
  device_.reset();
  if (startedSdl_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool RumbleControllers::Open(std::string* why) {
  if (opened_) return true;
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      if (why) *why = SDL_GetError();
      return false;
    }
    startedSdl_ = true;
  }
  opened_ = true;
  return true;
}

RumbleControllers::Device* RumbleControllers::FindDevice() {
  if (!opened_) return nullptr;
  if (!Platform::Current()) SDL_GameControllerUpdate();
  if (device_ && SDL_GameControllerGetAttached(device_->controller) && SDL_GameControllerHasRumble(device_->controller))
    return device_.get();
  device_.reset();
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    SDL_GameController* c = SDL_GameControllerOpen(i);
    if (!c) continue;
    if (!SDL_GameControllerHasRumble(c)) {
      SDL_GameControllerClose(c);
      continue;
    }
    // From here the Device owns the handle, and its destructor closes it.
    device_ = std::make_unique<Device>();
    device_->controller = c;
    const char* n = SDL_GameControllerName(c);
    device_->name = n ? n : "game controller";
    return device_.get();
  }
  return nullptr;
}

std::string RumbleControllers::Find() {
  Device* d = FindDevice();
  return d ? d->name : std::string();
}

RumbleControllers::Result RumbleControllers::Rumble(double low, double high, uint32_t milliseconds, std::string* why) {
  Device* d = FindDevice();
  if (!d) return Result::NoController;
  if (SDL_GameControllerRumble(d->controller, Strength(low), Strength(high), milliseconds) != 0) {
    if (why) *why = SDL_GetError();
    return Result::Refused;
  }
  return Result::Rumbled;
}

}  // namespace engine
