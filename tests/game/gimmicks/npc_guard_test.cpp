// The guard of a level's NPC through real physics: a ball that hits the figure fast fails the
// level once and stops the NPC; a ball the walking figure pushes along is no harm.
#include "game/gimmicks/npc_guard.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/paths.h"
#include "engine/physics/physics.h"
#include "engine/testing/harness.h"
#include "game/characters/npc.h"

using namespace engine;

namespace {

// Lets real spheres meet a kinematic capsule figure and checks which contacts the guard reports as
// harm. SetUp builds a floor and a person carrying both NPC and NpcGuard, and a listener counts
// the guard's fail events in fails. Each test then places balls with Ball and steps the harness,
// so the verdict comes from simulated contacts rather than from calls into the guard.
struct Guard : ::testing::Test {
  std::unique_ptr<engine::testing::Harness> h;
  NPC* npc = nullptr;
  NpcGuard* guard = nullptr;
  int fails = 0;

  void SetUp() override {
    Paths::SetContent(GUMLAB_CONTENT);
    RegisterPhysicsComponents();
    PhysicsSettings::LoadFromContent();
    h = std::make_unique<engine::testing::Harness>();
    World& w = h->world();
    auto* floor = w.CreateObject("Floor");
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->transform()->SetLocalScale({40, 1, 4});
    floor->AddComponent<BoxCollider>();
    auto* person = w.CreateObject("Person");
    auto* body = person->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    auto* capsule = person->AddComponent<CapsuleCollider>();
    // Half the height of 1.8, so the capsule's lowest point lies at the person's origin, on the
    // floor's top.
    capsule->SetCenter({0, 0.9f, 0});
    capsule->SetRadius(0.3f);
    capsule->SetHeight(1.8f);
    npc = person->AddComponent<NPC>();
    npc->walkDesireAccumulate = 0;
    guard = person->AddComponent<NpcGuard>();
    guard->OnFail().AddListener([this] { ++fails; });
  }

  Rigidbody* Ball(Vec3 at, Vec3 velocity) {
    auto* g = h->world().CreateObject("Ball");
    g->transform()->SetPosition(at);
    g->AddComponent<SphereCollider>()->SetRadius(0.4f);
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetConstraints(8 | 16 | 32);
    rb->SetVelocity(velocity);
    return rb;
  }
};

TEST_F(Guard, ADroppedBallHurtsOnceAndStopsThePerson) {
  h->Step(2);
  // The ball's underside starts at 6 - 0.4 = 5.6 and the capsule ends at 1.8, so it falls 3.8
  // units before it hits.
  Ball({0, 6, 0}, {0, 0, 0});
  ASSERT_TRUE(h->StepUntil([&] { return guard->Harmed(); }, 120));
  EXPECT_EQ(fails, 1);
  EXPECT_FALSE(npc->IsActive());
  // A second hard hit on a person already harmed must leave the count at 1.
  Ball({0, 6, 0}, {0, 0, 0});
  h->Step(120);
  EXPECT_EQ(fails, 1);
}

TEST_F(Guard, ABallPushedAtWalkingPaceIsNoHarm) {
  npc->area.push_back({{3, 0, 0}, {0, 0, 0}});  // walks to x = 3, through a resting ball
  npc->walkDesireInitial = 1;
  npc->walkSpeed = 1.2f;
  Rigidbody* ball = Ball({1.2f, 0.4f, 0}, {0, 0, 0});
  // Three units at 1.2 a second take 2.5 s, so four seconds leave time for the push to slow the
  // walk.
  h->Step(4 * 60);
  EXPECT_GT(npc->transform()->position().x, 2.9f);
  EXPECT_GT(ball->transform()->position().x, 2.f) << "the person walked past the ball without touching it";
  EXPECT_FALSE(guard->Harmed());
  EXPECT_EQ(fails, 0);
}

}  // namespace
