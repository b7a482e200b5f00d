/*
 * Answers ray, sphere cast and overlap queries on the current world's Bullet scene. A query first
 * goes through SyncedWorld, so moved transforms reach Bullet before anything is tested, then hands
 * a collector callback to Bullet. Collectors filter twice: by whole collision object through its
 * ObjectTag, then by single Collider, because one object can carry several colliders with
 * different layers. Collider serials break ties, which keeps results repeatable. SphereCast runs
 * an overlap at its start first and uses that list to leave out colliders it already touches.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/detail/bullet_bridge.h"
#include "engine/physics/physics_world.h"

namespace engine {

using namespace physics_detail;

namespace {

// Rays and sweeps this long stay precise in single-precision Bullet.
constexpr float kMaxQueryDistance = 10000.f;

// UseGlobal reads queriesHitTriggers at the time of the call, so a changed flag counts from the
// next query on; Collide ignores the flag.
bool HitTriggers(QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::Collide ||
         (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}

// Object-level filter shared by the query callbacks.
bool ObjectPasses(const btBroadphaseProxy* proxy, uint32_t mask, bool triggers) {
  // A coarse test before any shape is looked at. The tag's layers are a bit set and one shared bit
  // is enough: layers 0b1001 pass mask 0b1000, and ColliderPasses later refuses the colliders of
  // the object whose own layer is not in the mask.
  auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
  auto* t = static_cast<ObjectTag*>(o->getUserPointer());
  if (!t || t->empty) return false;
  if (!triggers && t->trigger) return false;
  return (t->layers & mask) != 0;
}

// The exact test for one collider, whose layer is an index and not a mask: layer 2 against
// kDefaultRaycastLayers shifts bit 2 down to 0 and is refused. It also guarantees a non-null
// state(), which MakeHit dereferences.
bool ColliderPasses(const Collider* c, uint32_t mask, bool triggers) {
  if (!c || !c->state()) return false;
  if (!triggers && c->isTrigger()) return false;
  return (mask >> c->state()->layer) & 1u;
}

Collider* ColliderOf(const btCollisionObject* o, int childIndex) {
  auto* t = static_cast<ObjectTag*>(o->getUserPointer());
  return t ? t->ColliderAt(childIndex) : nullptr;
}

// Needs a collider that passed ColliderPasses. When the collider belongs to a body, the transform
// reported is the body's, not that of the object the collider sits on.
RaycastHit MakeHit(Collider* c, const Vec3& point, const Vec3& normal, float distance) {
  RaycastHit h;
  h.point = point;
  h.normal = normal;
  h.distance = distance;
  h.collider = c;
  Rigidbody* rb = c->state()->body;
  h.rigidbody = rb;
  h.transform = rb ? rb->transform() : c->transform();
  return h;
}

// The fraction is the share of the ray's clamped length, from 0 to 1; RunRay turns it into a
// distance.
struct RayHitRec {
  Collider* c;
  float fraction;
  Vec3 normal;
};

// Gathers hits in whatever order Bullet visits objects. With `all` the closest fraction stays
// untouched, so Bullet prunes nothing; otherwise each accepted hit shortens the ray, and farther
// objects can be skipped.
struct RayCollector : btCollisionWorld::RayResultCallback {
  uint32_t mask;
  bool triggers;
  Vec3 origin;
  bool all;
  std::vector<RayHitRec> hits;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return ObjectPasses(proxy, mask, triggers); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // For a compound shape Bullet passes the child's index in m_triangleIndex; -1 stands for no
    // shape info.
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = ColliderOf(r.m_collisionObject, child);
    // Returning the unchanged fraction keeps a refused collider from shortening the ray and hiding
    // what lies behind it.
    if (!ColliderPasses(c, mask, triggers)) return m_closestHitFraction;
    // A ray that starts inside a collider does not see it.
    if (c->ClosestPoint(origin) == origin) return m_closestHitFraction;
    // Bullet may give the normal in the object's own space, in which case the object's rotation
    // takes it to world space.
    btVector3 n =
        normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({c, r.m_hitFraction, FromBt(n.normalized())});
    m_collisionObject = r.m_collisionObject;
    if (!all) m_closestHitFraction = std::min(m_closestHitFraction, r.m_hitFraction);
    return all ? m_closestHitFraction : r.m_hitFraction;
  }
};

std::vector<RaycastHit> RunRay(WorldImpl* impl, const Vec3& origin, const Vec3& direction, float maxDistance,
                               uint32_t mask, QueryTriggerInteraction q, bool all) {
  std::vector<RaycastHit> out;
  Vec3 dir = Normalized(direction);
  // The negated comparison refuses NaN as well as zero and negative distances. A zero direction
  // has no ray to follow.
  if (!impl || dir == Vec3(0) || !(maxDistance > 0)) return out;
  // An infinite maxDistance ends up as kMaxQueryDistance, and fractions are shares of this clamped
  // length: with len 50, a hit at fraction 0.2 lies at distance 10.
  float len = std::min(maxDistance, kMaxQueryDistance);
  RayCollector cb;
  cb.mask = mask;
  cb.triggers = HitTriggers(q);
  cb.origin = origin;
  cb.all = all;
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * len);
  impl->dyn->rayTest(from, to, cb);
  // Nearest first; one hit per collider; ties in collider creation order.
  std::sort(cb.hits.begin(), cb.hits.end(), [](const RayHitRec& a, const RayHitRec& b) {
    return a.fraction != b.fraction ? a.fraction < b.fraction : a.c->serial() < b.c->serial();
  });
  std::set<const Collider*> seen;
  for (const RayHitRec& h : cb.hits) {
    // The list is sorted, so the first entry of a collider is its nearest and later ones are
    // dropped.
    if (!seen.insert(h.c).second) continue;
    out.push_back(MakeHit(h.c, origin + dir * (len * h.fraction), h.normal, len * h.fraction));
    // Even in closest mode several hits may have been recorded, each nearer than the one before,
    // so only the first after sorting counts.
    if (!all) break;
  }
  return out;
}

// Bullet reports contact points, often several for one pair, so a set keeps each collider once.
// The set is ordered by address, which is why RunOverlap sorts again by serial.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  uint32_t mask;
  bool triggers;
  const btCollisionObject* self;
  std::set<Collider*> found;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return ObjectPasses(proxy, mask, triggers); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    // A positive distance is a gap between the shapes; exactly touching, at 0, counts as overlap.
    if (cp.getDistance() > 0) return 0;
    // Bullet may put the query sphere on either side of the pair. The other side's wrapper holds
    // the shape actually touched, a child shape in a compound, and its user pointer names the
    // collider directly.
    const btCollisionObjectWrapper* other = w0->getCollisionObject() == self ? w1 : w0;
    auto* c = static_cast<Collider*>(other->getCollisionShape()->getUserPointer());
    if (ColliderPasses(c, mask, triggers)) found.insert(c);
    return 0;
  }
};

std::vector<Collider*> RunOverlap(WorldImpl* impl, const Vec3& centre, float radius, uint32_t mask, bool triggers) {
  std::vector<Collider*> out;
  // Refuses negative and NaN radii but lets zero through; a zero radius is raised to a tiny sphere
  // below, so it works as a point test.
  if (!impl || !(radius >= 0)) return out;
  btSphereShape sphere(std::max(radius, 1e-4f));
  // A temporary object that is never added to the world; it only lends contactTest a shape and a
  // place.
  btCollisionObject obj;
  obj.setCollisionShape(&sphere);
  obj.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
  OverlapCollector cb;
  cb.mask = mask;
  cb.triggers = triggers;
  cb.self = &obj;
  impl->dyn->contactTest(&obj, cb);
  out.assign(cb.found.begin(), cb.found.end());
  std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->serial() < b->serial(); });
  return out;
}

// Where a segment from `from` along `span` first enters a box, as a fraction of the span; a
// value above 1 when it misses.
float EntryFraction(const btVector3& from, const btVector3& span, const btVector3& lo, const btVector3& hi) {
  // Clips the segment against the box one axis at a time and keeps the span inside all three. From
  // x = -5 with span 10 and a box from -1 to 1, that axis gives 0.4 to 0.6, so entry is 0.4.
  // Starting at 0 makes a segment that begins inside the box return 0.
  float enter = 0, exit = 1;
  for (int i = 0; i < 3; ++i) {
    // Nearly parallel to this pair of faces: dividing would blow up, so the segment either lies
    // between them all along or misses.
    if (std::abs(span[i]) < 1e-12f) {
      if (from[i] < lo[i] || from[i] > hi[i]) return 2;
      continue;
    }
    float inv = 1.f / span[i];
    float t0 = (lo[i] - from[i]) * inv, t1 = (hi[i] - from[i]) * inv;
    // A negative span meets the high face first.
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    exit = std::min(exit, t1);
    if (enter > exit) return 2;
  }
  return enter;
}

// Squared distance between the segments a + s u and b + t v (s, t in [0, 1]).
float SegmentDistance2(const btVector3& a, const btVector3& u, const btVector3& b, const btVector3& v) {
  // Solves for the closest points of the two lines, clamps s, derives t, and when t leaves its
  // range clamps it and derives s again. For a = (0,0,0), u = (10,0,0), b = (5,3,-1), v = (0,0,2)
  // both s and t are 0.5 and the result is 9.
  const btVector3 w = a - b;
  const float uu = u.dot(u), vv = v.dot(v), uv = u.dot(v), uw = u.dot(w), vw = v.dot(w);
  const float det = uu * vv - uv * uv;
  // Parallel segments make det vanish; any s serves then as a start, and 0 is taken.
  float s = det > 1e-12f ? std::clamp((uv * vw - vv * uw) / det, 0.f, 1.f) : 0.f;
  float t = vv > 1e-12f ? (uv * s + vw) / vv : 0.f;
  if (t < 0 || t > 1) {
    t = std::clamp(t, 0.f, 1.f);
    s = uu > 1e-12f ? std::clamp((uv * t - uw) / uu, 0.f, 1.f) : 0.f;
  }
  return (w + u * s - v * t).length2();
}

// Where the swept sphere may first touch the object, as a fraction of the sweep, or above 1
// when it cannot: boxes and capsules by their own shape (a link's capsule lies across its box,
// so that box says little), anything else by its bounding box. Never later than the real touch.
float SweepEntry(const btBroadphaseProxy* proxy, const btVector3& from, const btVector3& span, float reach) {
  auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  const btCollisionShape* shape = o->getCollisionShape();
  const btTransform& t = o->getWorldTransform();
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    // Growing the box by the reach on each axis reduces the sphere to a moving point. The grown
    // corners are square where the true ones are round, so the entry can be too early but not too
    // late.
    btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin() + btVector3(reach, reach, reach);
    // The segment is moved into the box's space: the start as a point, the span by rotation only.
    return EntryFraction(t.invXform(from), t.getBasis().transpose() * span, -half, half);
  }
  if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
    auto* cap = static_cast<const btCapsuleShape*>(shape);
    // The half height covers the straight part without the caps, so axis ends are the cap centres
    // and the radius is added separately.
    btVector3 axis = t.getBasis().getColumn(cap->getUpAxis()) * cap->getHalfHeight();
    float r = cap->getRadius() + reach;
    // This only rejects. A capsule the sweep can reach still takes its entry fraction from the
    // bounding box below.
    if (SegmentDistance2(from, span, t.getOrigin() - axis, axis * 2.f) > r * r) return 2;
  }
  btVector3 grow(reach, reach, reach);
  return EntryFraction(from, span, proxy->m_aabbMin - grow, proxy->m_aabbMax + grow);
}

// The sweep's candidates are only listed while the broadphase walks the cast (needsCollision
// says no to all of them); Run then casts against them nearest box first and stops at the first
// box that starts beyond the best hit so far. A cast over a pile used to run the full
// time-of-impact search against every object along its 60 m, two casts a frame.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  uint32_t mask;
  bool triggers;
  // Must be sorted by serial, since addSingleResult searches it by bisection; RunOverlap returns
  // it that way.
  const std::vector<Collider*>* exclude;
  Collider* best = nullptr;
  // Above any real fraction, so the first accepted hit always wins.
  float bestFraction = 2;
  Vec3 point{0}, normal{0};
  btVector3 from{0, 0, 0}, span{0, 0, 0};
  float reach = 0;  // how far the swept shape reaches out of the segment, with room for Bullet's tolerance
  struct Candidate {
    float entry;
    uint32_t found;  // the walk's order, which decides between equal entries
    btCollisionObject* object;
  };
  std::vector<Candidate>* candidates = nullptr;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ObjectPasses(proxy, mask, triggers)) return false;
    float entry = SweepEntry(proxy, from, span, reach);
    if (entry <= 1)
      candidates->push_back(
          {entry, static_cast<uint32_t>(candidates->size()), static_cast<btCollisionObject*>(proxy->m_clientObject)});
    return false;
  }
  void Run(const btConvexShape& shape, const btTransform& a, const btTransform& b) {
    // The broadphase order settles equal entries because std::sort does not keep it by itself.
    std::sort(candidates->begin(), candidates->end(), [](const Candidate& x, const Candidate& y) {
      return x.entry != y.entry ? x.entry < y.entry : x.found < y.found;
    });
    for (const Candidate& c : *candidates) {
      // Stopping here is sound because entries rise and none is later than the real touch: with a
      // best hit at 0.3, a candidate entering at 0.35 cannot beat it. An equal entry is still
      // cast, so that a tie can go to the lower serial.
      if (c.entry > m_closestHitFraction) break;
      // Calls back into addSingleResult below, which lowers m_closestHitFraction for the check
      // above.
      btCollisionWorld::objectQuerySingle(&shape, a, b, c.object, c.object->getCollisionShape(),
                                          c.object->getWorldTransform(), *this, 0.f);
    }
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = ColliderOf(r.m_hitCollisionObject, child);
    if (!ColliderPasses(c, mask, triggers)) return m_closestHitFraction;
    if (std::binary_search(exclude->begin(), exclude->end(), c,
                           [](Collider* a, Collider* b) { return a->serial() < b->serial(); }))
      return m_closestHitFraction;
    float f = r.m_hitFraction;
    if (f < bestFraction || (f == bestFraction && best && c->serial() < best->serial())) {
      best = c;
      bestFraction = f;
      point = FromBt(r.m_hitPointLocal);
      btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                  : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      normal = FromBt(n.normalized());
      // Only accepted hits lower the limit; refused and excluded colliders leave the sweep at its
      // current length.
      m_closestHitFraction = f;
    }
    return m_closestHitFraction;
  }
};

}  // namespace

// Returns null without a current world, which the query helpers treat as no hits.
WorldImpl* Physics::SyncedWorld() {
  World* w = World::Current();
  if (!w) return nullptr;
  WorldImpl* impl = &w->Service<PhysicsWorld>().impl();
  impl->Sync();
  return impl;
}

Vec3 Physics::gravity() {
  World* w = World::Current();
  return w ? w->Service<PhysicsWorld>().gravity() : PhysicsSettings::defaultGravity();
}

void Physics::SetGravity(const Vec3& g) {
  if (World* w = World::Current()) w->Service<PhysicsWorld>().SetGravity(g);
}

void Physics::SyncTransforms() { SyncedWorld(); }

// On a miss `hit` is left as the caller had it.
bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance, uint32_t layerMask,
                      QueryTriggerInteraction q) {
  auto hits = RunRay(SyncedWorld(), origin, direction, maxDistance, layerMask, q, false);
  if (hits.empty()) return false;
  if (hit) *hit = hits.front();
  return true;
}

std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            uint32_t layerMask, QueryTriggerInteraction q) {
  return RunRay(SyncedWorld(), origin, direction, maxDistance, layerMask, q, true);
}

bool Physics::SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit* hit, float maxDistance,
                         uint32_t layerMask, QueryTriggerInteraction q) {
  WorldImpl* impl = SyncedWorld();
  Vec3 dir = Normalized(direction);
  if (!impl || dir == Vec3(0) || !(maxDistance > 0) || !(radius > 0)) return false;
  bool triggers = HitTriggers(q);
  float len = std::min(maxDistance, kMaxQueryDistance);
  // Colliders the sphere already touches at its start are not hits.
  std::vector<Collider*> start = RunOverlap(impl, origin, radius, layerMask, triggers);
  btSphereShape sphere(radius);
  SweepCollector cb;
  cb.mask = layerMask;
  cb.triggers = triggers;
  cb.exclude = &start;
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * len));
  cb.from = from.getOrigin();
  cb.span = to.getOrigin() - from.getOrigin();
  // The extra 0.01 makes the candidate test slightly generous: a radius of 0.5 is tested as 0.51.
  cb.reach = radius + 0.01f;
  // A cast calls nothing that casts again: one list serves every cast, without allocating.
  static thread_local std::vector<SweepCollector::Candidate> candidates;
  candidates.clear();
  cb.candidates = &candidates;
  // Only fills the candidate list, as needsCollision refuses every object; the actual casts happen
  // in Run, so the two calls must stay in this order.
  impl->dyn->convexSweepTest(&sphere, from, to, cb, 0.f);
  cb.Run(sphere, from, to);
  if (!cb.best) return false;
  // The distance is how far the sphere's centre travelled, not the distance from the origin to the
  // contact point.
  if (hit) *hit = MakeHit(cb.best, cb.point, cb.normal, len * cb.bestFraction);
  return true;
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& centre, float radius, uint32_t layerMask,
                                              QueryTriggerInteraction q) {
  return RunOverlap(SyncedWorld(), centre, radius, layerMask, HitTriggers(q));
}

int Physics::OverlapSphereNonAlloc(const Vec3& centre, float radius, Collider** results, int capacity,
                                   uint32_t layerMask, QueryTriggerInteraction q) {
  if (!results || capacity <= 0) return 0;
  auto all = RunOverlap(SyncedWorld(), centre, radius, layerMask, HitTriggers(q));
  // Results are in serial order, so a short buffer keeps the earliest created colliders, not the
  // nearest.
  int n = std::min(capacity, static_cast<int>(all.size()));
  std::copy(all.begin(), all.begin() + n, results);
  return n;
}

}  // namespace engine
