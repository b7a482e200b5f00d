#include <cmath>
#include <cstdio>

#include "physics_fixture.h"
#include "engine/physics/detail/bullet_bridge.h"

namespace engine::testing_physics {
namespace {

using PegRelease = PhysicsTest;

TEST_F(PegRelease, Explore) {
  const Vec3 pivot(-0.8f, 6.6f, 0);
  const float arm = 4.5f;
  GameObject* pegObj = Make("Peg", Vec3(-4.7f, 3.0f, 0));
  auto* pegCol = pegObj->AddComponent<SphereCollider>();
  pegCol->SetRadius(0.3f);
  auto mat = std::make_shared<PhysicMaterial>();
  mat->dynamicFriction = mat->staticFriction = 0;
  pegCol->SetSharedMaterial(mat);
  auto* peg = pegObj->AddComponent<Rigidbody>();
  peg->SetIsKinematic(true);

  float phi0 = (std::getenv("PHI") ? std::atof(std::getenv("PHI")) : 35.f) * 3.14159265f / 180.f;
  Rigidbody* ball = BodySphere("Ball", pivot + arm * Vec3(-std::sin(phi0), -std::cos(phi0), 0), 0.6f, 3.f);
  auto* hinge = ball->gameObject()->AddComponent<HingeJoint>();
  hinge->SetAxis(Vec3(0, 0, 1));
  hinge->SetAnchor(pivot - ball->transform()->position());
  auto* spring = ball->gameObject()->AddComponent<SpringJoint>();
  spring->SetAutoConfigureConnectedAnchor(false);
  int mode = std::getenv("MODE") ? std::atoi(std::getenv("MODE")) : 0;
  if (mode == 1 || mode == 2) {
    spring->SetConnectedBody(peg);
    spring->SetConnectedAnchor(Vec3(-0.3f, 0.3f, 0));
    spring->SetEnableCollision(mode == 2);
  } else if (mode == 3) {
    GameObject* h = Make("Holder", Vec3(-5.5f, 5.5f, 0));
    h->AddComponent<SphereCollider>()->SetRadius(0.2f);
    auto* hb = h->AddComponent<Rigidbody>();
    hb->SetIsKinematic(true);
    spring->SetConnectedBody(hb);
    spring->SetConnectedAnchor(Vec3(0));
    spring->SetEnableCollision(true);
  } else {
    spring->SetConnectedAnchor(Vec3(-5.5f, 5.5f, 0));
  }
  spring->SetSpring(std::getenv("K") ? std::atof(std::getenv("K")) : 300.f);
  spring->SetDamper(2.5f);
  for (int i = 0; i < 180; ++i) {
    Run(1);
    if (i % 20 == 0 || i < 6) {
      Vec3 p = ball->position();
      printf("arm %.3f ", Distance(p, pivot)), printf("f%3d pos %.3f %.3f  dpeg %.3f sleep %d v %.3f\n", i, p.x, p.y, Distance(p, pegObj->transform()->position()), ball->IsSleeping(), glm::length(ball->velocity()));
    }
  }
  Destroy(spring);
  for (int i = 0; i < 60; ++i) {
    Run(1);
    Vec3 p = ball->position();
    btRigidBody* b = ball->state()->rb.get();
    if (i < 3) { auto& im = physics().impl(); printf("  ncons %d nman %d\n", im.dyn->getNumConstraints(), im.dispatcher->getNumManifolds());
      for (int k = 0; k < im.dyn->getNumConstraints(); ++k) { auto* c = im.dyn->getConstraint(k); printf("   c type %d enabled %d uT %d imp %g\n", c->getConstraintType(), c->isEnabled(), c->getUserConstraintType(), c->getAppliedImpulse()); }
      for (int k = 0; k < im.dispatcher->getNumManifolds(); ++k) { auto* m = im.dispatcher->getManifoldByIndexInternal(k); for (int q = 0; q < m->getNumContacts(); ++q) { auto& cp = m->getContactPoint(q); printf("   man %d pt d %g imp %g fr %g lat %g %g n %g %g %g\n", k, cp.getDistance(), cp.getAppliedImpulse(), cp.m_combinedFriction, cp.m_appliedImpulseLateral1, cp.m_appliedImpulseLateral2, cp.m_normalWorldOnB.x(), cp.m_normalWorldOnB.y(), cp.m_normalWorldOnB.z()); } } }
    if (i < 3) printf("  invm %g act %d lf %g %g %g grav %g flags %d kin %d islandTag %d companion %d nman?\n", b->getInvMass(), b->getActivationState(), b->getLinearFactor().x(), b->getLinearFactor().y(), b->getLinearFactor().z(), b->getGravity().y(), b->getCollisionFlags(), b->isKinematicObject(), b->getIslandTag(), b->getCompanionId());
    if (i < 10 || i % 10 == 0)
      printf("arm %.3f ", Distance(p, pivot)), printf("after %2d pos %.4f %.4f dpeg %.3f sleep %d v %.4f ang %.3f\n", i, p.x, p.y, Distance(p, pegObj->transform()->position()), ball->IsSleeping(), glm::length(ball->velocity()), hinge->angle());
  }
}

}  // namespace
}  // namespace engine::testing_physics
