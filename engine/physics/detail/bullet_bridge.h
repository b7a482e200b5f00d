// Inside of the physics module: Bullet objects behind the components. Included only by the
// module's .cpp files (and its benchmark, which builds the same scene on raw Bullet).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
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
// joint rows bind the contacts' penetration push (split impulse), see joints.cpp.
class SpringSolver : public btSequentialImpulseConstraintSolver {
 protected:
  void convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) override;
  void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
                                                     btPersistentManifold** manifolds, int numManifolds,
                                                     btTypedConstraint** constraints, int numConstraints,
                                                     const btContactSolverInfo& info,
                                                     btIDebugDraw* debugDrawer) override;

 private:
  btAlignedObjectArray<int> rigidRows_;  // joint rows that also bind the penetration push
};

btVector3 ConditionInertia(const btVector3& inertia);

struct BodyState {
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  btTransform principal = btTransform::getIdentity();  // pivot -> centre of mass
  btVector3 localInertia{1, 1, 1};
  std::vector<Collider*> children;  // non-trigger colliders, shape order
  std::vector<Collider*> triggers;  // trigger colliders riding on this body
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
  btTransform Pivot() const { return rb->getWorldTransform() * principal.inverse(); }
};

struct ColliderState {
  std::unique_ptr<btCollisionShape> shape;
  Rigidbody* body = nullptr;
  int childIndex = -1;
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
  std::unique_ptr<btTypedConstraint> c;
  btJointFeedback fb;
  bool framesValid = false;
  btTransform frameConnected;  // joint frame in the connected body's pivot frame (or world)
  btTransform frameOwn;        // joint frame in this body's pivot frame
  Rigidbody* builtOwn = nullptr;
  Rigidbody* builtConnected = nullptr;
  bool dirty = true;
  bool broken = false;
  Vec3 force{0}, torque{0};
};

struct PairKey {
  uint64_t a, b;  // collider serials, a < b
  bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
  bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
};

struct PairRecord {
  Ref<Collider> ca, cb;              // ca has the smaller serial
  std::vector<ContactPoint> points;  // seen from ca
  btVector3 impulseOnA{0, 0, 0};
  Vec3 relVelAtoB{0};  // velocity of b minus velocity of a
};

struct WorldImpl {
  WorldImpl(World& w, PhysicsWorld& pw);
  ~WorldImpl();

  World& world;
  PhysicsWorld& pw;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<SpringSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> dyn;
  std::unique_ptr<btOverlapFilterCallback> filter;

  std::vector<Rigidbody*> bodies;      // serial order
  std::vector<Rigidbody*> writeOrder;  // parents before children
  std::vector<Collider*> colliders;    // serial order
  std::vector<Joint*> joints;          // serial order
  bool structureDirty = true;
  bool pending = true;  // something changed since the last Flush
  bool orderDirty = true;
  uint64_t matrixRevision = 0;
  Vec3 gravity{0, -9.81f, 0};
  int64_t steps = 0;
  bool stepping = false;
  std::map<PairKey, PairRecord> contacts, triggers;
  std::vector<Rigidbody*> tensioned;  // bodies whose inertia TensionInertia raised for this step

  void AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb);
  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c);
  void AddJoint(Joint* j);
  void RemoveJoint(Joint* j);

  void Flush();  // structure: attachments, shapes, bodies in the world, joints
  void Sync();   // Flush, then moved transforms
  void Step(float dt);

  // Helpers shared by the components.
  void RebuildBodyShape(Rigidbody* rb);
  void ApplyBodyMode(Rigidbody* rb);  // kinematic flag, mass, gravity, factors; re-adds
  void ReAdd(btCollisionObject* o);
  void RefreshTag(Rigidbody* rb);
  void RefreshTag(Collider* c);
  void PlaceColliderObject(Collider* c);
  void BuildJoint(Joint* j);
  void DropJoint(Joint* j);
  void ApplyJointLimits(Joint* j);
  void MarkJointsOf(Rigidbody* rb);
  void WakeAround(const btCollisionObject* o);
  void Wake(Rigidbody* rb);                            // a dynamic body; null and kinematic ones are skipped
  void WakeJointPartners(Rigidbody* rb);               // both bodies of every joint built on rb
  btTransform ColliderWorld(const Collider* c) const;  // shape frame in world, from transforms
  void PurgePairs(const Collider* c);

  // Step parts.
  void PreStep(float dt);
  void TensionInertia(float dt);
  void RestoreInertia();
  void WriteBack();
  void KeepPulledAwake(float dt);
  void ReadJoints(std::vector<Joint*>& broken);
  void CollectPairs(std::map<PairKey, PairRecord>& cont, std::map<PairKey, PairRecord>& trig);
  void Dispatch(std::map<PairKey, PairRecord>& cont, std::map<PairKey, PairRecord>& trig,
                const std::vector<Joint*>& broken);
};

// Shape of a collider at a given world scale; volume for mass distribution.
std::unique_ptr<btCollisionShape> MakeShape(const Collider& c, const Vec3& scale, float* volume);
// The collider's centre offset (its `center` field), zero for meshes.
Vec3 ColliderCenter(const Collider& c);
// Inertia conditioning for jointed bodies.
btVector3 ConditionInertia(const btVector3& inertia);

// Exposed for the benchmark: the solver and world setup used by PhysicsWorld.
std::unique_ptr<btDiscreteDynamicsWorld> MakeDynamicsWorld(btCollisionDispatcher* d, btBroadphaseInterface* b,
                                                           btConstraintSolver* s, btCollisionConfiguration* c);

}  // namespace engine::physics_detail
