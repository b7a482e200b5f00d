// The analytics back-end stand-in: the dependency check on a worker thread posting back to the
// main thread of a real World, held records, typed parameters in analytics.jsonl, dummy mode.
#include "sdk/analytics_backend.h"

#include <cmath>
#include <thread>

#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/testing/harness.h"
#include "sdk_fixture.h"

namespace sdktest {
namespace {

using sdk::AnalyticsBackend;
using sdk::AnalyticsParameter;
using sdk::DependencyStatus;

// Drives the analytics service inside a stepped world: a dependency check is started, frames run
// until it ends, and the record counters and the lines in analytics.jsonl show what became of each
// record. Records logged before the check ends are held; success writes them out in order, while a
// failed check or dummy mode drops them. Start has to run before h_ or backend_ is touched, as
// both are null until then, and backend_ must not be used once h_ is reset.
class AnalyticsTest : public SdkTest {
 protected:
  // The settings go to disk before the harness is built, so the world and the service taken from
  // it come up with the test's own values.
  void Start(const nlohmann::json& extra = nlohmann::json::object()) {
    WriteSettings(BaseSettings(extra));
    h_ = std::make_unique<engine::testing::Harness>();
    backend_ = &h_->world().Service<AnalyticsBackend>();
  }
  // Runs a frame before it first tests pred, so at least one step happens even if pred already
  // holds. Gives up with false after five seconds of real time, hence the ASSERT_TRUE around the
  // calls.
  bool StepUntil(const std::function<bool()>& pred) {
    return StepUntilReal([this] { h_->Step(); }, pred);
  }
  // Reads the file afresh on each call; a file that does not exist gives an empty list, not an
  // error.
  std::vector<nlohmann::json> Lines() { return ReadLines(DataFile("analytics.jsonl")); }

  std::unique_ptr<engine::testing::Harness> h_;
  AnalyticsBackend* backend_ = nullptr;
};

TEST_F(AnalyticsTest, CheckRunsOffTheMainThreadAndCompletesOnIt) {
  Start({{"analytics", {{"checkSeconds", 0.05}}}});
  const auto mainThread = std::this_thread::get_id();
  std::thread::id calledOn;
  int64_t calledInFrame = -1;
  std::optional<DependencyStatus> got;
  auto check = backend_->CheckDependenciesAsync([&](DependencyStatus s) {
    got = s;
    calledOn = std::this_thread::get_id();
    calledInFrame = engine::Time::frameCount;
  });
  EXPECT_FALSE(check->isDone());
  EXPECT_TRUE(backend_->checkRunning());
  // Nothing completes outside a frame, however long we wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  // The 120 ms slept is more than twice the 0.05 s check, yet no frame has been stepped since it
  // began.
  EXPECT_FALSE(got);
  EXPECT_FALSE(check->isDone());
  ASSERT_TRUE(StepUntil([&] { return got.has_value(); }));
  EXPECT_EQ(*got, DependencyStatus::Available);
  EXPECT_EQ(calledOn, mainThread);
  // StepUntil tests its condition right after each step, so the harness still stands at the frame
  // in which the callback ran.
  EXPECT_EQ(calledInFrame, h_->frame());
  EXPECT_TRUE(check->isDone());
  EXPECT_EQ(check->status(), DependencyStatus::Available);
  EXPECT_TRUE(backend_->available());
}

TEST_F(AnalyticsTest, TheCheckTimeCountsInFramesNotInWallClock) {
  // Headless runs step frames far faster than real time; the check must end after the same
  // frames every run, and waiting between frames must not end it early.
  Start({{"analytics", {{"checkSeconds", 0.5}}}});
  auto check = backend_->CheckDependenciesAsync();
  // With a dt of 0.03, 0.5 / 0.03 is 16.7, rounded up to 17: the loop covers 15 frames, and the
  // four steps after it reach 19, two past the due frame.
  const int dueFrame = static_cast<int>(std::ceil(0.5 / h_->dt()));
  for (int i = 0; i < dueFrame - 2; ++i) {
    h_->Step();
    // One 600 ms pause outlasts the whole 0.5 s check, so a check timed by wall clock would end on
    // the next step and fail the assertion there.
    std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 600 : 0));
    ASSERT_FALSE(check->isDone()) << "frame " << i;
  }
  h_->Step(4);
  EXPECT_TRUE(check->isDone());
  EXPECT_TRUE(backend_->available());
}

TEST_F(AnalyticsTest, HeldRecordsAreWrittenInOrderWithTheirTypes) {
  Start();
  backend_->SetUserProperty("test_group_0", "KT_On");
  backend_->LogEvent("qz_first_open", {AnalyticsParameter("install_time", int64_t{1700000000000000})});
  backend_->LogEvent(sdk::analytics_names::kEventLevelStart, {AnalyticsParameter("total_play_time", 30.0)});
  backend_->LogEvent("qz_store_review");
  // The user property counts as a record too: one property and three events.
  EXPECT_EQ(backend_->recordsHeld(), 4);
  EXPECT_FALSE(std::filesystem::exists(DataFile("analytics.jsonl")) && !Lines().empty());

  backend_->CheckDependenciesAsync();
  ASSERT_TRUE(StepUntil([&] { return backend_->available(); }));
  // Logged after the check has passed, and the file is read with no step in between, so this
  // record must be on disk when LogEvent returns.
  backend_->LogEvent("qz_revenue", {AnalyticsParameter("placement", "banner"), AnalyticsParameter("revenue", 0.0002),
                                    AnalyticsParameter("count", 3)});

  auto lines = Lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0]["kind"], "user_property");
  EXPECT_EQ(lines[0]["name"], "test_group_0");
  EXPECT_EQ(lines[0]["value"], "KT_On");
  EXPECT_EQ(lines[1]["name"], "qz_first_open");
  // The value lies below 2^53, so a double would hold it exactly and pass the equality below; only
  // this type test tells the two apart.
  EXPECT_TRUE(lines[1]["params"]["install_time"].is_number_integer());
  EXPECT_EQ(lines[1]["params"]["install_time"], int64_t{1700000000000000});
  EXPECT_EQ(lines[2]["name"], "level_start");
  EXPECT_TRUE(lines[2]["params"]["total_play_time"].is_number_float());
  EXPECT_EQ(lines[3]["name"], "qz_store_review");
  EXPECT_TRUE(lines[3]["params"].empty());
  EXPECT_EQ(lines[4]["params"]["placement"], "banner");
  EXPECT_TRUE(lines[4]["params"]["count"].is_number_integer());
  // A double that happens to be whole still reads as a double in the file.
  EXPECT_NE(ReadText(DataFile("analytics.jsonl")).find("\"total_play_time\":30.0"), std::string::npos);
  for (auto& l : lines) {
    EXPECT_TRUE(l.contains("ts"));
    EXPECT_EQ(l["run"], lines[0]["run"]);
  }
}

struct FailedCheck {
  const char* name;
  nlohmann::json settings;
  bool dataDirIsAFile;
  DependencyStatus expected;
};
void PrintTo(const FailedCheck& c, std::ostream* os) { *os << c.name; }

class AnalyticsFailureTest : public AnalyticsTest, public ::testing::WithParamInterface<FailedCheck> {};

TEST_P(AnalyticsFailureTest, AFailedCheckDropsWhatWasHeldAndEverythingAfter) {
  if (GetParam().dataDirIsAFile) {
    // The temporary stream closes at the end of the statement, leaving a regular file. No
    // directory can be created beneath it, whatever rights the user running the tests has.
    std::ofstream(root_ + "/notadir") << "x";
    engine::Paths::SetData(root_ + "/notadir/data");
  }
  Start(GetParam().settings);
  backend_->LogEvent("qz_first_open");
  std::optional<DependencyStatus> got;
  backend_->CheckDependenciesAsync([&](DependencyStatus s) { got = s; });
  ASSERT_TRUE(StepUntil([&] { return got.has_value(); }));
  EXPECT_EQ(*got, GetParam().expected);
  EXPECT_FALSE(backend_->available());
  backend_->LogEvent("level_end");
  backend_->SetUserProperty("test_group_1", "x");
  EXPECT_EQ(backend_->recordsWritten(), 0);
  // One event held before the check failed, then an event and a user property after it.
  EXPECT_EQ(backend_->recordsDropped(), 3);
  EXPECT_TRUE(!std::filesystem::exists(DataFile("analytics.jsonl")) || Lines().empty());
}

// "Maybe" matches no status name and comes out as Other. The lambda names the cases; gtest needs
// those names unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalyticsFailureTest,
    ::testing::Values(
        FailedCheck{
            "ConfiguredStatus", {{"analytics", {{"checkStatus", "Outdated"}}}}, false, DependencyStatus::Outdated},
        FailedCheck{"UnknownStatusName", {{"analytics", {{"checkStatus", "Maybe"}}}}, false, DependencyStatus::Other},
        FailedCheck{"UnwritableDataDir", nlohmann::json::object(), true, DependencyStatus::PermissionDenied}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsTest, DummyModeDropsEverything) {
  Start({{"analytics", {{"dummy", true}}}});
  backend_->CheckDependenciesAsync();
  backend_->LogEvent("qz_first_open");
  // Waits for the check to end, not for available(), so nothing is assumed about its outcome in
  // dummy mode.
  ASSERT_TRUE(StepUntil([&] { return !backend_->checkRunning(); }));
  backend_->SetCollectionEnabled(true);  // the settings' dummy mode wins
  backend_->LogEvent("level_start");
  EXPECT_EQ(backend_->recordsWritten(), 0);
  EXPECT_EQ(backend_->recordsDropped(), 2);
}

TEST_F(AnalyticsTest, NamesAreCheckedAndLongTextIsCutByCharacters) {
  Start();
  backend_->CheckDependenciesAsync();
  ASSERT_TRUE(StepUntil([&] { return backend_->available(); }));
  std::string japanese;
  // 150 characters make 450 bytes. The limit of 100 characters keeps 300 bytes, whereas a cut at
  // 100 bytes would split the 34th character.
  for (int i = 0; i < 150; ++i) japanese += "\xE3\x83\x87";  // "デ", three bytes each
  // A bad parameter name costs only that parameter; the event is still written with its message.
  backend_->LogEvent("qz_exception", {AnalyticsParameter("message", japanese), AnalyticsParameter("9bad", "x")});
  backend_->LogEvent("bad name");
  backend_->SetUserProperty("a_property_name_that_is_too_long", "x");
  backend_->SetUserProperty("test_group_0", std::string(50, 'v'));
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  std::string cut = lines[0]["params"]["message"];
  EXPECT_EQ(cut.size(), 300u);  // 100 characters, none split
  EXPECT_EQ(cut, japanese.substr(0, 300));
  EXPECT_FALSE(lines[0]["params"].contains("9bad"));
  EXPECT_EQ(lines[1]["value"].get<std::string>().size(), 36u);
  // The event with a space in its name and the property with the 32-character name. Shortened
  // values and the refused parameter do not count as dropped records.
  EXPECT_EQ(backend_->recordsDropped(), 2);
  EXPECT_GE(Count(engine::LogKind::Warning), 4);
}

TEST_F(AnalyticsTest, RoutineAwaitsTheCheck) {
  Start({{"analytics", {{"checkSeconds", 0.02}}}});
  struct Host : engine::Behaviour {};
  auto* host = h_->world().CreateObject("host")->AddComponent<Host>();
  bool resumed = false;
  DependencyStatus seen = DependencyStatus::Other;
  // The coroutine reaches its captures through the closure object, so the lambda is kept in a
  // local that outlives the stepping below. Calling a temporary lambda would leave them dangling
  // after the first suspension.
  auto routine = [&]() -> engine::Routine {
    auto check = backend_->CheckDependenciesAsync();
    co_await check;
    seen = check->status();
    resumed = true;
  };
  engine::StartRoutine(host, routine());
  ASSERT_TRUE(StepUntil([&] { return resumed; }));
  EXPECT_EQ(seen, DependencyStatus::Available);
}

TEST_F(AnalyticsTest, DestroyingTheWorldDuringACheckStopsTheWorker) {
  Start({{"analytics", {{"checkSeconds", 30.0}}}});
  bool called = false;
  backend_->CheckDependenciesAsync([&](DependencyStatus) { called = true; });
  auto t0 = std::chrono::steady_clock::now();
  // The check has 30 s to go, so finishing within five shows that teardown interrupts the worker
  // and does not wait it out.
  h_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace sdktest
