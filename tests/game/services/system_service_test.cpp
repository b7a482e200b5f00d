// The system service and its wrapper: set-up errors, the behaviour without a service, the
// per-frame counters (stopped while an ad plays, capped on long frames), the plugged parts
// (ad front, pacing, resolution, overlays) at the moments the start-up and the level hooks call
// them, the overlay canvas rule, the level events, the frame rate and the build number.
#include <cmath>

#include "engine/ui/canvas.h"
#include "services_test_support.h"

namespace servicestest {
namespace {

using Corvel::HyperCasual::IAdService;
using Corvel::HyperCasual::IInterstitialPacing;
using Corvel::HyperCasual::IPacingHost;
using Corvel::HyperCasual::IResolutionControl;
using Corvel::HyperCasual::IServiceOverlays;
using Corvel::HyperCasual::OverlayPlace;
using Corvel::HyperCasual::ResolutionView;

// Sockets filled by test parts that record how the service uses them.
class RecordingAdService : public engine::Behaviour, public IAdService {
 public:
  std::vector<std::string> calls;
  // Frames that CoStart waits before it ends. With 0 it runs through without waiting, which suits
  // tests that do not look at the start order.
  int startFrames = 3;
  bool playing = false, visible = false, china = false;
  // Notes its arguments before the first wait and its end after the last one, so a test can tell
  // "ad start begun" from "ad start finished" and see what the service does in between.
  engine::Routine CoStart(SystemService* s, Analytics* a, std::shared_ptr<Corvel::AdKeys> keys) override {
    calls.push_back(std::string("CoStart ") + (s && a && keys ? "with service, analytics, keys" : "missing"));
    for (int i = 0; i < startFrames; ++i) co_await engine::NextFrame{};
    calls.push_back("CoStart end");
  }
  // Counts whatever the playing flag says, which lets a test see that the service keeps updating
  // the ad front during an ad.
  void ManualUpdate() override { updates += 1; }
  bool Playing() const override { return playing; }
  bool AnyVisible() const override { return visible; }
  bool IsInChina() const override { return china; }
  bool InterstitialReady() const override { return true; }
  bool RewardedReady() const override { return false; }
  bool LastRewardedReceived() const override { return true; }
  bool LastAdShown() const override { return false; }
  // The show calls give back empty routines; the interstitial test below plugs in WaitingPacing
  // instead of showing through this part.
  engine::Routine CoShowInterstitial(std::optional<std::string>) override { return engine::Routine(); }
  engine::Routine CoShowRewarded() override { return engine::Routine(); }
  void LoadRewarded() override {}
  void HideBanner() override {}
  void ShowMediationDebugger() override {}
  void ShowCreativeDebugger() override {}
  int updates = 0;
  const char* TypeName() const override { return "RecordingAdService"; }
};

// Resolution part that records each call as text, so that one vector comparison checks the calls,
// their arguments and their order together. It finds the service through its own game object and
// therefore has to be added to the service's object.
class RecordingResolution : public engine::Behaviour, public IResolutionControl {
 public:
  std::vector<std::string> calls;
  // The effective dpi given back whatever was asked for. It differs from the 250 of a new record,
  // so a test can tell whether the service keeps the answer or the request.
  float applied = 200;
  std::string stateAtApply;
  // The service on this object, to see how far its start-up has come.
  SystemService* service() const { return gameObject()->GetComponent<SystemService>(); }
  // Before answering, takes a snapshot of the start-up, because later steps would hide how far it
  // had come at this moment.
  float ApplyResolution(const ResolutionView& v, float dpi, int msaa, bool cascades) override {
    // What of the start-up has happened by now: the record is read, nothing after it yet.
    SystemService* s = service();
    // Each clause tests the trace of one start-up step: a first-open time for the record, the
    // assigned flag for the test groups, the analytics object, and the sound manager's static
    // instance. Moving ApplyResolution past one of these steps changes the text.
    stateAtApply = std::string(v.record.data().firstOpenTime.empty() ? "record unread" : "record read") +
                   (v.record.data().testGroupAssigned ? ", groups drawn" : ", groups not drawn") +
                   (s->analytics ? ", analytics queue" : ", no analytics") +
                   (Corvel::SoundManager::Instance ? ", sound started" : ", sound not started");
    calls.push_back("Apply " + std::to_string(static_cast<int>(dpi)) + " " + std::to_string(msaa) + " " +
                    (cascades ? "cascades" : "flat"));
    return applied;
  }
  void TryChangeResolution(const ResolutionView&, double avgFrameTime, bool downOnly) override {
    // The time is written as whole hundredths of a millisecond, so float noise does not reach the
    // string comparison: 16.667 ms becomes 1667.
    calls.push_back(std::string("Try ") + (downOnly ? "down-only " : "any ") +
                    std::to_string(std::lround(avgFrameTime * 100)) + "/100 ms");
    // The level time has to be taken during the call, since a level start resets it soon
    // afterwards.
    levelTimes.push_back(service()->levelTime);
  }
  void TryApplyResolution(const ResolutionView&, float, int, bool, double) override {}
  void UpdateShadowDistance(const ResolutionView&) override {}
  // Gets one entry per TryChangeResolution call. Clearing calls does not clear this, so its
  // indexes count from the creation of the part.
  std::vector<float> levelTimes;
  void SetOpaqueTextureThisLevelOnly(bool enabled) override {
    calls.push_back(std::string("Opaque ") + (enabled ? "on" : "off"));
  }
  const char* TypeName() const override { return "RecordingResolution"; }
};

class RecordingOverlays : public engine::Behaviour, public IServiceOverlays {
 public:
  std::vector<std::string> calls;
  bool visible = false;
  float lastDt = 0;
  void ManualStart(const OverlayPlace& place) override {
    // The assigned flag of the saved data serves as the mark here: it is still false on a new
    // record when the overlays are started, before the rest of the start-up has run.
    calls.push_back(std::string("ManualStart, record ") +
                    (place.service->saveData().testGroupAssigned ? "read" : "not read yet"));
  }
  void ShowDebugMenu() override {}
  void SetEnableFpsView(bool) override {}
  void InitNoConnectionWindow(int) override {}
  engine::Routine CoTryShowNoConnection() override { return engine::Routine(); }
  void ManualUpdate(float dt) override { lastDt = dt; }
  bool AnyVisible() const override { return visible; }
  const char* TypeName() const override { return "RecordingOverlays"; }
};

// Pacing part that spreads one interstitial over several frames and reports to the host at the
// end, so a test can stop it halfway and see what was left undone.
class WaitingPacing : public engine::Behaviour, public IInterstitialPacing {
 public:
  int frames = 3;
  // The arguments are recorded before the first wait, so they are there even if the routine is
  // later dropped.
  engine::Routine CoTryShowInterstitial(IPacingHost* host, float interval,
                                        std::optional<std::string> placement) override {
    intervals.push_back(interval);
    // Makes a missing placement visible in the list and distinct from an empty one.
    placements.push_back(placement.value_or("<none>"));
    for (int i = 0; i < frames; ++i) {
      co_await engine::NextFrame{};
      // Goes up by one for each resume, which shows from outside whether a cut routine is still
      // being run.
      ++resumed;
    }
    // Both reports come after the last wait. A routine that is dropped earlier therefore changes
    // neither the count nor the shown flag.
    host->CountInterstitialAttempt();
    host->MarkInterstitialSeen();
  }
  engine::Routine CoShowRewarded(IPacingHost*) override { return engine::Routine(); }
  void LoadRewarded(IPacingHost*) override {}
  std::vector<float> intervals;
  std::vector<std::string> placements;
  int resumed = 0;
  const char* TypeName() const override { return "WaitingPacing"; }
};

class SystemServiceTest : public ServicesTest {
 protected:
  // Builds the scene but does not call HandleSetup. Each test does that itself, because parts such
  // as the ad front have to be plugged in before the start-up runs.
  void SetUp() override {
    ServicesTest::SetUp();
    MakeHarness();
    s.Build(h->world());
  }
  ServiceScene s;
};

TEST_F(SystemServiceTest, SetUpNamesTheMissingReference) {
  struct Case {
    const char* missing;
    std::string message;
  };
  for (const Case& c : {Case{"systemService", "[SystemServiceWrapper] SystemServiceが見つかりません。"},
                        Case{"cpiTestKit", "[SystemServiceWrapper] CpiTestKitが見つかりません。"},
                        Case{"abTestManager", "[SystemServiceWrapper] AbTestManagerが見つかりません。"}}) {
    auto* w = s.wrapper->gameObject()->AddComponent<Moldwork::SystemServiceWrapper>();
    // All three references are set and then one is cleared, so the error can come from that one
    // alone.
    w->systemService.Reset(s.service);
    w->cpiTestKit.Reset(s.kit);
    w->abTestManager.Reset(s.ab);
    if (std::string(c.missing) == "systemService") w->systemService.Reset();
    if (std::string(c.missing) == "cpiTestKit") w->cpiTestKit.Reset();
    if (std::string(c.missing) == "abTestManager") w->abTestManager.Reset();
    try {
      w->HandleSetup();
      // Reached when HandleSetup returns normally, which would otherwise let the case pass without
      // any check of the message.
      ADD_FAILURE() << "no error without " << c.missing;
    } catch (const Moldwork::ServiceSetupError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    // The references must be checked before anything is started. A set-up that started the service
    // first and then threw would leave it half running.
    EXPECT_FALSE(s.service->started());
    EXPECT_FALSE(s.kit->started);
  }
}

TEST_F(SystemServiceTest, WithoutAServiceTheMetricsReadZeroAndLevelEventsAreSkipped) {
  auto* w = h->world().CreateObject("Bare")->AddComponent<Moldwork::SystemServiceWrapper>();
  EXPECT_EQ(w->InterstitialTimer(), 0.f);
  EXPECT_EQ(w->InterstitialCount(), 0);
  EXPECT_FALSE(w->InterstitialLastShown());
  EXPECT_NO_THROW(w->HandleGameStart());
  EXPECT_NO_THROW(w->HandleGameEnd(true));
  EXPECT_FALSE(w->SoundEnabled());
  // With no service nothing can play, and the play calls answer -1 in place of a handle.
  EXPECT_EQ(w->PlaySe("Lab/break", 0, false, true, 1, 0, false), -1);
  EXPECT_EQ(w->PlaySeIfLouder("Lab/break", 0, 1, false), -1);
  // The operation must exist and be complete already, without a single frame stepped; a caller
  // waiting on a null or unfinished one would hang or crash.
  auto a = w->CoTryShowInterstitial(0);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->IsCompleted);
  // The skipped level events must not leave a save record behind either.
  EXPECT_FALSE(engine::Prefs::HasKey(SystemService::SAVE_DATA_KEY));
}

TEST_F(SystemServiceTest, PlayTimeStopsWhileAnAdPlaysAndLongFramesCountAtMostTheCap) {
  auto* ads = s.service->gameObject()->AddComponent<RecordingAdService>();
  s.service->adService.Reset(ads);
  s.wrapper->HandleSetup();
  // Ten frames of 1/60 s bring the play time, the level time and the interstitial timer to about
  // 0.167 s each.
  h->Step(10);
  EXPECT_NEAR(s.service->saveData().totalPlayTime, 10.0 / 60.0, 1e-4);
  EXPECT_NEAR(s.service->levelTime, 10.f / 60.f, 1e-4f);
  EXPECT_EQ(s.service->levelFrames, 10);
  EXPECT_NEAR(s.service->interstitialTimer, 10.f / 60.f, 1e-4f);
  EXPECT_EQ(ads->updates, 10);

  ads->playing = true;
  EXPECT_TRUE(s.service->AdPlaying());
  // Thirty frames would add half a second to each clock if they counted, far above the tolerance.
  h->Step(30);
  EXPECT_NEAR(s.service->saveData().totalPlayTime, 10.0 / 60.0, 1e-4);
  EXPECT_EQ(s.service->levelFrames, 10);
  EXPECT_NEAR(s.service->interstitialTimer, 10.f / 60.f, 1e-4f);
  EXPECT_EQ(ads->updates, 40);  // the ad front itself keeps being updated
  ads->playing = false;

  // A stalled frame counts as the engine's maximum frame time.
  h.reset();
  engine::testing::HarnessOptions slow;
  slow.dt = 2.f;
  MakeHarness(slow);
  // The scene s belonged to the world dropped with the old harness, so its pointers must not be
  // used from here on; t takes its place.
  ServiceScene t;
  t.Build(h->world());
  t.wrapper->HandleSetup();
  // Read after the set-up, so the difference covers just the three stepped frames.
  const double before = t.service->saveData().totalPlayTime;
  h->Step(3);
  // Uncapped, three frames of 2 s would add 6 s; each may add at most maximumDeltaTime.
  EXPECT_NEAR(t.service->saveData().totalPlayTime - before, 3 * engine::Time::maximumDeltaTime, 1e-5);
}

TEST_F(SystemServiceTest, TheStartRoutineWaitsForTheAdSdkBeforeAttributionAndBackEnd) {
  auto* ads = s.service->gameObject()->AddComponent<RecordingAdService>();
  ads->china = true;
  s.service->adService.Reset(ads);
  s.wrapper->HandleSetup();
  // No frame has been stepped yet: HandleSetup itself runs the start routine up to the first wait
  // of the ad front.
  EXPECT_EQ(ads->calls, (std::vector<std::string>{"CoStart with service, analytics, keys"}));
  EXPECT_FALSE(s.service->analyticsBackend);
  // The ad front waits three frames, so after two it is still starting, and neither the back end
  // nor the attribution check may have begun.
  h->Step(2);
  EXPECT_FALSE(s.service->analyticsBackend);
  EXPECT_EQ(CountLog("TrackerWrapper.CheckNewAttStatus"), 0);
  // The third frame ends the ad start and the fourth leaves room for the steps behind it.
  h->Step(2);
  EXPECT_EQ(ads->calls.back(), "CoStart end");
  ASSERT_TRUE(s.service->analyticsBackend);
  EXPECT_EQ(CountLog("TrackerWrapper.CheckNewAttStatus"), 1);
  // In China the back end is a dummy: the queued first-open event is dropped at the next send.
  EXPECT_FALSE(s.service->analyticsBackend->Initializing());
  EXPECT_FALSE(s.service->analyticsBackend->Ready());
  // One frame is enough for the next send. The queue empties although no analytics line is
  // written, which tells dropped events from sent ones.
  h->Step(1);
  EXPECT_TRUE(s.service->analytics->eventQueue.empty());
  EXPECT_TRUE(AnalyticsLines().empty());
}

TEST_F(SystemServiceTest, ResolutionIsAppliedAtStartAndMeasuredAtTheThresholdAndTheNextStart) {
  s.sound = h->world().CreateObject("SoundManager", s.service->transform())->AddComponent<Corvel::SoundManager>();
  s.service->soundManager.Reset(s.sound);
  // Neither part is assigned to the service; the set-up has to find them on the service's object.
  auto* res = s.service->gameObject()->AddComponent<RecordingResolution>();
  auto* overlays = s.service->gameObject()->AddComponent<RecordingOverlays>();
  s.wrapper->HandleSetup();
  EXPECT_EQ(overlays->calls, (std::vector<std::string>{"ManualStart, record not read yet"}));
  // The stored dpi (250 of a new record) went in; the effective 200 came back and was saved.
  ASSERT_EQ(res->calls, (std::vector<std::string>{"Apply 250 1 flat"}));
  // Pins the place of the resolution step: after the record and the analytics queue, before the
  // test groups and the sound. The dpi comes from the record, so applying it any earlier would use
  // an unread value.
  EXPECT_EQ(res->stateAtApply, "record read, groups not drawn, analytics queue, sound not started");
  EXPECT_EQ(s.service->ScreenDpi(), 200.f);
  EXPECT_EQ(StoredRecord()["urpDpi"], 200);
  EXPECT_EQ(Corvel::SoundManager::Instance.get(), s.sound);

  // A level shorter than the threshold: nothing measured at the next start.
  s.service->OnLevelStart(true, false);
  // One second of play, well below the 8 s at which a level becomes worth measuring.
  h->Step(60);
  s.service->OnLevelStart(true, false);
  EXPECT_EQ(res->calls, (std::vector<std::string>{"Apply 250 1 flat", "Opaque off", "Opaque off"}));

  // 8 s at 60 Hz: the down-only check runs in the frame that crosses the threshold, with the
  // average frame time so far (in milliseconds).
  res->calls.clear();
  // Counted from the last level start, 470 frames are 7.83 s, just under the threshold; the next
  // 20 lead to 8.17 s and cross it at about frame 480.
  h->Step(470);
  EXPECT_TRUE(res->calls.empty());
  h->Step(20);
  ASSERT_EQ(res->calls.size(), 1u);
  EXPECT_EQ(res->calls[0], "Try down-only 1667/100 ms");
  // The check runs before the current frame is added to the level time. The recorded value is thus
  // still below 8 s, and one more frame of 1/60 s reaches it, give or take the rounding of the
  // summed floats.
  EXPECT_LT(res->levelTimes[0], 8.f);
  EXPECT_GE(res->levelTimes[0] + 1.f / 60.f, 8.f - 1e-5f);
  // Brings the level to 600 frames, or 10 s. The down-only check must not repeat on the frames
  // after the crossing.
  h->Step(110);
  EXPECT_EQ(res->calls.size(), 1u);
  // The next level start measures the whole level without restriction.
  s.service->OnLevelStart(true, false);
  EXPECT_EQ(res->calls, (std::vector<std::string>{"Try down-only 1667/100 ms", "Try any 1667/100 ms", "Opaque off"}));
  // A level time of 10 s shows that the measuring comes before the reset; in the opposite order it
  // would be measured as 0.
  EXPECT_NEAR(res->levelTimes[1], 10.f, 1e-3f);
  EXPECT_EQ(s.service->levelTime, 0.f);
  EXPECT_EQ(s.service->levelFrames, 0);
  EXPECT_NEAR(overlays->lastDt, 1.f / 60.f, 1e-6f);
}

TEST_F(SystemServiceTest, TheOverlayCanvasIsOnOnlyWhileSomethingOnItIsVisible) {
  engine::GameObject* canvasObject = h->world().CreateObject("ServiceCanvas", s.service->transform());
  auto* canvas = canvasObject->AddComponent<engine::Canvas>();
  engine::GameObject* buttons = h->world().CreateObject("LevelButtons", canvasObject->transform());
  s.service->canvas.Reset(canvas);
  s.service->levelButtonsRoot.Reset(buttons);
  auto* ads = s.service->gameObject()->AddComponent<RecordingAdService>();
  ads->startFrames = 0;
  s.service->adService.Reset(ads);
  auto* overlays = s.service->gameObject()->AddComponent<RecordingOverlays>();
  s.wrapper->HandleSetup();
  EXPECT_FALSE(buttons->activeSelf());  // hidden at start
  // Three inputs and the canvas state expected from them, which is true when at least one input is
  // true.
  struct Step {
    bool buttons, ad, overlay, canvas;
  };
  // Each source is tried alone, so one that is ignored fails its own row. The last row goes back
  // to nothing visible and shows that the canvas is switched off again.
  for (const Step& st :
       {Step{false, false, false, false}, Step{true, false, false, true}, Step{false, true, false, true},
        Step{false, false, true, true}, Step{false, false, false, false}}) {
    s.service->SetEnableLevelMoveDebug(st.buttons);
    ads->visible = st.ad;
    overlays->visible = st.overlay;
    // The canvas is looked at after a full frame, since the service reacts to these flags in its
    // update.
    h->Step();
    // On a failure the three inputs are printed as digits: 010 means that just the ad was visible.
    EXPECT_EQ(canvas->enabled(), st.canvas) << st.buttons << st.ad << st.overlay;
  }
}

TEST_F(SystemServiceTest, TheInterstitialRoutineRunsThePacingAndStopsAtItsNextStepWithTheWrapper) {
  s.wrapper->HandleSetup();
  // No pacing: nothing to show, at once.
  s.service->LastInterstitialShown = true;
  // The flag was set to true beforehand, so the false read below proves that the path without
  // pacing clears it.
  auto none = s.wrapper->CoTryShowInterstitial(30);
  h->Step();
  EXPECT_TRUE(none->IsCompleted);
  EXPECT_FALSE(s.wrapper->InterstitialLastShown());

  auto* pacing = s.service->gameObject()->AddComponent<WaitingPacing>();
  // The set-up looked for parts before the pacing existed, so the search has to be repeated.
  s.service->FindParts();
  auto a = s.wrapper->CoTryShowInterstitial(30);
  // The pacing waits three frames: after two the operation is still open, and three more leave
  // time for it to be completed.
  h->Step(2);
  EXPECT_FALSE(a->IsCompleted);
  h->Step(3);
  EXPECT_TRUE(a->IsCompleted);
  EXPECT_FALSE(a->IsCanceled);
  EXPECT_TRUE(s.wrapper->InterstitialLastShown());
  // The shown flag and the count come from the two host calls at the end of the pacing routine.
  EXPECT_EQ(s.wrapper->InterstitialCount(), 1);
  EXPECT_EQ(pacing->intervals, (std::vector<float>{30.f}));
  EXPECT_EQ(pacing->placements, (std::vector<std::string>{"<none>"}));

  // Destroyed one step in. The object goes at the end of the next frame, whose step still runs;
  // after that the routine is not resumed again, so it neither counts nor shows.
  pacing->resumed = 0;
  // The first run left the flag true; cleared here, it would reveal a cut routine that still
  // reports.
  s.service->LastInterstitialShown = false;
  auto cut = s.wrapper->CoTryShowInterstitial(0);
  h->Step();
  EXPECT_EQ(pacing->resumed, 1);
  engine::Destroy(s.wrapper->gameObject());
  h->Step();
  EXPECT_EQ(pacing->resumed, 2);
  EXPECT_FALSE(cut->IsCompleted);
  // Cancelling also completes the operation, so a caller waiting for completion is released and
  // has to look at IsCanceled to tell the two endings apart.
  h->Step();
  EXPECT_TRUE(cut->IsCompleted);
  EXPECT_TRUE(cut->IsCanceled);
  // Five frames would be more than enough for the remaining wait and the host calls if the routine
  // were still alive. The count stays at the 1 of the first run.
  h->Step(5);
  EXPECT_EQ(pacing->resumed, 2);
  EXPECT_EQ(s.service->interstitialCount, 1);
  EXPECT_FALSE(s.service->LastInterstitialShown);
}

TEST_F(SystemServiceTest, LevelEventsCarryTheLevelsValuesInOrder) {
  WriteSettings(BaseSettings({{"analytics", {{"checkSeconds", 60.0}}}}));  // keeps events queued
  s.wrapper->HandleSetup();
  // Drops what the set-up queued, so the indexes below start with the first level event of this
  // test.
  s.service->analytics->eventQueue.clear();
  // A base of 100 s keeps the total apart from the level time: after half a second of play they
  // read 100.5 and 0.5.
  s.service->Record().Edit().totalPlayTime = 100;
  s.service->levelTime = 0;
  s.service->levelFrames = 0;
  s.service->OnLevelEnd(true);  // no frame counted yet: the average is 0, not a division by zero
  s.wrapper->HandleGameStart();
  h->Step(30);
  s.wrapper->HandleGameEnd(true);
  s.service->OnPastLevelEnd(true);
  s.service->OnLevelFail(true);
  s.service->OnPastLevelFail(true);
  s.service->OnLevelFail(false);
  // With false as the first argument a hook queues no event, so eight hook calls give six events.
  // This start still resets the level and saves the record, which the last two checks rely on.
  s.service->OnLevelStart(false, false);

  const auto& q = s.service->analytics->eventQueue;
  ASSERT_EQ(q.size(), 6u);
  std::vector<std::string> kinds;
  // The built-in level events carry no custom name and are named after their type; the other
  // events bring their own.
  for (auto& e : q)
    kinds.push_back(e.CustomName.value_or(e.Type == Analytics::EventType::LevelStart ? "LevelStart" : "LevelEnd"));
  EXPECT_EQ(kinds, (std::vector<std::string>{"LevelEnd", "LevelStart", "LevelEnd", "qz_past_level_end", "qz_level_fail",
                                             "qz_past_level_fail"}));
  EXPECT_EQ(q[0].Parameters[1].FloatValue, 0.0);
  ASSERT_EQ(q[1].Parameters.size(), 1u);
  EXPECT_EQ(q[1].Parameters[0].CustomName, "total_play_time");
  EXPECT_EQ(q[1].Parameters[0].ValueType, Analytics::ValueType::Float);
  const auto& end = q[2].Parameters;
  ASSERT_EQ(end.size(), 3u);
  EXPECT_EQ(end[0].CustomName, "level_time");
  EXPECT_EQ(end[1].CustomName, "avg_frame_time");
  EXPECT_EQ(end[2].CustomName, "total_play_time");
  // Thirty frames are 0.5 s, and 0.5 / 30 gives 1/60 s per frame. The event carries seconds,
  // whereas the resolution part is given milliseconds.
  EXPECT_NEAR(end[0].FloatValue, 0.5, 1e-5);
  EXPECT_NEAR(end[1].FloatValue, 1.0 / 60.0, 1e-6);
  EXPECT_NEAR(end[2].FloatValue, 100.5, 1e-4);
  // The end hooks neither reset nor save; the level start does both.
  for (size_t i = 3; i < q.size(); ++i) EXPECT_EQ(q[i].Parameters[0].FloatValue, end[0].FloatValue);
  EXPECT_EQ(s.service->levelTime, 0.f);
  EXPECT_NEAR(StoredRecord()["totalPlayTime"].get<double>(), 100.5, 1e-4);
}

// A platform that reports the refresh rate as given, without the engine's own fallback.
class RawPlatform : public engine::Platform {
 public:
  engine::RefreshRate rate;
  bool PollEvents() override { return true; }
  float FrameTime() override { return 1.f / 60.f; }
  bool headless() const override { return true; }
  engine::IVec2 screenSize() const override { return {1080, 2340}; }
  float dpi() const override { return 0; }
  engine::RefreshRate refreshRate() const override { return rate; }
};

// Uses the plain fixture, because SystemServiceTest would build a world before the platform of
// each case is in place.
TEST_F(ServicesTest, TheTargetFrameRateFollowsTheDisplayAndAZeroRateIsSixty) {
  struct Case {
    engine::RefreshRate rate;
    int fps;
  };
  // 60000/1001 is 59.94 and has to be rounded to 60, not cut to 59. A zero on either side of the
  // fraction means that no rate is known, and the zero denominator must not be divided by.
  for (const Case& c :
       {Case{{60000, 1001}, 60}, Case{{120, 1}, 120}, Case{{0, 1}, 60}, Case{{60, 0}, 60}, Case{{75, 1}, 75}}) {
    RawPlatform platform;
    platform.rate = c.rate;
    engine::Platform::SetCurrent(&platform);
    {
      engine::World world;
      ServiceScene s;
      s.Build(world);
      // Three cases expect the same 60 line, so old lines would spoil the count of one.
      logLines.clear();
      s.wrapper->HandleSetup();
      EXPECT_EQ(engine::Time::targetFrameRate, c.fps) << c.rate.numerator << "/" << c.rate.denominator;
      EXPECT_EQ(CountLog("SystemService.ManualStart: refreshRate=" + std::to_string(c.fps)), 1);
      EXPECT_EQ(SystemService::DisplayRefreshRate() > 0, true);
      EXPECT_EQ(s.service->physicalWidth, 1080);
      EXPECT_EQ(s.service->physicalHeight, 2340);
      EXPECT_EQ(s.service->physicalDpi, 160.f);  // a dpi of 0 reads as the default
    }
    // The platform is a local of this loop pass, so the global pointer is cleared before it goes
    // away. The inner block has already destroyed the world that used it.
    engine::Platform::SetCurrent(nullptr);
    // Removes the record saved by this case, so the next one starts from a new record too.
    engine::Prefs::DeleteAll();
  }
}

TEST_F(SystemServiceTest, TheBuildNumberComesFromItsTextResource) {
  s.wrapper->HandleSetup();
  const std::string text = ReadText(std::string(GUMLAB_CONTENT) + "/Corvel/buildVersion.txt");
  // Fatal, because std::stoi throws on an empty text.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(s.service->BuildVersion, std::stoi(text));
  EXPECT_GT(s.service->BuildVersion, 0);

  // A text that is not a decimal number reads as 0.
  Restart();
  auto odd = std::make_shared<engine::TextAsset>();
  // std::stoi would read this as 1 by stopping at the first dot; the expected 0 shows that the
  // whole text has to be a number.
  odd->text = "1.2.3";
  // Has to be registered before the second set-up, which is when the build number is read.
  engine::Resources::Add(SystemService::BUILD_VERSION_PATH, typeid(engine::TextAsset), odd);
  ServiceScene t;
  t.Build(h->world());
  t.wrapper->HandleSetup();
  EXPECT_EQ(t.service->BuildVersion, 0);
}

}  // namespace
}  // namespace servicestest
