// Skeleton definitions: the bones of a character with their rest pose, ragdoll body data and
// joint limits, loaded from content (content/Characters/HumanoidSkeleton.json, see humanoid.h).
//
// File format:
//   { "bones": [ { "name": "UpperArm_L", "path": "Pelvis/Chest/UpperArm_L", "parent": "Chest",
//                  "position": [x, y, z], "rotation": [x, y, z, w],   rest local placement
//                  "part": true, "body": "UpperArm_L", "mass": 2.5,
//                  "collider": { "type": "capsule", "center": [..], "radius": r, "height": h,
//                                "direction": 1 },                    0 = X, 1 = Y, 2 = Z
//                  "limits": { "swingX": [lo, hi], "twistY": [lo, hi], "swingZ": [lo, hi] } } ] }
// Bones are listed parents first. The root has "parent": "" and no limits.
//
// Joint angles: the rotation from the rest pose, r = inverse(rest) * local, is split into a
// twist about the bone's local Y axis (its long axis; for feet the leg's axis) and a swing
// after it (r = swing * twist). twistY is the twist angle, swingX and swingZ are the X and Z
// components of the swing's rotation vector, all in degrees. For a rotation about one axis
// these are the plain angle about that axis, which is what a ragdoll's angular limits bound;
// a bone is within its limits when all three are inside their ranges. A ragdoll joint for a
// bone is anchored at the bone's origin with the bone's rest axes: its angular limits about X,
// Y and Z are swingX, twistY and swingZ.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/math.h"

namespace engine {

class GameObject;
class Transform;

struct JointAngles {
  float swingX = 0;
  float twistY = 0;
  float swingZ = 0;
};

// Twist / swing angles of `local` relative to `rest` (see the header comment).
JointAngles DecomposeJointRotation(const Quat& rest, const Quat& local);

struct BoneLimits {
  Vec2 swingX{-180, 180};
  Vec2 twistY{-180, 180};
  Vec2 swingZ{-180, 180};
  // Within limits, with `slackDegrees` of tolerance on every side.
  bool Contains(const JointAngles& a, float slackDegrees = 0) const;
};

struct SkeletonCollider {
  std::string type = "capsule";  // "capsule" | "sphere" | "box"
  Vec3 center{0, 0, 0};
  float radius = 0.05f;
  float height = 0.1f;          // capsule: tip to tip
  int direction = 1;            // capsule axis: 0 = X, 1 = Y, 2 = Z
  Vec3 size{0.1f, 0.1f, 0.1f};  // box
};

struct SkeletonBone {
  std::string name;
  std::string path;
  std::string parent;  // "" for the root
  int parentIndex = -1;
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  bool part = false;  // a rigid body of its own in a ragdoll
  std::string body;   // the body it belongs to (itself for parts)
  float mass = 0;
  bool hasCollider = false;
  SkeletonCollider collider;
  bool hasLimits = false;
  BoneLimits limits;
};

class SkeletonDefinition : public Asset {
 public:
  std::vector<SkeletonBone> bones;

  // Throws ContentError naming file and pointer.
  static std::shared_ptr<SkeletonDefinition> FromJson(const Json& j, const std::string& file);

  const SkeletonBone* Find(std::string_view name) const;
  const SkeletonBone* FindByPath(std::string_view path) const;
  int IndexOf(std::string_view name) const;
  float totalMass() const;

  // Creates the bone objects in their rest pose below `root` (the object that will carry the
  // Animator). Returns the root bone's object.
  GameObject* Build(Transform* root) const;
};

}  // namespace engine
