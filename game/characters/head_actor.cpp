/*
 * Turns LookAtData events into neck rotation and eye parameters. HandleLookAt restarts the follow,
 * weight and shock tweens; Update advances them and refreshes FollowPosition from the target;
 * LateUpdate poses the neck and eyes from the results. lookAtRatio is the weight shared by both:
 * it blends the neck rotation and scales the eyeball offsets. When the follow tween completes, the
 * priority falls back to 0 and that weight eases out. LookAtEmitter sends such events on a timer
 * and on contact.
 */
#include "game/characters/head_actor.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/archive.h"
#include "engine/core/time.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "game/characters/eyes.h"
#include "game/core/utils.h"

using engine::Quat;
using engine::Transform;
using engine::Vec3;

// fmod keeps the sign of its input and leaves a value between -360 and 360, so one correction is
// enough: 270 becomes -90, -190 becomes 170, and 540 stays at 180.
float HeadActor::NormalizeAngle(float angle) {
  float r = std::fmod(angle, 360.f);
  if (r > 180.f) r -= 360.f;
  if (r < -180.f) r += 360.f;
  return r;
}

// The limits are signed degrees with min not above max. Normalizing first matters: with limits -30
// to 30, 350 gives -10, where a plain clamp would give 30.
float HeadActor::ClampAngle(float angle, float min, float max) { return std::clamp(NormalizeAngle(angle), min, max); }

Quat HeadActor::WorldToLocal(const Quat& worldRotation, const Transform* parent) {
  return parent ? glm::inverse(parent->rotation()) * worldRotation : worldRotation;
}

Quat HeadActor::LocalToWorld(const Quat& localRotation, const Transform* parent) {
  return parent ? parent->rotation() * localRotation : localRotation;
}

// The limits apply to Euler angles relative to the parent, so the rotation goes into parent space,
// is clamped per axis and comes back to world space.
Quat HeadActor::ClampRotation(const Quat& rotation, const Transform* parent, const Vec3& minRotation,
                              const Vec3& maxRotation) {
  Vec3 e = engine::EulerAngles(WorldToLocal(rotation, parent));
  Vec3 c(ClampAngle(e.x, minRotation.x, maxRotation.x), ClampAngle(e.y, minRotation.y, maxRotation.y),
         ClampAngle(e.z, minRotation.z, maxRotation.z));
  return LocalToWorld(engine::Euler(c), parent);
}

HeadActor::HeadActor() { WireTweens(); }

void HeadActor::WireTweens() {
  // The follow tween has no update handler: it only serves as the timer of a look. lookTarget is
  // kept, so the head still tracks the target while the weight eases out.
  follow_.tween.OnCompleted() += [this] {
    follow_.running = false;
    currentPriority = 0;
    IsSurprised = false;
    StopLookAt(0.3f);
  };
  lookAt_.tween.OnUpdate() += [this] { lookAtRatio = lookAt_.tween.Value(); };
  lookAt_.tween.OnCompleted() += [this] {
    // Lands exactly on the end value, because StartLookAt and StopLookAt compare the ratio with 1
    // and 0.
    lookAtRatio = lookAt_.tween.to;
    lookAt_.running = false;
  };
  shocked_.tween.OnUpdate() += [this] { shockedProgress = shockedCurve.Evaluate(shocked_.tween.Value()); };
  shocked_.tween.OnCompleted() += [this] {
    shockedProgress = 0;
    IsShocked = false;
    shocked_.running = false;
  };
}

void HeadActor::Start() {
  if (isFirstLookAtCamera) {
    // No tween is started here, so this weight holds until a later look or stop changes it.
    lookAtRatio = 0.9f;
    if (engine::Camera* cam = engine::Camera::main()) FollowPosition = cam->transform()->position();
  }
  chickenPotential = true;
  // The callback tests this Ref before use, so an event that arrives after the head is gone does
  // nothing.
  engine::Ref<HeadActor> self(this);
  listener = Moldwork::EventEmitter::Singleton().On<LookAtData>([self](const LookAtData& d) {
    if (self) self->HandleLookAt(d);
  });
}

void HeadActor::HandleLookAt(const LookAtData& d) {
  // Equal priority takes over: during a look of priority 1, another 1 restarts it and a 0 is
  // dropped.
  if (d.Strength <= 0.2f || d.Priority < currentPriority) return;
  follow_.Start(0.f, 1.f, d.Duration);
  currentPriority = d.Priority;
  lookTarget = d.Target;
  // Matters for an event without a target; with one, Update overwrites this each frame.
  FollowPosition = d.Position;
  // IsShocked follows the latest accepted event, while IsSurprised, once set, stays until the
  // follow tween completes. A calm event during a shock therefore hides the shock progress from
  // the eyes at once.
  IsShocked = d.IsShocked;
  IsSurprised = IsSurprised || d.Strength >= 0.8f;
  StartLookAt(d.Strength >= 0.8f ? 0.1f : 0.3f);
  if (chickenPotential) IsChicken = true;
  if (IsShocked) PlayShocked(d.Duration);
}

// Starts from the present ratio, so a look interrupted at 0.6 eases on from 0.6 without a jump.
void HeadActor::TweenRatioTo(float to, float duration) { lookAt_.Start(lookAtRatio, to, duration); }

void HeadActor::StartLookAt(float duration) {
  if (lookAtRatio >= 1.f) return;
  TweenRatioTo(1.f, duration);
}

void HeadActor::StopLookAt(float duration) {
  if (lookAtRatio <= 0.f) return;
  TweenRatioTo(0.f, duration);
}

void HeadActor::PlayShocked(float duration) { shocked_.Start(0.f, 1.f, duration); }

void HeadActor::Update() {
  float now = static_cast<float>(engine::Time::time);
  // follow_ goes first: its completion can restart lookAt_, which then gets its first update in
  // this same call.
  follow_.Update(now);
  lookAt_.Update(now);
  shocked_.Update(now);
  // Once the target is gone, FollowPosition keeps the last place it was seen.
  if (lookTarget) FollowPosition = lookTarget->position();
}

// The neck is turned before the wrapper copies the head, so a head that hangs from the neck is
// copied in its new pose.
void HeadActor::LateUpdate() {
  UpdateLookAt();
  if (headWrapper && headTransform)
    headWrapper->transform()->SetPositionAndRotation(headTransform->position(), headTransform->rotation());
  UpdateEyesState();
}

void HeadActor::UpdateLookAt() {
  if (!neckTransform) return;
  Transform* neck = neckTransform.get();
  Transform* parent = neck->parent();
  Vec3 o = neck->position() + neckOffset;
  Vec3 p = FollowPosition;
  // The squared length is tested against 1e-10, a distance of 1e-5, the same limit the eyes use
  // below.
  Vec3 toTarget = p - o;
  // No direction to look along: keep the rotation the head already had.
  Quat target = glm::dot(toTarget, toTarget) > 1e-10f
                    ? ClampRotation(engine::LookRotation(toTarget, engine::vec3::up), parent, minRotation, maxRotation)
                    : currentRotation;
  // Smoothed even at weight 0, so the rotation is already under way when a look fades in. At scale
  // 0.3 and a 0.02 s frame, each step covers 0.006 of the remaining turn.
  currentRotation = engine::Slerp(currentRotation, target, lookAtTransitionScale * engine::Time::deltaTime);
  // Clamped again because the offset can push a rotation beyond the limits. The offset stays out
  // of currentRotation, otherwise it would add up frame after frame.
  Quat r = ClampRotation(currentRotation * engine::Euler(offsetRotation), parent, minRotation, maxRotation);
  Quat l = WorldToLocal(r, parent);
  // A ragdoll's neck is left alone, but the eyes below use lookAtRatio itself and keep following.
  float w = IsRagdollBody ? 0.f : lookAtRatio;
  // Weight 0 leaves the neck as it is; writing it anyway would move a physical head's body.
  if (w > 0) neck->SetLocalRotation(engine::Slerp(neck->localRotation(), l, w));
  if (!eyes) return;
  Vec3 d = p + lookAtOffsetForEyes - o;
  float len = glm::length(d);
  d = len > 0.00001f ? d / len : Vec3(0);
  float k = std::clamp(lookAtRatio, 0.f, 1.f);
  // The neck's axes are read after its turn, so the eyes cover only what the neck has not. A
  // direction 30 degrees to the right gives 0.5, or 0.25 at a ratio of 0.5.
  eyes->EyeballsXProgress() = std::clamp(glm::dot(d, neck->right()), -1.f, 1.f) * k;
  eyes->EyeballsYProgress() = std::clamp(glm::dot(d, neck->up()), -1.f, 1.f) * k;
}

void HeadActor::UpdateEyesState() {
  if (!eyes) return;
  bool panic = CurrentForceRatio > panicForceThreshold || CurrentTorqueRatio > panicTorqueThreshold;
  bool wide;
  float pupils, jump;
  if (panic) {
    // The worse of the two stresses counts. With thresholds of 0.1, a force ratio of 0.55 and no
    // torque, the level is 0.5; the clamp catches ratios above 1.
    float level = std::clamp(std::max(Moldwork::Utils::Remap(CurrentForceRatio, panicForceThreshold, 1.f, 0.f, 1.f),
                                      Moldwork::Utils::Remap(CurrentTorqueRatio, panicTorqueThreshold, 1.f, 0.f, 1.f)),
                             0.f, 1.f);
    wide = true;
    pupils = 1.f - level;
    jump = level;
  } else {
    wide = IsSurprised;
    pupils = 1.f;
    jump = IsShocked ? shockedProgress : 0.f;
  }
  Eyes& e = *eyes;
  // Death outranks panic and surprise: the eyes are forced open, with pupils at 0 and teary and
  // jumping at 1. A living but broken body changes only the teary value.
  e.IsNeedsOverrideOpenProgress = !IsAliveBody || wide;
  e.OpenOverridenProgress = !IsAliveBody ? 1.f : (wide ? 1.f : 0.f);
  e.PupilsProgress() = IsAliveBody ? pupils : 0.f;
  e.TearyProgress() = IsAliveBody && !IsBrokenBody ? 0.f : 1.f;
  e.JumpingProgress() = IsAliveBody ? jump : 1.f;
}

void HeadActor::ForceLookAtCamera() { engine::StartRoutine(this, CoForceLookAtCamera()); }

engine::Routine HeadActor::CoForceLookAtCamera() {
  if (!headTransform) co_return;
  engine::Ref<engine::Rigidbody> body(headTransform->GetComponent<engine::Rigidbody>());
  engine::Camera* cam = engine::Camera::main();
  // The exits come before the body is made kinematic, so they leave nothing to restore.
  if (!body || !cam) co_return;
  bool wasKinematic = body->isKinematic();
  body->SetIsKinematic(true);
  Vec3 toCamera = cam->transform()->position() - headTransform->position();
  if (glm::dot(toCamera, toCamera) > 1e-10f) headTransform->SetRotation(engine::LookRotation(toCamera));
  co_await engine::WaitSeconds{0.01f};
  // Tested again because the body may have been destroyed during the wait.
  if (body) body->SetIsKinematic(wasKinematic);
}

void HeadActor::OnDestroy() {
  follow_.running = lookAt_.running = shocked_.running = false;
  // 0 stands for no registration, as when Start has not run.
  if (listener) Moldwork::EventEmitter::Singleton().Off<LookAtData>(listener);
  listener = 0;
}

// Flags, priority and target are run-time state and are not stored. lookAtRatio is, though Start
// replaces it with 0.9 when isFirstLookAtCamera is set.
void HeadActor::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("neckTransform", neckTransform);
  ar.Field("headTransform", headTransform);
  ar.Field("neckOffset", neckOffset);
  ar.Field("minRotation", minRotation);
  ar.Field("maxRotation", maxRotation);
  ar.Field("offsetRotation", offsetRotation);
  ar.Field("lookAtOffsetForEyes", lookAtOffsetForEyes);
  ar.Field("lookAtRatio", lookAtRatio);
  ar.Field("lookAtTransitionScale", lookAtTransitionScale);
  ar.Field("headWrapper", headWrapper);
  ar.Field("eyes", eyes);
  ar.Field("panicForceThreshold", panicForceThreshold);
  ar.Field("panicTorqueThreshold", panicTorqueThreshold);
  ar.Field("shockedCurve", shockedCurve);
  ar.Field("isFirstLookAtCamera", isFirstLookAtCamera);
}

// Carries both the transform and its position, so a head still has a point to look at if the
// object disappears.
void LookAtEmitter::Emit(float s, bool shocked) {
  HeadActor::LookAtData d;
  d.Target.Reset(transform());
  d.Position = transform()->position();
  d.Strength = s;
  d.Duration = duration;
  d.IsShocked = shocked;
  d.Priority = priority;
  Moldwork::EventEmitter::Singleton().Emit(d);
}

void LookAtEmitter::Update() {
  if (interval <= 0) return;
  sinceLast_ += engine::Time::deltaTime;
  if (sinceLast_ < interval) return;
  // The excess is dropped, so a frame emits at most once: with an interval of 1 and frames of 0.3
  // s, the event goes out at 1.2 s.
  sinceLast_ = 0;
  Emit(strength, false);
}

void LookAtEmitter::OnCollisionEnter(const engine::Collision&) {
  // A contactStrength of 0 or less turns contact events off. The default 0.9 passes the 0.8 mark
  // in HandleLookAt, giving surprise and the faster turn.
  if (contactStrength > 0) Emit(contactStrength, shockOnContact);
}

void LookAtEmitter::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("interval", interval);
  ar.Field("strength", strength);
  ar.Field("duration", duration);
  ar.Field("priority", priority);
  ar.Field("contactStrength", contactStrength);
  ar.Field("shockOnContact", shockOnContact);
}
