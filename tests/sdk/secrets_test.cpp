// No key, token, id or password in any output: a run through every stand-in with the key set
// of the settings, the engine log subscribed, then the files, the log and the screen searched.
#include "engine/testing/harness.h"
#include "engine/ui/ui.h"
#include "sdk/ad_mediation.h"
#include "sdk/analytics_backend.h"
#include "sdk/attribution_tracker.h"
#include "sdk/playable_runtime.h"
#include "sdk/store_review.h"
#include "sdk_fixture.h"

namespace sdktest {
namespace {

// Plants known keys in the settings and in call arguments, then takes the analytics, tracker, ad,
// review and playable services of one world through their work. Output gathers in the two
// JSON-lines files, the fixture's log record and the screen text collected along the way, and at
// the end each planted string is searched for in all of them. The order matters: ads must be
// initialized and loaded before they are shown, and text must be collected while it is up.
class SecretsTest : public SdkTest {};

TEST_F(SecretsTest, NoSecretReachesAFileALogLineOrTheScreen) {
  // The rewarded ad is set to fail on display, so the output of an error path is searched as well,
  // and the install address carries a key of its own.
  WriteSettings(
      BaseSettings({{"ads",
                     {{"interstitial", {{"latencySeconds", 0.1}, {"durationSeconds", 0.5}}},
                      {"rewarded", {{"latencySeconds", 0.1}, {"durationSeconds", 0.5}, {"failure", "display"}}},
                      {"banner", {{"latencySeconds", 0.1}}}}},
                    {"tracker", {{"attributionDelaySeconds", 0.2}, {"attribution", {{"network", "N"}}}}},
                    {"playable", {{"installUrl", std::string("https://example.com/?k=") + kSdkKey}}}}));
  engine::testing::Harness h;
  auto& world = h.world();
  auto& backend = world.Service<sdk::AnalyticsBackend>();
  auto& tracker = world.Service<sdk::AttributionTracker>();
  auto& ads = world.Service<sdk::AdMediation>();
  auto& review = world.Service<sdk::StoreReview>();
  auto& playable = world.Service<sdk::PlayableRuntime>();

  sdk::TrackerConfig tc;
  tc.appToken = kAppToken;
  // Makes the calls up to EndFirstSessionDelay happen while the first session is still held back.
  tc.delayFirstSession = true;
  tracker.Start(tc);
  tracker.TrackEvent({kLevelStartToken});
  tracker.TrackEvent({kLevelEndToken, 1.5, "USD", {{"unit", kInterstitialId}}, {}});
  tracker.TrackAdRevenue({"mediation_sdk", 0.002, "USD", "net", kBannerId, kInterstitialId});
  tracker.EndFirstSessionDelay();

  backend.CheckDependenciesAsync();
  ASSERT_TRUE(StepUntilReal([&] { h.Step(); }, [&] { return backend.available(); }));
  // A careless caller hands secrets to analytics: they must not reach the file.
  backend.LogEvent("qz_error", {sdk::AnalyticsParameter("arg", std::string("unit ") + kInterstitialId),
                                sdk::AnalyticsParameter("code", kTapCode)});
  backend.SetUserProperty("test_group_0", kLevelStartToken);
  backend.LogEvent(kLevelEndToken);  // a name that is a secret: valid as a name, scrubbed in the file

  ads.Initialize();
  h.StepUntil([&] { return ads.IsInitialized(); }, 100);
  // Added before the interstitial is shown, so its revenue reaches the tracker with the raw ad
  // unit id as an argument.
  ads.interstitialEvents.onRevenuePaid.Add([&](const std::string& id, const sdk::AdInfo& info) {
    tracker.TrackAdRevenue({"mediation_sdk", info.revenue, "USD", info.networkName, id, info.placement});
  });
  ads.LoadInterstitial(kInterstitialId);
  ads.LoadRewardedAd(kRewardedId);
  ads.CreateBanner(kBannerId, sdk::BannerPosition::BottomCenter);
  ads.ShowBanner(kBannerId);
  ads.LoadInterstitial("deadbeefdeadbee");  // malformed id: its error must not quote it either
  h.StepUntil([&] { return ads.IsInterstitialReady(kInterstitialId) && ads.IsRewardedAdReady(kRewardedId); }, 100);
  ads.ShowInterstitial(kInterstitialId, "level_end");
  h.Step(5);
  ads.ShowMediationDebugger();
  std::string screen;
  // Appends on each call, so text that was up only briefly stays in the search after it has gone.
  auto collectScreen = [&] {
    for (auto* t : world.FindObjectsOfType<engine::Text>(true)) screen += t->text() + "\n";
  };
  collectScreen();
  // The interstitial has to be over before the rewarded ad is shown.
  h.StepUntil([&] { return !ads.fullScreenAdShowing(); }, 100);
  ads.ShowRewardedAd(kRewardedId);
  ads.ShowCreativeDebugger();
  auto request = review.RequestReviewFlow();
  h.StepUntil([&] { return request->isDone(); }, 100);
  review.LaunchReviewFlow(request->result());
  collectScreen();
  playable.OpenInstallPage();
  // Gives delayed work, such as the attribution set to 0.2 s, time to reach the outputs before
  // they are read.
  h.Step(120);
  collectScreen();

  std::string analytics = ReadText(DataFile("analytics.jsonl"));
  std::string trackerFile = ReadText(DataFile("tracker.jsonl"));
  std::string log = AllLogText();
  // A search of empty text would find nothing and pass, so each output must first prove to have
  // content.
  ASSERT_FALSE(analytics.empty());
  ASSERT_FALSE(trackerFile.empty());
  ASSERT_FALSE(log.empty());
  EXPECT_NE(screen.find("Mediation debugger"), std::string::npos);  // the screens were really there
  // The ad unit appears under a settings name in place of its id, which shows that the record was
  // written and not merely left out.
  EXPECT_NE(trackerFile.find("\"adUnit\":\"InterstitialAdUnitId\""), std::string::npos);
  // Nine strings against four outputs, the malformed id included.
  for (const char* secret : {kInterstitialId, kRewardedId, kBannerId, kAppToken, kLevelStartToken, kLevelEndToken,
                             kSdkKey, kTapCode, "deadbeefdeadbee"}) {
    EXPECT_EQ(analytics.find(secret), std::string::npos) << secret << " in analytics.jsonl:\n" << analytics;
    EXPECT_EQ(trackerFile.find(secret), std::string::npos) << secret << " in tracker.jsonl:\n" << trackerFile;
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in the log:\n" << log;
    EXPECT_EQ(screen.find(secret), std::string::npos) << secret << " on screen:\n" << screen;
  }
}

}  // namespace
}  // namespace sdktest
