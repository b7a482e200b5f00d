// Inside of the physics module: Bullet objects behind the components. Included only by the
// module's .cpp files (and its benchmark, which builds the same scene on raw Bullet).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/joints.h"
#include "engine/physics/rigidbody.h"

namespace engine {
class PhysicsWorld;
class World;
}  // namespace engine

namespace engine::physics_detail {

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform MakeBt(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

// User pointer of every collision object we put into Bullet.
struct ObjectTag {
  Rigidbody* body = nullptr;                   // the body it belongs to (also for triggers riding on a body)
  Collider* single = nullptr;                  // the collider when the object has exactly one
  std::vector<Collider*>* children = nullptr;  // compound children, by child index
  uint32_t layers = 0;                         // layers present
  uint32_t collidesWith = 0;                   // union of their matrix rows
  bool trigger = false;
  bool dynamic = false;  // a non-kinematic body
  bool empty = false;    // a body with no collider
  Collider* ColliderAt(int childIndex) const {
    if (single) return single;
    if (children && childIndex >= 0 && childIndex < static_cast<int>(children->size())) return (*children)[childIndex];
    if (children && children->size() == 1) return (*children)[0];
    return nullptr;
  }
};

bool PairAllowed(const ObjectTag* a, const ObjectTag* b);

// The layers on the world's collision objects and the layers they collide with, as a superset:
// every tag written adds its bits, and they are cleared only when every tag is read again. An
// object whose own bits meet neither can pair with nothing in the world (PairAllowed says no to
// every partner, in either order).
struct LayerCensus {
  uint32_t layers = 0, collidesWith = 0;
  void Add(const ObjectTag& t) {
    layers |= t.layers;
    collidesWith |= t.collidesWith;
  }
  bool PairsWithNothing(const ObjectTag* t) const {
    return !t || t->empty || ((t->layers & collidesWith) == 0 && (t->collidesWith & layers) == 0);
  }
};

// Bullet's broadphase with one walk left out: an object that pairs with nothing (a link's line
// where nothing cuts, moved every frame) is moved without walking both trees for partners, a walk
// whose every find the filter would refuse. The walk's one trace, the overlaps Bullet counts to
// size its pair clean-up, is counted without it, so the pair cache is the same, pair for pair and
// in the same order, as with the walk.
class Broadphase final : public btDbvtBroadphase {
 public:
  explicit Broadphase(const LayerCensus& census) : census_(census) {}
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;

 private:
  void CountOverlaps(const btDbvtNode* root, const btDbvtNode* leaf);
  const LayerCensus& census_;
  btAlignedObjectArray<const btDbvtNode*> stack_;
};

// Spring link: a point-to-point constraint whose rows the solver rewrites into an implicit
// spring. Its positional error is the stretch outside [minDistance, maxDistance].
class SpringLinkConstraint : public btPoint2PointConstraint {
 public:
  static constexpr int kType = 0x5e11;
  SpringLinkConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pa, const btVector3& pb);
  void getInfo2(btConstraintInfo2* info) override;
  btScalar spring = 10, damper = 0.2f, minDistance = 0, maxDistance = 0;
};

// Rewrites the rows of every SpringLinkConstraint after convertJoints (see DESIGN notes in
// physics.h): A = 1 / jacDiagABInv, u = J (v + external impulse), e = h (rhs A + u),
// a = h^2 k A, theta = a <= 2 ? 0 : 1/2 - 1/a, beta = h (theta h k + c), D = 1 + beta A,
// rhs = (h k e - beta u) / D, cfm = 1 / D, jacDiagABInv = beta / D. It also makes the rigid
// joint rows bind the contacts' penetration push (split impulse), see joints.cpp. Its joint
// feedback holds only what the engine reads: the force and torque on body B.
class SpringSolver : public btSequentialImpulseConstraintSolver {
 protected:
  void convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) override;
  void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
                                                     btPersistentManifold** manifolds, int numManifolds,
                                                     btTypedConstraint** constraints, int numConstraints,
                                                     const btContactSolverInfo& info,
                                                     btIDebugDraw* debugDrawer) override;
  btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                         const btContactSolverInfo& info) override;

 private:
  void WriteBackJoints(const btContactSolverInfo& info);
  btAlignedObjectArray<int> rigidRows_;  // joint rows that also bind the penetration push
};

btVector3 ConditionInertia(const btVector3& inertia);

struct BodyState {
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  btTransform principal = btTransform::getIdentity();     // pivot -> centre of mass
  btTransform principalInv = btTransform::getIdentity();  // its inverse, for the pose written back every step
  btVector3 localInertia{1, 1, 1};
  std::vector<Collider*> children;  // non-trigger colliders, shape order
  std::vector<Collider*> triggers;  // trigger colliders riding on this body
  // Joints whose constraint is built on this body, at either end: a standing figure's animated
  // parts move every frame and wake their partners, and searching every joint for them cost more
  // than the rest of the sync.
  std::vector<Joint*> builtJoints;
  ObjectTag tag;
  uint64_t version = 0;
  int depth = 0;
  bool inWorld = false;
  bool shapeDirty = true;
  bool jointed = false;     // carries or anchors a non-spring joint (inertia conditioning)
  float springInertia = 0;  // added for one solve while tensioned springs pull off its centre
  btVector3 Inertia() const {
    return (jointed ? ConditionInertia(localInertia) : localInertia) + btVector3(1, 1, 1) * springInertia;
  }
  btVector3 velBefore{0, 0, 0};
  btTransform Pivot() const { return rb->getWorldTransform() * principalInv; }
  // A point given in the object's frame, in world space: the springs' anchors each step, where
  // building the whole pivot transform and its inverse costs more than the point itself.
  btVector3 PivotPoint(const btVector3& local) const { return rb->getWorldTransform()(principal.invXform(local)); }
};

struct ColliderState {
  std::unique_ptr<btCollisionShape> shape;
  Rigidbody* body = nullptr;
  int childIndex = -1;
  uint32_t bodyCheckedEpoch = 0;                 // the world's attach epoch when FindBody last agreed with `body`
  btTransform rel = btTransform::getIdentity();  // shape frame in the body's pivot frame
  std::unique_ptr<btCollisionObject> object;     // triggers and body-less colliders
  ObjectTag tag;
  uint64_t version = 0;
  int layer = 0;
  Vec3 scale{1, 1, 1};
  bool shapeDirty = true;
  bool inObjectWorld = false;
  float volume = 1;
  std::vector<std::unique_ptr<btCollisionShape>> graveyard;  // replaced shapes, freed after a rebuild
};

struct JointState {
  explicit JointState(bool isSpring) : spring(isSpring) {}
  std::unique_ptr<btTypedConstraint> c;
  const bool spring;  // a SpringJoint: its kind, read every step without a virtual call
  btJointFeedback fb;
  bool framesValid = false;
  btTransform frameConnected;  // joint frame in the connected body's pivot frame (or world)
  btTransform frameOwn;        // joint frame in this body's pivot frame
  Rigidbody* builtOwn = nullptr;
  Rigidbody* builtConnected = nullptr;
  bool dirty = true;
  bool broken = false;
  // The load of the last step. The torque costs a lever in world space: only a breakable joint
  // needs it at once; the others read it from the feedback when asked (torqueRead false until
  // then), which most never are.
  Vec3 force{0}, torque{0};
  bool torqueRead = true;
};

struct PairKey {
  uint64_t a, b;  // collider serials, a < b
  bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
  bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
};

struct PairRecord {
  PairKey key;
  Ref<Collider> ca, cb;                     // ca has the smaller serial
  uint32_t firstPoint = 0, pointCount = 0;  // its points in PairSet::points, seen from ca
  btVector3 impulseOnA{0, 0, 0};
  Vec3 relVelAtoB{0};   // velocity of b minus velocity of a
  bool purged = false;  // its collider left while events were sent: dropped after them
};

// The pairs of one step. Flat and reused from step to step: no allocation once warm.
struct PairSet {
  std::vector<PairRecord> records;   // sorted by key, one per pair
  std::vector<ContactPoint> points;  // each record's points in a row
  void Clear() {
    records.clear();
    points.clear();
  }
  // Room for a busy level's pairs from the first step: a figure torn apart in play meets more
  // pairs than it did standing, and growing then would reach the heap mid-game.
  void Reserve() {
    records.reserve(256);
    points.reserve(1024);
  }
};

// The world's Bullet side. Components tell it what changed through the calls below, named after
// the change; it applies each at once or notes it for Flush, which runs before every step and
// query and whenever a component needs its built state.
struct WorldImpl {
  WorldImpl(World& w, PhysicsWorld& pw);
  ~WorldImpl();

  World& world;
  PhysicsWorld& pw;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  LayerCensus census;  // read by the broadphase, so declared before it
  std::unique_ptr<Broadphase> broadphase;
  std::unique_ptr<SpringSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> dyn;
  std::unique_ptr<btOverlapFilterCallback> filter;

  std::vector<Rigidbody*> bodies;      // serial order
  std::vector<Rigidbody*> writeOrder;  // parents before children
  std::vector<Collider*> colliders;    // serial order
  std::vector<Joint*> joints;          // serial order
  uint64_t matrixRevision = 0;
  Vec3 gravity{0, -9.81f, 0};
  int64_t steps = 0;
  bool stepping = false;
  // Pairs touching after the last step, sorted by key (kept between steps for the diff).
  PairSet contacts, triggers;
  std::vector<Rigidbody*> tensioned;  // bodies whose inertia TensionInertia raised for this step

  // ---- changes made by the components
  void AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb);
  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c);
  void AddJoint(Joint* j);
  void RemoveJoint(Joint* j);
  void MassChanged(Rigidbody* rb);      // inertia follows at the next Flush
  void BodyModeChanged(Rigidbody* rb);  // kinematic, gravity, constraints: applied at once
  void ShapeChanged(Collider* c);       // a size, centre, direction or the points
  void TriggerChanged(Collider* c);     // isTrigger flipped: the collider changes objects
  void AttachmentsChanged();            // which collider rides on which body may differ
  void JointChanged(Joint* j);          // rebuilt at the next Flush, frames kept
  void JointFramesChanged(Joint* j);    // anchors, axis or bodies: frames found again too
  void ApplyJointLimits(Joint* j);      // limits, motors and springs: applied at once

  void Flush();  // structure: attachments, shapes, bodies in the world, joints
  void Sync();   // Flush, then moved transforms
  void Step(float dt);

  // Helpers shared by the module's files.
  void RebuildBodyShape(Rigidbody* rb);
  void ApplyBodyMode(Rigidbody* rb);  // kinematic flag, mass, gravity, factors; re-adds
  void ReAdd(btCollisionObject* o);
  void RefreshTag(Rigidbody* rb);
  void RefreshTag(Collider* c);
  void PlaceColliderObject(Collider* c);
  void BuildJoint(Joint* j);
  void DropJoint(Joint* j);
  void MarkJointsOf(Rigidbody* rb);
  void WakeAround(const btCollisionObject* o);
  void Wake(Rigidbody* rb);                            // a dynamic body; null and kinematic ones are skipped
  void WakeJointPartners(Rigidbody* rb);               // both bodies of every joint built on rb
  btTransform ColliderWorld(const Collider* c) const;  // shape frame in world, from transforms
  void PurgePairs(const Collider* c);
  Rigidbody* FindBody(const Collider* c) const;  // nearest registered body at or above it
  void ReadLoad(const Joint* j);                 // the last step's force and torque, from the feedback

 private:
  // Flush parts, in their order.
  void Refilter();      // the layer matrix changed
  void RetakeCensus();  // from every tag, dropping the layers no object carries any more
  void Reattach();      // colliders to bodies, children to compounds, own collision objects
  void GiveOwnObject(Collider* c);
  void RemakeShapes();                                     // colliders whose shape changed
  void PlaceObjects(const std::vector<Collider*>& which);  // own collision objects into the world at their place
  void SortWriteOrder();                                   // parents before children
  // Sync parts: what a script, an animation or a tween moved.
  void SyncBodies();
  bool SyncColliders();  // true when the move changed structure or shapes

  // Step parts.
  void PreStep(float dt);
  void TensionInertia(float dt);
  void RestoreInertia();
  void WriteBack(float dt);  // keeps pulled bodies awake too
  void KeepPulledAwake(BodyState* st, float dt);
  void ReadJoints();
  void CollectPairs();
  void Dispatch();

  bool structureDirty_ = true;
  bool pending_ = true;  // something changed since the last Flush
  bool orderDirty_ = true;
  uint64_t syncedChanges_ = ~0ull;                            // Transform::changeCount() when Sync last looked
  std::unordered_map<const GameObject*, Rigidbody*> bodyOf_;  // registered bodies by object
  // Bumped whenever a collider's body may have changed: bodies registered or dropped, or any
  // transform given another parent (seen through Transform::reparentCount).
  uint32_t attachEpoch_ = 1;
  uint64_t reparentsSeen_ = 0;
  // The step before's pairs while this step's are sent (then kept for their storage), this
  // step's breaks.
  PairSet contactsBefore_, triggersBefore_;
  std::vector<Joint*> broken_;
  std::vector<Collider*> reshaped_;  // by RemakeShapes, for the Flush that runs it
  std::vector<Rigidbody*> moved_;    // WriteBack's, kept for its storage
  Collision collision_;              // the one a contact event hands out, kept for its storage
  bool dispatching_ = false;
  void ForgetBodyOf(Rigidbody* rb);
  void NewAttachEpoch();
  void SortAndMerge(PairSet& set);
  void SendContact(int kind, const PairSet& set, const PairRecord& r);
  void SendTrigger(int kind, const PairRecord& r);
};

// Shape of a collider at a given world scale; volume for mass distribution.
std::unique_ptr<btCollisionShape> MakeShape(const Collider& c, const Vec3& scale, float* volume);
// Capsule measures at a world scale: radius, half the segment between the cap centres, axis.
void CapsuleDims(const CapsuleCollider& c, const Vec3& scale, float* r, float* halfSeg, int* axis);
float CapsuleVolume(float r, float halfSeg);
// The collider's centre offset (its `center` field), zero for meshes.
Vec3 ColliderCenter(const Collider& c);
// Inertia conditioning for jointed bodies.
btVector3 ConditionInertia(const btVector3& inertia);

// Exposed for the benchmark: the solver and world setup used by PhysicsWorld.
std::unique_ptr<btDiscreteDynamicsWorld> MakeDynamicsWorld(btCollisionDispatcher* d, btBroadphaseInterface* b,
                                                           btConstraintSolver* s, btCollisionConfiguration* c);

}  // namespace engine::physics_detail
