// The attribution-tracker stand-in: start and token checks, the first-session delay, the
// attribution from settings after a delay of world time, token and revenue records.
#include "engine/testing/harness.h"
#include "sdk/attribution_tracker.h"
#include "sdk_fixture.h"

namespace sdktest {
namespace {

using sdk::Attribution;
using sdk::AttributionTracker;
using sdk::TrackerConfig;

using testsupport::WithAttribution;

// Checks the two outputs of AttributionTracker: the JSON lines it writes to tracker.jsonl and the
// callbacks that deliver an attribution. The fixture's Start writes settings and builds the world;
// tracking begins only when a test passes a Config to tracker_->Start. Lines() reads the file
// afresh on each call, so a test can compare it before and after a step. In these records a secret
// appears as the name of its setting, or as a redaction mark when no setting holds it.
class TrackerTest : public SdkTest {
 protected:
  void Start(const nlohmann::json& extra) {
    WriteSettings(BaseSettings(extra));
    h_ = std::make_unique<engine::testing::Harness>();
    tracker_ = &h_->world().Service<AttributionTracker>();
  }
  // Gives a configuration that the tracker accepts; tests change single fields before starting.
  // Its callback captures the fixture and notes each attribution with the frame on which it came.
  TrackerConfig Config(bool delay) {
    TrackerConfig c;
    c.appToken = kAppToken;
    c.environment = sdk::TrackerEnvironment::Production;
    c.needsCost = true;
    c.delayFirstSession = delay;
    c.onAttributionChanged = [this](const Attribution& a) {
      changed_.push_back(a);
      changedAtFrame_ = h_->frame();
    };
    return c;
  }
  std::vector<nlohmann::json> Lines() { return ReadLines(DataFile("tracker.jsonl")); }

  std::unique_ptr<engine::testing::Harness> h_;
  AttributionTracker* tracker_ = nullptr;
  std::vector<Attribution> changed_;
  // Stays at -1 until the callback has run, a value no counted frame has.
  int64_t changedAtFrame_ = -1;
};

TEST_F(TrackerTest, FirstSessionDelayHoldsEverythingUntilItEnds) {
  Start(WithAttribution(1.0));
  tracker_->Start(Config(true));
  // Event and revenue are tracked while the session is held back. They are kept, not dropped, and
  // appear below in the order of the calls.
  tracker_->TrackEvent({kLevelStartToken});
  tracker_->TrackAdRevenue({std::string(sdk::ad_revenue_sources::kMediation), 0.002, "USD", "Stand-in Network",
                            kInterstitialId, "interstitial"});
  h_->Step(120);  // two seconds: no session, so no attribution either
  EXPECT_TRUE(changed_.empty());
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["kind"], "start");
  EXPECT_EQ(lines[0]["appToken"], "TrackerAppToken");
  EXPECT_EQ(lines[0]["environment"], "production");

  // Releases the held records inside the call: the file is read again without a Step and already
  // has the session, then the event, then the revenue.
  tracker_->EndFirstSessionDelay();
  lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1]["kind"], "session");
  EXPECT_EQ(lines[2]["kind"], "event");
  EXPECT_EQ(lines[2]["token"], "TrackerLevelStartEventToken");
  EXPECT_EQ(lines[3]["kind"], "ad_revenue");
  EXPECT_EQ(lines[3]["source"], "mediation_sdk");
  EXPECT_EQ(lines[3]["adUnit"], "InterstitialAdUnitId");
  EXPECT_EQ(lines[3]["currency"], "USD");
  // Equality is exact because nlohmann::json writes enough digits for a double to read back
  // unchanged.
  EXPECT_EQ(lines[3]["amount"], 0.002);
  // Searches the raw text too, which also covers fields that are not checked by name above.
  std::string text = ReadText(DataFile("tracker.jsonl"));
  for (const char* secret : {kAppToken, kLevelStartToken, kInterstitialId})
    EXPECT_EQ(text.find(secret), std::string::npos);
}

TEST_F(TrackerTest, AttributionArrivesAfterItsDelayOfWorldTime) {
  Start(WithAttribution(1.0));
  tracker_->Start(Config(false));
  int64_t startFrame = h_->frame();
  std::vector<Attribution> answered;
  // Asked before there is an attribution, so the callback waits and is answered by the same
  // arrival that triggers the change callback.
  tracker_->RequestAttribution([&](const Attribution& a) { answered.push_back(a); });
  // One second is 60 frames: nothing after 59, and the attribution arrives on the next, at
  // startFrame + 60.
  h_->Step(59);
  EXPECT_TRUE(changed_.empty());
  EXPECT_FALSE(tracker_->attribution());
  h_->Step(1);
  ASSERT_EQ(changed_.size(), 1u);
  EXPECT_EQ(changedAtFrame_, startFrame + 60);
  EXPECT_EQ(changed_[0].trackerName, "Paid::Campaign");
  EXPECT_EQ(changed_[0].costAmount.value_or(0), 0.75);
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered[0].campaign, "spring");
  // Asked again later: answered on the next frame, not inside the call.
  tracker_->RequestAttribution([&](const Attribution& a) { answered.push_back(a); });
  EXPECT_EQ(answered.size(), 1u);
  h_->Step();
  EXPECT_EQ(answered.size(), 2u);
  // Answering a later request does not count as a change, so the change callback has run just
  // once.
  EXPECT_EQ(changed_.size(), 1u);
  auto lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["kind"], "attribution");
  EXPECT_EQ(lines.back()["attribution"]["network"], "Paid");
}

// With a delay of zero the attribution arrives on the first Step. Only the cost fields are
// emptied; the network name stays.
TEST_F(TrackerTest, WithoutCostTheCostFieldsAreCleared) {
  Start(WithAttribution(0.0));
  auto c = Config(false);
  c.needsCost = false;
  tracker_->Start(c);
  h_->Step();
  ASSERT_EQ(changed_.size(), 1u);
  EXPECT_FALSE(changed_[0].costAmount);
  EXPECT_EQ(changed_[0].costType, "");
  EXPECT_EQ(changed_[0].network, "Paid");
}

// Two ways to have no attribution: a negative delay, although a record is configured, and no
// record at all.
struct NeverCase {
  const char* name;
  nlohmann::json settings;
};
void PrintTo(const NeverCase& c, std::ostream* os) { *os << c.name; }
class TrackerNeverTest : public TrackerTest, public ::testing::WithParamInterface<NeverCase> {};

TEST_P(TrackerNeverTest, AttributionNeverComes) {
  Start(GetParam().settings);
  tracker_->Start(Config(false));
  bool answered = false;
  tracker_->RequestAttribution([&](const Attribution&) { answered = true; });
  // Ten seconds of world time. The request is left unanswered; it does not get an empty
  // attribution.
  h_->Step(600);
  EXPECT_TRUE(changed_.empty());
  EXPECT_FALSE(answered);
  EXPECT_FALSE(tracker_->attribution());
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackerNeverTest,
                         ::testing::Values(NeverCase{"NegativeDelay", WithAttribution(-1)},
                                           NeverCase{"NoRecord", nlohmann::json::object()}),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused app token leaves the tracker stopped: the later event writes nothing, the file is not
// even created, and only one error is logged. The zero delay would have delivered an attribution
// within the ten frames had it started.
TEST_F(TrackerTest, InvalidTokensAreRefusedWithoutShowingThem) {
  Start(WithAttribution(0.0));
  auto c = Config(false);
  c.appToken = "Not-A-Token-Value";
  tracker_->Start(c);
  tracker_->TrackEvent({kLevelEndToken});
  h_->Step(10);
  EXPECT_TRUE(changed_.empty());
  EXPECT_FALSE(std::filesystem::exists(DataFile("tracker.jsonl")));
  EXPECT_EQ(Count(engine::LogKind::Error), 1);
  EXPECT_EQ(AllLogText().find("Not-A-Token-Value"), std::string::npos);
}

TEST_F(TrackerTest, CallsBeforeStartAndBadEventTokensAreDropped) {
  Start(WithAttribution(0.0));
  // Before Start an event is dropped with a warning, unlike one made during the first-session
  // delay, which is kept.
  tracker_->TrackEvent({kLevelEndToken});
  tracker_->Start(Config(false));
  tracker_->TrackEvent({""});
  tracker_->TrackEvent({"has space"});
  tracker_->TrackEvent({"unknownTok9"});  // valid, but no setting holds it
  // No Step has run, so the attribution due after a zero delay is not among the lines yet.
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);  // start, session, one event
  EXPECT_EQ(lines[2]["token"], "<redacted>");
  EXPECT_EQ(Count(engine::LogKind::Warning), 1);
  EXPECT_EQ(Count(engine::LogKind::Error), 2);
}

}  // namespace
}  // namespace sdktest
