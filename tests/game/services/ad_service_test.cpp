// The ad front: the load-timer states, the retry back-off (offline at 2 s), a pending rewarded
// load holding the interstitial back, showing and waiting, the emergency button, clicks,
// revenue, the banner, the country code and a failed SDK start.
#include <cmath>

#include "engine/ui/graphic.h"
#include "sdk/ui_presenter.h"
#include "service_parts_test_support.h"

namespace servicepartstest {
namespace {

class AdServiceTest : public ServicePartsTest {};

TEST(AdServiceStates, TimerValuesReadAsTheirStates) {
  struct Case {
    float timer;
    bool ready, queued, loading;
  };
  const Case cases[] = {
      {AdService::LOADED, true, false, false},  // loaded
      {5.f, false, true, false},                // queued, 5 s to go
      {AdService::LOAD_NOW, false, true, false},
      {0.f, false, true, true},  // a request is out
      {AdService::IDLE, false, false, false},
  };
  for (const Case& c : cases) {
    AdService a;
    a.interstitialLoadTimer = c.timer;
    a.rewardedLoadTimer = c.timer;
    EXPECT_EQ(a.InterstitialReady(), c.ready) << c.timer;
    EXPECT_EQ(a.IsInterstitialQueued(), c.queued) << c.timer;
    EXPECT_EQ(a.IsInterstitialLoading(), c.loading) << c.timer;
    EXPECT_EQ(a.RewardedReady(), c.ready) << c.timer;
    EXPECT_EQ(a.IsRewardedQueued(), c.queued) << c.timer;
    EXPECT_EQ(a.IsRewardedLoading(), c.loading) << c.timer;
  }
}

TEST(AdServiceStates, BackOffDoublesUpToSixtyFourSeconds) {
  AdService a;
  const float expected[] = {2, 4, 8, 16, 32, 64, 64, 64};
  for (int i = 0; i < 8; ++i) {
    a.OnInterstitialLoadFailed("x", {});
    EXPECT_EQ(a.interstitialLoadFailCount, i + 1);
    EXPECT_EQ(a.interstitialLoadTimer, expected[i]) << "failure " << i + 1;
    a.OnRewardedLoadFailed("x", {});
    EXPECT_EQ(a.rewardedLoadTimer, expected[i]) << "failure " << i + 1;
  }
}

TEST(AdServiceStates, ChinaIsTheCodesThatContainCnChnOrChina) {
  const std::pair<const char*, bool> cases[] = {{"CN", true},  {"cn", true},  {"CHN", true}, {"China", true},
                                                {"US", false}, {"JP", false}, {"GB", false}, {"", false}};
  for (auto& [code, china] : cases) EXPECT_EQ(AdService::IsChinaCountryCode(code), china) << code;
}

TEST_F(AdServiceTest, FailedLoadsBackOffOnTheSdksOwnFailures) {
  WriteSettings(BaseSettings(QuickAds({{"ads", {{"interstitial", {{"failure", "load"}}}}}})));
  MakeHarness({.dt = 0.25f});
  PartsScene s = Start();
  // Each failure comes back from the SDK after its latency; the retries wait 2, 4, ... s.
  std::vector<float> timers;
  int seen = 0;
  ASSERT_TRUE(h->StepUntil(
      [&] {
        if (s.ads->interstitialLoadFailCount != seen) {
          seen = s.ads->interstitialLoadFailCount;
          timers.push_back(s.ads->interstitialLoadTimer);
        }
        return seen >= 7;
      },
      4000));
  // A timer is read a frame after the failure, so one frame has already been counted off.
  const float expected[] = {2, 4, 8, 16, 32, 64, 64};
  for (size_t i = 0; i < timers.size(); ++i) EXPECT_NEAR(timers[i], expected[i], 0.26f) << "failure " << i + 1;
  EXPECT_EQ(CountLog("Interstitial Load Failed: 5 t=32"), 1);
  EXPECT_EQ(CountLog("Interstitial Load Failed: 6 t=64"), 1);
}

TEST_F(AdServiceTest, OfflineRetriesEveryTwoSecondsAndOneSuccessResetsTheCount) {
  sdk::Network::SetDebugOverride(false);
  MakeHarness({.dt = 0.25f});
  PartsScene s = Start();
  ASSERT_TRUE(h->StepUntil([&] { return s.ads->ready; }, 20));
  // Offline, no request leaves: every attempt fails at once with the count back at 1.
  h->Step(60);  // 15 s
  EXPECT_EQ(s.ads->interstitialLoadFailCount, 1);
  EXPECT_GT(s.ads->interstitialLoadTimer, 0.f);
  EXPECT_LE(s.ads->interstitialLoadTimer, 2.f);
  EXPECT_GE(CountLog("Interstitial Load Failed: 1 t=2"), 6);
  EXPECT_EQ(CountLog("Interstitial Load Failed: 2"), 0);
  // Back online, the next attempt loads; readiness resets the count.
  sdk::Network::SetDebugOverride(true);
  ASSERT_TRUE(h->StepUntil([&] { return s.ads->InterstitialReady(); }, 40));
  EXPECT_EQ(s.ads->interstitialLoadFailCount, 0);
  EXPECT_EQ(s.ads->interstitialLoadTimer, AdService::LOADED);
}

TEST_F(AdServiceTest, PendingRewardedLoadHoldsTheInterstitialCountdown) {
  MakeHarness({.dt = 0.25f});
  PartsScene s = Start();
  ASSERT_TRUE(h->StepUntil([&] { return s.ads->ready; }, 20));
  s.ads->interstitialLoadTimer = 10;  // queued
  s.ads->LoadRewarded();
  EXPECT_TRUE(s.ads->IsRewardedQueued());
  // While the rewarded ad is queued and then loading, the interstitial timer stands still.
  h->Step(2);
  EXPECT_TRUE(s.ads->IsRewardedLoading());
  EXPECT_EQ(s.ads->interstitialLoadTimer, 10.f);
  ASSERT_TRUE(h->StepUntil([&] { return s.ads->RewardedReady(); }, 20));
  EXPECT_EQ(s.ads->interstitialLoadTimer, 10.f);
  EXPECT_EQ(CountLog("LoadRewarded"), 1);
  // Once it has loaded, the countdown runs again.
  h->Step(4);
  EXPECT_NEAR(s.ads->interstitialLoadTimer, 9.f, 1e-4f);
  // Asking again while loaded does nothing.
  s.ads->LoadRewarded();
  EXPECT_TRUE(s.ads->RewardedReady());
}

TEST_F(AdServiceTest, ShowsWaitsForTheCloseAndQueuesTheNextLoad) {
  PartsScene s = Start();
  ASSERT_TRUE(StepUntilInterstitialReady(s));
  engine::Routine show = s.ads->CoShowInterstitial("level_end");
  engine::RoutineHandle handle = h->world().routines().Start(s.service, std::move(show));
  EXPECT_TRUE(s.ads->Playing());
  EXPECT_TRUE(Sdk().fullScreenAdShowing());
  // A second request while the first plays returns at once and changes nothing.
  engine::Routine again = s.ads->CoShowInterstitial("other");
  EXPECT_TRUE(again.Step());
  EXPECT_TRUE(s.ads->Playing());
  EXPECT_FALSE(s.ads->LastAdShown());
  // Headless ads close by themselves after their 1 s countdown.
  ASSERT_TRUE(h->StepUntil([&] { return !h->world().routines().IsRunning(handle); }, 120));
  EXPECT_FALSE(s.ads->Playing());
  EXPECT_TRUE(s.ads->LastAdShown());
  EXPECT_FALSE(Sdk().fullScreenAdShowing());
  EXPECT_FALSE(s.ads->AnyVisible());
  // The next interstitial loads at once.
  EXPECT_TRUE(s.ads->IsInterstitialQueued());
  ASSERT_TRUE(StepUntilInterstitialReady(s));
}

TEST_F(AdServiceTest, NotLoadedSendsNotReadyAndShowsNothing) {
  PartsScene s = Start();
  ASSERT_TRUE(h->StepUntil([&] { return s.ads->ready; }, 20));
  ASSERT_FALSE(s.ads->InterstitialReady());
  engine::Routine show = s.ads->CoShowInterstitial(std::nullopt);
  EXPECT_TRUE(show.Step());  // ends without waiting
  EXPECT_FALSE(s.ads->LastAdShown());
  EXPECT_FALSE(Sdk().fullScreenAdShowing());
  EXPECT_EQ(QueuedOrSent(s.service, "qz_interstitial_not_ready"), 1);
}

TEST_F(AdServiceTest, EmergencyButtonReleasesAnAdThatNeverReportsClosed) {
  WriteSettings(BaseSettings(QuickAds({{"ads", {{"interstitial", {{"neverReportsClosed", true}}}}}})));
  PartsScene s = Start();
  ASSERT_NE(s.emergency, nullptr);
  ASSERT_TRUE(StepUntilInterstitialReady(s));
  engine::RoutineHandle handle = h->world().routines().Start(s.service, s.ads->CoShowInterstitial(std::nullopt));
  // The overlay goes after 1 s, but no close comes: after 5 s of waiting the button shows.
  h->Step(4 * 60);
  EXPECT_TRUE(s.ads->Playing());
  EXPECT_FALSE(s.ads->AnyVisible());
  ASSERT_TRUE(h->StepUntil([&] { return s.ads->AnyVisible(); }, 90));
  EXPECT_TRUE(s.emergency->gameObject()->activeSelf());
  // While it shows, the service canvas is on.
  h->Step();
  EXPECT_TRUE(s.canvas->enabled());
  // Pressing it counts the ad as shown and ends the wait.
  s.emergency->onClick.Invoke();
  EXPECT_FALSE(s.ads->Playing());
  EXPECT_TRUE(s.ads->LastAdShown());
  EXPECT_FALSE(s.ads->AnyVisible());
  h->Step(2);
  EXPECT_FALSE(h->world().routines().IsRunning(handle));
  EXPECT_FALSE(s.canvas->enabled());
}

TEST_F(AdServiceTest, TwoClicksOnOneAdAreOneClickEvent) {
  PartsScene s = Start();
  ASSERT_TRUE(StepUntilInterstitialReady(s));
  h->world().routines().Start(s.service, s.ads->CoShowInterstitial(std::nullopt));
  auto* ui = dynamic_cast<sdk::UiPresenter*>(&h->world().Service<sdk::PresenterHost>().presenter());
  ASSERT_NE(ui, nullptr);
  ASSERT_NE(ui->creativeButton(), nullptr);
  ui->creativeButton()->onClick.Invoke();
  h->Step(2);
  ui->creativeButton()->onClick.Invoke();
  h->Step(2);
  ASSERT_TRUE(h->StepUntil([&] { return !s.ads->Playing(); }, 120));
  EXPECT_EQ(QueuedOrSent(s.service, "qz_ad_click"), 1);
  // The next ad may be clicked again.
  ASSERT_TRUE(StepUntilInterstitialReady(s));
  h->world().routines().Start(s.service, s.ads->CoShowInterstitial(std::nullopt));
  ui->creativeButton()->onClick.Invoke();
  h->Step(2);
  EXPECT_EQ(QueuedOrSent(s.service, "qz_ad_click"), 2);
}

TEST_F(AdServiceTest, RevenueIsReportedPerPlacementAndZeroRevenueIsNot) {
  struct Case {
    double revenue;
    int records;
  };
  auto count = [&](const SystemService* service) {
    int n = 0;
    for (auto& e : service->analytics->eventQueue)
      n += e.CustomName == std::optional<std::string>("qz_revenue") && e.Parameters[0].StringValue == "interstitial";
    for (auto& e : Events(AnalyticsLines()))
      n += e["name"] == "qz_revenue" && e["params"]["placement"] == "interstitial";
    return n;
  };
  for (Case c : {Case{0.002, 1}, Case{0.0, 0}}) {
    SCOPED_TRACE(c.revenue);
    h.reset();
    WriteSettings(BaseSettings(QuickAds({{"ads", {{"interstitial", {{"revenue", c.revenue}}}}}})));
    PartsScene s = Start();
    ASSERT_TRUE(StepUntilInterstitialReady(s));
    const int before = count(s.service);
    h->world().routines().Start(s.service, s.ads->CoShowInterstitial(std::nullopt));
    h->Step(2);
    EXPECT_EQ(count(s.service) - before, c.records);
  }
}

TEST_F(AdServiceTest, BannerShowsOnceItsFirstAdLoadedAndHidesOnRequest) {
  PartsScene s = Start();
  const std::string banner = kBannerId;
  ASSERT_TRUE(h->StepUntil([&] { return Sdk().bannerShown(banner); }, 120));
  EXPECT_EQ(s.ads->BannerAdUnitId(), banner);
  s.ads->HideBanner();
  h->Step();
  EXPECT_FALSE(Sdk().bannerShown(banner));
  EXPECT_FALSE(s.ads->bannerDisableRequested);
  // A banner refresh later does not bring it back: only the first load shows it.
  h->Step(120);
  EXPECT_FALSE(Sdk().bannerShown(banner));
}

TEST_F(AdServiceTest, ItsSdkCallbacksLeaveWithItAndTheFirstBannerHandlerRunsOnce) {
  PartsScene s = Start();
  ASSERT_TRUE(h->StepUntil([&] { return Sdk().bannerShown(kBannerId); }, 120));
  auto held = [&] {
    const auto& i = Sdk().interstitialEvents;
    const auto& r = Sdk().rewardedEvents;
    const auto& b = Sdk().bannerEvents;
    return std::vector<size_t>{i.onDisplayFailed.size(), i.onHidden.size(),      i.onRevenuePaid.size(),
                               i.onLoadFailed.size(),    i.onClicked.size(),     r.onDisplayFailed.size(),
                               r.onHidden.size(),        r.onRevenuePaid.size(), r.onReceivedReward.size(),
                               r.onLoadFailed.size(),    r.onClicked.size(),     b.onRevenuePaid.size(),
                               b.onClicked.size(),       b.onLoaded.size()};
  };
  std::vector<size_t> one(13, 1u);
  one.push_back(0u);  // the first loaded banner took its own handler off
  EXPECT_EQ(held(), one);
  engine::Destroy(s.ads);
  h->Step();
  EXPECT_EQ(held(), std::vector<size_t>(14, 0u));
}

TEST_F(AdServiceTest, AFailedSdkStartLeavesEveryRequestNotReady) {
  WriteSettings(BaseSettings(QuickAds({{"ads", {{"initialize", {{"mode", "fail"}}}}}})));
  PartsScene s = Start();
  h->Step(3);
  EXPECT_TRUE(s.ads->ready);
  EXPECT_GE(CountLog("initialisation failed", engine::LogKind::Exception), 1);
  // The timer keeps its initial 0 (loading) and readiness never comes.
  h->Step(180);
  EXPECT_TRUE(s.ads->IsInterstitialLoading());
  EXPECT_FALSE(s.ads->InterstitialReady());
  engine::Routine show = s.ads->CoShowInterstitial(std::nullopt);
  EXPECT_TRUE(show.Step());
  EXPECT_EQ(QueuedOrSent(s.service, "qz_interstitial_not_ready"), 1);
  // The service's start went on: the back end exists.
  EXPECT_TRUE(s.service->analyticsBackend != nullptr);
}

TEST_F(AdServiceTest, ChinaFromTheSdksCountryCodeMakesTheBackendADummy) {
  WriteSettings(BaseSettings(QuickAds({{"ads", {{"countryCode", "CN"}}}})));
  PartsScene s = Start();
  ASSERT_TRUE(h->StepUntil([&] { return s.service->analyticsBackend != nullptr; }, 30));
  EXPECT_TRUE(s.ads->IsInChina());
}

}  // namespace
}  // namespace servicepartstest

namespace servicepartstest {
namespace {

TEST_F(AdServiceTest, ARewardedAdGrantsItsRewardAndIsNotLoadedAgain) {
  PartsScene s = Start();
  ASSERT_TRUE(h->StepUntil([&] { return s.ads->ready; }, 20));
  EXPECT_EQ(s.ads->rewardedLoadTimer, AdService::IDLE);  // nothing until asked
  s.pacing->LoadRewarded(s.service);
  ASSERT_TRUE(h->StepUntil([&] { return s.ads->RewardedReady(); }, 200));
  engine::RoutineHandle handle = h->world().routines().Start(s.service, s.pacing->CoShowRewarded(s.service));
  EXPECT_TRUE(s.ads->Playing());
  EXPECT_FALSE(s.ads->LastRewardedReceived());
  ASSERT_TRUE(h->StepUntil([&] { return !h->world().routines().IsRunning(handle); }, 200));
  EXPECT_TRUE(s.ads->LastRewardedReceived());
  EXPECT_TRUE(s.service->LastRewardedReceived());
  EXPECT_TRUE(s.ads->LastAdShown());
  EXPECT_EQ(s.ads->rewardedLoadTimer, AdService::IDLE);
}

TEST_F(AdServiceTest, TheRewardButtonFiresOnlyWhenItsOfferIsReady) {
  MakeHarness();
  engine::GameObject* go = h->world().CreateObject("Reward");
  auto* base = go->AddComponent<engine::Image>();
  engine::GameObject* movie = h->world().CreateObject("Movie", go->transform());
  auto* movieIcon = movie->AddComponent<engine::Image>();
  engine::GameObject* spinner = h->world().CreateObject("Loading", go->transform());
  auto* loadingIcon = spinner->AddComponent<engine::Image>();
  auto* b = go->AddComponent<Corvel::HyperCasual::RewardButton>();
  b->baseImage.Reset(base);
  b->movieIcon.Reset(movieIcon);
  b->loadingIcon.Reset(loadingIcon);
  b->inactiveColorTint = {0.4f, 0.4f, 0.4f, 1};
  base->SetColor({1, 0.8f, 0.2f, 1});
  std::vector<int> fired;
  b->ManualStart([&](int id) { fired.push_back(id); }, /*free=*/false, "", 7, nullptr);
  EXPECT_FALSE(b->Free());

  // No rewarded ad yet: tinted, the spinner turns a full turn per second.
  engine::PointerEventData e;
  b->ManualUpdate(false, 0.25f);
  EXPECT_TRUE(b->loading);
  EXPECT_EQ(base->color(), b->inactiveColorTint);
  EXPECT_TRUE(spinner->activeSelf());
  EXPECT_NEAR(spinner->transform()->localEulerAngles().z, 270.f, 1e-3f);
  b->OnPointerDown(e);
  EXPECT_TRUE(fired.empty());

  // Ready: the colours come back and a press fires with the id.
  b->ManualUpdate(true, 0.25f);
  EXPECT_EQ(base->color(), engine::Color(1, 0.8f, 0.2f, 1));
  EXPECT_FALSE(spinner->activeSelf());
  b->OnPointerDown(e);
  EXPECT_EQ(fired, std::vector<int>{7});
  b->Pressed = true;
  b->OnPointerDown(e);
  EXPECT_EQ(fired.size(), 1u);
  b->Reset();

  // Click mode: a press does nothing, a click fires unless it ends a drag.
  b->EnableClick(nullptr, nullptr);
  b->OnPointerDown(e);
  EXPECT_EQ(fired.size(), 1u);
  b->OnBeginDrag(e);
  b->OnPointerClick(e);
  EXPECT_EQ(fired.size(), 1u);
  b->OnEndDrag(e);
  b->OnPointerClick(e);
  EXPECT_EQ(fired.size(), 2u);
  // A free offer needs no ad.
  b->ToFree();
  EXPECT_TRUE(b->Free());
  b->ManualUpdate(false, 0.1f);
  EXPECT_FALSE(b->loading);
}

}  // namespace
}  // namespace servicepartstest
