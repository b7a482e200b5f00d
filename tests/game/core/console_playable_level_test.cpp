// The console overlay, the playable level and a level table without data.
#include "engine/ui/ui.h"
#include "game/ui/tutorial_ui.h"
#include "tests/game/core/game_test_support.h"

using namespace Moldwork;
using engine::testing::Harness;

// Repeated calls must hand back the same component on the same object, so the test also counts the
// objects named "Console" in the world; a second one would mean the lookup had failed and built
// another.
TEST(ConsoleTest, SingletonCreatesOneObjectNamedConsole) {
  Harness h;
  Console* c = Console::Singleton();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->gameObject()->name(), "Console");
  EXPECT_EQ(Console::Singleton(), c);
  int consoles = 0;
  h.world().VisitAll(true, [&](const engine::GameObject& g) {
    consoles += g.name() == "Console";
    return true;
  });
  EXPECT_EQ(consoles, 1);
  EXPECT_TRUE(c->IsActive());
  c->Log("x");
  c->NamedLog("fps", "60");
}

TEST(PlayableLevelTest, SetsItselfUpCompletesWithoutAMainSystemAndHandsTheFirstTouchToTheTutorial) {
  gametest::ResetGlobals();
  Harness h;
  engine::GameObject* root = h.world().CreateObject("Playable");
  auto* level = root->AddComponent<PlayableLevel>();
  auto* gum = h.world().CreateObject("Gum", root->transform())->AddComponent<GumManagerBase>();
  auto* e1 = h.world().CreateObject("E1", root->transform())->AddComponent<gametest::GameTestEnemy>();
  auto* e2 = h.world().CreateObject("E2", root->transform())->AddComponent<gametest::GameTestEnemy>();
  engine::GameObject* tut = h.world().CreateObject("Tutorial");
  auto* group = tut->AddComponent<engine::CanvasGroup>();
  auto* tutorial = tut->AddComponent<TutorialUI>();
  level->tutorialUI.Reset(tutorial);
  // The steps let the level set itself up before any input; it finds the gum manager and both
  // enemies among its own children, which is why they are created under root.
  h.Step(2);
  EXPECT_EQ(level->CompleteConditionCount, 2);
  EXPECT_EQ(level->gumManager.get(), gum);
  h.Down({0.3f, 0.3f});
  h.Step(1);
  EXPECT_TRUE(gum->IsTouchStartFrame);
  // The touch is given as a fraction of the screen, so 0.3 of a 540 wide screen is about x = 162,
  // checked to within one pixel.
  EXPECT_NEAR(gum->CurrentMousePosition.x, 0.3f * 540, 1);
  EXPECT_FLOAT_EQ(group->alpha, 0);
  h.Up({0.3f, 0.3f});
  h.Step(1);
  EXPECT_TRUE(gum->IsTouchEndFrame);
  EXPECT_FALSE(gum->IsTouchStartFrame);
  // Each Die completes one condition. With two counted, the first leaves the level running and the
  // second finishes it, although the world holds no main system to report to.
  e1->Die();
  EXPECT_FALSE(level->IsFinished);
  e2->Die();
  EXPECT_TRUE(level->IsFinished);
}

TEST(LevelTableTestMissingData, LeavesTheScenesLevelListWithAWarning) {
  gametest::ResetGlobals();
  Harness h;
  gametest::MainScene s;
  s.Build(h.world());
  // Kept so that the end of the test can tell whether the scene's own list is still in place.
  auto sceneList = s.main->levelMasterData;
  engine::GameObject* ab = h.world().CreateObject("AbTests", s.root->transform());
  auto* manager = ab->AddComponent<AbTestManager>();
  auto* table = ab->AddComponent<LevelTableTest>();  // no items: no data for any case
  manager->units.push_back({"LevelTable", engine::Ref<IAbTestUnit>(table)});
  s.main->abTestManager.Reset(manager);
  // The assignment runs inside the services' HandleSetup, while the main system is starting up and
  // before a level is checked.
  s.services->onSetup = [&] {
    manager->Init();
    // No value list is passed, and the table still ends up looking for case V12_E, as the log
    // shows.
    manager->Assign(Corvel::HyperCasual::AbTestValueList(nullptr));
  };
  gametest::LogCapture log;
  h.Step(4);
  EXPECT_TRUE(log.Has("[LevelTableTest] Not found data for V12_E"));
  EXPECT_TRUE(log.Has("LevelTableTest has no level table"));
  EXPECT_FALSE(log.Has("test: "));
  EXPECT_EQ(s.main->levelMasterData, sceneList);
  EXPECT_EQ(s.LevelName(), "Level_A");
}
