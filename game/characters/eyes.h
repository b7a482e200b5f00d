// The eye rig of a character: eyelids, eyeballs, pupils, tears and a "jumping" layer, driven by
// parameters that the head (or a clip, through openProgress) writes.
//
// Decisions:
// - Each eyeball's first renderer gets a material of its own at start; pupils and tears are the
//   eyeball shader's "_ThresholdProgress" and "_TearyProgress" on it. The renderer owns the
//   instance; the eyes let go of their handles at destruction.
// - The lid and eyeball rotations are written every frame, so a clip that moves the lids only
//   through openProgress never fights the rig.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/anim/animated_float.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class Material;
}

class Eyes : public engine::Behaviour, public engine::AnimatedFloatTarget {
 public:
  static constexpr const char* THRESHOLD_PROGRESS_NAME = "_ThresholdProgress";
  static constexpr const char* TEARY_PROGRESS_NAME = "_TearyProgress";

  std::vector<engine::Ref<engine::GameObject>> topEyelids;
  std::vector<engine::Ref<engine::GameObject>> bottomEyelids;
  std::vector<engine::Ref<engine::GameObject>> eyeballs;
  engine::Ref<engine::GameObject> jumpingLayer;
  engine::Vec3 topEyelidsOpenRotation{0};
  engine::Vec3 topEyelidsCloseRotation{0};
  engine::Vec3 bottomEyelidsOpenRotation{0};
  engine::Vec3 bottomEyelidsCloseRotation{0};
  engine::Vec2 eyeballsMinRotation{0};
  engine::Vec2 eyeballsMaxRotation{0};
  float jumpingMinScale = 1;
  float jumpingMaxScale = 2;
  float openProgress = 0;

  float eyeballsXProgress = 0;
  float eyeballsYProgress = 0;
  float pupilsProgress = 1;
  float tearyProgress = 1;
  float jumpingProgress = 0;
  bool IsNeedsOverrideOpenProgress = false;
  float OpenOverridenProgress = 1;

  float& OpenProgress() { return openProgress; }
  float& EyeballsXProgress() { return eyeballsXProgress; }
  float& EyeballsYProgress() { return eyeballsYProgress; }
  float& PupilsProgress() { return pupilsProgress; }
  float& TearyProgress() { return tearyProgress; }
  float& JumpingProgress() { return jumpingProgress; }

  // The material recorded for an eyeball object, or null.
  std::shared_ptr<engine::Material> EyeballMaterial(const engine::GameObject* eyeball) const;

  // Clips drive the lids through "openProgress" (a looping blink on the face's own animator).
  bool SetAnimatedFloat(std::string_view name, float value) override;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "Eyes"; }

 private:
  void TurnLids(const std::vector<engine::Ref<engine::GameObject>>& lids, const engine::Vec3& open,
                const engine::Vec3& close, float c);
  std::unordered_map<int64_t, std::shared_ptr<engine::Material>> eyeballMaterials;
};
