/*
 * Plays small physics scenes and checks which contact and trigger callbacks come out, in what
 * order and with what data. A test places objects with the fixture's helpers, attaches Recorder
 * components, advances time with Run and then reads the recorders. A recorder keeps event strings
 * such as "enter:Ground" or "tenter:Zone" in its log and the full Collision records in enters, and
 * its onEnter and onTriggerEnter hooks let a test act from inside a callback. Recorders go on
 * before the steps they are to hear, and their counts run from the start of the test, so a later
 * check includes earlier phases.
 */
#include <cmath>

#include "physics_fixture.h"

namespace engine::testing_physics {
namespace {

using Contacts = PhysicsTest;

// Combining by Maximum makes the larger bounciness of the touching pair win, so the value given
// here is not diluted by a less bouncy material on the other side.
std::shared_ptr<PhysicMaterial> Bouncy(float b) {
  auto m = std::make_shared<PhysicMaterial>();
  m->bounciness = b;
  m->bounceCombine = PhysicMaterialCombine::Maximum;
  return m;
}

// The box is 1 m tall with its centre at 2.5, so its underside starts 2 m above the ground. The
// first half checks the enter record, the second the order of the events up to the first exit.
TEST_F(Contacts, DroppedBoxEntersAtImpactSpeedThenExitsAfterBouncing) {
  Ground();
  Rigidbody* box = BodyBox("Box", Vec3(0, 2.5f, 0), Vec3(1));
  box->GetComponent<BoxCollider>()->SetSharedMaterial(Bouncy(0.8f));
  auto* rec = box->gameObject()->AddComponent<Recorder>();
  float vBefore = 0;
  for (int i = 0; i < 90 && rec->Count("enter:Ground") == 0; ++i) {
    // Sampled before each frame, so when the loop stops it still holds the falling speed from just
    // before the impact. Reading it after Run would give the speed after the bounce. The minus
    // sign makes a fall positive.
    vBefore = -box->velocity().y;
    Run(1);
  }
  // This has to be an ASSERT, because the next lines index enters[0].
  ASSERT_EQ(rec->Count("enter:Ground"), 1);
  // Fell 2 m: sqrt(2 g h) = 6.26 m/s; reported as measured before the solver of that step.
  const Collision& c = rec->enters[0];
  EXPECT_NEAR(glm::length(c.relativeVelocity), std::sqrt(2 * 9.81f * 2.f), 0.35f);
  EXPECT_NEAR(glm::length(c.relativeVelocity), vBefore, 0.2f);
  EXPECT_GT(c.relativeVelocity.y, 0) << "other (ground) minus self (falling box) points up";
  ASSERT_GT(c.contactCount(), 0);
  EXPECT_GT(c.GetContact(0).normal.y, 0.9f) << "normal points from the ground towards the box";
  EXPECT_GT(c.impulse.y, 0);
  // The ground has no body, so the record's rigidbody is null and its gameObject is the collider's
  // own object.
  EXPECT_EQ(c.rigidbody.get(), nullptr);
  EXPECT_EQ(c.gameObject->name(), "Ground");
  Run(30);
  ASSERT_GE(rec->log.size(), 2u);
  // Starting at -1 lets the single check below catch both a missing exit (-1) and an exit logged
  // before anything else (0).
  int exitAt = -1;
  for (size_t i = 0; i < rec->log.size(); ++i)
    if (rec->log[i] == "exit:Ground") {
      exitAt = static_cast<int>(i);
      break;
    }
  ASSERT_GT(exitAt, 0) << "the box bounces off";
  EXPECT_EQ(rec->log[0], "enter:Ground");
  // Only the events between the enter and the first exit are held to be stays; the box may land
  // again later in the log.
  for (int i = 1; i < exitAt; ++i) EXPECT_EQ(rec->log[i], "stay:Ground");
}

// Both colliders sit on children of the object with the body. Lid spans y 0.7 to 0.9, within the
// space Base takes up, so the two overlap from the start and would report each other if colliders
// of one body were paired.
TEST_F(Contacts, BothSidesAndTheBodyObjectHearTheContact) {
  GameObject* ground = Ground();
  auto* groundRec = ground->AddComponent<Recorder>();
  GameObject* root = Make("Crate", Vec3(0, 1.0f, 0));
  auto* rb = root->AddComponent<Rigidbody>();
  GameObject* child = Make("Lid", Vec3(0, 0.8f, 0), root->transform());
  child->AddComponent<BoxCollider>()->SetSize(Vec3(1, 0.2f, 1));
  GameObject* base = Make("Base", Vec3(0, 0.5f, 0), root->transform());
  base->AddComponent<BoxCollider>();
  auto* rootRec = root->AddComponent<Recorder>();
  auto* baseRec = base->AddComponent<Recorder>();
  Run(40);
  EXPECT_EQ(base->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
  EXPECT_EQ(baseRec->Count("enter:Ground"), 1);
  EXPECT_EQ(rootRec->Count("enter:Ground"), 1) << "the body's object is told about its child collider";
  EXPECT_EQ(groundRec->Count("enter:Crate"), 1) << "other's object is the body's";
  EXPECT_EQ(rootRec->Count("enter:Crate"), 0) << "colliders of one body never meet";
}

TEST_F(Contacts, KinematicBodyThroughTriggerEntersAndExitsOnce) {
  GameObject* zone = StaticBox("Zone", Vec3(0, 0, 0), Vec3(1));
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* zoneRec = zone->AddComponent<Recorder>();
  Rigidbody* mover = BodyBox("Mover", Vec3(-3, 0, 0), Vec3(0.5f));
  mover->SetIsKinematic(true);
  auto* moverRec = mover->gameObject()->AddComponent<Recorder>();
  // Moves x from -3 to 3 in 61 positions. The half widths are 0.5 and 0.25, so the boxes overlap
  // while |x| is below 0.75, about 15 positions. That leaves ample room for more than five stays.
  for (int i = 0; i <= 60; ++i) {
    mover->transform()->SetPosition(Vec3(-3 + 0.1f * i, 0, 0));
    Run(1);
  }
  EXPECT_EQ(zoneRec->Count("tenter:Mover"), 1);
  EXPECT_EQ(zoneRec->Count("texit:Mover"), 1);
  EXPECT_EQ(moverRec->Count("tenter:Zone"), 1);
  EXPECT_EQ(moverRec->Count("texit:Zone"), 1);
  EXPECT_GT(zoneRec->Count("tstay:Mover"), 5);
  // Repeats the arithmetic of the last SetPosition, so exact float equality is right here; a
  // tolerance would hide a small push from the physics.
  EXPECT_EQ(mover->transform()->position().x, -3 + 0.1f * 60) << "a kinematic body is never moved by physics";
}

// Neither object has a Rigidbody: the line is moved through its transform alone, and the trigger
// must still fire once on both sides.
TEST_F(Contacts, MovingBodylessCapsuleCutsThroughStaticTrigger) {
  GameObject* cutter = StaticBox("Cutter", Vec3(0, 0, 0), Vec3(0.2f, 2, 2));
  cutter->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* cutterRec = cutter->AddComponent<Recorder>();
  GameObject* line = Make("Line", Vec3(-2, 0, 0));
  auto* cap = line->AddComponent<CapsuleCollider>();
  // Axis 2 is z, so the capsule lies across its path along x and is only 0.05 thick to each side.
  // With the cutter's half width of 0.1 they overlap while |x| is below 0.15, which is just the
  // positions -0.1, 0 and 0.1.
  cap->SetDirection(2);
  cap->SetRadius(0.05f);
  auto* lineRec = line->AddComponent<Recorder>();
  for (int i = 0; i <= 40; ++i) {
    line->transform()->SetPosition(Vec3(-2 + 0.1f * i, 0, 0));
    // The shape changes in the frames of the overlap too, so the single enter and exit below also
    // show that resizing does not start the pair afresh.
    cap->SetHeight(1.f + 0.01f * i);  // links stretch while they move
    Run(1);
  }
  EXPECT_EQ(cutterRec->Count("tenter:Line"), 1);
  EXPECT_EQ(cutterRec->Count("texit:Line"), 1);
  EXPECT_EQ(lineRec->Count("tenter:Cutter"), 1);
  EXPECT_EQ(lineRec->Count("texit:Cutter"), 1);
}

TEST_F(Contacts, InitialOverlapIsReportedAndStaticPairsMakeNoContacts) {
  GameObject* zone = StaticBox("Zone", Vec3(0), Vec3(2));
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* zoneRec = zone->AddComponent<Recorder>();
  GameObject* wall = StaticBox("Wall", Vec3(0.5f, 0, 0), Vec3(1));
  auto* wallRec = wall->AddComponent<Recorder>();
  GameObject* wall2 = StaticBox("Wall2", Vec3(1.2f, 0, 0), Vec3(1));
  (void)wall2;
  Rigidbody* k = BodyBox("Kin", Vec3(0.9f, 0, 0), Vec3(1));
  k->SetIsKinematic(true);
  Run(2);
  EXPECT_EQ(zoneRec->Count("tenter:Wall"), 1);
  EXPECT_EQ(zoneRec->Count("tenter:Kin"), 1);
  EXPECT_EQ(wallRec->Count("enter:Wall2"), 0);
  EXPECT_EQ(wallRec->Count("enter:Kin"), 0) << "static against kinematic makes no contact";
}

// The ball starts with its underside at 0.95 and the paddle's top is at 0.5, so it falls 0.45 m
// before the one enter, well within the 30 frames.
TEST_F(Contacts, KinematicAgainstDynamicReports) {
  Rigidbody* paddle = BodyBox("Paddle", Vec3(0, 0, 0), Vec3(1));
  paddle->SetIsKinematic(true);
  auto* rec = paddle->gameObject()->AddComponent<Recorder>();
  BodySphere("Ball", Vec3(0, 1.2f, 0), 0.25f);
  Run(30);
  EXPECT_EQ(rec->Count("enter:Ball"), 1);
}

// Changes the world from inside a contact callback: destroys another body, switches the reporting
// body to kinematic and alters a joint. B hangs by a hinge from the kinematic A, so its weight
// loads the joint all the time.
TEST_F(Contacts, HandlersMayDestroyToggleKinematicAndChangeJointLimits) {
  Ground();
  Rigidbody* box = BodyBox("Box", Vec3(0, 1.5f, 0));
  Rigidbody* victim = BodyBox("Victim", Vec3(5, 0.5f, 0));
  Rigidbody* a = BodyBox("A", Vec3(-5, 3, 0), Vec3(0.3f));
  a->SetIsKinematic(true);
  Rigidbody* b = BodyBox("B", Vec3(-5, 2, 0), Vec3(0.3f));
  auto* hinge = b->gameObject()->AddComponent<HingeJoint>();
  hinge->SetConnectedBody(a);
  hinge->SetAnchor(Vec3(0, 0.5f, 0));
  auto* rec = box->gameObject()->AddComponent<Recorder>();
  // Taken before the destruction, since the raw victim pointer can't be used afterwards to ask
  // whether the object is gone.
  Ref<Rigidbody> victimRef(victim);
  // The handler captures locals by reference, so it may only run while this test's frame is alive.
  rec->onEnter = [&](const Collision&) {
    Destroy(victim->gameObject());
    box->SetIsKinematic(true);
    hinge->SetUseLimits(true);
    hinge->SetLimits({-5, 5});
    // With a break force of zero, the load from B's weight is enough to break the hinge.
    hinge->SetBreakForce(0);
  };
  Run(40);
  EXPECT_EQ(rec->Count("enter:Ground"), 1);
  EXPECT_FALSE(victimRef);
  // Read after the handler made the box kinematic, so the 30 further frames must leave it exactly
  // equal.
  float y = box->transform()->position().y;
  Run(30);
  EXPECT_EQ(box->transform()->position().y, y) << "kinematic from inside the handler";
  // Looks the joint up through its object, because the hinge pointer dangles once the joint has
  // broken and been removed.
  EXPECT_EQ(b->GetComponent<HingeJoint>(), nullptr) << "a limit set in a handler breaks at the next step";
}

// Deactivating the body's object ends the overlap without a texit, and reactivating it in the same
// place counts as a new overlap. That makes two enters and no exit.
TEST_F(Contacts, DisabledColliderLeavesAndComesBackWithFreshEnter) {
  GameObject* zone = StaticBox("Zone", Vec3(0), Vec3(2));
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* rec = zone->AddComponent<Recorder>();
  Rigidbody* k = BodyBox("Kin", Vec3(0), Vec3(0.5f));
  k->SetIsKinematic(true);
  Run(3);
  k->gameObject()->SetActive(false);
  Run(3);
  k->gameObject()->SetActive(true);
  Run(3);
  EXPECT_EQ(rec->Count("tenter:Kin"), 2);
  EXPECT_EQ(rec->Count("texit:Kin"), 0);
}

// Dynamic -> kinematic -> dynamic: each mode must see exactly the pairs it is allowed. Kinematic,
// it holds up a dynamic ball, trips a static trigger, and makes no contact with a static wall;
// dynamic again, it lands on the static ground and carries a dynamic box.
TEST_F(Contacts, KinematicSwitchRefiltersThePairsOfEachMode) {
  Ground();
  StaticBox("Wall", Vec3(4, 3, 0), Vec3(1));
  GameObject* zone = StaticBox("Zone", Vec3(-4, 3, 0), Vec3(1));
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* zoneRec = zone->AddComponent<Recorder>();
  Rigidbody* a = BodyBox("A", Vec3(0, 3, 0));
  auto* rec = a->gameObject()->AddComponent<Recorder>();
  Run(2);
  a->SetIsKinematic(true);
  // Read after the switch, as the body has already fallen a little in the two frames before it.
  const float heldY = a->transform()->position().y;
  Rigidbody* ball = BodySphere("Ball", Vec3(0, heldY + 1.5f, 0), 0.25f);
  Run(60);
  EXPECT_EQ(a->transform()->position().y, heldY);
  // The resting height is the box's half height 0.5 plus the ball's radius 0.25.
  EXPECT_NEAR(ball->transform()->position().y, heldY + 0.75f, 0.05f) << "a kinematic body holds a dynamic one";
  EXPECT_EQ(rec->Count("enter:Ball"), 1);
  Destroy(ball->gameObject());  // a teleported paddle would fling it

  // Puts the box right on the wall's centre, so the silence below can't come from the two merely
  // missing each other.
  a->transform()->SetPosition(Vec3(4, 3, 0));
  Run(3);
  EXPECT_EQ(rec->Count("enter:Wall"), 0) << "kinematic against static makes no contact";
  a->transform()->SetPosition(Vec3(-4, 3, 0));
  Run(3);
  EXPECT_EQ(zoneRec->Count("tenter:A"), 1) << "a kinematic body still trips a static trigger";
  EXPECT_EQ(rec->Count("tenter:Zone"), 1);

  // Moves clear of the zone and the wall before turning dynamic. At x = 2 the box covers 1.5 to
  // 2.5 and the wall begins at 3.5, so only the ground lies below it.
  a->transform()->SetPosition(Vec3(2, 3, 0));
  a->SetIsKinematic(false);
  Run(90);
  EXPECT_NEAR(a->transform()->position().y, 0.5f, 0.03f) << "dynamic again: lands on the static ground";
  EXPECT_EQ(rec->Count("enter:Ground"), 1);
  Rigidbody* box = BodyBox("Box", Vec3(2, 2.5f, 0));
  Run(90);
  // A's top is at 1, and the second box's half height adds 0.5.
  EXPECT_NEAR(box->transform()->position().y, 1.5f, 0.03f) << "and carries a dynamic body";
  EXPECT_NEAR(a->transform()->position().y, 0.5f, 0.03f);
  EXPECT_EQ(rec->Count("enter:Box"), 1);
}

// Made kinematic by its own OnTriggerEnter, a falling box freezes in the pose of the step that
// found the overlap: not moved back, not one step further. Dynamic again, it falls from rest under
// gravity, and the toggles never re-fire the trigger.
TEST_F(Contacts, KinematicFromTriggerEnterFreezesAtOnceAndGravityReturns) {
  GameObject* zone = StaticBox("Zone", Vec3(0), Vec3(2, 4, 2));
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* zoneRec = zone->AddComponent<Recorder>();
  Rigidbody* box = BodyBox("Box", Vec3(0, 4, 0), Vec3(0.5f));
  auto* rec = box->gameObject()->AddComponent<Recorder>();
  // velocityAfter starts at one, not zero, so the check for zero passes only if the handler really
  // ran and read a stopped body.
  Vec3 stepped(0), held(0), velocityAfter(1);
  float velocityBefore = 0;
  // Reads the pose on both sides of the switch within the same callback, so a move made by
  // SetIsKinematic itself would show as a difference between stepped and held.
  rec->onTriggerEnter = [&](Collider*) {
    stepped = box->transform()->position();
    velocityBefore = box->velocity().y;
    box->SetIsKinematic(true);
    held = box->transform()->position();
    velocityAfter = box->velocity();
  };
  for (int i = 0; i < 60 && rec->Count("tenter:Zone") == 0; ++i) Run(1);
  ASSERT_EQ(rec->Count("tenter:Zone"), 1);
  // The underside falls 1.75 m from 3.75 to the zone's top at 2, which gives about 5.9 m/s.
  // Without real speed the freeze would prove little.
  ASSERT_LT(velocityBefore, -3.f) << "precondition: it was falling fast";
  EXPECT_EQ(held, stepped);
  EXPECT_EQ(velocityAfter, Vec3(0));
  int64_t s0 = physics().stepCount();
  Run(30);
  EXPECT_EQ(box->transform()->position(), held);
  EXPECT_EQ(box->position(), held) << "where the physics has it too";
  // Stays come once per physics step, not per frame, so they are compared with stepCount. The
  // count covers the whole log, so equality also means no stay was logged before s0.
  EXPECT_EQ(zoneRec->Count("tstay:Box"), physics().stepCount() - s0) << "a kinematic body keeps triggering";

  box->SetIsKinematic(false);
  s0 = physics().stepCount();
  Run(30);
  // Frames and physics steps need not match one to one, so the expected fall is worked out from
  // the steps actually taken.
  const float n = static_cast<float>(physics().stepCount() - s0), dt = Time::fixedDeltaTime;
  ASSERT_GT(n, 20);
  EXPECT_NEAR(box->velocity().y, -9.81f * dt * n, 1e-3f) << "gravity again, from rest";
  // The velocity is updated before the position in each step, so the drops add up as 1 + 2 + ... +
  // n times g dt^2. For n = 2 that is 3 g dt^2, where the continuous formula would give 2.
  EXPECT_NEAR(box->transform()->position().y, held.y - 9.81f * dt * dt * n * (n + 1) / 2, 2e-3f);
  EXPECT_EQ(zoneRec->Count("tenter:Box"), 1);
  EXPECT_EQ(zoneRec->Count("texit:Box"), 0) << "still inside: switching never re-files the pair as new";
}

// A box sliding from 3 m/s stops after v^2 / (2 mu g); with no friction it keeps its speed.
TEST_F(Contacts, FrictionDecidesHowFarASlidingBoxGoes) {
  const float v0 = 3;
  for (float mu : {0.f, 0.2f, 0.5f, 0.9f}) {
    SCOPED_TRACE("friction " + std::to_string(mu));
    // Each friction value gets an empty world. The old one is destroyed before its successor is
    // built, and the new one must be made current before the helpers create objects again.
    world.reset();
    world = std::make_unique<World>();
    World::SetCurrent(world.get());
    auto mat = std::make_shared<PhysicMaterial>();
    mat->dynamicFriction = mat->staticFriction = mu;
    // Ground and box share one material, so no other coefficient enters the pair.
    Ground()->GetComponent<BoxCollider>()->SetSharedMaterial(mat);
    // The box is kept low: with a half width of 0.5 and its centre 0.25 up, it would tip only at a
    // friction above 2.
    Rigidbody* box = BodyBox("Slider", Vec3(0, 0.25f, 0), Vec3(1, 0.5f, 1));
    box->GetComponent<BoxCollider>()->SetSharedMaterial(mat);
    // Lets the box settle on the ground before the start position is read and the push is given.
    Run(10);
    float x0 = box->transform()->position().x;
    box->SetVelocity(Vec3(v0, 0, 0));
    Run(120);
    float travelled = box->transform()->position().x - x0;
    if (mu == 0) {
      EXPECT_NEAR(box->velocity().x, v0, 0.01f * v0);
      // 120 frames are two seconds, so the box should cover 6 m, give or take 0.12 m.
      EXPECT_NEAR(travelled, v0 * 2, 0.02f * v0 * 2);
    } else {
      EXPECT_NEAR(box->velocity().x, 0, 0.01f) << "stopped within two seconds";
      // For a friction of 0.2 this is 9 / 3.924, about 2.29 m, and the stop comes after about 1.5
      // s. It is the longest slide of the three, so two seconds are enough for all of them.
      float expected = v0 * v0 / (2 * mu * 9.81f);
      EXPECT_NEAR(travelled, expected, 0.1f * expected);
    }
    EXPECT_NEAR(box->transform()->position().y, 0.25f, 0.02f) << "slid, did not tip or hop";
  }
}

// Every collider of a compound body is its own pair with a trigger: the zone and each collider hear
// one enter (and exit) per pair, in collider creation order, and the body's object hears each of
// its colliders' pairs. A trigger riding on the body overlaps its own colliders and hears nothing.
TEST_F(Contacts, CompoundBodyMeetsATriggerOncePerColliderAndNeverItsOwnTrigger) {
  GameObject* zone = StaticBox("Zone", Vec3(0), Vec3(4, 1, 1));
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* zoneRec = zone->AddComponent<Recorder>();
  GameObject* cart = Make("Cart", Vec3(0, 5, 0));
  cart->AddComponent<Rigidbody>()->SetIsKinematic(true);
  // Right is made first so that creation order and name order disagree.
  GameObject* right = Make("Right", Vec3(1, 5, 0), cart->transform());
  right->AddComponent<BoxCollider>()->SetSize(Vec3(0.5f, 2, 0.5f));
  GameObject* left = Make("Left", Vec3(-1, 5, 0), cart->transform());
  left->AddComponent<BoxCollider>()->SetSize(Vec3(0.5f, 2, 0.5f));
  // The sensor spans y 5.65 to 6.15 and the legs reach up to 6, so it overlaps both. Once the cart
  // is moved down by 5 the sensor's underside is at 0.65, above the zone's top at 0.5. It
  // therefore never meets the zone, and anything in its log would come from its own body.
  GameObject* sensor = Make("Sensor", Vec3(0, 5.9f, 0), cart->transform());
  auto* sensorBox = sensor->AddComponent<BoxCollider>();
  sensorBox->SetSize(Vec3(3, 0.5f, 1));  // across the tops of both legs
  sensorBox->SetIsTrigger(true);
  auto* cartRec = cart->AddComponent<Recorder>();
  auto* rightRec = right->AddComponent<Recorder>();
  auto* leftRec = left->AddComponent<Recorder>();
  auto* sensorRec = sensor->AddComponent<Recorder>();
  Run(2);
  ASSERT_EQ(Physics::OverlapSphere(Vec3(-1, 5.9f, 0), 0.1f).size(), 2u) << "precondition: sensor overlaps a leg";
  cart->transform()->SetPosition(Vec3(0));
  Run(2);
  std::vector<std::string> enters;
  // Keeps only the enters, in the order the zone heard them; the vector comparison below then
  // checks order as well as number.
  for (const std::string& e : zoneRec->log)
    if (e.rfind("tenter:", 0) == 0) enters.push_back(e);
  EXPECT_EQ(enters, (std::vector<std::string>{"tenter:Right", "tenter:Left"}));
  EXPECT_EQ(zoneRec->Count("tstay:Right"), 1);
  EXPECT_EQ(rightRec->Count("tenter:Zone"), 1);
  EXPECT_EQ(leftRec->Count("tenter:Zone"), 1);
  EXPECT_EQ(cartRec->Count("tenter:Zone"), 2) << "one per pair";
  cart->transform()->SetPosition(Vec3(0, 5, 0));
  Run(2);
  EXPECT_EQ(zoneRec->Count("texit:Right"), 1);
  EXPECT_EQ(zoneRec->Count("texit:Left"), 1);
  EXPECT_EQ(cartRec->Count("texit:Zone"), 2);
  // The message is evaluated only when the expectation fails, which is when the log has a first
  // entry to show.
  EXPECT_TRUE(sensorRec->log.empty()) << sensorRec->log.front();
  for (const char* own : {"Sensor", "Left", "Right"}) {
    EXPECT_EQ(cartRec->Count(std::string("tenter:") + own), 0) << own;
    EXPECT_EQ(leftRec->Count(std::string("tenter:") + own), 0) << own;
  }
}

// A ball rolls into a resting two-part target (body on the root, sphere on a child) without
// gravity. Each side's record names the far side's collider, body, body object and transform; its
// contact sits on both surfaces with the normal pointing at this side; the relative velocity is
// the one before the solver; the impulse is what the solver gave this side, so it is the resting
// target's whole momentum after the step and the striker's exact opposite.
TEST_F(Contacts, CollisionRecordDescribesTheFarSideFromEachSide) {
  // Without gravity the striker keeps its line and speed until the hit, and the resting target's
  // velocity afterwards comes from the contact alone.
  Physics::SetGravity(Vec3(0));
  const float r = 0.5f, v0 = 1.5f, targetMass = 3;
  Rigidbody* striker = BodySphere("Striker", Vec3(-2, 0, 0), r);
  striker->SetVelocity(Vec3(v0, 0, 0));
  auto* strikerCol = striker->GetComponent<SphereCollider>();
  GameObject* target = Make("Target", Vec3(0));
  auto* targetBody = target->AddComponent<Rigidbody>();
  targetBody->SetMass(targetMass);
  GameObject* shell = Make("Shell", Vec3(0), target->transform());
  auto* shellCol = shell->AddComponent<SphereCollider>();
  shellCol->SetRadius(r);
  auto* strikerRec = striker->gameObject()->AddComponent<Recorder>();
  auto* targetRec = target->AddComponent<Recorder>();
  Vec3 strikerAt(0), targetAt(0), targetVelocity(0);
  // The centres are read inside the callback, because both bodies may move on before the loop ends
  // and the contact point belongs to the poses of that step.
  strikerRec->onEnter = [&](const Collision&) {
    strikerAt = striker->worldCenterOfMass();
    targetAt = targetBody->worldCenterOfMass();
  };
  // By the time of the callback the solver has run, so this is the velocity the impulse gave the
  // target.
  targetRec->onEnter = [&](const Collision&) { targetVelocity = targetBody->velocity(); };
  for (int i = 0; i < 120 && strikerRec->enters.empty(); ++i) Run(1);
  ASSERT_EQ(strikerRec->enters.size(), 1u);
  ASSERT_EQ(targetRec->enters.size(), 1u);
  // These references point into the recorders' vectors, so no further Run may come after them: a
  // new enter could reallocate the storage.
  const Collision& s = strikerRec->enters[0];
  const Collision& t = targetRec->enters[0];

  EXPECT_EQ(s.collider.get(), shellCol);
  EXPECT_EQ(s.rigidbody.get(), targetBody);
  EXPECT_EQ(s.gameObject.get(), target) << "the body's object, not the collider's";
  EXPECT_EQ(s.transform.get(), target->transform());
  EXPECT_EQ(t.collider.get(), strikerCol);
  EXPECT_EQ(t.rigidbody.get(), striker);
  EXPECT_EQ(t.gameObject.get(), striker->gameObject());

  struct Side {
    const Collision* c;
    Collider* self;
    Collider* other;
    Vec3 towardsSelf;
  };
  // The striker came from the left, so the direction towards it is -x and towards the target's
  // shell +x. The same checks run on both records with the roles swapped.
  for (Side side : {Side{&s, strikerCol, shellCol, Vec3(-1, 0, 0)}, Side{&t, shellCol, strikerCol, Vec3(1, 0, 0)}}) {
    SCOPED_TRACE(side.self->gameObject()->name());
    ASSERT_EQ(side.c->contactCount(), 1);
    const ContactPoint& p = side.c->GetContact(0);
    EXPECT_EQ(p.thisCollider, side.self);
    EXPECT_EQ(p.otherCollider, side.other);
    EXPECT_GT(glm::dot(p.normal, side.towardsSelf), 0.999f);
    EXPECT_LT(p.separation, 0.01f);
    EXPECT_NEAR(glm::length(p.point - strikerAt), r, 0.03f) << "on the striker's surface";
    EXPECT_NEAR(glm::length(p.point - targetAt), r, 0.03f) << "on the target's surface";
    EXPECT_GT(glm::dot(side.c->impulse, side.towardsSelf), 0.1f);
    // Subtracts the part of the impulse along the contact direction; what remains is the sideways
    // part, which a head-on hit should not have.
    EXPECT_NEAR(glm::length(side.c->impulse - side.towardsSelf * glm::dot(side.c->impulse, side.towardsSelf)), 0,
                1e-4f);
  }
  // Relative velocity is other minus self: 0 - 1.5 = -1.5 along x in the striker's record, and 1.5
  // - 0 in the target's.
  EXPECT_NEAR(glm::length(s.relativeVelocity - Vec3(-v0, 0, 0)), 0, 1e-4f) << "target minus striker, before the solver";
  EXPECT_NEAR(glm::length(t.relativeVelocity - Vec3(v0, 0, 0)), 0, 1e-4f);
  // The target started at rest, so the impulse it received equals its mass times its new velocity.
  EXPECT_NEAR(glm::length(t.impulse - targetVelocity * targetMass), 0, 1e-4f);
  EXPECT_NEAR(glm::length(s.impulse + t.impulse), 0, 1e-5f);
}

}  // namespace
}  // namespace engine::testing_physics
