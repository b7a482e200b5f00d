/*
 * Fits a camera to a reference screen shape, turns objects by their direction to the main camera,
 * and shakes a transform; the three components share no state. CameraSafeArea measures points of
 * the view when the output size or depth changes, then sets the camera's local z from them. Shaker
 * notes the rest position when a shake begins, offsets it with noise each frame and restores it at
 * the end.
 */
#include "game/gimmicks/camera_framing.h"

#include <cmath>

#include "engine/assets/archive.h"
#include "engine/assets/registry.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"

// ---------------------------------------------------------------- CameraSafeArea

float CameraSafeArea::ScreenAspect() const {
  return static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
}
float CameraSafeArea::Theta() const { return verticalFOV * 0.5f * engine::kDeg2Rad; }
float CameraSafeArea::HeightLength() const { return engine::Magnitude(safeP0 - safeP2) / 2.f; }
float CameraSafeArea::BottomLength() const { return HeightLength() / std::tan(Theta()); }

void CameraSafeArea::UpdatePoints() {
  isNeedsUpdate = false;
  engine::Camera* cam = targetCamera.get();
  if (!cam) return;
  const int W = cam->pixelWidth();
  const int H = cam->pixelHeight();
  // With size and depth unchanged the flag stays false, so UpdateCameraZ leaves the camera alone.
  if (W == screenWidth && H == screenHeight && currentDepth == depth) return;
  const int sw = static_cast<int>(std::floor(cam->sensorSize.x));
  const int sh = static_cast<int>(std::floor(cam->sensorSize.y));
  const float f = cam->focalLength;
  // The engine reports a zero-sized output (a minimised window) as one pixel.
  if (W <= 1 || H <= 1 || sw < 1 || !(f != 0) || !std::isfinite(f)) return;

  // State is stored only after the checks above pass, so a rejected frame is tried again on the
  // next Update.
  isNeedsUpdate = true;
  currentDepth = depth;
  screenWidth = W;
  screenHeight = H;
  sensorWidth = sw;
  sensorHeight = sh;
  focalLength = f;
  const float aspect = static_cast<float>(W) / static_cast<float>(H);
  horizontalFOV = 2.f * std::atan(static_cast<float>(sensorWidth) / 2.f / focalLength) * engine::kRad2Deg;
  // The sensor height is derived from its width and the output aspect: width 36, aspect 0.5 and
  // focal length 36 give a height of 72 and 90 degrees.
  verticalFOV = 2.f * std::atan((static_cast<float>(sensorWidth) / aspect) / 2.f / focalLength) * engine::kRad2Deg;

  // This shift cancels out in HeightLength, which subtracts two points.
  const engine::Vec3 o = cam->transform()->position() - transform()->position();
  const float referenceAspect = static_cast<float>(resolution.x) / static_cast<float>(resolution.y);
  safeWidth = W;
  // On a wider output the safe height exceeds the screen: 1080 x 1080 with a 1080 x 1920
  // resolution gives 1920, so the lower points lie at y = -420.
  safeHeight = aspect < referenceAspect ? H : static_cast<int>(std::floor(static_cast<float>(W) / referenceAspect));

  auto P = [&](float x, float y) { return cam->ScreenToWorldPoint(engine::Vec3(x, y, depth)) - o; };
  const float w = static_cast<float>(W), h = static_cast<float>(H);
  const float sW = static_cast<float>(safeWidth), sH = static_cast<float>(safeHeight);
  p0 = P(0, 0);
  p1 = P(w, 0);
  p2 = P(0, h);
  p3 = P(w, h);
  safeP0 = P((w - sW) / 2, (h - sH) / 2);
  safeP1 = P((w + sW) / 2, (h - sH) / 2);
  safeP2 = P((w - sW) / 2, (h + sH) / 2);
  safeP3 = P((w + sW) / 2, (h + sH) / 2);
}

void CameraSafeArea::UpdateCameraZ() {
  engine::Camera* cam = targetCamera.get();
  if (!isNeedsUpdate || !cam) return;
  // Half the safe height over the tangent is the distance at which it fills the view. A half
  // height of 5, 90 degrees and depth 3 give z = -2.
  const float z = -(HeightLength() / std::tan(verticalFOV * 0.5f * engine::kDeg2Rad) - depth);
  if (!std::isfinite(z)) return;
  engine::Vec3 p = cam->transform()->localPosition();
  cam->transform()->SetLocalPosition(engine::Vec3(p.x, p.y, z));
}

void CameraSafeArea::Update() {
  // UpdatePoints must run first, as it sets the flag and lengths that UpdateCameraZ reads.
  UpdatePoints();
  UpdateCameraZ();
}

void CameraSafeArea::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("targetCamera", targetCamera);
  engine::Vec2 res(static_cast<float>(resolution.x), static_cast<float>(resolution.y));
  ar.Field("resolution", res);
  if (ar.reading()) resolution = engine::IVec2(static_cast<int>(res.x), static_cast<int>(res.y));
  ar.Field("depth", depth);
}

// ---------------------------------------------------------------- LookAtMainCamera

void LookAtMainCamera::Update() {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  engine::Vec3 dir = cam->transform()->position() - transform()->position();
  transform()->SetLocalRotation(engine::LookRotation(dir, engine::vec3::up));
}

// ---------------------------------------------------------------- Shaker

void Shaker::Start() {
  if (!targetTransform) targetTransform.Reset(transform());
}

void Shaker::Shake(float duration, float amount_, float vibrato_, const engine::Curve& curve_) {
  if (duration <= 0 || amount_ <= 0 || vibrato_ <= 0) return;
  // A weaker shake cannot replace a running stronger one; an equal or stronger one restarts the
  // timer.
  if (timer > 0 && amount > amount_) return;
  // Shake may be called before Start has filled in the target, hence the fallback.
  engine::Transform* target = targetTransform ? targetTransform.get() : transform();
  // During a running shake the position already holds an offset; taking it as the rest position
  // would make the target drift.
  if (timer <= 0) originalPosition = target->localPosition();
  timer = duration;
  amount = amount_;
  vibrato = vibrato_;
  curve = curve_;
}

void Shaker::Update() {
  if (timer <= 0) return;
  engine::Transform* target = targetTransform ? targetTransform.get() : transform();
  timer -= engine::Time::deltaTime;
  if (timer <= 0) {
    target->SetLocalPosition(originalPosition);
    return;
  }
  const float t = 1.f - timer / defaultShakeDuration;
  engine::Vec3 offset;
  // Each axis samples its own noise row, mapped from 0..1 to -1..1: noise 0.75 with curve 1 and
  // amount 0.2 offsets by 0.1.
  for (int i = 0; i < 3; ++i)
    offset[i] =
        curve.Evaluate(t) * amount * (2.f * engine::Random::PerlinNoise(t * vibrato, static_cast<float>(i)) - 1.f);
  target->SetLocalPosition(originalPosition + offset);
}

void Shaker::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("targetTransform", targetTransform);
  ar.Field("defaultShakeDuration", defaultShakeDuration);
  ar.Field("defaultShakeAmount", defaultShakeAmount);
  ar.Field("defaultShakeVibrato", defaultShakeVibrato);
  ar.Field("defaultShakeCurve", defaultShakeCurve);
}

void RegisterCameraFramingComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<CameraSafeArea>("CameraSafeArea");
  ComponentRegistry::Register<LookAtMainCamera>("LookAtMainCamera");
  ComponentRegistry::Register<Shaker>("Shaker");
}
