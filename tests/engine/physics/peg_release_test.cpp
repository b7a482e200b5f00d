// A hinged ball pulled onto a kinematic peg by a spring must swing free the moment the spring
// is cut. It used to stay jammed: the peg's penetration push moved the ball off its hinge, and
// the hinge's error correction then pressed it into the peg hard enough for friction to hold.
#include <cmath>

#include "physics_fixture.h"

namespace engine::testing_physics {
namespace {

using PegRelease = PhysicsTest;

constexpr float kPi = 3.14159265f;
const Vec3 kPivot(-0.8f, 6.6f, 0);
const Vec3 kPeg(-4.7f, 3.0f, 0);
constexpr float kArm = 4.5f;

// Angle of the ball on its arc, degrees from straight down (positive towards the peg).
float ArcAngle(const Vec3& p) { return std::atan2(-(p.x - kPivot.x), -(p.y - kPivot.y)) * 180.f / kPi; }

struct SnipCase {
  const char* name;
  Vec3 springTarget;  // world anchor; or the peg's own centre when linked to the peg
  bool toPeg;
  float spring;
  bool rampUp;  // spring grows from 100 over the first second, as gum links do
  float ballRadius;
  float startAngle;
};

TEST_F(PegRelease, HingedBallSwingsFreeAsSoonAsTheSpringPressingItOntoAPegIsCut) {
  // Each of these stayed still after the cut before the fix (hinge compressed 8-19 cm).
  const SnipCase cases[] = {
      {"linked to the peg, 400, ramped", Vec3(0), true, 400, true, 0.5f, 20},
      {"linked to the peg, 2000, ramped", Vec3(0), true, 2000, true, 0.5f, 20},
      {"towards the peg, 2000", kPeg, false, 2000, false, 0.62f, 20},
      {"towards the peg, 2000, ramped", kPeg, false, 2000, true, 0.5f, 20},
      {"past the peg, 1000", Vec3(-5.5f, 3.5f, 0), false, 1000, false, 0.5f, 39},
      {"up the arc, 100", Vec3(-5.0f, 4.5f, 0), false, 100, false, 0.5f, 20},
      {"up the arc, 400", Vec3(-5.0f, 4.5f, 0), false, 400, false, 0.5f, 20},
  };
  for (const SnipCase& cs : cases) {
    SCOPED_TRACE(cs.name);
    world.reset();
    world = std::make_unique<World>();
    World::SetCurrent(world.get());

    GameObject* pegObj = Make("Peg", kPeg);
    auto* pegCol = pegObj->AddComponent<SphereCollider>();
    pegCol->SetRadius(0.42f);
    auto slick = std::make_shared<PhysicMaterial>();
    slick->dynamicFriction = slick->staticFriction = 0;  // Average with the ball's 0.6: 0.3
    pegCol->SetSharedMaterial(slick);
    auto* peg = pegObj->AddComponent<Rigidbody>();
    peg->SetIsKinematic(true);

    float a0 = cs.startAngle * kPi / 180.f;
    Rigidbody* ball = BodySphere("Ball", kPivot + kArm * Vec3(-std::sin(a0), -std::cos(a0), 0), cs.ballRadius, 3.f);
    auto* hinge = ball->gameObject()->AddComponent<HingeJoint>();
    hinge->SetAxis(Vec3(0, 0, 1));
    hinge->SetAnchor(kPivot - ball->transform()->position());
    auto* spring = ball->gameObject()->AddComponent<SpringJoint>();
    spring->SetAutoConfigureConnectedAnchor(false);
    if (cs.toPeg) {
      spring->SetConnectedBody(peg);
      spring->SetConnectedAnchor(Vec3(-0.3f, 0.3f, 0));
    } else {
      spring->SetConnectedAnchor(cs.springTarget);
    }
    spring->SetEnableCollision(true);
    spring->SetDamper(2.5f);
    for (int i = 0; i < 180; ++i) {
      spring->SetSpring(cs.rampUp ? 100.f + (cs.spring - 100.f) * std::min(1.f, i / 60.f) : cs.spring);
      Run(1);
    }
    // Precondition: resting against the peg on its lower side, so nothing but friction could hold it.
    Vec3 held = ball->position();
    float pegAngle = ArcAngle(kPeg);
    ASSERT_LT(ArcAngle(held), pegAngle);
    ASSERT_LT(Distance(held, kPeg), cs.ballRadius + 0.42f + 0.02f);
    ASSERT_FALSE(ball->IsSleeping());

    Destroy(spring);
    Run(15);
    // Falling from rest down a ~45 degree slope: about 0.15 m of arc in the first quarter second.
    Vec3 quarter = ball->position();
    EXPECT_GT(Distance(held, quarter), 0.08f) << "still at " << held.x << ", " << held.y;
    EXPECT_LT(ArcAngle(quarter), ArcAngle(held) - 1.f) << "moves down its arc";
    Run(45);
    Vec3 second = ball->position();
    EXPECT_LT(ArcAngle(second), 25.f) << "a second later it is swinging through the bottom";
    EXPECT_NEAR(Distance(second, kPivot), kArm, 0.02f) << "back on its hinge";
  }
}

}  // namespace
}  // namespace engine::testing_physics
