// Animation clips: keyframed local rotations and positions per bone path, plus float tracks for
// component fields, with a length and a loop flag.
//
// File format (content/<path>.json):
//   { "length": 1.2, "loop": true,
//     "bones": [ { "path": "Pelvis/Chest",
//                  "rotation": [[t, x, y, z, w], ...],      local rotation keys
//                  "position": [[t, x, y, z], ...] } ],     local position keys (optional)
//     "floats": [ { "path": "Head", "component": "EyeLid", "property": "openProgress",
//                   "keys": [[t, v], [t, v, in, out], ...] } ] }
// Paths are relative to the object that plays the clip ("" is that object itself).
//
// Decisions:
// - Rotations are slerped between neighbouring keys (shortest way), positions lerped, floats are
//   Hermite curves (engine/anim/curve.h). Before the first key a track holds its first key,
//   after the last its last.
// - A looping clip wraps its time into [0, length); a clip that does not loop holds its last
//   frame from `length` on. A missing "length" is the time of the last key.
// - Binding resolves each track once (ClipBinding), by path. A path that does not exist, or a
//   float no component accepts, is an unbound track and is skipped; binding never fails.
//   Objects destroyed after binding are skipped as well (the bindings are weak handles).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/curve.h"
#include "engine/assets/asset.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class AnimatedFloatTarget;

struct RotationKey {
  float time = 0;
  Quat value{1, 0, 0, 0};
};
struct PositionKey {
  float time = 0;
  Vec3 value{0, 0, 0};
};

struct BoneTrack {
  std::string path;
  std::vector<RotationKey> rotation;  // sorted by time; empty = rotation not animated
  std::vector<PositionKey> position;  // sorted by time; empty = position not animated
  Quat SampleRotation(float t) const;
  Vec3 SamplePosition(float t) const;
};

struct FloatTrack {
  std::string path;
  std::string component;  // registered type name; "" = any component that accepts the property
  std::string property;
  Curve curve;
};

class AnimationClip : public Asset {
 public:
  float length = 0;
  bool loop = false;
  std::vector<BoneTrack> bones;
  std::vector<FloatTrack> floats;

  // Throws ContentError naming the file and the JSON pointer.
  static std::shared_ptr<AnimationClip> FromJson(const Json& j, const std::string& file);
  Json ToJson() const;

  // The clip time shown at a play time: wrapped when looping, clamped to [0, length] otherwise.
  float LocalTime(float playTime) const;
  const BoneTrack* FindBone(std::string_view path) const;
  // "Walk (1.00 s, loop)" - the clip's text form for logs.
  std::string Describe() const;
};

// A clip resolved against one object tree.
class ClipBinding {
 public:
  ClipBinding() = default;
  ClipBinding(std::shared_ptr<const AnimationClip> clip, Transform* root);

  // Writes the pose at clip time t (already wrapped / clamped by the caller).
  void Apply(float clipTime) const;

  const std::shared_ptr<const AnimationClip>& clip() const { return clip_; }
  int boundBoneTracks() const { return boundBones_; }
  int boundFloatTracks() const { return boundFloats_; }
  // Paths (bones) and "path:property" (floats) that found nothing.
  const std::vector<std::string>& unbound() const { return unbound_; }

 private:
  struct BoneBinding {
    const BoneTrack* track;
    Ref<Transform> target;
  };
  enum class Builtin { None, PosX, PosY, PosZ, ScaleX, ScaleY, ScaleZ, EulerX, EulerY, EulerZ };
  struct FloatBinding {
    const FloatTrack* track;
    Ref<Component> component;     // owner, for the lifetime test
    AnimatedFloatTarget* target;  // the same component through the mixin
    Builtin builtin = Builtin::None;
  };
  std::shared_ptr<const AnimationClip> clip_;
  std::vector<BoneBinding> bones_;
  std::vector<FloatBinding> floats_;
  std::vector<std::string> unbound_;
  int boundBones_ = 0;
  int boundFloats_ = 0;
};

}  // namespace engine
