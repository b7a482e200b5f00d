// Animation costs per frame: standing characters playing clips (the level's enemies are
// kinematic and animated until hit) and running tweens (props, UI).
//
//   bench_anim --benchmark_filter=Characters
#include "engine/anim/anim.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/assets/resources.h"
#include "engine/core/paths.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

using namespace engine;
namespace hum = engine::humanoid;

namespace {

void Setup() {
  static bool once = false;
  if (once) return;
  once = true;
  Paths::SetContent(GUMLAB_CONTENT);
  Resources::RegisterCoreLoaders();
  RegisterAnimComponents();
}

// N characters, each on the skeleton, each playing a different character clip.
void BM_CharactersFrame(benchmark::State& state) {
  Setup();
  Time::Reset();
  World world;
  auto skeleton = Resources::Load<SkeletonDefinition>(std::string(hum::kSkeletonResource));
  for (int i = 0; i < state.range(0); ++i) {
    GameObject* root = world.CreateObject("Enemy" + std::to_string(i));
    root->transform()->SetPosition({float(i % 10), 0, float(i / 10)});
    skeleton->Build(root->transform());
    auto clip = Resources::Load<AnimationClip>(std::string(hum::kClipFolder) +
                                               std::string(hum::kClipNames[size_t(i) % hum::kClipNames.size()]));
    root->AddComponent<Animator>()->Play(clip);
  }
  world.Frame(1.f / 60.f);
  for (auto _ : state) world.Frame(1.f / 60.f);
  state.counters["us_per_character"] =
      benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_CharactersFrame)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

// One clip sampled onto a bound skeleton (no frame loop around it).
void BM_ClipApply(benchmark::State& state) {
  Setup();
  World world;
  auto skeleton = Resources::Load<SkeletonDefinition>(std::string(hum::kSkeletonResource));
  GameObject* root = world.CreateObject("Enemy");
  skeleton->Build(root->transform());
  auto clip = Resources::Load<AnimationClip>(std::string(hum::kClipFolder) + "Walk");
  ClipBinding binding(clip, root->transform());
  float t = 0;
  for (auto _ : state) {
    binding.Apply(clip->LocalTime(t));
    t += 1.f / 60.f;
  }
}
BENCHMARK(BM_ClipApply)->Unit(benchmark::kMicrosecond);

// N looping move tweens on the frame channel.
void BM_TweensFrame(benchmark::State& state) {
  Setup();
  Time::Reset();
  World world;
  for (int i = 0; i < state.range(0); ++i) {
    GameObject* g = world.CreateObject("Prop");
    Tweens::Move(g->transform(), {1, float(i), 0}, 1.f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
  }
  for (auto _ : state) world.Frame(1.f / 60.f);
}
BENCHMARK(BM_TweensFrame)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
