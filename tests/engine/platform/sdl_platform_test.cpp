// The SDL platform on SDL's offscreen video driver: the window it makes, and SDL events (pushed
// into SDL's own queue) turned into Input and application callbacks.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/device_facts.h"
#include "engine/platform/input.h"
#include "engine/platform/platform.h"

#if defined(__SANITIZE_ADDRESS__)
// SDL's GL loader is unloaded before the leak check runs, so its frames have no module name
// unless the allocation stacks are walked in full; only then does tests/lsan.supp match them.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif

namespace engine {
namespace {

class SdlPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);  // CI sets it; keep a developer's own choice
    PlatformOptions o;
    o.allowOffscreen = true;
    try {
      platform = CreateSdlPlatform(o);
    } catch (const std::exception& e) {
      FAIL() << "no SDL window can be made here (the offscreen driver always can): " << e.what();
    }
    Input::Reset();
    Frame();  // drain what SDL queued at window creation
    Input::Reset();
  }
  void TearDown() override {
    platform.reset();
    Input::Reset();
  }
  bool Frame() {
    Input::BeginFrame();
    return platform->PollEvents();
  }
  void Push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(Window());
    e.button.which = which;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  void Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(Window());
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
  }
  void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = 1;
    Push(e);
  }
  void Key(Uint32 type, SDL_Keycode sym, bool repeat = false, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    Push(e);
  }
  void WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(Window());
    e.window.event = what;
    Push(e);
  }
  SDL_Window* Window() { return static_cast<SDL_Window*>(platform->nativeWindow()); }

  std::unique_ptr<Platform> platform;
};

TEST_F(SdlPlatformTest, PortraitResizableHighDpiGlWindowWithOneEventPerPress) {
  ASSERT_NE(Window(), nullptr);
  EXPECT_FALSE(platform->headless());
  EXPECT_EQ(platform->windowSize(), IVec2(540, 960));
  EXPECT_EQ(platform->screenSize(), IVec2(540, 960));  // no HiDPI scale offscreen
  Uint32 flags = SDL_GetWindowFlags(Window());
  EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
  EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
  EXPECT_TRUE(flags & SDL_WINDOW_ALLOW_HIGHDPI);
  EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_MOUSE_TOUCH_EVENTS), "0");
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS), "0");
  int profile = 0, major = 0, minor = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
  EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_CORE);
  EXPECT_EQ(major * 10 + minor, 33);
}

TEST_F(SdlPlatformTest, DisplayFactsFollowSdlWithTheirFallbacks) {
  SDL_DisplayMode mode{};
  ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &mode), 0) << SDL_GetError();
  RefreshRate r = platform->refreshRate();
  EXPECT_EQ(r.denominator, 1u);
  EXPECT_EQ(r.numerator, mode.refresh_rate > 0 ? uint32_t(mode.refresh_rate) : 60u);
  float ddpi = 0;
  bool hasDpi = SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0;
  EXPECT_EQ(platform->dpi(), hasDpi ? ddpi : 160.f);
  SafeArea a = platform->safeArea();
  EXPECT_EQ(a.width, 540.f);
  EXPECT_EQ(a.height, 960.f);
  EXPECT_FALSE(platform->systemLanguage().empty());
}

TEST_F(SdlPlatformTest, MouseIsPointerZeroWithYFlippedToBottomLeft) {
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 0);
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::pointers().size(), 1u);  // one press, one pointer
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::mousePosition(), Vec2(100, 959));  // top row of the window
  Motion(110, 959);
  Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT);  // not a pointer
  Frame();
  EXPECT_EQ(Input::mousePosition(), Vec2(110, 0));
  EXPECT_EQ(Input::pointer(0)->delta, Vec2(10, -959));
  Mouse(SDL_MOUSEBUTTONUP, 110, 959);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  // A mouse event SDL made up from a touch never reaches Input.
  Mouse(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
  Frame();
  EXPECT_TRUE(Input::pointers().empty());
}

TEST_F(SdlPlatformTest, FingersArePrimaryThenSlottedPointers) {
  Finger(SDL_FINGERDOWN, 77, 0.f, 0.f);  // top-left corner
  Finger(SDL_FINGERDOWN, 78, 1.f, 1.f);  // bottom-right corner
  Frame();
  ASSERT_EQ(Input::pointers().size(), 2u);
  EXPECT_EQ(Input::touchCount(), 2);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));  // the first finger is the primary pointer
  EXPECT_EQ(Input::pointer(0)->position, Vec2(0, 959));
  ASSERT_NE(Input::pointer(1), nullptr);
  EXPECT_TRUE(Input::pointer(1)->isTouch);
  EXPECT_EQ(Input::pointer(1)->position, Vec2(539, 0));

  // While a finger holds pointer 0 the mouse cannot press it a second time.
  Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  Finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f);
  Frame();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::pointer(0)->position, Vec2(269.5f, 479.5f));
  Mouse(SDL_MOUSEBUTTONUP, 10, 10);
  Frame();
  EXPECT_TRUE(Input::GetMouseButton(0));

  // Primary lifts; a new finger takes pointer 0 again, then the next free slot.
  Finger(SDL_FINGERUP, 77, 0.5f, 0.5f);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  Finger(SDL_FINGERDOWN, 79, 0.25f, 0.5f);
  Finger(SDL_FINGERDOWN, 80, 0.75f, 0.5f);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  ASSERT_NE(Input::pointer(2), nullptr);
  EXPECT_TRUE(Input::pointer(2)->wentDown);
  EXPECT_EQ(Input::touchCount(), 3);
  Finger(SDL_FINGERUP, 78, 1.f, 1.f);
  Frame();
  Finger(SDL_FINGERDOWN, 81, 0.5f, 0.5f);  // slot 0 is free again: pointer 1
  Frame();
  ASSERT_NE(Input::pointer(1), nullptr);
  EXPECT_TRUE(Input::pointer(1)->wentDown);
}

TEST_F(SdlPlatformTest, APressAndItsReleaseInOneFrameAreSplitAcrossFrames) {
  // A fast double click: every press and release gets a frame of its own, in order; the motion
  // queued behind them waits its turn and comes with the last release (it splits nothing).
  Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  Mouse(SDL_MOUSEBUTTONUP, 10, 10);
  Mouse(SDL_MOUSEBUTTONDOWN, 20, 10);
  Mouse(SDL_MOUSEBUTTONUP, 20, 10);
  Motion(300, 10);
  struct Seen {
    bool down, up, held;
    float x;
  };
  const Seen want[] = {
      {true, false, true, 10}, {false, true, false, 10}, {true, false, true, 20}, {false, true, false, 300}};
  for (const Seen& w : want) {
    Frame();
    EXPECT_EQ(Input::GetMouseButtonDown(0), w.down);
    EXPECT_EQ(Input::GetMouseButtonUp(0), w.up);
    EXPECT_EQ(Input::GetMouseButton(0), w.held);
    EXPECT_EQ(Input::mousePosition().x, w.x);
  }
  Frame();
  EXPECT_TRUE(Input::pointers().empty());

  // A finger tapped inside one frame reads Began, then Ended.
  Finger(SDL_FINGERDOWN, 90, 0.5f, 0.5f);
  Finger(SDL_FINGERUP, 90, 0.5f, 0.5f);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(SdlPlatformTest, KeysUseSdlNamesAndRepeatsAreNoPresses) {
  Key(SDL_KEYDOWN, SDLK_RIGHT);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown("Right"));
  Key(SDL_KEYDOWN, SDLK_RIGHT, true);
  Frame();
  EXPECT_FALSE(Input::GetKeyDown("Right"));
  EXPECT_TRUE(Input::GetKey("Right"));
  Key(SDL_KEYUP, SDLK_RIGHT);
  Key(SDL_KEYDOWN, SDLK_SPACE);
  Frame();
  EXPECT_TRUE(Input::GetKeyUp("Right"));
  EXPECT_TRUE(Input::GetKeyDown("Space"));
}

TEST_F(SdlPlatformTest, F11AndAltEnterToggleFullScreenAndTheWindowedSizeIsKept) {
  ASSERT_FALSE(platform->fullscreen());
  SDL_SetWindowSize(Window(), 600, 800);
  WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
  Frame();
  EXPECT_EQ(platform->windowedSize(), IVec2(600, 800));
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    bool repeat;
    bool toggles;
  };
  for (Case c : {Case{SDLK_F11, KMOD_NONE, false, true}, Case{SDLK_RETURN, KMOD_LALT, false, true},
                 Case{SDLK_RETURN, KMOD_RALT, false, true}, Case{SDLK_KP_ENTER, KMOD_LALT, false, true},
                 Case{SDLK_RETURN, KMOD_NONE, false, false}, Case{SDLK_RETURN, KMOD_LCTRL, false, false},
                 Case{SDLK_F11, KMOD_NONE, true, false}, Case{SDLK_F10, KMOD_NONE, false, false}}) {
    SCOPED_TRACE(std::string(SDL_GetKeyName(c.sym)) + " mod " + std::to_string(c.mod) + (c.repeat ? " repeat" : ""));
    bool before = platform->fullscreen();
    Key(SDL_KEYDOWN, c.sym, c.repeat, c.mod);
    Key(SDL_KEYUP, c.sym, false, c.mod);
    Frame();
    Frame();
    EXPECT_EQ(platform->fullscreen(), c.toggles ? !before : before);
    EXPECT_EQ((SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN) != 0, platform->fullscreen());
    // Full screen or not, the size to come back to is the player's window.
    EXPECT_EQ(platform->windowedSize(), IVec2(600, 800));
  }
  platform->SetFullscreen(false);
  EXPECT_FALSE(platform->fullscreen());
}

TEST_F(SdlPlatformTest, MinimisePausesFocusLossReleasesTheMouseLowMemoryAndQuit) {
  std::vector<std::string> calls;
  platform->onPause = [&](bool p) { calls.push_back(p ? "pause" : "resume"); };
  platform->onFocus = [&](bool f) { calls.push_back(f ? "focus" : "blur"); };
  platform->onLowMemory = [&] { calls.push_back("lowmem"); };

  WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  WindowEvent(SDL_WINDOWEVENT_MINIMIZED);  // no change, no second call
  Frame();
  EXPECT_TRUE(platform->paused());
  WindowEvent(SDL_WINDOWEVENT_RESTORED);
  Frame();
  EXPECT_FALSE(platform->paused());

  Mouse(SDL_MOUSEBUTTONDOWN, 20, 20);
  Frame();
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Frame();
  EXPECT_FALSE(platform->focused());
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  SDL_Event low{};
  low.type = SDL_APP_LOWMEMORY;
  Push(low);
  EXPECT_TRUE(Frame());
  EXPECT_EQ(calls, (std::vector<std::string>{"pause", "resume", "blur", "focus", "lowmem"}));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  EXPECT_FALSE(Frame());
}

TEST_F(SdlPlatformTest, FrameTimeStartsAtOneNominalFrameThenMeasures) {
  EXPECT_FLOAT_EQ(platform->FrameTime(), float(1.0 / platform->refreshRate().value()));
  SDL_Delay(5);
  float dt = platform->FrameTime();
  EXPECT_GE(dt, 0.004f);
  EXPECT_LT(dt, 1.f);
  EXPECT_GT(Time::realtimeSinceStartup, 0.004);
}

// A minimised game runs no frames: the loop waits for the window to come back, and the frame
// after it is one nominal frame, not the minutes spent in the task bar.
TEST_F(SdlPlatformTest, AMinimisedGameWaitsForTheRestoreAndDoesNotCountTheTimeAway) {
  EXPECT_TRUE(platform->WaitWhilePaused()) << "not paused: returns at once";
  platform->FrameTime();
  for (bool quitWhileAway : {false, true}) {
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Frame();
    ASSERT_TRUE(platform->paused());
    std::thread other([&] {
      SDL_Delay(30);
      if (quitWhileAway) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      }
      SDL_Event e{};
      e.type = SDL_WINDOWEVENT;
      e.window.event = SDL_WINDOWEVENT_RESTORED;
      e.window.windowID = SDL_GetWindowID(Window());
      SDL_PushEvent(&e);
    });
    bool running = platform->WaitWhilePaused();
    other.join();
    EXPECT_EQ(running, !quitWhileAway);
    if (!running) break;
    EXPECT_FALSE(platform->paused());
    EXPECT_FLOAT_EQ(platform->FrameTime(), float(1.0 / platform->refreshRate().value()));
    Frame();  // what SDL queued for the window meanwhile
  }
}

// The shipped icon is read; a missing one leaves SDL's default icon and says which file it was.
TEST(SdlPlatformIconTest, TheIconFileIsReadOrNamedInAWarning) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  for (std::string file : {std::string(GUMLAB_CONTENT) + "/Icons/gumlab.png", std::string("no/such/icon.png")}) {
    PlatformOptions o;
    o.allowOffscreen = true;
    o.iconFile = file;
    Log::ResetCounters();
    auto p = CreateSdlPlatform(o);
    bool missing = file.rfind("no/", 0) == 0;
    ASSERT_EQ(Log::count(LogKind::Warning), missing ? 1 : 0) << file;
    if (missing) {
      EXPECT_NE(Log::first(LogKind::Warning)[0].find("no/such/icon.png"), std::string::npos);
    }
  }
}

TEST(SdlPlatformNoDisplayTest, OffscreenDriverIsNoDisplayUnlessAsked) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const char* drv = std::getenv("SDL_VIDEODRIVER");
  if (!drv || std::string(drv) != "offscreen") GTEST_SKIP() << "SDL_VIDEODRIVER names a real driver here";
  try {
    CreateSdlPlatform(PlatformOptions{});
    FAIL() << "an offscreen window was taken for a display";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no display"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace engine
