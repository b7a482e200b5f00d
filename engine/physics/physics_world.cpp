#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/detail/bullet_bridge.h"
#include "engine/physics/physic_material.h"

namespace engine {

using namespace physics_detail;

namespace {

// A contact counts while its gap is below this (metres); triggers need a real overlap.
constexpr float kContactOffset = 0.01f;

ObjectTag* TagOf(const btCollisionObject* o) { return o ? static_cast<ObjectTag*>(o->getUserPointer()) : nullptr; }

class Dispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (!PairAllowed(TagOf(a), TagOf(b))) return false;
    if (!a->isActive() && !b->isActive()) return false;
    return a->checkCollideWith(b) && b->checkCollideWith(a);
  }
};

class Filter final : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    return PairAllowed(TagOf(o0), TagOf(o1));
  }
};

int LayerOf(const Collider* c) { return c->gameObject()->layer(); }

// Children of compound bodies may sit on different layers than their siblings.
bool ChildPairFilter(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* c0 = static_cast<Collider*>(s0->getUserPointer());
  auto* c1 = static_cast<Collider*>(s1->getUserPointer());
  if (!c0 || !c1) return true;
  return !PhysicsSettings::GetIgnoreLayerCollision(c0->state()->layer, c1->state()->layer);
}

Collider* ColliderOfShape(const btCollisionObjectWrapper* w) {
  return w ? static_cast<Collider*>(w->getCollisionShape()->getUserPointer()) : nullptr;
}

bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int, int) {
  Collider* c0 = ColliderOfShape(w0);
  Collider* c1 = ColliderOfShape(w1);
  static const PhysicMaterial kDefault;
  const PhysicMaterial& m0 = c0 && c0->sharedMaterial() ? *c0->sharedMaterial() : kDefault;
  const PhysicMaterial& m1 = c1 && c1->sharedMaterial() ? *c1->sharedMaterial() : kDefault;
  cp.m_combinedFriction =
      PhysicMaterial::Combine(m0.dynamicFriction, m0.frictionCombine, m1.dynamicFriction, m1.frictionCombine);
  cp.m_combinedRestitution = PhysicMaterial::Combine(m0.bounciness, m0.bounceCombine, m1.bounciness, m1.bounceCombine);
  return true;
}

void InstallGlobalCallbacks() {
  static bool done = false;
  if (done) return;
  done = true;
  gCompoundChildShapePairCallback = &ChildPairFilter;
  gContactAddedCallback = &ContactAdded;
}

template <class T>
void InsertBySerial(std::vector<T*>& v, T* x) {
  auto it = std::lower_bound(v.begin(), v.end(), x, [](T* a, T* b) { return a->serial() < b->serial(); });
  if (it == v.end() || *it != x) v.insert(it, x);
}
template <class T>
void EraseFrom(std::vector<T*>& v, T* x) {
  v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

// Keeps each record's points in a row: one whose points another pair's came after moves its own
// to the end first (a compound meeting a compound can interleave them; rare).
void AppendPoint(PairSet& set, PairRecord& r, ContactPoint p) {
  if (r.firstPoint + r.pointCount != set.points.size()) {
    uint32_t from = r.firstPoint;
    r.firstPoint = static_cast<uint32_t>(set.points.size());
    for (uint32_t k = 0; k < r.pointCount; ++k) {
      ContactPoint moved = set.points[from + k];
      set.points.push_back(moved);
    }
  }
  set.points.push_back(p);
  ++r.pointCount;
}

bool SameTransform(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
         std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.f) < 1e-7f;
}

// A collider's place on its body, recomputed from float transforms after every scripted move,
// carries a few ulps of noise; reading that as a move rebuilt the body (and zeroed a kinematic
// body's velocity) at some angles. Moves below a hundredth of a millimetre and a sixth of a
// degree are noise.
bool SamePlacement(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-10f &&
         std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.f) < 1e-6f;
}

int DepthOf(const GameObject* g) {
  int d = 0;
  for (const GameObject* p = g->parentObject(); p; p = p->parentObject()) ++d;
  return d;
}

// Whether a message to the object would reach anything: a message no one can take is not built.
bool Listens(const GameObject* g) {
  return g && g->hasBehaviours() && g->IsAlive() && !g->pendingDestroy() && g->activeInHierarchy();
}

template <class F>
void SendSafely(GameObject* g, const F& f) {
  if (!Listens(g)) return;
  // One reference captured: the std::function it becomes needs no allocation.
  g->ForEachBehaviour([&f](Behaviour& b) {
    try {
      f(b);
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  });
}

}  // namespace

// ------------------------------------------------------------------------------ filtering

bool physics_detail::PairAllowed(const ObjectTag* a, const ObjectTag* b) {
  if (!a || !b) return false;
  if (a->empty || b->empty) return false;
  if (a->body && a->body == b->body) return false;
  if ((a->layers & b->collidesWith) == 0) return false;
  if (a->trigger || b->trigger) return true;
  return a->dynamic || b->dynamic;
}

// ------------------------------------------------------------------------------ broadphase

void Broadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                         btDispatcher* dispatcher) {
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  if (m_deferedcollide || !census_.PairsWithNothing(TagOf(static_cast<btCollisionObject*>(proxy->m_clientObject))))
    return btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
  // Bullet's own move with its walk deferred; whether it would have walked shows in the clean-up
  // flag, which a walk always sets.
  const bool cleanup = m_needcleanup;
  m_needcleanup = false;
  m_deferedcollide = true;
  btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
  m_deferedcollide = false;
  const bool walked = m_needcleanup;
  m_needcleanup = cleanup || walked;
  if (!walked) return;
  CountOverlaps(m_sets[FIXED_SET].m_root, proxy->leaf);
  CountOverlaps(m_sets[DYNAMIC_SET].m_root, proxy->leaf);
}

namespace {

// Bullet's Intersect as one comparison of all three axes, unordered (NaN) bounds meeting nothing
// as there.
inline bool Meets(const btDbvtVolume& a, const btDbvtVolume& b) {
#if defined(__SSE__)
  const __m128 apart = _mm_or_ps(_mm_cmpnle_ps(_mm_load_ps(a.Mins().m_floats), _mm_load_ps(b.Maxs().m_floats)),
                                 _mm_cmpnge_ps(_mm_load_ps(a.Maxs().m_floats), _mm_load_ps(b.Mins().m_floats)));
  return (_mm_movemask_ps(apart) & 7) == 0;
#else
  return Intersect(a, b);
#endif
}

}  // namespace

// The clean-up after the step checks min(pairs, max(counted overlaps, a tenth of the pairs)) pairs,
// so a count that has reached the number of pairs cannot change it: every later overlap that adds
// a pair also adds to the count. Past that the walk is not needed.
void Broadphase::CountOverlaps(const btDbvtNode* root, const btDbvtNode* leaf) {
  const int pairs = m_paircache->getNumOverlappingPairs();
  if (!root || m_newpairs >= pairs) return;
  const btDbvtVolume& volume = leaf->volume;
  // Depth-first, the nearer child at once; nodes waiting go on a short stack of its own, and
  // past its end (a tree this deep is rare) on the kept one.
  constexpr int kShort = 64;
  const btDbvtNode* waiting[kShort];
  int top = 0;
  stack_.resize(0);
  const btDbvtNode* n = root;
  for (;;) {
    if (n != leaf && Meets(n->volume, volume)) {
      if (n->isinternal()) {
        if (top < kShort)
          waiting[top++] = n->childs[1];
        else
          stack_.push_back(n->childs[1]);
        n = n->childs[0];
        continue;
      }
      if (++m_newpairs >= pairs) return;
    }
    if (top > 0) {
      n = waiting[--top];
    } else if (stack_.size() > 0) {
      n = stack_[stack_.size() - 1];
      stack_.pop_back();
    } else {
      return;
    }
  }
}

std::unique_ptr<btDiscreteDynamicsWorld> physics_detail::MakeDynamicsWorld(btCollisionDispatcher* d,
                                                                           btBroadphaseInterface* b,
                                                                           btConstraintSolver* s,
                                                                           btCollisionConfiguration* c) {
  auto w = std::make_unique<btDiscreteDynamicsWorld>(d, b, s, c);
  w->getSolverInfo().m_numIterations = 10;
  return w;
}

// ------------------------------------------------------------------------------ WorldImpl

WorldImpl::WorldImpl(World& w, PhysicsWorld& p) : world(w), pw(p) {
  InstallGlobalCallbacks();
  for (PairSet* set : {&contacts, &triggers, &contactsBefore_, &triggersBefore_}) set->Reserve();
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<Dispatcher>(config.get());
  // Bullet's sphere-sphere pair clears its manifold every step and adds a point only while the
  // spheres overlap. A ball pressed onto a peg by a stiff link rests at a gap of exactly zero,
  // so rounding alone lost the contact for a step now and then, and the link yanked the ball
  // half into the peg (then the penetration push threw it round the peg). The general convex
  // pair keeps its points within the contact threshold and warm-starts them.
  dispatcher->registerCollisionCreateFunc(
      SPHERE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
      config->getCollisionAlgorithmCreateFunc(CONVEX_SHAPE_PROXYTYPE, CONVEX_SHAPE_PROXYTYPE));
  broadphase = std::make_unique<Broadphase>(census);
  filter = std::make_unique<Filter>();
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
  solver = std::make_unique<SpringSolver>();
  dyn = MakeDynamicsWorld(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  // Sleeping and static objects keep their boxes; we update moved ones ourselves.
  dyn->setForceUpdateAllAabbs(false);
  gravity = PhysicsSettings::defaultGravity();
  dyn->setGravity(ToBt(gravity));
  matrixRevision = PhysicsSettings::revision();
  collision_.contacts.reserve(16);  // more than a pair of convex shapes makes
}

WorldImpl::~WorldImpl() {
  // Components normally left already (World::Clear runs first); drop whatever is left.
  for (Joint* j : std::vector<Joint*>(joints)) DropJoint(j);
  for (int i = dyn->getNumConstraints() - 1; i >= 0; --i) dyn->removeConstraint(dyn->getConstraint(i));
  for (int i = dyn->getNumCollisionObjects() - 1; i >= 0; --i)
    dyn->removeCollisionObject(dyn->getCollisionObjectArray()[i]);
}

void WorldImpl::AddBody(Rigidbody* rb) {
  auto st = std::make_unique<BodyState>();
  st->empty = std::make_unique<btEmptyShape>();
  btRigidBody::btRigidBodyConstructionInfo ci(rb->mass_, nullptr, st->empty.get(), btVector3(1, 1, 1));
  st->rb = std::make_unique<btRigidBody>(ci);
  st->rb->setUserPointer(&st->tag);
  st->tag.body = rb;
  st->tag.empty = true;
  st->depth = DepthOf(rb->gameObject());
  rb->state_ = std::move(st);
  InsertBySerial(bodies, rb);
  bodyOf_.try_emplace(rb->gameObject(), rb);
  NewAttachEpoch();
  orderDirty_ = true;
  AttachmentsChanged();
  MarkJointsOf(rb);
}

void WorldImpl::RemoveBody(Rigidbody* rb) {
  BodyState* st = rb->state_.get();
  if (!st) return;
  for (Joint* j : joints) {
    JointState* js = j->state();
    if (js && (js->builtOwn == rb || js->builtConnected == rb)) DropJoint(j);
  }
  MarkJointsOf(rb);
  if (st->inWorld) {
    WakeAround(st->rb.get());
    dyn->removeRigidBody(st->rb.get());
  }
  st->inWorld = false;
  for (Collider* c : colliders)
    if (c->state()->body == rb) {
      c->state()->body = nullptr;
      c->state()->childIndex = -1;
    }
  EraseFrom(bodies, rb);
  EraseFrom(writeOrder, rb);
  rb->pendingVelocity_ = Vec3(0);
  rb->pendingAngular_ = Vec3(0);
  rb->state_.reset();
  ForgetBodyOf(rb);
  AttachmentsChanged();
}

void WorldImpl::AddCollider(Collider* c) {
  auto st = std::make_unique<ColliderState>();
  st->layer = LayerOf(c);
  st->tag.single = c;
  c->state_ = std::move(st);
  InsertBySerial(colliders, c);
  AttachmentsChanged();
}

void WorldImpl::RemoveCollider(Collider* c) {
  ColliderState* st = c->state_.get();
  if (!st) return;
  PurgePairs(c);
  // Whatever slept on it has lost its support.
  if (st->object && st->inObjectWorld) {
    WakeAround(st->object.get());
    dyn->removeCollisionObject(st->object.get());
  } else if (st->body && st->body->state() && st->body->state()->inWorld && !c->isTrigger_) {
    WakeAround(st->body->state()->rb.get());
  }
  if (st->body) {
    if (BodyState* bs = st->body->state()) {
      bs->shapeDirty = true;
      EraseFrom(bs->children, c);
      EraseFrom(bs->triggers, c);
    }
  }
  EraseFrom(colliders, c);
  // The body's compound may still point at the shape: rebuild it before the shape dies.
  if (st->body && st->body->state() && !c->isTrigger_) RebuildBodyShape(st->body);
  c->state_.reset();
  AttachmentsChanged();
}

void WorldImpl::AddJoint(Joint* j) {
  j->state_ = std::make_unique<JointState>(j->kind() == Joint::Kind::Spring);
  InsertBySerial(joints, j);
  pending_ = true;
}

void WorldImpl::RemoveJoint(Joint* j) {
  if (!j->state_) return;
  DropJoint(j);
  EraseFrom(joints, j);
  j->state_.reset();
}

void WorldImpl::MassChanged(Rigidbody* rb) {
  rb->state()->shapeDirty = true;  // inertia scales with mass
  pending_ = true;
}

void WorldImpl::BodyModeChanged(Rigidbody* rb) {
  if (rb->state()->inWorld) ApplyBodyMode(rb);
}

void WorldImpl::ShapeChanged(Collider* c) {
  c->state()->shapeDirty = true;
  pending_ = true;
}

void WorldImpl::TriggerChanged(Collider* c) {
  PurgePairs(c);
  if (Rigidbody* rb = c->state()->body) rb->state()->shapeDirty = true;
  AttachmentsChanged();
}

void WorldImpl::AttachmentsChanged() { structureDirty_ = pending_ = true; }

void WorldImpl::JointChanged(Joint* j) {
  j->state()->dirty = true;
  pending_ = true;
}

void WorldImpl::JointFramesChanged(Joint* j) {
  j->state()->framesValid = false;
  JointChanged(j);
}

// One body per object is looked up; another registered one on the same object takes over when
// the first leaves. Only the registered bodies are searched: this also runs while an object
// is being torn down.
void WorldImpl::ForgetBodyOf(Rigidbody* rb) {
  const GameObject* g = rb->gameObject();
  auto it = bodyOf_.find(g);
  if (it == bodyOf_.end() || it->second != rb) return;
  bodyOf_.erase(it);
  NewAttachEpoch();
  for (Rigidbody* other : bodies)
    if (other != rb && other->gameObject() == g) {
      bodyOf_.emplace(g, other);
      break;
    }
}

Rigidbody* WorldImpl::FindBody(const Collider* c) const {
  for (const GameObject* g = c->gameObject(); g; g = g->parentObject())
    if (auto it = bodyOf_.find(g); it != bodyOf_.end()) return it->second;
  return nullptr;
}

void WorldImpl::MarkJointsOf(Rigidbody* rb) {
  for (Joint* j : joints) {
    JointState* js = j->state();
    if (!js) continue;
    if (!js->c || js->builtOwn == rb || js->builtConnected == rb || j->gameObject() == rb->gameObject() ||
        j->connectedBody_.raw() == rb) {
      js->dirty = true;
      pending_ = true;
    }
  }
}

void WorldImpl::PurgePairs(const Collider* c) {
  uint64_t s = c->serial();
  auto hit = [s](const PairRecord& r) { return r.key.a == s || r.key.b == s; };
  for (PairSet* set : {&contacts, &triggers}) {
    if (dispatching_) {
      for (PairRecord& r : set->records) r.purged = r.purged || hit(r);
    } else {
      set->records.erase(std::remove_if(set->records.begin(), set->records.end(), hit), set->records.end());
    }
  }
}

btTransform WorldImpl::ColliderWorld(const Collider* c) const {
  const Transform* t = c->transform();
  return MakeBt(t->TransformPoint(ColliderCenter(*c)), t->rotation());
}

void WorldImpl::ReAdd(btCollisionObject* o) {
  if (auto* rb = btRigidBody::upcast(o)) {
    dyn->removeRigidBody(rb);
    dyn->addRigidBody(rb, 1, -1);
  } else {
    dyn->removeCollisionObject(o);
    dyn->addCollisionObject(o, 1, -1);
  }
}

void WorldImpl::RefreshTag(Rigidbody* rb) {
  BodyState* st = rb->state();
  ObjectTag& t = st->tag;
  t.body = rb;
  t.dynamic = !rb->isKinematic_;
  t.trigger = false;
  t.layers = 0;
  t.collidesWith = 0;
  for (Collider* c : st->children) {
    int l = c->state()->layer;
    t.layers |= 1u << l;
    t.collidesWith |= PhysicsSettings::CollisionMask(l);
  }
  t.empty = st->children.empty();
  t.single = st->children.size() == 1 ? st->children[0] : nullptr;
  t.children = st->children.size() > 1 ? &st->children : nullptr;
  census.Add(t);
}

void WorldImpl::RefreshTag(Collider* c) {
  ColliderState* st = c->state();
  ObjectTag& t = st->tag;
  t.body = st->body;
  t.single = c;
  t.children = nullptr;
  t.trigger = c->isTrigger_;
  t.dynamic = false;
  t.empty = false;
  t.layers = 1u << st->layer;
  t.collidesWith = PhysicsSettings::CollisionMask(st->layer);
  census.Add(t);
}

void WorldImpl::PlaceColliderObject(Collider* c) {
  ColliderState* st = c->state();
  if (!st->object) return;
  btTransform w;
  if (st->body)
    w = st->body->state()->Pivot() * st->rel;
  else
    w = ColliderWorld(c);
  st->object->setWorldTransform(w);
  st->object->setInterpolationWorldTransform(w);
  if (st->inObjectWorld) dyn->updateSingleAabb(st->object.get());
}

void WorldImpl::Wake(Rigidbody* rb) {
  if (rb && rb->state() && !rb->isKinematic_) rb->state()->rb->activate(true);
}

void WorldImpl::WakeJointPartners(Rigidbody* rb) {
  if (!rb->state()) return;
  for (Joint* j : rb->state()->builtJoints) {
    JointState* js = j->state();
    Wake(js->builtOwn);
    Wake(js->builtConnected);
  }
}

void WorldImpl::WakeAround(const btCollisionObject* o) {
  struct Waker : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* p) override {
      auto* obj = static_cast<btCollisionObject*>(p->m_clientObject);
      if (auto* rb = btRigidBody::upcast(obj); rb && !rb->isStaticOrKinematicObject() && !rb->isActive())
        rb->activate(true);
      return true;
    }
  } waker;
  btVector3 mn, mx;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
  broadphase->aabbTest(mn, mx, waker);
}

void WorldImpl::ApplyBodyMode(Rigidbody* rb) {
  BodyState* st = rb->state();
  btRigidBody* b = st->rb.get();
  bool wasIn = st->inWorld;
  bool wasKinematic = (b->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT) != 0;
  if (wasIn) dyn->removeRigidBody(b);
  int flags = b->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (rb->isKinematic_)
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  else
    flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
  b->setCollisionFlags(flags);
  btVector3 inertia = st->Inertia();
  if (rb->isKinematic_) {
    b->setMassProps(0, btVector3(0, 0, 0));
    // Bullet takes a kinematic body's velocity from its move since the last step: a body that
    // stays kinematic through a re-add (a rebuilt shape, a new layer) keeps that move.
    if (!wasKinematic || !wasIn) {
      b->setLinearVelocity(btVector3(0, 0, 0));
      b->setAngularVelocity(btVector3(0, 0, 0));
      b->setInterpolationWorldTransform(b->getWorldTransform());
    }
    b->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    b->setMassProps(rb->mass_, inertia);
    // A body let go by its script starts at rest: the pose steps it was placed through (a
    // spawn, an animation's jump) are not a throw.
    if (wasKinematic && wasIn) {
      b->setLinearVelocity(btVector3(0, 0, 0));
      b->setAngularVelocity(btVector3(0, 0, 0));
    }
    if (b->getActivationState() == DISABLE_DEACTIVATION || !wasIn) b->forceActivationState(ACTIVE_TAG);
    b->activate(true);
  }
  b->updateInertiaTensor();
  auto freeze = [&](int bit) { return (rb->constraints_ & bit) ? 0.f : 1.f; };
  b->setLinearFactor(btVector3(freeze(kFreezePositionX), freeze(kFreezePositionY), freeze(kFreezePositionZ)));
  b->setAngularFactor(btVector3(freeze(kFreezeRotationX), freeze(kFreezeRotationY), freeze(kFreezeRotationZ)));
  b->setDamping(0, 0);
  b->setSleepingThresholds(0.1f, 0.1f);
  int bflags = b->getFlags();
  if (rb->useGravity_)
    bflags &= ~BT_DISABLE_WORLD_GRAVITY;
  else
    bflags |= BT_DISABLE_WORLD_GRAVITY;
  b->setFlags(bflags);
  RefreshTag(rb);
  dyn->addRigidBody(b, 1, -1);
  st->inWorld = true;
  b->setGravity(rb->useGravity_ && !rb->isKinematic_ ? ToBt(gravity) : btVector3(0, 0, 0));
  WakeJointPartners(rb);
}

void WorldImpl::RebuildBodyShape(Rigidbody* rb) {
  BodyState* st = rb->state();
  st->shapeDirty = false;
  Transform* t = rb->transform();
  // A kinematic body's pose is its transform's: built from the physics pose (itself the last
  // pivot times the principal) the pivot would take in each rebuild's rounding, and a figure's
  // animated parts, rebuilt every frame, drifted until their poses were no longer finite.
  const bool physicsPose = st->inWorld && st->version == t->version() && !rb->isKinematic_;
  btTransform pivot = physicsPose ? st->Pivot() : MakeBt(t->position(), t->rotation());
  btTransform oldPrincipal = st->principal;
  btTransform pivotInv = pivot.inverse();
  for (Collider* c : st->children) {
    ColliderState* cs = c->state();
    if (!cs->shape || cs->shapeDirty) {
      cs->scale = c->transform()->lossyScale();
      cs->shape = MakeShape(*c, cs->scale, &cs->volume);
      cs->shape->setUserPointer(c);
      cs->shapeDirty = false;
    }
    cs->rel = pivotInv * ColliderWorld(c);
  }
  for (Collider* c : st->triggers) c->state()->rel = pivotInv * ColliderWorld(c);
  float mass = rb->mass_;
  btCollisionShape* shape;
  auto oldCompound = std::move(st->compound);
  size_t n = st->children.size();
  if (n == 0) {
    shape = st->empty.get();
    st->principal.setIdentity();
    st->localInertia = btVector3(1, 1, 1) * (mass / 6.f);
  } else if (n == 1 && st->children[0]->kind() != Collider::Kind::Mesh) {
    ColliderState* cs = st->children[0]->state();
    shape = cs->shape.get();
    cs->childIndex = 0;
    st->principal = cs->rel;
    shape->calculateLocalInertia(mass, st->localInertia);
  } else {
    st->compound = std::make_unique<btCompoundShape>(true, static_cast<int>(n));
    std::vector<btScalar> masses;
    float totalVolume = 0;
    for (Collider* c : st->children) totalVolume += std::max(1e-9f, c->state()->volume);
    for (size_t i = 0; i < n; ++i) {
      ColliderState* cs = st->children[i]->state();
      st->compound->addChildShape(cs->rel, cs->shape.get());
      cs->childIndex = static_cast<int>(i);
      masses.push_back(mass * std::max(1e-9f, cs->volume) / totalVolume);
    }
    btTransform principal;
    btVector3 inertia;
    st->compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    btTransform inv = principal.inverse();
    for (size_t i = 0; i < n; ++i)
      st->compound->updateChildTransform(static_cast<int>(i), inv * st->children[i]->state()->rel, false);
    st->compound->recalculateLocalAabb();
    st->principal = principal;
    st->localInertia = inertia;
    shape = st->compound.get();
  }
  for (int i = 0; i < 3; ++i)
    if (!(st->localInertia[i] > 1e-9f)) st->localInertia[i] = 1e-9f;
  st->principalInv = st->principal.inverse();
  btRigidBody* b = st->rb.get();
  b->setCollisionShape(shape);
  btTransform wt = pivot * st->principal;
  // A kinematic body keeps its previous pose as the start of this step's motion, seen through
  // its new centre of mass.
  b->setWorldTransform(wt);
  if (!rb->isKinematic_ || !st->inWorld)
    b->setInterpolationWorldTransform(wt);
  else
    b->setInterpolationWorldTransform(b->getInterpolationWorldTransform() * oldPrincipal.inverse() * st->principal);
  if (!st->inWorld) {
    b->setLinearVelocity(ToBt(rb->pendingVelocity_));
    b->setAngularVelocity(ToBt(rb->pendingAngular_));
  }
  st->version = t->version();
  ApplyBodyMode(rb);  // re-adds: pairs are refiltered and the box recomputed
  for (Collider* c : st->triggers) PlaceColliderObject(c);
  if (!SameTransform(oldPrincipal, st->principal)) MarkJointsOf(rb);
}

void WorldImpl::Flush() {
  bool refilter = PhysicsSettings::revision() != matrixRevision;
  if (!pending_ && !refilter) return;
  pending_ = false;
  if (refilter) Refilter();
  bool reattached = structureDirty_;
  if (structureDirty_) Reattach();
  RemakeShapes();
  bool rebuilt = false;
  for (Rigidbody* rb : bodies)
    if (rb->state()->shapeDirty) {
      RebuildBodyShape(rb);
      rebuilt = true;
    }
  // New attachments and rebuilt bodies can move any object riding on them; a shape of an own
  // object alone (a link's capsule growing, every frame) changes only that object's bounds, and
  // one that also moved is placed by SyncColliders, which runs before every step and query.
  if (refilter || reattached || rebuilt) {
    PlaceObjects(colliders);
  } else {
    for (Collider* c : reshaped_) c->state()->graveyard.clear();
    std::erase_if(reshaped_, [](Collider* c) { return c->transform()->version() != c->state()->version; });
    PlaceObjects(reshaped_);
  }
  reshaped_.clear();
  if (orderDirty_) SortWriteOrder();
  for (Joint* j : joints)
    if (j->state()->dirty) BuildJoint(j);
}

void WorldImpl::Refilter() {
  matrixRevision = PhysicsSettings::revision();
  for (Collider* c : colliders) {
    RefreshTag(c);
    if (c->state()->object && c->state()->inObjectWorld) ReAdd(c->state()->object.get());
  }
  for (Rigidbody* rb : bodies)
    if (rb->state()->inWorld) {
      RefreshTag(rb);
      ReAdd(rb->state()->rb.get());
    }
  RetakeCensus();
}

void WorldImpl::RetakeCensus() {
  census = {};
  for (Collider* c : colliders) census.Add(c->state()->tag);
  for (Rigidbody* rb : bodies) census.Add(rb->state()->tag);
}

void WorldImpl::Reattach() {
  structureDirty_ = false;
  for (Collider* c : colliders) {
    ColliderState* cs = c->state();
    Rigidbody* nb = FindBody(c);
    if (nb != cs->body) {
      if (cs->body) cs->body->state()->shapeDirty = true;
      if (nb) nb->state()->shapeDirty = true;
      cs->body = nb;
    }
  }
  // One pass over the colliders (in their stable order), not one per body: a level of a few
  // hundred blocks made this the cost of every structural change.
  std::unordered_map<Rigidbody*, std::pair<std::vector<Collider*>, std::vector<Collider*>>> groups;
  groups.reserve(bodies.size());
  for (Collider* c : colliders)
    if (Rigidbody* rb = c->state()->body) {
      auto& g = groups[rb];
      (c->isTrigger_ ? g.second : g.first).push_back(c);
    }
  for (Rigidbody* rb : bodies) {
    std::vector<Collider*> kids, trig;
    if (auto it = groups.find(rb); it != groups.end()) {
      kids = std::move(it->second.first);
      trig = std::move(it->second.second);
    }
    BodyState* bs = rb->state();
    if (kids != bs->children || !bs->inWorld) bs->shapeDirty = true;
    bs->children = std::move(kids);
    bs->triggers = std::move(trig);
  }
  for (Collider* c : colliders) GiveOwnObject(c);
  RetakeCensus();  // layers of colliders that left
  orderDirty_ = true;
}

// Shape and, for triggers and body-less colliders, their own collision object.
void WorldImpl::GiveOwnObject(Collider* c) {
  ColliderState* cs = c->state();
  bool needsObject = !cs->body || c->isTrigger_;
  if (!cs->shape || cs->shapeDirty) {
    cs->scale = c->transform()->lossyScale();
    auto old = std::move(cs->shape);
    cs->shape = MakeShape(*c, cs->scale, &cs->volume);
    cs->shape->setUserPointer(c);
    cs->shapeDirty = false;
    if (cs->body && !c->isTrigger_) cs->body->state()->shapeDirty = true;
    if (cs->object) cs->object->setCollisionShape(cs->shape.get());
    // Keep the old shape alive until the body is rebuilt.
    if (old && cs->body && !c->isTrigger_) cs->graveyard.push_back(std::move(old));
  }
  if (!cs->body) cs->childIndex = -1;
  RefreshTag(c);
  if (needsObject && !cs->object) {
    cs->object = std::make_unique<btCollisionObject>();
    cs->object->setCollisionShape(cs->shape.get());
    cs->object->setUserPointer(&cs->tag);
  }
  if (cs->object) {
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (c->isTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= cs->body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    cs->object->setCollisionFlags(flags);
    if (c->isTrigger_ || cs->body) cs->object->forceActivationState(DISABLE_DEACTIVATION);
  }
  if (!needsObject && cs->object) {
    if (cs->inObjectWorld) dyn->removeCollisionObject(cs->object.get());
    cs->inObjectWorld = false;
    cs->object.reset();
  }
}

namespace {

// A capsule of its own collision object that only changes length (a gum link, every frame) keeps
// its Bullet shape: a new shape would drop the object's pairs and their contact history.
bool ResizeInPlace(const Collider& c, ColliderState& cs, const Vec3& scale) {
  if (c.kind() != Collider::Kind::Capsule || !cs.shape || (cs.body && !c.isTrigger())) return false;
  if (cs.shape->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return false;
  auto* cap = static_cast<btCapsuleShape*>(cs.shape.get());
  float r, halfSeg;
  int axis;
  CapsuleDims(static_cast<const CapsuleCollider&>(c), scale, &r, &halfSeg, &axis);
  // The radius is Bullet's margin and cannot change in place.
  if (cap->getUpAxis() != axis || cap->getRadius() != r) return false;
  btVector3 dims = cap->getImplicitShapeDimensions();
  dims[axis] = halfSeg;
  cap->setImplicitShapeDimensions(dims);
  cs.volume = CapsuleVolume(r, halfSeg);
  return true;
}

}  // namespace

void WorldImpl::RemakeShapes() {
  for (Collider* c : colliders) {
    ColliderState* cs = c->state();
    if (!cs->shapeDirty) continue;
    cs->shapeDirty = false;
    cs->scale = c->transform()->lossyScale();
    reshaped_.push_back(c);
    if (ResizeInPlace(*c, *cs, cs->scale)) continue;
    cs->graveyard.push_back(std::move(cs->shape));
    cs->shape = MakeShape(*c, cs->scale, &cs->volume);
    cs->shape->setUserPointer(c);
    if (cs->object) {
      cs->object->setCollisionShape(cs->shape.get());
      if (cs->inObjectWorld)
        dyn->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(cs->object->getBroadphaseHandle(),
                                                                             dispatcher.get());
    }
    if (cs->body && !c->isTrigger_) cs->body->state()->shapeDirty = true;
  }
}

void WorldImpl::PlaceObjects(const std::vector<Collider*>& which) {
  for (Collider* c : which) {
    ColliderState* cs = c->state();
    cs->graveyard.clear();
    if (cs->object) {
      if (cs->body) cs->rel = cs->body->state()->Pivot().inverse() * ColliderWorld(c);
      PlaceColliderObject(c);
      if (!cs->inObjectWorld) {
        dyn->addCollisionObject(cs->object.get(), 1, -1);
        cs->inObjectWorld = true;
        dyn->updateSingleAabb(cs->object.get());
        if (!c->isTrigger_ && !cs->body) WakeAround(cs->object.get());
      }
    }
    if (cs->version == 0) cs->version = c->transform()->version();
  }
}

void WorldImpl::SortWriteOrder() {
  orderDirty_ = false;
  for (Rigidbody* rb : bodies) rb->state()->depth = DepthOf(rb->gameObject());
  writeOrder = bodies;
  std::stable_sort(writeOrder.begin(), writeOrder.end(),
                   [](Rigidbody* a, Rigidbody* b) { return a->state()->depth < b->state()->depth; });
}

void WorldImpl::Sync() {
  Flush();
  // Queries sync too (two sphere casts a frame for the links): when no transform anywhere has
  // changed since the last look, there is nothing to find.
  uint64_t changes = Transform::changeCount();
  if (changes == syncedChanges_) return;
  syncedChanges_ = changes;
  SyncBodies();
  if (SyncColliders() || orderDirty_) {
    pending_ = true;
    Flush();
  }
}

void WorldImpl::SyncBodies() {
  for (Rigidbody* rb : bodies) {
    BodyState* st = rb->state();
    Transform* t = rb->transform();
    uint64_t v = t->version();
    if (v == st->version) continue;
    st->version = v;
    btTransform wt = MakeBt(t->position(), t->rotation()) * st->principal;
    btRigidBody* b = st->rb.get();
    b->setWorldTransform(wt);
    if (!rb->isKinematic_) {
      b->setInterpolationWorldTransform(wt);
      b->activate(true);
    } else {
      // Bullet lets a body sleep on a joint to a kinematic one, which then drags it nowhere.
      WakeJointPartners(rb);
    }
    dyn->updateSingleAabb(b);
    if (DepthOf(rb->gameObject()) != st->depth) orderDirty_ = true;
  }
}

void WorldImpl::NewAttachEpoch() {
  if (++attachEpoch_ == 0) attachEpoch_ = 1;  // 0 stays "never checked"
}

bool WorldImpl::SyncColliders() {
  bool again = false;
  if (reparentsSeen_ != Transform::reparentCount()) {
    reparentsSeen_ = Transform::reparentCount();
    NewAttachEpoch();
  }
  for (Collider* c : colliders) {
    ColliderState* cs = c->state();
    Transform* t = c->transform();
    uint64_t v = t->version();
    int layer = LayerOf(c);
    if (v == cs->version && layer == cs->layer) continue;
    cs->version = v;
    // Most moves keep the parent chain and the bodies on it: the lookup is made again only
    // when either may have changed.
    if (cs->bodyCheckedEpoch != attachEpoch_) {
      if (FindBody(c) != cs->body) {
        structureDirty_ = true;
        again = true;
        continue;
      }
      cs->bodyCheckedEpoch = attachEpoch_;
    }
    if (t->lossyScale() != cs->scale) {
      cs->shapeDirty = true;
      again = true;
    }
    if (layer != cs->layer) {
      cs->layer = layer;
      RefreshTag(c);
      if (cs->object && cs->inObjectWorld) ReAdd(cs->object.get());
      if (cs->body && !c->isTrigger_) {
        RefreshTag(cs->body);
        ReAdd(cs->body->state()->rb.get());
      }
    }
    // A collider on the body's own object keeps its place on it however the object moves.
    if (cs->body && t != cs->body->transform()) {
      Rigidbody* owner = cs->body;
      btTransform pivot = owner->isKinematic_ ? MakeBt(owner->transform()->position(), owner->transform()->rotation())
                                              : owner->state()->Pivot();
      btTransform rel = pivot.inverse() * ColliderWorld(c);
      if (!SamePlacement(rel, cs->rel)) {
        cs->rel = rel;
        if (!c->isTrigger_) {
          cs->body->state()->shapeDirty = true;
          again = true;
        }
      }
    }
    if (cs->object) {
      PlaceColliderObject(c);
      if (!cs->body && !c->isTrigger_) WakeAround(cs->object.get());
    }
  }
  return again;
}

// ------------------------------------------------------------------------------ stepping

// A spring under tension T pulling at a point r off the centre of mass also stiffens the body's
// turning about that point by about T |r| (the pull swings round with the anchor), and the
// solver treats that part explicitly: a 0.3 kg ball pressed onto a peg by a gum at 2 kN,
// anchored 25 cm off its centre, spun up to 120 rad/s and sat beside the peg instead of below
// it. For the solve only, the body turns as if its inertia were h^2 T |r| larger, which makes
// that stiffness implicit; its angular velocity is kept as it is, so nothing is added when the
// inertia returns after the step. For a ball hanging by its own weight it is a few thousandths
// of its inertia.
void WorldImpl::TensionInertia(float dt) {
  // At most every body: room for them all, and for some more, so a step allocates nothing.
  if (tensioned.capacity() < bodies.size()) tensioned.reserve(2 * bodies.size());
  auto gather = [&](Rigidbody* rb, const btTransform& frame, float tension) {
    if (!rb || rb->isKinematic_ || !(tension > 0)) return;
    BodyState* st = rb->state();
    btVector3 anchor = st->PivotPoint(frame.getOrigin());
    if (st->springInertia == 0) tensioned.push_back(rb);
    st->springInertia += dt * dt * tension * (anchor - st->rb->getCenterOfMassPosition()).length();
  };
  for (Joint* j : joints) {
    JointState* js = j->state();
    if (!js->c || !js->spring) continue;
    float tension = Magnitude(js->force);
    gather(js->builtOwn, js->frameOwn, tension);
    gather(js->builtConnected, js->frameConnected, tension);
  }
  for (Rigidbody* rb : tensioned) {
    BodyState* st = rb->state();
    st->rb->setMassProps(rb->mass_, st->Inertia());
    st->rb->updateInertiaTensor();
  }
}

void WorldImpl::RestoreInertia() {
  for (Rigidbody* rb : tensioned) {
    BodyState* st = rb->state();
    if (!st) continue;
    st->springInertia = 0;
    if (rb->isKinematic_) continue;
    st->rb->setMassProps(rb->mass_, st->Inertia());
    st->rb->updateInertiaTensor();
  }
  tensioned.clear();
}

void WorldImpl::PreStep(float dt) {
  for (Joint* j : joints) {
    JointState* js = j->state();
    js->fb.m_appliedForceBodyB.setZero();
    js->fb.m_appliedTorqueBodyB.setZero();
    if (js->c && js->spring) {
      auto* s = static_cast<SpringLinkConstraint*>(js->c.get());
      auto* sj = static_cast<SpringJoint*>(j);
      if (s->spring != sj->spring() || s->damper != sj->damper() || s->minDistance != sj->minDistance() ||
          s->maxDistance != sj->maxDistance()) {
        Wake(js->builtOwn);
        Wake(js->builtConnected);
      }
      s->spring = sj->spring();
      s->damper = sj->damper();
      s->minDistance = sj->minDistance();
      s->maxDistance = sj->maxDistance();
    }
  }
  TensionInertia(dt);
  for (Rigidbody* rb : bodies) {
    BodyState* st = rb->state();
    btRigidBody* b = st->rb.get();
    if (rb->isKinematic_ || !b->isActive()) {
      st->velBefore = rb->isKinematic_ ? btVector3(0, 0, 0) : b->getLinearVelocity();
      continue;
    }
    if (rb->drag_ > 0) b->setLinearVelocity(b->getLinearVelocity() * (1.f / (1.f + rb->drag_ * dt)));
    if (rb->angularDrag_ > 0) b->setAngularVelocity(b->getAngularVelocity() * (1.f / (1.f + rb->angularDrag_ * dt)));
    st->velBefore = b->getLinearVelocity();
  }
}

// Bodies still pulled are kept awake first, each just before its own pose goes back: one pass
// over the bodies for both.
void WorldImpl::WriteBack(float dt) {
  std::vector<Rigidbody*>& moved = moved_;
  moved.clear();
  for (Rigidbody* rb : writeOrder) {
    if (rb->isKinematic_) continue;
    BodyState* st = rb->state();
    KeepPulledAwake(st, dt);
    Transform* t = rb->transform();
    if (!st->rb->isActive() && t->version() == st->version) continue;
    btTransform p = st->Pivot();
    t->SetPositionAndRotation(FromBt(p.getOrigin()), FromBt(p.getRotation()));
    moved.push_back(rb);
  }
  for (Rigidbody* rb : moved) {
    BodyState* st = rb->state();
    st->version = rb->transform()->version();
    for (Collider* c : st->children) c->state()->version = c->transform()->version();
    for (Collider* c : st->triggers) {
      c->state()->version = c->transform()->version();
      PlaceColliderObject(c);
    }
  }
}

// Bullet sleeps a body after 2 s under 0.1 m/s, also one that is still accelerating: a pendulum
// or a spring swinging a few centimetres froze off its rest. A body whose velocity changed by
// more than this over the step is still pulled, and its sleep timer starts again.
constexpr float kSleepAcceleration = 0.25f;  // m/s^2

void WorldImpl::KeepPulledAwake(BodyState* st, float dt) {
  btRigidBody* b = st->rb.get();
  if (!b->isActive()) return;
  if ((b->getLinearVelocity() - st->velBefore).length2() > kSleepAcceleration * kSleepAcceleration * dt * dt)
    b->activate();
}

namespace {
bool CarriesLoad(const JointState* js) { return js->c && js->c->isEnabled() && js->builtOwn; }
}  // namespace

void WorldImpl::ReadLoad(const Joint* j) {
  JointState* js = j->state();
  Vec3 f(0), tq(0);
  if (CarriesLoad(js)) {
    btRigidBody& b = js->c->getRigidBodyB();
    btVector3 F = js->fb.m_appliedForceBodyB;
    btVector3 anchor = js->builtOwn->state()->PivotPoint(js->frameOwn.getOrigin());
    btVector3 T = js->fb.m_appliedTorqueBodyB - (anchor - b.getCenterOfMassPosition()).cross(F);
    f = FromBt(F);
    tq = FromBt(T);
  }
  js->force = f;
  js->torque = tq;
  js->torqueRead = true;
}

void WorldImpl::ReadJoints() {
  broken_.clear();
  if (broken_.capacity() < joints.size()) broken_.reserve(2 * joints.size());
  for (Joint* j : joints) {
    JointState* js = j->state();
    if (js->broken) continue;
    if (std::isinf(j->breakForce_) && std::isinf(j->breakTorque_)) {
      // The springs' tension conditions the next solve; the torque waits until someone asks.
      js->force = CarriesLoad(js) ? FromBt(js->fb.m_appliedForceBodyB) : Vec3(0);
      js->torqueRead = false;
      continue;
    }
    ReadLoad(j);
    if (Magnitude(js->force) >= j->breakForce_ || Magnitude(js->torque) >= j->breakTorque_) {
      js->broken = true;
      if (js->c) js->c->setEnabled(false);
      Wake(js->builtOwn);
      Wake(js->builtConnected);
      broken_.push_back(j);
    }
  }
}

void WorldImpl::CollectPairs() {
  auto velocityOf = [](const Collider* c) -> Vec3 {
    Rigidbody* rb = c->state()->body;
    if (!rb) return Vec3(0);
    BodyState* bs = rb->state();
    return rb->isKinematic_ ? FromBt(bs->rb->getLinearVelocity()) : FromBt(bs->velBefore);
  };
  // This step's sets take the storage of the sets two steps back.
  std::swap(contactsBefore_, contacts);
  std::swap(triggersBefore_, triggers);
  contacts.Clear();
  triggers.Clear();
  int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    int np = m->getNumContacts();
    if (!np) continue;
    ObjectTag* t0 = TagOf(m->getBody0());
    ObjectTag* t1 = TagOf(m->getBody1());
    if (!t0 || !t1) continue;
    bool isTrig = t0->trigger || t1->trigger;
    PairSet& set = isTrig ? triggers : contacts;
    size_t fromHere = set.records.size();  // this manifold's records start here
    for (int k = 0; k < np; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      float d = p.getDistance();
      if (isTrig ? d >= 0.f : d >= kContactOffset) continue;
      Collider* c0 = t0->ColliderAt(p.m_index0);
      Collider* c1 = t1->ColliderAt(p.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      bool swap = c0->serial() > c1->serial();
      Collider* ca = swap ? c1 : c0;
      Collider* cb = swap ? c0 : c1;
      PairKey key{ca->serial(), cb->serial()};
      PairRecord* r = nullptr;
      for (size_t q = fromHere; q < set.records.size() && !r; ++q)
        if (set.records[q].key == key) r = &set.records[q];
      if (!r) {
        r = &set.records.emplace_back();
        r->key = key;
        r->ca = ca;
        r->cb = cb;
        r->relVelAtoB = velocityOf(cb) - velocityOf(ca);
        r->firstPoint = static_cast<uint32_t>(set.points.size());
      }
      if (isTrig) break;
      // Bullet's normal points from body 1 towards body 0.
      btVector3 nrm = swap ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
      ContactPoint cp;
      cp.point = FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
      cp.normal = FromBt(nrm);
      cp.separation = d;
      cp.thisCollider = ca;
      cp.otherCollider = cb;
      AppendPoint(set, *r, cp);
      r->impulseOnA += nrm * p.getAppliedImpulse();
    }
  }
  SortAndMerge(contacts);
  SortAndMerge(triggers);
}

void WorldImpl::SortAndMerge(PairSet& set) {
  std::vector<PairRecord>& v = set.records;
  std::sort(v.begin(), v.end(), [](const PairRecord& a, const PairRecord& b) {
    return a.key < b.key || (a.key == b.key && a.firstPoint < b.firstPoint);
  });
  // A pair met in two manifolds is one record, its points in manifold order.
  size_t out = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    if (out > 0 && v[out - 1].key == v[i].key) {
      PairRecord& keep = v[out - 1];
      for (uint32_t k = 0; k < v[i].pointCount; ++k) AppendPoint(set, keep, set.points[v[i].firstPoint + k]);
      keep.impulseOnA += v[i].impulseOnA;
      continue;
    }
    if (out != i) v[out] = std::move(v[i]);
    ++out;
  }
  v.resize(out);
}

namespace {

// Fills in `col` (the world's one, whose contact list keeps its storage from event to event).
void FillCollision(Collision& col, const PairSet& set, const PairRecord& r, bool fromA, bool withContacts) {
  col.contacts.clear();
  Collider* other = fromA ? r.cb.get() : r.ca.get();
  Collider* self = fromA ? r.ca.get() : r.cb.get();
  col.collider = other;
  Rigidbody* body = other && other->state() ? other->state()->body : nullptr;
  col.rigidbody = body;
  GameObject* g = body ? body->gameObject() : other ? other->gameObject() : nullptr;
  col.gameObject = g;
  col.transform = g ? g->transform() : nullptr;
  col.relativeVelocity = fromA ? r.relVelAtoB : -r.relVelAtoB;
  col.impulse = fromA ? FromBt(r.impulseOnA) : -FromBt(r.impulseOnA);
  if (withContacts) {
    for (uint32_t k = 0; k < r.pointCount; ++k) {
      ContactPoint q = set.points[r.firstPoint + k];
      if (!fromA) {
        q.normal = -q.normal;
        q.thisCollider = self;
        q.otherCollider = other;
      }
      col.contacts.push_back(q);
    }
  }
}

// The collider's object, and its body's object when that is another one.
void Receivers(Collider* c, GameObject* out[2]) {
  out[0] = c->gameObject();
  Rigidbody* rb = c->state() ? c->state()->body : nullptr;
  out[1] = rb && rb->gameObject() != out[0] ? rb->gameObject() : nullptr;
}

enum Ev { kEnter, kStay, kExit };

// Walks two key-sorted sets as enter / stay / exit, in key order.
template <class F>
void Diff(const PairSet& before, const PairSet& now, const F& f) {
  const auto& a = before.records;
  const auto& b = now.records;
  size_t i = 0, k = 0;
  while (i < a.size() || k < b.size()) {
    if (k == b.size() || (i < a.size() && a[i].key < b[k].key)) {
      f(kExit, before, a[i++]);
    } else if (i == a.size() || b[k].key < a[i].key) {
      f(kEnter, now, b[k++]);
    } else {
      f(kStay, now, b[k++]);
      ++i;
    }
  }
}

}  // namespace

void WorldImpl::SendContact(int kind, const PairSet& set, const PairRecord& r) {
  if (!r.ca || !r.cb) return;
  for (int side = 0; side < 2; ++side) {
    Collider* self = side == 0 ? r.ca.get() : r.cb.get();
    if (!self || (!self->state() && kind != kExit)) continue;
    GameObject* rc[2];
    Receivers(self, rc);
    if (!Listens(rc[0]) && !Listens(rc[1])) continue;
    Collision& col = collision_;
    FillCollision(col, set, r, side == 0, kind != kExit);
    for (GameObject* g : rc)
      SendSafely(g, [&](Behaviour& b) {
        if (kind == kEnter)
          b.OnCollisionEnter(col);
        else if (kind == kStay)
          b.OnCollisionStay(col);
        else
          b.OnCollisionExit(col);
      });
  }
}

void WorldImpl::SendTrigger(int kind, const PairRecord& r) {
  for (int side = 0; side < 2; ++side) {
    Collider* self = side == 0 ? r.ca.get() : r.cb.get();
    Collider* other = side == 0 ? r.cb.get() : r.ca.get();
    if (!self || !other) continue;
    if (kind != kExit && (!self->state() || !other->state())) continue;
    GameObject* rc[2];
    Receivers(self, rc);
    for (GameObject* g : rc)
      SendSafely(g, [&](Behaviour& b) {
        if (kind == kEnter)
          b.OnTriggerEnter(other);
        else if (kind == kStay)
          b.OnTriggerStay(other);
        else
          b.OnTriggerExit(other);
      });
  }
}

// Handlers may take colliders away meanwhile: their pairs are only marked (PurgePairs) until
// every event of the step is out, so the sets being walked stay as they are.
void WorldImpl::Dispatch() {
  dispatching_ = true;
  Diff(contactsBefore_, contacts,
       [this](int kind, const PairSet& set, const PairRecord& r) { SendContact(kind, set, r); });
  Diff(triggersBefore_, triggers, [this](int kind, const PairSet&, const PairRecord& r) { SendTrigger(kind, r); });
  for (Joint* j : broken_) {
    if (!Alive(j)) continue;
    float bf = j->breakForce_;
    SendSafely(j->gameObject(), [&](Behaviour& b) { b.OnJointBreak(j, bf); });
    if (Alive(j)) world.Destroy(j);
  }
  dispatching_ = false;
  for (PairSet* set : {&contacts, &triggers})
    set->records.erase(
        std::remove_if(set->records.begin(), set->records.end(), [](const PairRecord& r) { return r.purged; }),
        set->records.end());
}

void WorldImpl::Step(float dt) {
  Sync();
  PreStep(dt);
  stepping = true;
  dyn->stepSimulation(dt, 0, dt);
  stepping = false;
  ++steps;
  RestoreInertia();
  WriteBack(dt);
  ReadJoints();
  CollectPairs();
  Dispatch();
}

// ------------------------------------------------------------------------------ PhysicsWorld

PhysicsWorld::PhysicsWorld(World& w) : world_(w), impl_(std::make_unique<WorldImpl>(w, *this)) {
  hookPhysics_ = w.AddHook(Phase::Physics, 0, [this] { FixedStep(); });
  hookKinematic_ = w.AddHook(Phase::KinematicSync, 0, [this] { SyncTransforms(); });
}

PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(const Vec3& g) {
  impl_->gravity = g;
  impl_->dyn->setGravity(ToBt(g));
  for (Rigidbody* rb : impl_->bodies) {
    btRigidBody* b = rb->state()->rb.get();
    if (rb->isKinematic()) continue;
    b->activate(true);
    b->setGravity(rb->useGravity() ? ToBt(g) : btVector3(0, 0, 0));
  }
}

int PhysicsWorld::solverIterations() const { return impl_->dyn->getSolverInfo().m_numIterations; }
void PhysicsWorld::SetSolverIterations(int n) { impl_->dyn->getSolverInfo().m_numIterations = std::max(1, n); }

void PhysicsWorld::FixedStep() {
  float dt = Time::fixedDeltaTime;
  if (!(dt > 0)) return;
  impl_->Step(dt);
}

void PhysicsWorld::SyncTransforms() { impl_->Sync(); }
int64_t PhysicsWorld::stepCount() const { return impl_->steps; }

}  // namespace engine
