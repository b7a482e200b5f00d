// The attribution tracker through the CPI test kit and the system service: the attribution
// event (once, only after the tracker answers), the engagement clock, the level tokens, ad
// revenue, and the key registry; no key ever reaches a log or a file.
#include "services_test_support.h"

namespace servicestest {
namespace {

class TrackerTest : public ServicesTest {
 protected:
  // Looks through the analytics lines. Each comparison yields a bool, which adds 1 for a match and
  // 0 otherwise.
  int CountQueuedOrSent(const std::string& name) {
    int n = 0;
    for (auto& e : Events(AnalyticsLines())) n += e["name"] == name;
    return n;
  }
  // Lists the tracker's lines in order as short words. Events get their token name appended, as in
  // "event:TrackerLevelEndEventToken", so one list comparison covers both order and token, and the
  // prefix "event" finds every event.
  std::vector<std::string> TrackerKinds() {
    std::vector<std::string> out;
    for (auto& l : TrackerLines()) {
      std::string k = l["kind"].get<std::string>();
      if (k == "event") k += ":" + l["token"].get<std::string>();
      out.push_back(k);
    }
    return out;
  }
};

TEST_F(TrackerTest, TheAttributionIsReportedOnceAfterTheTrackerDeliversIt) {
  WriteSettings(BaseSettings(WithAttribution(0.25)));
  ServiceScene s = StartServices();
  ASSERT_TRUE(StepUntilReal([&] { return s.service->attributionSent; }));
  // Sixty more frames after the first report give a repeated one the chance to appear before the
  // count is checked.
  h->Step(60);
  auto events = Events(AnalyticsLines());
  std::vector<Record> attribution;
  for (auto& e : events)
    if (e["name"] == "qz_attribution") attribution.push_back(e);
  ASSERT_EQ(attribution.size(), 1u);
  const auto& p = attribution[0]["params"];
  // The keys are collected in the order in which they are iterated, so the comparison fixes the
  // order of the parameters as well as their names.
  std::vector<std::string> names;
  for (auto it = p.begin(); it != p.end(); ++it) names.push_back(it.key());
  EXPECT_EQ(names,
            (std::vector<std::string>{"attr_ad_id", "attr_network", "attr_ad_group", "attr_campaign", "attr_creative",
                                      "attr_click_label", "attr_tracker_name", "attr_tracker_token", "attr_cost_type",
                                      "attr_cost_amount", "attr_cost_currency", "attr_fb_install_referrer"}));
  EXPECT_EQ(p["attr_ad_id"], "");  // never filled from the tracker's answer
  EXPECT_EQ(p["attr_network"], "Paid");
  EXPECT_EQ(p["attr_ad_group"], "g1");
  EXPECT_EQ(p["attr_tracker_name"], "Paid::Campaign");
  EXPECT_EQ(p["attr_cost_amount"], 0.75);
  // The amount must stay a JSON floating-point number; a string or an integer would be another
  // type for whoever reads the event.
  EXPECT_TRUE(p["attr_cost_amount"].is_number_float());
  EXPECT_EQ(p["attr_fb_install_referrer"], "ref");
  EXPECT_GE(CountLog("[AttributeionInfo]\n\tAdId: \n\tNetwork: Paid\n\tAdGroup: g1\n"), 1);
  EXPECT_GE(CountLog("\tCostAmount: 0.75\n"), 1);

  // The tracker received a start (naming the token's setting, not the token) and a session.
  auto kinds = TrackerKinds();
  // Fatal, since the first two entries are indexed below.
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_EQ(kinds[0], "start");
  EXPECT_EQ(TrackerLines()[0]["appToken"], "TrackerAppToken");
  EXPECT_EQ(TrackerLines()[0]["environment"], "production");
  EXPECT_EQ(TrackerLines()[0]["needsCost"], true);
  EXPECT_EQ(TrackerLines()[0]["firstSessionDelay"], true);
  EXPECT_EQ(TrackerLines()[0]["consentWaitingSeconds"], 60);
  EXPECT_EQ(kinds[1], "session");
  ExpectNoSecretAnywhere();
}

TEST_F(TrackerTest, WithoutAnAttributionNothingIsReported) {
  WriteSettings(BaseSettings(WithAttribution(-1)));  // the tracker never answers
  ServiceScene s = StartServices();
  ASSERT_TRUE(StepUntilReal([&] { return BackendReady(s.service); }));
  // With the back end ready, a report would go out within these 180 frames if the service sent one
  // without an answer.
  h->Step(180);
  EXPECT_FALSE(s.service->attributionSent);
  EXPECT_FALSE(s.tracker->Attribution().has_value());
  EXPECT_EQ(CountQueuedOrSent("qz_attribution"), 0);
}

TEST_F(TrackerTest, AtTenFramesASecondTheEngagementClockRunsAtHalfSpeed) {
  WriteSettings(BaseSettings(WithEventTokens()));
  UseEventTokenKeys();
  engine::testing::HarnessOptions o;
  o.dt = 0.1f;
  MakeHarness(o);
  ServiceScene s = StartServices();
  // Each frame lasts 0.1 s but moves the clock by 0.05 s, so 599 frames give 29.95 s, one step
  // short of the 30 s that trigger the event.
  h->Step(599);
  EXPECT_NEAR(s.kit->time, 29.95, 1e-6);
  auto early = TrackerKinds();
  EXPECT_EQ(std::count(early.begin(), early.end(), "event:TrackerEngagementEventToken"), 0);
  h->Step(1);  // 60 s of play: 30 s on the clock, one engagement event
  auto kinds = TrackerKinds();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "event:TrackerEngagementEventToken"), 1);
  // The clock starts again from zero with the event, so the next one needs another full 30 s.
  EXPECT_NEAR(s.kit->time, 0.0, 1e-6);
  // A second update in the same frame counts nothing.
  const double before = s.kit->time;
  s.kit->ManualUpdate();
  EXPECT_EQ(s.kit->time, before);
  ExpectNoSecretAnywhere();
}

TEST_F(TrackerTest, ALevelEndBeforeAnythingElseStartsTheTrackerFirst) {
  WriteSettings(BaseSettings(WithEventTokens()));
  UseEventTokenKeys();
  MakeHarness();
  ServiceScene s;
  s.Build(h->world());
  // Building the scene does not start the kit. Without this check the start seen below could have
  // come from Build.
  EXPECT_FALSE(s.kit->started);
  // No set-up has run, so the level end has to start the tracker itself before it can report
  // anything.
  s.kit->OnLevelEnd(true);
  EXPECT_TRUE(s.kit->started);
  s.tracker->OnAdSdkInitialized();  // lets the delayed first session (and what waited) out
  // The two level events were raised before the session but stand after it: they are held back
  // until the ad SDK reports in, then sent in their own order. A level end with true gives both
  // the end and the loop event.
  EXPECT_EQ(TrackerKinds(), (std::vector<std::string>{"start", "session", "event:TrackerLevelEndEventToken",
                                                      "event:TrackerLevelLoopEventToken"}));
  // Through the wrapper: a level start and a plain level end.
  s.kitWrapper->HandleGameStart();
  s.kitWrapper->HandleGameEnd(false);
  auto kinds = TrackerKinds();
  // Skips the four entries checked above. With false the level end sends no loop event.
  EXPECT_EQ(std::vector<std::string>(kinds.begin() + 4, kinds.end()),
            (std::vector<std::string>{"event:TrackerLevelStartEventToken", "event:TrackerLevelEndEventToken"}));
  ExpectNoSecretAnywhere();
}

TEST_F(TrackerTest, TheBuildsKeySetSendsNoLevelEvents) {
  ServiceScene s = StartServices();
  s.kitWrapper->HandleGameStart();
  s.kitWrapper->HandleGameEnd(true);
  // Called directly, so the test need not play long enough for the engagement clock to fire.
  s.tracker->OnUpdateEngagement();
  h->Step(2);
  // Searching backwards from position 0 can match at the start of the word only, which makes this
  // a prefix test.
  for (auto& k : TrackerKinds()) EXPECT_EQ(k.rfind("event", 0), std::string::npos) << k;
  // The two kinds of missing token are kept apart: the session token has no value at all, while
  // the level end token has one that is empty.
  EXPECT_FALSE(s.tracker->adKeys->TrackerSessionStartEventToken().has_value());
  EXPECT_EQ(s.tracker->adKeys->TrackerLevelEndEventToken(), std::optional<std::string>(""));
}

TEST_F(TrackerTest, ASettingsFileCannotSwitchOnEventsTheBuildsKeySetNeverSends) {
  // Every token set in the file: only the app token and the ad unit ids are taken from it.
  WriteSettings(BaseSettings({{"adKeys",
                               {{"AdKeysCpiTest",
                                 {{"InterstitialAdUnitId", "0123456789abcdef"},
                                  {"TrackerAppToken", "abcdef123456"},
                                  {"TrackerEngagementEventToken", kEngagementToken},
                                  {"TrackerLevelEndEventToken", kLevelEndToken},
                                  {"TrackerLevelLoopEventToken", kLevelLoopToken},
                                  {"TrackerLevelStartEventToken", kLevelStartToken},
                                  {"TrackerSessionStartEventToken", "tokSession91"}}}}}}));
  // Created after the settings are written, so that it reads the values above.
  AdKeysCpiTest keys;
  EXPECT_EQ(keys.InterstitialAdUnitId(), std::optional<std::string>("0123456789abcdef"));
  // Not among the values given above, yet it still has its usual id: the overrides are merged into
  // the base key set and do not replace it.
  EXPECT_EQ(keys.RewardedAdUnitId(), std::optional<std::string>(kRewardedId));
  EXPECT_EQ(keys.TrackerAppToken(), std::optional<std::string>("abcdef123456"));
  // All four tokens were filled in the settings above and must still read as empty.
  for (auto token : {keys.TrackerEngagementEventToken(), keys.TrackerLevelEndEventToken(),
                     keys.TrackerLevelLoopEventToken(), keys.TrackerLevelStartEventToken()})
    EXPECT_EQ(token, std::optional<std::string>(""));
  // The session token was given a value as well and still reads as null, not as empty.
  EXPECT_EQ(keys.TrackerSessionStartEventToken(), std::nullopt);

  // A whole looping level cycle and an engagement tick reach the tracker as no event at all.
  ServiceScene s = StartServices();
  s.tracker->OnAdSdkInitialized();
  s.kitWrapper->HandleGameStart();
  s.kitWrapper->HandleGameEnd(true);
  s.tracker->OnUpdateEngagement();
  h->Step(2);
  auto kinds = TrackerKinds();
  // Shows that the tracker was running. With an empty list the loop below would pass without
  // having checked anything.
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "start"), kinds.end());
  for (auto& k : kinds) EXPECT_EQ(k.rfind("event", 0), std::string::npos) << k;
}

TEST_F(TrackerTest, AdRevenueGoesToBothServicesWithoutItsUnitId) {
  ServiceScene s = StartServices();
  // The back end has to be ready first, so that the event is sent in the next frame and does not
  // wait in the queue.
  ASSERT_TRUE(StepUntilReal([&] { return BackendReady(s.service); }));
  s.service->analytics->AddRevenueEvent("interstitial", 0.002, "Stand-in Network", kInterstitialId, "level_end");
  h->Step();
  auto events = Events(AnalyticsLines());
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["name"], "qz_revenue");
  // The two services take their placement from different arguments: analytics gets the first one,
  // "interstitial", and the tracker gets the last one, "level_end".
  EXPECT_EQ(events.back()["params"]["placement"], "interstitial");
  EXPECT_EQ(events.back()["params"]["revenue"], 0.002);
  auto lines = TrackerLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["kind"], "ad_revenue");
  EXPECT_EQ(lines.back()["source"], "mediation_sdk");
  EXPECT_EQ(lines.back()["currency"], "USD");
  // The call passes the real unit id, but the line shows the name of the setting that holds it.
  EXPECT_EQ(lines.back()["adUnit"], "InterstitialAdUnitId");
  EXPECT_EQ(lines.back()["placement"], "level_end");
  ExpectNoSecretAnywhere();
}

TEST_F(TrackerTest, KeyClassesComeFromTheRegistryAndTheirValuesFromSettings) {
  auto keys = Corvel::AdKeys::Instantiate();
  // Instantiate returns the base type, so the cast is what shows which key class the registry
  // chose.
  ASSERT_NE(dynamic_cast<AdKeysCpiTest*>(keys.get()), nullptr);
  EXPECT_EQ(keys->InterstitialAdUnitId(), std::optional<std::string>(kInterstitialId));
  EXPECT_EQ(keys->TrackerAppToken(), std::optional<std::string>(kAppToken));
  EXPECT_EQ(keys->TrackerLevelStartEventToken(), std::optional<std::string>(""));
  EXPECT_FALSE(keys->TrackerSessionStartEventToken().has_value());
  // Each caller gets its own instance of the same key set.
  EXPECT_NE(Corvel::AdKeys::Instantiate().get(), keys.get());
  // Asking for the key class itself finds no other derivative.
  Corvel::AdKeys::InstantiateDerivative<AdKeysCpiTest>();
  EXPECT_EQ(CountLog("AdKeysCpiTest の派生クラスが見当たりません。", engine::LogKind::Error), 1);

  Corvel::AdKeys::ClearDerivativesForTest();
  // With an empty registry an object of the base class still comes back, not null, and each value
  // asked of it is absent. Callers can go on without a null check.
  auto none = Corvel::AdKeys::Instantiate();
  EXPECT_EQ(dynamic_cast<AdKeysCpiTest*>(none.get()), nullptr);
  EXPECT_EQ(CountLog("AdKeys の派生クラスが見当たりません。", engine::LogKind::Error), 1);
  EXPECT_FALSE(none->InterstitialAdUnitId().has_value());
  EXPECT_FALSE(none->TrackerAppToken().has_value());
  // Fills the registry again. Without this the last part would meet the missing class and never
  // get as far as the missing settings.
  RegisterGameServicesComponents();

  // Settings without the key set: every value null, one warning without any value in it.
  WriteSettings(nlohmann::json{{"analytics", {{"checkSeconds", 0.0}}}});
  auto empty = Corvel::AdKeys::Instantiate();
  EXPECT_FALSE(empty->BannerAdUnitId().has_value());
  EXPECT_EQ(CountLog("the settings hold no key set \"AdKeysCpiTest\"", engine::LogKind::Warning), 1);
  ExpectNoSecretAnywhere();
}

TEST_F(TrackerTest, WithoutKeysTheTrackerStaysOffQuietly) {
  WriteSettings(nlohmann::json{{"analytics", {{"checkSeconds", 0.0}}}});
  ServiceScene s = StartServices();
  s.kitWrapper->HandleGameStart();
  h->Step(5);
  // Neither the start-up nor the level start may have written a line for the tracker.
  EXPECT_TRUE(TrackerLines().empty());
  // The bad token is reported once, although a level start and five frames follow the start-up.
  EXPECT_EQ(CountLog("the app token is not a valid token", engine::LogKind::Error), 1);
}

}  // namespace
}  // namespace servicestest
