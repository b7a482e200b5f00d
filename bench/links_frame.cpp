// One frame of a level with 64 live gum links and 100 bodies, through the game (the link
// manager's two sphere casts and link refresh, 64 strengthening springs, the physics step and
// whatever else a frame runs), against the physics step alone on a scene built the same way. The
// "ratio" counter of BM_FrameOverPhysics is game frame / physics step.
//
//   bench_links_frame --benchmark_counters_tabular=true
//
// The scene: the first shipped level (its link manager, prefabs and stage as content sets them),
// the main scene's camera, and 100 planar 1 kg boxes in a 10 x 10 grid above the floor, joined
// by 64 links between seeded random pairs (made as a player's links, so they strengthen).
// Headless: no render system, so nothing is drawn, as in a headless run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/frame_over_physics.h"
#include "bench/link_pile.h"
#include "engine/anim/anim.h"
#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/testing/harness.h"
#include "game/core/core.h"
#include "game/gimmicks/goal_zone.h"
#include "game/links/links.h"
#include "game/ui/ui.h"

using namespace engine;

namespace {

using bench::kBodies;
using bench::kLinks;

struct Scene {
  std::unique_ptr<testing::Harness> h;
  GumManager* gum = nullptr;
  std::vector<Rigidbody*> bodies;

  Scene() {
    // Particles and the level draw from the shared random numbers, seeded from the clock at
    // start: a fixed seed makes every scene, on either side and in every run, the same.
    Random::InitState(12345);
    Paths::SetContent(GUMLAB_CONTENT);
    Resources::RegisterCoreLoaders();
    RegisterAssetComponents();
    RegisterPhysicsComponents();
    PhysicsSettings::LoadFromContent();
    RegisterRenderComponents();
    RegisterAnimComponents();
    RegisterGameCoreComponents();
    RegisterGameLinksComponents();
    RegisterGameGimmicksComponents();
    RegisterGameUiComponents();  // the level's hint
    h = std::make_unique<testing::Harness>();
    World& w = h->world();

    Camera* c = bench::MainSceneCamera(w);

    GameObject* level = Instantiate(Resources::Load<Template>("Local/Resources/Level_001"));
    gum = level ? level->GetComponentInChildren<GumManager>() : nullptr;
    bodies = bench::BoxPile(w, level ? level->transform() : nullptr);
    h->Step(2);  // the link manager starts
    bench::PileRandom random;
    bench::LinkPile(gum, bodies, random, c);
    h->Step(120);  // settle
  }
  bool ok() const { return gum && gum->liveLinkCount() == kLinks; }
};

using bench::kFrames;

void BM_GameFrame(benchmark::State& state) { bench::GameFrame<Scene>(state); }
BENCHMARK(BM_GameFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepOnly(benchmark::State& state) { bench::PhysicsStepOnly<Scene>(state); }
BENCHMARK(BM_PhysicsStepOnly)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_FrameOverPhysics(benchmark::State& state) { bench::FrameOverPhysics<Scene>(state, bench::AfterFrames::Ignore); }
BENCHMARK(BM_FrameOverPhysics)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
