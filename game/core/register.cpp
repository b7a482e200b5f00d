/*
 * Makes the core's components known to the engine's registry by name, then registers the level
 * data loaders.
 */
#include "engine/assets/registry.h"
#include "game/core/core.h"

void RegisterGameCoreComponents() {
  using engine::ComponentRegistry;
  // This name is the same string that MainSystem::TypeName returns.
  ComponentRegistry::Register<Moldwork::MainSystem>("MainSystem");
  ComponentRegistry::Register<Moldwork::CoroutioneManager>("CoroutioneManager");
  ComponentRegistry::Register<Moldwork::ResourceManager>("ResourceManager");
  ComponentRegistry::Register<Moldwork::Console>("Console");
  ComponentRegistry::Register<Moldwork::LocalLevel>("LocalLevel");
  ComponentRegistry::Register<Moldwork::PlayableLevel>("PlayableLevel");
  Moldwork::RegisterLevelDataLoaders();
}
