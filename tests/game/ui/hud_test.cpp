// The HUD and the settings window, on the game's own main scene (content/Scenes/Main) run
// headless: mode switches, the timer, the kumite countdown, the banner, the settings window
// driven by pointer presses, the load-error panel, the completion presentation, the game end
// that announces a special stage.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/modules.h"
#include "engine/anim/anim.h"
#include "engine/assets/template.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/ui/ui.h"
#include "tests/game/core/game_test_support.h"

using namespace Moldwork;
using engine::testing::Harness;
using gametest::FakeServices;

namespace {

// Builds a template directly from the test data, which lies outside the content root set in SetUp.
// A level list can name it only after the caller has registered it with Resources::Add.
std::shared_ptr<engine::Template> FixtureTemplate(const std::string& name) {
  std::string file = std::string(GUMLAB_TEST_DATA) + "/content/GameCore/" + name + ".json";
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  auto t = std::make_shared<engine::Template>();
  t->doc = engine::Json::parse(ss.str());
  t->file = file;
  return t;
}

// Load instantiates the scene without running a frame, and Start adds the four frames in which the
// first level comes up. A test that replaces level lists or services calls Load, makes its
// changes, and then steps by itself.
struct HudTest : ::testing::Test {
  std::unique_ptr<Harness> h;
  engine::GameObject* root = nullptr;
  MainSystem* main = nullptr;
  UiManager* hud = nullptr;
  FakeServices* services = nullptr;
  std::vector<std::shared_ptr<engine::Template>> held;

  void SetUp() override {
    gametest::ResetGlobals();
    engine::Paths::SetContent(GUMLAB_CONTENT);
    // Entries added by an earlier test must not survive: ShowMissingLevel ends by registering the
    // very path that has to be missing when the next test uses it.
    engine::Resources::ClearCache();
    engine::Resources::RegisterCoreLoaders();
    engine::RegisterAssetComponents();
    engine::RegisterRenderComponents();
    engine::RegisterUiComponents();
    engine::RegisterAnimComponents();
    engine::RegisterAudioComponents();
    engine::RegisterPhysicsComponents();
    gametest::RegisterFixtures();
    RegisterGameUiComponents();
    gumlab::RegisterEverything();  // the real scene carries every module's components
    // The fixture levels, under the paths a test's level list names (held here, or unloading
    // unused assets would drop them).
    for (const char* n : {"Level_A", "Level_B", "Level_C"}) {
      held.push_back(FixtureTemplate(n));
      engine::Resources::Add(std::string("GameCore/") + n, typeid(engine::Template), held.back());
    }
    // Load instantiates the scene without naming a world, so the harness has to exist by then,
    // with the component types already registered.
    h = std::make_unique<Harness>();
  }
  void TearDown() override { h.reset(); }

  // Instantiates the main scene; optionally with fixture levels and the stand-in services.
  engine::GameObject* ShowMissingLevel();
  // The assertions in here return from Load only, so after a failure the calling test still goes
  // on to its next statement.
  void Load(bool fixtureLevels = true, bool withServices = true) {
    root = engine::InstantiatePath("Scenes/Main");
    ASSERT_NE(root, nullptr);
    // These tests drive the HUD against stand-in services; the scene's real service layer
    // (which would also draw A/B cases and replace the level list) is taken out before it starts.
    if (engine::Transform* real = root->transform()->Find("SystemServices"))
      h->world().DestroyImmediate(real->gameObject());
    main = root->GetComponent<MainSystem>();
    // The main system holds its UI manager through a more general type, and the tests need the
    // concrete one to reach the HUD's fields.
    hud = dynamic_cast<UiManager*>(main->uiManager.get());
    ASSERT_NE(hud, nullptr);
    if (fixtureLevels) {
      auto list = std::make_shared<LevelMasterData>();
      list->leveList = {"GameCore/Level_A", "GameCore/Level_B", "GameCore/Level_C"};
      main->levelMasterData = list;
      // The scene's A/B level table would replace it once assigned; keep it unassigned here.
    }
    // Added before any frame has run, so the services are in place when the scene starts. Without
    // them the pointer stays null, and such a test must not use it.
    if (withServices) services = root->AddComponent<FakeServices>();
  }
  void Start(bool fixtureLevels = true, bool withServices = true) {
    Load(fixtureLevels, withServices);
    h->Step(4);
  }

  // The path is relative to the scene root, and a path that does not exist gives null.
  engine::GameObject* Find(const std::string& path) const {
    engine::Transform* t = root->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  engine::Text* TextAt(const std::string& path) const {
    engine::GameObject* g = Find(path);
    return g ? g->GetComponent<engine::Text>() : nullptr;
  }
  // Presses and releases on the centre of a UI object; afterEachFrame runs after the press's
  // frame and after the release's.
  void Click(engine::GameObject* go, const std::function<void()>& afterEachFrame = {}) {
    ASSERT_NE(go, nullptr);
    auto* rt = go->GetComponent<engine::RectTransform>();
    engine::Vec3 c[4];
    rt->GetWorldCorners(c);
    // Corners 0 and 2 are diagonally opposite, so their mean is the centre wherever the object's
    // pivot lies.
    engine::Vec2 centre((c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2);
    engine::IVec2 screen = h->platform().screenSize();
    // The harness takes pointer positions as fractions of the screen: a centre at (270, 480) on
    // 540x960 becomes (0.5, 0.5). This relies on the canvas's world units being screen pixels.
    engine::Vec2 f(centre.x / static_cast<float>(screen.x), centre.y / static_cast<float>(screen.y));
    h->Down(f);
    // Press and release each get a frame of their own, so one Click always advances the game by
    // two frames.
    h->Step(1);
    if (afterEachFrame) afterEachFrame();
    h->Up(f);
    h->Step(1);
    if (afterEachFrame) afterEachFrame();
  }
  // Without a level the name is empty, so a comparison fails with a readable message instead of
  // dereferencing null.
  std::string LevelName() const { return main->currentLevel ? main->currentLevel->sceneObject()->name() : ""; }
  // Gives null when nothing is open and also when the open object holds no settings window, so the
  // tests use it to see that the window is really gone.
  UiSettingWindow* Window() const {
    return hud->inner ? hud->inner->GetComponentInChildren<UiSettingWindow>() : nullptr;
  }
  // Rounds up and adds one spare frame, so a wait of that length has surely run out: 2 s gives 121
  // frames at 60 Hz.
  int Frames(float s) const { return static_cast<int>(std::ceil(s * 60.f)) + 1; }
};

}  // namespace

// The shipped scene runs exactly the two live tests; registering a retired one would switch every
// test off, and the level table's default item must be the level list the scene plays.
TEST_F(HudTest, TheSceneRegistersTheLevelTableAndKumiteTestsOnly) {
  // No fixture levels, no services and no frames: the scene is examined as it was written, before
  // anything at run time can change it.
  Load(false, false);
  auto* manager = root->GetComponentInChildren<AbTestManager>(true);
  ASSERT_NE(manager, nullptr);
  std::vector<std::string> names;
  for (const TestUnit& u : manager->units) {
    ASSERT_TRUE(u.Unit) << u.Name;
    names.push_back(u.Name);
  }
  // Comparing the whole list fixes the number and the order too, so one more registered test fails
  // here.
  EXPECT_EQ(names, (std::vector<std::string>{"LevelTable", "Kumite"}));
  LevelTableTest* table = nullptr;
  KumiteTest* kumite = nullptr;
  ASSERT_TRUE(manager->TryGetTestUnit(table));
  ASSERT_TRUE(manager->TryGetTestUnit(kumite));
  ASSERT_EQ(table->items.size(), 1u);
  EXPECT_EQ(table->items[0].Name, LevelTableTest::Names::V12_E);
  auto list = engine::Resources::Load<LevelMasterData>("Data/LevelMasterData");
  ASSERT_TRUE(list);
  // These compare shared pointers, so the table, the main system and the resource path must all
  // lead to the same loaded object and not just to equal contents.
  EXPECT_EQ(table->items[0].Data, list);
  EXPECT_EQ(main->levelMasterData, list) << "the table's default is what the scene plays without a draw";
}

TEST_F(HudTest, NormalModeShowsTheLevelNumberAndTheButtons) {
  Start();
  EXPECT_EQ(LevelName(), "Level_A");
  EXPECT_EQ(hud->levelUi->text(), "Lv 1");
  // activeInHierarchy also counts a hidden parent, so these checks hold for what is on screen and
  // not only for the object's own switch.
  EXPECT_TRUE(hud->resetButton->activeInHierarchy());
  EXPECT_TRUE(hud->settingButton->activeInHierarchy());
  EXPECT_TRUE(hud->levelUi->gameObject()->activeInHierarchy());
  EXPECT_FALSE(hud->timer->gameObject()->activeInHierarchy());
  EXPECT_FALSE(hud->enemyCounter->activeInHierarchy());
  EXPECT_FALSE(hud->finifshGameObject->activeInHierarchy());
  EXPECT_FALSE(hud->nextSpesialStageGameObject->activeInHierarchy());
  EXPECT_EQ(hud->MainSystem.get(), main);
  EXPECT_NE(hud->Canvas(), nullptr);
}

// A level's enemies are counted down as they die, its other conditions are not counted: the
// last enemy shows 0 as the level ends, and the next level without enemies hides the counter.
TEST_F(HudTest, TheEnemyCounterCountsALevelsEnemiesDown) {
  // Four conditions, of which three carry isEnemy. Goal must be met for the level to end but must
  // not show in the counter.
  auto level = std::make_shared<engine::Template>();
  level->file = "Level_Enemies.json";
  level->doc = engine::Json::parse(R"({"name": "Level_Enemies", "components": [{"type": "LocalLevel"}], "children": [
      {"name": "E1", "components": [{"type": "GameTestEnemy", "isEnemy": true}]},
      {"name": "Goal", "components": [{"type": "GameTestEnemy"}]},
      {"name": "E2", "components": [{"type": "GameTestEnemy", "isEnemy": true}]},
      {"name": "E3", "components": [{"type": "GameTestEnemy", "isEnemy": true}]}]})");
  held.push_back(level);
  engine::Resources::Add("GameCore/Level_Enemies", typeid(engine::Template), level);
  Load();
  // The list is replaced after Load and before the first frame, so the main system starts with the
  // enemy level, and Level_A is there to follow it.
  main->levelMasterData->leveList = {"GameCore/Level_Enemies", "GameCore/Level_A"};
  h->Step(4);
  ASSERT_EQ(LevelName(), "Level_Enemies");
  EXPECT_TRUE(hud->enemyCounter->activeInHierarchy());
  EXPECT_EQ(hud->enemyCounterText->text(), "3");
  // The lookup goes through the current level on each call, so it finds only objects of the level
  // now playing.
  auto die = [&](const char* name) {
    engine::GameObject* g = nullptr;
    for (auto* e : main->currentLevel->sceneObject()->GetComponentsInChildren<gametest::GameTestEnemy>())
      if (e->gameObject()->name() == name) g = e->gameObject();
    ASSERT_NE(g, nullptr) << name;
    g->GetComponent<gametest::GameTestEnemy>()->Die();
  };
  die("E2");
  EXPECT_EQ(hud->enemyCounterText->text(), "2");
  die("Goal");
  EXPECT_EQ(hud->enemyCounterText->text(), "2");
  die("E1");
  EXPECT_EQ(hud->enemyCounterText->text(), "1");
  // E3 is the last of the four conditions, so this death also ends the level. The counter has gone
  // 3, 2, 2, 1, 0, standing still for Goal.
  die("E3");
  EXPECT_EQ(hud->enemyCounterText->text(), "0");
  // Covers the completion presentation and the pause after it, about 2 s together, with a few
  // frames more for the next level to start.
  h->Step(Frames(2.f) + 4);
  EXPECT_EQ(LevelName(), "Level_A");
  EXPECT_FALSE(hud->enemyCounter->activeInHierarchy());
}

TEST_F(HudTest, TheLevelNumberIsTheUnwrappedIndexPlusOne) {
  // Saved before Start, because the index is read as the scene comes up. The level is picked by
  // the remainder 1, while the label uses 49 itself and adds one.
  engine::Prefs::SetInt("LevelIndex", 49);
  Start();
  EXPECT_EQ(LevelName(), "Level_B");  // 49 % 3
  EXPECT_EQ(hud->levelUi->text(), "Lv 50");
}

TEST_F(HudTest, TheResetButtonRestartsTheLevel) {
  Start();
  ASSERT_TRUE(main->currentLevel);
  // The name is Level_A before and after the restart, so only the identity of the object can show
  // it. The reference turns false once its object has been destroyed.
  engine::Ref<engine::GameObject> before(main->currentLevel->sceneObject());
  Click(hud->resetButton.get());
  h->Step(4);
  EXPECT_EQ(LevelName(), "Level_A");
  EXPECT_FALSE(before) << "the level was built again";
}

TEST_F(HudTest, TimerTextFormatColourAndPulse) {
  Start();
  struct Case {
    int seconds;
    const char* text;
    bool yellow;
  };
  // The limit of 10 belongs to the yellow side: 11 is still white and 10 is yellow. Minutes and
  // seconds are padded to two digits, so 75 gives 01:15.
  for (Case c : {Case{75, "01:15", false}, Case{90, "01:30", false}, Case{11, "00:11", false}, Case{10, "00:10", true},
                 Case{9, "00:09", true}, Case{0, "00:00", true}}) {
    EXPECT_EQ(UiManager::FormatTime(c.seconds), c.text);
    engine::Color col = UiManager::TimerColor(c.seconds, 10);
    EXPECT_EQ(col, c.yellow ? engine::Color::FromBytes(255, 235, 4) : engine::Color::FromBytes(255, 255, 255))
        << c.seconds;
  }
  const int base = hud->baseFontSize;
  // With a base size of zero the pulse could not be told from the resting size, and the checks
  // below would mean nothing.
  ASSERT_GT(base, 0);
  hud->UpdateTimerText(11);
  EXPECT_EQ(hud->timer->text(), "00:11");
  // Above the limit the text changes without starting a pulse, so there is no routine and the size
  // stays at the base.
  EXPECT_FALSE(hud->fontAnimRoutine);
  EXPECT_EQ(hud->timer->fontSize(), base);
  hud->UpdateTimerText(10);
  EXPECT_EQ(hud->timer->text(), "00:10");
  EXPECT_EQ(hud->timer->color(), engine::Color::FromBytes(255, 235, 4));
  // The pulse starts at 1.2 x base and takes its first step at once.
  EXPECT_GT(hud->timer->fontSize(), base);
  // Font sizes are whole numbers, so the upper bound is rounded in the same way: a base of 50
  // would allow at most 60.
  EXPECT_LE(hud->timer->fontSize(), static_cast<int>(std::nearbyint(base * 1.2f)));
  int previous = hud->timer->fontSize();
  bool shrinking = true;
  // Twelve frames are 0.2 s, by which time the pulse must be over. Equal neighbouring sizes are
  // allowed, because rounding to whole sizes can repeat a value from one frame to the next.
  for (int i = 0; i < 12; ++i) {
    h->Step(1);
    shrinking = shrinking && hud->timer->fontSize() <= previous;
    previous = hud->timer->fontSize();
  }
  EXPECT_TRUE(shrinking);
  EXPECT_EQ(hud->timer->fontSize(), base);
  // The handle must be cleared when the pulse ends, not just the size restored.
  EXPECT_FALSE(hud->fontAnimRoutine);
}

TEST_F(HudTest, KumiteCountdownRunsOnRealTimeAndEndsTheLevel) {
  Start();
  // A marker text: it shows whether the mode switch itself writes to the counter.
  hud->enemyCounterText->SetText("7");
  hud->SetKumiteUi(main);
  EXPECT_FALSE(hud->resetButton->activeInHierarchy());
  EXPECT_FALSE(hud->levelUi->gameObject()->activeInHierarchy());
  EXPECT_TRUE(hud->timer->gameObject()->activeInHierarchy());
  EXPECT_TRUE(hud->enemyCounter->activeInHierarchy());
  EXPECT_EQ(hud->timer->text(), "00:30");
  EXPECT_EQ(hud->enemyCounterText->text(), "7");  // unchanged until the first defeat
  // In this mode the counter counts defeats upwards from zero, so three of them give 3 and not 7 -
  // 3.
  for (int i = 0; i < 3; ++i) main->UpdateEnemyCount();
  EXPECT_EQ(hud->enemyCounterText->text(), "3");
  int completed = 0;
  hud->OnCompleted += [&] { ++completed; };
  // Cleared here so that the comparison after the countdown sees only what the end of the
  // countdown reported.
  services->trace.clear();
  engine::Time::timeScale = 0;  // a paused game does not hold the countdown
  // 20 s at 60 Hz with two frames to spare. The countdown goes from 30 to 10, which is also the
  // first yellow second.
  h->Step(60 * 20 + 2);
  EXPECT_EQ(hud->timer->text(), "00:10");
  EXPECT_EQ(hud->timer->color(), engine::Color::FromBytes(255, 235, 4));
  engine::Time::timeScale = 1;
  // Together with the frames above this makes just over 30 s, enough to reach zero but not to get
  // through the pause that follows.
  h->Step(60 * 10);
  EXPECT_EQ(hud->timer->text(), "00:00");
  EXPECT_TRUE(hud->IsCompleted);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(hud->finifshGameObject->activeInHierarchy());
  EXPECT_EQ(services->played.back(), "Lab/finish -6");
  // The exact list shows that the end was reported once and that no new level has started yet.
  EXPECT_EQ(services->trace, (std::vector<std::string>{"GameEnd -"}));
  // 1.5 s, 0.5 s, then the next normal level in normal mode.
  h->Step(Frames(2.f) + 4);
  EXPECT_EQ(LevelName(), "Level_B");
  EXPECT_EQ(hud->levelUi->text(), "Lv 2");
  EXPECT_FALSE(hud->finifshGameObject->activeInHierarchy());
}

TEST_F(HudTest, AModeSwitchStopsARunningCountdown) {
  Start();
  hud->SetKumiteUi(main);
  h->Step(60 * 5);
  // SetNormalUi shows the number as given, so the caller is the one who adds one to the index. The
  // countdown had about 25 s left here, and the 30 s below would run it out if the switch had not
  // stopped it.
  hud->SetNormalUi(main, 4);
  h->Step(60 * 30);
  EXPECT_FALSE(hud->IsCompleted);
  EXPECT_EQ(hud->levelUi->text(), "Lv 4");
}

TEST_F(HudTest, BannerSlidesInOverItsDurationAndHidesLater) {
  Start();
  auto* rt = hud->nextSpesialStageGameObject->GetComponent<engine::RectTransform>();
  // The slide is horizontal only, so the banner has to end at the height it had in the scene.
  const float y = rt->anchoredPosition().y;
  bool done = false;
  // The coroutine reaches its captures through the lambda object, so the lambda is kept in a named
  // variable that outlives every frame stepped below.
  auto run = [&]() -> Task {
    Awaitable banner = hud->PlayNextSpecialStageBannerAsync(0.25f, main->GetCancellationTokenOnDestroy());
    co_await banner;
    done = true;
  };
  run();
  EXPECT_TRUE(hud->nextSpesialStageGameObject->activeInHierarchy());
  // The bound fits a slide that begins at -1500: one 1/60 s step is 1/15 of 0.25 s, or 100 units,
  // which gives -1400.
  EXPECT_LE(rt->anchoredPosition().x, -1399.f);  // the first step runs at once
  // Eight frames are about half of the 0.25 s slide. The ten after them bring the total to 0.3 s,
  // past its end.
  h->Step(8);
  float mid = rt->anchoredPosition().x;
  EXPECT_GT(mid, -1500);
  EXPECT_LT(mid, 0);
  h->Step(10);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 0);
  EXPECT_FLOAT_EQ(rt->anchoredPosition().y, y);
  EXPECT_EQ(services->played.back(), "Lab/announcement -6");
  // The awaited task is finished once the banner is in place. Hiding it happens later, without the
  // caller waiting for it.
  h->Step(Frames(1.2f));
  EXPECT_FALSE(hud->nextSpesialStageGameObject->activeInHierarchy());
}

TEST_F(HudTest, BannerEndsWithACancellationWhenTheTokenIsCancelled) {
  Start();
  CancellationTokenSource cts;
  // Stays empty if the coroutine is never resumed, which would otherwise look the same as a banner
  // still sliding.
  std::string outcome;
  auto run = [&]() -> Task {
    try {
      Awaitable banner = hud->PlayNextSpecialStageBannerAsync(0.25f, cts.Token());
      co_await banner;
      outcome = "done";
    } catch (const OperationCanceledException&) {
      outcome = "cancelled";
    }
  };
  run();
  // Three frames are 0.05 s of the 0.25 s slide, so the cancellation arrives while the banner is
  // still moving.
  h->Step(3);
  cts.Cancel();
  h->Step(3);
  EXPECT_EQ(outcome, "cancelled");
  // Without a banner the task completes at once.
  hud->nextSpesialStageGameObject.Reset();
  // The task has to be complete on return, without a single frame, or a scene without a banner
  // would hold up its caller.
  Task t = hud->PlayNextSpecialStageBannerAsync(0.25f, {});
  EXPECT_TRUE(t.IsCompleted());
}

TEST_F(HudTest, AKumiteGameEndAnnouncesTheSpecialStageThenTriesTheInterstitialThenLoadsIt) {
  held.push_back(FixtureTemplate("Kumite_A"));
  engine::Resources::Add("GameCore/Kumite_A", typeid(engine::Template), held.back());
  // Index 4 plays Level_B, as 4 % 3 = 1. It has to be saved before Start, which reads it.
  engine::Prefs::SetInt("LevelIndex", 4);  // past the scene's first interstitial level
  Start();
  auto kumiteList = std::make_shared<KumiteData>();
  kumiteList->levelList = {"GameCore/Kumite_A"};
  // Assigned once the scene is running, so the first special stage can come only from a later game
  // end.
  main->kumiteData = kumiteList;
  KumiteTest* kumite = nullptr;
  ASSERT_TRUE(MainSystem::TryGetTestUnit<KumiteTest>(kumite));
  engine::GameObject* banner = hud->nextSpesialStageGameObject.get();
  auto* bannerRect = banner->GetComponent<engine::RectTransform>();
  const float bannerY = bannerRect->anchoredPosition().y;

  // What the player sees and what the services are asked, frame by frame, from the level's end
  // to the next level's start.
  auto playEnd = [&]() {
    // Kills the level's enemies and then writes down each event at the frame where it is first
    // seen. The flags keep an event from being listed twice, so the result is a plain sequence to
    // compare.
    std::vector<std::string> seen;
    services->played.clear();
    // The interval and trace records go on growing over the three runs, so each run counts from
    // where they stood at its beginning. The played sounds are cleared instead.
    const size_t attempts = services->intervals.size();
    const auto starts = std::count(services->trace.begin(), services->trace.end(), "GameStart");
    bool shown = false, inPlace = false, asked = false;
    if (!main->currentLevel) return std::vector<std::string>{"no level to end"};
    for (auto* e : main->currentLevel->sceneObject()->GetComponentsInChildren<gametest::GameTestEnemy>()) e->Die();
    for (int f = 0; f < 60 * 10; ++f) {
      h->Step(1);
      // Exactly one announcement is wanted, so a repeated one would be written down as silent too.
      const bool announced = std::count(services->played.begin(), services->played.end(), "Lab/announcement -6") == 1;
      if (!shown && banner->activeInHierarchy()) {
        shown = true;
        seen.push_back(std::string("banner ") + (bannerRect->anchoredPosition().x < -1000 ? "off to the left" : "?") +
                       (announced ? ", announced" : ", silent"));
      }
      // The scene's resting position may equal the target, so this counts only after the banner
      // has been seen elsewhere. The position must match exactly, because the slide has to end on
      // its target and not near it.
      if (shown && !inPlace && banner->activeInHierarchy() &&
          bannerRect->anchoredPosition() == engine::Vec2(0, bannerY)) {
        inPlace = true;
        seen.push_back("banner in place");
      }
      // Within one frame the checks run in the order banner, interstitial, level start, so events
      // that fall together are listed in that order.
      if (!asked && services->intervals.size() > attempts) {
        asked = true;
        seen.push_back("interstitial");
      }
      if (std::count(services->trace.begin(), services->trace.end(), "GameStart") > starts) {
        seen.push_back("level " + LevelName());
        break;
      }
    }
    // If no level starts within ten seconds, the list comes back without a level entry, and the
    // failed comparison shows how far the sequence got.
    return seen;
  };

  // The special stage needs both the On case and a count of 2. The first two rows each lack one of
  // these and go straight to the interstitial and the next normal level.
  struct Case {
    const char* kumiteCase;
    int interstitialCount;
    std::vector<std::string> seen;
    int kumiteIndexAfter;
  };
  // One run through levels 4, 5 and 6 (Level_B, Level_C, Level_A); the special stage comes last.
  const Case cases[] = {
      {"Off", 2, {"interstitial", "level Level_C"}, 0},
      {"On", 1, {"interstitial", "level Level_A"}, 0},
      {"On", 2, {"banner off to the left, announced", "banner in place", "interstitial", "level Kumite_A"}, 1},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.kumiteCase) + ", count " + std::to_string(c.interstitialCount);
    kumite->Assign(c.kumiteCase);
    // Set afresh for each run, so that no case depends on what the one before left in the
    // services.
    services->count = c.interstitialCount;
    services->timer = 1000;
    EXPECT_EQ(playEnd(), c.seen) << what;
    EXPECT_EQ(main->kumiteIndex, c.kumiteIndexAfter) << what;
    // The saved value is checked beside the one in memory, so that a restart of the game would go
    // on from the same place.
    EXPECT_EQ(MainSystem::SavedKumiteIndex(), c.kumiteIndexAfter) << what;
  }
  // The special stage plays in kumite mode and keeps the normal level it interrupted.
  EXPECT_EQ(main->CurrentLevelIndex, 6);
  // The runs started at 4 and advanced to 5 and then 6. The third one went to the special stage
  // instead, so the normal index stays at 6 while the kumite index goes from 0 to 1.
  EXPECT_EQ(MainSystem::SavedLevelIndex(), 6);
  EXPECT_TRUE(hud->timer->gameObject()->activeInHierarchy());
  EXPECT_EQ(hud->timer->text(), "00:30");
  EXPECT_FALSE(hud->resetButton->activeInHierarchy());
  EXPECT_FALSE(hud->levelUi->gameObject()->activeInHierarchy());
  EXPECT_FALSE(banner->activeInHierarchy());
}

TEST_F(HudTest, SettingsWindowPausesPopsUpTogglesAndCloses) {
  Start();
  Click(hud->settingButton.get());
  EXPECT_TRUE(hud->IsOpeningSettingWindow());
  EXPECT_TRUE(main->IsOpenSettingUi());
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 0);
  UiSettingWindow* w = Window();
  ASSERT_NE(w, nullptr);
  float peak = 0;
  // The pop-up overshoots for a few frames only, so its largest scale is sampled on every frame.
  // Game time stands still here, so the animation has to run on real time to move at all.
  for (int i = 0; i < 20; ++i) {
    peak = std::max(peak, w->root->localScale().x);
    h->Step(1);
  }
  EXPECT_GT(peak, 1.05f);
  EXPECT_LT(peak, 1.15f);
  // An exact comparison: the pop-up must settle on 1 and not merely come close to it.
  EXPECT_EQ(w->root->localScale().x, 1.f);
  EXPECT_TRUE(w->IsOpen());
  engine::Text* soundText = w->soundButton->_text.get();
  engine::Text* vibText = w->vibrationButton->_text.get();
  EXPECT_EQ(soundText->text(), "Sound: On");
  EXPECT_EQ(vibText->text(), "Vibration: On");
  EXPECT_EQ(w->soundButton->_iconImage->sprite(), w->soundButton->_onSprite);

  // Sound off: no feedback; on again: the cannon shot at -12 dB.
  services->played.clear();
  Click(w->soundButton->gameObject());
  EXPECT_FALSE(services->sound);
  EXPECT_EQ(soundText->text(), "Sound: Off");
  EXPECT_EQ(w->soundButton->_iconImage->sprite(), w->soundButton->_offSprite);
  EXPECT_TRUE(services->played.empty());
  Click(w->soundButton->gameObject());
  EXPECT_TRUE(services->sound);
  // The whole list is compared, so switching on plays one sound and no other.
  EXPECT_EQ(services->played, (std::vector<std::string>{"Lab/cannon-shot -12"}));
  // Vibration off: nothing; on: one pulse.
  Click(w->vibrationButton->gameObject());
  EXPECT_EQ(vibText->text(), "Vibration: Off");
  // Still zero after switching off. Only switching on gives the pulse as feedback.
  EXPECT_EQ(services->vibrations, 0);
  Click(w->vibrationButton->gameObject());
  EXPECT_EQ(services->vibrations, 1);
  EXPECT_EQ(vibText->text(), "Vibration: On");
  // Credits unfold, a toggle folds them.
  auto* credit = w->creditButton.get();
  EXPECT_EQ(credit->GetComponent<engine::RectTransform>()->size(), engine::Vec2(800, 100));
  Click(credit->gameObject());
  EXPECT_TRUE(credit->IsShown());
  // Unfolding changes the height from 100 to 300 and leaves the width alone.
  EXPECT_EQ(credit->GetComponent<engine::RectTransform>()->size(), engine::Vec2(800, 300));
  // Folding is a side effect of using another control, so this click also switches vibration off
  // again.
  Click(w->vibrationButton->gameObject());
  EXPECT_FALSE(credit->IsShown());
  EXPECT_EQ(credit->GetComponent<engine::RectTransform>()->size(), engine::Vec2(800, 100));
  // The game stayed paused throughout; close resumes it.
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 0);
  Click(w->closeButton->gameObject());
  // Closing takes effect before the window object goes away, so a few more frames are needed until
  // none can be found.
  h->Step(2);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_FALSE(hud->IsOpeningSettingWindow());
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1);
}

TEST_F(HudTest, EscapeOpensTheSettingsWhenNothingIsOpenAndClosesThem) {
  Start();
  h->Key("Escape");
  h->Step(2);
  EXPECT_TRUE(hud->IsOpeningSettingWindow());
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 0) << "the settings pause the game";
  // Pressed again while the window still pops up: it waits, rather than opening a second one.
  h->Key("Escape");
  h->Step(2);
  // Enough frames for the pop-up to end. If the second press had closed the window, it would be
  // missing or not open below.
  h->Step(20);
  UiSettingWindow* w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->IsOpen());
  h->Key("Escape");
  h->Step(4);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_FALSE(hud->IsOpeningSettingWindow());
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1);
  // Closed, the next Esc opens them again.
  h->Key("Escape");
  // Two frames to open and twenty for the pop-up, the same waits as for the first window.
  h->Step(22);
  ASSERT_NE(Window(), nullptr);
  EXPECT_TRUE(Window()->IsOpen());
}

TEST_F(HudTest, CloseAndToggleInOneFrameAppliesTheToggleThenCloses) {
  Start();
  main->OpenSettingUi();
  h->Step(20);
  UiSettingWindow* w = Window();
  ASSERT_NE(w, nullptr);
  // The flags are set just before the frame, so the window meets both in one update. Two Click
  // calls could not do this, as each takes frames of its own.
  h->beforeFrame = [&] {
    w->closeButton->justClicked = true;
    w->soundButton->justClicked = true;
  };
  h->Step(1);
  // The hook has to go before the next frame: it would press both buttons again, and it holds a
  // pointer into a window that is about to be destroyed.
  h->beforeFrame = nullptr;
  EXPECT_FALSE(services->sound);
  // One frame after the press the window is already closed but still exists. Two frames later it
  // is gone.
  EXPECT_FALSE(w->IsOpen());
  EXPECT_NE(Window(), nullptr);
  h->Step(2);
  EXPECT_EQ(Window(), nullptr);
}

TEST_F(HudTest, WithoutPlayersTheTogglesShowOffAndDoNothing) {
  // The services pointer stays null in this test, so the result is read from the button texts
  // alone.
  Start(true, /*withServices*/ false);
  main->OpenSettingUi();
  h->Step(20);
  UiSettingWindow* w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->soundButton->_text->text(), "Sound: Off");
  EXPECT_EQ(w->vibrationButton->_text->text(), "Vibration: Off");
  Click(w->soundButton->gameObject());
  Click(w->vibrationButton->gameObject());
  EXPECT_EQ(w->soundButton->_text->text(), "Sound: Off");
  EXPECT_EQ(w->vibrationButton->_text->text(), "Vibration: Off");
  // The window must survive clicks that have nothing to act on, and stay usable.
  EXPECT_TRUE(w->IsOpen());
}

TEST_F(HudTest, ClosingDuringAHitStopResumesAtFullSpeed) {
  Start();
  main->EmitHitStop(0.5f);
  // The hit stop has to be running before the settings open, so that the pause falls inside the
  // slow motion.
  h->Step(2);
  main->OpenSettingUi();
  h->Step(20);
  UiSettingWindow* w = Window();
  ASSERT_NE(w, nullptr);
  w->closeButton->justClicked = true;
  h->Step(3);
  // Closing sets the full speed. Restoring the speed found on opening would bring back the slowed
  // value.
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1);
  // The end of the hit stop writes no other speed either. The wait is limited to 120 frames, or 2
  // s.
  h->StepUntil([] { return !MainSystem::isInSlowMotion; }, 120);
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1);
}

TEST_F(HudTest, SettingsAreBlockedDuringAGameEndAndLevelsPauseWhileOpen) {
  Start();
  // The level clock and the link manager belong to LocalLevel, so the general level type is not
  // enough here.
  auto* level = dynamic_cast<LocalLevel*>(main->currentLevel.get());
  ASSERT_NE(level, nullptr);
  // The fixture level has no link manager: give it one that records the touches it is handed.
  auto* gum = h->world().CreateObject("Gum", level->transform())->AddComponent<GumManagerBase>();
  level->gumManager.Reset(gum);
  int touches = 0;
  // The two flags describe a single frame, so they have to be read after each one. This is why
  // Click takes a callback: reading after the whole click would miss the press.
  auto countTouches = [&] { touches += int(gum->IsTouchStartFrame) + int(gum->IsTouchEndFrame); };
  main->OpenSettingUi();
  h->Step(3);
  // Read once the window has opened, so that only frames of the pause are compared.
  float t = level->LevelCurrentTime;
  h->Step(30);
  EXPECT_FLOAT_EQ(level->LevelCurrentTime, t);
  // Clicks inside the open window work the window and never reach the link manager as a touch.
  UiSettingWindow* w = Window();
  ASSERT_NE(w, nullptr);
  Click(w->soundButton->gameObject(), countTouches);
  Click(w->vibrationButton->gameObject(), countTouches);
  // Both settings did change, which shows that the clicks landed. Otherwise zero touches could
  // simply mean that the buttons were missed.
  EXPECT_FALSE(services->sound);
  EXPECT_FALSE(services->vibration);
  EXPECT_EQ(touches, 0);
  w->closeButton->justClicked = true;
  h->Step(3);
  // Closed, a press and a release are touches of the link manager again.
  h->Down({0.5f, 0.5f});
  h->Step(1);
  countTouches();
  h->Up({0.5f, 0.5f});
  h->Step(1);
  countTouches();
  // One start and one end. This also shows that the counting works, which gives the zero above its
  // meaning.
  EXPECT_EQ(touches, 2);
  // With its enemies dead the level is ending, and the four frames below stay well inside the 2 s
  // before the next one loads. A request to open the settings in that time must be ignored.
  for (auto* e : main->currentLevel->sceneObject()->GetComponentsInChildren<gametest::GameTestEnemy>()) e->Die();
  h->Step(2);
  main->OpenSettingUi();
  h->Step(2);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_FALSE(hud->IsOpeningSettingWindow());
}

TEST_F(HudTest, CompletionPresentationPlaysBeforeTheNextLevel) {
  Start();
  auto* director = main->completePlayableDirector.get();
  ASSERT_NE(director, nullptr);
  EXPECT_FALSE(director->gameObject()->activeSelf());
  for (auto* e : main->currentLevel->sceneObject()->GetComponentsInChildren<gametest::GameTestEnemy>()) e->Die();
  // 15 frames are 0.25 s, early enough that the presentation is still playing and the old level
  // still stands.
  h->Step(15);
  EXPECT_TRUE(director->gameObject()->activeInHierarchy());
  EXPECT_TRUE(director->isPlaying());
  EXPECT_EQ(services->played.back(), "Lab/completed -6");
  // Shows that the timeline really moves the scene's badge, and not only that the director says it
  // is playing.
  float badge = Find("HUD/Complete/Badge")->transform()->localScale().x;
  EXPECT_GT(badge, 0.5f);
  EXPECT_EQ(LevelName(), "Level_A");
  // About 1.5 s of presentation, 0.5 s, then the next level with the presentation hidden.
  h->Step(Frames(1.5f + 0.5f) + 4);
  EXPECT_EQ(LevelName(), "Level_B");
  EXPECT_FALSE(director->gameObject()->activeSelf());
  // Rewound to zero, so the next completion plays from its beginning.
  EXPECT_DOUBLE_EQ(director->time(), 0);
}

// A level missing from content shows the error panel; the level then appears (a content fix),
// so the panel's answer can load it.
engine::GameObject* HudTest::ShowMissingLevel() {
  // Load and not Start, because the list with the missing level has to be in place before the
  // first frame tries to load it.
  Load(/*fixtureLevels*/ false);
  auto list = std::make_shared<LevelMasterData>();
  list->leveList = {"GameCore/Level_Missing"};
  main->levelMasterData = list;
  h->Step(4);
  engine::GameObject* panel = hud->levelErrorPanel.get();
  // Returns null rather than asserting, since a fatal gtest assertion can only be used in a
  // function that returns void. The callers check the result.
  if (!panel || !panel->activeInHierarchy()) return nullptr;
  // Registered only after the load has failed. The content is that of Level_C under the missing
  // path, so a successful retry shows up as the level name Level_C.
  held.push_back(FixtureTemplate("Level_C"));
  engine::Resources::Add("GameCore/Level_Missing", typeid(engine::Template), held.back());
  return panel;
}

TEST_F(HudTest, ALevelThatCannotLoadShowsAnErrorPanelWithRetry) {
  engine::GameObject* panel = ShowMissingLevel();
  ASSERT_NE(panel, nullptr);
  std::string text = hud->levelErrorText->text();
  // The message uses the player's number, index 0 plus one, together with the path that failed.
  EXPECT_NE(text.find("Lv 1 could not be loaded"), std::string::npos) << text;
  EXPECT_NE(text.find("GameCore/Level_Missing"), std::string::npos) << text;
  EXPECT_EQ(main->currentLevel, nullptr);
  Click(hud->levelErrorRetryButton->gameObject());
  h->Step(4);
  EXPECT_FALSE(panel->activeInHierarchy());
  EXPECT_EQ(LevelName(), "Level_C");
  // The retry loads the same index again, so the label still says level 1.
  EXPECT_EQ(hud->levelUi->text(), "Lv 1");
}

// Esc answers the error panel as its one button does, rather than opening the settings over it.
TEST_F(HudTest, EscapeOnTheLoadErrorPanelRetries) {
  engine::GameObject* panel = ShowMissingLevel();
  ASSERT_NE(panel, nullptr);
  h->Key("Escape");
  h->Step(4);
  EXPECT_FALSE(panel->activeInHierarchy());
  // Had Esc gone to the settings, the panel could still have closed for some other reason, so both
  // outcomes are checked.
  EXPECT_FALSE(hud->IsOpeningSettingWindow());
  EXPECT_EQ(LevelName(), "Level_C");
}

TEST_F(HudTest, SafeAreaKeepsTheTopBarBelowANotch) {
  // Set before Start, so the layout sees it from its first frame. The area is 900 of 960 pixels
  // high from the bottom, which leaves 60 at the top and puts the upper anchor at 0.9375.
  h->controls().SetSafeArea({0, 0, 540, 900});
  Start();
  auto* rt = Find("HUD/SafeArea")->GetComponent<engine::RectTransform>();
  EXPECT_NEAR(rt->anchorMax().y, 900.f / 960.f, 1e-5);
  EXPECT_EQ(rt->anchorMin(), engine::Vec2(0, 0));
  engine::Vec3 c[4];
  hud->settingButton->GetComponent<engine::RectTransform>()->GetWorldCorners(c);
  // Corner 1 is the upper left one, so the button's top edge must lie below the notch. Half a
  // pixel is allowed for rounding.
  EXPECT_LE(c[1].y, 900.5f);
  // An empty safe area falls back to the full screen. Dividing its zero size by the screen would
  // collapse the HUD to a point.
  EXPECT_EQ(HudSafeArea::Anchors(0, 0, 0, 0, {540, 960}), engine::Vec4(0, 0, 1, 1));
}

// Needs neither the main scene nor the HudTest fixture: the overlay is put together in code and
// runs on a bare harness.
TEST(TutorialUiTest, FirstTouchHidesTheOverlayAndStopsTheHand) {
  Harness h;
  engine::GameObject* go = h.world().CreateObject("Tutorial");
  auto* group = go->AddComponent<engine::CanvasGroup>();
  engine::GameObject* handGo = h.world().CreateObject("Hand", go->transform());
  auto* handImage = handGo->AddComponent<engine::Image>();
  auto* tutorial = go->AddComponent<TutorialUI>();
  tutorial->hand.Reset(engine::EnsureRectTransform(handGo));
  // Two samples, after 10 and after 40 frames, show that the hand moves by itself once the scene
  // has started.
  h.Step(10);
  engine::Vec2 early = tutorial->hand->anchoredPosition();
  h.Step(30);
  engine::Vec2 moving = tutorial->hand->anchoredPosition();
  EXPECT_NE(early, moving);
  EXPECT_TRUE(tutorial->IsShowing());
  EXPECT_TRUE(tutorial->IsPlaying());
  EXPECT_LT(handImage->color().a, 1.f);
  tutorial->HandleTouchStart();
  // The overlay is hidden through its group's alpha.
  EXPECT_FLOAT_EQ(group->alpha, 0);
  EXPECT_FALSE(tutorial->IsPlaying());
  h.Step(20);
  // Compared with the position just before the touch, so the hand has to stop where it was,
  // neither finishing its stroke nor jumping back.
  EXPECT_EQ(tutorial->hand->anchoredPosition(), moving);
}
