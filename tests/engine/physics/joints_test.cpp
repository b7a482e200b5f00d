/*
 * Builds small scenes of boxes and capsules tied by joints, steps them, and compares the forces,
 * torques, angles and break reports the joints give with values worked out by hand. Hang sets up
 * the scene shared by the load and break tests: a weight below a fixed anchor, whose joint must
 * read that weight. Break tests set a limit, step once, and look at what a Recorder or a small
 * local Behaviour received. Limit tests give a body a spin and track the furthest angle reached
 * each way. TipLoadGap stands apart from the fixture: it makes a world of its own and measures how
 * far a limb's joints are pulled open.
 */
#include <cmath>

#include "physics_fixture.h"

namespace engine::testing_physics {
namespace {

using Joints = PhysicsTest;
// Also the weight in newtons of Hang's 1 kg box, so break limits below are written as multiples of
// it. Inside TipLoadGap's make lambda the name is hidden by a local GameObject pointer.
constexpr float g = 9.81f;

// A 1 kg box hanging 1 m below a kinematic anchor by a joint of the given kind.
template <class J>
J* Hang(PhysicsTest& t, Rigidbody** bodyOut = nullptr, Vec3 at = Vec3(0, 5, 0)) {
  Rigidbody* anchor = t.BodyBox("Anchor", at, Vec3(0.2f));
  anchor->SetIsKinematic(true);
  Rigidbody* body = t.BodyBox("Weight", at - Vec3(0, 1, 0), Vec3(0.2f), 1.f);
  auto* j = body->gameObject()->AddComponent<J>();
  j->SetConnectedBody(anchor);
  // In the weight's own space, 1 m up is the centre of the anchor box, so the joint starts with no
  // error and with no sideways lever arm.
  j->SetAnchor(Vec3(0, 1, 0));
  if (bodyOut) *bodyOut = body;
  return j;
}

template <class J>
void ExpectHangingForce(PhysicsTest& t) {
  // The reading is checked after the very first step as well as after 60 more, so a force that
  // only builds up to the weight over several steps fails. The 2% margin allows about 9.61 to
  // 10.01 N.
  J* j = Hang<J>(t);
  // A configurable joint starts with its axes free and would let the weight drop, so the linear
  // axes are locked here. ApplyLimits comes after the last field is written, so that the joint
  // takes up all of them.
  if constexpr (std::is_same_v<J, ConfigurableJoint>) {
    j->xMotion = j->yMotion = j->zMotion = ConfigurableJointMotion::Locked;
    j->angularXMotion = ConfigurableJointMotion::Limited;
    j->lowAngularXLimit = {-10};
    j->highAngularXLimit = {10};
    j->ApplyLimits();
  }
  t.world->Frame(1 / 60.f);
  EXPECT_NEAR(glm::length(j->currentForce()), g, 0.02f * g) << j->TypeName() << " first step";
  for (int i = 0; i < 60; ++i) t.world->Frame(1 / 60.f);
  EXPECT_NEAR(glm::length(j->currentForce()), g, 0.02f * g) << j->TypeName();
  EXPECT_GT(j->currentForce().y, 0) << "the joint holds the weight up";
  EXPECT_LT(glm::length(j->currentTorque()), 0.05f) << "anchor straight above the centre of mass";
}

TEST_F(Joints, HangingMassReadsItsWeightOnEveryJointType) {
  auto fresh = [&] {
    // Resetting first destroys the old world before the new one is constructed; assigning alone
    // would have both alive for a moment. Each joint type needs an empty world because Hang puts
    // its boxes in the same place every time.
    world.reset();
    world = std::make_unique<World>();
  };
  ExpectHangingForce<FixedJoint>(*this);
  fresh();
  ExpectHangingForce<HingeJoint>(*this);
  fresh();
  ExpectHangingForce<CharacterJoint>(*this);
  fresh();
  ExpectHangingForce<ConfigurableJoint>(*this);
}

TEST_F(Joints, ChainCarriesTheWeightBelowEachJoint) {
  Rigidbody* anchor = BodyBox("Anchor", Vec3(0, 10, 0), Vec3(0.2f));
  anchor->SetIsKinematic(true);
  Rigidbody* prev = anchor;
  std::vector<CharacterJoint*> joints;
  for (int i = 0; i < 3; ++i) {
    // Link centres lie at y = 9.5, 8.5 and 7.5 with their joints at 10, 9 and 8. The links are 0.8
    // m tall, which leaves 0.2 m between neighbours, so contacts between links carry none of the
    // load.
    Rigidbody* b = BodyBox("Link" + std::to_string(i), Vec3(0, 9.5f - i, 0), Vec3(0.2f, 0.8f, 0.2f), 2.f);
    auto* j = b->gameObject()->AddComponent<CharacterJoint>();
    j->SetConnectedBody(prev);
    j->SetAnchor(Vec3(0, 0.5f, 0));
    joints.push_back(j);
    prev = b;
  }
  Run(90);
  // Joint i holds up link i and those below it, 3 - i links of 2 kg: about 58.9, 39.2 and 19.6 N
  // from the top down.
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(glm::length(joints[i]->currentForce()), 2.f * g * (3 - i), 0.03f * 2 * g * (3 - i)) << i;
}

TEST_F(Joints, TorqueIsAboutTheAnchor) {
  Rigidbody* anchor = BodyBox("Anchor", Vec3(0, 5, 0), Vec3(0.2f));
  anchor->SetIsKinematic(true);
  Rigidbody* arm = BodyBox("Arm", Vec3(1, 5, 0), Vec3(0.2f));  // centre of mass 1 m out
  auto* j = arm->gameObject()->AddComponent<FixedJoint>();
  j->SetConnectedBody(anchor);
  j->SetAnchor(Vec3(-1, 0, 0));
  Run(30);
  EXPECT_NEAR(glm::length(j->currentForce()), g, 0.03f * g);
  EXPECT_NEAR(glm::length(j->currentTorque()), g * 1.f, 0.03f * g);
  // The arm reaches along X and the weight pulls along -Y, so the whole moment, 9.81 N times 1 m,
  // is about Z. The absolute value leaves the sign convention untested.
  EXPECT_NEAR(std::abs(j->currentTorque().z), g, 0.03f * g);
}

TEST_F(Joints, LimitJustBelowTheLoadBreaksOnTheFirstStep) {
  Rigidbody* body;
  auto* j = Hang<FixedJoint>(*this, &body);
  // About 9.61 N against a load of 9.81 N.
  j->SetBreakForce(0.98f * g);
  auto* rec = body->gameObject()->AddComponent<Recorder>();
  // The joint is destroyed when it breaks, so after the next Run only this Ref may be asked about
  // it, not the raw pointer.
  Ref<FixedJoint> ref(j);
  Run(1);
  ASSERT_EQ(rec->breaks.size(), 1u);
  // The callback carries the limit that was set, not the force that exceeded it.
  EXPECT_FLOAT_EQ(rec->breaks[0], 0.98f * g);
  EXPECT_FALSE(ref) << "destroyed at the end of the frame";
  float y = body->transform()->position().y;
  // Ten steps of 1/60 s from rest give a fall of about 0.5 * 9.81 * (1/6)^2 = 0.136 m, enough to
  // clear the 0.1 m asked for.
  Run(10);
  EXPECT_LT(body->transform()->position().y, y - 0.1f) << "the weight falls";
  EXPECT_EQ(rec->breaks.size(), 1u);
}

TEST_F(Joints, LimitJustAboveTheLoadHolds) {
  Rigidbody* body;
  auto* j = Hang<HingeJoint>(*this, &body);
  // About 10.3 N. Solver noise that pushes the reading more than 5% over the true load in any of
  // the 60 steps would break the joint.
  j->SetBreakForce(1.05f * g);
  auto* rec = body->gameObject()->AddComponent<Recorder>();
  Run(60);
  EXPECT_TRUE(rec->breaks.empty());
}

TEST_F(Joints, ZeroLimitBreaksAtTheNextStepWithoutLoad) {
  Rigidbody* a = BodyBox("A", Vec3(0, 0, 0), Vec3(0.2f));
  Rigidbody* b = BodyBox("B", Vec3(1, 0, 0), Vec3(0.2f));
  a->SetUseGravity(false);
  b->SetUseGravity(false);
  auto* j = b->gameObject()->AddComponent<CharacterJoint>();
  j->SetConnectedBody(a);
  auto* rec = b->gameObject()->AddComponent<Recorder>();
  Run(5);
  EXPECT_TRUE(rec->breaks.empty());
  EXPECT_LT(glm::length(j->currentForce()), 1e-4f);
  // Only the torque limit changes; the force limit keeps its infinite default, which is the value
  // the callback is expected to carry.
  j->SetBreakTorque(0);
  Run(1);
  EXPECT_EQ(rec->breaks.size(), 1u);
  EXPECT_EQ(rec->breaks[0], kInfinity) << "OnJointBreak carries the break force";
}

TEST_F(Joints, JointBetweenKinematicBodiesReadsZeroAndStillBreaksAtZero) {
  Rigidbody* a = BodyBox("A", Vec3(0, 2, 0), Vec3(0.2f));
  Rigidbody* b = BodyBox("B", Vec3(0, 1, 0), Vec3(0.2f));
  a->SetIsKinematic(true);
  b->SetIsKinematic(true);
  auto* j = b->gameObject()->AddComponent<FixedJoint>();
  j->SetConnectedBody(a);
  auto* rec = b->gameObject()->AddComponent<Recorder>();
  Run(3);
  b->transform()->SetPosition(Vec3(0.5f, 1, 0));  // pulls the pair apart: the solver cannot act
  Run(3);
  EXPECT_EQ(j->currentForce(), Vec3(0));
  EXPECT_EQ(j->currentTorque(), Vec3(0));
  // The load here is exactly zero, so a strict "load greater than limit" test would never break
  // this joint; a zero limit has to count as reached.
  j->SetBreakForce(0);
  Run(1);
  EXPECT_EQ(rec->breaks.size(), 1u);
}

TEST_F(Joints, SeveralBreaksInOneStepReportInJointCreationOrder) {
  std::vector<std::string> order;
  struct Tell : Behaviour {
    // Must be set before the first break, since it has no initial value and the callback uses it
    // unchecked.
    std::vector<std::string>* out;
    void OnJointBreak(Joint*, float) override { out->push_back(gameObject()->name()); }
  };
  Rigidbody* anchor = BodyBox("Anchor", Vec3(0, 5, 0), Vec3(0.2f));
  anchor->SetIsKinematic(true);
  std::vector<Joint*> js;
  for (const char* n : {"C", "A", "B"}) {
    Rigidbody* b = BodyBox(n, Vec3(0, 4, 0), Vec3(0.2f));
    auto* j = b->gameObject()->AddComponent<FixedJoint>();
    j->SetConnectedBody(anchor);
    b->gameObject()->AddComponent<Tell>()->out = &order;
    js.push_back(j);
  }
  Run(2);
  // Limits are set in the order B, A, C, and the creation order C, A, B is not alphabetical
  // either, so the expected result cannot come from call order or names.
  for (auto it = js.rbegin(); it != js.rend(); ++it) (*it)->SetBreakForce(0);
  Run(1);
  EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B"}));
}

TEST_F(Joints, HingeAngleFollowsThisBodyAboutTheAxisAndLimitsHold) {
  Rigidbody* door = BodyBox("Door", Vec3(0.5f, 1, 0), Vec3(1, 2, 0.1f));
  door->SetUseGravity(false);
  auto* h = door->gameObject()->AddComponent<HingeJoint>();
  h->SetAxis(Vec3(0, 1, 0));
  h->SetAnchor(Vec3(-0.5f, 0, 0));
  Run(1);
  EXPECT_NEAR(h->angle(), 0, 0.01f);
  door->transform()->RotateAround(Vec3(0, 1, 0), Vec3(0, 1, 0), 30);
  // Hands the moved transform to physics so that the angle can be read without a step, which would
  // also let the solver act on the door.
  Physics::SyncTransforms();
  EXPECT_NEAR(h->angle(), 30, 0.1f);
  // Back to 0 degrees before the limits go on; at 30 the door would start outside the -10 to 20
  // range and be pushed back.
  door->transform()->RotateAround(Vec3(0, 1, 0), Vec3(0, 1, 0), -30);
  h->SetUseLimits(true);
  h->SetLimits({-10, 20});
  door->SetAngularVelocity(Vec3(0, 3, 0));
  float maxA = -1e9f, minA = 1e9f;
  for (int i = 0; i < 60; ++i) {
    Run(1);
    maxA = std::max(maxA, h->angle());
    minA = std::min(minA, h->angle());
  }
  // 3 rad/s is about 172 degrees per second, so the door gets to 20 degrees in roughly 0.12 s. The
  // upper bound allows 3 degrees of overshoot, and the lower one proves that the door really
  // reached its stop.
  EXPECT_LT(maxA, 23.f);
  EXPECT_GT(maxA, 15.f);
  door->SetAngularVelocity(Vec3(0, -3, 0));
  for (int i = 0; i < 60; ++i) {
    Run(1);
    minA = std::min(minA, h->angle());
  }
  EXPECT_GT(minA, -13.f);
  EXPECT_LT(minA, -7.f);
}

TEST_F(Joints, CharacterTwistStopsAtItsLimits) {
  Rigidbody* anchor = BodyBox("Anchor", Vec3(0, 0, 0), Vec3(0.2f));
  anchor->SetIsKinematic(true);
  Rigidbody* limb = BodyBox("Limb", Vec3(1, 0, 0), Vec3(1, 0.2f, 0.2f));
  limb->SetUseGravity(false);
  auto* j = limb->gameObject()->AddComponent<CharacterJoint>();
  j->SetConnectedBody(anchor);
  j->SetAnchor(Vec3(-0.5f, 0, 0));
  j->SetAxis(Vec3(1, 0, 0));
  j->SetLowTwistLimit({-20});
  j->SetHighTwistLimit({45});
  Run(1);
  limb->SetAngularVelocity(Vec3(4, 0, 0));
  float maxTwist = 0;
  for (int i = 0; i < 60; ++i) {
    Run(1);
    Vec3 up = limb->transform()->up();
    // Turning about +X carries up from Y towards Z, so this is the signed twist in degrees, zero
    // at the start pose.
    maxTwist = std::max(maxTwist, std::atan2(up.z, up.y) * kRad2Deg);
  }
  EXPECT_NEAR(maxTwist, 45.f, 4.f);
  limb->SetAngularVelocity(Vec3(-4, 0, 0));
  float minTwist = 0;
  for (int i = 0; i < 90; ++i) {
    Run(1);
    Vec3 up = limb->transform()->up();
    minTwist = std::min(minTwist, std::atan2(up.z, up.y) * kRad2Deg);
  }
  EXPECT_NEAR(minTwist, -20.f, 4.f);
}

// A limb pulled at its tip: the chain must not come apart numerically.
float TipLoadGap(float load) {
  Time::Reset();
  World w;
  World::SetCurrent(&w);
  auto make = [&](const char* n, Vec3 p, float r, float h, float m) {
    GameObject* g = w.CreateObject(n);
    g->transform()->SetPosition(p);
    auto* c = g->AddComponent<CapsuleCollider>();
    c->SetRadius(r);
    c->SetHeight(h);
    c->SetDirection(0);
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetMass(m);
    return rb;
  };
  GameObject* chest = w.CreateObject("Chest");
  chest->AddComponent<BoxCollider>()->SetSize(Vec3(0.3f, 0.5f, 0.2f));
  auto* chestBody = chest->AddComponent<Rigidbody>();
  chestBody->SetIsKinematic(true);
  Rigidbody* upper = make("Upper", Vec3(0.3f, 0.2f, 0), 0.05f, 0.3f, 2.5f);
  Rigidbody* fore = make("Fore", Vec3(0.6f, 0.2f, 0), 0.045f, 0.3f, 1.5f);
  auto* shoulder = upper->gameObject()->AddComponent<CharacterJoint>();
  shoulder->SetConnectedBody(chestBody);
  shoulder->SetAnchor(Vec3(-0.15f, 0, 0));
  auto* elbow = fore->gameObject()->AddComponent<CharacterJoint>();
  elbow->SetConnectedBody(upper);
  elbow->SetAnchor(Vec3(-0.15f, 0, 0));
  // The pull: a stiff link from the hand to a far anchor, at full load from the start.
  GameObject* far = w.CreateObject("Far");
  // Just a point to aim at, with no collider or body. The pull itself is the force added in the
  // loop.
  far->transform()->SetPosition(Vec3(4, -2, 1));
  float worst = 0;
  for (int i = 0; i < 60; ++i) {
    // Found again every step, so the force stays on the moving tip and keeps pointing at the
    // target while its size stays at load.
    Vec3 hand = fore->transform()->TransformPoint(Vec3(0.15f, 0, 0));
    fore->AddForceAtPosition(Normalized(far->transform()->position() - hand) * load, hand);
    w.Frame(1 / 60.f);
    for (Joint* j : {static_cast<Joint*>(shoulder), static_cast<Joint*>(elbow)}) {
      // Both anchors name the same point while the joint holds, so the distance between them in
      // world space is how far it has come apart.
      Vec3 a = j->transform()->TransformPoint(j->anchor());
      Rigidbody* cb = j->connectedBody();
      Vec3 b = cb->transform()->TransformPoint(j->connectedAnchor());
      float gap = Distance(a, b);
      // std::max(worst, gap) would keep worst when gap is NaN and hide a blown-up simulation.
      // Infinity makes the caller's check fail instead.
      if (!std::isfinite(gap)) return kInfinity;
      worst = std::max(worst, gap);
    }
  }
  return worst;
}

TEST(JointLoads, LimbHoldsTogetherUnderTipLoadsUpTo15kN) {
  for (float load : {300.f, 1200.f, 5000.f, 11500.f, 15000.f}) {
    float gap = TipLoadGap(load);
    // Keeps the measured gap in the test report even when the check passes, under names such as
    // gap_300.
    RecordProperty("gap_" + std::to_string(static_cast<int>(load)), std::to_string(gap));
    EXPECT_LT(gap, 0.05f) << load << " N";
  }
}

// A part held by two joints learns which one broke, while the joint can still be read.
TEST_F(Joints, TheBreakNamesTheJointThatBrokeOnAPartWithTwo) {
  struct Which : Behaviour {
    std::vector<float> readForce;
    std::vector<bool> alive;
    // Reads the joint inside the callback, so destruction has to wait until the handlers have run.
    void OnJointBreak(Joint* j, float) override {
      readForce.push_back(Magnitude(j->currentForce()));
      alive.push_back(Alive(j));
    }
  };
  Rigidbody* left = BodyBox("Left", Vec3(-1, 5, 0), Vec3(0.2f));
  Rigidbody* right = BodyBox("Right", Vec3(1, 5, 0), Vec3(0.2f));
  left->SetIsKinematic(true);
  right->SetIsKinematic(true);
  Rigidbody* part = BodyBox("Part", Vec3(0, 4, 0), Vec3(0.2f));
  auto* toLeft = part->gameObject()->AddComponent<HingeJoint>();
  toLeft->SetConnectedBody(left);
  auto* toRight = part->gameObject()->AddComponent<FixedJoint>();
  toRight->SetConnectedBody(right);
  Ref<Joint> rightHeld(toRight), leftHeld(toLeft);
  auto* which = part->gameObject()->AddComponent<Which>();
  auto* rec = part->gameObject()->AddComponent<Recorder>();
  Run(10);
  toRight->SetBreakForce(2.f);  // it carries part of the weight, about 5 N
  Run(1);
  ASSERT_EQ(rec->broken.size(), 1u);
  EXPECT_EQ(rec->broken[0], toRight) << "the fixed joint broke, not the hinge found first";
  EXPECT_EQ(rec->breaks[0], 2.f);
  ASSERT_EQ(which->readForce.size(), 1u);
  EXPECT_GE(which->readForce[0], 2.f) << "the joint's force from the step it broke in";
  EXPECT_TRUE(which->alive[0]);
  Run(1);
  EXPECT_FALSE(rightHeld);
  EXPECT_TRUE(leftHeld);
  // With the fixed joint gone, the hinge is the only one left on the part, and the second report
  // must name it.
  toLeft->SetBreakTorque(0);
  Run(1);
  ASSERT_EQ(rec->broken.size(), 2u);
  EXPECT_EQ(rec->broken[1], toLeft);
}

}  // namespace
}  // namespace engine::testing_physics
