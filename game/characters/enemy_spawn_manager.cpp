/*
 * Spawns enemies for a kumite level, either on a timer or as a chain in which a death schedules
 * the next one. Init binds the level, makes the optional first spawn and starts the timer if
 * chaining is off. Each spawn places the enemy, marks its root, subscribes to its completion and
 * switches on kumite mode after a delay. A completion updates the level, fades the body and may
 * continue the chain. A finished level blocks further spawns in both modes.
 */
#include "game/characters/enemy_spawn_manager.h"

#include <algorithm>
#include <string>

#include "engine/assets/archive.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "game/characters/fragile_ragdoll.h"
#include "game/characters/kumite_level.h"
#include "game/characters/local_fragile_ragdoll.h"

void EnemySpawnManager::Init(Moldwork::LocalKumiteLevel* kumiteLevel) {
  level.Reset(kumiteLevel);
  if (spawnOnStart) SpawnRandomEnemy();
  // In chain mode no timer runs, so with spawnOnStart off Init creates no enemy and the chain
  // waits for a first spawn from elsewhere.
  if (!chainSpawnOnDeath) {
    // Only zero or negative values are warned about; a positive value below the minimum is raised
    // silently by TimedInterval.
    if (intervalSeconds <= 0)
      engine::Log::Warning("[EnemySpawnManager] " + name() + ": intervalSeconds " + std::to_string(intervalSeconds) +
                           " is too short; spawning every " + std::to_string(MIN_INTERVAL_SECONDS) + " s instead.");
    timedSpawn_ = engine::StartRoutine(this, CoSpawnEvery(TimedInterval()));
  }
}

float EnemySpawnManager::TimedInterval() const { return std::max(intervalSeconds, MIN_INTERVAL_SECONDS); }

// Without a level this is false, so spawning goes on.
bool EnemySpawnManager::LevelFinished() const { return level && level->IsFinished; }

void EnemySpawnManager::GetSpawnPose(engine::Vec3& pos, engine::Quat& rot,
                                     engine::Transform*& parentForInstantiate) const {
  pos = transform()->position();
  // The offset does not accumulate and is not turned by the rotation: with (0, 0, 2), the second
  // and third enemies both appear 2 units along z from the spawner.
  if (spawnCount > 0) pos += nextSpawnPoint;
  rot = transform()->rotation();
  parentForInstantiate = transform();
}

void EnemySpawnManager::SpawnRandomEnemy() {
  if (!enemyPrefab || LevelFinished()) return;
  engine::Vec3 pos;
  engine::Quat rot;
  engine::Transform* parent = nullptr;
  GetSpawnPose(pos, rot, parent);
  engine::GameObject* enemy = engine::Instantiate(enemyPrefab, pos, rot, parent);
  if (!enemy) return;  // a broken template; the loader has said why
  PlaySpawnEffect(pos);
  // The root must be marked before the delayed routine runs, since that routine reaches the
  // ragdoll through the marker.
  FragileRagdoll* ragdoll = MarkRoot(enemy);
  if (ragdoll) ragdoll->DisableReaction();
  engine::Ref<engine::GameObject> handle(enemy);
  engine::StartRoutine(this, EnableKumiteAfterDelay(handle));
  if (ragdoll && animationType != AnimationType::None) ragdoll->SetAnimation(animationType);
  if (ragdoll) {
    engine::Ref<EnemySpawnManager> self(this);
    ragdoll->OnComplete().AddListener([self, handle] {
      if (self) self->OnEnemyDied(handle);
    });
  } else {
    engine::Log::Warning("Spawned enemy has no FragileRagdoll.");
  }
  // Failed instantiations return earlier and are not counted, so nextSpawnPoint applies only after
  // a first enemy really exists.
  spawnCount += 1;
}

void EnemySpawnManager::PlaySpawnEffect(const engine::Vec3& at) {
  if (!spawnEffect) return;
  spawnEffect->transform()->SetPosition(at);
  // One effect object serves every spawn; clearing removes particles left from the previous one
  // before it restarts at the new place.
  spawnEffect->Clear(true);
  spawnEffect->Play(true);
}

FragileRagdoll* EnemySpawnManager::MarkRoot(engine::GameObject* enemy) {
  FragileRagdoll* ragdoll = enemy->GetComponentInChildren<FragileRagdoll>(true);
  // A marker already present on the enemy is kept with its own reference.
  if (ragdoll && !enemy->GetComponent<FragileRagdollParent>())
    enemy->AddComponent<FragileRagdollParent>()->fragileRagdoll.Reset(ragdoll);
  return ragdoll;
}

engine::Routine EnemySpawnManager::EnableKumiteAfterDelay(engine::Ref<engine::GameObject> enemy) {
  co_await engine::WaitSeconds{kumiteDelay};
  // The enemy may have been destroyed during the delay.
  if (!enemy) co_return;
  auto* marker = enemy->GetComponent<FragileRagdollParent>();
  if (marker && marker->FragileRagdoll()) marker->FragileRagdoll()->SetKumiteMode(doMoveForward);
}

void EnemySpawnManager::OnEnemyDied(engine::Ref<engine::GameObject> enemyToFade) {
  // Runs before LevelFinished() is read below, so if this death finishes the level, no further
  // enemy is scheduled. The death counts even when the object is already gone.
  if (level) level->UpdateKumiteCount();
  if (!enemyToFade) return;
  if (auto* ragdoll = enemyToFade->GetComponentInChildren<FragileRagdoll>(true))
    ragdoll->StartFadeOut(destroyAfterDeathSeconds, FADE_SECONDS);
  if (isActiveAndEnabled() && chainSpawnOnDeath && !LevelFinished()) ScheduleChainSpawn();
}

void EnemySpawnManager::ScheduleChainSpawn() {
  // A pending spawn is replaced, so two deaths within CHAIN_SPAWN_SECONDS give one new enemy,
  // timed from the later death.
  if (chainSpawn_) engine::StopRoutine(chainSpawn_);
  chainSpawn_ = engine::StartRoutine(this, CoSpawnAfter(CHAIN_SPAWN_SECONDS));
}

engine::Routine EnemySpawnManager::CoSpawnAfter(float seconds) {
  co_await engine::WaitSeconds{seconds};
  // The handle is cleared first, so that a chain scheduled from here on does not try to stop this
  // routine.
  chainSpawn_ = {};
  SpawnRandomEnemy();
}

engine::Routine EnemySpawnManager::CoSpawnEvery(float seconds) {
  // Waits before spawning, so the first timed enemy comes a full interval after Init. The loop has
  // no exit of its own; once the level is finished, its spawn calls return without effect.
  for (;;) {
    co_await engine::WaitSeconds{seconds};
    SpawnRandomEnemy();
  }
}

void EnemySpawnManager::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("enemyPrefab", enemyPrefab);
  AnimationTypeField(ar, "animationType", animationType);
  ar.Field("spawnEffect", spawnEffect);
  ar.Field("intervalSeconds", intervalSeconds);
  ar.Field("spawnOnStart", spawnOnStart);
  ar.Field("kumiteDelay", kumiteDelay);
  ar.Field("chainSpawnOnDeath", chainSpawnOnDeath);
  ar.Field("destroyAfterDeathSeconds", destroyAfterDeathSeconds);
  ar.Field("doMoveForward", doMoveForward);
  ar.Field("nextSpawnPoint", nextSpawnPoint);
}
