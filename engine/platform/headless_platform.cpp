// The headless platform: no window, no SDL, every device fact settable (HeadlessControls).
//
// Decisions:
// - Frame time is fixed (PlatformOptions::headlessFrameTime, 1/60 s by default), and the wall
//   clock (Time::realtimeSinceStartup) is the sum of the frame times handed out, so a headless
//   run is the same run on every machine however fast it goes.
// - Defaults: the options' size (540 x 960), dpi 160, 60/1 Hz, "English", safe area = the whole
//   screen (following SetScreenSize until a safe area is set), and the network reachable: a
//   headless run must not depend on the network of the machine it runs on. OverrideReachability
//   sets it either way.
// - Input does not come from here: the app's and the test harness's script player feed Input
//   between Input::BeginFrame and the frame, as a real platform's events would.
#include <algorithm>
#include <optional>

#include "engine/core/time.h"
#include "engine/platform/device_facts.h"
#include "engine/platform/platform.h"

namespace engine {
namespace {

class HeadlessPlatform final : public Platform, public HeadlessControls {
 public:
  explicit HeadlessPlatform(const PlatformOptions& o)
      : size_(std::max(1, o.width), std::max(1, o.height)),
        frameTime_(o.headlessFrameTime > 0 ? o.headlessFrameTime : 1.f / 60.f) {
    Time::realtimeSinceStartup = 0;
  }
  ~HeadlessPlatform() override {
    if (Platform::Current() == this) Platform::SetCurrent(nullptr);
  }

  bool PollEvents() override { return true; }
  float FrameTime() override {
    elapsed_ += frameTime_;
    Time::realtimeSinceStartup = elapsed_;
    return frameTime_;
  }
  bool headless() const override { return true; }
  IVec2 screenSize() const override { return size_; }
  float dpi() const override { return dpi_; }
  RefreshRate refreshRate() const override { return refresh_; }
  SafeArea safeArea() const override { return safeArea_ ? *safeArea_ : SafeArea{0, 0, float(size_.x), float(size_.y)}; }
  std::string systemLanguage() const override { return language_; }
  Reachability internetReachability() const override {
    if (reachabilityOverride_ >= 0) return Platform::internetReachability();
    return Reachability::ViaLocalAreaNetwork;
  }

  void SetScreenSize(IVec2 s) override { size_ = IVec2(std::max(1, s.x), std::max(1, s.y)); }
  void SetDpi(float d) override { dpi_ = DpiOrDefault(d); }
  void SetRefreshRate(RefreshRate r) override { refresh_ = NormalizedRefreshRate(r); }
  void SetSafeArea(SafeArea a) override { safeArea_ = a; }
  void SetLanguage(std::string l) override { language_ = std::move(l); }
  void SetFrameTime(float s) override {
    if (s > 0) frameTime_ = s;
  }

 private:
  IVec2 size_;
  float frameTime_;
  double elapsed_ = 0;
  float dpi_ = kDefaultDpi;
  RefreshRate refresh_{60, 1};
  std::optional<SafeArea> safeArea_;
  std::string language_ = "English";
};

}  // namespace

std::unique_ptr<Platform> CreateHeadlessPlatform(const PlatformOptions& o) {
  return std::make_unique<HeadlessPlatform>(o);
}

}  // namespace engine
