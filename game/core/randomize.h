// A seedable random stream that never disturbs the engine's global generator: each draw swaps
// this stream's state into the engine generator, draws, keeps the new state and puts the
// previous global state back. Levels seed one with their level index, so a level's random
// choices repeat each time the same index is played.
#pragma once

#include <cstdint>

#include "engine/core/random.h"

namespace Moldwork {

class Randomize {
 public:
  // Seeded from the clock (the date-time's tick count, truncated to 32 bits).
  Randomize();
  explicit Randomize(int32_t seed);

  static Randomize& Singleton();

  float Value() { return Next(); }
  float Next();                                    // [0, 1]
  float Next(float minimum, float maximum);        // both ends inclusive
  int32_t Next(int32_t minimum, int32_t maximum);  // maximum exclusive
  int32_t NextMaximum();

  const engine::RandomState& state() const { return state_; }

 private:
  template <class F>
  auto Swap(F&& draw);
  engine::RandomState state_;
};

}  // namespace Moldwork
