// Camera framing and shake: CameraSafeArea pulls the camera back on screens wider than the
// 1080 x 1920 reference so the whole reference frame stays in view; LookAtMainCamera keeps an
// object facing the main camera; Shaker shakes a transform and is the main camera's shaker that
// explosions and breaking enemies call (libraries below this one reach it through the core's
// IShaker, MainSystem::MainCameraShaker()).
//
// RegisterCameraFramingComponents() registers the three components under their class names.
//
// Decisions:
// - The safe area relies on the engine's physical camera fitting the sensor horizontally (the
//   vertical field of view follows from the sensor width and the aspect), which is also how it
//   derives its own angles.
// - A zero pixel width or height (a minimised window; the engine reports it as 1 pixel, so one
//   pixel counts as zero), a sensor narrower than 1 mm or a zero
//   focal length skip the update and leave the camera where it is, so no NaN or infinite
//   position can reach it; the next valid frame recomputes.
// - The shaker counts down on scaled frame time and reads its curve at
//   t = 1 - timer / defaultShakeDuration, whatever the requested duration, so a longer shake
//   holds the curve's start value until t passes 0.
#pragma once

#include "engine/anim/curve.h"
#include "engine/core/object.h"
#include "game/core/interfaces.h"

namespace engine {
class Camera;
}

class CameraSafeArea : public engine::Behaviour {
 public:
  engine::Ref<engine::Camera> targetCamera;
  engine::IVec2 resolution{1080, 1920};
  float depth = 1.f;

  bool isNeedsUpdate = false;
  float currentDepth = 0;
  int screenWidth = 0, screenHeight = 0;
  int sensorWidth = 0, sensorHeight = 0;
  int safeWidth = 0, safeHeight = 0;
  float focalLength = 0;
  float horizontalFOV = 0, verticalFOV = 0;
  engine::Vec3 p0{0, 0, 0}, p1{0, 0, 0}, p2{0, 0, 0}, p3{0, 0, 0};
  engine::Vec3 safeP0{0, 0, 0}, safeP1{0, 0, 0}, safeP2{0, 0, 0}, safeP3{0, 0, 0};

  float ScreenAspect() const;
  float Theta() const;
  float HeightLength() const;
  float BottomLength() const;

  void UpdatePoints();
  void UpdateCameraZ();
  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "CameraSafeArea"; }
};

class LookAtMainCamera : public engine::Behaviour {
 public:
  void Update() override;
  const char* TypeName() const override { return "LookAtMainCamera"; }
};

class Shaker : public engine::Behaviour, public Moldwork::IShaker {
 public:
  engine::Ref<engine::Transform> targetTransform;
  float defaultShakeDuration = 0.1f;
  float defaultShakeAmount = 0.1f;
  float defaultShakeVibrato = 10.f;
  engine::Curve defaultShakeCurve = engine::Curve::Linear(0, 1, 1, 0);

  engine::Vec3 originalPosition{0, 0, 0};
  float timer = 0;
  float amount = 0;
  float vibrato = 0;
  engine::Curve curve;

  void Shake() { Shake(defaultShakeDuration); }
  void Shake(float duration) { Shake(duration, defaultShakeAmount); }
  void Shake(float duration, float amount_) override { Shake(duration, amount_, defaultShakeVibrato); }
  void Shake(float duration, float amount_, float vibrato_) { Shake(duration, amount_, vibrato_, defaultShakeCurve); }
  void Shake(float duration, float amount_, float vibrato_, const engine::Curve& curve_);

  void Start() override;
  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "Shaker"; }
};

void RegisterCameraFramingComponents();
