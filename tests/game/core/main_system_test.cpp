// The main system: start-up order, the level cycle, the game-end decisions, hit stops, the sound
// front and the stored indices, on fixture levels and a stand-in service layer.
#include <cmath>
#include <functional>
#include <limits>

#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "tests/game/core/game_test_support.h"

using namespace Moldwork;
using engine::testing::Harness;
using gametest::FakeServices;
using gametest::LogCapture;
using gametest::MainScene;

namespace {

// Each test gets its own harness and an unbuilt scene. The scene is left to the test so that
// stored values, the refresh rate or extra objects can be put in place before the first frame,
// where start-up reads them.
struct MainSystemTest : ::testing::Test {
  std::unique_ptr<Harness> h;
  MainScene s;
  // The globals are cleared before the harness exists, so the new world starts from clean state.
  // Tests that run several cases repeat the same order by hand: drop the old harness, reset the
  // globals, create a new harness.
  void SetUp() override {
    gametest::ResetGlobals();
    h = std::make_unique<Harness>();
  }
  void TearDown() override { h.reset(); }
  // Builds the scene and runs the frames of its start-up and first load.
  void Start(int frames = 4) {
    // A test that already built the scene with its own options keeps it; otherwise the default
    // scene is built here.
    if (!s.root) s.Build(h->world());
    h->Step(frames);
  }
  // Converts a wait in seconds to frames at 60 per second, rounded up, plus one so that the wait
  // has surely ended: 0.5 s gives 30 + 1 = 31 frames.
  int Frames(float seconds) const { return static_cast<int>(std::ceil(seconds * 60.f)) + 1; }
};

}  // namespace

// The two service hooks act as probes: each writes down what the main system has found or set at
// that moment, so comparing the two strings proves which steps lie before, between and after the
// service calls. The stored indices and the refresh rate are set before the build because start-up
// reads them.
TEST_F(MainSystemTest, StartUpRunsItsStepsInOrder) {
  engine::Prefs::SetInt(MainSystem::LEVEL_INDEX_KEY, 2);
  engine::Prefs::SetInt(MainSystem::KUMITE_INDEX_KEY, 5);
  // 60000/1001 is about 59.94 Hz, which the late probe must see rounded to a target of 60.
  h->controls().SetRefreshRate({60000, 1001});
  s.Build(h->world());
  // An A/B manager with a level table that the set-up step assigns, as the service wrapper does.
  engine::GameObject* ab = h->world().CreateObject("AbTests", s.root->transform());
  auto* manager = ab->AddComponent<AbTestManager>();
  auto* table = ab->AddComponent<LevelTableTest>();
  table->items.push_back(
      {LevelTableTest::Names::V12_E, engine::Resources::Load<LevelMasterData>("GameCore/OtherLevelList")});
  manager->units.push_back({"LevelTable", engine::Ref<IAbTestUnit>(table)});
  s.main->abTestManager.Reset(manager);
  // Kept for comparison: the probes tell "scene" from "other" by whether the main system still
  // points at this same list.
  auto sceneList = s.main->levelMasterData;

  std::vector<std::string> seen;
  // The table's assignment happens inside the set-up call, with no stored values. The first probe
  // line is written before it and so still sees the scene's list, while the late probe sees the
  // replaced one.
  s.services->onSetup = [&] {
    seen.push_back(std::string("setup: list ") + (s.main->levelMasterData == sceneList ? "scene" : "other") +
                   ", players " + (s.main->soundPlayer ? "found" : "none"));
    manager->Init();
    std::vector<std::string> stored;
    manager->Assign(Corvel::HyperCasual::AbTestValueList(&stored));
  };
  // Runs after the players, the input, the frame rate and both indices are in place but before a
  // level is loaded, which is why it expects "loaded no".
  s.services->onLateSetup = [&] {
    seen.push_back(
        std::string("late: list ") + (s.main->levelMasterData == sceneList ? "scene" : "other") + ", sound " +
        (s.main->soundPlayer ? "found" : "none") + ", vibration " + (s.main->vibrationPlayer ? "found" : "none") +
        ", interstitial " + (s.main->interstitialPlayer && s.main->interstitialMetrics ? "found" : "none") +
        ", input " + (s.main->inputHandler ? "found" : "none") + ", fps " +
        std::to_string(engine::Time::targetFrameRate) + ", level " + std::to_string(s.main->CurrentLevelIndex) +
        ", kumite " + std::to_string(s.main->kumiteIndex) + ", loaded " + (s.main->currentLevel ? "yes" : "no"));
  };
  LogCapture log;
  h->Step(4);
  // The whole vector is compared, so a hook that ran twice or in the wrong order fails as well as
  // one with wrong contents.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "setup: list scene, players none",
                      "late: list other, sound found, vibration found, interstitial found, input found, fps 60, "
                      "level 2, kumite 5, loaded no"}));
  EXPECT_TRUE(log.Has("test: OtherLevelList"));
  // Index 2 of a one-entry list: entry 0, which is Level_C; the game start was reported.
  EXPECT_EQ(s.LevelName(), "Level_C");
  // GameStart comes last: the level's start is reported after both set-up calls have been made.
  EXPECT_EQ(s.services->trace, (std::vector<std::string>{"HandleSetup", "HandleLateSetup", "GameStart"}));
  EXPECT_EQ(MainSystem::Singleton(), s.main);
}

// Each rate is a fraction: 2999/100 is 29.99 and must give 30, not the 29 that truncation would
// give, and 0/1 must give the fallback of 60. Start-up sets the target, so every case needs a
// fresh world.
TEST_F(MainSystemTest, TargetFrameRateRoundsTheRefreshRateToNearestAndFallsBackTo60) {
  struct Case {
    engine::RefreshRate rate;
    int expected;
  };
  for (Case c : {Case{{60000, 1001}, 60}, Case{{120, 1}, 120}, Case{{144, 1}, 144}, Case{{2999, 100}, 30},
                 Case{{0, 1}, 60}}) {  // a display that reports 0 Hz
    // The old world is destroyed before the globals are reset, so nothing its teardown does can
    // reach the state of the next case.
    h.reset();
    gametest::ResetGlobals();
    h = std::make_unique<Harness>();
    h->controls().SetRefreshRate(c.rate);
    MainScene scene;
    scene.Build(h->world());
    h->Step(1);
    EXPECT_EQ(engine::Time::targetFrameRate, c.expected) << c.rate.numerator << "/" << c.rate.denominator;
  }
}

// Checks two aborts: one for a scene without input, one for a second main system in a world that
// already has one.
TEST_F(MainSystemTest, StartUpErrorsAbortTheRestWithTheirMessages) {
  {
    LogCapture log;
    s.Build(h->world(), "GameCore/LevelList", true, /*withInput*/ false);
    h->Step(3);
    EXPECT_TRUE(log.Has("[<color=cyan>Main</color>] IScreenInputが見つかりません。"));
    // HandleSetup without HandleLateSetup places the abort between the two service calls, and no
    // level is loaded after it.
    EXPECT_EQ(s.services->trace, (std::vector<std::string>{"HandleSetup"}));  // earlier steps ran
    EXPECT_EQ(s.main->currentLevel, nullptr);
  }
  // A second main system while the first lives.
  h.reset();
  gametest::ResetGlobals();
  h = std::make_unique<Harness>();
  MainScene first;
  first.Build(h->world());
  h->Step(3);
  LogCapture log;
  // The second main system sits on an object of its own name, so the tag in the error message
  // shows which of the two refused to start. The first must remain the singleton.
  engine::GameObject* other = h->world().CreateObject("Main2");
  other->AddComponent<CoroutioneManager>();
  other->AddComponent<MainSystem>();
  h->Step(3);
  EXPECT_TRUE(log.Has("[<color=cyan>Main2</color>] 既にSingletonが設定されています。"));
  EXPECT_EQ(MainSystem::Singleton(), first.main);
}

// Unlike the input, the metrics are optional: their absence gives a warning, and the first level
// is still loaded.
TEST_F(MainSystemTest, MissingMetricsWarnsAndStartUpContinues) {
  LogCapture log;
  s.Build(h->world(), "GameCore/LevelList", /*withServices*/ false);
  h->Step(4);
  EXPECT_TRUE(log.Has("[MainSystem] IInterstitialMetrics を実装したラッパーが見つかりません。"));
  EXPECT_EQ(s.LevelName(), "Level_A");
}

// The negative values are written before start-up. Both indices must come out as 0, since a
// negative one could not pick a list entry.
TEST_F(MainSystemTest, NoStoredValuesStartAtZeroAndNegativeStoredIndicesReadAsZero) {
  EXPECT_EQ(MainSystem::SavedLevelIndex(), 0);
  EXPECT_EQ(MainSystem::SavedKumiteIndex(), 0);
  engine::Prefs::SetInt("LevelIndex", -4);
  engine::Prefs::SetInt("KumiteIndex", -1);
  Start();
  EXPECT_EQ(s.main->CurrentLevelIndex, 0);
  EXPECT_EQ(s.main->kumiteIndex, 0);
  EXPECT_EQ(s.LevelName(), "Level_A");
}

// The stored index keeps counting past the end of the three-entry list and the entry is the
// remainder: after four ends the index is 4, the entry is 4 % 3 = 1 (Level_B) and the loop count
// is 4 / 3 = 1.
TEST_F(MainSystemTest, LevelsAdvanceWrapAndTheIndexIsStored) {
  Start();
  ASSERT_EQ(s.LevelName(), "Level_A");
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) {
    s.KillAll();
    // Game end: 0.5 s after the (absent) presentation, then the load's two frames.
    h->Step(Frames(0.5f) + 4);
    names.push_back(s.LevelName());
    EXPECT_EQ(engine::Prefs::GetInt("LevelIndex"), i + 1);
    // One level in the scene means the old one was removed when the next was built.
    EXPECT_EQ(s.LevelCount(), 1);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Level_B", "Level_C", "Level_A", "Level_B"}));
  EXPECT_EQ(s.main->CurrentLevelIndex, 4);
  EXPECT_EQ(s.main->LoopCount(), 1);
  // The end of index 2 (the last entry, first pass) was the only looped one.
  std::vector<std::string> ends;
  for (auto& t : s.services->trace)
    if (t.rfind("GameEnd", 0) == 0) ends.push_back(t);
  // The levels that ended had indices 0, 1, 2 and 3. Index 3 plays entry 0 again and its end
  // carries no loop mark.
  EXPECT_EQ(ends, (std::vector<std::string>{"GameEnd -", "GameEnd -", "GameEnd looped", "GameEnd -"}));
  const RunStats& stats = GetRunStats();
  EXPECT_EQ(stats.currentLevelIndex, 4);
  // Five starts against four completions: the first load counts as a start, and the fifth level is
  // still running.
  EXPECT_EQ(stats.levelsStarted, 5);
  EXPECT_EQ(stats.levelsCompleted, 4);
}

// Both stored indices are 0, so playing Level_B can come only from the chosen start. Progress runs
// on in memory to index 2 in both cases; the flag decides just whether that 2 also replaces the
// stored 0.
TEST_F(MainSystemTest, AChosenStartLevelIsPlayedAndStoresProgressOnlyWhenAsked) {
  for (bool store : {false, true}) {
    h.reset();
    gametest::ResetGlobals();
    h = std::make_unique<Harness>();
    engine::Prefs::SetInt(MainSystem::LEVEL_INDEX_KEY, 0);
    engine::Prefs::SetInt(MainSystem::KUMITE_INDEX_KEY, 0);
    // Called after the globals are reset and before the scene is built, so the choice is in place
    // when start-up picks its level.
    MainSystem::StartAtLevel(1, store);
    MainScene scene;
    scene.Build(h->world());
    h->Step(4);
    EXPECT_EQ(scene.LevelName(), "Level_B") << "store " << store;
    scene.KillAll();
    h->Step(Frames(0.5f) + 4);
    EXPECT_EQ(scene.LevelName(), "Level_C") << "store " << store;
    EXPECT_EQ(scene.main->CurrentLevelIndex, 2);
    EXPECT_EQ(GetRunStats().levelsCompleted, 1);
    EXPECT_EQ(engine::Prefs::GetInt(MainSystem::LEVEL_INDEX_KEY), store ? 2 : 0) << "store " << store;
  }
}

// With 50 entries, 49 is the last index of the first pass and 99 the last of the second. Only the
// former is reported as looped, though both wrap to entry 0: 50 % 50 and 100 % 50 are both 0.
// Entry 0 differs from all the others, so the wrap shows in the level's name.
TEST_F(MainSystemTest, IndexFortyNineOfFiftyLoopsAndNinetyNineDoesNot) {
  auto list = std::make_shared<LevelMasterData>();
  for (int i = 0; i < 50; ++i) list->leveList.push_back(i == 0 ? "GameCore/Level_B" : "GameCore/Level_A");
  for (int start : {49, 99}) {
    h.reset();
    gametest::ResetGlobals();
    h = std::make_unique<Harness>();
    MainScene scene;
    scene.Build(h->world(), "");
    // The list is set directly on the main system before the first step, so the first load already
    // uses it.
    scene.main->levelMasterData = list;
    engine::Prefs::SetInt("LevelIndex", start);
    h->Step(4);
    scene.KillAll();
    h->Step(Frames(0.5f) + 4);
    // Entries 0 to 2 of the trace are HandleSetup, HandleLateSetup and GameStart, which makes
    // entry 3 the first end report.
    EXPECT_EQ(scene.services->trace[3], start == 49 ? "GameEnd looped" : "GameEnd -");
    EXPECT_EQ(scene.main->CurrentLevelIndex, start + 1);
    EXPECT_EQ(scene.LevelName(), "Level_B");  // entry 0
  }
}

namespace {
// One row of the table: the stored level index and unlock index, the service's timer and count at
// the moment of the end, and what must follow. A kumiteIndexAfter of 0 also means that a normal
// level comes next; any other value means a kumite level.
struct EndCase {
  const char* name;
  int level;
  int unlock;
  const char* kumiteCase;  // nullptr: no KumiteTest registered
  float timer;
  int count;
  std::vector<std::string> expectedEnd;  // trace after the GameEnd report
  int kumiteIndexAfter;
};
}  // namespace

// Read together, the rows give the rule. Below the unlock index nothing is asked for; at it the
// interstitial is asked for with interval 0, whatever the timer; above it with interval 30. With
// the unit "On", a timer of 10 stops the request itself, and the kumite level follows at counts 2
// and 6 but not at 1. With "Off", the request goes out even at 10.
TEST_F(MainSystemTest, GameEndDecisionTable) {
  const std::vector<EndCase> cases = {
      {"below unlock", 2, 3, "Off", 1000, 0, {"GameStart"}, 0},
      {"at unlock: forced, interval 0", 3, 3, "Off", 0, 0, {"Interstitial 0", "GameStart"}, 0},
      {"after unlock, timer reached", 4, 3, "Off", 30, 0, {"Interstitial 30", "GameStart"}, 0},
      {"after unlock, timer short (plain case still asks)", 4, 3, "Off", 10, 0, {"Interstitial 30", "GameStart"}, 0},
      {"no kumite unit: never asks", 4, 3, nullptr, 1000, 0, {"GameStart"}, 0},
      {"kumite On, timer short: nothing", 4, 3, "On", 10, 2, {"GameStart"}, 0},
      {"kumite On, count 1: interstitial only", 4, 3, "On", 40, 1, {"Interstitial 30", "GameStart"}, 0},
      {"kumite On, count 2: kumite level", 4, 3, "On", 40, 2, {"Interstitial 30", "GameStart"}, 1},
      {"kumite On, count 6, forced", 3, 3, "On", 0, 6, {"Interstitial 0", "GameStart"}, 1},
  };
  // A list long enough that no case ends its last entry.
  auto list = std::make_shared<LevelMasterData>();
  // The highest index used is 4, far from the last entry 9, so every end reports "GameEnd -".
  for (int i = 0; i < 10; ++i) list->leveList.push_back(i % 2 ? "GameCore/Level_B" : "GameCore/Level_A");
  for (const EndCase& c : cases) {
    h.reset();
    gametest::ResetGlobals();
    h = std::make_unique<Harness>();
    MainScene scene;
    scene.Build(h->world(), "");
    scene.main->levelMasterData = list;
    scene.main->kumiteData = engine::Resources::Load<KumiteData>("GameCore/KumiteList");
    scene.main->unlockInterstitialLevelIndex = c.unlock;
    if (c.kumiteCase) scene.AddKumiteTest(h->world(), c.kumiteCase);
    engine::Prefs::SetInt("LevelIndex", c.level);
    h->Step(4);
    // The timer and count are set after the first load, and the trace is cleared, so that start-up
    // cannot disturb the values or the expected sequence.
    scene.services->timer = c.timer;
    scene.services->count = c.count;
    scene.services->trace.clear();
    scene.KillAll();
    // Covers the longest path, the 0.5 s wait and the 1.2 s banner, plus frames for the load. Rows
    // without a banner finish earlier and simply play on.
    h->Step(Frames(0.5f + 1.2f) + 6);
    ASSERT_FALSE(scene.services->trace.empty()) << c.name;
    EXPECT_EQ(scene.services->trace.front(), "GameEnd -") << c.name;
    // The end report was checked above; what remains is the request, if there was one, and the
    // start of the next level.
    std::vector<std::string> rest(scene.services->trace.begin() + 1, scene.services->trace.end());
    EXPECT_EQ(rest, c.expectedEnd) << c.name;
    EXPECT_EQ(scene.main->kumiteIndex, c.kumiteIndexAfter) << c.name;
    if (c.kumiteIndexAfter) {
      // Entry 0 of the kumite list; the normal index stays, the kumite index is stored.
      EXPECT_EQ(scene.LevelName(), "Kumite_A") << c.name;
      // A kumite level does not use up a normal index, so the normal index remains at the level
      // that was just completed.
      EXPECT_EQ(scene.main->CurrentLevelIndex, c.level) << c.name;
      EXPECT_EQ(engine::Prefs::GetInt("KumiteIndex"), 1) << c.name;
    } else {
      EXPECT_EQ(scene.main->CurrentLevelIndex, c.level + 1) << c.name;
    }
  }
}

// The interstitial is made to last 1 s so that the state between the decision and the load can be
// seen: the kumite flag is already set while the old level is still there.
TEST_F(MainSystemTest, KumiteDecisionComesBeforeTheInterstitialAndWaitsForIt) {
  s.Build(h->world());
  s.main->kumiteData = engine::Resources::Load<KumiteData>("GameCore/KumiteList");
  s.AddKumiteTest(h->world(), "On");
  engine::Prefs::SetInt("LevelIndex", 1);
  h->Step(4);
  s.services->count = 2;
  s.services->interstitialMs = 1000;
  s.KillAll();
  // 0.5 s, the banner's 1.2 s: the interstitial is being shown, nothing loaded yet.
  h->Step(Frames(0.5f + 1.2f) + 2);
  EXPECT_EQ(s.services->intervals.size(), 1u);
  EXPECT_TRUE(s.main->loadKumiteOnNextLevel);
  EXPECT_EQ(s.LevelName(), "Level_B");
  // Once the interstitial's second is over, the kumite level loads and the flag is cleared, so the
  // following load is a normal one again.
  h->Step(Frames(1.f) + 4);
  EXPECT_EQ(s.LevelName(), "Kumite_A");
  EXPECT_FALSE(s.main->loadKumiteOnNextLevel);
  EXPECT_EQ(s.main->interstitialShownCount, 1);
}

// A failed kumite level must not stall the cycle. Its index still advances to 1, so the same
// broken entry is not next in line, and the normal index goes from 1 to 2 as if no kumite level
// had been chosen.
TEST_F(MainSystemTest, KumiteLevelThatCannotLoadIsSkippedForTheNextNormalLevel) {
  s.Build(h->world());
  s.main->kumiteData = engine::Resources::Load<KumiteData>("GameCore/MissingKumiteList");
  s.AddKumiteTest(h->world(), "On");
  engine::Prefs::SetInt("LevelIndex", 1);
  h->Step(4);
  s.services->count = 2;
  LogCapture log;
  s.KillAll();
  // The extra frames cover two loads in a row: the kumite attempt that fails and the normal level
  // that replaces it.
  h->Step(Frames(0.5f + 1.2f) + 12);
  EXPECT_TRUE(log.Has("組み手(0)が見つかりません。path=GameCore/NoSuchKumite"));
  EXPECT_EQ(s.main->kumiteIndex, 1);
  EXPECT_EQ(s.main->CurrentLevelIndex, 2);
  EXPECT_EQ(engine::Prefs::GetInt("LevelIndex"), 2);
  EXPECT_EQ(s.LevelName(), "Level_C");
  // No kumite data at all is skipped the same way.
  s.main->kumiteData = nullptr;
  s.services->count = 2;
  // Well above the 30 that the decision requires, so the second end again chooses a kumite level
  // and reaches the check for absent data.
  s.services->timer = 1000;
  s.KillAll();
  h->Step(Frames(0.5f + 1.2f) + 12);
  EXPECT_TRUE(log.Has("組み手データが未設定、または0件です。"));
  // The normal index is now 3, and 3 % 3 = 0 is Level_A.
  EXPECT_EQ(s.LevelName(), "Level_A");
}

// A level completed and the app quit or sent to the background during the game end's waits: the
// next level's index is stored at once, while the sequence itself runs on as before.
TEST_F(MainSystemTest, AQuitOrPauseDuringTheGameEndStoresTheDecidedIndex) {
  // One application event, and whether it must store the decided index. A pause message with false
  // is a resume and stores nothing.
  struct Case {
    const char* name;
    std::function<void(engine::World&)> send;
    bool stores;
  };
  const std::vector<Case> cases = {
      {"pause", [](engine::World& w) { w.SendApplicationPause(true); }, true},
      {"quit", [](engine::World& w) { w.SendApplicationQuit(); }, true},
      {"resume", [](engine::World& w) { w.SendApplicationPause(false); }, false},
  };
  for (const Case& c : cases) {
    h.reset();
    gametest::ResetGlobals();
    h = std::make_unique<Harness>();
    MainScene scene;
    scene.Build(h->world());
    engine::Prefs::SetInt("LevelIndex", 1);
    h->Step(4);
    scene.KillAll();
    h->Step(5);  // inside the 0.5 s wait
    c.send(h->world());
    // The level in play has index 1 and the decided one is 2. The event writes just the stored
    // value; the live index and the level change later, when the sequence reaches its load.
    EXPECT_EQ(engine::Prefs::GetInt("LevelIndex"), c.stores ? 2 : 1) << c.name;
    EXPECT_EQ(scene.main->CurrentLevelIndex, 1) << c.name;
    EXPECT_EQ(scene.LevelName(), "Level_B") << c.name;
    h->Step(Frames(0.5f) + 4);
    EXPECT_EQ(scene.LevelName(), "Level_C") << c.name;
    EXPECT_EQ(engine::Prefs::GetInt("LevelIndex"), 2) << c.name;
    // Outside a game end there is nothing to store.
    engine::Prefs::SetInt("LevelIndex", 7);
    c.send(h->world());
    EXPECT_EQ(engine::Prefs::GetInt("LevelIndex"), 7) << c.name;
  }
}

// Once the game end has chosen a kumite level, the normal index stays as a quit during the kumite
// level leaves it: the completed level is played again after the restart.
TEST_F(MainSystemTest, APauseAfterTheKumiteDecisionStoresNoIndex) {
  s.Build(h->world());
  s.main->kumiteData = engine::Resources::Load<KumiteData>("GameCore/KumiteList");
  s.AddKumiteTest(h->world(), "On");
  engine::Prefs::SetInt("LevelIndex", 1);
  h->Step(4);
  s.services->count = 2;
  s.services->interstitialMs = 1000;
  s.KillAll();
  h->Step(5);
  h->world().SendApplicationPause(true);
  EXPECT_EQ(engine::Prefs::GetInt("LevelIndex"), 2) << "decided before the kumite choice";
  // Put back to 1 by hand, so that a wrong write by the second pause would be visible as a 2.
  engine::Prefs::SetInt("LevelIndex", 1);
  // Ends while the 1 s interstitial is still showing: the kumite choice is made, but its level is
  // not loaded yet.
  h->Step(Frames(0.5f + 1.2f));
  ASSERT_TRUE(s.main->loadKumiteOnNextLevel);
  h->world().SendApplicationPause(true);
  EXPECT_EQ(engine::Prefs::GetInt("LevelIndex"), 1);
  // The kumite index is not stored by the pause either; no key has been written at this point.
  EXPECT_FALSE(engine::Prefs::HasKey("KumiteIndex"));
}

// A stored index at the top of the int range stays there when its level ends (its entry loads
// again) instead of wrapping to the most negative int.
TEST_F(MainSystemTest, TheLargestStoredIndexDoesNotWrapWhenItsLevelEnds) {
  s.Build(h->world());
  engine::Prefs::SetInt("LevelIndex", std::numeric_limits<int>::max());
  h->Step(4);
  s.KillAll();
  h->Step(Frames(0.5f) + 4);
  EXPECT_EQ(s.main->CurrentLevelIndex, std::numeric_limits<int>::max());
  EXPECT_EQ(engine::Prefs::GetInt("LevelIndex"), std::numeric_limits<int>::max());
  EXPECT_EQ(s.LevelName(), "Level_B");  // entry 2147483647 % 3
  EXPECT_EQ(s.LevelCount(), 1);
}

// Index 0 has no predecessor, so the key reloads the same level. Four frames are far fewer than
// the 30 of a 0.5 s wait, so the new level's presence also proves that the wait was skipped.
TEST_F(MainSystemTest, LeftArrowAtLevelZeroReloadsItWithoutWaitsOrReports) {
  Start();
  s.services->trace.clear();
  // A handle, not an address: the new level may be built where the old one was freed.
  engine::Ref<engine::GameObject> before(s.Level());
  h->Key("Left");
  h->Step(4);
  EXPECT_EQ(s.main->CurrentLevelIndex, 0);
  EXPECT_EQ(s.LevelName(), "Level_A");
  EXPECT_FALSE(before) << "the level was built again, not kept";
  EXPECT_EQ(s.services->trace, (std::vector<std::string>{"GameStart"}));
  EXPECT_TRUE(s.services->intervals.empty());
}

// Unlike the left key, this one counts as an end and is reported, yet it too skips the 0.5 s wait:
// the next level stands after four frames.
TEST_F(MainSystemTest, RightArrowStepsForwardAndReportsTheEnd) {
  Start();
  s.services->trace.clear();
  h->Key("Right");
  h->Step(4);
  EXPECT_EQ(s.main->CurrentLevelIndex, 1);
  EXPECT_EQ(s.LevelName(), "Level_B");
  EXPECT_EQ(s.services->trace, (std::vector<std::string>{"GameEnd -", "GameStart"}));
  EXPECT_EQ(engine::Prefs::GetInt("LevelIndex"), 1);
}

// The presses come one frame apart, before the load of the first has finished. Both must count,
// giving index 2, and the overtaken load must not leave a second level behind.
TEST_F(MainSystemTest, TwoQuickArrowPressesLeaveOneLevelAndItsAwakeListenerSurvives) {
  Start();
  h->Key("Right");
  h->Step(1);
  h->Key("Right");
  h->Step(10);
  EXPECT_EQ(s.main->CurrentLevelIndex, 2);
  EXPECT_EQ(s.LevelCount(), 1);
  EXPECT_EQ(s.LevelName(), "Level_C");
  // Back to Level_B, whose Awake subscribes to the bus: the old level's destruction must not
  // clear that subscription.
  h->Key("Left");
  h->Step(1);
  h->Key("Left");
  h->Step(1);
  h->Key("Right");
  h->Step(12);
  EXPECT_EQ(s.main->CurrentLevelIndex, 1);
  EXPECT_EQ(s.LevelCount(), 1);
  ASSERT_EQ(s.LevelName(), "Level_B");
  auto* listener = s.Level()->GetComponent<gametest::GameTestAwakeListener>();
  EventEmitter::Singleton().Emit(gametest::Ping{});
  // Exactly one: 0 would mean the subscription was cleared with the old level, 2 that an abandoned
  // level still listens.
  EXPECT_EQ(listener->heard, 1);
}

// A restart in normal play reloads the level. One during the game end's waits must be ignored, or
// it would load Level_A again while the sequence is on its way to Level_B.
TEST_F(MainSystemTest, RestartIsBlockedFromGameEndUntilTheNextStart) {
  Start();
  engine::Ref<engine::GameObject> level(s.Level());
  s.main->CallGameRestart();
  h->Step(4);
  EXPECT_FALSE(level) << "restart reloads the same index";
  EXPECT_EQ(s.LevelName(), "Level_A");
  s.KillAll();
  h->Step(10);  // inside the game end's waits
  EXPECT_TRUE(s.main->isBlockRestart);
  s.main->CallGameRestart();
  h->Step(Frames(0.5f) + 4);
  EXPECT_EQ(s.LevelName(), "Level_B");
  EXPECT_EQ(s.LevelCount(), 1);
  // The block is lifted by the start of the next level, so restarting works again there.
  EXPECT_FALSE(s.main->isBlockRestart);
}

// The reset writes the stored value alone. The live index stays 2, so the next end stores 2 + 1 =
// 3 over the 0.
TEST_F(MainSystemTest, ResetLevelIndexLeavesTheCurrentLevelAndIsOverwrittenByTheNextEnd) {
  engine::Prefs::SetInt("LevelIndex", 2);
  Start();
  s.main->ResetLevelIndex();
  EXPECT_EQ(engine::Prefs::GetInt("LevelIndex"), 0);
  EXPECT_EQ(s.main->CurrentLevelIndex, 2);
  s.KillAll();
  h->Step(Frames(0.5f) + 4);
  EXPECT_EQ(engine::Prefs::GetInt("LevelIndex"), 3);
}

// Covers three failures in turn: an entry that cannot be loaded, one that loads but is no level,
// and a list without entries. In each the error is logged and no level is started.
TEST_F(MainSystemTest, LevelThatCannotLoadIsReportedAndNotInitialised) {
  s.Build(h->world(), "GameCore/BrokenLevelList");
  LogCapture log;
  h->Step(4);
  EXPECT_TRUE(log.Has("[<color=cyan>Main</color>] レベル(0)が見つかりません。"));
  EXPECT_EQ(s.main->currentLevel, nullptr);
  h->Key("Right");
  h->Step(4);
  EXPECT_TRUE(log.Has("[<color=cyan>Main</color>] JustAPropがILevelを実装していません。"));
  EXPECT_EQ(s.main->currentLevel, nullptr);
  // The right key still reports an end with no level loaded, but no GameStart appears, since
  // neither entry became a level.
  EXPECT_EQ(s.services->trace, (std::vector<std::string>{"HandleSetup", "HandleLateSetup", "GameEnd -"}));
  // An empty list.
  s.main->levelMasterData = std::make_shared<LevelMasterData>();
  s.main->LoadLevel(0);
  h->Step(4);
  EXPECT_TRUE(log.Has("レベルが1つも登録されていません。"));
}

TEST_F(MainSystemTest, LevelPlacedInTheSceneIsUsedWithAWarning) {
  s.Build(h->world());
  // Added after the build but before the first step, so start-up finds it and takes it in place of
  // the list's entry.
  engine::GameObject* placed = h->world().CreateObject("DevLevel", s.root->transform());
  placed->AddComponent<LocalLevel>();
  LogCapture log;
  h->Step(4);
  EXPECT_TRUE(log.Has("[<color=cyan>Main</color>] シーンに存在するレベル(DevLevel)を使用します。"));
  EXPECT_EQ(s.Level(), placed);
  EXPECT_EQ(s.services->trace.back(), "GameStart");
}

// The scene is destroyed five frames into the 0.5 s wait. The 60 frames that follow are longer
// than the wait, so a sequence that survived its owner would resume, log its shown count or throw.
TEST_F(MainSystemTest, DestroyingTheMainSystemEndsItsSequencesQuietly) {
  Start();
  s.KillAll();
  h->Step(5);
  LogCapture log;
  engine::Destroy(s.root);
  h->Step(60);
  EXPECT_EQ(MainSystem::Singleton(), nullptr);
  EXPECT_FALSE(log.Has("interstitialShownCount"));
  for (auto k : log.kinds) EXPECT_NE(k, engine::LogKind::Exception);
}

// ---------------------------------------------------------------- hit stop

TEST_F(MainSystemTest, HitStopSlowsTimeForItsRealDurationAndDoesNotStack) {
  Start();
  // Frames are counted from here; at 60 per second, 0.5 s of real time is 30 frames.
  const int64_t f0 = h->frame();
  s.main->EmitHitStop(0.5f);
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 0.1f);
  EXPECT_TRUE(MainSystem::isInSlowMotion);
  h->Step(10);
  s.main->EmitHitStop(2.f, 0.3f, 0.5f);  // refused while running
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 0.1f);
  // 50 ms of game time at 0.1: 0.5 s of real time (30 frames), then 30 ms of cool-down.
  h->StepUntil([] { return engine::Time::timeScale == 1.f; }, 100);
  EXPECT_EQ(h->frame() - f0, 30);
  // The flag outlasts the slow time, so the cool-down refuses new stops though the scale is normal
  // again.
  EXPECT_TRUE(MainSystem::isInSlowMotion);
  s.main->EmitHitStop(0.5f);  // refused in the cool-down
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1.f);
  h->StepUntil([] { return !MainSystem::isInSlowMotion; }, 100);
  // The 30 ms of cool-down take two frames of 16.7 ms each, hence 32 in all.
  EXPECT_EQ(h->frame() - f0, 32);
  s.main->EmitHitStop(0.25f);
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 0.1f);
  s.main->EmitHitStop(0.f);
}

namespace {
// Starts a hit stop from inside one of the frame's phases (a joint breaks in a physics step; a
// hit lands in a per-frame step) and writes down each later frame's time scale as it began.
class HitStopEmitter : public engine::Behaviour {
 public:
  enum class From { FixedUpdate, Update, LateUpdate };
  From from = From::FixedUpdate;
  float duration = 0.05f;
  bool armed = true;
  std::vector<float> scales;
  void FixedUpdate() override { Emit(From::FixedUpdate); }
  void Update() override {
    // Recorded before the stop can start. A stop from Update or LateUpdate therefore shows its
    // slow scale from the next frame on, one from FixedUpdate already in the same frame.
    scales.push_back(engine::Time::timeScale);
    Emit(From::Update);
  }
  void LateUpdate() override { Emit(From::LateUpdate); }
  const char* TypeName() const override { return "HitStopEmitter"; }

 private:
  void Emit(From phase) {
    if (!armed || phase != from) return;
    armed = false;
    MainSystem::Singleton()->EmitHitStop(duration);
  }
};

// Frames of slow motion, then frames of cool-down until the next stop may start.
std::pair<int, int> SlowAndCoolDownFrames(const std::vector<float>& scales, const std::vector<bool>& slow) {
  int slowed = 0, cooling = 0;
  for (size_t i = 0; i < scales.size(); ++i) {
    if (scales[i] < 1)
      ++slowed;
    else if (slow[i])
      ++cooling;
  }
  return {slowed, cooling};
}
}  // namespace

// The stop's two waits end on fixed frames: breaks land in physics steps, and a stop that ran a
// frame longer or shorter would change every torn figure's fall.
TEST_F(MainSystemTest, HitStopLastsTheSameFramesFromEveryPhaseOfTheFrame) {
  struct Case {
    HitStopEmitter::From from;
    float duration;
    int slowed, cooling;
  };
  // The starting frame explains why 0.05 s reads as 4 and 1 from the physics step but 3 and 2 from
  // the other phases: the total of 5 frames is the same.
  const Case cases[] = {
      {HitStopEmitter::From::FixedUpdate, 0.05f, 4, 1},
      {HitStopEmitter::From::Update, 0.05f, 3, 2},
      {HitStopEmitter::From::LateUpdate, 0.05f, 3, 2},
      {HitStopEmitter::From::FixedUpdate, 0.3f, 19, 1},
  };
  Start();
  for (const Case& c : cases) {
    auto* e = h->world().CreateObject("Emitter")->AddComponent<HitStopEmitter>();
    e->from = c.from;
    e->duration = c.duration;
    std::vector<bool> slow;
    // 60 frames outlast the longest stop (19 + 1), so each case begins with the cool-down over;
    // otherwise its request would be refused.
    for (int i = 0; i < 60; ++i) {
      h->Step();
      slow.push_back(MainSystem::isInSlowMotion);
    }
    const auto [slowed, cooling] = SlowAndCoolDownFrames(e->scales, slow);
    EXPECT_EQ(slowed, c.slowed);
    EXPECT_EQ(cooling, c.cooling);
    engine::Destroy(e->gameObject());
    h->Step();
  }
}

// The scale is 0.5 before the stop, so putting back a fixed 1 would fail. Durations of 0 and below
// must not even set the flag.
TEST_F(MainSystemTest, HitStopRestoresTheScaleItFoundAndZeroDurationDoesNothing) {
  Start();
  s.main->EmitHitStop(0);
  s.main->EmitHitStop(-1);
  EXPECT_FALSE(MainSystem::isInSlowMotion);
  engine::Time::timeScale = 0.5f;
  s.main->EmitHitStop(0.2f);
  h->StepUntil([] { return !MainSystem::isInSlowMotion; }, 200);
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 0.5f);
}

// Ten frames in all are far short of the 1 s stop, so only the destruction can have restored the
// scale and cleared the flag.
TEST_F(MainSystemTest, HitStopEndedByDestructionStillPutsTheScaleBack) {
  Start();
  s.main->EmitHitStop(1.f);
  h->Step(5);
  engine::Destroy(s.root);
  h->Step(5);
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1.f);
  EXPECT_FALSE(MainSystem::isInSlowMotion);
}

// ---------------------------------------------------------------- sound front

TEST_F(MainSystemTest, ASoundNamePlaysOncePerFrameAcrossBothFronts) {
  Start();
  // The hook runs inside the frame, so its four calls fall between two clearings of the record.
  // Over two frames each name must be played twice, which shows that the record is cleared per
  // frame.
  int hook = h->world().AddHook(engine::Phase::Animation, 0, [&] {
    EXPECT_EQ(s.main->PlaySE("Lab/completed", -6), 0);
    EXPECT_EQ(s.main->PlaySE("Lab/completed", -6), -1);
    EXPECT_EQ(s.main->PlaySE2("Lab/completed"), -1);
    EXPECT_EQ(s.main->PlaySE2("Lab/hit"), 1);
  });
  h->Step(2);
  h->world().RemoveHook(hook);
  EXPECT_EQ(s.services->played,
            (std::vector<std::string>{"Lab/completed -6", "Lab/hit 0", "Lab/completed -6", "Lab/hit 0"}));
}

// Goes through two states: players present with the sound off, then no players at all. Each sound
// call must give -1, and the vibration calls must do nothing with the player gone.
TEST_F(MainSystemTest, SoundOffOrNoPlayerReturnsMinusOne) {
  Start();
  s.services->sound = false;
  EXPECT_EQ(s.main->PlaySE("Lab/hit"), -1);
  EXPECT_EQ(s.main->PlaySE2("Lab/hit"), -1);
  EXPECT_EQ(s.main->PlayAttenuationSE({0, 0, 5}, "Lab/hit", -10), -1);
  EXPECT_TRUE(s.services->played.empty());
  s.main->soundPlayer.Reset();
  s.main->vibrationPlayer.Reset();
  EXPECT_EQ(s.main->PlaySE("Lab/hit"), -1);
  s.main->PlayVibration();
  s.main->OnToggleVibration();
  EXPECT_EQ(s.services->vibrations, 0);
}

// The expected values follow volume * log10(distance): at 100 it is -6 * 2 = -12, and at 0.1 it is
// -6 * -1 = +6. A distance of 0 or below has no finite logarithm and must give 0 dB.
TEST_F(MainSystemTest, AttenuationScalesDecibelsByTheLogOfTheDistance) {
  struct Case {
    float distance, volume, expected;
  };
  for (Case c : {Case{10, -6, -6}, Case{100, -6, -12}, Case{1, -6, 0}, Case{0.1f, -6, 6}, Case{1000, 0, 0},
                 Case{0, -6, 0}, Case{0, 0, 0}, Case{-1, -6, 0}}) {
    float v = MainSystem::AttenuatedVolume(c.distance, c.volume);
    EXPECT_TRUE(std::isfinite(v)) << c.distance;
    EXPECT_NEAR(v, c.expected, 1e-4) << "distance " << c.distance << " volume " << c.volume;
  }
}

namespace {
// A sound player that keeps every call with its exact arguments.
class RecordingSoundPlayer : public engine::Behaviour, public ISoundPlayer {
 public:
  struct Call {
    std::string front, name;
    float volume;
    bool loop, stopSame;
    float pitch, delay;
    bool native;
  };
  std::vector<Call> calls;
  int PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch, float delay,
             bool useNativeAudio) override {
    calls.push_back({"PlaySe", name, volume, loop, stopSame, pitch, delay, useNativeAudio});
    return 3;
  }
  int PlaySeIfLouder(const std::string& name, float volume, float pitch, bool useNativeAudio) override {
    calls.push_back({"PlaySeIfLouder", name, volume, false, false, pitch, 0, useNativeAudio});
    return 5;
  }
  bool SoundEnabled() const override { return true; }
  void HandleToggleSound() override {}
  const char* TypeName() const override { return "RecordingSoundPlayer"; }
};
}  // namespace

TEST_F(MainSystemTest, AttenuatedSoundsAreMeasuredFromTheMainCameraAndReachThePlayer) {
  s.Build(h->world(), "GameCore/LevelList", /*withServices*/ false);
  // Added before the first step so that start-up picks it up as the sound player, which is checked
  // below before any sound is played.
  auto* player = s.root->AddComponent<RecordingSoundPlayer>();
  // As in the game's scene, the camera hangs off a turned rig far from the origin, so neither
  // the origin, the rig nor the camera's local placement stands in for where it really is.
  engine::GameObject* rig = h->world().CreateObject("CameraRig", s.root->transform());
  rig->transform()->SetPosition({1, 6, -16});
  rig->transform()->SetLocalRotation(engine::Euler({14, 30, 0}));
  engine::GameObject* cameraObject = h->world().CreateObject("Main Camera", rig->transform());
  cameraObject->transform()->SetLocalPosition({0, 1.5f, 2});
  s.main->mainCamera.Reset(cameraObject->AddComponent<engine::Camera>());
  h->Step(4);
  ASSERT_EQ(s.main->soundPlayer.get(), player);
  const engine::Vec3 eye = cameraObject->transform()->position();
  // The local offset (0, 1.5, 2) has length 2.5, which turning the rig does not change. Measuring
  // from the rig would thus give clearly different volumes.
  ASSERT_GT(engine::Distance(eye, rig->transform()->position()), 2.f);

  struct Case {
    const char* what;
    engine::Vec3 offset;  // from the camera
    float volume, expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The offsets are chosen for their lengths: (0, -60, 80) is 100 away, (0.06, 0, -0.08) is 0.1
  // and (300, 400, 0) is 500.
  const Case cases[] = {
      {"distance 10 plays at the given volume", {10, 0, 0}, -6, -6},
      {"distance 100 doubles the attenuation", {0, -60, 80}, -6, -12},
      {"distance 1 is 0 dB", {0, 0, 1}, -6, 0},
      {"closer than 1 turns louder than 0 dB", {0.06f, 0, -0.08f}, -6, 6},
      {"a volume of 0 stays 0", {300, 400, 0}, 0, 0},
      {"at the camera: 0 dB", {0, 0, 0}, -6, 0},
      {"a position that is not a number: 0 dB", {nan, 0, 0}, -6, 0},
  };
  for (const Case& c : cases) {
    for (bool louder : {false, true}) {
      h->Step(1);  // a name plays once per frame
      player->calls.clear();
      const engine::Vec3 at = eye + c.offset;
      int channel = louder ? s.main->PlayAttenuationSE2(at, "Lab/hit", c.volume)
                           : s.main->PlayAttenuationSE(at, "Lab/hit", c.volume);
      ASSERT_EQ(player->calls.size(), 1u) << c.what;
      const auto& call = player->calls[0];
      EXPECT_EQ(channel, louder ? 5 : 3) << c.what;
      EXPECT_EQ(call.front, louder ? "PlaySeIfLouder" : "PlaySe") << c.what;
      EXPECT_EQ(call.name, "Lab/hit") << c.what;
      EXPECT_NEAR(call.volume, c.expected, 1e-3) << c.what << (louder ? " (SE2)" : " (SE)");
    }
  }

  // Everything but the volume goes through untouched.
  h->Step(1);
  player->calls.clear();
  // Every argument differs from a plain call, and the distance of 100 turns -3 into -6. Without
  // random pitch, the pitch must be exactly 1.
  s.main->PlayAttenuationSE(eye + engine::Vec3(0, 100, 0), "Lab/cannon-shot", -3, /*loop*/ true,
                            /*stopSame*/ false, /*useRandomPitch*/ false, /*delay*/ 0.25f, /*useNativeAudio*/ true);
  s.main->PlayAttenuationSE2(eye + engine::Vec3(0, 0, 100), "Lab/gum-start", -3, /*useRandomPitch*/ false,
                             /*useNativeAudio*/ true);
  ASSERT_EQ(player->calls.size(), 2u);
  const auto& se = player->calls[0];
  EXPECT_EQ(se.name, "Lab/cannon-shot");
  EXPECT_NEAR(se.volume, -6, 1e-3);
  EXPECT_TRUE(se.loop);
  EXPECT_FALSE(se.stopSame);
  EXPECT_FLOAT_EQ(se.pitch, 1);
  EXPECT_FLOAT_EQ(se.delay, 0.25f);
  EXPECT_TRUE(se.native);
  const auto& se2 = player->calls[1];
  EXPECT_EQ(se2.name, "Lab/gum-start");
  EXPECT_NEAR(se2.volume, -6, 1e-3);
  EXPECT_TRUE(se2.native);
}

// The result is random, so 200 draws are checked against the range instead of a value.
TEST_F(MainSystemTest, PitchIsRandomWithinAQuarterEachWay) {
  for (int i = 0; i < 200; ++i) {
    float p = MainSystem::RandomPitch();
    EXPECT_TRUE(p >= 0.75f && p <= 1.25f);
  }
}

// The checker on its own: a name is refused from its second request on, other names are
// unaffected, and Clear makes the first one pass again.
TEST(SoundCheckerTest, CheckIsTrueOncePerNameUntilCleared) {
  SoundChecker c;
  EXPECT_TRUE(c.Check("a"));
  EXPECT_FALSE(c.Check("a"));
  EXPECT_TRUE(c.Check("b"));
  c.Clear();
  EXPECT_TRUE(c.Check("a"));
}
