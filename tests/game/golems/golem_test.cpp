// The golem templates in a plain world: set-up, release counting and sway, the core's shake and
// burn, the burst, and the cases where a block is freed twice over (link and burst together).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/template.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/gimmicks/gimmicks.h"
#include "game/golems/golems.h"
#include "tests/game/characters/character_fixture.h"

namespace {

using engine::Vec3;

// Spawns golems from templates into a stepped world, links their blocks by hand and checks how
// releases, swaying, the core's shake and the burst follow from one another. Spawn has to come
// first in a test: it builds a golem under a holder, steps once, and stores the pointers and event
// counters that the other helpers and the checks read. Voxel then finds a block by its part's name
// and Link frees it or sets it off. A test that needs several golems destroys the holder and steps
// before it spawns the next.
class Golems : public chartest::CharacterWorld {
 protected:
  void SetUp() override {
    CharacterWorld::SetUp();
    RegisterGameGimmicksComponents();
    RegisterGameGolemsComponents();
    engine::GameObject* ground = Make("Ground");
    ground->transform()->SetPosition(Vec3(0, -0.5f, 0));
    // One unit high and centred at -0.5, so its top is at y = 0.
    ground->AddComponent<engine::BoxCollider>()->SetSize(Vec3(60, 1, 60));
  }
  // A golem template under a holder, with fields of its GolemManager overridden; started.
  GolemManager* Spawn(const std::string& kind, engine::Json fields = engine::Json::object()) {
    auto t = std::make_shared<engine::Template>();
    engine::Json child = {{"template", "Prefabs/Golems/Golem_" + kind}, {"name", kind}};
    if (!fields.empty())
      child["overrides"] = {{{"path", ""}, {"component", "GolemManager"}, {"index", 0}, {"fields", fields}}};
    t->doc = {{"name", "Holder"}, {"children", {child}}};
    t->file = "test";
    holder = engine::InstantiateOrThrow(t);
    h->Step();
    golem = holder->transform()->GetChild(0)->GetComponent<GolemManager>();
    ragdoll = golem->GetComponent<FragileRagdoll>();
    // Both handlers are attached after the first step, so events raised while the golem starts are
    // not counted.
    ragdoll->OnComplete() += [this] { ++completions; };
    golem->onReaction += [this] { ++reactions; };
    return golem;
  }
  // A block is a child of its bone, hence the match on the parent's name. An unknown part fails
  // the test and yields null.
  GolemVoxelManager* Voxel(const std::string& part) const {
    for (auto& v : golem->VoxelManagers())
      if (v && v->transform()->parent()->name() == part) return v.get();
    ADD_FAILURE() << "no block on " << part;
    return nullptr;
  }
  // Calls the handler directly with the block's own body, so no contact has to be simulated.
  static void Link(GolemVoxelManager* v) { v->HandleLinked(v->GetComponent<engine::Rigidbody>(), nullptr); }
  int Swaying() const {
    int n = 0;
    for (auto& v : golem->VoxelManagers()) n += v->IsSwaying();
    return n;
  }
  int GumsSwaying() const {
    int n = 0;
    for (auto& p : golem->JointPairs()) n += p.gum->IsSwaying();
    return n;
  }
  int Released() const {
    int n = 0;
    for (auto& v : golem->VoxelManagers()) n += v->IsReleased();
    return n;
  }

  // The world owns these objects; the pointers hold until the holder is destroyed, and the next
  // Spawn replaces them.
  engine::GameObject* holder = nullptr;
  GolemManager* golem = nullptr;
  FragileRagdoll* ragdoll = nullptr;
  // Spawn does not reset the counters, so they add up over all golems of one test.
  int completions = 0;
  int reactions = 0;
};

// Chest is left out because it is the core and takes another path when linked. The order matters:
// tests link from the front, or from the second entry to spare the head.
const std::vector<std::string> kPlain = {"Head", "UpperArm_L", "LowerLeg_R", "LowerArm_R", "Pelvis"};

TEST_F(Golems, TheRagdollHandsItsPartsToTheGolemAndKeepsTheBlocksOutOfItsOwn) {
  for (const char* kind : {"Small", "Big"}) {
    SCOPED_TRACE(kind);
    Spawn(kind);
    EXPECT_TRUE(ragdoll->IsGolem());
    const auto& parts = golem->PartRelationshipsList();
    EXPECT_EQ(golem->VoxelManagers().size(), parts.size());
    EXPECT_EQ(golem->JointPairs().size(), parts.size() - 1);  // one gum per block but the root's
    // The ragdoll's parts are the bones only, so its first hit makes no block physical.
    EXPECT_EQ(ragdoll->Rigidbodies().size(), parts.size());
    for (auto& b : ragdoll->Rigidbodies()) EXPECT_FALSE(b->GetComponent<GolemVoxelManager>());
    int cores = 0;
    for (auto& p : parts) {
      // The block's collider stands in for the bone's, so just one of the two is on.
      EXPECT_FALSE(p.OriginalCollider->enabled());
      EXPECT_TRUE(p.VoxelCollider->enabled());
      cores += p.IsImportantPart;
    }
    EXPECT_EQ(cores, 1);
    EXPECT_TRUE(Voxel("Chest")->isImportantPart);
    for (auto& v : golem->VoxelManagers()) {
      EXPECT_EQ(v->owner.get(), golem);
      EXPECT_TRUE(v->GetComponent<engine::Rigidbody>()->isKinematic());
    }
    engine::Destroy(holder);
    h->Step();
  }
}

TEST_F(Golems, TheHeadFollowsTheCore) {
  Spawn("Small");
  // This head is separate from the golem's own Head part; it has to end up on the Chest block, not
  // on the block of that part.
  auto* head = Make("Head")->AddComponent<HeadActor>();
  golem->SetupGolemParts(head);
  EXPECT_EQ(head->HeadTransform(), Voxel("Chest")->transform());
}

TEST_F(Golems, ADrawnCoreIsAlwaysAPartWithABlock) {
  Spawn("Small");
  // A copy, because the list it comes from is overwritten below.
  GolemPartRelationships withBlock = golem->PartRelationshipsList()[3];
  // With the mark left on, there would be nothing to draw.
  withBlock.IsImportantPart = false;
  for (int seed = 0; seed < 40; ++seed) {
    engine::Random::InitState(seed);
    // Ten parts without a block and one with: only the one may become the core.
    golem->partRelationshipsList.assign(10, GolemPartRelationships{});
    // The remainder moves the one valid part through all eleven places, the first and last
    // included: seed 13 puts it at index 2. Forty seeds visit each place at least three times.
    golem->partRelationshipsList.insert(golem->partRelationshipsList.begin() + seed % 11, withBlock);
    golem->CheckAndSetImportantPart();
    int cores = 0;
    for (auto& p : golem->partRelationshipsList) {
      cores += p.IsImportantPart;
      if (p.IsImportantPart) {
        EXPECT_TRUE(p.VoxelCollider);
      }
    }
    EXPECT_EQ(cores, 1) << "seed " << seed;
  }
  // A template that marks its core keeps it.
  golem->partRelationshipsList.assign(4, withBlock);
  // All four parts have a block, so a fresh draw could land elsewhere; the mark at index 2 must
  // stay the only one.
  golem->partRelationshipsList[2].IsImportantPart = true;
  golem->CheckAndSetImportantPart();
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(golem->partRelationshipsList[i].IsImportantPart, i == 2);
}

// Each row: release count, then after each plain block linked, whether the rest sway and
// whether the golem has come apart.
struct CountCase {
  int releaseCount;
  std::vector<std::pair<bool, bool>> afterEach;
};

TEST_F(Golems, PlainReleasesSwayTheRestAndTheLastBurstsTheGolem) {
  // The blocks sway while one or two releases are still missing. With a count of 4 the first link
  // leaves three missing and nothing moves; with a count of 1 the first link bursts the golem at
  // once.
  const std::vector<CountCase> cases = {
      {1, {{false, true}}},
      {2, {{true, false}, {false, true}}},
      {3, {{true, false}, {true, false}, {false, true}}},
      {4, {{false, false}, {true, false}, {true, false}, {false, true}}},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE("releaseCount " + std::to_string(c.releaseCount));
    Spawn("Small", {{"releaseCount", c.releaseCount}});
    for (size_t i = 0; i < c.afterEach.size(); ++i) {
      Link(Voxel(kPlain[i]));
      h->Step();
      // At least, not exactly: the last link bursts the golem, which releases the remaining blocks
      // as well.
      EXPECT_EQ(golem->ReleasedVoxelCount() >= static_cast<int>(i) + 1, true);
      EXPECT_EQ(Swaying() > 0, c.afterEach[i].first) << "after " << i + 1;
      EXPECT_EQ(golem->VoxelReleaseTriggered(), c.afterEach[i].second) << "after " << i + 1;
    }
    // Every block came loose, each counted once.
    EXPECT_EQ(Released(), static_cast<int>(golem->VoxelManagers().size()));
    // Released reads the flag of each block while this is the golem's own tally; they differ if a
    // block is counted twice.
    EXPECT_EQ(golem->ReleasedVoxelCount(), static_cast<int>(golem->VoxelManagers().size()));
    engine::Destroy(holder);
    h->Step();
  }
}

TEST_F(Golems, SwayRequestsCompoundOnABlock) {
  // Requests at counts 1 and 2 (release count 3) double the template's sway; 2 and 3 (release
  // count 4) make it six times.
  for (auto [count, factor] : {std::pair{3, 2.f}, std::pair{4, 6.f}}) {
    Spawn("Small", {{"releaseCount", count}});
    GolemVoxelManager* watched = Voxel("Head");
    // Read before the first link, because sway requests change these very fields.
    const float duration = watched->swayDuration, intensity = watched->swayIntensity;
    // Starts at the second name so that the watched head stays attached, and stops one link short
    // of the burst.
    for (int i = 0; i < count - 1; ++i) Link(Voxel(kPlain[static_cast<size_t>(i) + 1]));
    // Each request multiplies by its count: 1 x 2 = 2 for a release count of 3, and 2 x 3 = 6 for
    // 4.
    EXPECT_FLOAT_EQ(watched->swayDuration, duration * factor);
    EXPECT_FLOAT_EQ(watched->swayIntensity, intensity * factor);
    engine::Destroy(holder);
    h->Step();
  }
}

TEST_F(Golems, TheBurstFreesEveryBlockHidesTheLinesKillsTheRagdollOnceAndFlingsOutward) {
  Spawn("Small");
  const Vec3 centre = golem->CalculateCenter();
  // This forearm is not among the three blocks linked below, so the burst alone sets it moving.
  const Vec3 arm = Voxel("LowerArm_L")->transform()->position();
  for (size_t i = 0; i < 3; ++i) Link(Voxel(kPlain[i]));
  EXPECT_TRUE(golem->VoxelReleaseTriggered());
  // No step has run since the third link, so the burst happens inside that call.
  for (auto& p : golem->JointPairs()) EXPECT_FALSE(p.line->enabled());
  EXPECT_EQ(GumsSwaying(), 0);
  for (auto& v : golem->VoxelManagers()) EXPECT_FALSE(v->GetComponent<engine::Rigidbody>()->isKinematic());
  h->Step(6);
  // The left forearm flies further left than it fell.
  const Vec3 moved = Voxel("LowerArm_L")->transform()->position() - arm;
  EXPECT_LT(moved.x, -0.1f);
  // The forearm started left of the centre, which makes left the outward direction.
  EXPECT_LT(arm.x, centre.x);
  // The template makes the burst the ragdoll's death, half a second on.
  EXPECT_TRUE(ragdoll->IsAlive);
  // 26 frames after the burst, about 0.43 s; the next six bring it to 32, or 0.53 s, just past the
  // delay.
  h->Step(20);
  EXPECT_TRUE(ragdoll->IsAlive);
  h->Step(6);
  EXPECT_FALSE(ragdoll->IsAlive);
  EXPECT_EQ(completions, 1);
  // A second death must not raise the completion event again.
  ragdoll->HandleDead();
  EXPECT_EQ(completions, 1);
}

// The pointer belongs to the renderer's material list; use it at once and fetch it anew after a
// step.
engine::Material* CoreMaterial(GolemVoxelManager* core) {
  return core->GetComponent<engine::Renderer>()->sharedMaterials()[0].get();
}

TEST_F(Golems, ALinkedCoreReactsBurnsAndShakesForHalfASecondThenBurstsTheGolem) {
  Spawn("Small");
  GolemVoxelManager* core = Voxel("Chest");
  // Local, so that only the shake shows and not a movement of the part it hangs on.
  const Vec3 rest = core->transform()->localPosition();
  Link(core);
  EXPECT_EQ(reactions, 1);
  EXPECT_TRUE(core->IsShaking());
  h->Step(15);  // a quarter of a second
  // Halfway through the half second; the wide bounds only ask that the burn is well under way and
  // not finished.
  const float burn = CoreMaterial(core)->GetFloat("_BurnProgress");
  EXPECT_GT(burn, 0.3f);
  EXPECT_LT(burn, 1.f);
  EXPECT_GT(glm::length(core->transform()->localPosition() - rest), 0.f);
  EXPECT_FALSE(core->IsReleased());
  EXPECT_FALSE(golem->VoxelReleaseTriggered());
  // 31 frames in all, one more than the half second has.
  h->Step(16);
  EXPECT_FLOAT_EQ(CoreMaterial(core)->GetFloat("_BurnProgress"), 1.f);
  EXPECT_TRUE(core->IsReleased());
  EXPECT_TRUE(golem->VoxelReleaseTriggered());
  // Covers the further half second between the burst and the ragdoll's death.
  h->Step(31);
  EXPECT_EQ(completions, 1);
  // A second link on a block that has reacted does nothing.
  Link(core);
  EXPECT_EQ(reactions, 1);
}

TEST_F(Golems, AGolemThatBurstsDuringTheCoresShakeCountsTheCoreOnceAndStopsShakingIt) {
  Spawn("Small");
  GolemVoxelManager* core = Voxel("Chest");
  Link(core);
  // The shake lasts 30 frames, so it is still running when the plain links burst the golem.
  h->Step(5);
  for (size_t i = 0; i < 3; ++i) Link(Voxel(kPlain[i]));
  ASSERT_TRUE(golem->VoxelReleaseTriggered());
  EXPECT_TRUE(core->IsReleased());
  EXPECT_FALSE(core->IsShaking());
  h->Step(40);  // past the end of the shake
  // If the shake ran on to its end it would release the core again, and the tally would exceed the
  // number of blocks.
  EXPECT_EQ(golem->ReleasedVoxelCount(), static_cast<int>(golem->VoxelManagers().size()));
  EXPECT_EQ(completions, 1);
}

TEST_F(Golems, LinksOnBlocksAlreadyLooseAreIgnored) {
  Spawn("Small");
  for (size_t i = 0; i < 3; ++i) Link(Voxel(kPlain[i]));
  ASSERT_TRUE(golem->VoxelReleaseTriggered());
  const int counted = golem->ReleasedVoxelCount();
  // The core and a plain block, both freed by the burst, linked afterwards.
  Link(Voxel("Chest"));
  // The other lower leg was linked above; this one came loose only through the burst.
  Link(Voxel("LowerLeg_L"));
  h->Step();
  EXPECT_EQ(golem->ReleasedVoxelCount(), counted);
  EXPECT_FALSE(Voxel("Chest")->IsShaking());
  // The core was freed by force before it was linked, so neither the burst nor the late link may
  // raise a reaction.
  EXPECT_EQ(reactions, 0);
}

TEST_F(Golems, TheBurstsForcedReleasesLeaveTheHiddenLinesStill) {
  // The core linked first: its release sways everything (count 1), then the burst's forced
  // releases pass counts 2 and 3.
  Spawn("Small");
  Link(Voxel("Chest"));
  h->Step(32);
  ASSERT_TRUE(golem->VoxelReleaseTriggered());
  EXPECT_EQ(GumsSwaying(), 0);
  for (auto& p : golem->JointPairs()) {
    EXPECT_FALSE(p.line->enabled());
    // The offsets are checked too, since a stopped sway could still leave a line displaced.
    EXPECT_EQ(p.gum->SwayOffsetSelf(), Vec3(0));
  }
}

TEST_F(Golems, AReleasedBlocksColliderComesBackOnWhenItsRoutineEndsEarly) {
  Spawn("Small");
  GolemVoxelManager* arm = Voxel("LowerArm_L");
  auto* collider = arm->GetComponent<engine::Collider>();
  Link(arm);
  EXPECT_FALSE(collider->enabled());    // passes through its neighbours for a tenth of a second
  arm->gameObject()->SetActive(false);  // which stops the block's routines
  arm->gameObject()->SetActive(true);
  // No step has run since the switch, so the collider must come back through the switching itself
  // and not on a later frame.
  EXPECT_TRUE(collider->enabled());
  // And on the ordinary path, after the tenth of a second.
  GolemVoxelManager* leg = Voxel("LowerLeg_R");
  Link(leg);
  EXPECT_FALSE(leg->GetComponent<engine::Collider>()->enabled());
  // Eight frames are 0.13 s, safely past the six of a tenth of a second.
  h->Step(8);
  EXPECT_TRUE(leg->GetComponent<engine::Collider>()->enabled());
}

TEST_F(Golems, TheCoresBurnMaterialsGoWithTheGolem) {
  Spawn("Small");
  GolemVoxelManager* core = Voxel("Chest");
  Link(core);
  h->Step(3);
  // A weak pointer does not keep the material alive, so it can show whether anything still holds
  // it after the golem is gone.
  std::weak_ptr<engine::Material> burning = core->GetComponent<engine::Renderer>()->sharedMaterials()[0];
  ASSERT_FALSE(burning.expired());
  // Progress above zero shows that this is the material being burnt.
  EXPECT_GT(burning.lock()->GetFloat("_BurnProgress"), 0.f);
  engine::Destroy(holder);
  h->Step();
  EXPECT_TRUE(burning.expired());
}

TEST_F(Golems, AGumSwaysWithItsBaseValuesTimesTheCountAndOnlyWhenActive) {
  Spawn("Small");
  GolemGumManager* gum = golem->JointPairs()[0].gum.get();
  struct Case {
    float baseDuration;
    int count;
    float duration;
  };
  // The duration is the base times the count, with a count of 0 taken as 1 and 0.01 as the least:
  // 5 x 3 = 15, but 0 x 2 gives 0.01. The calls follow one another on one gum without compounding,
  // unlike requests on a block.
  for (Case c : {Case{5, 0, 5}, Case{5, 1, 5}, Case{5, 3, 15}, Case{0, 2, 0.01f}}) {
    gum->baseSwayDuration = c.baseDuration;
    gum->SwayGum(c.count);
    EXPECT_FLOAT_EQ(gum->CurrentDuration(), c.duration);
    EXPECT_FLOAT_EQ(gum->CurrentIntensity(), 0.1f * static_cast<float>(std::max(c.count, 1)));
    EXPECT_TRUE(gum->IsSwaying());
  }
  gum->baseSwayDuration = 5;
  gum->SwayGum(2);
  h->Step(3);
  // Either end may carry the movement, so the lengths are added.
  EXPECT_GT(glm::length(gum->SwayOffsetSelf()) + glm::length(gum->SwayOffsetParent()), 0.f);
  gum->StopSway();
  // Stopping clears the offset at once, without waiting for a step.
  EXPECT_EQ(gum->SwayOffsetSelf(), Vec3(0));
  gum->SetEnabled(false);
  gum->SwayGum(2);
  EXPECT_FALSE(gum->IsSwaying());
}

TEST_F(Golems, AGumLineRunsFromItsBlockToTheParentsBlockAndNeedsAParent) {
  Spawn("Small");
  h->Step();
  for (auto& p : golem->JointPairs()) {
    engine::Transform* from = p.line->transform();
    EXPECT_LT(glm::distance(p.line->GetPosition(0), from->position()), 1e-4f);
    // The second point follows parentTransform, so each line spans the gap between two blocks.
    EXPECT_LT(glm::distance(p.line->GetPosition(1), p.gum->parentTransform->position()), 1e-4f);
  }
  engine::GameObject* loose = Make("LooseLine");
  auto* line = loose->AddComponent<engine::LineRenderer>();
  loose->AddComponent<GolemGumManager>();
  // Away from the origin, so a line drawn from this object would start at (3, 2, 1); with no
  // parent set, the point stays at zero.
  loose->transform()->SetPosition(Vec3(3, 2, 1));
  h->Step();
  EXPECT_EQ(line->GetPosition(0), Vec3(0));
}

TEST(GolemGum, RandUnitFlattensTheVertical) {
  for (int i = 0; i < 50; ++i) {
    // Zero and negative arguments keep all three axes and give a full unit vector; the positive
    // one below drops y and normalises what is left.
    EXPECT_NEAR(glm::length(GolemGumManager::RandUnit(0)), 1.f, 1e-4f);
    EXPECT_NEAR(glm::length(GolemGumManager::RandUnit(-3)), 1.f, 1e-4f);
    const Vec3 flat = GolemGumManager::RandUnit(1);
    EXPECT_EQ(flat.y, 0.f);
    // A draw pointing straight up or down has nothing left once flattened, so a zero vector is
    // allowed.
    if (glm::length(flat) > 0) {
      EXPECT_NEAR(glm::length(flat), 1.f, 1e-4f);
    }
  }
}

}  // namespace
