#include <cmath>
#include <cstring>

#include "physics_fixture.h"

namespace engine::testing_physics {
namespace {

using Bodies = PhysicsTest;

TEST_F(Bodies, FallsUnderGravityAndWritesItsPivot) {
  Rigidbody* rb = BodyBox("Box", Vec3(0, 10, 0));
  Run(60);
  // One second of free fall with per-step integration: 0.5 g t^2 within a step's worth.
  EXPECT_NEAR(rb->transform()->position().y, 10 - 0.5f * 9.81f, 0.1f);
  EXPECT_NEAR(rb->velocity().y, -9.81f, 0.01f);
}

TEST_F(Bodies, TimeScaleZeroTakesNoStepsAndATenthTakesTenTimesFewer) {
  BodyBox("Box", Vec3(0, 10, 0));
  Run(1);
  int64_t s0 = physics().stepCount();
  Time::timeScale = 0;
  Run(30);
  EXPECT_EQ(physics().stepCount(), s0);
  Time::timeScale = 0.1f;
  Run(100);
  EXPECT_NEAR(static_cast<double>(physics().stepCount() - s0), 10.0, 1.0);
}

TEST_F(Bodies, PivotStaysWhereTheObjectIsWhileTheCentreOfMassIsOffset) {
  GameObject* g = Make("Hammer", Vec3(0, 5, 0));
  auto* rb = g->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  rb->SetAngularDrag(0);
  GameObject* head = Make("Head", Vec3(1, 5, 0), g->transform());
  head->AddComponent<BoxCollider>()->SetSize(Vec3(0.4f));
  Run(1);
  EXPECT_NEAR(rb->worldCenterOfMass().x, 1, 1e-4f);
  EXPECT_NEAR(rb->position().x, 0, 1e-4f);
  EXPECT_NEAR(g->transform()->position().x, 0, 1e-4f);
  rb->SetAngularVelocity(Vec3(0, 0, 3.14159265f));
  Run(60);  // half a turn about the centre of mass
  EXPECT_NEAR(g->transform()->position().x, 2, 0.03f);
  EXPECT_NEAR(head->transform()->position().x, 1, 0.03f);
}

TEST_F(Bodies, KinematicToDynamicThenImpulseMoves) {
  Rigidbody* rb = BodyBox("Box", Vec3(0, 3, 0));
  rb->SetIsKinematic(true);
  Run(10);
  EXPECT_EQ(rb->transform()->position().y, 3);
  rb->SetIsKinematic(false);
  rb->AddForce(Vec3(0, 0, 5), ForceMode::Impulse);
  Run(10);
  EXPECT_NEAR(rb->transform()->position().z, 5.f * 10 / 60, 0.02f);
  EXPECT_LT(rb->transform()->position().y, 3 - 0.1f) << "gravity is back";
}

TEST_F(Bodies, SleepingBodyFollowsAGravityChange) {
  Ground();
  Rigidbody* rb = BodyBox("Box", Vec3(0, 0.5f, 0));
  bool slept = false;
  for (int i = 0; i < 400 && !slept; ++i) {
    Run(1);
    slept = rb->IsSleeping();
  }
  ASSERT_TRUE(slept);
  Physics::SetGravity(Vec3(0, 9.81f, 0));
  Run(30);
  EXPECT_FALSE(rb->IsSleeping());
  EXPECT_GT(rb->transform()->position().y, 1.5f);
  EXPECT_EQ(Physics::gravity(), Vec3(0, 9.81f, 0));
}

TEST_F(Bodies, ForceModesScaleAsTheyShould) {
  struct Case {
    ForceMode mode;
    float expectedSpeed;
  };
  // 2 kg body, push of 6 along x for one step.
  for (Case c : {Case{ForceMode::Force, 6.f / 2 / 60}, Case{ForceMode::Acceleration, 6.f / 60},
                 Case{ForceMode::Impulse, 3.f}, Case{ForceMode::VelocityChange, 6.f}}) {
    world.reset();
    world = std::make_unique<World>();
    Rigidbody* rb = BodyBox("Box", Vec3(0), Vec3(1), 2.f);
    rb->SetUseGravity(false);
    rb->AddForce(Vec3(6, 0, 0), c.mode);
    Run(1);
    EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-3f) << static_cast<int>(c.mode);
  }
}

// A 1 x 2 x 3 box of 2 kg turned a quarter turn about x: world z is its local y axis, moment
// m (1 + 9) / 12 = 5/3, while its local z moment is 5/6 and its local x one 13/6. A torque mode
// that used the wrong moment, ignored the rotation, or took the step length wrongly lands off the
// expected spin. Every case starts asleep: a push that does not wake the body is lost.
TEST_F(Bodies, TorqueModesScaleWithInertiaAndStepAndWakeTheBody) {
  const float mass = 2, moment = mass * (1 + 9) / 12.f, torque = 3;
  struct Case {
    ForceMode mode;
    float dt;
    float expectedSpin;
  };
  for (Case c :
       {Case{ForceMode::Force, 1 / 60.f, torque / moment / 60}, Case{ForceMode::Force, 1 / 30.f, torque / moment / 30},
        Case{ForceMode::Acceleration, 1 / 60.f, torque / 60}, Case{ForceMode::Acceleration, 1 / 30.f, torque / 30},
        Case{ForceMode::Impulse, 1 / 60.f, torque / moment}, Case{ForceMode::Impulse, 1 / 30.f, torque / moment},
        Case{ForceMode::VelocityChange, 1 / 60.f, torque}, Case{ForceMode::VelocityChange, 1 / 30.f, torque}}) {
    SCOPED_TRACE("mode " + std::to_string(static_cast<int>(c.mode)) + " dt " + std::to_string(c.dt));
    world.reset();
    world = std::make_unique<World>();
    World::SetCurrent(world.get());
    Time::fixedDeltaTime = c.dt;
    Rigidbody* rb = BodyBox("Slab", Vec3(0, 5, 0), Vec3(1, 2, 3), mass);
    rb->transform()->SetRotation(Euler(Vec3(90, 0, 0)));
    rb->SetUseGravity(false);
    rb->SetAngularDrag(0);
    physics().FixedStep();
    rb->Sleep();
    physics().FixedStep();
    ASSERT_TRUE(rb->IsSleeping()) << "precondition: nothing else wakes it";
    rb->AddTorque(Vec3(0, 0, torque), c.mode);
    physics().FixedStep();
    EXPECT_FALSE(rb->IsSleeping());
    Vec3 w = rb->angularVelocity();
    EXPECT_NEAR(w.z, c.expectedSpin, 2e-3f * c.expectedSpin);
    EXPECT_NEAR(glm::length(Vec3(w.x, w.y, 0)), 0, 1e-3f * c.expectedSpin) << "spins about the pushed axis only";
  }
}

TEST_F(Bodies, ExplosionFallsOffLinearlyWithDistance) {
  struct Case {
    float distance, expected;
  };
  for (Case c : {Case{0.f, 10.f}, Case{2.5f, 7.5f}, Case{5.f, 5.f}, Case{10.f, 0.f}, Case{12.f, 0.f}}) {
    world.reset();
    world = std::make_unique<World>();
    Rigidbody* rb = BodySphere("Ball", Vec3(c.distance, 0, 0), 0.2f);
    rb->SetUseGravity(false);
    rb->AddExplosionForce(10, Vec3(0, 0, 0), 10, 0, ForceMode::VelocityChange);
    EXPECT_NEAR(glm::length(rb->velocity()), c.expected, 1e-3f) << c.distance;
    if (c.distance > 0 && c.expected > 0) {
      EXPECT_GT(rb->velocity().x, 0);
    }
  }
  // Upwards modifier lowers the centre: the push gains lift.
  Rigidbody* rb = BodySphere("Lift", Vec3(3, 0, 0), 0.2f);
  rb->AddExplosionForce(10, Vec3(0), 10, 1, ForceMode::VelocityChange);
  EXPECT_GT(rb->velocity().y, 0);
}

TEST_F(Bodies, FreezeConstraintsHoldAxes) {
  Rigidbody* rb = BodyBox("Box", Vec3(0, 5, 0));
  rb->SetConstraints(kFreezePositionY | kFreezeRotation);
  rb->AddForce(Vec3(1, 1, 0), ForceMode::VelocityChange);
  rb->AddTorque(Vec3(3, 3, 3), ForceMode::VelocityChange);
  Run(20);
  EXPECT_FLOAT_EQ(rb->transform()->position().y, 5);
  EXPECT_GT(rb->transform()->position().x, 0.2f);
  EXPECT_LT(AngleBetween(rb->transform()->rotation(), QuatIdentity()), 0.01f);
}

TEST_F(Bodies, ScriptMovesTeleportDynamicBodiesAndKinematicOnesPush) {
  Rigidbody* rb = BodyBox("Box", Vec3(0, 5, 0));
  rb->SetUseGravity(false);
  Run(2);
  rb->transform()->SetPosition(Vec3(3, 1, 0));
  Run(1);
  EXPECT_NEAR(rb->transform()->position().x, 3, 1e-5f);
  // A kinematic paddle moved by script imparts its motion.
  Rigidbody* paddle = BodyBox("Paddle", Vec3(-3, 1, 0), Vec3(1, 1, 1));
  paddle->SetIsKinematic(true);
  for (int i = 0; i < 60; ++i) {
    paddle->transform()->SetPosition(Vec3(-3 + 0.1f * i, 1, 0));
    Run(1);
  }
  EXPECT_GT(rb->velocity().x, 3.f) << "hit by a paddle moving at 6 m/s";
}

TEST_F(Bodies, AddedAndRemovedAtRunTime) {
  Ground();
  Run(5);
  GameObject* g = Make("Late", Vec3(0, 3, 0));
  auto* rb = g->AddComponent<Rigidbody>();
  rb->SetVelocity(Vec3(1, 0, 0));  // before its collider exists
  g->AddComponent<SphereCollider>()->SetRadius(0.5f);
  Run(90);
  EXPECT_NEAR(g->transform()->position().y, 0.5f, 0.05f);
  EXPECT_GT(g->transform()->position().x, 0.5f);
  Destroy(rb);
  Run(1);
  EXPECT_EQ(g->GetComponent<Rigidbody>(), nullptr);
  EXPECT_EQ(g->GetComponent<SphereCollider>()->attachedRigidbody(), nullptr);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 10, 0) + Vec3(g->transform()->position().x, 0, 0), vec3::down, &hit));
  EXPECT_EQ(hit.collider->gameObject(), g) << "the collider stays as a fixed one";
}

TEST_F(Bodies, SameSceneTwiceIsBitIdentical) {
  auto run = [&] {
    world.reset();
    world = std::make_unique<World>();
    Ground();
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 12; ++i)
      bodies.push_back(
          BodyBox("B" + std::to_string(i), Vec3(0.3f * (i % 3), 1 + 1.1f * i, 0.2f * (i % 2)), Vec3(0.5f)));
    Rigidbody* hanger = BodySphere("Hanger", Vec3(3, 4, 0), 0.3f);
    auto* s = hanger->gameObject()->AddComponent<SpringJoint>();
    s->SetAutoConfigureConnectedAnchor(false);
    s->SetConnectedBody(bodies[5]);
    s->SetSpring(800);
    auto* h = bodies[2]->gameObject()->AddComponent<HingeJoint>();
    h->SetConnectedBody(bodies[3]);
    bodies.push_back(hanger);
    Run(240);
    std::vector<float> out;
    for (Rigidbody* b : bodies) {
      Vec3 p = b->transform()->position();
      Quat q = b->transform()->rotation();
      out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
  };
  std::vector<float> a = run();
  std::vector<float> b = run();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

TEST_F(Bodies, CapsuleHeightIsTipToTipOnEachAxis) {
  struct Case {
    int direction;
    Vec3 extents;
  };
  for (Case c : {Case{0, Vec3(1, 0.5f, 0.5f)}, Case{1, Vec3(0.5f, 1, 0.5f)}, Case{2, Vec3(0.5f, 0.5f, 1)}}) {
    GameObject* g = Make("Cap" + std::to_string(c.direction), Vec3(10.f * c.direction, 0, 0));
    auto* cap = g->AddComponent<CapsuleCollider>();
    cap->SetDirection(c.direction);
    Bounds b = cap->bounds();
    EXPECT_NEAR(glm::length(b.extents - c.extents), 0, 1e-5f) << c.direction;
    Vec3 axis(0);
    axis[c.direction] = 1;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(g->transform()->position() + axis * 5.f, -axis, &hit));
    EXPECT_NEAR(hit.distance, 4.f, 1e-3f) << "tip at height / 2";
  }
  // Shorter than its diameter: a sphere.
  GameObject* g = Make("Ball", Vec3(0, 20, 0));
  auto* cap = g->AddComponent<CapsuleCollider>();
  cap->SetHeight(0);
  EXPECT_NEAR(cap->bounds().extents.y, 0.5f, 1e-5f);
}

// A link's capsule changes length every frame, and moves as its ends do; its Bullet shape is
// resized where it stands, and queries must see each new length and place, growing and
// shrinking, at once and after a step, on a fixed capsule and on a trigger riding a body.
TEST_F(Bodies, CapsuleLengthChangesReachQueriesEveryFrame) {
  for (bool onBody : {false, true})
    for (bool moves : {false, true}) {
      GameObject* g = Make(onBody ? "Rider" : "Fixed", Vec3(20.f * onBody, 10.f * moves, 0));
      if (onBody) {
        auto* rb = g->AddComponent<Rigidbody>();
        rb->SetIsKinematic(true);
        g = Make("Link", g->transform()->position(), g->transform());
      }
      auto* cap = g->AddComponent<CapsuleCollider>();
      cap->SetDirection(2);
      cap->SetRadius(0.1f);
      cap->SetIsTrigger(onBody);
      auto expectTips = [&](float h, const char* when) {
        Vec3 top = g->transform()->position() + Vec3(0, 0, 5);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(top, Vec3(0, 0, -1), &hit)) << onBody << moves << " " << h << " " << when;
        EXPECT_NEAR(hit.distance, 5.f - h / 2, 2e-3f) << onBody << moves << " height " << h << " " << when;
        EXPECT_EQ(hit.collider, cap);
        // Past the far tip the ray from the other side meets nothing nearer than the tip.
        ASSERT_TRUE(Physics::Raycast(top - Vec3(0, 0, 10), Vec3(0, 0, 1), &hit));
        EXPECT_NEAR(hit.distance, 5.f - h / 2, 2e-3f) << onBody << moves << " height " << h << " " << when;
      };
      for (float h : {1.f, 4.f, 2.5f, 0.3f, 6.f}) {
        cap->SetHeight(h);
        if (moves) g->transform()->SetPosition(g->transform()->position() + Vec3(0.5f, 0, 0));
        expectTips(h, "at once");
        Run(1);
        expectTips(h, "after a step");
      }
    }
}

TEST_F(Bodies, BoundsAndClosestPointPerShape) {
  GameObject* b = Make("Box", Vec3(1, 0, 0));
  b->transform()->SetRotation(Euler(Vec3(0, 0, 45)));
  auto* box = b->AddComponent<BoxCollider>();
  box->SetSize(Vec3(2, 2, 2));
  EXPECT_NEAR(box->bounds().extents.x, std::sqrt(2.f), 1e-4f);
  EXPECT_EQ(box->ClosestPoint(Vec3(1.2f, 0.1f, 0)), Vec3(1.2f, 0.1f, 0)) << "inside returns the point";
  EXPECT_NEAR(glm::length(box->ClosestPoint(Vec3(1, 5, 0)) - Vec3(1, std::sqrt(2.f), 0)), 0, 1e-4f);

  GameObject* s = Make("Sphere", Vec3(0, 10, 0));
  s->transform()->SetLocalScale(Vec3(2, 1, 1));
  auto* sphere = s->AddComponent<SphereCollider>();
  sphere->SetCenter(Vec3(0, 1, 0));
  EXPECT_NEAR(glm::length(sphere->bounds().center - Vec3(0, 11, 0)), 0, 1e-5f);
  EXPECT_NEAR(sphere->bounds().extents.y, 1.f, 1e-5f) << "radius scales by the largest axis";
  EXPECT_NEAR(glm::length(sphere->ClosestPoint(Vec3(0, 20, 0)) - Vec3(0, 12, 0)), 0, 1e-4f);

  GameObject* m = Make("Hull", Vec3(0, -10, 0));
  auto* hull = m->AddComponent<MeshCollider>();
  hull->SetPoints({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 2, 0}});
  EXPECT_NEAR(glm::length(hull->bounds().center - Vec3(0, -9, 0)), 0, 1e-5f);
  EXPECT_NEAR(hull->ClosestPoint(Vec3(0, -12, 0)).y, -10, 1e-3f);
  EXPECT_EQ(hull->ClosestPoint(Vec3(0, -9.5f, 0)), Vec3(0, -9.5f, 0));
}

// Drag d scales the velocity by 1 / (1 + d dt) every step; linear and angular drag act on their
// own velocity only.
TEST_F(Bodies, DragSlowsByItsFactorEveryStep) {
  struct Case {
    float drag, angularDrag;
  };
  const Vec3 v0(4, 0, 0), w0(0, 0, 6);
  for (Case c : {Case{0, 0}, Case{0.5f, 0}, Case{2, 0}, Case{0, 0.5f}, Case{0, 3}, Case{1.5f, 1.5f}}) {
    SCOPED_TRACE("drag " + std::to_string(c.drag) + " angular " + std::to_string(c.angularDrag));
    world.reset();
    world = std::make_unique<World>();
    World::SetCurrent(world.get());
    Rigidbody* rb = BodySphere("Ball", Vec3(0, 5, 0), 0.3f);
    rb->SetUseGravity(false);
    rb->SetDrag(c.drag);
    rb->SetAngularDrag(c.angularDrag);
    rb->SetVelocity(v0);
    rb->SetAngularVelocity(w0);
    int64_t s0 = physics().stepCount();
    Run(60);
    double n = static_cast<double>(physics().stepCount() - s0);
    ASSERT_NEAR(n, 60, 1);
    const double dt = Time::fixedDeltaTime;
    float linear = static_cast<float>(std::pow(1.0 / (1.0 + c.drag * dt), n));
    float angular = static_cast<float>(std::pow(1.0 / (1.0 + c.angularDrag * dt), n));
    EXPECT_NEAR(rb->velocity().x, v0.x * linear, 2e-3f * v0.x);
    EXPECT_NEAR(rb->angularVelocity().z, w0.z * angular, 2e-3f * w0.z);
    EXPECT_NEAR(glm::length(rb->velocity() - Vec3(rb->velocity().x, 0, 0)), 0, 1e-5f);
  }
}

// Falling with drag d, a body levels off where the drag takes away what gravity adds in one step:
// v = v / (1 + d dt) + g dt, so v = g (1 + d dt) / d.
TEST_F(Bodies, FallingWithDragLevelsOffAtItsTerminalSpeed) {
  for (float d : {2.f, 5.f}) {
    world.reset();
    world = std::make_unique<World>();
    World::SetCurrent(world.get());
    Rigidbody* rb = BodySphere("Drop", Vec3(0, 100, 0), 0.2f);
    rb->SetDrag(d);
    Run(360);
    float dt = Time::fixedDeltaTime;
    EXPECT_NEAR(-rb->velocity().y, 9.81f * (1 + d * dt) / d, 2e-3f * 9.81f / d) << d;
  }
}

// An arm turned by script, with a knob on a child object: its angular velocity is the turn it
// makes each step at every angle, slow or fast and past 360 degrees, also while the knob slides
// along it (a real reshape of the body every step), so what rests on it or hangs from it is
// carried round instead of flung off.
TEST_F(Bodies, KinematicBodyTurnedByScriptReportsItsTurnRate) {
  Rigidbody* arm = BodyBox("Arm", Vec3(0, 0, 0), Vec3(4, 0.2f, 0.2f));
  arm->SetIsKinematic(true);
  GameObject* knob = Make("Knob", Vec3(2, 0, 0), arm->transform());
  knob->AddComponent<SphereCollider>()->SetRadius(0.3f);
  for (bool sliding : {false, true})
    for (float degPerSecond : {30.f, 90.f, 250.f, 720.f}) {
      float angle = arm->transform()->eulerAngles().z;
      for (int i = 0; i < 240; ++i) {
        angle += degPerSecond / 60.f;
        arm->transform()->SetEulerAngles(Vec3(0, 0, angle));
        if (sliding) knob->transform()->SetLocalPosition(Vec3(1.5f + 0.5f * std::sin(0.1f * i), 0, 0));
        Run(1);
        Vec3 w = arm->angularVelocity();
        ASSERT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z)) << degPerSecond << " frame " << i;
        if (i == 0) continue;
        ASSERT_NEAR(w.z, glm::radians(degPerSecond), 0.02f * glm::radians(degPerSecond) + 1e-3f)
            << degPerSecond << (sliding ? " sliding" : "") << " frame " << i;
      }
    }
}

// A collider's body is looked up again only when a parent or the set of bodies changes: each kind
// of change must still move the collider to the body it now rides on.
TEST_F(Bodies, ColliderFollowsItsObjectToAnotherBody) {
  Rigidbody* a = BodyBox("A", Vec3(-3, 1, 0));
  Rigidbody* b = BodyBox("B", Vec3(3, 1, 0));
  for (Rigidbody* rb : {a, b}) rb->SetUseGravity(false);
  GameObject* part = Make("Part", Vec3(-3, 3, 0), a->transform());
  part->AddComponent<SphereCollider>()->SetRadius(0.4f);
  auto bodyHit = [&] {
    Vec3 from = part->transform()->position() + Vec3(0, 0, -5);
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast(from, Vec3(0, 0, 1), &hit));
    return hit.rigidbody.get();
  };
  Run(2);
  part->transform()->SetPosition(Vec3(-3, 3.2f, 0));  // a move on the same body: the lookup is kept
  Run(2);
  EXPECT_EQ(bodyHit(), a);
  part->transform()->SetParent(b->transform());
  part->transform()->SetPosition(Vec3(3, 3, 0));
  Run(2);
  EXPECT_EQ(bodyHit(), b) << "moved under another body";
  auto* own = part->AddComponent<Rigidbody>();
  own->SetUseGravity(false);
  Run(2);
  EXPECT_EQ(bodyHit(), own) << "a body of its own";
  world->Destroy(own);
  part->transform()->SetPosition(Vec3(3, 3.5f, 0));
  Run(2);
  EXPECT_EQ(bodyHit(), b) << "back on its parent's body once its own is gone";
}

}  // namespace
}  // namespace engine::testing_physics
