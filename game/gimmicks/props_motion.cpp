/*
 * Moves and turns props without physics forces. SimpleMove is a chain of tweens: Start() runs the
 * start delay, then YoyoLoop1() goes out and YoyoLoop2() comes back, each starting the other on
 * completion. SimpleRotation hands its repetition to one endless tween, while RotationAutomator
 * uses no tween and adds to an angle each step. Registration makes the three types known by name.
 */
#include "game/gimmicks/props_motion.h"

#include "engine/assets/archive.h"
#include "engine/assets/registry.h"
#include "engine/core/time.h"

using namespace engine;

// ---------------------------------------------------------------- SimpleMove

void SimpleMove::Start() {
  // Both ends are fixed once here, so repeated trips cannot drift. _move is an offset: a prop at
  // (2, 0, 0) with _move (0, 3, 0) travels to (2, 3, 0) and back.
  startPos = transform()->position();
  pos = startPos + _move;
  // The start delay is a tween of its own, so a Kill() during it cancels the first move.
  tween = Tweens::Float(
              0, 1, startDelay, [](float) {}, gameObject()->world())
              .SetUpdate(TweenUpdate::Physics)
              .SetLink(this)
              .OnComplete([this] { YoyoLoop1(); });
}

void SimpleMove::YoyoLoop1() {
  tween = Tweens::Move(transform(), pos, _duration)
              .SetEase(_ease)
              .SetDelay(delay1)
              .SetUpdate(TweenUpdate::Physics)
              .SetLink(this)
              .OnComplete([this] {
                // Read only on arrival at the far end: clearing loop while the prop travels back
                // still lets it make one more trip out, where it then stays.
                if (loop) YoyoLoop2();
              });
}

void SimpleMove::YoyoLoop2() {
  tween = Tweens::Move(transform(), startPos, _duration)
              .SetEase(_ease)
              .SetDelay(delay2)
              .SetUpdate(TweenUpdate::Physics)
              .SetLink(this)
              .OnComplete([this] { YoyoLoop1(); });
}

void SimpleMove::Kill() {
  tween.Kill();
  Destroy(this);
}

void SimpleMove::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("loop", loop);
  ar.Field("_move", _move);
  ar.Field("_duration", _duration);
  ar.Field("startDelay", startDelay);
  ar.Field("delay1", delay1);
  ar.Field("delay2", delay2);
  ar.EnumField("_ease", _ease, EaseNames());
}

// ---------------------------------------------------------------- SimpleRotation

void SimpleRotation::Start() {
  tween = Tweens::LocalRotate(transform(), _rotation, _duration, RotateMode::Beyond360)
              .SetEase(_ease)
              .SetDelay(delay)
              .SetLoops(-1, LoopType::Restart)
              .SetUpdate(TweenUpdate::Physics)
              .SetLink(this);
}

void SimpleRotation::Kill() {
  tween.Kill();
  Destroy(this);
}

void SimpleRotation::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("_rotation", _rotation);
  ar.Field("_duration", _duration);
  ar.Field("delay", delay);
  ar.EnumField("_ease", _ease, EaseNames());
}

// ---------------------------------------------------------------- RotationAutomator

void RotationAutomator::Turn(float dt) {
  // The total is kept here and written whole, not read back from the transform. At 90 per second
  // and a step of 0.02 s it grows by 1.8.
  angle += rotationSpeed * dt;
  if (isLocal)
    transform()->SetLocalEulerAngles(angle);
  else
    transform()->SetEulerAngles(angle);
}

void RotationAutomator::Update() {
  // This test and its opposite in FixedUpdate() let just one of the two callbacks turn the prop.
  if (!isUseFixedUpdate) Turn(Time::deltaTime);
}

void RotationAutomator::FixedUpdate() {
  if (isUseFixedUpdate) Turn(Time::fixedDeltaTime);
}

void RotationAutomator::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("rotationSpeed", rotationSpeed);
  ar.Field("isLocal", isLocal);
  ar.Field("isUseFixedUpdate", isUseFixedUpdate);
}

void RegisterPropsMotionComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<SimpleMove>("SimpleMove");
  ComponentRegistry::Register<SimpleRotation>("SimpleRotation");
  ComponentRegistry::Register<RotationAutomator>("RotationAutomator");
}
