/*
 * Turns collider components into Bullet shapes, keeps the physics world told of their changes, and
 * answers bounds and nearest-point queries. Enabling a collider registers it with its world's
 * physics service and disabling removes it; in between, setters and loading send change notices.
 * The queries work straight from the transform and the shape fields, so they need no registration.
 * Scale is folded into the dimensions throughout, which leaves only rotation and position to apply
 * afterwards.
 */
#include "engine/physics/collider.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/archive.h"
#include "engine/core/world.h"
#include "engine/physics/detail/bullet_bridge.h"
#include "engine/physics/physic_material.h"
#include "engine/physics/physics_world.h"

namespace engine {

using namespace physics_detail;

namespace physics_detail {
uint64_t NextSerial();

// Local, unscaled centre. A mesh has no centre field because its points are already relative to
// the object's origin.
Vec3 ColliderCenter(const Collider& c) {
  switch (c.kind()) {
    case Collider::Kind::Box:
      return static_cast<const BoxCollider&>(c).center();
    case Collider::Kind::Sphere:
      return static_cast<const SphereCollider&>(c).center();
    case Collider::Kind::Capsule:
      return static_cast<const CapsuleCollider&>(c).center();
    case Collider::Kind::Mesh:
      return Vec3(0);
  }
  return Vec3(0);
}

namespace {
float MaxAbs(float a, float b) { return std::max(std::abs(a), std::abs(b)); }
}  // namespace

// The radius follows the larger scale across the axis, the height the scale along it. Radius 0.5,
// height 2, direction 1 and scale (1, 3, 2) give r = 1 and halfSeg = 6 / 2 - 1 = 2. When the caps
// use up the whole height, halfSeg is 0 and a sphere remains.
void CapsuleDims(const CapsuleCollider& c, const Vec3& s, float* r, float* halfSeg, int* axis) {
  int a = c.direction();
  float ra = a == 0 ? MaxAbs(s.y, s.z) : a == 1 ? MaxAbs(s.x, s.z) : MaxAbs(s.x, s.y);
  *r = std::max(1e-4f, c.radius() * ra);
  float h = c.height() * std::abs(s[a]);
  *halfSeg = std::max(0.f, h * 0.5f - *r);
  *axis = a;
}

float CapsuleVolume(float r, float halfSeg) { return 3.14159265f * r * r * 2.f * halfSeg + 4.18879f * r * r * r; }

// The shape is built around its own origin with scale baked in; the collider's centre is not
// applied, so callers must place it themselves.
std::unique_ptr<btCollisionShape> MakeShape(const Collider& c, const Vec3& s, float* volume) {
  switch (c.kind()) {
    case Collider::Kind::Box: {
      Vec3 he = glm::abs(static_cast<const BoxCollider&>(c).size() * s) * 0.5f;
      he = glm::max(he, Vec3(1e-4f));
      auto box = std::make_unique<btBoxShape>(ToBt(he));
      // The margin shrinks with the thinnest side: a half extent of 0.05 gives 0.01 instead of
      // 0.04.
      box->setMargin(std::min(0.04f, 0.2f * std::min(he.x, std::min(he.y, he.z))));
      *volume = 8.f * he.x * he.y * he.z;
      return box;
    }
    // A sphere cannot be stretched, so the largest axis scale sets its radius.
    case Collider::Kind::Sphere: {
      float r = static_cast<const SphereCollider&>(c).radius() *
                std::max(std::abs(s.x), std::max(std::abs(s.y), std::abs(s.z)));
      r = std::max(r, 1e-4f);
      *volume = 4.18879f * r * r * r;
      return std::make_unique<btSphereShape>(r);
    }
    case Collider::Kind::Capsule: {
      float r, hs;
      int a;
      CapsuleDims(static_cast<const CapsuleCollider&>(c), s, &r, &hs, &a);
      *volume = CapsuleVolume(r, hs);
      if (a == 0) return std::make_unique<btCapsuleShapeX>(r, 2.f * hs);
      if (a == 2) return std::make_unique<btCapsuleShapeZ>(r, 2.f * hs);
      return std::make_unique<btCapsuleShape>(r, 2.f * hs);
    }
    case Collider::Kind::Mesh: {
      const auto& pts = static_cast<const MeshCollider&>(c).points();
      // Without points there is no hull, so a tiny sphere keeps the result non-null.
      if (pts.empty()) {
        *volume = 1e-9f;
        return std::make_unique<btSphereShape>(1e-4f);
      }
      auto hull = std::make_unique<btConvexHullShape>();
      // Passing false puts off the bounds update, so recalcLocalAabb must run once after the last
      // point and before getAabb.
      for (const Vec3& p : pts) hull->addPoint(ToBt(p * s), false);
      hull->recalcLocalAabb();
      hull->setMargin(0.005f);
      btVector3 mn, mx;
      hull->getAabb(btTransform::getIdentity(), mn, mx);
      // Half the bounding box serves as a volume estimate; the hull's true volume is not computed.
      btVector3 e = mx - mn;
      *volume = std::max(1e-9f, 0.5f * e.x() * e.y() * e.z());
      return hull;
    }
  }
  return nullptr;
}
}  // namespace physics_detail

Collider::Collider() : serial_(NextSerial()) {}
// Covers a collider freed while still registered; after OnDisable world_ is null and this does
// nothing.
Collider::~Collider() {
  if (world_ && state_) world_->impl().RemoveCollider(this);
}

void Collider::OnEnable() {
  world_ = &world()->Service<PhysicsWorld>();
  world_->impl().AddCollider(this);
}

void Collider::OnDisable() {
  if (world_) world_->impl().RemoveCollider(this);
  world_ = nullptr;
}

void Collider::OnDestroy() {}
// Derived classes read their fields after Collider::Serialize has already sent its notice, so the
// notice is sent again here.
void Collider::OnAfterDeserialize() { ShapeChanged(); }

void Collider::Serialize(Archive& ar) {
  Component::Serialize(ar);
  ar.Field("isTrigger", isTrigger_);
  ar.Field("material", material_);
  if (ar.reading()) {
    // Reading writes isTrigger_ and material_ directly, bypassing the setters and their notices.
    if (world_) world_->impl().AttachmentsChanged();
    ShapeChanged();
  }
}

// world_ must be set whenever state_ is, because only state_ is tested here.
void Collider::ShapeChanged() {
  if (state_) world_->impl().ShapeChanged(this);
}

void Collider::SetIsTrigger(bool t) {
  if (isTrigger_ == t) return;
  isTrigger_ = t;
  if (world_ && state_) world_->impl().TriggerChanged(this);
}

void Collider::SetSharedMaterial(std::shared_ptr<PhysicMaterial> m) { material_ = std::move(m); }

// A registered collider takes the answer from the physics state after flushing pending changes,
// and tests state_ again afterwards. Otherwise it walks up from its own object, passing over
// disabled bodies.
Rigidbody* Collider::attachedRigidbody() const {
  if (world_ && state_) {
    world_->impl().Flush();
    return state_ ? state_->body : nullptr;
  }
  for (const GameObject* g = gameObject(); g; g = g->parentObject())
    if (auto* rb = g->GetComponent<Rigidbody>(); rb && rb->enabled()) return rb;
  return nullptr;
}

Bounds Collider::bounds() const {
  const Transform* t = transform();
  Vec3 s = t->lossyScale();
  Vec3 c = t->TransformPoint(ColliderCenter(*this));
  Mat3 R = glm::mat3_cast(t->rotation());
  // Absolute rotation columns turn box half extents into world-axis extents: a unit cube turned 45
  // degrees about Y reaches 0.5 * 0.707 * 2 = 0.707 along X.
  Mat3 A(glm::abs(R[0]), glm::abs(R[1]), glm::abs(R[2]));
  Bounds b;
  b.center = c;
  switch (kind()) {
    case Kind::Box: {
      Vec3 he = glm::abs(static_cast<const BoxCollider*>(this)->size() * s) * 0.5f;
      b.extents = A * he;
      break;
    }
    case Kind::Sphere: {
      float r = static_cast<const SphereCollider*>(this)->radius() *
                std::max(std::abs(s.x), std::max(std::abs(s.y), std::abs(s.z)));
      b.extents = Vec3(r);
      break;
    }
    case Kind::Capsule: {
      float r, hs;
      int a;
      CapsuleDims(*static_cast<const CapsuleCollider*>(this), s, &r, &hs, &a);
      // The box spans the segment's two end points, widened by the radius on every side.
      Vec3 axis = R[a] * hs;
      b.extents = glm::abs(axis) + Vec3(r);
      break;
    }
    case Kind::Mesh: {
      const auto& pts = static_cast<const MeshCollider*>(this)->points();
      if (pts.empty()) break;
      Vec3 mn(kInfinity), mx(-kInfinity);
      for (const Vec3& p : pts) {
        Vec3 w = t->TransformPoint(p);
        mn = glm::min(mn, w);
        mx = glm::max(mx, w);
      }
      b.center = (mn + mx) * 0.5f;
      b.extents = (mx - mn) * 0.5f;
      break;
    }
  }
  return b;
}

Vec3 Collider::ClosestPoint(const Vec3& p) const {
  const Transform* t = transform();
  Vec3 s = t->lossyScale();
  Vec3 c = t->TransformPoint(ColliderCenter(*this));
  Quat q = t->rotation();
  // Undoes rotation and position but not scale, so lengths here are still world lengths and the
  // nearest point stays nearest.
  Vec3 local = glm::inverse(q) * (p - c);
  switch (kind()) {
    case Kind::Box: {
      Vec3 he = glm::abs(static_cast<const BoxCollider*>(this)->size() * s) * 0.5f;
      Vec3 cl = glm::clamp(local, -he, he);
      if (cl == local) return p;
      return c + q * cl;
    }
    case Kind::Sphere: {
      float r = static_cast<const SphereCollider*>(this)->radius() *
                std::max(std::abs(s.x), std::max(std::abs(s.y), std::abs(s.z)));
      float d = glm::length(local);
      // With a radius of zero or more, this also catches d = 0 before the division.
      if (d <= r) return p;
      return c + q * (local * (r / d));
    }
    case Kind::Capsule: {
      float r, hs;
      int a;
      CapsuleDims(*static_cast<const CapsuleCollider*>(this), s, &r, &hs, &a);
      Vec3 seg(0);
      // The nearest point on the inner segment reduces the rest to the sphere case.
      seg[a] = std::clamp(local[a], -hs, hs);
      Vec3 d = local - seg;
      float len = glm::length(d);
      if (len <= r) return p;
      return c + q * (seg + d * (r / len));
    }
    case Kind::Mesh: {
      const auto& pts = static_cast<const MeshCollider*>(this)->points();
      if (pts.empty()) return c;
      float vol;
      auto shape = MakeShape(*this, s, &vol);
      auto* convex = static_cast<btConvexShape*>(shape.get());
      // Drops the margin MakeShape set, so distances are measured to the hull itself.
      convex->setMargin(0);
      btGjkEpaSolver2::sResults res;
      // The query point is a sphere of radius 0; witness 0 is the matching point on the hull, in
      // world space.
      btScalar d = btGjkEpaSolver2::SignedDistance(ToBt(p), 0, convex, MakeBt(c, q), res);
      if (d <= 0) return p;
      return FromBt(res.witnesses[0]);
    }
  }
  return p;
}

void BoxCollider::Serialize(Archive& ar) {
  Collider::Serialize(ar);
  ar.Field("center", center_);
  ar.Field("size", size_);
}

void SphereCollider::Serialize(Archive& ar) {
  Collider::Serialize(ar);
  ar.Field("center", center_);
  ar.Field("radius", radius_);
}

void CapsuleCollider::Serialize(Archive& ar) {
  Collider::Serialize(ar);
  ar.Field("center", center_);
  ar.Field("radius", radius_);
  ar.Field("height", height_);
  ar.Field("direction", direction_);
  // Loading bypasses SetDirection, and the value indexes vectors and matrix columns, so it must
  // stay within 0 to 2; a stored 7 becomes 2.
  if (ar.reading()) direction_ = std::clamp(direction_, 0, 2);
}

void MeshCollider::Serialize(Archive& ar) {
  Collider::Serialize(ar);
  ar.Field("points", points_);
}

}  // namespace engine
