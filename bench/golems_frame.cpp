// One frame of a level with two golems and 64 live gum links, through the game, against the
// physics step alone on a scene built the same way. The "ratio" counter of BM_FrameOverPhysics is
// game frame / physics step.
//
//   bench_golems_frame --benchmark_counters_tabular=true
//
// The scene: the first shipped level (its link manager and stage), the main scene's camera, a
// small golem (12 blocks) and a big one (30 blocks) from their templates, and 100 planar boxes
// as in bench_links_frame. Four links hold golem blocks (one of the small golem's, three of the
// big one's), so both golems are weakened and every block and line still held sways for the
// whole measured run (the costliest standing golem); 60 more join seeded random pairs of boxes.
// Headless: no render system, so nothing is drawn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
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
#include "game/characters/characters.h"
#include "game/core/core.h"
#include "game/gimmicks/goal_zone.h"
#include "game/golems/golems.h"
#include "game/links/links.h"
#include "game/ui/ui.h"

using namespace engine;

namespace {

using bench::kBodies;
using bench::kLinks;
// Blocks linked per golem: enough that each golem sways (the small one at one release, the big
// one, whose release count is 5, at three).
const char* const kSmallLinked[] = {"HeadBlock"};
const char* const kBigLinked[] = {"HeadBlock", "Fist_LBlock", "Foot_RBlock"};

struct Scene {
  std::unique_ptr<testing::Harness> h;
  GumManager* gum = nullptr;
  std::vector<Rigidbody*> bodies;
  std::vector<GolemManager*> golems;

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
    RegisterGameCharactersComponents();
    RegisterGameGolemsComponents();
    RegisterGameGimmicksComponents();
    RegisterGameUiComponents();  // the level's hint
    h = std::make_unique<testing::Harness>();
    World& w = h->world();

    Camera* c = bench::MainSceneCamera(w);

    GameObject* level = Instantiate(Resources::Load<Template>("Local/Resources/Level_001"));
    gum = level ? level->GetComponentInChildren<GumManager>() : nullptr;
    bodies = bench::BoxPile(w, level ? level->transform() : nullptr);
    golems.push_back(Golem(level, "Prefabs/Golems/Golem_Small", {-3.2f, 0.5f, 0}));
    golems.push_back(Golem(level, "Prefabs/Golems/Golem_Big", {2.4f, -1.5f, 0}));
    h->Step(2);  // the link manager and the golems start
    bench::PileRandom random;
    auto linkBlock = [&](GolemManager* golem, const char* name) {
      Transform* t = golem ? Find(golem->transform(), name) : nullptr;
      if (t && gum)
        gum->Link(t->gameObject()->GetComponent<Rigidbody>(), Vec3(0), bodies[random.next() % kBodies],
                  Vec3(0, 0, -0.5f), true, false);
    };
    for (const char* n : kSmallLinked) linkBlock(golems[0], n);
    for (const char* n : kBigLinked) linkBlock(golems[1], n);
    bench::LinkPile(gum, bodies, random, c);
    h->Step(120);  // settle
  }
  // Intact but swaying: neither golem may have come apart before the measured frames.
  bool ok() const {
    for (GolemManager* g : golems)
      if (!g || g->VoxelReleaseTriggered() || g->ReleasedVoxelCount() == 0) return false;
    return gum && gum->liveLinkCount() == kLinks;
  }
  static GolemManager* Golem(GameObject* level, const char* path, Vec3 at) {
    GameObject* g = Instantiate(Resources::Load<Template>(path), level ? level->transform() : nullptr);
    if (!g) return nullptr;
    g->transform()->SetPosition(at);
    return g->GetComponent<GolemManager>();
  }
  static Transform* Find(Transform* t, const std::string& name) {
    if (t->gameObject()->name() == name) return t;
    for (Transform* c : t->children())
      if (Transform* f = Find(c, name)) return f;
    return nullptr;
  }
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
