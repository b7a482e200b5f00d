/*
 * Registers the playable components by name together with the receiver shader, so one call
 * prepares both sides of the shadow.
 */
#include "engine/assets/registry.h"
#include "game/playable/playable.h"

void RegisterGamePlayableComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<PlayableUtilities::DoubleBuffer>("DoubleBuffer");
  ComponentRegistry::Register<Utilities::ShadowCaster>("ShadowCaster");
  ComponentRegistry::Register<PlayableFlow>("PlayableFlow");
  Utilities::RegisterShadowReceiverShader();
}
