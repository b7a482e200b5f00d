// The physics world of one engine World, the query facade and the layer collision settings.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/physics/collision.h"

namespace engine {

class Collider;
class Rigidbody;
class Joint;
namespace physics_detail {
struct WorldImpl;
}

// Layer names and the layer-pair collision matrix, shared by every world (content
// "Settings/Physics"). Changing the matrix re-filters every pair at the next step.
class PhysicsSettings {
 public:
  static bool GetIgnoreLayerCollision(int a, int b);
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  // Bit mask of the layers that `layer` collides with.
  static uint32_t CollisionMask(int layer);
  static Vec3 defaultGravity();

  // Reads {"layers": [32 names], "gravity": [x,y,z], "queriesHitTriggers": bool,
  // "collisions": {"ignore": [[a, b], ...], "allow": [[a, b], ...]}} where a or b may be "*"
  // (every layer). Everything collides unless ignored; "allow" is applied after "ignore".
  // Sets the layer names through Layers::SetName. Throws ContentError naming `file`.
  static void Apply(const Json& doc, const std::string& file);
  // Loads content "Settings/Physics.json" (Paths::content()); a missing file keeps defaults.
  static void LoadFromContent();
  // Everything collides, gravity (0, -9.81, 0), layer names untouched.
  static void ResetDefaults();
  // Bumped whenever the matrix changes.
  static uint64_t revision();
};

class PhysicsWorld final : public WorldService {
 public:
  explicit PhysicsWorld(World& w);
  ~PhysicsWorld() override;

  World& world() const { return world_; }

  Vec3 gravity() const;
  // Every body wakes and follows the new gravity.
  void SetGravity(const Vec3& g);
  int solverIterations() const;
  void SetSolverIterations(int n);

  // One fixed step of Time::fixedDeltaTime with its event dispatch (the Physics hook).
  void FixedStep();
  // Pushes moved transforms, new components and changed fields into Bullet.
  void SyncTransforms();
  // Steps taken so far.
  int64_t stepCount() const;

 private:
  // The components announce their changes to the world through its inside (the calls named
  // after the change: AddBody, MassChanged, ShapeChanged, ...); nothing else reaches it.
  friend class Rigidbody;
  friend class Collider;
  friend class Joint;
  friend class Physics;
  physics_detail::WorldImpl& impl() const { return *impl_; }

  World& world_;
  std::unique_ptr<physics_detail::WorldImpl> impl_;
  int hookPhysics_ = 0;
  int hookKinematic_ = 0;
};

// Queries and globals on the current world (World::Current()). Default layer mask: every layer
// but "Ignore Raycast" (layer 2).
//
// - Results come nearest first; equal distances keep collider creation order. Overlaps come in
//   collider creation order, one entry per collider.
// - A ray starting inside a collider does not report that collider; a sphere cast does not
//   report colliders the sphere already overlaps at its start (both as the usual engine does).
// - Moved transforms are synced before every query.
class Physics {
 public:
  static constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);
  static constexpr uint32_t kAllLayers = ~0u;

  static Vec3 gravity();
  static void SetGravity(const Vec3& g);
  static inline bool queriesHitTriggers = true;

  static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit = nullptr,
                      float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                            uint32_t layerMask = kDefaultRaycastLayers,
                                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit* hit = nullptr,
                         float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<Collider*> OverlapSphere(const Vec3& centre, float radius, uint32_t layerMask = kAllLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Fills at most `capacity` entries of `results`; returns how many.
  static int OverlapSphereNonAlloc(const Vec3& centre, float radius, Collider** results, int capacity,
                                   uint32_t layerMask = kAllLayers,
                                   QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static void IgnoreLayerCollision(int a, int b, bool ignore = true) {
    PhysicsSettings::IgnoreLayerCollision(a, b, ignore);
  }
  static bool GetIgnoreLayerCollision(int a, int b) { return PhysicsSettings::GetIgnoreLayerCollision(a, b); }
  static void SyncTransforms();

 private:
  // The current world's physics with moved transforms synced, or null without a world.
  static physics_detail::WorldImpl* SyncedWorld();
};

}  // namespace engine
