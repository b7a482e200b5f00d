// One game frame against the physics step alone, for a scene that a benchmark builds: the
// measurement that bench_links_frame, bench_golems_frame and bench_enemies_frame share.
//
// A Scene has a harness `h` (engine::testing::Harness) settled at its start, and `ok()`, true while
// the scene is what it should be (its links live, its figures standing). Each side runs on its
// own freshly built scene, from the same settled start for the same number of frames, so neither
// inherits a state the other has moved on.
//
// RunFrames and RunSteps are kept out of line so that callgrind can count the timed part alone:
//
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*RunFrames*' \
//     --toggle-collect='*RunSteps*' bench_links_frame --benchmark_filter=FrameOverPhysics
//
// `callgrind_annotate --inclusive=yes` then gives both totals; their quotient is the ratio
// (bench/count_instructions.py does this).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/physics/physics.h"
#include "engine/testing/harness.h"

namespace bench {

constexpr int kFrames = 300;  // 5 s of game time after the settle, the same for every side

[[gnu::noinline]] inline void RunFrames(engine::testing::Harness& h, int n) { h.Step(n); }
[[gnu::noinline]] inline void RunSteps(engine::PhysicsWorld& physics, int n) {
  for (int i = 0; i < n; ++i) physics.FixedStep();
}

// A frame at a time, and a physics step at a time, on one scene (its links counted).
template <class Scene>
void GameFrame(benchmark::State& state) {
  Scene s;
  if (!s.ok()) return state.SkipWithError("the scene did not build");
  for (auto _ : state) RunFrames(*s.h, 1);
  state.counters["liveLinks"] = s.gum->liveLinkCount();
}

template <class Scene>
void PhysicsStepOnly(benchmark::State& state) {
  Scene s;
  if (!s.ok()) return state.SkipWithError("the scene did not build");
  engine::PhysicsWorld& physics = s.h->world().template Service<engine::PhysicsWorld>();
  for (auto _ : state) RunSteps(physics, 1);
}

enum class AfterFrames { Ignore, MustStayOk };

template <class Scene>
void FrameOverPhysics(benchmark::State& state, AfterFrames after = AfterFrames::Ignore) {
  using Clock = std::chrono::steady_clock;
  double frame = 0, step = 0;
  for (auto _ : state) {
    {
      Scene s;
      if (!s.ok()) return state.SkipWithError("the scene did not build");
      auto t0 = Clock::now();
      RunFrames(*s.h, kFrames);
      frame += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      if (after == AfterFrames::MustStayOk && !s.ok())
        return state.SkipWithError("the scene changed during the frames");
    }
    {
      Scene s;
      if (!s.ok()) return state.SkipWithError("the scene did not build");
      engine::PhysicsWorld& physics = s.h->world().template Service<engine::PhysicsWorld>();
      auto t0 = Clock::now();
      RunSteps(physics, kFrames);
      step += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    }
  }
  double n = static_cast<double>(state.iterations()) * kFrames;
  state.counters["frameUs"] = frame / n;
  state.counters["physicsUs"] = step / n;
  state.counters["ratio"] = step > 0 ? frame / step : 0;
}

}  // namespace bench
