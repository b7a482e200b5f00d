// One short gum line inside a golem, from a block to the block it hangs on: kept stretched
// between the two every frame, and wobbling (Perlin noise along fixed random axes) while the
// golem weakens.
//
// Decisions:
// - The line is placed after every per-frame update (LateUpdate), so it ends where the blocks
//   were drawn this frame, sway included.
// - A sway request restarts the wobble with the base values times the released count; the base
//   values themselves never change (unlike a block's sway, which compounds).
// - A line object without a parent is never repositioned: it has nothing to hang on.
#pragma once

#include "engine/anim/curve.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {
class LineRenderer;
}

class GolemGumManager : public engine::Behaviour {
 public:
  static constexpr float AXIS_VERTICAL_BIAS = 0.4f;
  static constexpr float OFFSET_VERTICAL_SCALE = 0.4f;
  static constexpr float MIN_SWAY_SECONDS = 0.01f;

  // Set on the template.
  float baseSwayDuration = 5;
  float baseSwayIntensity = 0.1f;
  engine::Curve swayEnvelope = engine::Curve::EaseInOut(0, 1, 1, 0);
  float noiseFrequency = 30;
  engine::Ref<engine::Transform> parentTransform;

  // Run time, readable by tests.
  bool IsSwaying() const { return isSwaying; }
  engine::Vec3 SwayOffsetSelf() const { return swayOffsetSelf; }
  engine::Vec3 SwayOffsetParent() const { return swayOffsetParent; }
  float CurrentDuration() const { return currentDuration; }
  float CurrentIntensity() const { return currentIntensity; }

  void SwayGum(int releasedVoxelCount);
  void StopSway();
  // A random direction with its vertical part flattened by `verticalBias` (0 none, 1 flat).
  static engine::Vec3 RandUnit(float verticalBias = 0);

  void Awake() override;
  void LateUpdate() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "GolemGumManager"; }

 private:
  engine::Routine SwayRoutine(float duration, float intensity);

  engine::Ref<engine::LineRenderer> lr;
  engine::Vec3 swayOffsetSelf{0}, swayOffsetParent{0};
  engine::RoutineHandle swayRoutine;
  bool isSwaying = false;
  float seedA = 0, seedB = 0;
  engine::Vec3 axisSelfA{0}, axisSelfB{0}, axisParentA{0}, axisParentB{0};
  float currentDuration = 0, currentIntensity = 0;
};
