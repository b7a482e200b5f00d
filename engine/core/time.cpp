/*
 * Puts the static clock back to its starting values, except realtimeSinceStartup, which Reset
 * leaves alone, and turns a display's refresh rate into a whole targetFrameRate.
 */
#include "engine/core/time.h"

#include <cmath>

#include "engine/core/math.h"

namespace engine {

void Time::Reset() {
  time = 0;
  deltaTime = 0;
  unscaledDeltaTime = 0;
  unscaledTime = 0;
  timeScale = 1;
  fixedDeltaTime = 1.f / 60.f;
  maximumDeltaTime = 1.f / 3.f;
  fixedTime = 0;
  frameCount = 0;
  targetFrameRate = -1;
  inFixedTimeStep = false;
}

void Time::FollowRefreshRate(double hz) {
  targetFrameRate = hz > 0 && std::isfinite(hz) ? RoundToInt(static_cast<float>(hz)) : 60;
}

}  // namespace engine
