/*
 * Connects the body component to its Bullet rigid body. Enabling registers it with the
 * PhysicsWorld and disabling removes it; in between, setters store the value in the component and
 * announce the change to the world. Accessors that need the live body go through Built, which
 * flushes pending work first and yields null while no body is in the world. In that state
 * velocities are kept in pending fields and forces are dropped.
 */
#include "engine/physics/rigidbody.h"

#include <atomic>

#include "engine/assets/archive.h"
#include "engine/core/world.h"
#include "engine/physics/detail/bullet_bridge.h"
#include "engine/physics/physics_world.h"

namespace engine {

using namespace physics_detail;

namespace physics_detail {
// Serials start at 1 and rise with each call, without repeats even when several threads create
// objects, so they serve as a creation order.
uint64_t NextSerial() {
  static std::atomic<uint64_t> next{1};
  return next++;
}
}  // namespace physics_detail

Rigidbody::Rigidbody() : serial_(NextSerial()) {}
Rigidbody::~Rigidbody() {
  // Covers a component destroyed while still registered; after OnDisable world_ is null and
  // nothing is left to remove.
  if (world_ && state_) world_->impl().RemoveBody(this);
}

void Rigidbody::OnEnable() {
  world_ = &world()->Service<PhysicsWorld>();
  world_->impl().AddBody(this);
}

void Rigidbody::OnDisable() {
  if (world_) world_->impl().RemoveBody(this);
  world_ = nullptr;
}

void Rigidbody::OnDestroy() {}

void Rigidbody::OnAfterDeserialize() { ApplyProps(); }

void Rigidbody::Serialize(Archive& ar) {
  Component::Serialize(ar);
  ar.Field("mass", mass_);
  ar.Field("drag", drag_);
  ar.Field("angularDrag", angularDrag_);
  ar.Field("useGravity", useGravity_);
  ar.Field("isKinematic", isKinematic_);
  ar.Field("constraints", constraints_);
  if (ar.reading()) {
    // Catches zero, negative and NaN masses from the archive, as SetMass does for callers, before
    // the value reaches Bullet.
    if (!(mass_ > 0)) mass_ = 1e-7f;
    ApplyProps();
  }
}

BodyState* Rigidbody::Built() const {
  if (!world_ || !state_) return nullptr;
  // The flush may change state_, so it is tested again afterwards. Callers fetch the state anew
  // for each operation instead of keeping the pointer.
  world_->impl().Flush();
  return state_ && state_->inWorld ? state_.get() : nullptr;
}

void Rigidbody::ApplyProps() {
  // Reaches through world_ on the strength of state_ alone, so state_ must not exist while world_
  // is null.
  if (state_) world_->impl().BodyModeChanged(this);
}

void Rigidbody::SetMass(float m) {
  // Written so that NaN also falls to the minimum, since any comparison with it is false.
  mass_ = m > 1e-7f ? m : 1e-7f;
  if (state_) world_->impl().MassChanged(this);
}

void Rigidbody::SetUseGravity(bool g) {
  if (useGravity_ == g) return;
  useGravity_ = g;
  ApplyProps();
}

void Rigidbody::SetIsKinematic(bool k) {
  if (isKinematic_ == k) return;
  isKinematic_ = k;
  // The flag is stored before Built flushes, so pending work already sees the new mode.
  if (Built()) ApplyProps();
}

void Rigidbody::SetConstraints(int flags) {
  constraints_ = flags;
  ApplyProps();
}

Vec3 Rigidbody::velocity() const {
  if (BodyState* st = Built()) return FromBt(st->rb->getLinearVelocity());
  // Until the body is in the world, the getter returns what SetVelocity stored.
  return pendingVelocity_;
}

void Rigidbody::SetVelocity(const Vec3& v) {
  if (isKinematic_) return;
  if (BodyState* st = Built()) {
    st->rb->setLinearVelocity(ToBt(v));
    // Bullet does not move a sleeping body, so a real velocity has to wake it; setting zero lets
    // it sleep on.
    if (v != Vec3(0)) st->rb->activate(true);
  } else {
    pendingVelocity_ = v;
  }
}

Vec3 Rigidbody::angularVelocity() const {
  if (BodyState* st = Built()) return FromBt(st->rb->getAngularVelocity());
  return pendingAngular_;
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
  if (isKinematic_) return;
  if (BodyState* st = Built()) {
    st->rb->setAngularVelocity(ToBt(w));
    if (w != Vec3(0)) st->rb->activate(true);
  } else {
    pendingAngular_ = w;
  }
}

Vec3 Rigidbody::position() const {
  if (BodyState* st = Built()) {
    // Brings in transforms moved since the last sync, so that the pose read next is current.
    world_->impl().Sync();
    // The pivot is the component's own origin; Bullet's body transform sits at the centre of mass
    // instead.
    return FromBt(st->Pivot().getOrigin());
  }
  return transform()->position();
}

Quat Rigidbody::rotation() const {
  if (BodyState* st = Built()) {
    world_->impl().Sync();
    return FromBt(st->Pivot().getRotation());
  }
  return transform()->rotation();
}

Vec3 Rigidbody::centerOfMass() const {
  // The centre of mass relative to the pivot; worldCenterOfMass gives it in world space.
  if (BodyState* st = Built()) return FromBt(st->principal.getOrigin());
  return Vec3(0);
}

Vec3 Rigidbody::worldCenterOfMass() const {
  if (BodyState* st = Built()) {
    world_->impl().Sync();
    return FromBt(st->rb->getCenterOfMassPosition());
  }
  return transform()->position();
}

Vec3 Rigidbody::GetPointVelocity(const Vec3& p) const {
  if (BodyState* st = Built()) {
    btRigidBody* b = st->rb.get();
    // Bullet expects the point as an offset from the centre of mass, in world axes, and adds the
    // spin's share to the linear velocity.
    return FromBt(b->getVelocityInLocalPoint(ToBt(p) - b->getCenterOfMassPosition()));
  }
  return Vec3(0);
}

namespace {
btVector3 WorldInertiaTimes(const btRigidBody* b, const btVector3& a) {
  // I_world = R diag(I) R^T, from the inverse-inertia the body keeps.
  const btMatrix3x3& R = b->getWorldTransform().getBasis();
  // Bullet keeps the inverse inertia, so multiplying by the inertia means dividing. With an
  // inverse of 0.5, a local acceleration of 3 needs a torque of 6. An inverse of 0 marks an axis
  // that cannot turn and yields no torque.
  btVector3 inv = b->getInvInertiaDiagLocal();
  btVector3 local = a * R;  // R^T a
  btVector3 scaled(inv.x() > 0 ? local.x() / inv.x() : 0, inv.y() > 0 ? local.y() / inv.y() : 0,
                   inv.z() > 0 ? local.z() / inv.z() : 0);
  return R * scaled;
}
}  // namespace

// Force and Acceleration pile up in Bullet until the next step, while Impulse and VelocityChange
// alter the velocity at once. Kinematic bodies and bodies not in the world ignore the call.
void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
  if (isKinematic_) return;
  BodyState* st = Built();
  if (!st) return;
  btRigidBody* b = st->rb.get();
  b->activate(true);
  btVector3 v = ToBt(f);
  switch (mode) {
    case ForceMode::Force:
      b->applyCentralForce(v);
      break;
    case ForceMode::Acceleration:
      // Bullet divides by the mass again, so the result does not depend on it.
      b->applyCentralForce(v * mass_);
      break;
    case ForceMode::Impulse:
      b->applyCentralImpulse(v);
      break;
    case ForceMode::VelocityChange:
      // Setting the velocity directly bypasses the linear factor that Bullet applies to forces and
      // impulses, so it is multiplied in here to keep locked axes still.
      b->setLinearVelocity(b->getLinearVelocity() + v * b->getLinearFactor());
      break;
  }
}

void Rigidbody::AddRelativeForce(const Vec3& f, ForceMode mode) { AddForce(rotation() * f, mode); }

void Rigidbody::AddTorque(const Vec3& t, ForceMode mode) {
  if (isKinematic_) return;
  BodyState* st = Built();
  if (!st) return;
  btRigidBody* b = st->rb.get();
  b->activate(true);
  btVector3 v = ToBt(t);
  switch (mode) {
    case ForceMode::Force:
      b->applyTorque(v);
      break;
    case ForceMode::Acceleration:
      // Turns the wanted angular acceleration into the torque that produces it, whatever the
      // body's inertia.
      b->applyTorque(WorldInertiaTimes(b, v));
      break;
    case ForceMode::Impulse:
      b->applyTorqueImpulse(v);
      break;
    case ForceMode::VelocityChange:
      // As with the linear case, the angular factor has to be applied by hand.
      b->setAngularVelocity(b->getAngularVelocity() + v * b->getAngularFactor());
      break;
  }
}

void Rigidbody::AddForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
  if (isKinematic_) return;
  BodyState* st = Built();
  if (!st) return;
  btRigidBody* b = st->rb.get();
  b->activate(true);
  // The lever arm from the centre of mass; a force off that point also spins the body.
  btVector3 rel = ToBt(p) - b->getCenterOfMassPosition();
  btVector3 v = ToBt(f);
  switch (mode) {
    case ForceMode::Force:
      b->applyForce(v, rel);
      break;
    case ForceMode::Acceleration:
      b->applyForce(v * mass_, rel);
      break;
    case ForceMode::Impulse:
      b->applyImpulse(v, rel);
      break;
    case ForceMode::VelocityChange:
      // Goes through an impulse rather than the velocity, so the offset still produces spin;
      // scaling by mass makes the linear change equal to v.
      b->applyImpulse(v * mass_, rel);
      break;
  }
}

void Rigidbody::AddExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (isKinematic_ || !Built()) return;
  Vec3 com = worldCenterOfMass();
  float d = Distance(com, centre);
  if (radius > 0 && d >= radius) return;
  // Falls off linearly to nothing at the edge: force 100 and radius 10 at distance 4 give 60. A
  // radius of zero or less means full force at any distance.
  float magnitude = radius > 0 ? force * (1.f - d / radius) : force;
  // The modifier lowers the centre for the direction only, which tilts the push upwards; the
  // falloff still uses the real centre.
  Vec3 dir = Normalized(com - (centre - Vec3(0, upwardsModifier, 0)));
  // The body sits exactly on the lowered centre and has no direction away from it.
  if (dir == Vec3(0)) dir = vec3::up;
  AddForce(dir * magnitude, mode);
}

bool Rigidbody::IsSleeping() const {
  BodyState* st = Built();
  // A kinematic body is never reported as asleep, and neither is one outside the world.
  return st && !isKinematic_ && st->rb->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
  BodyState* st = Built();
  if (!st || isKinematic_) return;
  // Velocities are cleared first, so that the body does not resume its old motion when something
  // wakes it.
  st->rb->setLinearVelocity(btVector3(0, 0, 0));
  st->rb->setAngularVelocity(btVector3(0, 0, 0));
  st->rb->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (BodyState* st = Built(); st && !isKinematic_) st->rb->activate(true);
}

}  // namespace engine
