// Props that move or turn on their own: a back-and-forth move, a repeating rotation, and a steady
// spin.
//
// Decisions:
// - Moves and rotations are tweens advanced in the physics step, linked to their component, so a
//   kinematic platform hands each step's placement to physics and carries what lies on it. Every
//   wait (the start delay included) is part of a tween linked to the component: Kill() or the
//   component's destruction during a wait cancels what was still to come.
// - Eases are named as the tween library names them ("InOutSine").
#pragma once

#include "engine/anim/tween.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

class SimpleMove : public engine::Behaviour {
 public:
  bool loop = true;
  engine::Vec3 _move{0};
  float _duration = 1;
  float startDelay = 0, delay1 = 0, delay2 = 0;
  engine::Ease _ease = engine::Ease::Linear;
  engine::Vec3 startPos{0}, pos{0};
  engine::Tween tween;

  void Kill();
  void YoyoLoop1();
  void YoyoLoop2();

  void Start() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "SimpleMove"; }
};

class SimpleRotation : public engine::Behaviour {
 public:
  engine::Vec3 _rotation{0};
  float _duration = 1;
  float delay = 0;
  engine::Ease _ease = engine::Ease::Linear;
  engine::Tween tween;

  void Kill();

  void Start() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "SimpleRotation"; }
};

class RotationAutomator : public engine::Behaviour {
 public:
  engine::Vec3 rotationSpeed{0};
  bool isLocal = true;
  bool isUseFixedUpdate = false;
  engine::Vec3 angle{0};

  void Update() override;
  void FixedUpdate() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "RotationAutomator"; }

 private:
  void Turn(float dt);
};

void RegisterPropsMotionComponents();
