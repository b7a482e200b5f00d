#include "engine/assets/registry.h"
#include "game/gimmicks/gimmicks.h"

void RegisterGameGimmicksComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<GoalZone>("GoalZone");
  ComponentRegistry::Register<Moldwork::CollisionEvent>("CollisionEvent");
  ComponentRegistry::Register<TriggerEvent>("TriggerEvent");
  ComponentRegistry::Register<ParticleEvent>("ParticleEvent");
  ComponentRegistry::Register<EffectByCollision>("EffectByCollision");
  ComponentRegistry::Register<ScaleByCollision>("ScaleByCollision");
  ComponentRegistry::Register<ObjectMaterial>("ObjectMaterial");
  ComponentRegistry::Register<ObjectSoundSource>("ObjectSoundSource");
}
