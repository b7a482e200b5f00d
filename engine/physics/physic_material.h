// Surface properties of colliders, shared as an asset ("Materials/Bouncy" -> content JSON).
#pragma once

#include <memory>
#include <string>

#include "engine/assets/asset.h"

namespace engine {

class Archive;

// When two colliders meet, the mode of higher rank wins: Average < Minimum < Multiply < Maximum.
enum class PhysicMaterialCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

class PhysicMaterial : public Asset {
 public:
  // Bullet has one friction coefficient per contact: dynamicFriction is the one used;
  // staticFriction is kept for content and tools.
  float dynamicFriction = 0.6f;
  float staticFriction = 0.6f;
  float bounciness = 0.f;  // 0..1
  PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
  PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

  void Serialize(Archive& ar);
  // Parses {"dynamicFriction": .., "staticFriction": .., "bounciness": .., "frictionCombine":
  // "Average", "bounceCombine": "Maximum"}; throws ContentError naming `file`.
  static std::shared_ptr<PhysicMaterial> FromJson(const Json& j, const std::string& file);

  static float Combine(float a, PhysicMaterialCombine ma, float b, PhysicMaterialCombine mb);
};

}  // namespace engine
