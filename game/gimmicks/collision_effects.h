// Reactions to a hard enough contact: a particle burst (EffectByCollision) and a
// squash-and-stretch pulse of a scale layer (ScaleByCollision), each after an optional delay.
//
// Decisions:
// - The delay is awaited with a token cancelled when the reaction is destroyed, and the owner
//   is re-checked after it: a reaction whose object went away during the delay touches nothing.
// - Pulses started during the delay are allowed (the pulse only counts from its start), but
//   one whose delay ends while another pulse runs is dropped: it never replaces the running
//   tween, which would leave that tween unfinished and the scale wherever it stood.
// - The running tween is shared while it is updated, since its completion clears it.
#pragma once

#include <memory>

#include "engine/anim/curve.h"
#include "engine/core/object.h"
#include "engine/render/particle_system.h"
#include "game/characters/contact_handlers.h"
#include "game/core/async.h"
#include "game/core/instant_tween.h"

class EffectByCollision : public engine::Behaviour, public ICollisionEnterHandler {
 public:
  engine::Ref<engine::ParticleSystem> ps;
  int count = 1;
  float dleay = 0;
  float minVelocity = 5;
  bool isUseCollisionPoint = false;

  void HandleCollisionEnter(const engine::Collision& collision) override;
  Moldwork::Task Emit(engine::Vec3 point);

  void OnDestroy() override { destroyCts_.Cancel(); }
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "EffectByCollision"; }

 private:
  Moldwork::CancellationTokenSource destroyCts_;
};

class ScaleByCollision : public engine::Behaviour, public ICollisionEnterHandler {
 public:
  engine::Ref<engine::GameObject> scaleLayer;
  float dleay = 0;
  float minVelocity = 5;
  float minScale = 1;
  float maxScale = 1;
  float scaleDuration = 0.3f;
  engine::Curve scaleCurve = engine::Curve::Linear(0, 0, 1, 1);
  std::shared_ptr<Moldwork::InstantTweenFloat> tween;

  void HandleCollisionEnter(const engine::Collision& collision) override;
  Moldwork::Task Emit();

  void Update() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "ScaleByCollision"; }

 private:
  void StartPulse();
  Moldwork::CancellationTokenSource destroyCts_;
};
