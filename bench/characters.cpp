// The figures' per-frame cost: N humanoid figures standing and animating (animation player on
// Idle1, head following a target announced every half second, eyes blinking), a whole frame
// each, against the physics step of the same bodies and joints alone.
//
//   bench_characters --benchmark_counters_tabular=true
//   valgrind --tool=callgrind bench_characters --benchmark_filter='/1$'   (instruction counts)
#include "game/characters/characters.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/modules.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/paths.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/core/async.h"
#include "game/core/event_emitter.h"
#include "game/core/level_data.h"
#include "game/core/main_system.h"

using namespace engine;

namespace {

constexpr float kDt = 1.f / 60.f;
// The scene picks a look with f % 3, so the divisor has to follow the length of this list.
const char* kLooks[] = {"Brawler", "Clerk", "Punk"};

// Builds the world both benchmarks measure and runs it until it is steady, all in the constructor
// and so outside the timed loops. It owns the world, which goes away with it at the end of each
// benchmark function.
struct Scene {
  std::unique_ptr<World> world;
  explicit Scene(int figures) {
    // A static initialiser runs once per process, so types are registered once however many scenes
    // are built. The content path comes first because registration already reads physics settings
    // from the content.
    static bool registered = [] {
      Paths::SetContent(GUMLAB_CONTENT);
      gumlab::RegisterEverything();
      return true;
    }();
    (void)registered;
    Time::Reset();
    // The emitter is a singleton and not part of the world, so it is emptied before a new scene
    // uses it.
    Moldwork::EventEmitter::Singleton().Clear();
    world = std::make_unique<World>();
    // InstantiateOrThrow below is passed no world, so the current one must be set before figures
    // are created.
    World::SetCurrent(world.get());
    GameObject* main = world->CreateObject("Main");
    main->AddComponent<Moldwork::CoroutioneManager>();
    auto* resources = main->AddComponent<Moldwork::ResourceManager>();
    resources->animationsList = Resources::Load<Moldwork::ResourceList>("Data/AnimationsList");
    main->AddComponent<Moldwork::MainSystem>()->resourceManager.Reset(resources);
    GameObject* ground = world->CreateObject("Ground");
    // The box is 1 high and centred at -0.5, which puts its top at y = 0, the height the figures
    // are placed at.
    ground->transform()->SetPosition(Vec3(0, -0.5f, 0));
    ground->AddComponent<BoxCollider>()->SetSize(Vec3(100, 1, 100));
    GameObject* target = world->CreateObject("Target");
    target->transform()->SetPosition(Vec3(2, 1.6f, -3));
    auto* emitter = target->AddComponent<LookAtEmitter>();
    emitter->interval = 0.5f;
    world->Frame(kDt);  // the main system sets its singleton
    std::vector<AnimationPlayer*> players;
    for (int f = 0; f < figures; ++f) {
      auto t = Resources::Load<Template>("Prefabs/Characters/Humanoid_" + std::string(kLooks[f % 3]));
      GameObject* g = InstantiateOrThrow(t);
      // Rows of five, 1.5 apart, with 2 between rows; f / 5 is a whole-number division. Figure 7
      // is a Clerk at x = 3, z = 2.
      g->transform()->SetPosition(Vec3(1.5f * (f % 5), 0, 2.f * (f / 5)));
      players.push_back(g->GetComponent<AnimationPlayer>());
    }
    world->Frame(kDt);
    for (auto* p : players) p->Play(AnimationType::Idle1);
    // 30 frames of 1/60 s make 0.5 s, one full interval of the look-at emitter.
    for (int i = 0; i < 30; ++i) world->Frame(kDt);  // heads turned, eyes running: steady state
  }
};

void BM_FiguresFrame(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.world->Frame(kDt);
  state.counters["figures"] = static_cast<double>(state.range(0));
}

// Calls the physics step directly instead of World::Frame, on a scene built the same way, so the
// two results can be compared for the same number of figures.
void BM_FiguresPhysicsStep(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  PhysicsWorld& pw = scene.world->Service<PhysicsWorld>();
  for (auto _ : state) pw.FixedStep();
  state.counters["figures"] = static_cast<double>(state.range(0));
}

}  // namespace

// A fixed count makes both benchmarks do the same number of rounds; for whole frames, 600 are 10
// simulated seconds.
BENCHMARK(BM_FiguresPhysicsStep)->Arg(1)->Arg(10)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiguresFrame)->Arg(1)->Arg(10)->Iterations(600)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
