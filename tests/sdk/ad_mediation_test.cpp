// The ad-mediation stand-in: initialisation modes, loads with fill / latency / failure /
// network settings, full-screen shows with countdown, rewards, "never reports closed",
// banners with refresh and impressions, debugger screens. The screen side is a recording
// presenter here; the engine-UI presenter has its own tests.
#include "sdk/ad_mediation.h"

#include "engine/testing/harness.h"
#include "sdk_fixture.h"

namespace sdktest {
namespace {

using sdk::AdErrorCode;
using sdk::AdInfo;
using sdk::AdMediation;

// Records what the SDK asks to be shown; tests press its buttons through the handlers.
class RecordingPresenter final : public sdk::Presenter {
 public:
  // Keeps a copy of the view and both handlers, so a test presses a button by calling onClose or
  // onClick itself. The counter goes up here but not in UpdateFullScreen, so it tells how many ads
  // reached the screen, not how often one was redrawn.
  void ShowFullScreen(const sdk::FullScreenAdView& v, std::function<void()> close,
                      std::function<void()> click) override {
    fullScreen = v;
    onClose = std::move(close);
    onClick = std::move(click);
    ++fullScreenShows;
  }
  // Countdown changes arrive here. The handlers from the show stay in place, so a press after an
  // update still reaches the ad that was shown.
  void UpdateFullScreen(const sdk::FullScreenAdView& v) override { fullScreen = v; }
  // Drops the handlers together with the view. Calling onClose or onClick after this throws
  // std::bad_function_call, so tests press before the ad is gone.
  void HideFullScreen() override {
    fullScreen.reset();
    onClose = nullptr;
    onClick = nullptr;
  }
  void ShowBanner(const sdk::BannerView& v, std::function<void()> click) override {
    banner = v;
    onBannerClick = std::move(click);
  }
  void HideBanner() override { banner.reset(); }
  void ShowPanel(const sdk::PanelView& v, std::function<void()> close) override {
    panel = v;
    onPanelClose = std::move(close);
  }
  void HidePanel() override { panel.reset(); }
  void ShowDialog(const sdk::DialogView& v, std::function<void(int)> b) override {
    dialog = v;
    onDialog = std::move(b);
  }
  void HideDialog() override { dialog.reset(); }

  // An empty optional means nothing of that kind is on the screen, so tests check visibility by
  // testing the optional and details through the view it holds.
  std::optional<sdk::FullScreenAdView> fullScreen;
  std::optional<sdk::BannerView> banner;
  std::optional<sdk::PanelView> panel;
  std::optional<sdk::DialogView> dialog;
  std::function<void()> onClose, onClick, onBannerClick, onPanelClose;
  std::function<void(int)> onDialog;
  int fullScreenShows = 0;
};

// Fixture for the tests below. Start builds the world and must run first, since Init and
// LoadAndWait use h_ and ads_. Interstitial events land in trace_, errors_ and revenue_; tests of
// rewarded ads and banners add handlers of their own.
class AdsTest : public SdkTest {
 protected:
  // Writes the settings before the harness is built and sets the presenter before this function
  // first asks for AdMediation. A second call replaces the world but keeps what trace_, errors_
  // and revenue_ have gathered.
  void Start(const nlohmann::json& extra = nlohmann::json::object()) {
    WriteSettings(BaseSettings(extra));
    h_ = std::make_unique<engine::testing::Harness>();
    presenter_ = std::make_shared<RecordingPresenter>();
    h_->world().Service<sdk::PresenterHost>().Set(presenter_);
    ads_ = &h_->world().Service<AdMediation>();
    auto& i = ads_->interstitialEvents;
    i.onLoaded.Add([this](const std::string& id, const AdInfo&) { Trace("loaded", id); });
    // Load and display failures share errors_, so a test that cares about one kind has to clear it
    // or look at the trace as well.
    i.onLoadFailed.Add([this](const std::string& id, const sdk::AdError& e) {
      Trace("loadFailed", id);
      errors_.push_back(e.code);
    });
    i.onDisplayed.Add([this](const std::string& id, const AdInfo&) { Trace("displayed", id); });
    i.onDisplayFailed.Add([this](const std::string& id, const sdk::AdError& e, const AdInfo&) {
      Trace("displayFailed", id);
      errors_.push_back(e.code);
    });
    i.onHidden.Add([this](const std::string& id, const AdInfo&) { Trace("hidden", id); });
    i.onClicked.Add([this](const std::string& id, const AdInfo&) { Trace("clicked", id); });
    i.onRevenuePaid.Add([this](const std::string& id, const AdInfo& info) {
      Trace("revenue", id);
      revenue_.push_back(info);
    });
  }
  // Gives initialisation up to 100 frames. A failed ASSERT_TRUE leaves just this helper, not the
  // calling test, which then goes on with a recorded failure.
  void Init() {
    ads_->Initialize();
    ASSERT_TRUE(h_->StepUntil([&] { return ads_->IsInitialized(); }, 100));
  }
  // Stores the event name alone, which keeps expected traces short. The id is checked here
  // instead: it must be one of the fixture's units or the deliberately invalid "bad".
  void Trace(const std::string& what, const std::string& id) {
    trace_.push_back(what);
    EXPECT_TRUE(id == kInterstitialId || id == kRewardedId || id == kBannerId || id == "bad") << id;
  }
  // Puts a space before every entry but the first, so "displayed" and "revenue" become "displayed
  // revenue" and order and count are compared in one string.
  std::string Joined() const {
    std::string s;
    for (auto& t : trace_) s += (s.empty() ? "" : " ") + t;
    return s;
  }
  // Leaves "loaded" in trace_, which is why tests clear the trace before they check what a show
  // sends. The limit of 600 frames is ten seconds at the 60 frames per second these tests count
  // with.
  void LoadAndWait(const std::string& id = kInterstitialId) {
    ads_->LoadInterstitial(id);
    ASSERT_TRUE(h_->StepUntil([&] { return ads_->IsInterstitialReady(id); }, 600));
  }

  std::unique_ptr<engine::testing::Harness> h_;
  std::shared_ptr<RecordingPresenter> presenter_;
  // Not owned: it points into the world held by h_, so it is valid until h_ is reset or replaced.
  AdMediation* ads_ = nullptr;
  std::vector<std::string> trace_;
  std::vector<AdErrorCode> errors_;
  std::vector<AdInfo> revenue_;
};

TEST_F(AdsTest, InitialisationFinishesAfterTheConfiguredFrames) {
  Start({{"ads", {{"initialize", {{"frames", 5}}}, {"countryCode", "CN"}}}});
  std::optional<sdk::SdkConfiguration> config;
  int64_t at = -1;
  ads_->Initialize([&](const sdk::SdkConfiguration& c) {
    config = c;
    at = h_->frame();
  });
  // The country is known only once initialisation has finished, so it is still empty here although
  // the settings already hold "CN".
  EXPECT_EQ(ads_->CountryCode(), "");
  // Checks both sides of the boundary: with 5 frames configured, four steps are not enough and the
  // fifth finishes, with the callback seeing frame 5.
  h_->Step(4);
  EXPECT_FALSE(ads_->IsInitialized());
  h_->Step(1);
  EXPECT_TRUE(ads_->IsInitialized());
  ASSERT_TRUE(config);
  EXPECT_EQ(at, 5);
  EXPECT_EQ(config->countryCode, "CN");
  EXPECT_EQ(ads_->CountryCode(), "CN");
}

TEST_F(AdsTest, InitialisationThatNeverEnds) {
  Start({{"ads", {{"initialize", {{"mode", "never"}}}}}});
  bool called = false;
  ads_->Initialize([&](const sdk::SdkConfiguration&) { called = true; });
  h_->Step(600);
  EXPECT_FALSE(ads_->IsInitialized());
  EXPECT_FALSE(called);
  // A load before initialisation does not throw. It is reported through onLoadFailed on the next
  // step, so a caller that ignores the state still gets an answer.
  ads_->LoadInterstitial(kInterstitialId);
  h_->Step();
  EXPECT_EQ(Joined(), "loadFailed");
  EXPECT_EQ(errors_.at(0), AdErrorCode::NotInitialized);
}

TEST_F(AdsTest, InitialisationFailsByThrowing) {
  Start({{"ads", {{"initialize", {{"mode", "fail"}}}}}});
  // This mode throws out of the call itself. The steps that follow show that initialisation does
  // not complete later either.
  EXPECT_THROW(ads_->Initialize(), sdk::AdSdkError);
  h_->Step(10);
  EXPECT_FALSE(ads_->IsInitialized());
}

TEST_F(AdsTest, InitialisationWithoutSdkKeyThrows) {
  // Builds the world by hand instead of calling Start, because the key entry has to be taken out
  // of the complete settings before they are written. No presenter is needed, as nothing is shown.
  auto j = BaseSettings();
  j.erase("sdkKeys");
  WriteSettings(j);
  h_ = std::make_unique<engine::testing::Harness>();
  auto& ads = h_->world().Service<AdMediation>();
  EXPECT_THROW(ads.Initialize(), sdk::AdSdkError);
}

struct LoadCase {
  const char* name;
  nlohmann::json settings;
  // Cuts the network after Init, so the loss hits the load alone. The case that is offline by its
  // settings leaves this false and still initialises.
  bool offline;
  int expectedFrame;  // frame of the callback after the load request
  // Empty when the load is expected to succeed.
  std::optional<AdErrorCode> error;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LoadCase. It makes a failure print the case name.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class AdsLoadTest : public AdsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(AdsLoadTest, LoadEndsAfterItsLatencyWithTheConfiguredOutcome) {
  Start(GetParam().settings);
  Init();
  if (GetParam().offline) sdk::Network::SetDebugOverride(false);
  int64_t requested = h_->frame();
  ads_->LoadInterstitial(kInterstitialId);
  EXPECT_TRUE(trace_.empty());  // never inside the call
  // Stops at the first callback of whatever kind, so the frame difference below measures the
  // latency for successes and failures alike.
  ASSERT_TRUE(h_->StepUntil([&] { return !trace_.empty(); }, 600));
  EXPECT_EQ(h_->frame() - requested, GetParam().expectedFrame);
  if (GetParam().error) {
    EXPECT_EQ(Joined(), "loadFailed");
    EXPECT_EQ(errors_.at(0), *GetParam().error);
    EXPECT_FALSE(ads_->IsInterstitialReady(kInterstitialId));
  } else {
    EXPECT_EQ(Joined(), "loaded");
    EXPECT_TRUE(ads_->IsInterstitialReady(kInterstitialId));
  }
}

// Frames are seconds times 60: 0.25 s gives 15 and 0.5 s gives 30. OfflineBySettings names no
// latency and expects 60, so it relies on a one-second value from elsewhere. The names become test
// name suffixes and must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdsLoadTest,
    ::testing::Values(
        LoadCase{"Filled", {{"ads", {{"interstitial", {{"latencySeconds", 0.5}}}}}}, false, 30, std::nullopt},
        LoadCase{"NoFill",
                 {{"ads", {{"interstitial", {{"fillRate", 0.0}, {"latencySeconds", 0.25}}}}}},
                 false,
                 15,
                 AdErrorCode::NoFill},
        LoadCase{"LoadFailure",
                 {{"ads", {{"interstitial", {{"failure", "load"}, {"latencySeconds", 1.0}}}}}},
                 false,
                 60,
                 AdErrorCode::LoadFailed},
        LoadCase{"Offline", {{"ads", {{"interstitial", {{"latencySeconds", 0.5}}}}}}, true, 30, AdErrorCode::NoNetwork},
        LoadCase{"OfflineBySettings", {{"network", {{"reachability", "offline"}}}}, false, 60, AdErrorCode::NoNetwork}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, FillRateDrawsAreSeededAndNearTheRate) {
  // Plays 200 load requests in a fresh world and returns one character per request, '1' for a fill
  // and '0' for none. Comparing such strings compares the whole sequence of draws, not just the
  // number of fills.
  auto run = [&](uint64_t seed) {
    Start(
        {{"ads",
          {{"seed", seed}, {"interstitial", {{"fillRate", 0.3}, {"latencySeconds", 0.0}, {"durationSeconds", 0.0}}}}}});
    Init();
    std::string pattern;
    for (int i = 0; i < 200; ++i) {
      ads_->LoadInterstitial(kInterstitialId);
      h_->Step();
      pattern += ads_->IsInterstitialReady(kInterstitialId) ? '1' : '0';
      // Uses the ad up before the next request. If it stayed ready, later rounds would read '1'
      // whatever their own draw gave.
      if (ads_->IsInterstitialReady(kInterstitialId)) {
        ads_->ShowInterstitial(kInterstitialId);
        h_->StepUntil([&] { return !ads_->fullScreenAdShowing(); }, 600);
      }
    }
    // Destroys the old world before the next run. Start would otherwise build the new harness
    // while the old one still lives, since the assignment frees the old object last.
    h_.reset();
    return pattern;
  };
  std::string a = run(7), b = run(7), c = run(8);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // A rate of 0.3 over 200 requests gives 60 fills on average, with a standard deviation of about
  // 6.5. The limits lie about three deviations away, and the fixed seed keeps the result the same
  // from run to run.
  auto fills = std::count(a.begin(), a.end(), '1');
  EXPECT_GT(fills, 40);
  EXPECT_LT(fills, 80);
}

TEST_F(AdsTest, ShownInterstitialCountsDownAndClosesByItselfWhenNobodyCanPress) {
  Start({{"ads", {{"interstitial", {{"durationSeconds", 2.0}, {"revenue", 0.004}, {"latencySeconds", 0.0}}}}}});
  Init();
  LoadAndWait();
  trace_.clear();
  ASSERT_TRUE(ads_->autoClose());  // the harness runs the headless platform
  ads_->ShowInterstitial(kInterstitialId, "level_end");
  // The overlay is up as soon as the call returns, but the callbacks wait for the next step. Code
  // that calls ShowInterstitial is therefore not re-entered by its own handlers.
  EXPECT_TRUE(trace_.empty());
  ASSERT_TRUE(presenter_->fullScreen);
  EXPECT_FLOAT_EQ(presenter_->fullScreen->remainingSeconds, 2.f);
  EXPECT_FALSE(presenter_->fullScreen->closeEnabled);
  // Showing uses the ad up at once, not when it closes.
  EXPECT_FALSE(ads_->IsInterstitialReady(kInterstitialId));
  h_->Step();
  EXPECT_EQ(Joined(), "displayed revenue");
  ASSERT_EQ(revenue_.size(), 1u);
  EXPECT_EQ(revenue_[0].revenue, 0.004);
  EXPECT_EQ(revenue_[0].placement, "level_end");
  EXPECT_EQ(revenue_[0].format, sdk::AdFormat::Interstitial);
  // With the step above this makes 60 frames, so one of the two seconds is left. The next 59 reach
  // frame 119, one short of the end, and the single step after that closes the ad and sends
  // hidden.
  h_->Step(59);
  ASSERT_TRUE(presenter_->fullScreen);
  EXPECT_NEAR(presenter_->fullScreen->remainingSeconds, 1.0f, 1e-3);
  h_->Step(59);
  EXPECT_TRUE(presenter_->fullScreen);
  EXPECT_EQ(Joined(), "displayed revenue");
  h_->Step(1);
  EXPECT_FALSE(presenter_->fullScreen);
  EXPECT_FALSE(ads_->fullScreenAdShowing());
  EXPECT_EQ(Joined(), "displayed revenue hidden");
  // The ad was used: the unit must load again.
  EXPECT_FALSE(ads_->IsInterstitialReady(kInterstitialId));
}

TEST_F(AdsTest, ClosePressCountsOnlyAfterTheCountdown) {
  Start({{"ads", {{"interstitial", {{"durationSeconds", 1.0}, {"latencySeconds", 0.0}}}}}});
  Init();
  LoadAndWait();
  // The headless harness starts with autoClose on, which would end the ad before the test could
  // press anything.
  ads_->SetAutoClose(false);
  trace_.clear();
  ads_->ShowInterstitial(kInterstitialId);
  h_->Step(10);
  // Eleven of the 60 countdown frames have passed by the check below. Both clicks are reported one
  // by one, on the step after the presses.
  presenter_->onClick();
  presenter_->onClick();
  presenter_->onClose();  // during the countdown: ignored
  h_->Step();
  EXPECT_EQ(Joined(), "displayed revenue clicked clicked");
  EXPECT_TRUE(ads_->fullScreenAdShowing());
  h_->Step(120);  // long past the countdown: without autoClose it waits for the press
  ASSERT_TRUE(presenter_->fullScreen);
  EXPECT_TRUE(presenter_->fullScreen->closeEnabled);
  EXPECT_EQ(presenter_->fullScreen->remainingSeconds, 0.f);
  // The press takes the overlay away inside the call, while the hidden callback follows on the
  // next step.
  presenter_->onClose();
  EXPECT_FALSE(presenter_->fullScreen);
  h_->Step();
  EXPECT_EQ(Joined(), "displayed revenue clicked clicked hidden");
}

TEST_F(AdsTest, NeverReportsClosedTakesTheOverlayAwayButSendsNoHidden) {
  Start(
      {{"ads", {{"interstitial", {{"durationSeconds", 0.5}, {"latencySeconds", 0.0}, {"neverReportsClosed", true}}}}}});
  Init();
  LoadAndWait();
  trace_.clear();
  ads_->ShowInterstitial(kInterstitialId);
  // Four times the 30 frames of the countdown, so a late hidden callback would have time to show
  // up in the trace.
  h_->Step(120);
  EXPECT_FALSE(presenter_->fullScreen);
  EXPECT_FALSE(ads_->fullScreenAdShowing());
  EXPECT_EQ(Joined(), "displayed revenue");
  // The SDK itself carries on: the unit loads and shows again.
  LoadAndWait();
  // Showing again proves that the first ad no longer counts as being on screen. Otherwise this
  // show would be refused as in the AnotherAdOnScreen case.
  ads_->ShowInterstitial(kInterstitialId);
  EXPECT_TRUE(ads_->fullScreenAdShowing());
}

struct ShowFailure {
  const char* name;
  nlohmann::json settings;
  bool load;
  // Puts a first ad on screen, so that the show being tested is the second one.
  bool secondShow;
  AdErrorCode expected;
};
void PrintTo(const ShowFailure& c, std::ostream* os) { *os << c.name; }

class AdsShowFailureTest : public AdsTest, public ::testing::WithParamInterface<ShowFailure> {};

TEST_P(AdsShowFailureTest, ShowFailsWithTheRightCode) {
  Start(GetParam().settings);
  Init();
  if (GetParam().load) LoadAndWait();
  if (GetParam().secondShow) {
    ads_->ShowInterstitial(kInterstitialId);
    ASSERT_TRUE(ads_->fullScreenAdShowing());
    // Lets the first ad's displayed and revenue callbacks arrive now, so that the clearing below
    // removes them and the trace holds the failure alone.
    h_->Step();
  }
  trace_.clear();
  errors_.clear();
  ads_->ShowInterstitial(kInterstitialId);
  h_->Step();
  EXPECT_EQ(Joined(), "displayFailed");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], GetParam().expected);
  // A refused show must not reach the presenter, even in the display failure case. With a first ad
  // on screen the count stays at that ad's 1.
  EXPECT_EQ(presenter_->fullScreenShows, GetParam().secondShow ? 1 : 0);
}

// In AnotherAdOnScreen the first show has already used up the loaded ad, so the unit is not ready
// either. The expected code fixes the order of the checks: an ad on screen is reported before a
// missing one.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdsShowFailureTest,
    ::testing::Values(ShowFailure{"NotLoaded", nlohmann::json::object(), false, false,
                                  AdErrorCode::FullScreenAdNotReady},
                      ShowFailure{"DisplayFailureMode",
                                  {{"ads", {{"interstitial", {{"failure", "display"}, {"latencySeconds", 0.0}}}}}},
                                  true,
                                  false,
                                  AdErrorCode::DisplayFailed},
                      ShowFailure{"AnotherAdOnScreen",
                                  {{"ads", {{"interstitial", {{"latencySeconds", 0.0}}}}}},
                                  true,
                                  true,
                                  AdErrorCode::FullScreenAdAlreadyShowing}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, AdUnitIdsAreCheckedAndKeepTheirFormat) {
  Start();
  Init();
  ads_->LoadInterstitial("bad");
  ads_->LoadRewardedAd(kInterstitialId);    // its first use makes it a rewarded unit
  ads_->LoadInterstitial(kInterstitialId);  // so it is no interstitial unit
  // One step is enough because a wrong id is reported on the next frame without waiting for a load
  // latency. The rewarded load adds nothing to the trace, as its events go to rewardedEvents.
  h_->Step();
  EXPECT_EQ(Joined(), "loadFailed loadFailed");
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_EQ(errors_[0], AdErrorCode::InvalidAdUnitId);
  EXPECT_EQ(errors_[1], AdErrorCode::InvalidAdUnitId);
}

TEST_F(AdsTest, RewardedAdGrantsItsRewardAtTheEndOfTheCountdown) {
  Start({{"ads",
          {{"rewarded", {{"durationSeconds", 1.0}, {"latencySeconds", 0.0}, {"revenue", 0.01}}},
           {"rewardLabel", "coins"},
           {"rewardAmount", 5}}}});
  Init();
  auto& r = ads_->rewardedEvents;
  std::vector<std::string> seen;
  std::optional<sdk::Reward> reward;
  r.onLoaded.Add([&](const std::string&, const AdInfo&) { seen.push_back("loaded"); });
  r.onDisplayed.Add([&](const std::string&, const AdInfo&) { seen.push_back("displayed"); });
  r.onRevenuePaid.Add([&](const std::string&, const AdInfo& i) {
    // A wrong format is recorded as "?", so it breaks the comparison of the whole sequence at the
    // end.
    seen.push_back(i.format == sdk::AdFormat::Rewarded ? "revenue" : "?");
  });
  r.onReceivedReward.Add([&](const std::string&, const sdk::Reward& rw, const AdInfo&) {
    seen.push_back("reward");
    reward = rw;
  });
  r.onHidden.Add([&](const std::string&, const AdInfo&) { seen.push_back("hidden"); });
  ads_->LoadRewardedAd(kRewardedId);
  ASSERT_TRUE(h_->StepUntil([&] { return ads_->IsRewardedAdReady(kRewardedId); }, 10));
  // Keeps the ad open after the countdown, so the test can see that the reward comes with the end
  // of the countdown and not with the closing.
  ads_->SetAutoClose(false);
  ads_->ShowRewardedAd(kRewardedId);
  EXPECT_NE(presenter_->fullScreen->body.find("5 coins"), std::string::npos);
  // One second is 60 frames: no reward after 59, and the next step grants it while the ad is still
  // open.
  h_->Step(59);
  EXPECT_FALSE(reward);
  h_->Step(1);
  ASSERT_TRUE(reward);
  EXPECT_EQ(reward->label, "coins");
  EXPECT_EQ(reward->amount, 5);
  presenter_->onClose();
  h_->Step();
  EXPECT_EQ(seen, (std::vector<std::string>{"loaded", "displayed", "revenue", "reward", "hidden"}));
  EXPECT_TRUE(trace_.empty());  // the interstitial callbacks heard nothing
}

TEST_F(AdsTest, BannerLoadsRefreshesAndPaysEachShownAdOnce) {
  Start({{"ads", {{"banner", {{"latencySeconds", 0.5}, {"refreshSeconds", 2.0}, {"revenue", 0.0003}}}}}});
  Init();
  int loaded = 0, paid = 0, clicked = 0;
  // Declared ahead of the handler, which captures it by reference and needs its own number to
  // remove itself. Add has returned and filled it in by the time a load is reported.
  int firstLoadedHandler = 0;
  firstLoadedHandler = ads_->bannerEvents.onLoaded.Add([&](const std::string&, const AdInfo&) {
    // The game shows its banner on the first load and then stops listening.
    ads_->ShowBanner(kBannerId);
    // Removes the handler while onLoaded is calling its handlers. The one added after it must
    // still be called in that same round, which the count of 1 below confirms.
    ads_->bannerEvents.onLoaded.Remove(firstLoadedHandler);
  });
  ads_->bannerEvents.onLoaded.Add([&](const std::string&, const AdInfo&) { ++loaded; });
  ads_->bannerEvents.onRevenuePaid.Add([&](const std::string&, const AdInfo& i) {
    ++paid;
    EXPECT_EQ(i.revenue, 0.0003);
  });
  ads_->bannerEvents.onClicked.Add([&](const std::string&, const AdInfo&) { ++clicked; });
  ads_->CreateBanner(kBannerId, sdk::BannerPosition::BottomCenter);
  ads_->SetBannerBackgroundColor(kBannerId, engine::Color(0.75f, 0.75f, 0.75f, 0.75f));
  // Creating a banner starts its load without a separate request, but shows nothing until
  // ShowBanner is called.
  EXPECT_FALSE(presenter_->banner);
  h_->Step(30);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(ads_->bannerEvents.onLoaded.size(), 1u);
  EXPECT_TRUE(ads_->bannerShown(kBannerId));
  ASSERT_TRUE(presenter_->banner);
  EXPECT_EQ(presenter_->banner->position, sdk::BannerPosition::BottomCenter);
  EXPECT_EQ(presenter_->banner->background, engine::Color(0.75f, 0.75f, 0.75f, 0.75f));
  EXPECT_NE(presenter_->banner->text.find("Stand-in Network"), std::string::npos);
  h_->Step();
  EXPECT_EQ(paid, 1);  // shown after its load: the impression is paid on showing
  presenter_->onBannerClick();
  h_->Step();
  EXPECT_EQ(clicked, 1);
  // Refresh: 2 s after the load a new request, 0.5 s later a new ad, paid once more.
  h_->Step(150);
  // The first ad came at frame 30, so the refresh is requested at 150 and filled at 180. The steps
  // so far reach 182, which leaves room for the revenue callback after the load.
  EXPECT_EQ(loaded, 2);
  EXPECT_EQ(paid, 2);
  ads_->HideBanner(kBannerId);
  EXPECT_FALSE(presenter_->banner);
  EXPECT_FALSE(ads_->bannerShown(kBannerId));
  // Reaches frame 332. The third ad, requested at 300 and filled at 330, is loaded but not paid
  // because the banner is hidden.
  h_->Step(150);  // refreshed while hidden: no impression
  EXPECT_EQ(loaded, 3);
  EXPECT_EQ(paid, 2);
}

TEST_F(AdsTest, DebuggersShowStateButNeverAnId) {
  Start({{"ads", {{"interstitial", {{"latencySeconds", 0.0}, {"durationSeconds", 0.1}}}}}});
  ads_->ShowMediationDebugger();  // not initialised: nothing
  EXPECT_FALSE(presenter_->panel);
  Init();
  ads_->ShowCreativeDebugger();
  ASSERT_TRUE(presenter_->panel);
  EXPECT_EQ(presenter_->panel->lines.at(0), "No full-screen ad has been shown yet.");
  LoadAndWait();
  ads_->ShowInterstitial(kInterstitialId, "level_end");
  // The ad must be over before the panel is read, since the unit is expected to be listed as idle.
  // Its 0.1 s is 6 frames.
  h_->StepUntil([&] { return !ads_->fullScreenAdShowing(); }, 100);
  ads_->CreateBanner(kBannerId, sdk::BannerPosition::TopCenter);
  ads_->ShowMediationDebugger();
  ASSERT_TRUE(presenter_->panel);
  EXPECT_EQ(presenter_->panel->title, "Mediation debugger");
  std::string all;
  for (auto& l : presenter_->panel->lines) all += l + "\n";
  EXPECT_NE(all.find("Country: US"), std::string::npos) << all;
  EXPECT_NE(all.find("Interstitial unit 1: idle"), std::string::npos) << all;
  EXPECT_NE(all.find("Banner unit 1"), std::string::npos) << all;
  ads_->ShowCreativeDebugger();
  // Appends to the mediation panel's text instead of replacing it, so the search for ids below
  // covers both panels. The units are told apart by a number such as "unit 1".
  for (auto& l : presenter_->panel->lines) all += l + "\n";
  EXPECT_NE(all.find("Creative: creative-interstitial-"), std::string::npos) << all;
  EXPECT_NE(all.find("Placement: level_end"), std::string::npos) << all;
  for (const char* id : {kInterstitialId, kBannerId, kSdkKey}) EXPECT_EQ(all.find(id), std::string::npos);
  // Headless: the panel goes by itself after debuggerSeconds (3 s by default).
  EXPECT_TRUE(ads_->debuggerShown());
  // Three seconds are 180 frames, and one more lets the panel go.
  h_->Step(181);
  EXPECT_FALSE(ads_->debuggerShown());
  EXPECT_FALSE(presenter_->panel);
}

TEST_F(AdsTest, PanelClosesOnItsButtonWhenSomeoneCanPressIt) {
  Start();
  Init();
  ads_->SetAutoClose(false);
  ads_->ShowMediationDebugger();
  // Far beyond the 180 frames after which autoClose would remove the panel, so its staying shows
  // that the timer does not apply here.
  h_->Step(600);
  ASSERT_TRUE(presenter_->panel);
  // The press closes the panel inside the call, so no step is needed before the checks.
  presenter_->onPanelClose();
  EXPECT_FALSE(presenter_->panel);
  EXPECT_FALSE(ads_->debuggerShown());
}

}  // namespace
}  // namespace sdktest
