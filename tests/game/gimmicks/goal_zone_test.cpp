// The goal zone through real physics: a target counts only after resting inside it for the hold
// time; a body flung through, or knocked out before the hold is up, wins nothing; the fill and
// the tint show the hold as it builds.
#include "game/gimmicks/goal_zone.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/resources.h"
#include "engine/core/paths.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"
#include "engine/testing/harness.h"

using namespace engine;

namespace {

struct Goal : ::testing::Test {
  std::unique_ptr<engine::testing::Harness> h;
  GoalZone* zone = nullptr;
  Transform* fill = nullptr;
  int completions = 0;

  void SetUp() override {
    Paths::SetContent(GUMLAB_CONTENT);
    Resources::RegisterCoreLoaders();
    RegisterPhysicsComponents();
    RegisterRenderComponents();
    PhysicsSettings::LoadFromContent();
    h.reset();  // a case may start over with a fresh world
    completions = 0;
    h = std::make_unique<engine::testing::Harness>();
    World& w = h->world();
    // A floor, and on it a zone 4 wide and 3 high (from y = 0 to 3).
    auto* floor = w.CreateObject("Floor");
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->transform()->SetLocalScale({40, 1, 4});
    floor->AddComponent<BoxCollider>();
    auto* z = w.CreateObject("Zone");
    z->transform()->SetPosition({0, 1.5f, 0});
    z->transform()->SetLocalScale({4, 3, 2});
    z->AddComponent<BoxCollider>()->SetIsTrigger(true);
    zone = z->AddComponent<GoalZone>();
    auto* f = w.CreateObject("Fill", z->transform());
    f->transform()->SetLocalScale({1, 0.8f, 1});  // from -0.4 to 0.4 of the zone's height
    fill = f->transform();
    zone->fill = fill;
    zone->OnComplete().AddListener([this] { ++completions; });
  }

  Rigidbody* Ball(const char* name, Vec3 at, bool target = true) {
    auto* g = h->world().CreateObject(name);
    g->transform()->SetPosition(at);
    g->AddComponent<SphereCollider>()->SetRadius(0.5f);
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetConstraints(8 | 16 | 32);
    if (target) zone->targets.emplace_back(rb);
    return rb;
  }

  // Frames until the zone fires, at most `max`; -1 if it never does.
  int FramesUntilComplete(int max) {
    for (int f = 1; f <= max; ++f) {
      h->Step(1);
      if (completions > 0) return f;
    }
    return -1;
  }
};

}  // namespace

// A ball set down inside rests at once; the zone fires after the hold time and not before, and
// only once.
TEST_F(Goal, ABodyRestingInsideCompletesAfterTheHold) {
  Ball("Ball", {0, 0.5f, 0});
  h->Step(1);
  EXPECT_FALSE(zone->IsReached());
  const int frames = FramesUntilComplete(120);
  EXPECT_GE(frames, 29) << "fired before half a second of rest";
  EXPECT_LE(frames, 32);
  EXPECT_TRUE(zone->IsReached());
  EXPECT_EQ(zone->reachedCount(), 1);
  h->Step(60);
  EXPECT_EQ(completions, 1);
}

// Thrown through the zone at speed (no gravity), a ball wins nothing, however long it is inside.
TEST_F(Goal, ABodyFlyingThroughNeverCompletes) {
  struct Case {
    float speed;
    const char* what;
  } cases[] = {{12.f, "flung across"}, {3.f, "rolling through briskly"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Rigidbody* ball = Ball("Ball", {-6, 1.5f, 0});
    ball->SetUseGravity(false);
    ball->SetVelocity({c.speed, 0, 0});
    bool wasInside = false;
    for (int f = 0; f < 240; ++f) {
      h->Step(1);
      wasInside = wasInside || std::abs(ball->transform()->position().x) < 1.5f;
      EXPECT_FLOAT_EQ(zone->progress(), 0.f);
    }
    EXPECT_TRUE(wasInside) << "the ball never crossed the zone";
    EXPECT_GT(ball->transform()->position().x, 3.f) << "the ball did not leave";
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(fill->gameObject()->activeSelf());
  }
}

// Knocked out before its hold is up, a ball starts again from nothing when it comes back.
TEST_F(Goal, LeavingBeforeTheHoldStartsItAgain) {
  Rigidbody* ball = Ball("Ball", {0, 0.5f, 0});
  h->Step(20);
  const float partway = zone->progress();
  EXPECT_GT(partway, 0.4f);
  EXPECT_LT(partway, 1.f);
  ball->SetVelocity({12, 0, 0});
  h->Step(30);
  EXPECT_GT(ball->transform()->position().x, 2.5f);
  EXPECT_FLOAT_EQ(zone->progress(), 0.f);
  EXPECT_EQ(completions, 0);
  // Back inside, the full hold again.
  ball->transform()->SetPosition({0, 0.5f, 0});
  ball->SetVelocity({0, 0, 0});
  ball->SetAngularVelocity({0, 0, 0});  // it left rolling
  EXPECT_GE(FramesUntilComplete(120), 29);
}

// Every live target must rest inside; the progress is their mean; a destroyed target no longer
// counts, and a zone left with no target never fires.
TEST_F(Goal, EveryLiveTargetMustRestInside) {
  Ball("Inside", {-1, 0.5f, 0});
  Rigidbody* outside = Ball("Outside", {8, 0.5f, 0});
  h->Step(60);
  EXPECT_EQ(completions, 0);
  EXPECT_NEAR(zone->progress(), 0.5f, 0.01f);
  EXPECT_EQ(zone->reachedCount(), 1);
  Destroy(outside->gameObject());
  EXPECT_EQ(FramesUntilComplete(5), 1 + 1) << "the remaining target had rested long enough";

  SetUp();
  Rigidbody* only = Ball("Only", {8, 0.5f, 0});
  h->Step(2);
  Destroy(only->gameObject());
  EXPECT_EQ(FramesUntilComplete(60), -1);
}

// The fill rises from its bottom edge with the hold and the tint moves from idle to reached.
TEST_F(Goal, TheFillAndTintShowTheHold) {
  auto* r = zone->gameObject()->AddComponent<MeshRenderer>();
  r->SetSharedMaterial(std::make_shared<Material>("Unlit"));
  zone->idleColor = Color(1, 0, 0, 0.4f);
  zone->reachedColor = Color(0, 1, 0, 0.8f);
  Ball("Ball", {0, 0.5f, 0});
  h->Step(1);
  EXPECT_FALSE(fill->gameObject()->activeSelf()) << "nothing to show before the ball rests";
  h->Step(15);
  const float p = zone->progress();
  ASSERT_GT(p, 0.3f);
  ASSERT_LT(p, 0.7f);
  EXPECT_TRUE(fill->gameObject()->activeSelf());
  EXPECT_NEAR(fill->localScale().y, 0.8f * p, 1e-4f);
  EXPECT_NEAR(fill->localPosition().y - fill->localScale().y * 0.5f, -0.4f, 1e-4f) << "the bottom edge moved";
  Color c = r->material()->GetColor("_BaseColor");
  EXPECT_NEAR(c.r, 1 - p, 1e-3f);
  EXPECT_NEAR(c.g, p, 1e-3f);
  FramesUntilComplete(60);
  EXPECT_NEAR(fill->localScale().y, 0.8f, 1e-4f);
  EXPECT_NEAR(r->material()->GetColor("_BaseColor").g, 1.f, 1e-3f);
}

// A zone not yet reached can still be while its targets are in the play area; a target that
// falls off it, or all of them gone, and it never can. Once reached it stays possible.
TEST_F(Goal, ATargetOffThePlayAreaOrAllGoneCannotCompleteAnyMore) {
  Moldwork::PlayArea area;  // the world's origin: 6.5 either side, down to -10
  Rigidbody* a = Ball("A", {-3, 6, 0});
  Rigidbody* b = Ball("B", {3, 6, 0});
  h->Step(1);
  EXPECT_TRUE(zone->CanStillComplete(area));
  b->transform()->SetPosition({8, 6, 0});
  h->Step(1);
  EXPECT_FALSE(zone->CanStillComplete(area)) << "a target beyond the side";
  b->transform()->SetPosition({3, -11, 0});
  h->Step(1);
  EXPECT_FALSE(zone->CanStillComplete(area)) << "a target below the bottom";
  h->world().Destroy(b->gameObject());
  h->Step(1);
  EXPECT_TRUE(zone->CanStillComplete(area)) << "the live target alone may still come in";
  h->world().Destroy(a->gameObject());
  h->Step(1);
  EXPECT_FALSE(zone->CanStillComplete(area)) << "every target gone";
}
