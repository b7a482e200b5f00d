/*
 * Runs a level fed by spawn managers: Init finds and starts them, and IsFinished then stops time,
 * touches and counting.
 */
#include "game/characters/kumite_level.h"

#include "game/characters/enemy_spawn_manager.h"
#include "game/core/event_emitter.h"
#include "game/core/main_system.h"

namespace Moldwork {

void LocalKumiteLevel::Init(Moldwork::MainSystem* mainSystem) {
  AbstractLevel::Init(mainSystem);
  // Cleared first so that a repeated Init does not list the managers twice.
  spawnManagers.clear();
  for (auto* s : gameObject()->GetComponentsInChildren<EnemySpawnManager>()) spawnManagers.emplace_back(s);
  for (auto& s : spawnManagers)
    if (s) s->Init(this);
}

void LocalKumiteLevel::KumiteCount() {
  if (!IsFinished) AbstractLevel::KumiteCount();
}

void LocalKumiteLevel::OnUpdate() {
  if (IsFinished || !MainSystem) return;
  UpdateTime();
  if (!MainSystem->IsOpenSettingUi()) UpdateGumTouch(gumManager.get());
  UpdateDevelopment();
}

void LocalKumiteLevel::Start() { gumManager.Reset(gameObject()->GetComponentInChildren<GumManagerBase>()); }

void LocalKumiteLevel::OnDestroy() {
  // The emitter is a singleton, so this reaches beyond the listeners of this level's own objects.
  EventEmitter::Singleton().Clear();
  gumManager.Reset();
}

}  // namespace Moldwork
