/*
 * Connects the engine, the game and the SDK so that templates, the run report and the command line
 * can reach them. RegisterEverything runs first: it adds loaders, then component types, and on the
 * way hands particles a ray test backed by physics. It also gives the run report named callbacks,
 * which look up the run's statistics and the current world when they are called. The level
 * functions below pass the command line's choices on to the main system, and ShippedLevelCount
 * relies on the loaders registered here.
 */
#include "app/modules.h"

#include "engine/anim/anim.h"
#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/report.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/abtests/abtests.h"
#include "game/audio_input/audio_input.h"
#include "game/characters/characters.h"
#include "game/core/core.h"
#include "game/core/level_data.h"
#include "game/core/main_system.h"
#include "game/core/run_stats.h"
#include "game/gimmicks/camera_framing.h"
#include "game/gimmicks/gimmicks.h"
#include "game/golems/golems.h"
#include "game/links/links.h"
#include "game/playable/playable.h"
#include "game/services/services.h"
#include "game/ui/developer_tools.h"
#include "game/ui/ui.h"
#include "sdk/playable_runtime.h"

namespace gumlab {

void CollideParticlesWithPhysics() {
  engine::ParticleSystem::SetRayTest(
      [](const engine::Ray& ray, float maxDistance, uint32_t mask, engine::ParticleRayHit& out) {
        engine::World* w = engine::World::Current();
        // The world is looked up on every ray, not captured, so the test stays valid when one
        // world replaces another. No world or no physics service counts as no hit.
        if (!w || !w->FindService<engine::PhysicsWorld>()) return false;
        engine::RaycastHit hit;
        // A hit without a collider is treated as a miss, because the collider is dereferenced
        // below. `out` is filled only when the result is true.
        if (!engine::Physics::Raycast(ray.origin, ray.direction, &hit, maxDistance, mask,
                                      engine::QueryTriggerInteraction::Ignore) ||
            !hit.collider)
          return false;
        out.point = hit.point;
        out.normal = hit.normal;
        out.distance = hit.distance;
        out.collider = hit.collider.get();
        out.object = hit.collider->gameObject();
        return true;
      });
}

void RegisterEverything() {
  engine::Resources::RegisterCoreLoaders();
  engine::RegisterAssetComponents();
  engine::RegisterPhysicsComponents();
  engine::PhysicsSettings::LoadFromContent();
  engine::RegisterRenderComponents();
  CollideParticlesWithPhysics();
  engine::RegisterUiComponents();
  engine::RegisterAudioComponents();
  engine::RegisterAnimComponents();
  RegisterAudioInputComponents();
  RegisterGameCoreComponents();
  RegisterGameUiComponents();
  RegisterDeveloperToolComponents();
  RegisterGameAbtestsComponents();
  RegisterGameLinksComponents();
  RegisterGameCharactersComponents();
  RegisterGameGolemsComponents();
  RegisterGameGimmicksComponents();
  RegisterCameraFramingComponents();
  RegisterGameServicesComponents();
  RegisterGamePlayableComponents();
  using engine::RunReport;
  // The names given to Provide must match the list in GameFields in main.cpp, which asks for these
  // values by the same strings.
  RunReport::Provide("currentLevelIndex",
                     [] { return nlohmann::ordered_json(Moldwork::GetRunStats().currentLevelIndex); });
  RunReport::Provide("levelsStarted", [] { return nlohmann::ordered_json(Moldwork::GetRunStats().levelsStarted); });
  RunReport::Provide("levelsCompleted", [] { return nlohmann::ordered_json(Moldwork::GetRunStats().levelsCompleted); });
  RunReport::Provide("kumiteDefeated", [] { return nlohmann::ordered_json(Moldwork::GetRunStats().kumiteDefeated); });
  // What a playable run asked of its runtime (zero in the game).
  RunReport::Provide("playable", [] {
    nlohmann::ordered_json j;
    engine::World* w = engine::World::Current();
    // Without a current world both counters are reported as 0, so the report keeps the same two
    // fields either way.
    auto* rt = w ? &w->Service<sdk::PlayableRuntime>() : nullptr;
    j["installRequests"] = rt ? rt->installRequests() : 0;
    j["gameEnded"] = rt ? rt->gameEndedCalls() : 0;
    return j;
  });
}

int ShippedLevelCount() {
  try {
    auto list = engine::Resources::Load<Moldwork::LevelMasterData>("Data/LevelMasterData");
    // A null list and an exception both give 0, which CheckLevel in main.cpp turns into its "has
    // no levels" message.
    return list ? list->Count() : 0;
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
    return 0;
  }
}

void StartAtLevel(int index, bool storeProgress) {
  // The index is not checked here; main.cpp calls CheckLevel first. With --level 3 alone only the
  // second call runs, with (3, false); adding --save-level stores 3 first.
  if (storeProgress) Moldwork::MainSystem::SetSavedLevelIndex(index);
  Moldwork::MainSystem::StartAtLevel(index, storeProgress);
}

void StartWithKumite(int entry) { Moldwork::MainSystem::StartWithKumite(entry); }

}  // namespace gumlab
