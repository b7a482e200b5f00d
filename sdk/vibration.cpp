/*
 * Turns vibrate requests into timed rumble on a connected game controller. The constructor decides
 * once whether controllers can be used; if not, controllers_ stays null and later queries find no
 * device. Both public vibrate calls end in Rumble(), which checks the duration, looks the device
 * up through Find() and only then starts the motors.
 */
#include "sdk/vibration.h"

#include <fmt/format.h>

#include "engine/platform/platform.h"
#include "engine/platform/rumble.h"
#include "sdk/internal/support.h"

namespace sdk {

namespace {
constexpr int64_t kMaxMilliseconds = 10000;
}  // namespace

Vibration::Vibration(engine::World&)
    : settings_(Settings::Shared()), log_(std::make_unique<detail::SdkLog>("vibration", settings_)) {
  engine::Platform* p = engine::Platform::Current();
  if (!settings_->vibration().controllers || (p && p->headless())) return;
  auto controllers = std::make_unique<engine::RumbleControllers>();
  std::string why;
  if (!controllers->Open(&why)) {
    log_->Info(fmt::format("no game-controller support ({}): a device without vibrator", why));
    return;
  }
  // Stored only after Open() succeeded, so a non-null controllers_ means opened support and Find()
  // needs no other check.
  controllers_ = std::move(controllers);
}

Vibration::~Vibration() = default;

std::string Vibration::Find() {
  if (!controllers_) return {};
  std::string name = controllers_->Find();
  if (!name.empty() && name != lastDevice_) log_->Info("vibrating through " + name);
  // Remembered even when empty, so a controller that Find() once saw gone is logged again when it
  // returns.
  lastDevice_ = name;
  return name;
}

bool Vibration::HasVibrator() { return !Find().empty(); }

std::string Vibration::deviceName() { return Find(); }

void Vibration::Rumble(int64_t ms, double low, double high) {
  // Checked before the device lookup, so a bad duration throws even without a controller, and the
  // cast to uint32_t below cannot lose bits.
  if (ms <= 0 || ms > kMaxMilliseconds)
    throw std::invalid_argument(
        fmt::format("vibration of {} ms: the duration must be 1 to {} ms", ms, kMaxMilliseconds));
  const std::string name = Find();
  if (name.empty()) return;  // a device without vibrator ignores the request
  std::string why;
  using Result = engine::RumbleControllers::Result;
  Result r = controllers_->Rumble(low, high, static_cast<uint32_t>(ms), &why);
  if (r == Result::Refused) throw VibrationError(fmt::format("{} refused to rumble: {}", name, why));
  if (r == Result::Rumbled) ++pulses_;
}

void Vibration::Vibrate(int64_t milliseconds) {
  const auto& v = settings_->vibration();
  Rumble(milliseconds, v.lowStrength, v.highStrength);
}

void Vibration::VibrateDefault() { Rumble(settings_->vibration().defaultMilliseconds, 1.0, 1.0); }

}  // namespace sdk
