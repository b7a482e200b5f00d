#include "app/modules.h"

#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"

#if __has_include("engine/physics/physics.h")
#include "engine/physics/physics.h"
#define GUMLAB_HAS_PHYSICS 1
#endif
#if __has_include("engine/render/render.h")
#include "engine/render/render.h"
#define GUMLAB_HAS_RENDER 1
#endif
#if __has_include("engine/ui/ui.h")
#include "engine/ui/ui.h"
#define GUMLAB_HAS_UI 1
#endif
#if __has_include("engine/audio/audio.h")
#include "engine/audio/audio.h"
#define GUMLAB_HAS_AUDIO 1
#endif
#include "game/audio_input/audio_input.h"
#if __has_include("engine/anim/anim.h")
#include "engine/anim/anim.h"
#define GUMLAB_HAS_ANIM 1
#endif

namespace gumlab {

void RegisterEverything() {
  engine::Resources::RegisterCoreLoaders();
  engine::RegisterAssetComponents();
#ifdef GUMLAB_HAS_PHYSICS
  engine::RegisterPhysicsComponents();
  engine::PhysicsSettings::LoadFromContent();
#endif
#ifdef GUMLAB_HAS_RENDER
  engine::RegisterRenderComponents();
#endif
#ifdef GUMLAB_HAS_UI
  engine::RegisterUiComponents();
#endif
#ifdef GUMLAB_HAS_AUDIO
  engine::RegisterAudioComponents();
  RegisterAudioInputComponents();
#endif
#ifdef GUMLAB_HAS_ANIM
  engine::RegisterAnimComponents();
#endif
}

}  // namespace gumlab
