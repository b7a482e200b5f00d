// Cost of one level load, headless, through the real main scene: MainSystem::LoadLevel from the
// call until the next level's link manager is ready (dispose, the frame waits, the unload of
// unused assets, the template instantiation and Init), stepping frames as the game does.
// Levels are loaded in the shipped order, so each load follows the level before it, as in play.
//
//   build/release/bench/bench_level_load --benchmark_repetitions=5
//
// Reported per load: wall time of the frames the load spans (manual timing) and the frames it
// took; the frame of the instantiation dominates. Instruction counts of the loads alone:
//
//   valgrind --tool=callgrind --collect-atstart=no build/release/bench/bench_level_load
//
// and divide the total by the 40 loads.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/callgrind_toggle.h"
#include "game/core/main_system.h"
#include "main_scene.h"

namespace {

using namespace engine;
using benchscene::ReadyGum;

void BM_LevelLoad(benchmark::State& state) {
  testing::Harness h;
  if (!benchscene::StartMainScene(h)) state.SkipWithError("the main scene did not reach its first level");
  int frames = 0, loads = 0;
  using Clock = std::chrono::steady_clock;
  // Only the load call and the frames are timed and (under callgrind, --collect-atstart=no)
  // counted: not the start-up, nor the bench's own search for the next link manager.
  for (auto _ : state) {
    Ref<GumManager> previousGum(ReadyGum(h.world()));
    Moldwork::MainSystem* main = Moldwork::MainSystem::Singleton();
    int next = main->CurrentLevelIndex + 1;
    main->CurrentLevelIndex = next;
    CALLGRIND_TOGGLE_COLLECT;
    auto t0 = Clock::now();
    main->LoadLevel(next);
    double seconds = 0;
    int n = 0;
    for (;;) {
      h.Step(1);
      ++n;
      seconds += std::chrono::duration<double>(Clock::now() - t0).count();
      CALLGRIND_TOGGLE_COLLECT;
      if ((!previousGum && ReadyGum(h.world())) || n == 60) break;
      CALLGRIND_TOGGLE_COLLECT;
      t0 = Clock::now();
    }
    state.SetIterationTime(seconds);
    frames += n;
    ++loads;
  }
  state.counters["frames_per_load"] = loads ? double(frames) / loads : 0;
}
BENCHMARK(BM_LevelLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
