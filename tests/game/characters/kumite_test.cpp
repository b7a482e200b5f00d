// The kumite level and its spawn points, with the real enemy templates under a real main system.
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "game/abtests/abtests.h"
#include "game/core/run_stats.h"
#include "game/links/links.h"
#include "tests/game/characters/ragdoll_fixture.h"

using namespace chartest;
using engine::Vec2;
using Moldwork::LocalKumiteLevel;

namespace {

// The HUD as the level cycle drives it: counts defeats and can claim the settings window is open.
class CountingHud : public engine::Behaviour, public Moldwork::IHud {
 public:
  int defeats = 0;
  bool settingsOpen = false;
  void SetNormalUi(Moldwork::MainSystem*, int) override {}
  void SetKumiteUi(Moldwork::MainSystem*) override {}
  void UpdateEnemyCount() override { defeats += 1; }
  void ShowEnemiesLeft(int) override {}
  Moldwork::Task PlayNextSpecialStageBannerAsync(float, Moldwork::CancellationToken) override { return {}; }
  void OpenSettingWindow(Moldwork::IVibrationPlayer*, Moldwork::ISoundPlayer*) override {}
  bool IsOpeningSettingWindow() const override { return settingsOpen; }
  void ShowLevelLoadError(const std::string&, const std::string&, std::function<void()>) override {}
  const char* TypeName() const override { return "CountingHud"; }
};

// A link manager that only keeps what the level writes into it.
class TouchRecorder : public Moldwork::GumManagerBase {
 public:
  int starts = 0;
  void LateUpdate() override {
    if (IsTouchStartFrame) starts += 1;
    IsTouchStartFrame = IsTouchEndFrame = false;
  }
  const char* TypeName() const override { return "TouchRecorder"; }
};

class Kumite : public Ragdolls {
 protected:
  void SetUp() override {
    Ragdolls::SetUp();
    engine::ComponentRegistry::Register<TouchRecorder>("TouchRecorder");
    RegisterGameLinksComponents();  // the shipped stages' link manager
    Moldwork::ResetRunStats();
    main = MakeMainSystem();
    hud = main->gameObject()->AddComponent<CountingHud>();
    main->uiManager.Reset(hud);
    engine::GameObject* cam = Make("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition(Vec3(0, 2, -30));
    cam->AddComponent<engine::Camera>();
  }

  // A kumite level with the given spawn points (EnemySpawnManager fields each), started by Init.
  LocalKumiteLevel* MakeLevel(std::vector<engine::Json> spawnPoints, bool initialise = true) {
    engine::Json children = engine::Json::array();
    children.push_back({{"name", "Gum"}, {"components", {{{"type", "TouchRecorder"}}}}});
    for (size_t i = 0; i < spawnPoints.size(); ++i) {
      engine::Json comp = spawnPoints[i];
      comp["type"] = "EnemySpawnManager";
      children.push_back({{"name", "Spawn" + std::to_string(i)},
                          {"position", {4.0 * static_cast<double>(i), 0, 0}},
                          {"components", {comp}}});
    }
    auto t = std::make_shared<engine::Template>();
    t->doc = {{"name", "Kumite"}, {"components", {{{"type", "LocalKumiteLevel"}}}}, {"children", children}};
    t->file = "test";
    engine::GameObject* g = engine::InstantiateOrThrow(t, main->transform());
    auto* level = g->GetComponent<LocalKumiteLevel>();
    main->currentLevel.Reset(level);
    if (initialise) level->Init(main);
    return level;
  }
  static engine::Json Enemy(const std::string& look, engine::Json fields = engine::Json::object()) {
    fields["enemyPrefab"] = "Prefabs/Characters/Humanoid_" + look;
    return fields;
  }
  // The enemies a spawn point brought in, oldest first.
  static std::vector<FragileRagdoll*> Enemies(EnemySpawnManager* s) {
    return s->gameObject()->GetComponentsInChildren<FragileRagdoll>(true);
  }
  // Game seconds until pred holds (at most 20 s of frames); -1 if it never does.
  float SecondsUntil(const std::function<bool()>& pred) {
    const double start = engine::Time::time;
    if (!h->StepUntil(pred, 60 * 20)) return -1;
    return static_cast<float>(engine::Time::time - start);
  }
  void Seconds(float s) {
    const double end = engine::Time::time + s;
    h->StepUntil([end] { return engine::Time::time >= end; }, 60 * 30);
  }

  Moldwork::MainSystem* main = nullptr;
  CountingHud* hud = nullptr;
};

constexpr float kFrame = 1.f / 60;

TEST_F(Kumite, ChainedPaceBringsTheNextEnemyASecondAfterEachDefeatAtTheOffset) {
  LocalKumiteLevel* level = MakeLevel({Enemy("Clerk", {{"nextSpawnPoint", {0, 0, 3}}})});
  ASSERT_EQ(level->spawnManagers.size(), 1u);
  EnemySpawnManager* spawn = level->spawnManagers[0].get();
  ASSERT_EQ(Enemies(spawn).size(), 1u);
  FragileRagdoll* first = Enemies(spawn)[0];
  EXPECT_EQ(first->transform()->position(), spawn->transform()->position());
  EXPECT_EQ(first->reactionName, AnimationType::None);
  EXPECT_FALSE(first->IsKumiteMode());
  EXPECT_NEAR(SecondsUntil([&] { return first->IsKumiteMode(); }), 0.5f, 2 * kFrame);

  // Beaten: counted on the HUD and in the run's numbers, but the level goes on.
  first->HandleDead();
  EXPECT_EQ(hud->defeats, 1);
  EXPECT_EQ(Moldwork::GetRunStats().kumiteDefeated, 1);
  EXPECT_EQ(level->CompleteConditionCount, 0);
  EXPECT_EQ(level->CompletedCount, 0);
  EXPECT_FALSE(level->IsFinished);
  EXPECT_FALSE(main->isBlockRestart) << "a dying enemy started a game end";
  EXPECT_NEAR(SecondsUntil([&] { return spawn->spawnCount == 2; }), 1.f, 2 * kFrame);
  FragileRagdoll* second = Enemies(spawn).back();
  EXPECT_EQ(second->transform()->position(), spawn->transform()->position() + Vec3(0, 0, 3));

  // A second report while a spawn is pending replaces it: one enemy, a second after the later.
  engine::Ref<engine::GameObject> secondRoot(second->gameObject());
  second->HandleDead();
  Seconds(0.5f);
  spawn->OnEnemyDied(secondRoot);
  EXPECT_EQ(hud->defeats, 3);
  EXPECT_NEAR(SecondsUntil([&] { return spawn->spawnCount == 3; }), 1.f, 2 * kFrame);
  Seconds(1.5f);
  EXPECT_EQ(spawn->spawnCount, 3);
  EXPECT_FALSE(main->isBlockRestart);
}

// Timed pace without a start spawn: the first at the spawn point itself, then at the offset,
// whatever happens to them; an interval at or below zero runs at the minimum, with a warning.
TEST_F(Kumite, TimedPaceSpawnsEveryIntervalAndNeverFasterThanTheMinimum) {
  struct Case {
    float interval;
    float period;
    bool warns;
  };
  for (const Case& c : {Case{1.5f, 1.5f, false}, Case{0, 0.5f, true}, Case{-3, 0.5f, true}}) {
    LogLines log;
    LocalKumiteLevel* level = MakeLevel({Enemy("Punk", {{"chainSpawnOnDeath", false},
                                                        {"spawnOnStart", false},
                                                        {"intervalSeconds", c.interval},
                                                        {"nextSpawnPoint", {1, 0, 0}},
                                                        {"destroyAfterDeathSeconds", 0}})});
    EnemySpawnManager* spawn = level->spawnManagers[0].get();
    EXPECT_EQ(log.Count("intervalSeconds"), c.warns ? 1 : 0) << c.interval;
    h->Step();
    EXPECT_EQ(spawn->spawnCount, 0) << c.interval;
    EXPECT_NEAR(SecondsUntil([&] { return spawn->spawnCount == 1; }), c.period - kFrame, 2 * kFrame) << c.interval;
    EXPECT_EQ(Enemies(spawn)[0]->transform()->position(), spawn->transform()->position()) << c.interval;
    Enemies(spawn)[0]->HandleDead();  // a defeat changes nothing in this pace
    EXPECT_NEAR(SecondsUntil([&] { return spawn->spawnCount == 2; }), c.period, 2 * kFrame) << c.interval;
    EXPECT_EQ(Enemies(spawn).back()->transform()->position(), spawn->transform()->position() + Vec3(1, 0, 0));
    EXPECT_EQ(hud->defeats, 1) << c.interval;
    hud->defeats = 0;
    main->currentLevel.Reset();
    engine::Destroy(level->gameObject());
    h->Step();
  }
}

TEST_F(Kumite, AnEnemyBeatenWhilePassiveStillTurnsToFightingWhenTheDelayEnds) {
  LocalKumiteLevel* level = MakeLevel({Enemy("Brawler", {{"kumiteDelay", 1.0}, {"doMoveForward", true}})});
  FragileRagdoll* r = Enemies(level->spawnManagers[0].get())[0];
  Seconds(0.2f);
  r->HandleDead();
  EXPECT_FALSE(r->IsKumiteMode());
  EXPECT_GT(SecondsUntil([&] { return r->IsKumiteMode(); }), 0.5f);
}

// A spawn point disabled when its enemy dies counts and fades it, and brings no other.
TEST_F(Kumite, ADisabledSpawnPointCountsAndFadesItsEnemyButBringsNoMore) {
  LocalKumiteLevel* level = MakeLevel({Enemy("Clerk", {{"destroyAfterDeathSeconds", 0.5}})});
  EnemySpawnManager* spawn = level->spawnManagers[0].get();
  engine::Ref<engine::GameObject> enemy(Enemies(spawn)[0]->gameObject());
  spawn->SetEnabled(false);
  enemy->GetComponent<FragileRagdoll>()->HandleDead();
  EXPECT_EQ(hud->defeats, 1);
  EXPECT_GT(SecondsUntil([&] { return !enemy; }), 2.4f);
  Seconds(1);
  EXPECT_EQ(spawn->spawnCount, 1);
}

TEST_F(Kumite, WithoutATemplateOrARagdollOrAnySpawnPointTheLevelStillRuns) {
  LogLines log;
  auto crate = std::make_shared<engine::Template>();
  crate->doc = {{"name", "Crate"}};
  crate->file = "test";
  LocalKumiteLevel* level = MakeLevel({engine::Json::object(), engine::Json::object()}, false);
  EnemySpawnManager* none = level->gameObject()->transform()->GetChild(1)->GetComponent<EnemySpawnManager>();
  EnemySpawnManager* plain = level->gameObject()->transform()->GetChild(2)->GetComponent<EnemySpawnManager>();
  plain->enemyPrefab = crate;
  level->Init(main);
  EXPECT_EQ(none->spawnCount, 0);
  EXPECT_EQ(none->transform()->childCount(), 0);
  // A spawned thing without a ragdoll counts as spawned, is never reported, and nothing follows.
  EXPECT_EQ(plain->spawnCount, 1);
  EXPECT_EQ(plain->transform()->childCount(), 1);
  EXPECT_EQ(log.Count("Spawned enemy has no FragileRagdoll."), 1);
  EXPECT_EQ(log.lines.size(), 1u) << "a missing template says nothing";
  Seconds(3);
  EXPECT_EQ(plain->spawnCount, 1);

  LocalKumiteLevel* empty = MakeLevel({});
  EXPECT_TRUE(empty->spawnManagers.empty());
  Seconds(1);
  EXPECT_GT(empty->LevelElapsedTime(), 0.9f);
}

// A copy whose root has no FragileRagdollParent still fights, and its fade removes the whole copy.
TEST_F(Kumite, AnEnemyWithoutARootMarkerFightsAndGoesWhole) {
  auto wrapped = std::make_shared<engine::Template>();
  wrapped->doc = {{"name", "Wrapped"}, {"children", {{{"template", "Prefabs/Characters/Humanoid_Punk"}}}}};
  wrapped->file = "test";
  LocalKumiteLevel* level = MakeLevel({{{"destroyAfterDeathSeconds", 0.2}}}, false);
  EnemySpawnManager* spawn = level->gameObject()->transform()->GetChild(1)->GetComponent<EnemySpawnManager>();
  spawn->enemyPrefab = wrapped;
  level->Init(main);
  engine::Ref<engine::GameObject> copy(spawn->transform()->GetChild(0)->gameObject());
  FragileRagdoll* r = Enemies(spawn)[0];
  ASSERT_NE(r->gameObject(), copy.get());
  EXPECT_GT(SecondsUntil([&] { return r->IsKumiteMode(); }), 0.4f);
  r->HandleDead();
  EXPECT_EQ(hud->defeats, 1);
  EXPECT_GT(SecondsUntil([&] { return !copy; }), 2.1f);
}

// Once the countdown's game end has begun nothing more happens in the stage.
TEST_F(Kumite, AfterTheCountdownsGameEndNoTouchSpawnOrCountHappens) {
  LocalKumiteLevel* level = MakeLevel({Enemy("Clerk")});
  auto* gum = level->GetComponentInChildren<TouchRecorder>();
  EnemySpawnManager* spawn = level->spawnManagers[0].get();
  h->Step();
  ASSERT_EQ(level->gumManager.get(), gum);
  main->CallGameEnd(false, 1, true);
  EXPECT_TRUE(level->IsFinished);
  Enemies(spawn)[0]->HandleDead();
  h->Down(Vec2(0.5f, 0.5f));
  h->Step(2);
  h->Up(Vec2(0.5f, 0.5f));
  Seconds(1.3f);  // still inside the 1.5 s wait
  ASSERT_TRUE(level);
  EXPECT_EQ(gum->starts, 0);
  EXPECT_EQ(hud->defeats, 0);
  EXPECT_EQ(spawn->spawnCount, 1);
  EXPECT_EQ(Moldwork::GetRunStats().kumiteDefeated, 0);
}

// The settings window: the stage's time runs on, the touches stay away from the link manager.
TEST_F(Kumite, WhileTheSettingsWindowIsOpenTimeRunsButNoTouchReachesTheLinks) {
  for (bool open : {false, true}) {
    LocalKumiteLevel* level = MakeLevel({});
    auto* gum = level->GetComponentInChildren<TouchRecorder>();
    h->Step();
    hud->settingsOpen = open;
    const float before = level->LevelCurrentTime;
    h->Down(Vec2(0.5f, 0.5f));
    h->Step(2);
    h->Up(Vec2(0.5f, 0.5f));
    h->Step(2);
    EXPECT_GT(level->LevelCurrentTime, before) << open;
    EXPECT_EQ(gum->starts, open ? 0 : 1) << open;
    hud->settingsOpen = false;
    main->currentLevel.Reset();
    engine::Destroy(level->gameObject());
    h->Step();
  }
}

}  // namespace

namespace {

// The shipped stages: each loads as a kumite level outside the normal level list, has a death
// zone below its floor, and every spawn point brings an enemy that stands on the floor in front
// of the camera's view, a later one at an offset.
TEST_F(Kumite, EveryShippedStageBringsStandingEnemiesOverADeathZone) {
  auto stages = engine::Resources::Load<Moldwork::KumiteData>("Data/KumiteData");
  auto levels = engine::Resources::Load<Moldwork::LevelMasterData>("Data/LevelMasterData");
  ASSERT_TRUE(stages && levels);
  ASSERT_GE(stages->Count(), 4);
  // Under the kumite case "On", as the stages play: standing figures fall where there is no ground.
  auto* unit = main->gameObject()->AddComponent<KumiteTest>();
  unit->Assign("On");
  auto* manager = main->gameObject()->AddComponent<AbTestManager>();
  manager->units.push_back({"Kumite", engine::Ref<IAbTestUnit>(unit)});
  main->abTestManager.Reset(manager);
  for (int i = 0; i < stages->Count(); ++i) {
    const std::string path = stages->GetPath(i);
    SCOPED_TRACE(path);
    EXPECT_EQ(std::count(levels->leveList.begin(), levels->leveList.end(), path), 0);
    engine::GameObject* g = engine::InstantiatePath(path, main->transform());
    ASSERT_NE(g, nullptr);
    auto* level = g->GetComponent<LocalKumiteLevel>();
    ASSERT_NE(level, nullptr);
    main->currentLevel.Reset(level);
    level->Init(main);
    ASSERT_FALSE(level->spawnManagers.empty());
    int zones = 0;
    for (auto* t : g->GetComponentsInChildren<engine::Transform>()) zones += t->gameObject()->CompareTag("DeathZone");
    EXPECT_GE(zones, 1);
    h->Step(240);
    for (auto& s : level->spawnManagers) {
      EXPECT_NE(s->nextSpawnPoint, Vec3(0)) << s->name();
      for (FragileRagdoll* r : Enemies(s.get())) {
        EXPECT_TRUE(r->IsAlive) << s->name();
        EXPECT_NEAR(r->transform()->position().y, 0, 0.05f) << s->name();
      }
      EXPECT_GE(s->spawnCount, 1) << s->name();
    }
    main->currentLevel.Reset();
    engine::Destroy(g);
    h->Step();
  }
}

}  // namespace
