// The head of a character: turns the neck towards whatever the scene announces as interesting
// (a LookAtData on the event bus), within per-axis limits and smoothly, and turns the body's
// state (alive, ragdoll, broken, stressed, surprised, shocked) into the eye parameters.
//
// Decisions:
// - Every head hears every LookAtData; it follows one whose strength is above 0.2 unless it is
//   already following one of higher priority, for the event's duration, then eases back.
// - A look point at the eye point itself (no direction) keeps the smoothed rotation as it was;
//   looking along a zero vector has no answer and must not throw the neck around.
// - ForceLookAtCamera freezes the head body for 10 ms to face the camera and then gives the
//   body back in the kinematic state it had, so a standing figure's head is not dropped.
// - The tweens run on game time and are advanced in Update. Each of the three is one tween the
//   head keeps and restarts, with its listeners wired once: every look and every death starts
//   them, and a figure's death must not reach the heap.
#pragma once

#include <memory>

#include "engine/anim/curve.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/physics/collision.h"
#include "game/core/event_emitter.h"
#include "game/core/instant_tween.h"

class Eyes;

class HeadActor : public engine::Behaviour {
 public:
  // The attention event every head hears.
  struct LookAtData {
    engine::Ref<engine::Transform> Target;
    engine::Vec3 Position{0};
    float Strength = 0;
    float Duration = 0;
    bool IsShocked = false;
    int Priority = 0;
  };

  engine::Ref<engine::Transform> neckTransform;
  engine::Ref<engine::Transform> headTransform;
  engine::Vec3 neckOffset{0};
  engine::Vec3 minRotation{0};
  engine::Vec3 maxRotation{0};
  engine::Vec3 offsetRotation{0};
  engine::Vec3 lookAtOffsetForEyes{0};
  float lookAtRatio = 0;
  float lookAtTransitionScale = 0.3f;
  engine::Ref<engine::GameObject> headWrapper;
  engine::Ref<Eyes> eyes;
  float panicForceThreshold = 0.1f;
  float panicTorqueThreshold = 0.1f;
  engine::Curve shockedCurve = engine::Curve::Linear(0, 0, 1, 1);
  bool isFirstLookAtCamera = false;

  engine::Transform* NeckTransform() const { return neckTransform.get(); }
  engine::Transform* HeadTransform() const { return headTransform.get(); }
  void SetHeadTransform(engine::Transform* t) { headTransform.Reset(t); }

  engine::Vec3 FollowPosition{0};
  float CurrentForceRatio = 0;
  float CurrentTorqueRatio = 0;
  bool IsAliveBody = true;
  bool IsRagdollBody = false;
  bool IsBrokenBody = false;
  bool IsSurprised = false;
  bool IsShocked = false;
  bool IsChicken = false;

  void StartLookAt(float duration = 0.3f);
  void StopLookAt(float duration = 0.3f);
  void PlayShocked(float duration = 0.3f);
  void ForceLookAtCamera();

  static float NormalizeAngle(float angle);
  static float ClampAngle(float angle, float min, float max);
  static engine::Quat WorldToLocal(const engine::Quat& worldRotation, const engine::Transform* parent);
  static engine::Quat LocalToWorld(const engine::Quat& localRotation, const engine::Transform* parent);
  static engine::Quat ClampRotation(const engine::Quat& rotation, const engine::Transform* parent,
                                    const engine::Vec3& minRotation, const engine::Vec3& maxRotation);

  // Run-time state, readable by tests and the ragdoll.
  int CurrentPriority() const { return currentPriority; }
  float ShockedProgress() const { return shockedProgress; }
  engine::Quat CurrentRotation() const { return currentRotation; }
  bool IsFollowing() const { return follow_.running; }

  HeadActor();
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "HeadActor"; }

 private:
  // A tween the head restarts; it stops running when it completes.
  struct Ease {
    Moldwork::InstantTweenFloat tween{0.f, 0.f, 0.f};
    bool running = false;
    void Start(float from, float to, float duration) {
      tween.Restart(from, to, duration);
      running = true;
    }
    void Update(float now) {
      if (running) tween.Update(now);
    }
  };
  void WireTweens();
  void HandleLookAt(const LookAtData& d);
  void TweenRatioTo(float to, float duration);
  void UpdateLookAt();
  void UpdateEyesState();
  engine::Routine CoForceLookAtCamera();

  engine::Quat currentRotation{1, 0, 0, 0};
  Ease follow_, lookAt_, shocked_;
  int currentPriority = 0;
  float shockedProgress = 0;
  bool chickenPotential = false;
  engine::Ref<engine::Transform> lookTarget;
  Moldwork::EventEmitter::ListenerId listener = 0;
};

// Announces its own object to every head: every `interval` seconds of game time (none when 0
// or less) and on every contact its body makes (a strong, startling announcement). Used by
// targets and thrown bodies that the heads of a scene should follow.
class LookAtEmitter : public engine::Behaviour {
 public:
  float interval = 1;
  float strength = 0.5f;
  float duration = 1;
  int priority = 0;
  float contactStrength = 0.9f;
  bool shockOnContact = false;

  void Emit(float strength, bool shocked);
  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "LookAtEmitter"; }

 private:
  float sinceLast_ = 0;
};
