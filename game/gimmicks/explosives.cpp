/*
 * Turns collisions, trigger contacts and particle hits into damage, impulses, tweened moves and
 * sounds. Bomb and Cannon both end in Blast::Hit: the bomb body by body while its trigger sphere
 * grows in Update, the cannon at once from a single overlap query. CageLauncher chains tweens
 * through their completion callbacks, while Launcher waits in a coroutine and
 * DirectionalForceLauncher polls its body's velocity. All three launchers rely on flags to keep a
 * launch from repeating.
 */
#include "game/gimmicks/explosives.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/archive.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "game/core/main_system.h"

namespace {

// Every sound of these props: -12 dB, not looped, stop-same, random pitch, no delay.
void PlayPropSound(const char* name) {
  if (Moldwork::MainSystem* m = Moldwork::MainSystem::Singleton()) m->PlaySE(name, -12, false, true, true);
}

void ShakeCamera() {
  Moldwork::MainSystem* m = Moldwork::MainSystem::Singleton();
  if (Moldwork::IShaker* shaker = m ? m->MainCameraShaker() : nullptr) shaker->Shake(0.1f, 0.25f);
}

}  // namespace

// ---------------------------------------------------------------- the blast rule

float Blast::DamageAt(float distance, float radius) {
  // The negated comparison also turns away a NaN radius.
  if (!(radius > 0)) return 0;
  // With a radius of 10, a distance of 2.5 gives 100 x 0.75 = 75; a distance of 12 gives -20,
  // which the clamp raises to 0.
  return std::clamp(FULL_DAMAGE * (1 - distance / radius), 0.f, MAX_DAMAGE);
}

void Blast::DealingDamage(engine::Rigidbody* body, float distance, float radius,
                          const DamageSource::Attribute& attribute) {
  if (!body) return;
  IReceiveAttack* receiver = body->gameObject()->GetComponentInParent<IReceiveAttack>();
  if (!receiver) return;
  const float damage = DamageAt(distance, radius);
  if (damage > 0) receiver->ReceiveAttack(body, damage, attribute);
}

// `body` must not be null, since the push uses it unchecked. Distance runs to the body's position,
// not to the surface that was met, so a large body touched at its edge can take no damage and
// still get the push.
void Blast::Hit(engine::Rigidbody* body, const engine::Vec3& centre, float force, float radius,
                const DamageSource::Attribute& attribute) {
  DealingDamage(body, engine::Magnitude(body->position() - centre), radius, attribute);
  body->AddExplosionForce(force, centre, radius, UPWARDS_MODIFIER, engine::ForceMode::Impulse);
}

// ---------------------------------------------------------------- Bomb

float Bomb::ScaledRadius() const {
  // The object's scale multiplies the collider's radius again, so it is divided out here: radius
  // 10 on a bomb scaled by 2 gives 5. Only the x scale is read.
  const float s = transform()->lossyScale().x;
  return s == 0 ? 0 : radius / s;
}

void Bomb::Start() {
  if (!sphereCollider) return;
  sphereCollider->SetIsTrigger(true);
  sphereCollider->SetRadius(0);
  sphereCollider->SetEnabled(false);
}

void Bomb::HandleCollisionEnter(const engine::Collision& collision) {
  // Further knocks are ignored while a wave runs. The check is here and not in Emit, so calling
  // Emit directly restarts the wave.
  if (tween) return;
  if (engine::Magnitude(collision.relativeVelocity) >= minVelocity) Emit();
}

void Bomb::Emit() {
  if (!ps) return;
  auto t = std::make_shared<Moldwork::InstantTweenFloat>(0.f, 1.f, waveDuration);
  // The tween owns this callback, so it captures a plain pointer; a shared_ptr to the tween itself
  // would keep it alive for good.
  Moldwork::InstantTweenFloat* raw = t.get();
  t->OnUpdate() += [this, raw] {
    if (sphereCollider)
      sphereCollider->SetRadius(ScaledRadius() * waveCurve.Evaluate(waveCurve.Evaluate(raw->Value())));
  };
  // Dropping `tween` is what lets HandleCollisionEnter set the bomb off again.
  t->OnCompleted() += [this] {
    if (sphereCollider) {
      sphereCollider->SetEnabled(false);
      sphereCollider->SetRadius(0);
    }
    tween.reset();
  };
  tween = std::move(t);
  // Must be emptied before the sphere is enabled, or bodies met by the previous wave would be
  // skipped.
  hit_.clear();
  if (sphereCollider) {
    sphereCollider->SetRadius(0);
    sphereCollider->SetEnabled(true);
  }
  ps->Emit(1);
  if (isUseShake) ShakeCamera();
  PlayPropSound(isUseExplosionSound ? "Lab/explosion" : "Lab/wave");
}

void Bomb::Update() {
  // Held while it runs: its completion clears `tween`.
  if (std::shared_ptr<Moldwork::InstantTweenFloat> running = tween) running->Update();
}

void Bomb::HandleTriggerEnter(engine::Collider* other) {
  engine::Rigidbody* body = other ? other->attachedRigidbody() : nullptr;
  if (!body) return;
  if (std::find(hit_.begin(), hit_.end(), body) != hit_.end()) return;
  hit_.emplace_back(body);
  // Passes the full radius, not the wave's current size: with radius 10, a body 4 away takes 60
  // whenever the sphere reaches it.
  Blast::Hit(body, transform()->position(), force, radius, attribute);
}

void Bomb::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("sphereCollider", sphereCollider);
  ar.Field("ps", ps);
  ar.Field("minVelocity", minVelocity);
  ar.Field("force", force);
  ar.Field("radius", radius);
  ar.Field("waveDuration", waveDuration);
  ar.Field("waveCurve", waveCurve);
  ar.Field("isUseShake", isUseShake);
  ar.Field("isUseExplosionSound", isUseExplosionSound);
  ar.Field("attribute", attribute);
}

// ---------------------------------------------------------------- Cannon

void Cannon::HandleCollisionEnter(const engine::Collision& collision) {
  // A hard knock only makes the sound; the blast comes from HandleParticleCollision, which passes
  // the hit position to Emit.
  if (engine::Magnitude(collision.relativeVelocity) >= minVelocity) PlayPropSound("Lab/cannon-shot");
}

void Cannon::Emit(const engine::Vec3& point) {
  if (!ps) return;
  ps->transform()->SetPosition(point);
  // The limit of 32 counts colliders, not bodies, so a body made of several takes several places.
  const int n = engine::Physics::OverlapSphereNonAlloc(point, radius, colliders_.data(), BUFFER_SIZE, layerMask);
  ps->Emit(1);
  hit_.clear();
  for (int i = 0; i < n; ++i) HandleTriggerEnter(point, colliders_[static_cast<size_t>(i)]);
  // These are raw pointers, so none are kept past the blast, when their bodies may be destroyed.
  hit_.clear();
  ShakeCamera();
  PlayPropSound("Lab/explosion");
}

void Cannon::HandleTriggerEnter(const engine::Vec3& point, engine::Collider* other) {
  engine::Rigidbody* body = other ? other->attachedRigidbody() : nullptr;
  if (!body) return;
  if (std::find(hit_.begin(), hit_.end(), body) != hit_.end()) return;
  hit_.push_back(body);
  Blast::Hit(body, point, force, radius, attribute);
}

void Cannon::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("ps", ps);
  ar.Field("minVelocity", minVelocity);
  ar.Field("force", force);
  ar.Field("radius", radius);
  ar.Field("layerMask", layerMask);
  ar.Field("attribute", attribute);
}

// ---------------------------------------------------------------- CageLauncher

void CageLauncher::Launch() {
  // A missing cage returns before the flag is set, so a later Launch can still work.
  if (started_ || !cage) return;
  started_ = true;
  // Both ends are fixed once, in world space, and reused by each move, so repeated trips do not
  // drift.
  startPos = cage->transform()->position();
  pos = startPos + _move;
  // The callback is empty because this tween is only a timer for the first move.
  tween = engine::Tweens::Float(0, 1, startDelay, [](float) {})
              .SetUpdate(engine::TweenUpdate::Physics)
              .SetLink(this)
              .OnComplete([this] { YoyoLoop1(); });
  PlayPropSound("Lab/open-cage");
}

// delay1 also precedes the first move, so the cage sets off startDelay + delay1 after Launch. With
// `loop` off it stays at `pos`.
void CageLauncher::YoyoLoop1() {
  if (!cage) return;
  tween = engine::Tweens::Move(cage->transform(), pos, _duration)
              .SetEase(_ease)
              .SetDelay(delay1)
              .SetUpdate(engine::TweenUpdate::Physics)
              .SetLink(this)
              .OnComplete([this] {
                if (loop) YoyoLoop2();
              });
}

void CageLauncher::YoyoLoop2() {
  if (!cage) return;
  tween = engine::Tweens::Move(cage->transform(), startPos, _duration)
              .SetEase(_ease)
              .SetDelay(delay2)
              .SetUpdate(engine::TweenUpdate::Physics)
              .SetLink(this)
              .OnComplete([this] { YoyoLoop1(); });
}

// Removes this component, not the cage, which stays where the stopped tween left it.
void CageLauncher::Kill() {
  tween.Kill();
  engine::Destroy(this);
}

void CageLauncher::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("cage", cage);
  ar.Field("loop", loop);
  ar.Field("_move", _move);
  ar.Field("_duration", _duration);
  ar.Field("startDelay", startDelay);
  ar.Field("delay1", delay1);
  ar.Field("delay2", delay2);
  ar.EnumField("_ease", _ease, engine::EaseNames());
}

// ---------------------------------------------------------------- Launcher

void Launcher::Start() {
  isLaunched_ = false;
  // Kinematic, so gravity and forces leave the content in place until Launch releases it.
  if (contentRigidbody) contentRigidbody->SetIsKinematic(true);
}

Moldwork::Task Launcher::Launch() {
  if (isLaunched_) co_return;
  // Set before the wait, so contacts during the delay cannot start a second launch.
  isLaunched_ = true;
  // The component may be destroyed during the wait; `self` reveals that before any member is used
  // again.
  engine::Ref<Launcher> self(this);
  try {
    engine::Rigidbody* body = contentRigidbody.get();
    if (!body) co_return;
    engine::Transform* parent = body->transform()->parent();
    // The aim is taken before the delay, so turning the parent meanwhile does not change it.
    const engine::Vec3 direction = parent ? parent->up() : engine::vec3::up;
    Moldwork::Awaitable wait = Moldwork::Promise::Delay(launchDelay, destroyCts_.Token());
    co_await wait;
    if (!self || !self->contentRigidbody) co_return;
    // Comes before AddForce, because forces do not move a kinematic body.
    self->contentRigidbody->SetIsKinematic(false);
    self->contentRigidbody->AddForce(direction * self->launchForce, engine::ForceMode::Impulse);
  } catch (...) {
    co_return;
  }
}

void Launcher::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("contentRigidbody", contentRigidbody);
  ar.Field("launchForce", launchForce);
  ar.Field("launchDelay", launchDelay);
}

// ---------------------------------------------------------------- DirectionalForceLauncher

void DirectionalForceLauncher::Update() {
  if (!rb_) return;
  const engine::Vec3 v = rb_->velocity();
  if (v.y < triggerYSpeed) return;
  // An x speed of 0 counts as right. Each side fires once, but a body that changes sides while
  // still rising fast enough can use both.
  if (v.x >= 0 && !rightLaunched_) {
    LaunchToTarget(rightTargetObject.get());
    // Set even when the target is missing, which stops the warning from repeating every frame.
    rightLaunched_ = true;
  } else if (v.x < 0 && !leftLaunched_) {
    LaunchToTarget(leftTargetObject.get());
    leftLaunched_ = true;
  }
}

void DirectionalForceLauncher::LaunchToTarget(engine::Transform* target) {
  if (!target) {
    engine::Log::Warning("ターゲットが設定されていません");
    return;
  }
  engine::Log::Info("発射ターゲット：" + target->gameObject()->name());
  if (!rb_) return;
  const engine::Vec3 d = target->position() - rb_->position();
  const float length = engine::Magnitude(d);
  if (length <= 1e-5f) return;
  // The impulse does not depend on distance: a target (3, 4, 0) away has length 5, so a
  // forceMagnitude of 10 gives (6, 8, 0).
  rb_->AddForce(d / length * forceMagnitude, engine::ForceMode::Impulse);
}

void DirectionalForceLauncher::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("leftTargetObject", leftTargetObject);
  ar.Field("rightTargetObject", rightTargetObject);
  ar.Field("forceMagnitude", forceMagnitude);
  ar.Field("triggerYSpeed", triggerYSpeed);
}
