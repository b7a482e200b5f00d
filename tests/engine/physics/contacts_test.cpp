#include <cmath>

#include "physics_fixture.h"

namespace engine::testing_physics {
namespace {

using Contacts = PhysicsTest;

std::shared_ptr<PhysicMaterial> Bouncy(float b) {
  auto m = std::make_shared<PhysicMaterial>();
  m->bounciness = b;
  m->bounceCombine = PhysicMaterialCombine::Maximum;
  return m;
}

TEST_F(Contacts, DroppedBoxEntersAtImpactSpeedThenExitsAfterBouncing) {
  Ground();
  Rigidbody* box = BodyBox("Box", Vec3(0, 2.5f, 0), Vec3(1));
  box->GetComponent<BoxCollider>()->SetSharedMaterial(Bouncy(0.8f));
  auto* rec = box->gameObject()->AddComponent<Recorder>();
  float vBefore = 0;
  for (int i = 0; i < 90 && rec->Count("enter:Ground") == 0; ++i) {
    vBefore = -box->velocity().y;
    Run(1);
  }
  ASSERT_EQ(rec->Count("enter:Ground"), 1);
  // Fell 2 m: sqrt(2 g h) = 6.26 m/s; reported as measured before the solver of that step.
  const Collision& c = rec->enters[0];
  EXPECT_NEAR(glm::length(c.relativeVelocity), std::sqrt(2 * 9.81f * 2.f), 0.35f);
  EXPECT_NEAR(glm::length(c.relativeVelocity), vBefore, 0.2f);
  EXPECT_GT(c.relativeVelocity.y, 0) << "other (ground) minus self (falling box) points up";
  ASSERT_GT(c.contactCount(), 0);
  EXPECT_GT(c.GetContact(0).normal.y, 0.9f) << "normal points from the ground towards the box";
  EXPECT_GT(c.impulse.y, 0);
  EXPECT_EQ(c.rigidbody.get(), nullptr);
  EXPECT_EQ(c.gameObject->name(), "Ground");
  Run(30);
  ASSERT_GE(rec->log.size(), 2u);
  int exitAt = -1;
  for (size_t i = 0; i < rec->log.size(); ++i)
    if (rec->log[i] == "exit:Ground") { exitAt = static_cast<int>(i); break; }
  ASSERT_GT(exitAt, 0) << "the box bounces off";
  EXPECT_EQ(rec->log[0], "enter:Ground");
  for (int i = 1; i < exitAt; ++i) EXPECT_EQ(rec->log[i], "stay:Ground");
}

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
  for (int i = 0; i <= 60; ++i) {
    mover->transform()->SetPosition(Vec3(-3 + 0.1f * i, 0, 0));
    Run(1);
  }
  EXPECT_EQ(zoneRec->Count("tenter:Mover"), 1);
  EXPECT_EQ(zoneRec->Count("texit:Mover"), 1);
  EXPECT_EQ(moverRec->Count("tenter:Zone"), 1);
  EXPECT_EQ(moverRec->Count("texit:Zone"), 1);
  EXPECT_GT(zoneRec->Count("tstay:Mover"), 5);
  EXPECT_EQ(mover->transform()->position().x, -3 + 0.1f * 60) << "a kinematic body is never moved by physics";
}

TEST_F(Contacts, MovingBodylessCapsuleCutsThroughStaticTrigger) {
  GameObject* cutter = StaticBox("Cutter", Vec3(0, 0, 0), Vec3(0.2f, 2, 2));
  cutter->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* cutterRec = cutter->AddComponent<Recorder>();
  GameObject* line = Make("Line", Vec3(-2, 0, 0));
  auto* cap = line->AddComponent<CapsuleCollider>();
  cap->SetDirection(2);
  cap->SetRadius(0.05f);
  auto* lineRec = line->AddComponent<Recorder>();
  for (int i = 0; i <= 40; ++i) {
    line->transform()->SetPosition(Vec3(-2 + 0.1f * i, 0, 0));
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

TEST_F(Contacts, KinematicAgainstDynamicReports) {
  Rigidbody* paddle = BodyBox("Paddle", Vec3(0, 0, 0), Vec3(1));
  paddle->SetIsKinematic(true);
  auto* rec = paddle->gameObject()->AddComponent<Recorder>();
  BodySphere("Ball", Vec3(0, 1.2f, 0), 0.25f);
  Run(30);
  EXPECT_EQ(rec->Count("enter:Ball"), 1);
}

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
  Ref<Rigidbody> victimRef(victim);
  rec->onEnter = [&](const Collision&) {
    Destroy(victim->gameObject());
    box->SetIsKinematic(true);
    hinge->SetUseLimits(true);
    hinge->SetLimits({-5, 5});
    hinge->SetBreakForce(0);
  };
  Run(40);
  EXPECT_EQ(rec->Count("enter:Ground"), 1);
  EXPECT_FALSE(victimRef);
  float y = box->transform()->position().y;
  Run(30);
  EXPECT_EQ(box->transform()->position().y, y) << "kinematic from inside the handler";
  EXPECT_EQ(b->GetComponent<HingeJoint>(), nullptr) << "a limit set in a handler breaks at the next step";
}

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

}  // namespace
}  // namespace engine::testing_physics
