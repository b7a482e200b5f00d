// Props that throw things around: a bomb that goes off with a growing shock wave when hit hard,
// a cannon whose shot explodes where it lands, a cage that slides open (and back and forth), a
// launcher that fires a held body after a delay, and a body that pushes itself toward a target
// when flung upward. Level templates start them through the contact, trigger and particle relays.
//
// Decisions:
// - Damage falls off linearly from 100 at the blast centre to nothing at `radius`; a radius of 0
//   (or less) reaches nothing, and a bomb scaled to 0 has a wave of radius 0: no division by zero.
// - A body is damaged and pushed once per blast or wave, however many of its colliders the wave
//   or the blast query meets.
// - The cage's start delay and its moves are one tween tied to the component: killing or
//   destroying it during the start delay cancels the pending start. A second Launch while the
//   cage is started is ignored.
// - The launcher fires along its content body's parent's up axis, or world up when the body has
//   no parent.
#pragma once

#include <memory>
#include <vector>

#include "engine/anim/curve.h"
#include "engine/anim/tween.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "game/characters/contact_handlers.h"
#include "game/characters/damage_source.h"
#include "game/core/async.h"
#include "game/core/instant_tween.h"
#include "game/gimmicks/collision_relays.h"

// The blast rule bombs and cannons share.
struct Blast {
  static constexpr float FULL_DAMAGE = 100;
  static constexpr float MAX_DAMAGE = 200;
  static constexpr float UPWARDS_MODIFIER = 1;
  // 100 x (1 - distance / radius), within [0, 200]; 0 for a radius of 0 or less.
  static float DamageAt(float distance, float radius);
  // Damages the owner of `body` (its nearest IReceiveAttack) when the damage is above 0.
  static void DealingDamage(engine::Rigidbody* body, float distance, float radius,
                            const DamageSource::Attribute& attribute);
  // Damage, then an instant explosion push from `centre`.
  static void Hit(engine::Rigidbody* body, const engine::Vec3& centre, float force, float radius,
                  const DamageSource::Attribute& attribute);
};

class Bomb : public engine::Behaviour, public ICollisionEnterHandler, public ITriggerEnterHandler {
 public:
  engine::Ref<engine::SphereCollider> sphereCollider;
  engine::Ref<engine::ParticleSystem> ps;
  float minVelocity = 5;
  float force = 10;
  float radius = 10;
  float waveDuration = 0.6f;
  engine::Curve waveCurve = engine::Curve::Linear(0, 0, 1, 1);
  bool isUseShake = false;
  bool isUseExplosionSound = false;
  DamageSource::Attribute attribute;
  std::shared_ptr<Moldwork::InstantTweenFloat> tween;

  // The wave's full radius in the sphere's own units (0 for a bomb scaled to 0).
  float ScaledRadius() const;
  void HandleCollisionEnter(const engine::Collision& collision) override;
  void HandleTriggerEnter(engine::Collider* other) override;
  void Emit();
  void DealingDamage(engine::Rigidbody* rb, float distance) { Blast::DealingDamage(rb, distance, radius, attribute); }

  void Start() override;
  void Update() override;
  void OnDestroy() override { tween.reset(); }
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "Bomb"; }

 private:
  std::vector<engine::Ref<engine::Rigidbody>> hit_;  // bodies the running wave has met
};

class Cannon : public engine::Behaviour, public ICollisionEnterHandler, public IParticleHitHandler {
 public:
  static constexpr int BUFFER_SIZE = 32;

  engine::Ref<engine::ParticleSystem> ps;
  float minVelocity = 5;
  float force = 10;
  float radius = 10;
  uint32_t layerMask = engine::Physics::kAllLayers;
  DamageSource::Attribute attribute;

  void HandleCollisionEnter(const engine::Collision& collision) override;
  void HandleParticleCollision(const ParticleEvent::Data& data) override { Emit(data.Position); }
  void Emit(const engine::Vec3& point);
  void HandleTriggerEnter(const engine::Vec3& point, engine::Collider* other);
  void DealingDamage(engine::Rigidbody* rb, float distance) { Blast::DealingDamage(rb, distance, radius, attribute); }

  void OnDestroy() override { colliders_.clear(); }
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "Cannon"; }

 private:
  std::vector<engine::Collider*> colliders_ = std::vector<engine::Collider*>(BUFFER_SIZE);
  std::vector<engine::Rigidbody*> hit_;  // bodies the running blast has met
};

// Both launchers start from a contact relayed to them (a press of their button or plate).
class CageLauncher : public engine::Behaviour, public ICollisionEnterHandler {
 public:
  engine::Ref<engine::GameObject> cage;
  bool loop = true;
  engine::Vec3 _move{0};
  float _duration = 1;
  float startDelay = 0;
  float delay1 = 0;
  float delay2 = 0;
  engine::Ease _ease = engine::Ease::Linear;
  engine::Vec3 startPos{0};
  engine::Vec3 pos{0};
  engine::Tween tween;  // the start delay, then the running move

  void Launch();
  void Kill();
  bool IsStarted() const { return started_; }
  void HandleCollisionEnter(const engine::Collision&) override { Launch(); }

  void OnDestroy() override { tween.Kill(); }
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "CageLauncher"; }

 private:
  void YoyoLoop1();
  void YoyoLoop2();
  bool started_ = false;
};

class Launcher : public engine::Behaviour, public ICollisionEnterHandler {
 public:
  engine::Ref<engine::Rigidbody> contentRigidbody;
  float launchForce = 1;
  int launchDelay = 0;  // milliseconds

  bool IsLaunched() const { return isLaunched_; }
  Moldwork::Task Launch();
  void HandleCollisionEnter(const engine::Collision&) override { Launch(); }

  void Start() override;
  void OnDestroy() override { destroyCts_.Cancel(); }
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "Launcher"; }

 private:
  bool isLaunched_ = false;
  Moldwork::CancellationTokenSource destroyCts_;
};

class DirectionalForceLauncher : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> leftTargetObject;
  engine::Ref<engine::Transform> rightTargetObject;
  float forceMagnitude = 10;
  float triggerYSpeed = 10;

  void LaunchToTarget(engine::Transform* target);
  bool LeftLaunched() const { return leftLaunched_; }
  bool RightLaunched() const { return rightLaunched_; }

  void Start() override { rb_.Reset(GetComponent<engine::Rigidbody>()); }
  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "DirectionalForceLauncher"; }

 private:
  engine::Ref<engine::Rigidbody> rb_;
  bool leftLaunched_ = false;
  bool rightLaunched_ = false;
};
