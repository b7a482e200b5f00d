// A dynamic or kinematic rigid body. Its colliders are the enabled colliders on its object and
// below, up to the next Rigidbody (compound bodies).
#pragma once

#include <memory>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/collision.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct BodyState;
struct WorldImpl;
}  // namespace physics_detail

class Rigidbody final : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void SetMass(float m);
  float drag() const { return drag_; }
  void SetDrag(float d) { drag_ = d < 0 ? 0 : d; }
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d) { angularDrag_ = d < 0 ? 0 : d; }
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool g);
  bool isKinematic() const { return isKinematic_; }
  // Takes effect at once, also from inside contact, trigger and joint-break handlers.
  void SetIsKinematic(bool k);
  int constraints() const { return constraints_; }
  void SetConstraints(int flags);

  // World-space velocity of the centre of mass; angular velocity in radians per second.
  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;
  void SetAngularVelocity(const Vec3& w);

  // The pivot: the object's own position and rotation as the physics sees them.
  Vec3 position() const;
  Quat rotation() const;
  // Centre of mass in the body's local space and in the world.
  Vec3 centerOfMass() const;
  Vec3 worldCenterOfMass() const;
  Vec3 GetPointVelocity(const Vec3& worldPoint) const;

  void AddForce(const Vec3& f, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vec3& f, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
  // Falloff: linear in the distance d from `centre` to the centre of mass, force * (1 - d / radius),
  // nothing at d >= radius (radius <= 0: no falloff). Direction: from `centre` lowered by
  // upwardsModifier towards the centre of mass; applied at the centre of mass (no spin).
  void AddExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "Rigidbody"; }
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnAfterDeserialize() override;

  // Engine side.
  physics_detail::BodyState* state() const { return state_.get(); }
  uint64_t serial() const { return serial_; }

 private:
  friend struct physics_detail::WorldImpl;
  void ApplyProps();
  physics_detail::BodyState* Built() const;  // flushes pending structure, may be null

  float mass_ = 1.f;
  float drag_ = 0.f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  int constraints_ = kConstraintsNone;
  // Velocities set before the body joined the world are applied when it does.
  Vec3 pendingVelocity_{0};
  Vec3 pendingAngular_{0};

  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<physics_detail::BodyState> state_;
  uint64_t serial_;
};

}  // namespace engine
