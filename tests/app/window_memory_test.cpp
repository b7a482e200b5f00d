// The window's size and full screen across starts: what a run ends with is what the next one
// opens with, unless the command line says otherwise; a real SDL window (offscreen driver).
#include "app/window_memory.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/prefs.h"
#include "engine/platform/platform.h"

namespace {

// The stored preferences are shared by the whole process, so they are cleared before and after
// each test; otherwise one test's window would become the next one's starting point.
struct WindowMemoryTest : ::testing::Test {
  void SetUp() override {
    // The last argument 0 keeps a driver already set in the environment; "offscreen" is only the
    // fallback.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::Prefs::ResetForTest();
  }
  void TearDown() override { engine::Prefs::ResetForTest(); }
  // A window as the app would open it from these options.
  std::unique_ptr<engine::Platform> Open(const gumlab::Options& o) {
    engine::PlatformOptions po;
    po.allowOffscreen = true;
    po.width = o.width;
    po.height = o.height;
    po.fullscreen = o.fullscreen;
    return engine::CreateSdlPlatform(po);
  }
};

TEST_F(WindowMemoryTest, TheNextStartOpensWithTheSizeAndFullScreenTheLastRunEndedWith) {
  gumlab::Options first;
  gumlab::ApplyRememberedWindow(first);
  EXPECT_EQ(first.width, 540) << "nothing stored: the defaults";
  EXPECT_FALSE(first.fullscreen);
  {
    auto p = Open(first);
    SDL_SetWindowSize(static_cast<SDL_Window*>(p->nativeWindow()), 700, 900);
    // The resize has to come first: RememberWindow runs in full screen and must still store
    // 700x900.
    p->SetFullscreen(true);
    ASSERT_TRUE(p->fullscreen());
    gumlab::RememberWindow(*p);
  }
  gumlab::Options second;
  gumlab::ApplyRememberedWindow(second);
  EXPECT_EQ(second.width, 700) << "the windowed size, though the run ended full screen";
  EXPECT_EQ(second.height, 900);
  EXPECT_TRUE(second.fullscreen);
  {
    auto p = Open(second);
    EXPECT_TRUE(p->fullscreen());
    p->SetFullscreen(false);
    EXPECT_EQ(p->windowSize(), engine::IVec2(700, 900));
    gumlab::RememberWindow(*p);
  }
  gumlab::Options third;
  gumlab::ApplyRememberedWindow(third);
  EXPECT_FALSE(third.fullscreen);
  EXPECT_EQ(third.width, 700);
}

TEST_F(WindowMemoryTest, TheCommandLineWinsAndABadStoredSizeIsIgnored) {
  engine::Prefs::SetInt("WindowWidth", 800);
  engine::Prefs::SetInt("WindowHeight", 1000);
  gumlab::Options given;
  given.width = 300;
  given.height = 400;
  // This flag is what makes 300x400 win over the stored 800x1000.
  given.sizeGiven = true;
  gumlab::ApplyRememberedWindow(given);
  EXPECT_EQ(given.width, 300);
  EXPECT_EQ(given.height, 400);

  // One bad half discards the pair: with 800 and -5 the valid width is dropped too, and both
  // defaults, 540x960, come back.
  for (auto [w, h] : {std::pair{0, 1000}, std::pair{800, -5}, std::pair{800, 100000}}) {
    engine::Prefs::SetInt("WindowWidth", w);
    engine::Prefs::SetInt("WindowHeight", h);
    gumlab::Options o;
    gumlab::ApplyRememberedWindow(o);
    EXPECT_EQ(o.width, 540) << w << "x" << h;
    EXPECT_EQ(o.height, 960) << w << "x" << h;
  }
}

TEST_F(WindowMemoryTest, AHeadlessRunLeavesTheStoredWindowAlone) {
  // Only the width is stored, so a headless RememberWindow that wrote anything would show either
  // as 100 in place of 800 or as a new "WindowFullscreen" key.
  engine::Prefs::SetInt("WindowWidth", 800);
  engine::PlatformOptions po;
  po.headless = true;
  po.width = 100;
  po.height = 100;
  auto p = engine::CreateHeadlessPlatform(po);
  gumlab::RememberWindow(*p);
  EXPECT_EQ(engine::Prefs::GetInt("WindowWidth"), 800);
  EXPECT_FALSE(engine::Prefs::HasKey("WindowFullscreen"));
}

}  // namespace
