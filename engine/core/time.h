// Game time, written by the World at the start of each frame and of each fixed step.
//
// deltaTime is scaled; inside FixedUpdate and the physics step it reads fixedDeltaTime.
// A frame's scaled delta is capped by maximumDeltaTime before scaling, as is the fixed-step
// accumulator. timeScale 0 stops scaled time and fixed steps; unscaled values keep running.
#pragma once

#include <cstdint>

namespace engine {

struct Time {
  static inline double time = 0;      // scaled seconds since start
  static inline float deltaTime = 0;  // scaled (fixedDeltaTime inside fixed steps)
  static inline float unscaledDeltaTime = 0;
  static inline double unscaledTime = 0;
  static inline double realtimeSinceStartup = 0;  // wall clock (platform), unscaled
  static inline float timeScale = 1;
  static inline float fixedDeltaTime = 1.f / 60.f;
  static inline float maximumDeltaTime = 1.f / 3.f;
  static inline double fixedTime = 0;
  static inline int64_t frameCount = 0;
  static inline int targetFrameRate = -1;
  static inline bool inFixedTimeStep = false;

  static void Reset();
  // The one rule for following the display: the refresh rate in single precision, rounded to
  // the nearest integer with ties to even (59.94 Hz -> 60). A rate that is not a positive
  // number counts as 60 Hz, so a display that reports 0 never stops the frame pacing.
  static void FollowRefreshRate(double hz);
};

}  // namespace engine
