// Joints between a body (the one on this object) and a connected body, or the world.
//
// Anchors: `anchor` is in this body's local space; `connectedAnchor` in the connected body's
// local space, or world space without one. With autoConfigureConnectedAnchor the connected
// anchor is computed once, when the joint is first built, so that both anchors coincide.
// Rest pose: limits and the hinge angle are measured from the relative pose at that moment.
// A connected body that is set but gone (destroyed, disabled, inactive) leaves the joint idle
// until it comes back; it never silently pins to the world.
#pragma once

#include <memory>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;
namespace physics_detail {
struct JointState;
struct WorldImpl;
}  // namespace physics_detail

struct SoftJointLimit {
  float limit = 0;  // degrees for angular limits, metres for linear ones
  void Serialize(Archive& ar);
};

struct JointLimits {
  float min = 0;  // degrees
  float max = 0;
  void Serialize(Archive& ar);
};

enum class ConfigurableJointMotion { Locked = 0, Limited = 1, Free = 2 };

class Joint : public Component {
 public:
  Joint();
  ~Joint() override;

  Rigidbody* connectedBody() const { return connectedBody_.get(); }
  void SetConnectedBody(Rigidbody* rb);
  Vec3 anchor() const { return anchor_; }
  void SetAnchor(const Vec3& a);
  Vec3 connectedAnchor() const { return connectedAnchor_; }
  void SetConnectedAnchor(const Vec3& a);
  bool autoConfigureConnectedAnchor() const { return autoConfigure_; }
  void SetAutoConfigureConnectedAnchor(bool a) { autoConfigure_ = a; }
  Vec3 axis() const { return axis_; }
  void SetAxis(const Vec3& a);
  bool enableCollision() const { return enableCollision_; }
  void SetEnableCollision(bool e);

  // Infinite by default; compared after every step (force >= breakForce or torque >=
  // breakTorque breaks), so 0 breaks at the next step.
  float breakForce() const { return breakForce_; }
  void SetBreakForce(float f) { breakForce_ = f; }
  float breakTorque() const { return breakTorque_; }
  void SetBreakTorque(float t) { breakTorque_ = t; }

  // Force and torque (about the anchor) the joint applied to this body in the last step, world
  // space; zero when the solver skipped the joint (sleeping, both bodies kinematic, idle).
  Vec3 currentForce() const;
  Vec3 currentTorque() const;

  void Serialize(Archive& ar) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnAfterDeserialize() override;

  physics_detail::JointState* state() const { return state_.get(); }
  uint64_t serial() const { return serial_; }

  enum class Kind { Fixed, Hinge, Character, Configurable, Spring };
  virtual Kind kind() const = 0;

 protected:
  void Rebuild();        // frames or type changed: the constraint is remade
  void LimitsChanged();  // limits pushed to the live constraint

 private:
  friend struct physics_detail::WorldImpl;
  Ref<Rigidbody> connectedBody_;
  Vec3 anchor_{0};
  Vec3 connectedAnchor_{0};
  Vec3 axis_{1, 0, 0};
  bool autoConfigure_ = true;
  bool enableCollision_ = false;
  float breakForce_ = kInfinity;
  float breakTorque_ = kInfinity;
  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<physics_detail::JointState> state_;
  uint64_t serial_;
};

class FixedJoint final : public Joint {
 public:
  Kind kind() const override { return Kind::Fixed; }
  const char* TypeName() const override { return "FixedJoint"; }
};

class HingeJoint final : public Joint {
 public:
  bool useLimits() const { return useLimits_; }
  void SetUseLimits(bool u) {
    useLimits_ = u;
    LimitsChanged();
  }
  JointLimits limits() const { return limits_; }
  void SetLimits(const JointLimits& l) {
    limits_ = l;
    LimitsChanged();
  }
  // Degrees, this body relative to the connected one about `axis`, 0 at the rest pose.
  float angle() const;
  Kind kind() const override { return Kind::Hinge; }
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "HingeJoint"; }

 private:
  bool useLimits_ = false;
  JointLimits limits_;
};

// Twist about `axis` between low and high twist limits; swings about `swingAxis` (swing1) and
// about axis x swingAxis (swing2), each symmetric. All in degrees.
class CharacterJoint final : public Joint {
 public:
  Vec3 swingAxis() const { return swingAxis_; }
  void SetSwingAxis(const Vec3& a) {
    swingAxis_ = a;
    Rebuild();
  }
  SoftJointLimit lowTwistLimit() const { return lowTwist_; }
  void SetLowTwistLimit(SoftJointLimit l) {
    lowTwist_ = l;
    LimitsChanged();
  }
  SoftJointLimit highTwistLimit() const { return highTwist_; }
  void SetHighTwistLimit(SoftJointLimit l) {
    highTwist_ = l;
    LimitsChanged();
  }
  SoftJointLimit swing1Limit() const { return swing1_; }
  void SetSwing1Limit(SoftJointLimit l) {
    swing1_ = l;
    LimitsChanged();
  }
  SoftJointLimit swing2Limit() const { return swing2_; }
  void SetSwing2Limit(SoftJointLimit l) {
    swing2_ = l;
    LimitsChanged();
  }
  Kind kind() const override { return Kind::Character; }
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "CharacterJoint"; }

 private:
  Vec3 swingAxis_{0, 1, 0};
  SoftJointLimit lowTwist_{-20};
  SoftJointLimit highTwist_{70};
  SoftJointLimit swing1_{40};
  SoftJointLimit swing2_{40};
};

// Per-axis linear and angular motion in the joint frame (X = axis, Y = secondaryAxis).
// Angular X is the twist (low/high), Y and Z are symmetric swings. Drives are not modelled.
class ConfigurableJoint final : public Joint {
 public:
  Vec3 secondaryAxis() const { return secondaryAxis_; }
  void SetSecondaryAxis(const Vec3& a) {
    secondaryAxis_ = a;
    Rebuild();
  }
  ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
  SoftJointLimit linearLimit{0};
  SoftJointLimit lowAngularXLimit{0};
  SoftJointLimit highAngularXLimit{0};
  SoftJointLimit angularYLimit{0};
  SoftJointLimit angularZLimit{0};
  // Call after changing the public motion / limit fields at run time.
  void ApplyLimits() { LimitsChanged(); }
  Kind kind() const override { return Kind::Configurable; }
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "ConfigurableJoint"; }

 private:
  Vec3 secondaryAxis_{0, 1, 0};
};

// Pulls the two anchors together with spring * stretch (N/m) and damper (N s/m), where the
// stretch is how far their distance lies outside [minDistance, maxDistance]. Solved as an
// implicit soft point-to-point link, stable from very soft to very stiff.
class SpringJoint final : public Joint {
 public:
  float spring() const { return spring_; }
  void SetSpring(float k) { spring_ = k < 0 ? 0 : k; }
  float damper() const { return damper_; }
  void SetDamper(float c) { damper_ = c < 0 ? 0 : c; }
  float minDistance() const { return minDistance_; }
  void SetMinDistance(float d) { minDistance_ = d < 0 ? 0 : d; }
  float maxDistance() const { return maxDistance_; }
  void SetMaxDistance(float d) { maxDistance_ = d < 0 ? 0 : d; }
  Kind kind() const override { return Kind::Spring; }
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "SpringJoint"; }

 private:
  float spring_ = 10.f;
  float damper_ = 0.2f;
  float minDistance_ = 0;
  float maxDistance_ = 0;
};

}  // namespace engine
