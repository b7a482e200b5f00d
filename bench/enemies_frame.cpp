// One frame of a level with 10 standing enemies (the shipped humanoid templates, animated as they
// stand) and 64 live gum links over 100 bodies, through the game, against the physics step alone
// on a scene built the same way: the bodies and joints of both are the same. The "ratio" counter
// of BM_FrameOverPhysics is game frame / physics step.
//
//   bench_enemies_frame --benchmark_counters_tabular=true
//
// The link pile is bench_links_frame's (the first shipped level, 100 planar boxes, 64 seeded
// links, the pointer over the pile); the figures stand on a floor of their own beside it, out
// of the links' reach, with the main system their sounds and looks go through.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/modules.h"
#include "bench/frame_over_physics.h"
#include "bench/link_pile.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/testing/harness.h"
#include "game/characters/characters.h"
#include "game/core/async.h"
#include "game/core/event_emitter.h"
#include "game/core/level_data.h"
#include "game/core/main_system.h"
#include "game/links/links.h"

using namespace engine;

namespace {

using bench::kBodies;
using bench::kLinks;
constexpr int kFigures = 10;
const char* kLooks[] = {"Brawler", "Clerk", "Punk"};

struct Scene {
  std::unique_ptr<testing::Harness> h;
  GumManager* gum = nullptr;
  std::vector<FragileRagdoll*> figures;

  Scene() {
    static bool registered = [] {
      Paths::SetContent(GUMLAB_CONTENT);
      gumlab::RegisterEverything();
      return true;
    }();
    (void)registered;
    Random::InitState(12345);  // the level and the particles draw from it: the same scene every time
    Moldwork::EventEmitter::Singleton().Clear();
    h = std::make_unique<testing::Harness>();
    World& w = h->world();

    GameObject* main = w.CreateObject("Main");
    main->AddComponent<Moldwork::CoroutioneManager>();
    auto* resources = main->AddComponent<Moldwork::ResourceManager>();
    resources->animationsList = Resources::Load<Moldwork::ResourceList>("Data/AnimationsList");
    main->AddComponent<Moldwork::MainSystem>()->resourceManager.Reset(resources);

    Camera* c = bench::MainSceneCamera(w);

    GameObject* level = Instantiate(Resources::Load<Template>("Local/Resources/Level_001"));
    gum = level ? level->GetComponentInChildren<GumManager>() : nullptr;
    std::vector<Rigidbody*> bodies = bench::BoxPile(w, level ? level->transform() : nullptr);

    GameObject* floor = w.CreateObject("EnemyFloor");
    floor->transform()->SetPosition({0, -0.5f, 30});
    floor->AddComponent<BoxCollider>()->SetSize(Vec3(30, 1, 10));
    for (int f = 0; f < kFigures; ++f) {
      auto t = Resources::Load<Template>("Prefabs/Characters/Humanoid_" + std::string(kLooks[f % 3]));
      GameObject* g = t ? Instantiate(t) : nullptr;
      if (!g) continue;
      g->transform()->SetPosition({-9.f + 2.f * f, 0, 30});
      if (auto* r = g->GetComponent<FragileRagdoll>()) figures.push_back(r);
    }

    h->Step(2);  // the link manager and the figures start
    bench::PileRandom random;
    bench::LinkPile(gum, bodies, random, c);
    h->Step(120);  // settle
  }
  bool ok() const {
    if (!gum || gum->liveLinkCount() != kLinks || figures.size() != size_t(kFigures)) return false;
    for (FragileRagdoll* r : figures)
      if (!r->IsAlive || (r->headActor && r->headActor->IsRagdollBody)) return false;  // all still standing
    return true;
  }
};

void BM_FrameOverPhysics(benchmark::State& state) {
  bench::FrameOverPhysics<Scene>(state, bench::AfterFrames::MustStayOk);
}
BENCHMARK(BM_FrameOverPhysics)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
