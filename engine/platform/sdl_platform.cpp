// The windowed platform on SDL2.
//
// Decisions:
// - No display is an error (CreateSdlPlatform throws): SDL failing to start video, or SDL
//   falling back to its offscreen / dummy driver, unless PlatformOptions::allowOffscreen.
// - The window is made with SDL_WINDOW_OPENGL and GL 3.3 core attributes set beforehand, so the
//   renderer can create its context on it; resizable and HiDPI-aware. --fullscreen uses the
//   desktop mode (borderless, no mode switch). Destroy the renderer before the platform.
// - F11 and Alt+Enter toggle full screen. windowedSize() is the last size the window had while
//   not full screen, so leaving full screen (or the next start) gets the player's own size back.
// - The icon is a PNG read with stb_image; one that cannot be read keeps SDL's default with a
//   warning, since a missing icon is no reason to stop the game.
// - SDL's mouse<->touch emulation is off (both hints "0"): a press is one SDL event. Mouse events
//   still marked as coming from touch are dropped all the same.
// - Mouse: the left button is pointer 0; other buttons are not pointers. A move with no button
//   only moves Input::mousePosition. Positions go from window points to drawable pixels and y is
//   flipped here, once: y_up = drawableHeight - 1 - y * scale. A drag leaving the window keeps
//   its out-of-screen coordinates (SDL captures the mouse while a button is held).
// - Touch: the first finger down while pointer 0 is free becomes pointer 0; every other finger
//   takes the lowest free slot k and is pointer 1 + k. Finger coordinates (0..1 of the window)
//   map onto [0, size - 1], so a touch is always on screen.
// - A press and its release never land in one frame: an event that would press or release a
//   pointer that already went down or up this frame waits for the next frame, and so does
//   every event after it (order kept). A quick click or a touchpad tap comes in well inside
//   16 ms, and code that looks at the pointer once per frame (raycasters, touch phases) would
//   otherwise never see it held.
// - Losing focus releases a held mouse button (SDL releases the keys itself), so no press stays
//   stuck while another window has the input.
// - Pause: minimising (or the system sending the app to the background) pauses; restoring
//   resumes. onPause is called on the change only. Focus changes call onFocus. The app then
//   sits in WaitWhilePaused, so a minimised game runs no frames and its clocks do not run.
// - FrameTime is the performance-counter time between calls; the first call returns one
//   nominal frame (1 / refresh rate), since nothing ran before it. It also sets
//   Time::realtimeSinceStartup (seconds since the platform was made).
// - dpi, refresh rate and safe area are read when asked, from the display the window is on
//   now; the safe area of a desktop window is the whole drawable.
#include <SDL.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/device_facts.h"
#include "engine/platform/input.h"
#include "engine/platform/platform.h"

namespace engine {
namespace {

// A finger is named by its device and its id on that device.
using FingerKey = std::pair<SDL_TouchID, SDL_FingerID>;

class SdlPlatform final : public Platform {
 public:
  explicit SdlPlatform(const PlatformOptions& o) {
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
      throw std::runtime_error(std::string("no display: ") + SDL_GetError());
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string drv = driver ? driver : "";
    if (!o.allowOffscreen && (drv == "offscreen" || drv == "dummy")) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      throw std::runtime_error("no display (SDL video driver \"" + drv + "\" shows nothing)");
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, o.width),
                               std::max(1, o.height), flags);
    if (!window_) {
      std::string why = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      throw std::runtime_error("cannot create the window: " + why);
    }
    windowId_ = SDL_GetWindowID(window_);
    windowedSize_ = {std::max(1, o.width), std::max(1, o.height)};
    if (!o.iconFile.empty()) SetIcon(o.iconFile);
    start_ = last_ = SDL_GetPerformanceCounter();
  }

  ~SdlPlatform() override {
    if (Platform::Current() == this) Platform::SetCurrent(nullptr);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  bool PollEvents() override {
    bool keepRunning = true;
    while (!held_.empty() && !SplitsAPress(held_.front())) {
      keepRunning &= Handle(held_.front());
      held_.pop_front();
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (!held_.empty() || SplitsAPress(e))
        held_.push_back(e);
      else
        keepRunning &= Handle(e);
    }
    return keepRunning;
  }

  bool WaitWhilePaused() override {
    if (!paused_) return true;
    bool keepRunning = true;
    SDL_Event e;
    while (paused_ && keepRunning) {
      if (SDL_WaitEventTimeout(&e, 250)) keepRunning = Handle(e);
    }
    first_ = true;  // the time spent minimised is no frame's time
    return keepRunning;
  }

  float FrameTime() override {
    Uint64 now = SDL_GetPerformanceCounter();
    double freq = double(SDL_GetPerformanceFrequency());
    Time::realtimeSinceStartup = double(now - start_) / freq;
    float dt = first_ ? float(1.0 / refreshRate().value()) : float(double(now - last_) / freq);
    first_ = false;
    last_ = now;
    return dt;
  }

  void SwapBuffers() override { SDL_GL_SwapWindow(window_); }

  bool headless() const override { return false; }
  IVec2 screenSize() const override {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);  // no GL drawable (yet)
    return {std::max(1, w), std::max(1, h)};
  }
  IVec2 windowSize() const override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {std::max(1, w), std::max(1, h)};
  }
  float dpi() const override {
    float ddpi = 0, hdpi = 0, vdpi = 0;
    if (SDL_GetDisplayDPI(Display(), &ddpi, &hdpi, &vdpi) != 0) return kDefaultDpi;
    return DpiOrDefault(ddpi);
  }
  RefreshRate refreshRate() const override {
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(Display(), &mode) != 0) return RefreshRateFromHz(0);
    return RefreshRateFromHz(mode.refresh_rate);
  }
  std::string systemLanguage() const override {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales) return "Unknown";
    std::string name = "Unknown";
    if (locales[0].language) name = LanguageName(locales[0].language, locales[0].country ? locales[0].country : "");
    SDL_free(locales);
    return name;
  }
  bool focused() const override { return focused_; }
  bool paused() const override { return paused_; }
  void* nativeWindow() const override { return window_; }
  void SetFullscreen(bool on) override {
    if (on == fullscreen()) return;
    if (on) windowedSize_ = windowSize();
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      Log::Warningf("Platform: fullscreen {} failed: {}", on ? "on" : "off", SDL_GetError());
      return;
    }
    // Not every video driver gives the window its size back on leaving full screen.
    if (!on) SDL_SetWindowSize(window_, windowedSize_.x, windowedSize_.y);
  }
  bool fullscreen() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }
  IVec2 windowedSize() const override { return fullscreen() ? windowedSize_ : windowSize(); }
  void SetTitle(const std::string& t) override { SDL_SetWindowTitle(window_, t.c_str()); }

 private:
  int Display() const { return std::max(0, SDL_GetWindowDisplayIndex(window_)); }

  void SetIcon(const std::string& file) {
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!pixels) {
      Log::Warningf("Platform: window icon {} cannot be read: {}", file, stbi_failure_reason());
      return;
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, 4 * w, SDL_PIXELFORMAT_RGBA32);
    if (icon) {
      SDL_SetWindowIcon(window_, icon);  // SDL copies the pixels
      SDL_FreeSurface(icon);
    }
    stbi_image_free(pixels);
  }

  // F11, or Enter with either Alt held.
  static bool IsFullscreenKey(const SDL_KeyboardEvent& k) {
    return !k.repeat && (k.keysym.sym == SDLK_F11 || ((k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER) &&
                                                      (k.keysym.mod & KMOD_ALT) != 0));
  }

  // Window points -> drawable pixels, y up.
  Vec2 FromWindow(float x, float y) const {
    IVec2 d = screenSize(), w = windowSize();
    float sx = float(d.x) / float(w.x), sy = float(d.y) / float(w.y);
    return {x * sx, float(d.y - 1) - y * sy};
  }
  Vec2 FromFinger(float nx, float ny) const {
    IVec2 d = screenSize();
    return {std::clamp(nx, 0.f, 1.f) * float(d.x - 1), (1.f - std::clamp(ny, 0.f, 1.f)) * float(d.y - 1)};
  }

  void SetPaused(bool p) {
    if (paused_ == p) return;
    paused_ = p;
    if (onPause) onPause(p);
  }
  void SetFocused(bool f) {
    if (focused_ == f) return;
    focused_ = f;
    if (!f && primary_ == Primary::Mouse) {
      Input::PointerUp(0, Input::mousePosition());
      primary_ = Primary::None;
    }
    if (onFocus) onFocus(f);
  }

  // True when handling e now would make a pointer go down and up (or up and down) in one frame.
  bool SplitsAPress(const SDL_Event& e) const {
    auto changed = [](int id) {
      const PointerState* p = Input::pointer(id);
      return p && (p->wentDown || p->wentUp);
    };
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
        return changed(0);
      case SDL_FINGERUP:
        if (auto it = fingers_.find({e.tfinger.touchId, e.tfinger.fingerId}); it != fingers_.end())
          return changed(it->second);
        return false;
      case SDL_FINGERDOWN:
        // The slot it would take is only known once it is handled; any finger lifted this frame
        // may have freed it.
        for (const PointerState& p : Input::pointers())
          if (p.wentUp) return true;
        return false;
      default:
        return false;
    }
  }

  int FingerDown(FingerKey id) {
    if (auto it = fingers_.find(id); it != fingers_.end()) return it->second;
    int pointer;
    if (primary_ == Primary::None) {
      primary_ = Primary::Finger;
      pointer = 0;
    } else {
      int slot = 0;
      while (slotsInUse_.count(slot)) ++slot;
      slotsInUse_.insert(slot);
      pointer = 1 + slot;
    }
    fingers_[id] = pointer;
    return pointer;
  }
  void FingerUp(FingerKey id) {
    auto it = fingers_.find(id);
    if (it == fingers_.end()) return;
    if (it->second == 0)
      primary_ = Primary::None;
    else
      slotsInUse_.erase(it->second - 1);
    fingers_.erase(it);
  }

  bool Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        return false;
      case SDL_APP_LOWMEMORY:
        if (onLowMemory) onLowMemory();
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        SetPaused(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        SetPaused(false);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            SetPaused(true);
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_MAXIMIZED:
            SetPaused(false);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            SetFocused(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            SetFocused(false);
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (!fullscreen()) windowedSize_ = windowSize();
            break;
          case SDL_WINDOWEVENT_CLOSE:
            if (e.window.windowID == windowId_) return false;
            break;
          default:
            break;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        if (primary_ != Primary::None) break;  // a finger holds the primary pointer
        primary_ = Primary::Mouse;
        Input::PointerDown(0, FromWindow(float(e.button.x), float(e.button.y)), false);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        if (primary_ != Primary::Mouse) break;
        primary_ = Primary::None;
        Input::PointerUp(0, FromWindow(float(e.button.x), float(e.button.y)));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        if (primary_ == Primary::Finger) break;  // the finger owns pointer 0's position
        Input::PointerMove(0, FromWindow(float(e.motion.x), float(e.motion.y)));
        break;
      case SDL_FINGERDOWN: {
        int id = FingerDown({e.tfinger.touchId, e.tfinger.fingerId});
        Input::PointerDown(id, FromFinger(e.tfinger.x, e.tfinger.y), true);
        break;
      }
      case SDL_FINGERMOTION:
        if (auto it = fingers_.find({e.tfinger.touchId, e.tfinger.fingerId}); it != fingers_.end())
          Input::PointerMove(it->second, FromFinger(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_FINGERUP:
        if (auto it = fingers_.find({e.tfinger.touchId, e.tfinger.fingerId}); it != fingers_.end()) {
          Input::PointerUp(it->second, FromFinger(e.tfinger.x, e.tfinger.y));
          FingerUp({e.tfinger.touchId, e.tfinger.fingerId});
        }
        break;
      case SDL_KEYDOWN:
        if (IsFullscreenKey(e.key)) SetFullscreen(!fullscreen());
        if (!e.key.repeat) Input::KeyDown(SDL_GetKeyName(e.key.keysym.sym));
        break;
      case SDL_KEYUP:
        Input::KeyUp(SDL_GetKeyName(e.key.keysym.sym));
        break;
      default:
        break;
    }
    return true;
  }

  enum class Primary { None, Mouse, Finger };

  SDL_Window* window_ = nullptr;
  Uint32 windowId_ = 0;
  IVec2 windowedSize_{1, 1};
  Uint64 start_ = 0, last_ = 0;
  bool first_ = true;
  bool focused_ = true;
  bool paused_ = false;
  Primary primary_ = Primary::None;
  std::map<FingerKey, int> fingers_;
  std::deque<SDL_Event> held_;  // events waiting for the next frame (see SplitsAPress)
  std::unordered_set<int> slotsInUse_;
};

}  // namespace

std::unique_ptr<Platform> CreateSdlPlatform(const PlatformOptions& o) { return std::make_unique<SdlPlatform>(o); }

}  // namespace engine
