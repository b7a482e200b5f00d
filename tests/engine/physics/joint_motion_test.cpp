// How far jointed bodies can move: character swings, configurable per-axis motions and limits,
// and whether a joint's two bodies collide.
#include <algorithm>
#include <cmath>

#include "physics_fixture.h"

namespace engine::testing_physics {
namespace {

using JointMotion = PhysicsTest;

float AxisAngleDeg(const Vec3& a, const Vec3& b) {
  return std::acos(std::clamp(glm::dot(Normalized(a), Normalized(b)), -1.f, 1.f)) * kRad2Deg;
}

// Signed rotation of q about the unit axis d, degrees (q is a rotation about d, or close to it).
float TurnAboutDeg(const Quat& q, const Vec3& d) {
  float s = glm::dot(Vec3(q.x, q.y, q.z), d);
  return 2.f * std::atan2(s, q.w) * kRad2Deg;
}

// --------------------------------------------------------------------------- character swings

// A 1 m limb sticking out along +X from a joint to the world at its inner end. Gravity swings it
// about Z; which of the two swing limits that is depends on the swing axis.
struct SwingCase {
  const char* name;
  Vec3 swingAxis;
  float swing1, swing2;
  float expected;  // the limit that applies to a swing about Z
};

TEST_F(JointMotion, CharacterLimbStopsAtTheSwingLimitOfItsAxis) {
  const SwingCase cases[] = {
      {"swing2 about axis x swingAxis", Vec3(0, 1, 0), 60, 25, 25},
      {"swing1 about swingAxis", Vec3(0, 0, 1), 25, 60, 25},
      {"wide swing2", Vec3(0, 1, 0), 15, 70, 70},
      {"wide swing1", Vec3(0, 0, 1), 50, 10, 50},
  };
  for (const SwingCase& c : cases) {
    SCOPED_TRACE(c.name);
    world.reset();
    world = std::make_unique<World>();
    World::SetCurrent(world.get());
    Rigidbody* limb = BodyBox("Limb", Vec3(0.5f, 0, 0), Vec3(1, 0.1f, 0.1f), 2.f);
    limb->SetAngularDrag(0);
    auto* j = limb->gameObject()->AddComponent<CharacterJoint>();
    j->SetAnchor(Vec3(-0.5f, 0, 0));
    j->SetAxis(Vec3(1, 0, 0));
    j->SetSwingAxis(c.swingAxis);
    j->SetSwing1Limit({c.swing1});
    j->SetSwing2Limit({c.swing2});

    // Hanging: it falls onto the limit and settles there.
    Run(150);
    Vec3 along = limb->transform()->right();
    EXPECT_NEAR(AxisAngleDeg(along, Vec3(1, 0, 0)), c.expected, 3.f);
    EXPECT_LT(along.y, 0) << "hangs below the joint";
    EXPECT_NEAR(along.z, 0, 0.02f) << "the other swing stays still";

    // Thrown upwards: it stops at the same limit on the other side.
    limb->SetAngularVelocity(Vec3(0, 0, 8));
    float highest = -90;
    for (int i = 0; i < 60; ++i) {
      Run(1);
      Vec3 a = limb->transform()->right();
      highest = std::max(highest, std::atan2(a.y, a.x) * kRad2Deg);
    }
    EXPECT_NEAR(highest, c.expected, 4.f);
  }
}

// --------------------------------------------------------------------------- configurable

// A ball jointed to the world at its centre, with a turned joint frame: axis = world Z,
// secondary axis = world X, so the joint's X, Y, Z are world Z, X, Y. One axis is set to the
// motion under test, the other five are locked; the ball is pushed both ways along (or about)
// that axis and must stop where the motion says.
enum class Dof { X, Y, Z, AngX, AngY, AngZ };

struct MotionCase {
  Dof dof;
  ConfigurableJointMotion motion;
  float lo, hi;  // where a push the negative / positive way ends: metres or degrees
};

const Vec3 kJointAxisInWorld[3] = {Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 1, 0)};
constexpr float kPushSpeed = 1.f;   // m/s for 1 s
constexpr float kSpinSpeed = 1.5f;  // rad/s for 0.75 s: 64.5 degrees when free
constexpr float kFreeTurn = kSpinSpeed * 0.75f * kRad2Deg;

const char* DofName(Dof d) {
  static const char* names[] = {"x", "y", "z", "angularX", "angularY", "angularZ"};
  return names[static_cast<int>(d)];
}
const char* MotionName(ConfigurableJointMotion m) {
  static const char* names[] = {"Locked", "Limited", "Free"};
  return names[static_cast<int>(m)];
}

struct Ball {
  Rigidbody* body;
  ConfigurableJoint* joint;
};

Ball MakeJointedBall(PhysicsTest& t) {
  Rigidbody* rb = t.BodySphere("Ball", Vec3(0, 2, 0), 0.25f, 1.f);
  rb->SetUseGravity(false);
  rb->SetAngularDrag(0);
  auto* j = rb->gameObject()->AddComponent<ConfigurableJoint>();
  j->SetAxis(Vec3(0, 0, 1));
  j->SetSecondaryAxis(Vec3(1, 0, 0));
  j->xMotion = j->yMotion = j->zMotion = ConfigurableJointMotion::Locked;
  j->angularXMotion = j->angularYMotion = j->angularZMotion = ConfigurableJointMotion::Locked;
  j->linearLimit = {0.3f};
  j->lowAngularXLimit = {-20};
  j->highAngularXLimit = {35};
  j->angularYLimit = {25};
  j->angularZLimit = {40};
  return {rb, j};
}

ConfigurableJointMotion& MotionOf(ConfigurableJoint* j, Dof d) {
  switch (d) {
    case Dof::X:
      return j->xMotion;
    case Dof::Y:
      return j->yMotion;
    case Dof::Z:
      return j->zMotion;
    case Dof::AngX:
      return j->angularXMotion;
    case Dof::AngY:
      return j->angularYMotion;
    default:
      return j->angularZMotion;
  }
}

// Pushes the ball the given way and returns how far it got along / about the axis, with the
// largest stray motion off that axis (metres and degrees).
struct Reach {
  float along, strayMove, strayTurn;
};
Reach Push(PhysicsTest& t, const Ball& b, Dof d, float sign) {
  bool angular = d >= Dof::AngX;
  Vec3 dir = kJointAxisInWorld[static_cast<int>(d) % 3];
  Vec3 start = b.body->transform()->position();
  Quat startRot = b.body->transform()->rotation();
  b.body->SetVelocity(angular ? Vec3(0) : dir * (sign * kPushSpeed));
  b.body->SetAngularVelocity(angular ? dir * (sign * kSpinSpeed) : Vec3(0));
  Reach r{0, 0, 0};
  int steps = angular ? 45 : 60;
  for (int i = 0; i < steps; ++i) {
    t.Run(1);
    Vec3 move = b.body->transform()->position() - start;
    Quat turn = b.body->transform()->rotation() * glm::inverse(startRot);
    float along = angular ? TurnAboutDeg(turn, dir) : glm::dot(move, dir);
    r.along = sign > 0 ? std::max(r.along, along) : std::min(r.along, along);
    Vec3 off = angular ? move : move - dir * glm::dot(move, dir);
    r.strayMove = std::max(r.strayMove, glm::length(off));
    float offTurn = angular ? std::max(0.f, AngleBetween(turn, QuatIdentity()) - std::abs(along))
                            : AngleBetween(turn, QuatIdentity());
    r.strayTurn = std::max(r.strayTurn, offTurn);
  }
  b.body->SetVelocity(Vec3(0));
  b.body->SetAngularVelocity(Vec3(0));
  return r;
}

TEST_F(JointMotion, ConfigurableAxesMoveAsTheirMotionAllows) {
  using M = ConfigurableJointMotion;
  const float free = kPushSpeed * 1.f;
  const MotionCase cases[] = {
      {Dof::X, M::Locked, 0, 0},
      {Dof::X, M::Limited, -0.3f, 0.3f},
      {Dof::X, M::Free, -free, free},
      {Dof::Y, M::Limited, -0.3f, 0.3f},
      {Dof::Z, M::Limited, -0.3f, 0.3f},
      {Dof::Z, M::Free, -free, free},
      {Dof::AngX, M::Locked, 0, 0},
      {Dof::AngX, M::Limited, -20, 35},
      {Dof::AngX, M::Free, -kFreeTurn, kFreeTurn},
      {Dof::AngY, M::Limited, -25, 25},
      {Dof::AngY, M::Free, -kFreeTurn, kFreeTurn},
      {Dof::AngZ, M::Locked, 0, 0},
      {Dof::AngZ, M::Limited, -40, 40},
      {Dof::AngZ, M::Free, -kFreeTurn, kFreeTurn},
  };
  for (const MotionCase& c : cases) {
    bool angular = c.dof >= Dof::AngX;
    float tol = angular ? (c.motion == M::Free ? 1.f : 3.f) : (c.motion == M::Free ? 0.01f : 0.03f);
    for (float sign : {1.f, -1.f}) {
      SCOPED_TRACE(std::string(DofName(c.dof)) + " " + MotionName(c.motion) + (sign > 0 ? " +" : " -"));
      world.reset();
      world = std::make_unique<World>();
      World::SetCurrent(world.get());
      Ball b = MakeJointedBall(*this);
      MotionOf(b.joint, c.dof) = c.motion;
      Run(1);
      Reach r = Push(*this, b, c.dof, sign);
      EXPECT_NEAR(r.along, sign > 0 ? c.hi : c.lo, tol);
      EXPECT_LT(r.strayMove, 0.01f) << "locked linear axes hold";
      EXPECT_LT(r.strayTurn, 1.f) << "locked angular axes hold";
    }
  }
}

TEST_F(JointMotion, ConfigurableChangesAtRunTimeApplyAfterApplyLimits) {
  Ball b = MakeJointedBall(*this);
  b.joint->xMotion = ConfigurableJointMotion::Limited;
  b.joint->linearLimit = {0.1f};
  Run(1);
  EXPECT_NEAR(Push(*this, b, Dof::X, +1).along, 0.1f, 0.03f);
  b.joint->linearLimit = {0.4f};
  b.joint->angularZMotion = ConfigurableJointMotion::Free;
  b.joint->ApplyLimits();
  EXPECT_NEAR(Push(*this, b, Dof::X, +1).along, 0.4f - 0.1f, 0.03f) << "from the old stop to the new one";
  EXPECT_NEAR(Push(*this, b, Dof::AngZ, +1).along, kFreeTurn, 1.f) << "a locked axis set free";
}

// --------------------------------------------------------------------------- enableCollision

// Two cubes overlapping by half their width, no gravity, jointed by a joint of the given kind.
// Slack joints (a configurable joint with everything free, a spring inside its distance range)
// leave the contact alone: the cubes are pushed apart only when the joint lets them collide.
enum class Kind { Fixed, Hinge, SlackConfigurable, SlackSpring };
struct CollideCase {
  const char* name;
  Kind kind;
  bool slack;
};

Joint* AddJoint(Rigidbody* on, Rigidbody* to, Kind k) {
  GameObject* g = on->gameObject();
  Joint* j = nullptr;
  switch (k) {
    case Kind::Fixed:
      j = g->AddComponent<FixedJoint>();
      break;
    case Kind::Hinge:
      j = g->AddComponent<HingeJoint>();
      break;
    case Kind::SlackConfigurable:
      j = g->AddComponent<ConfigurableJoint>();
      break;  // all Free
    case Kind::SlackSpring: {
      auto* s = g->AddComponent<SpringJoint>();
      s->SetSpring(50);
      s->SetMaxDistance(3);
      j = s;
      break;
    }
  }
  j->SetConnectedBody(to);
  return j;
}

TEST_F(JointMotion, JointedBodiesCollideOnlyWithEnableCollision) {
  const CollideCase cases[] = {
      {"fixed", Kind::Fixed, false},
      {"hinge", Kind::Hinge, false},
      {"configurable", Kind::SlackConfigurable, true},
      {"spring", Kind::SlackSpring, true},
  };
  for (const CollideCase& c : cases) {
    for (bool collide : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (collide ? " colliding" : " not colliding"));
      world.reset();
      world = std::make_unique<World>();
      World::SetCurrent(world.get());
      Rigidbody* a = BodyBox("A", Vec3(0, 2, 0));
      Rigidbody* b = BodyBox("B", Vec3(0.5f, 2, 0));
      a->SetUseGravity(false);
      b->SetUseGravity(false);
      auto* rec = a->gameObject()->AddComponent<Recorder>();
      AddJoint(b, a, c.kind)->SetEnableCollision(collide);
      Run(30);
      EXPECT_EQ(rec->Count("enter:B") > 0, collide);
      if (c.slack) {
        float gap = Distance(a->position(), b->position());
        if (collide) {
          EXPECT_GT(gap, 0.95f) << "pushed apart";
        } else {
          EXPECT_NEAR(gap, 0.5f, 1e-3f) << "left overlapping";
        }
      }
    }
  }
}

// The flag flipped on a live joint: the pair's contact follows at once, also when the two are
// touching at the moment collision is switched off.
TEST_F(JointMotion, EnableCollisionChangedOnALiveJointTakesEffect) {
  Rigidbody* a = BodyBox("A", Vec3(0, 2, 0));
  Rigidbody* b = BodyBox("B", Vec3(0.5f, 2, 0));
  a->SetUseGravity(false);
  b->SetUseGravity(false);
  auto* rec = a->gameObject()->AddComponent<Recorder>();
  Joint* j = AddJoint(b, a, Kind::SlackConfigurable);
  Run(5);
  ASSERT_EQ(rec->Count("enter:B"), 0);
  j->SetEnableCollision(true);
  Run(30);
  EXPECT_EQ(rec->Count("enter:B"), 1);
  EXPECT_GT(Distance(a->position(), b->position()), 0.95f) << "pushed apart once they collide";

  // Squeezed back together while colliding, then collision is switched off.
  b->transform()->SetPosition(a->position() + Vec3(0.5f, 0, 0));
  a->SetVelocity(Vec3(0));
  b->SetVelocity(Vec3(0));
  Run(1);
  ASSERT_GT(rec->Count("stay:B"), 0);
  b->transform()->SetPosition(a->position() + Vec3(0.5f, 0, 0));
  a->SetVelocity(Vec3(0));
  b->SetVelocity(Vec3(0));
  j->SetEnableCollision(false);
  rec->log.clear();
  Run(20);
  EXPECT_EQ(rec->Count("exit:B"), 1) << "the contact ends";
  EXPECT_EQ(rec->Count("stay:B") + rec->Count("enter:B"), 0);
  EXPECT_NEAR(Distance(a->position(), b->position()), 0.5f, 1e-3f) << "nothing pushes them apart";
}

// The game joins bodies that already touch (a link dropped on a resting pile).
TEST_F(JointMotion, JointAddedBetweenTouchingBodiesStopsTheirContact) {
  Rigidbody* a = BodyBox("A", Vec3(0, 2, 0));
  Rigidbody* b = BodyBox("B", Vec3(0.99f, 2, 0));  // 1 cm overlap: a resting contact
  a->SetUseGravity(false);
  b->SetUseGravity(false);
  auto* rec = a->gameObject()->AddComponent<Recorder>();
  Run(3);
  ASSERT_EQ(rec->Count("enter:B"), 1);
  // Squeeze them together and join them with a slack joint that ignores their contact.
  b->SetVelocity(Vec3(0));
  a->SetVelocity(Vec3(0));
  b->transform()->SetPosition(a->position() + Vec3(0.5f, 0, 0));
  AddJoint(b, a, Kind::SlackConfigurable);
  Run(2);
  rec->log.clear();
  Run(20);
  EXPECT_EQ(rec->Count("stay:B"), 0) << "no contact reported between jointed bodies";
  EXPECT_NEAR(Distance(a->position(), b->position()), 0.5f, 1e-3f) << "nothing pushes them apart";
}

}  // namespace
}  // namespace engine::testing_physics
