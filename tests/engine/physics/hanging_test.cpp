// A ball hung by one gum settles below what holds it and stays there, as in the levels: the
// ball's anchor on its surface, a stiff zero-length spring, and (on a peg) the two spheres
// pressed together by it.
#include <cmath>

#include "physics_fixture.h"

namespace engine::testing_physics {
namespace {

using Hanging = PhysicsTest;

struct HangCase {
  float startDegrees;  // where the ball starts round the anchor, 0 = right, 90 = above
  float mass;
  bool onPeg;  // hung from a slick kinematic peg it touches, else from a point in space
};

TEST_F(Hanging, BallHungByOneSpringSettlesBelowItsAnchorAndStaysThere) {
  std::vector<HangCase> cases;
  for (float deg : {0.f, 60.f, 120.f, 180.f, 270.f})
    for (float mass : {0.3f, 1.f, 4.f}) cases.push_back({deg, mass, true});
  for (float deg : {30.f, 150.f}) cases.push_back({deg, 1.f, false});
  const Vec3 anchor(0, 5, 0);
  for (const HangCase& cs : cases) {
    world.reset();
    world = std::make_unique<World>();
    World::SetCurrent(world.get());
    Rigidbody* peg = nullptr;
    if (cs.onPeg) {
      auto slick = std::make_shared<PhysicMaterial>();
      slick->dynamicFriction = slick->staticFriction = 0;
      slick->frictionCombine = PhysicMaterialCombine::Minimum;
      peg = BodySphere("Peg", anchor, 0.5f);
      peg->SetIsKinematic(true);
      peg->GetComponent<SphereCollider>()->SetSharedMaterial(slick);
    }
    float a = cs.startDegrees * kDeg2Rad;
    Rigidbody* ball = BodySphere("Ball", anchor + 2.5f * Vec3(std::cos(a), std::sin(a), 0), 0.5f, cs.mass);
    ball->SetDrag(0.15f);
    ball->SetAngularDrag(0.4f);
    ball->SetConstraints(kFreezePositionZ | kFreezeRotationX | kFreezeRotationY);
    auto* gum = ball->gameObject()->AddComponent<SpringJoint>();
    gum->SetAutoConfigureConnectedAnchor(false);
    gum->SetEnableCollision(true);
    // Touched off-centre on the ball's face; on the peg at the middle of its face.
    gum->SetAnchor(Vec3(0.2f, -0.15f, -0.4f));
    if (peg) {
      gum->SetConnectedBody(peg);
      gum->SetConnectedAnchor(Vec3(0, 0, -0.5f));
    } else {
      gum->SetConnectedAnchor(anchor);
    }
    gum->SetDamper(2.5f);
    std::string what = std::to_string(static_cast<int>(cs.startDegrees)) + " deg, " + std::to_string(cs.mass) + " kg" +
                       (cs.onPeg ? " on a peg" : " from a point");
    float worstSide = 0, worstHeight = -kInfinity, spinAt10 = 0;
    for (int i = 0; i < 60 * 60; ++i) {
      // The game's gum strengthens from 100 by 200 per second up to 3000.
      gum->SetSpring(std::min(3000.f, 100.f + 200.f * i / 60.f));
      Run(1);
      if (i < 60 * 20) continue;
      Vec3 p = ball->position() - anchor;
      worstSide = std::max(worstSide, std::abs(p.x));
      worstHeight = std::max(worstHeight, p.y);
      if (i == 60 * 20) spinAt10 = std::abs(ball->angularVelocity().z);
    }
    EXPECT_LT(worstSide, 0.05f) << what << ": sideways off the anchor from 20 s to 60 s (m)";
    EXPECT_LT(worstHeight, -0.2f) << what << ": height against the anchor (m)";
    float spin = std::abs(ball->angularVelocity().z);
    EXPECT_LT(spin, 0.01f) << what << ": spin at 60 s (rad/s), " << spinAt10 << " at 20 s";
    EXPECT_TRUE(std::isfinite(ball->position().x)) << what;
  }
}

}  // namespace
}  // namespace engine::testing_physics
