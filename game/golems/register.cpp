/*
 * Registers the three golem component types with the engine's registry, each under its string
 * name.
 */
#include "engine/assets/registry.h"
#include "game/golems/golems.h"

void RegisterGameGolemsComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<GolemManager>("GolemManager");
  ComponentRegistry::Register<GolemVoxelManager>("GolemVoxelManager");
  ComponentRegistry::Register<GolemGumManager>("GolemGumManager");
}
