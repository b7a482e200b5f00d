#include "sdk/vibration.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>

#include "engine/platform/platform.h"
#include "sdk/internal/support.h"

namespace sdk {

namespace {
constexpr int64_t kMaxMilliseconds = 10000;

Uint16 Strength(double s) { return static_cast<Uint16>(std::clamp(s, 0.0, 1.0) * 0xFFFF); }
}  // namespace

struct Vibration::Device {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  std::string name;
  ~Device() {
    if (controller) SDL_GameControllerClose(controller);
  }
};

Vibration::Vibration(engine::World&)
    : settings_(Settings::Shared()), log_(std::make_unique<detail::SdkLog>("vibration", settings_)) {
  engine::Platform* p = engine::Platform::Current();
  if (!settings_->vibration().controllers || (p && p->headless())) return;
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      log_->Info(fmt::format("no game-controller support ({}): a device without vibrator", SDL_GetError()));
      return;
    }
    sdlInit_ = true;
  }
  enabled_ = true;
}

Vibration::~Vibration() {
  device_.reset();
  if (sdlInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

Vibration::Device* Vibration::Find() {
  if (!enabled_) return nullptr;
  // Nobody pumps SDL events without a platform: refresh the device list here.
  if (!engine::Platform::Current()) SDL_GameControllerUpdate();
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
    device_ = std::make_unique<Device>();
    device_->controller = c;
    device_->id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    const char* n = SDL_GameControllerName(c);
    device_->name = n ? n : "game controller";
    log_->Info("vibrating through " + device_->name);
    return device_.get();
  }
  return nullptr;
}

bool Vibration::HasVibrator() { return Find() != nullptr; }

std::string Vibration::deviceName() {
  Device* d = Find();
  return d ? d->name : std::string();
}

void Vibration::Rumble(int64_t ms, double low, double high) {
  if (ms <= 0 || ms > kMaxMilliseconds)
    throw std::invalid_argument(
        fmt::format("vibration of {} ms: the duration must be 1 to {} ms", ms, kMaxMilliseconds));
  Device* d = Find();
  if (!d) return;  // a device without vibrator ignores the request
  if (SDL_GameControllerRumble(d->controller, Strength(low), Strength(high), static_cast<Uint32>(ms)) != 0)
    throw VibrationError(fmt::format("{} refused to rumble: {}", d->name, SDL_GetError()));
  ++pulses_;
}

void Vibration::Vibrate(int64_t milliseconds) {
  const auto& v = settings_->vibration();
  Rumble(milliseconds, v.lowStrength, v.highStrength);
}

void Vibration::VibrateDefault() { Rumble(settings_->vibration().defaultMilliseconds, 1.0, 1.0); }

}  // namespace sdk
