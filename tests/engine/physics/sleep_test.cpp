// Sleeping bodies: whatever takes away or changes what holds a sleeping body wakes it, a body
// still pulled never falls asleep, and taking a joint away adds no push of its own.
#include <cmath>
#include <functional>

#include "physics_fixture.h"

namespace engine::testing_physics {
namespace {

using Sleep = PhysicsTest;

// A 1 kg ball hung in a V from two springs whose far ends are the given anchors (world points
// when the anchor body is null).
struct VHang {
  Rigidbody* ball = nullptr;
  SpringJoint* left = nullptr;
  SpringJoint* right = nullptr;
};

SpringJoint* SpringTo(Rigidbody* ball, Rigidbody* anchorBody, Vec3 anchorPoint, float k = 200, float c = 2) {
  auto* s = ball->gameObject()->AddComponent<SpringJoint>();
  s->SetAutoConfigureConnectedAnchor(false);
  if (anchorBody) s->SetConnectedBody(anchorBody);
  s->SetConnectedAnchor(anchorPoint);
  s->SetSpring(k);
  s->SetDamper(c);
  return s;
}

VHang MakeVHang(PhysicsTest& t, Rigidbody* leftBody = nullptr, Rigidbody* rightBody = nullptr) {
  VHang v;
  v.ball = t.BodySphere("Ball", Vec3(0, 3, 0), 0.25f);
  v.ball->SetDrag(0.5f);
  v.ball->SetAngularDrag(0.5f);
  v.left = SpringTo(v.ball, leftBody, leftBody ? Vec3(0) : Vec3(-2, 5, 0));
  v.right = SpringTo(v.ball, rightBody, rightBody ? Vec3(0) : Vec3(2, 5, 0));
  return v;
}

// Runs until the ball sleeps; false when it does not within 20 s.
bool RunUntilAsleep(PhysicsTest& t, Rigidbody* rb) {
  for (int i = 0; i < 60 * 20; ++i) {
    t.Run(1);
    if (rb->IsSleeping()) return true;
  }
  return false;
}

Rigidbody* KinematicPeg(PhysicsTest& t, const std::string& name, Vec3 at) {
  Rigidbody* peg = t.BodySphere(name, at, 0.1f);
  peg->SetIsKinematic(true);
  return peg;
}

TEST_F(Sleep, ASleepingBodyWakesWhenWhatHoldsItChanges) {
  struct Case {
    const char* what;
    bool kinematicAnchors;
    std::function<void(PhysicsTest&, VHang&)> change;
  };
  std::vector<Case> cases{
      {"right spring destroyed", false, [](PhysicsTest&, VHang& v) { Destroy(v.right); }},
      {"right spring disabled", false, [](PhysicsTest&, VHang& v) { v.right->SetEnabled(false); }},
      {"right spring breaks", false, [](PhysicsTest&, VHang& v) { v.right->SetBreakForce(0); }},
      {"right spring softer", false, [](PhysicsTest&, VHang& v) { v.right->SetSpring(20); }},
      {"right spring slack", false, [](PhysicsTest&, VHang& v) { v.right->SetMaxDistance(5); }},
      {"right spring to another body", false,
       [](PhysicsTest& t, VHang& v) { v.right->SetConnectedBody(KinematicPeg(t, "Far", Vec3(6, 3, 0))); }},
      {"right anchor body destroyed", true,
       [](PhysicsTest&, VHang& v) { Destroy(v.right->connectedBody()->gameObject()); }},
      {"right anchor body turns dynamic", true,
       [](PhysicsTest&, VHang& v) { v.right->connectedBody()->SetIsKinematic(false); }},
      {"right anchor body moved", true,
       [](PhysicsTest&, VHang& v) { v.right->connectedBody()->transform()->SetPosition(Vec3(4, 3, 0)); }},
      {"ball's own springs go", false,
       [](PhysicsTest&, VHang& v) {
         Destroy(v.left);
         Destroy(v.right);
       }},
  };
  for (const Case& cs : cases) {
    world.reset();
    world = std::make_unique<World>();
    World::SetCurrent(world.get());
    Rigidbody* l = cs.kinematicAnchors ? KinematicPeg(*this, "PegL", Vec3(-2, 5, 0)) : nullptr;
    Rigidbody* r = cs.kinematicAnchors ? KinematicPeg(*this, "PegR", Vec3(2, 5, 0)) : nullptr;
    VHang v = MakeVHang(*this, l, r);
    ASSERT_TRUE(RunUntilAsleep(*this, v.ball)) << cs.what << ": a ball held still falls asleep";
    Vec3 rest = v.ball->position();
    cs.change(*this, v);
    Run(5);
    EXPECT_FALSE(v.ball->IsSleeping()) << cs.what;
    EXPECT_GT(Distance(v.ball->position(), rest), 0.005f) << cs.what << ": moved within 5 steps";
  }
}

TEST_F(Sleep, ABodyWithNoSupportNeverRestsInMidAir) {
  // A box asleep on a shelf, and a ball asleep on that box: the shelf goes.
  GameObject* shelf = StaticBox("Shelf", Vec3(0, 2, 0), Vec3(2, 0.2f, 2));
  Rigidbody* box = BodyBox("Box", Vec3(0, 2.6f, 0));
  ASSERT_TRUE(RunUntilAsleep(*this, box));
  Destroy(shelf);
  Run(30);
  EXPECT_LT(box->position().y, 2.f) << "the box fell once its shelf was gone";

  // A ball on a slow spring swings a few centimetres about its rest: always under Bullet's
  // sleep speed, but still pulled. It may only sleep at rest.
  world.reset();
  world = std::make_unique<World>();
  World::SetCurrent(world.get());
  Rigidbody* ball = BodySphere("Ball", Vec3(0.02f, 0, 0), 0.1f);
  ball->SetUseGravity(false);
  SpringJoint* s = SpringTo(ball, nullptr, Vec3(0), 20, 0);
  (void)s;
  float worst = 0;
  for (int i = 0; i < 60 * 20; ++i) {
    Run(1);
    if (ball->IsSleeping()) worst = std::max(worst, std::abs(ball->position().x));
  }
  EXPECT_LT(worst, 0.0135f) << "asleep away from its rest (m)";
}

// After a spring goes, only what is left acts on the ball (gravity, drag, the slick peg it
// slides off), so its velocity changes by about g h per step whenever the gum is taken away; a
// removal that throws the ball shows as a jump of metres per second, and makes a level depend
// on the moment of the release.
TEST_F(Sleep, RemovingAJointAddsNoImpulse) {
  auto slick = std::make_shared<PhysicMaterial>();
  slick->dynamicFriction = slick->staticFriction = 0;
  slick->frictionCombine = PhysicMaterialCombine::Minimum;
  float worst = 0;
  int worstFrame = 0;
  for (int removeAt = 30; removeAt <= 1800; removeAt += 37) {
    world.reset();
    world = std::make_unique<World>();
    World::SetCurrent(world.get());
    // As a player's gum holds a ball on a peg: anchors on both surfaces, the bodies collide.
    Rigidbody* peg = KinematicPeg(*this, "Peg", Vec3(0, 5, 0));
    peg->GetComponent<SphereCollider>()->SetRadius(0.5f);
    peg->GetComponent<SphereCollider>()->SetSharedMaterial(slick);
    Rigidbody* ball = BodySphere("Ball", Vec3(-0.8f, 4.4f, 0), 0.5f);
    ball->SetDrag(0.15f);
    ball->SetAngularDrag(0.4f);
    ball->SetConstraints(kFreezePositionZ | kFreezeRotationX | kFreezeRotationY);
    auto* gum = ball->gameObject()->AddComponent<SpringJoint>();
    gum->SetConnectedBody(peg);
    gum->SetAutoConfigureConnectedAnchor(false);
    gum->SetEnableCollision(true);
    gum->SetAnchor(Vec3(0.1f, 0.1f, -0.45f));
    gum->SetConnectedAnchor(Vec3(-0.1f, -0.1f, -0.45f));
    gum->SetDamper(2.5f);
    for (int i = 0; i < removeAt; ++i) {
      // The game's gum strengthens from 100 by 200 per second up to 3000.
      gum->SetSpring(std::min(3000.f, 100.f + 200.f * i / 60.f));
      Run(1);
    }
    Destroy(gum);
    Run(1);
    for (int i = 0; i < 10; ++i) {
      Vec3 before = ball->velocity();
      Run(1);
      float dv = Magnitude(ball->velocity() - before);
      if (dv > worst) worst = dv, worstFrame = removeAt;
    }
  }
  EXPECT_LT(worst, 0.5f) << "largest change of velocity in one step (m/s) after the gum went at frame " << worstFrame;
  RecordProperty("worst_dv", std::to_string(worst));
}

}  // namespace
}  // namespace engine::testing_physics
