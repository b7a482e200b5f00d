// The offline notice: when it shows (offline longer than the tolerance), how it blocks the
// interstitial step and lets go once the connection is back, its text per language, and the
// version-text parsing it carries.
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "service_parts_test_support.h"

namespace servicepartstest {
namespace {

using Corvel::NoConnectionWindow;

class NoConnectionTest : public ServicePartsTest {
 protected:
  NoConnectionWindow* Window(const PartsScene& s) { return s.overlays->noConnectionWindow.get(); }
};

TEST_F(NoConnectionTest, StartsHiddenUnderTheServiceCanvas) {
  PartsScene s = Start();
  s.overlays->InitNoConnectionWindow(3);
  NoConnectionWindow* w = Window(s);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(w->torrelanceSeconds, 3.f);
  EXPECT_TRUE(w->transform()->IsChildOf(s.service->canvasTransform.get()));
  EXPECT_FALSE(w->blackScreen->enabled());
  h->Step(3);
  EXPECT_FALSE(s.canvas->enabled());
}

TEST_F(NoConnectionTest, TheGameStartsItOnlyWhenTheDeveloperSettingAsksForIt) {
  {
    PartsScene s = Start();
    EXPECT_EQ(Window(s), nullptr);
  }
  h.reset();
  WriteSettings(BaseSettings(QuickAds({{"network", {{"noConnectionToleranceSeconds", 4}}}})));
  PartsScene s = Start();
  ASSERT_NE(Window(s), nullptr);
  EXPECT_EQ(Window(s)->torrelanceSeconds, 4.f);
}

TEST_F(NoConnectionTest, OfflineLongerThanTheToleranceBlocksUntilTheConnectionIsBack) {
  PartsScene s = Start();
  s.overlays->InitNoConnectionWindow(3);
  NoConnectionWindow* w = Window(s);
  ASSERT_TRUE(StepUntilInterstitialReady(s));  // a loaded ad stays loaded offline
  sdk::Network::SetDebugOverride(false);
  h->Step(330);  // 5.5 s offline, counted by the checks once a second
  EXPECT_NEAR(w->disconnection, 5.f, 0.1f);
  // The interstitial step waits on the notice.
  s.service->interstitialTimer = 100;
  Moldwork::Awaitable a = s.wrapper->CoTryShowInterstitial(30);
  EXPECT_FALSE(a->IsCompleted);
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(CountLog("CheckConnection : 5"), 1);
  h->Step(60);
  EXPECT_FALSE(a->IsCompleted);
  EXPECT_NEAR(w->animCurrent, 1.f, 0.01f);
  EXPECT_FLOAT_EQ(w->blackScreen->color().a, w->animCurrent * 0.5f);
  EXPECT_NEAR(w->frameTransform->localScale().x, 0.75f, 0.01f);
  EXPECT_TRUE(s.canvas->enabled());
  // Back online: the next check (within a second) starts the fade, which ends within a few
  // frames; then the step goes on to the interstitial.
  sdk::Network::SetDebugOverride(true);
  int frames = 0;
  while (!a->IsCompleted && frames < 200) {
    h->Step();
    ++frames;
    if (w->Visible()) {
      EXPECT_FALSE(s.ads->Playing());
    }
  }
  EXPECT_FALSE(w->Visible());
  EXPECT_LE(frames, 60 + 30 + 90);  // check + fade + the 1 s ad
  EXPECT_TRUE(a->IsCompleted);
  EXPECT_EQ(w->disconnection, 0.f);
  EXPECT_EQ(CountLog("[sdk.ads] showing a interstitial ad"), 1);
}

TEST_F(NoConnectionTest, OfflineBelowTheToleranceOnlyLogsTheComparison) {
  PartsScene s = Start();
  s.overlays->InitNoConnectionWindow(3);
  NoConnectionWindow* w = Window(s);
  sdk::Network::SetDebugOverride(false);
  h->Step(150);
  ASSERT_NEAR(w->disconnection, 2.f, 0.1f);
  engine::Routine r = w->CoTryShow();
  EXPECT_TRUE(r.Step());
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(CountLog("CheckConnection : 2."), 1);
  EXPECT_EQ(CountLog(" <> 3"), 1);
  // Online, not even the comparison.
  sdk::Network::SetDebugOverride(true);
  EXPECT_FALSE(w->TryShow());
  EXPECT_EQ(CountLog("CheckConnection"), 1);
}

TEST_F(NoConnectionTest, TheTextFollowsTheSystemLanguage) {
  const std::pair<const char*, const std::string*> cases[] = {
      {"Japanese", &NoConnectionWindow::TEXT_JAPANESE}, {"ChineseSimplified", &NoConnectionWindow::TEXT_CHINESE},
      {"Chinese", &NoConnectionWindow::TEXT_CHINESE},   {"ChineseTraditional", &NoConnectionWindow::TEXT_OTHER},
      {"English", &NoConnectionWindow::TEXT_OTHER},     {"Unknown", &NoConnectionWindow::TEXT_OTHER},
  };
  PartsScene s = Start();
  s.overlays->InitNoConnectionWindow(0);
  NoConnectionWindow* w = Window(s);
  for (auto& [language, expected] : cases) {
    SCOPED_TRACE(language);
    h->controls().SetLanguage(language);
    w->Show();
    EXPECT_EQ(w->text->text(), *expected);
    w->Hide();
  }
  EXPECT_EQ(NoConnectionWindow::TEXT_JAPANESE, "データを読み込めません\n接続を確認してください");
  EXPECT_EQ(NoConnectionWindow::TEXT_CHINESE, "读取数据失败\n请检查您的网络连接状态");
  EXPECT_EQ(NoConnectionWindow::TEXT_OTHER, "Can't load data\nCheck your connection");
}

TEST(NoConnectionVersionText, NumbersAreReadInTurn) {
  struct Case {
    const char* text;
    std::optional<int> major, minor, patch;
  };
  const Case cases[] = {
      {"1.12.3", 1, 12, 3},
      {"v2.0", 2, 0, std::nullopt},
      {"build 7", 7, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<int> a, b, p;
    NoConnectionWindow::ExtractVersionNumber(a, b, p, c.text);
    EXPECT_EQ(a, c.major) << c.text;
    EXPECT_EQ(b, c.minor) << c.text;
    EXPECT_EQ(p, c.patch) << c.text;
  }
  std::optional<int> n;
  EXPECT_EQ(NoConnectionWindow::ExtractNumber(n, "ab12.x", 0), 5);  // "ab", "12" and the "."
  EXPECT_EQ(n, 12);
  EXPECT_EQ(NoConnectionWindow::ExtractNumber(n, "ab12.x", 5), 1);
  EXPECT_EQ(n, std::nullopt);
}

}  // namespace
}  // namespace servicepartstest
