/*
 * Registers the sound and input components with the component registry, each under the same string
 * that its TypeName returns where that is shown.
 */
#include "engine/assets/registry.h"
#include "game/audio_input/audio_input.h"

void RegisterAudioInputComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<Corvel::SoundManager>("SoundManager");
  ComponentRegistry::Register<Corvel::HyperCasual::SoundPlayer>("SoundPlayer");
  ComponentRegistry::Register<Corvel::FullScreenInputHandler>("FullScreenInputHandler");
  ComponentRegistry::Register<Moldwork::InputHandlerWrapper>("InputHandlerWrapper");
}
