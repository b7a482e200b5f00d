#include "engine/assets/registry.h"
#include "game/characters/characters.h"

void RegisterGameCharactersComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<DamageSource>("DamageSource");
  ComponentRegistry::Register<HPModule>("HPModule");
  ComponentRegistry::Register<JointRelationships>("JointRelationships");
  ComponentRegistry::Register<JointBreakEvent>("JointBreakEvent");
}
