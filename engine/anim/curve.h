// Keyframed float curves: the shape of a tween, a wave's growth, a shake's falloff, and the
// float tracks of clips.
//
// Decisions:
// - Cubic Hermite between neighbouring keys, each key with its own in and out tangent (slope
//   in value per second). Outside the keys the curve holds the first / last value (clamped);
//   an empty curve reads 0, a single key reads its value everywhere.
// - Content writes keys as [time, value] or [time, value, inTangent, outTangent], or as objects
//   {"time", "value", "inTangent", "outTangent"}. A tangent left out is the straight slope to
//   the neighbouring key, so keys without tangents make a piecewise-linear curve.
// - An infinite tangent (JSON "inf" / "-inf" as a string) makes the segment a step: the left
//   key's value holds until the right key.
// - As a component field the curve is an object: {"keys": [...]}, {"preset": "Linear"} or
//   {"asset": "Curves/Sag"} (a curve asset by resource path).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/archive.h"
#include "engine/assets/asset.h"

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
  bool operator==(const Keyframe&) const = default;
};

class Curve {
 public:
  Curve() = default;
  // Keys are sorted by time; tangents are taken as given.
  explicit Curve(std::vector<Keyframe> keys);

  // The straight line through (t0, v0) and (t1, v1): the default curve of the game's tweens.
  static Curve Linear(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
  // Flat tangents at both ends: starts and ends slowly.
  static Curve EaseInOut(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
  static Curve Constant(float t0, float t1, float value);

  float Evaluate(float t) const;
  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }
  bool empty() const { return keys_.empty(); }
  float startTime() const { return keys_.empty() ? 0.f : keys_.front().time; }
  float endTime() const { return keys_.empty() ? 0.f : keys_.back().time; }
  // Inserts in time order (a key at an existing time replaces it). Returns its index.
  int AddKey(const Keyframe& k);
  bool operator==(const Curve&) const = default;

  // Parses the "keys" array form. Throws ContentError naming file and pointer.
  static Curve ParseKeys(const Json& keys, const std::string& file, const std::string& pointer);
  // Accepts the array form, {"keys": [...]}, {"preset": name} and, with assets available,
  // {"asset": path}.
  static Curve FromJson(const Json& j, const std::string& file, const std::string& pointer);
  // [[t, v, in, out], ...]
  Json KeysToJson() const;

  // Component field form (see the header comment).
  void Serialize(Archive& ar);

 private:
  std::vector<Keyframe> keys_;
};

// A curve stored as its own content file ({"keys": [...]}).
class CurveAsset : public Asset {
 public:
  Curve curve;
};

}  // namespace engine
