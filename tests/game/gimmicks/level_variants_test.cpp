// Level variants and item spawns under a real main system: a normal level hands itself to its
// season slots, which show the entry of the player's pass through the level list; the lite switch
// counts only a condition that can fire; the no-walk flag of a real figure holds while any part
// of it is inside; the spawner drops its item on time, or when a lever tips.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/physics/collider.h"
#include "game/core/level.h"
#include "game/core/level_data.h"
#include "game/core/randomize.h"
#include "tests/game/gimmicks/props_fixture.h"

using namespace engine;
using Moldwork::MainSystem;

namespace {

// A completion condition that fires when told to.
class Flag : public Behaviour, public Moldwork::ILevelCompleteCondition {
 public:
  Moldwork::Event<>& OnComplete() override { return onComplete; }
  Moldwork::Event<> onComplete;
};

struct Variants : propstest::Stage {
  static constexpr const char* ENTRY_NAMES[] = {"Point", "GoalStar", "Preview"};
  MainSystem* main = nullptr;

  void SetUp() override {
    propstest::Stage::SetUp();
    main = MainSystem::Singleton();
    auto* resources = mainRoot->AddComponent<Moldwork::ResourceManager>();
    resources->prefabsList = std::make_shared<Moldwork::ResourceList>();
    resources->prefabsList->list = {{"PrefabsBombLocal", "Prefabs/Gum/Point"},
                                    {"PrefabsCannonLocal", "Local/Resources/Art/GoalStar"},
                                    {"PrefabsConductorBallLocal", "Prefabs/Gum/Preview"}};
    main->resourceManager.Reset(resources);
    main->levelMasterData = std::make_shared<Moldwork::LevelMasterData>();
    main->levelMasterData->leveList = {"Level_001", "Level_002", "Level_003"};
  }

  // A normal level holding one slot with the three entries, set up as the main system does.
  SeasonObject* LevelWithSlot(const std::string& slotFields, int loopCount) {
    main->CurrentLevelIndex = loopCount * 3 + 1;
    GameObject* g = Make(R"({"name": "Level", "components": [{"type": "LocalLevel"}], "children": [
        {"name": "Slot", "position": [2, 1, 0], "components": [{"type": "SeasonObject", "list": [0, 1, 2], "uniformScale": 1.5)" +
                         slotFields + "}]}]}");
    g->GetComponent<Moldwork::LocalLevel>()->Init(main);
    return g->GetComponentInChildren<SeasonObject>();
  }
  static std::string Shown(const SeasonObject* slot) { return slot->current ? slot->current->name() : "nothing"; }
};

}  // namespace

// The entry follows the pass through the level list; entry 0 is always first, and may mean
// "nothing".
TEST_F(Variants, ASlotShowsTheEntryOfThePlayersPassThroughTheLevels) {
  struct Case {
    const char* fields;
    int loopCount;
    const char* shown;
  } cases[] = {{R"(, "mode": "Loop")", 4, "GoalStar"},
               {R"(, "mode": "Sequential")", 4, "Preview"},
               {R"(, "mode": "Loop")", 2, "Preview"},
               {R"(, "mode": "Random")", 0, "Point"},
               {R"(, "mode": "Loop", "isFirstNoInstantiate": true)", 3, "nothing"},
               {R"(, "mode": "Loop", "isFirstNoInstantiate": true)", 0, "nothing"},
               {R"(, "mode": "Loop", "isFirstNoInstantiate": true)", 1, "GoalStar"}};
  for (const Case& c : cases) {
    SeasonObject* slot = LevelWithSlot(c.fields, c.loopCount);
    ASSERT_TRUE(slot->level) << "the level hands itself to its slot";
    EXPECT_EQ(Shown(slot), c.shown) << c.fields << " at pass " << c.loopCount;
    if (slot->current) {
      EXPECT_NEAR(glm::distance(slot->current->transform()->position(), Vec3(2, 1, 0)), 0.f, 1e-5f);
      EXPECT_NEAR(slot->current->transform()->localScale().x, 1.5f, 1e-6f);
    }
    Destroy(slot->level->gameObject());
    h->Step(1);
  }
}

// The draw is the level's seeded one: a probability equal to the drawn value shows the object, a
// hair below it does not; Next() moves on to the following entry.
TEST_F(Variants, ASlotsChanceIsTheLevelsSeededDraw) {
  Moldwork::Randomize probe(3 * 1 + 1);
  const float r = probe.Value();
  for (auto [probability, shows] : {std::pair{r, true}, {r - 0.01f, false}}) {
    SeasonObject* slot = LevelWithSlot(R"(, "instantiateProbability": )" + fmt::format("{}", probability), 1);
    EXPECT_EQ(slot->current != nullptr, shows) << probability;
    Destroy(slot->level->gameObject());
    h->Step(1);
  }
  SeasonObject* slot = LevelWithSlot("", 1);
  EXPECT_EQ(Shown(slot), "GoalStar");
  Ref<GameObject> first = slot->current;
  slot->Next();
  h->Step(1);
  EXPECT_FALSE(first);
  EXPECT_EQ(Shown(slot), "Preview");
}

// Without the lite test the common enemies play; the condition handed over is one that can fire
// (an enemy left switched off in the version is passed by), counted once, so the level completes.
TEST_F(Variants, TheLiteSwitchShowsOneVersionAndCountsOnlyAConditionThatCanFire) {
  World& w = h->world();
  GameObject* root = w.CreateObject("Level");
  auto* level = root->AddComponent<Moldwork::LocalLevel>();
  auto* sw = w.CreateObject("Switch", root->transform())->AddComponent<FragileSwitch>();
  GameObject* common = w.CreateObject("Common", root->transform());
  GameObject* asleep = w.CreateObject("Asleep", common->transform());
  asleep->AddComponent<Flag>();
  asleep->SetActive(false);
  auto* awake = w.CreateObject("Awake", common->transform())->AddComponent<Flag>();
  GameObject* lite = w.CreateObject("Lite", root->transform());
  auto* liteFlag = lite->AddComponent<Flag>();
  sw->common.Reset(common);
  sw->lite.Reset(lite);
  h->Step(1);
  level->Init(main);
  EXPECT_TRUE(common->activeInHierarchy());
  EXPECT_FALSE(lite->activeInHierarchy());
  EXPECT_EQ(level->CompleteConditionCount, 1) << "handed over by the switch and gathered by the set-up, it counts once";
  liteFlag->onComplete.Invoke();
  EXPECT_FALSE(level->IsFinished);
  awake->onComplete.Invoke();
  EXPECT_TRUE(level->IsFinished);
}

// A real figure stays stopped while any of its colliders is inside the zone.
TEST_F(Variants, ANoWalkZoneHoldsAFigureUntilItsLastPartHasLeft) {
  GameObject* figure = Make(R"({"template": "Prefabs/Characters/Humanoid_Brawler"})");
  auto* ragdoll = figure->GetComponentInChildren<FragileRagdoll>();
  ASSERT_NE(ragdoll, nullptr);
  auto colliders = figure->GetComponentsInChildren<Collider>();
  ASSERT_GE(colliders.size(), 2u);
  Collider* foot = colliders.front();
  Collider* body = colliders.back();
  ASSERT_NE(foot->attachedRigidbody(), nullptr);
  auto* zone = h->world().CreateObject("Zone")->AddComponent<ProhibitedArea>();
  zone->HandleTriggerEnter(body);
  zone->HandleTriggerEnter(foot);
  EXPECT_TRUE(ragdoll->IsProhibitedArea);
  zone->HandleTriggerExit(foot);
  EXPECT_TRUE(ragdoll->IsProhibitedArea) << "its body is still inside";
  zone->HandleTriggerExit(body);
  EXPECT_FALSE(ragdoll->IsProhibitedArea);
  EXPECT_EQ(zone->InsideCount(ragdoll), 0);
  zone->HandleTriggerExit(body);  // a stray exit neither goes negative nor sets anything
  zone->HandleTriggerEnter(foot);
  EXPECT_TRUE(ragdoll->IsProhibitedArea);
}

// The item drops in after ApeearSeconds of game time at three times its size; a spawner that
// waits for a call drops it when the lever it is wired to tips, and one destroyed while waiting
// drops nothing.
TEST_F(Variants, TheSpawnerDropsItsItemOnTimeOrWhenALeverTips) {
  GameObject* timed = Make(R"({"name": "Timed", "position": [1, 2, 0], "components": [
      {"type": "ItemSpawnManager", "itemPrefab": "Prefabs/Gum/Point"}]})");
  GameObject* gone = Make(R"({"name": "Gone", "components": [
      {"type": "ItemSpawnManager", "itemPrefab": "Prefabs/Gum/Point", "ApeearSeconds": 1}]})");
  GameObject* rig = Make(R"({"name": "Rig", "children": [{"name": "Arm", "id": "arm"},
      {"name": "Spawner", "id": "spawner", "components": [{"type": "ItemSpawnManager", "id": "spawn",
          "itemPrefab": "Prefabs/Gum/Point", "ApeearSeconds": -1}]}],
      "components": [{"type": "Lever", "rotObject": "#arm", "onDown": ["#spawn"]}]})");
  h->Step(30);
  Destroy(gone);
  h->Step(840);  // 14.5 s
  EXPECT_EQ(timed->transform()->childCount(), 0);
  h->Step(40);  // 15.2 s
  ASSERT_EQ(timed->transform()->childCount(), 1);
  Transform* item = timed->transform()->GetChild(0);
  EXPECT_EQ(item->gameObject()->name(), "Point");
  EXPECT_NEAR(glm::distance(item->position(), Vec3(1, 2, 0)), 0.f, 1e-5f);
  EXPECT_NEAR(item->localScale().x, 3.f, 1e-5f);
  Transform* spawner = rig->transform()->Find("Spawner");
  EXPECT_EQ(spawner->childCount(), 0) << "waits for its call";
  rig->transform()->Find("Arm")->SetLocalEulerAngles({40, 0, 0});
  h->Step(1);
  EXPECT_EQ(spawner->childCount(), 1);
}
