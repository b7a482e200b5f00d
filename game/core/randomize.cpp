/*
 * Keeps a private random stream by borrowing the engine's global generator. The draws all go
 * through Swap, while the seeding constructor makes the same exchange by hand to obtain its first
 * state.
 */
#include "game/core/randomize.h"

#include <chrono>
#include <limits>

namespace Moldwork {

template <class F>
auto Randomize::Swap(F&& draw) {
  engine::RandomState previous = engine::Random::state();
  engine::Random::SetState(state_);
  auto v = draw();
  // The advanced state must be kept before the global one returns; otherwise the next draw would
  // repeat this number.
  state_ = engine::Random::state();
  engine::Random::SetState(previous);
  return v;
}

Randomize::Randomize(int32_t seed) {
  engine::RandomState previous = engine::Random::state();
  engine::Random::InitState(seed);
  state_ = engine::Random::state();
  engine::Random::SetState(previous);
}

namespace {
int32_t ClockSeed() {
  // The wall clock in 100-nanosecond ticks, cut to 32 bits: an unseeded stream differs per run.
  auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The unsigned casts keep the low 32 bits, so a tick count of 2^32 + 5 seeds with 5.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ns / 100)));
}
}  // namespace

Randomize::Randomize() : Randomize(ClockSeed()) {}

Randomize& Randomize::Singleton() {
  static Randomize instance;
  return instance;
}

float Randomize::Next() {
  return Swap([] { return engine::Random::value(); });
}

float Randomize::Next(float minimum, float maximum) {
  return Swap([&] { return engine::Random::Range(minimum, maximum); });
}

int32_t Randomize::Next(int32_t minimum, int32_t maximum) {
  return Swap([&] { return engine::Random::Range(minimum, maximum); });
}

int32_t Randomize::NextMaximum() {
  // The upper bound is exclusive, so the largest int never comes out.
  return Next(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

}  // namespace Moldwork
