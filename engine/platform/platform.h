// The platform: window or headless, screen and device facts, application state.
//
// Decisions:
// - One platform per process (Platform::Current()). The SDL platform owns the SDL window; the
//   renderer creates its GL context on nativeWindow(). The headless platform has no window
//   (nativeWindow() is null) and a fixed frame time; the renderer then renders offscreen only
//   when a screenshot is asked for.
// - Refresh rate is a fraction: SDL reports an integer n, so it is n/1; 0 falls back to 60/1.
//   The headless platform can be set to any fraction (60000/1001 for 59.94 Hz).
// - Screen sizes are drawable pixels (HiDPI-aware).
// - The desktop's full-screen keys belong to the platform, not to a scene: F11 and Alt+Enter
//   toggle full screen on the SDL platform (the keys still reach Input as well).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace engine {

struct RefreshRate {
  uint32_t numerator = 60;
  uint32_t denominator = 1;
  double value() const { return denominator ? double(numerator) / denominator : 60.0; }
};

struct SafeArea {
  float x = 0, y = 0, width = 0, height = 0;  // pixels, origin bottom-left
};

enum class Reachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

struct PlatformOptions {
  bool headless = false;
  bool fullscreen = false;
  int width = 540, height = 960;
  std::string title = "gumlab";
  float headlessFrameTime = 1.f / 60.f;
  // PNG shown as the window's icon; empty or unreadable: the system's default icon.
  std::string iconFile;
  // SDL falls back to its offscreen or dummy video driver when there is no display; that is
  // "no display" for the app, but tests may ask for such a window on purpose.
  bool allowOffscreen = false;
};

class Platform {
 public:
  virtual ~Platform() = default;
  static Platform* Current();
  static void SetCurrent(Platform* p);

  // Pumps events into Input (after Input::BeginFrame). Returns false when the user asked to quit.
  virtual bool PollEvents() = 0;
  // Seconds the frame that just ended took (headless: the fixed frame time).
  virtual float FrameTime() = 0;
  virtual void SwapBuffers() {}
  // While paused (minimised, sent to the background), blocks on events until the app resumes,
  // so no frames run unseen; the first frame after it counts as one nominal frame. Returns false
  // when the user asked to quit meanwhile. Platforms that never pause return at once.
  virtual bool WaitWhilePaused() { return true; }

  virtual bool headless() const = 0;
  virtual IVec2 screenSize() const = 0;                      // drawable pixels
  virtual IVec2 windowSize() const { return screenSize(); }  // window points
  virtual float dpi() const = 0;
  virtual RefreshRate refreshRate() const = 0;
  virtual SafeArea safeArea() const;
  virtual std::string systemLanguage() const;  // "English", "Japanese", ...
  virtual Reachability internetReachability() const;
  virtual bool focused() const { return true; }
  virtual bool paused() const { return false; }
  // SDL_Window* for the renderer, or nullptr (headless).
  virtual void* nativeWindow() const { return nullptr; }
  virtual void SetFullscreen(bool) {}
  virtual bool fullscreen() const { return false; }
  // The window's size in points when it is not full screen (what a next start should reopen).
  virtual IVec2 windowedSize() const { return windowSize(); }
  virtual void SetTitle(const std::string&) {}

  // Application events (pause on minimise, focus, low memory), main thread.
  std::function<void(bool paused)> onPause;
  std::function<void(bool focused)> onFocus;
  std::function<void()> onLowMemory;
  // Overrides for tests and settings.
  void OverrideReachability(int r) { reachabilityOverride_ = r; }

 protected:
  int reachabilityOverride_ = -1;
};

std::unique_ptr<Platform> CreateSdlPlatform(const PlatformOptions& o);  // throws if no display
std::unique_ptr<Platform> CreateHeadlessPlatform(const PlatformOptions& o);

// Headless platform controls (the object returned by CreateHeadlessPlatform).
class HeadlessControls {
 public:
  virtual ~HeadlessControls() = default;
  virtual void SetScreenSize(IVec2 s) = 0;
  virtual void SetDpi(float d) = 0;
  virtual void SetRefreshRate(RefreshRate r) = 0;
  virtual void SetSafeArea(SafeArea a) = 0;
  virtual void SetLanguage(std::string l) = 0;
  virtual void SetFrameTime(float s) = 0;
};

}  // namespace engine
