#include "engine/physics/joints.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/archive.h"
#include "engine/core/world.h"
#include "engine/physics/detail/bullet_bridge.h"
#include "engine/physics/physics_world.h"

namespace engine {

using namespace physics_detail;

namespace physics_detail {
uint64_t NextSerial();

// ------------------------------------------------------------------------------ spring link

SpringLinkConstraint::SpringLinkConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pa, const btVector3& pb)
    : btPoint2PointConstraint(a, b, pa, pb) {
  setUserConstraintType(kType);
  // Error rows carry the full gap (ERP 1): the solver rewrite turns it into spring * gap.
  setParam(BT_CONSTRAINT_ERP, 1.f, -1);
}

void SpringLinkConstraint::getInfo2(btConstraintInfo2* info) {
  btPoint2PointConstraint::getInfo2(info);
  btVector3 pa = m_rbA.getCenterOfMassTransform() * getPivotInA();
  btVector3 pb = m_rbB.getCenterOfMassTransform() * getPivotInB();
  btVector3 d = pb - pa;
  btScalar len = d.length();
  btScalar target = std::clamp(len, minDistance, std::max(minDistance, maxDistance));
  btVector3 gap = len > 1e-9f ? d * ((len - target) / len) : btVector3(0, 0, 0);
  for (int j = 0; j < 3; ++j) info->m_constraintError[j * info->rowskip] = info->fps * gap[j];
}

void SpringSolver::convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) {
  btSequentialImpulseConstraintSolver::convertJoints(constraints, numConstraints, info);
  const btScalar h = info.m_timeStep;
  rigidRows_.resizeNoInitialize(0);
  int row = 0;
  for (int i = 0; i < numConstraints; ++i) {
    int rows = m_tmpConstraintSizesPool[i].m_numConstraintRows;
    if (rows == 3 && constraints[i]->getUserConstraintType() == SpringLinkConstraint::kType) {
      auto* s = static_cast<SpringLinkConstraint*>(constraints[i]);
      const btScalar k = s->spring, c = s->damper;
      for (int r = 0; r < 3; ++r) {
        btSolverConstraint& sc = m_tmpSolverNonContactConstraintPool[row + r];
        if (!(sc.m_jacDiagABInv > 0)) continue;
        const btSolverBody& ba = m_tmpSolverBodyPool[sc.m_solverBodyIdA];
        const btSolverBody& bb = m_tmpSolverBodyPool[sc.m_solverBodyIdB];
        // Bullet's diagonal ignores frozen axes (linear and angular factors): on a body that
        // moves in a plane, with its anchor off that plane, it counts turns the body cannot
        // make and takes the row for far lighter than it is. The row's real effective mass
        // decides how implicit the spring is; Bullet's only undoes its own scaling of rhs.
        const btScalar inv = sc.m_contactNormal1.dot(sc.m_contactNormal1 * ba.internalGetInvMass()) +
                             sc.m_relpos1CrossNormal.dot(sc.m_angularComponentA) +
                             sc.m_contactNormal2.dot(sc.m_contactNormal2 * bb.internalGetInvMass()) +
                             sc.m_relpos2CrossNormal.dot(sc.m_angularComponentB);
        if (!(inv > SIMD_EPSILON)) continue;
        const btScalar bulletA = 1.f / sc.m_jacDiagABInv;
        btScalar A = inv;
        btScalar u = sc.m_contactNormal1.dot(ba.m_linearVelocity + ba.m_externalForceImpulse) +
                     sc.m_relpos1CrossNormal.dot(ba.m_angularVelocity + ba.m_externalTorqueImpulse) +
                     sc.m_contactNormal2.dot(bb.m_linearVelocity + bb.m_externalForceImpulse) +
                     sc.m_relpos2CrossNormal.dot(bb.m_angularVelocity + bb.m_externalTorqueImpulse);
        btScalar e = h * (sc.m_rhs * bulletA + u);
        btScalar a = h * h * k * A;
        btScalar theta = a <= 2.f ? 0.f : 0.5f - 1.f / a;
        btScalar beta = h * (theta * h * k + c);
        btScalar D = 1.f + beta * A;
        sc.m_rhs = (h * k * e - beta * u) / D;
        sc.m_cfm = 1.f / D;
        sc.m_jacDiagABInv = beta / D;
      }
    } else {
      // Rigid rows also bind the penetration push (see below); the spring stays out of it.
      for (int r = 0; r < rows; ++r) {
        btSolverConstraint& sc = m_tmpSolverNonContactConstraintPool[row + r];
        sc.m_appliedPushImpulse = 0;
        if (sc.m_jacDiagABInv > 0) rigidRows_.push_back(row + r);
      }
    }
    row += rows;
  }
}

// Bullet pushes deep contacts apart with pseudo-velocities that only the contacts see, so a
// jointed body is shoved off its joint (a hinged ball driven into a peg lost 10-20 cm of arm).
// The joint then corrects that error with real impulses, pressing the body into the contact
// almost along its normal, and friction jams it there for good, even after whatever drove it
// in is gone. Here the rigid joint rows take part in the push with a zero target, so the push
// only moves bodies in ways their joints allow; the joints' own error correction is unchanged.
void SpringSolver::solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
                                                                 btPersistentManifold** manifolds, int numManifolds,
                                                                 btTypedConstraint** constraints, int numConstraints,
                                                                 const btContactSolverInfo& info,
                                                                 btIDebugDraw* debugDrawer) {
  if (!info.m_splitImpulse) return;
  for (int it = 0; it < info.m_numIterations; ++it) {
    // As in Bullet's own pass, stop once an iteration changes nothing (with the default threshold
    // of 0 the result is the same, since a pass that moved nothing moves nothing the next time):
    // most steps have no contact deep enough to push, and this pass then costs one sweep.
    btScalar residual = 0;
    for (int j = 0; j < m_tmpSolverContactConstraintPool.size(); ++j) {
      const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
      const btScalar r = resolveSplitPenetrationImpulse(m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                                        m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
      residual += r * r;
    }
    for (int j = 0; j < rigidRows_.size(); ++j) {
      btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[rigidRows_[j]];
      btSolverBody& a = m_tmpSolverBodyPool[c.m_solverBodyIdA];
      btSolverBody& b = m_tmpSolverBodyPool[c.m_solverBodyIdB];
      btScalar vn = c.m_contactNormal1.dot(a.internalGetPushVelocity()) +
                    c.m_relpos1CrossNormal.dot(a.internalGetTurnVelocity()) +
                    c.m_contactNormal2.dot(b.internalGetPushVelocity()) +
                    c.m_relpos2CrossNormal.dot(b.internalGetTurnVelocity());
      btScalar d = -vn * c.m_jacDiagABInv - c.m_appliedPushImpulse * c.m_cfm;
      btScalar sum = std::clamp(c.m_appliedPushImpulse + d, c.m_lowerLimit, c.m_upperLimit);
      d = sum - c.m_appliedPushImpulse;
      c.m_appliedPushImpulse = sum;
      a.internalApplyPushImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, d);
      b.internalApplyPushImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, d);
      if (c.m_jacDiagABInv != 0) {
        const btScalar r = d / c.m_jacDiagABInv;
        residual += r * r;
      }
    }
    if (residual <= info.m_leastSquaresResidualThreshold) break;
  }
}

// Bullet's own finish, with the joints' write-back reduced to what the engine reads of their
// feedback (ReadLoad): the force and torque on body B. The body-A halves it also summed for
// every row of every joint were half the cost of a ragdoll's write-back and never read. B's
// sums are Bullet's expressions term for term, so the loads come out bit for bit the same.
btScalar SpringSolver::solveGroupCacheFriendlyFinish(btCollisionObject**, int, const btContactSolverInfo& info) {
  if (info.m_solverMode & SOLVER_USE_WARMSTARTING) writeBackContacts(0, m_tmpSolverContactConstraintPool.size(), info);
  WriteBackJoints(info);
  writeBackBodies(0, m_tmpSolverBodyPool.size(), info);
  m_tmpSolverContactConstraintPool.resizeNoInitialize(0);
  m_tmpSolverNonContactConstraintPool.resizeNoInitialize(0);
  m_tmpSolverContactFrictionConstraintPool.resizeNoInitialize(0);
  m_tmpSolverContactRollingFrictionConstraintPool.resizeNoInitialize(0);
  m_tmpSolverBodyPool.resizeNoInitialize(0);
  return 0.f;
}

// A joint's rows come one after another: its feedback sums stay in registers over a run of its rows
// and are stored once, each row's terms in Bullet's order ((n i) f) / h and ((r f) i) / h, where
// / h is Bullet's * (1 / h), so the sums are bit for bit the ones it would write.
void SpringSolver::WriteBackJoints(const btContactSolverInfo& info) {
  const btScalar invH = btScalar(1) / info.m_timeStep;
  const int n = m_tmpSolverNonContactConstraintPool.size();
  for (int j = 0; j < n;) {
    auto* c = static_cast<btTypedConstraint*>(m_tmpSolverNonContactConstraintPool[j].m_originalContactPoint);
    btJointFeedback* fb = c->getJointFeedback();
    const btRigidBody& b = c->getRigidBodyB();
#if defined(__SSE__)
    const __m128 lin = _mm_loadu_ps(b.getLinearFactor().m_floats), ang = _mm_loadu_ps(b.getAngularFactor().m_floats);
    const __m128 inv = _mm_set1_ps(invH);
    __m128 force = fb ? _mm_loadu_ps(fb->m_appliedForceBodyB.m_floats) : _mm_setzero_ps();
    __m128 torque = fb ? _mm_loadu_ps(fb->m_appliedTorqueBodyB.m_floats) : _mm_setzero_ps();
#endif
    for (; j < n && m_tmpSolverNonContactConstraintPool[j].m_originalContactPoint == c; ++j) {
      const btSolverConstraint& row = m_tmpSolverNonContactConstraintPool[j];
      if (fb) {
#if defined(__SSE__)
        const __m128 impulse = _mm_set1_ps(row.m_appliedImpulse);
        force = _mm_add_ps(
            force, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(row.m_contactNormal2.m_floats), impulse), lin), inv));
        torque = _mm_add_ps(
            torque,
            _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(row.m_relpos2CrossNormal.m_floats), ang), impulse), inv));
#else
        fb->m_appliedForceBodyB += row.m_contactNormal2 * row.m_appliedImpulse * b.getLinearFactor() / info.m_timeStep;
        fb->m_appliedTorqueBodyB +=
            row.m_relpos2CrossNormal * b.getAngularFactor() * row.m_appliedImpulse / info.m_timeStep;
#endif
      }
      c->internalSetAppliedImpulse(row.m_appliedImpulse);
      if (btFabs(row.m_appliedImpulse) >= c->getBreakingImpulseThreshold()) c->setEnabled(false);
    }
#if defined(__SSE__)
    if (fb) {
      // setValue keeps the unused fourth lane at zero, as the step's setZero left it.
      alignas(16) float f[4], t[4];
      _mm_store_ps(f, force);
      _mm_store_ps(t, torque);
      fb->m_appliedForceBodyB.setValue(f[0], f[1], f[2]);
      fb->m_appliedTorqueBodyB.setValue(t[0], t[1], t[2]);
    }
#endif
  }
}

// Measured on a two-part arm pulled at the hand for one second: ordinary inertia lets the
// joints gape 14 cm at 5 kN and tear apart above; 30x the inertia across the long axis holds
// every load up to 15 kN (raising only the long-axis one does not help).
btVector3 ConditionInertia(const btVector3& I) {
  int lo = I.x() <= I.y() && I.x() <= I.z() ? 0 : I.y() <= I.z() ? 1 : 2;
  btVector3 r = I * 30.f;
  r[lo] = I[lo];
  return r;
}

}  // namespace physics_detail

// ------------------------------------------------------------------------------ records

void SoftJointLimit::Serialize(Archive& ar) { ar.Field("limit", limit); }
void JointLimits::Serialize(Archive& ar) {
  ar.Field("min", min);
  ar.Field("max", max);
}

// ------------------------------------------------------------------------------ Joint

Joint::Joint() : serial_(NextSerial()) {}
Joint::~Joint() {
  if (world_ && state_) world_->impl().RemoveJoint(this);
}

void Joint::OnEnable() {
  world_ = &world()->Service<PhysicsWorld>();
  world_->impl().AddJoint(this);
}

void Joint::OnDisable() {
  if (world_) world_->impl().RemoveJoint(this);
  world_ = nullptr;
}

void Joint::OnDestroy() {}
void Joint::OnAfterDeserialize() { Rebuild(); }

void Joint::Serialize(Archive& ar) {
  Component::Serialize(ar);
  ar.Field("connectedBody", connectedBody_);
  ar.Field("anchor", anchor_);
  ar.Field("connectedAnchor", connectedAnchor_);
  ar.Field("autoConfigureConnectedAnchor", autoConfigure_);
  ar.Field("axis", axis_);
  ar.Field("enableCollision", enableCollision_);
  ar.Field("breakForce", breakForce_);
  ar.Field("breakTorque", breakTorque_);
  if (ar.reading()) Rebuild();
}

void Joint::Rebuild() {
  if (state_ && world_) world_->impl().JointFramesChanged(this);
}

void Joint::LimitsChanged() {
  if (!state_ || !world_) return;
  world_->impl().ApplyJointLimits(this);
}

void Joint::SetConnectedBody(Rigidbody* rb) {
  if (connectedBody_.raw() == rb && (!rb || connectedBody_)) return;
  connectedBody_.Reset(rb);
  Rebuild();
}
void Joint::SetAnchor(const Vec3& a) {
  if (a == anchor_) return;
  anchor_ = a;
  Rebuild();
}
void Joint::SetConnectedAnchor(const Vec3& a) {
  if (a == connectedAnchor_) return;
  connectedAnchor_ = a;
  if (!autoConfigure_) Rebuild();
}
void Joint::SetAxis(const Vec3& a) {
  if (a == axis_) return;
  axis_ = a;
  Rebuild();
}
void Joint::SetEnableCollision(bool e) {
  if (e == enableCollision_) return;
  enableCollision_ = e;
  if (state_ && world_) world_->impl().JointChanged(this);  // collision is set when adding
}

Vec3 Joint::currentForce() const { return state_ ? state_->force : Vec3(0); }
Vec3 Joint::currentTorque() const {
  if (!state_) return Vec3(0);
  if (!state_->torqueRead && world_) world_->impl().ReadLoad(this);
  return state_->torque;
}

void HingeJoint::Serialize(Archive& ar) {
  Joint::Serialize(ar);
  ar.Field("useLimits", useLimits_);
  ar.Field("limits", limits_);
}

float HingeJoint::angle() const {
  JointState* js = state();
  if (!js || !js->c) return 0;
  auto* h = static_cast<btHingeConstraint*>(js->c.get());
  // Bullet measures the connected side against this one; ours is the other way round.
  return -h->getHingeAngle() * kRad2Deg;
}

void CharacterJoint::Serialize(Archive& ar) {
  Joint::Serialize(ar);
  ar.Field("swingAxis", swingAxis_);
  ar.Field("lowTwistLimit", lowTwist_);
  ar.Field("highTwistLimit", highTwist_);
  ar.Field("swing1Limit", swing1_);
  ar.Field("swing2Limit", swing2_);
}

void ConfigurableJoint::Serialize(Archive& ar) {
  Joint::Serialize(ar);
  static const std::vector<const char*> kMotion{"Locked", "Limited", "Free"};
  ar.Field("secondaryAxis", secondaryAxis_);
  ar.EnumField("xMotion", xMotion, kMotion);
  ar.EnumField("yMotion", yMotion, kMotion);
  ar.EnumField("zMotion", zMotion, kMotion);
  ar.EnumField("angularXMotion", angularXMotion, kMotion);
  ar.EnumField("angularYMotion", angularYMotion, kMotion);
  ar.EnumField("angularZMotion", angularZMotion, kMotion);
  ar.Field("linearLimit", linearLimit);
  ar.Field("lowAngularXLimit", lowAngularXLimit);
  ar.Field("highAngularXLimit", highAngularXLimit);
  ar.Field("angularYLimit", angularYLimit);
  ar.Field("angularZLimit", angularZLimit);
}

void SpringJoint::Serialize(Archive& ar) {
  Joint::Serialize(ar);
  ar.Field("spring", spring_);
  ar.Field("damper", damper_);
  ar.Field("minDistance", minDistance_);
  ar.Field("maxDistance", maxDistance_);
}

// ------------------------------------------------------------------------------ building

namespace {

// Joint basis in the world: X along `axis`, Y along the secondary axis made orthogonal.
btMatrix3x3 JointBasis(const Vec3& axisW, const Vec3& secondaryW) {
  btVector3 x = ToBt(axisW);
  if (x.length2() < 1e-10f) x = btVector3(1, 0, 0);
  x.normalize();
  btVector3 y = ToBt(secondaryW);
  y -= x * x.dot(y);
  if (y.length2() < 1e-10f) {
    y = btFabs(x.x()) < 0.9f ? btVector3(1, 0, 0) : btVector3(0, 1, 0);
    y -= x * x.dot(y);
  }
  y.normalize();
  btVector3 z = x.cross(y);
  return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

Vec3 SecondaryAxis(const Joint* j) {
  switch (j->kind()) {
    case Joint::Kind::Character:
      return static_cast<const CharacterJoint*>(j)->swingAxis();
    case Joint::Kind::Configurable:
      return static_cast<const ConfigurableJoint*>(j)->secondaryAxis();
    default:
      return Vec3(0, 1, 0);
  }
}

float Rad(float deg) { return deg * kDeg2Rad; }

void SetRange(btGeneric6DofSpring2Constraint* c, int axis, ConfigurableJointMotion m, float lo, float hi) {
  float l, u;
  if (m == ConfigurableJointMotion::Locked)
    l = u = 0;
  else if (m == ConfigurableJointMotion::Free)
    l = 1, u = -1;  // lower > upper: free
  else
    l = lo, u = hi;
  c->setLimit(axis, l, u);
}

}  // namespace

void WorldImpl::DropJoint(Joint* j) {
  JointState* js = j->state();
  if (!js || !js->c) return;
  // Bullet leaves a sleeping island asleep when a constraint goes: the freed body would hang.
  Wake(js->builtOwn);
  Wake(js->builtConnected);
  dyn->removeConstraint(js->c.get());
  js->c.reset();
  for (Rigidbody* end : {js->builtOwn, js->builtConnected})
    if (end && end->state()) std::erase(end->state()->builtJoints, j);
  js->builtOwn = js->builtConnected = nullptr;
  js->dirty = true;
  pending_ = true;
}

void WorldImpl::BuildJoint(Joint* j) {
  JointState* js = j->state();
  DropJoint(j);
  js->dirty = false;
  if (js->broken) return;
  Rigidbody* own = j->GetComponent<Rigidbody>();
  if (!own || !own->state() || !own->state()->inWorld) return;
  Rigidbody* con = nullptr;
  if (j->connectedBody_.raw()) {
    con = j->connectedBody_.get();
    if (!con || !con->state() || !con->state()->inWorld || con == own) return;  // idle until it returns
  }
  BodyState* so = own->state();
  BodyState* sc = con ? con->state() : nullptr;
  btTransform pOwn = so->Pivot();
  btTransform pCon = sc ? sc->Pivot() : btTransform::getIdentity();
  if (!js->framesValid) {
    Transform* t = own->transform();
    Vec3 anchorW = t->TransformPoint(j->anchor_);
    Vec3 axisW = t->TransformDirection(j->axis_);
    Vec3 secW = t->TransformDirection(SecondaryAxis(j));
    btTransform jointW(JointBasis(axisW, secW), ToBt(anchorW));
    js->frameOwn = pOwn.inverse() * jointW;
    if (j->autoConfigure_) j->connectedAnchor_ = con ? con->transform()->InverseTransformPoint(anchorW) : anchorW;
    Vec3 conAnchorW = con ? con->transform()->TransformPoint(j->connectedAnchor_) : j->connectedAnchor_;
    btTransform conW(jointW.getBasis(), ToBt(conAnchorW));
    js->frameConnected = pCon.inverse() * conW;
    js->framesValid = true;
  }
  btRigidBody& rbOwn = *so->rb;
  btRigidBody& rbCon = sc ? *sc->rb : btTypedConstraint::getFixedBody();
  btTransform fA = (sc ? sc->principal.inverse() : btTransform::getIdentity()) * js->frameConnected;
  btTransform fB = so->principal.inverse() * js->frameOwn;
  std::unique_ptr<btTypedConstraint> c;
  switch (j->kind()) {
    case Joint::Kind::Fixed:
      c = std::make_unique<btFixedConstraint>(rbCon, rbOwn, fA, fB);
      break;
    case Joint::Kind::Hinge: {
      // Bullet hinges turn about the frames' Z axis; ours is X.
      btTransform toZ(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI));
      c = std::make_unique<btHingeConstraint>(rbCon, rbOwn, fA * toZ, fB * toZ, false);
      break;
    }
    case Joint::Kind::Character:
    case Joint::Kind::Configurable:
      c = std::make_unique<btGeneric6DofSpring2Constraint>(rbCon, rbOwn, fA, fB, RO_XYZ);
      break;
    case Joint::Kind::Spring:
      c = std::make_unique<SpringLinkConstraint>(rbCon, rbOwn, fA.getOrigin(), fB.getOrigin());
      break;
  }
  c->setJointFeedback(&js->fb);
  c->enableFeedback(true);
  js->c = std::move(c);
  js->builtOwn = own;
  js->builtConnected = con;
  if (own && own->state()) own->state()->builtJoints.push_back(j);
  if (con && con != own && con->state()) con->state()->builtJoints.push_back(j);
  ApplyJointLimits(j);
  dyn->addConstraint(js->c.get(), !j->enableCollision_);
  if (!j->enableCollision_ && sc) {
    // Bullet only stops refreshing the contact of a pair it now ignores: the manifold the two
    // had when the joint came (a link dropped on touching bodies, the flag switched off while
    // they touch) would keep being solved and reported with its old points. Drop it.
    btBroadphaseProxy* pa = so->rb->getBroadphaseHandle();
    btBroadphaseProxy* pb = sc->rb->getBroadphaseHandle();
    btOverlappingPairCache* pairs = broadphase->getOverlappingPairCache();
    if (pa && pb)
      if (btBroadphasePair* p = pairs->findPair(pa, pb)) pairs->cleanOverlappingPair(*p, dispatcher.get());
  }
  if (j->kind() != Joint::Kind::Spring) {
    for (BodyState* b : {so, sc}) {
      if (!b || b->jointed) continue;
      b->jointed = true;
      Rigidbody* rb = b == so ? own : con;
      if (!rb->isKinematic()) {
        b->rb->setMassProps(rb->mass(), b->Inertia());
        b->rb->updateInertiaTensor();
      }
    }
  }
  so->rb->activate(true);
  if (sc) sc->rb->activate(true);
}

void WorldImpl::ApplyJointLimits(Joint* j) {
  JointState* js = j->state();
  if (!js || !js->c) return;
  switch (j->kind()) {
    case Joint::Kind::Hinge: {
      auto* hj = static_cast<HingeJoint*>(j);
      auto* h = static_cast<btHingeConstraint*>(js->c.get());
      if (hj->useLimits())
        h->setLimit(-Rad(hj->limits().max), -Rad(hj->limits().min));
      else
        h->setLimit(1, -1);
      break;
    }
    case Joint::Kind::Character: {
      auto* cj = static_cast<CharacterJoint*>(j);
      auto* g = static_cast<btGeneric6DofSpring2Constraint*>(js->c.get());
      for (int i = 0; i < 3; ++i) g->setLimit(i, 0, 0);
      // Bullet's angles run the other way round from ours (this body against the connected one).
      g->setLimit(3, -Rad(cj->highTwistLimit().limit), -Rad(cj->lowTwistLimit().limit));
      float s1 = std::min(89.f, std::abs(cj->swing1Limit().limit));
      float s2 = std::abs(cj->swing2Limit().limit);
      g->setLimit(4, -Rad(s1), Rad(s1));
      g->setLimit(5, -Rad(s2), Rad(s2));
      break;
    }
    case Joint::Kind::Configurable: {
      auto* cj = static_cast<ConfigurableJoint*>(j);
      auto* g = static_cast<btGeneric6DofSpring2Constraint*>(js->c.get());
      float l = std::abs(cj->linearLimit.limit);
      SetRange(g, 0, cj->xMotion, -l, l);
      SetRange(g, 1, cj->yMotion, -l, l);
      SetRange(g, 2, cj->zMotion, -l, l);
      SetRange(g, 3, cj->angularXMotion, -Rad(cj->highAngularXLimit.limit), -Rad(cj->lowAngularXLimit.limit));
      float y = std::min(89.f, std::abs(cj->angularYLimit.limit));
      SetRange(g, 4, cj->angularYMotion, -Rad(y), Rad(y));
      float z = std::abs(cj->angularZLimit.limit);
      SetRange(g, 5, cj->angularZMotion, -Rad(z), Rad(z));
      break;
    }
    default:
      break;
  }
  if (js->builtOwn) js->builtOwn->state()->rb->activate(true);
  if (js->builtConnected) js->builtConnected->state()->rb->activate(true);
}

}  // namespace engine
