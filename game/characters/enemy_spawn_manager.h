// A spawn point of a kumite level: it brings copies of one enemy template in, one after another,
// at its own position, holds each new enemy passive for a moment before it turns to fighting,
// and reports each beaten enemy to its level, which counts it.
//
// Two paces: chained (the next enemy comes one second after the previous one is beaten) and
// timed (a new enemy every intervalSeconds, whatever became of the earlier ones).
//
// Decisions:
// - The waits are routines hosted on the spawn point in scaled game time, so they stop with it
//   (destroyed or deactivated) and pause while the game is paused. At most one chained spawn is
//   pending: a later beaten enemy replaces the pending one.
// - The timed pace never runs faster than MIN_INTERVAL_SECONDS: an interval at or below zero
//   would spawn every frame, so it is raised to that minimum with a warning.
// - A copy whose root carries no FragileRagdollParent gets one naming the ragdoll found in the
//   copy, so the copy still turns to fighting and the fade-out removes the whole copy.
// - Once its level is finished (the countdown ran out and the game end began) a spawn point
//   brings no further enemy; beaten enemies still fade out.
#pragma once

#include <memory>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/characters/animation_player.h"

namespace engine {
class ParticleSystem;
class Template;
}  // namespace engine

namespace Moldwork {
class LocalKumiteLevel;
}

class FragileRagdoll;

class EnemySpawnManager : public engine::Behaviour {
 public:
  static constexpr float CHAIN_SPAWN_SECONDS = 1;
  static constexpr float FADE_SECONDS = 2;
  static constexpr float MIN_INTERVAL_SECONDS = 0.5f;

  // Set on the template.
  std::shared_ptr<engine::Template> enemyPrefab;
  AnimationType animationType = AnimationType::None;
  engine::Ref<engine::ParticleSystem> spawnEffect;
  float intervalSeconds = 10;
  bool spawnOnStart = true;
  float kumiteDelay = 0.5f;
  bool chainSpawnOnDeath = true;
  float destroyAfterDeathSeconds = 10;
  bool doMoveForward = false;
  engine::Vec3 nextSpawnPoint{0, 0, 0};

  // Run time.
  engine::Ref<Moldwork::LocalKumiteLevel> level;
  int spawnCount = 0;

  void Init(Moldwork::LocalKumiteLevel* level);
  void SpawnRandomEnemy();
  void GetSpawnPose(engine::Vec3& pos, engine::Quat& rot, engine::Transform*& parentForInstantiate) const;
  engine::Routine EnableKumiteAfterDelay(engine::Ref<engine::GameObject> enemy);
  void OnEnemyDied(engine::Ref<engine::GameObject> enemyToFade);
  // The pace of the timed mode as it runs (intervalSeconds raised to the minimum).
  float TimedInterval() const;
  bool HasPendingChainSpawn() const { return bool(chainSpawn_); }

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "EnemySpawnManager"; }

 private:
  bool LevelFinished() const;
  void PlaySpawnEffect(const engine::Vec3& at);
  FragileRagdoll* MarkRoot(engine::GameObject* enemy);
  void ScheduleChainSpawn();
  engine::Routine CoSpawnAfter(float seconds);
  engine::Routine CoSpawnEvery(float seconds);

  engine::RoutineHandle chainSpawn_;
  engine::RoutineHandle timedSpawn_;
};
