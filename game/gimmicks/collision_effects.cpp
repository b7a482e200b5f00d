/*
 * Answers a fast enough contact with a delayed particle burst or a delayed scale pulse. Each
 * handler filters the contact and starts a coroutine, which waits out the delay and then checks
 * that its owner still exists. The burst is emitted right there; the pulse becomes a tween that
 * Update advances until its completion restores the scale and clears it.
 */
#include "game/gimmicks/collision_effects.h"

#include <cmath>

#include "engine/assets/archive.h"
#include "engine/physics/collision.h"

namespace {
// Rounds down to whole milliseconds: 0.0125 s gives 12, and a positive delay under 1 ms gives 0.
int DelayMs(float seconds) { return static_cast<int>(std::floor(seconds * 1000.f)); }
}  // namespace

void EffectByCollision::HandleCollisionEnter(const engine::Collision& collision) {
  if (engine::Magnitude(collision.relativeVelocity) < minVelocity) return;
  if (collision.contacts.empty()) return;
  Emit(collision.contacts.front().point);
}

Moldwork::Task EffectByCollision::Emit(engine::Vec3 point) {
  if (!ps) co_return;
  // The object may be gone when the wait ends, so members are read through this handle from then
  // on.
  engine::Ref<EffectByCollision> self(this);
  try {
    Moldwork::Awaitable wait = Moldwork::Promise::Delay(DelayMs(dleay), destroyCts_.Token());
    co_await wait;
  } catch (...) {
    // Whatever the wait throws, cancellation included, ends the reaction without a burst.
    co_return;
  }
  if (!self || !self->ps) co_return;
  if (self->isUseCollisionPoint) self->ps->transform()->SetPosition(point);
  self->ps->Emit(self->count);
}

void EffectByCollision::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("ps", ps);
  ar.Field("count", count);
  ar.Field("dleay", dleay);
  ar.Field("minVelocity", minVelocity);
  ar.Field("isUseCollisionPoint", isUseCollisionPoint);
}

void ScaleByCollision::HandleCollisionEnter(const engine::Collision& collision) {
  if (tween) return;
  if (engine::Magnitude(collision.relativeVelocity) < minVelocity) return;
  Emit();
}

Moldwork::Task ScaleByCollision::Emit() {
  if (!scaleLayer) co_return;
  engine::Ref<ScaleByCollision> self(this);
  try {
    Moldwork::Awaitable wait = Moldwork::Promise::Delay(DelayMs(dleay), destroyCts_.Token());
    co_await wait;
  } catch (...) {
    co_return;
  }
  // Several hits can pass the handler's check during one delay. With a 0.2 s delay and a 0.3 s
  // pulse, hits at 0 and 0.1 s both wait; the second wakes at 0.3 s, finds the first pulse running
  // and does nothing.
  if (self && !self->tween) self->StartPulse();
}

void ScaleByCollision::StartPulse() {
  if (!scaleLayer) return;
  auto t = std::make_shared<Moldwork::InstantTweenFloat>(0.f, 1.f, scaleDuration);
  // The callback takes a plain pointer because a shared one, stored inside the tween itself, would
  // keep the tween alive forever.
  Moldwork::InstantTweenFloat* raw = t.get();
  t->OnUpdate() += [this, raw] {
    if (!scaleLayer) return;
    // With scales 1 and 1.2, a curve value of 0.5 gives 1.1. The curve is not clamped here, so
    // values outside 0 to 1 overshoot the two scales.
    const float s = minScale + scaleCurve.Evaluate(raw->Value()) * (maxScale - minScale);
    scaleLayer->transform()->SetLocalScale(engine::Vec3(s));
  };
  t->OnCompleted() += [this] {
    // The layer ends at scale 1 whatever the curve's last value or minScale is.
    if (scaleLayer) scaleLayer->transform()->SetLocalScale(engine::Vec3(1));
    tween.reset();
  };
  tween = std::move(t);
}

void ScaleByCollision::Update() {
  // Held while it runs: its completion clears `tween`.
  if (std::shared_ptr<Moldwork::InstantTweenFloat> running = tween) running->Update();
}

void ScaleByCollision::OnDestroy() {
  destroyCts_.Cancel();
  tween.reset();
}

void ScaleByCollision::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("scaleLayer", scaleLayer);
  ar.Field("dleay", dleay);
  ar.Field("minVelocity", minVelocity);
  ar.Field("minScale", minScale);
  ar.Field("maxScale", maxScale);
  ar.Field("scaleDuration", scaleDuration);
  ar.Field("scaleCurve", scaleCurve);
}
