// Seeded random numbers: xorshift128 with a 128-bit state that can be read, swapped and restored.
//
// Ranges: value in [0, 1] (both ends reachable), Range(float) inclusive, Range(int) exclusive of
// max (max <= min returns min). Perlin noise is 2-D, period 256, mapped to [0, 1].
#pragma once

#include <cstdint>

#include "engine/core/math.h"

namespace engine {

struct RandomState {
  uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  bool operator==(const RandomState&) const = default;
};

class Random {
 public:
  static void InitState(int seed);
  static RandomState state();
  static void SetState(const RandomState& s);

  static float value();
  static float Range(float min, float max);
  static int Range(int min, int max);
  static Vec3 insideUnitSphere();
  static Vec3 onUnitSphere();
  static Vec2 insideUnitCircle();
  static Quat rotation();

  static float PerlinNoise(float x, float y);

  static uint32_t NextUInt();
};

}  // namespace engine
