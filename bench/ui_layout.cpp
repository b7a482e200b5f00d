// Cost of the UI system's per-frame canvas update (scaler, rect placement, layout, drawing
// order) on the main scene's canvases with the first level loaded, headless.
//
//   build/release/bench/bench_ui_layout --benchmark_repetitions=5
//
// Steady: nothing in the UI changed since the last update, as in most frames of play.
// OneMove: one HUD element moves before each update (a tweened label), so its subtree is
// placed again. Counter: rect transforms in the scene. Instruction counts of the updates alone
// (divide by the 2000 iterations):
//
//   valgrind --tool=callgrind --collect-atstart=no build/release/bench/bench_ui_layout \
//       --benchmark_filter=Steady
#include <benchmark/benchmark.h>

#include "bench/callgrind_toggle.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "main_scene.h"

namespace {

using namespace engine;

int CountRects(World& w) { return int(w.FindObjectsOfType<RectTransform>(true).size()); }

void BM_UpdateCanvasesSteady(benchmark::State& state) {
  testing::Harness h;
  if (!benchscene::StartMainScene(h)) state.SkipWithError("the main scene did not reach its first level");
  auto* ui = h.world().FindService<UiSystem>();
  if (!ui) state.SkipWithError("no UI system");
  CALLGRIND_TOGGLE_COLLECT;
  for (auto _ : state) ui->UpdateCanvases();
  CALLGRIND_TOGGLE_COLLECT;
  state.counters["rect_transforms"] = CountRects(h.world());
}
BENCHMARK(BM_UpdateCanvasesSteady)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_UpdateCanvasesOneMove(benchmark::State& state) {
  testing::Harness h;
  if (!benchscene::StartMainScene(h)) state.SkipWithError("the main scene did not reach its first level");
  auto* ui = h.world().FindService<UiSystem>();
  if (!ui) state.SkipWithError("no UI system");
  // The first rect transform under a root canvas that has children of its own.
  RectTransform* moved = nullptr;
  for (RectTransform* rt : h.world().FindObjectsOfType<RectTransform>())
    if (rt->parentRect() && rt->transform()->childCount() > 0) {
      moved = rt;
      break;
    }
  if (!moved) state.SkipWithError("no HUD element with children");
  Vec2 home = moved ? moved->anchoredPosition() : Vec2(0);
  int i = 0;
  CALLGRIND_TOGGLE_COLLECT;
  for (auto _ : state) {
    moved->SetAnchoredPosition(home + Vec2(float(++i & 1), 0));
    ui->UpdateCanvases();
  }
  CALLGRIND_TOGGLE_COLLECT;
  state.counters["rect_transforms"] = CountRects(h.world());
}
BENCHMARK(BM_UpdateCanvasesOneMove)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
