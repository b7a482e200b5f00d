/*
 * Registers the service layer's components with the component registry, each under a string name.
 */
#include "engine/assets/registry.h"
#include "game/audio_input/vibrator.h"
#include "game/services/level_watch.h"
#include "game/services/services.h"

void RegisterGameServicesComponents() {
  using engine::ComponentRegistry;
  using namespace Corvel::HyperCasual;
  ComponentRegistry::Register<SystemService>("SystemService");
  ComponentRegistry::Register<TrackerWrapper>("TrackerWrapper");
  ComponentRegistry::Register<CpiTestKit>("CpiTestKit");
  ComponentRegistry::Register<CpiTestKitLauncher>("CpiTestKitLauncher");
  ComponentRegistry::Register<WebglCpiTestKit>("WebglCpiTestKit");
  ComponentRegistry::Register<Moldwork::SystemServiceWrapper>("SystemServiceWrapper");
  ComponentRegistry::Register<Moldwork::CpiTestKitWrapper>("CpiTestKitWrapper");
  // The vibrator and level watch components are registered by functions of their own, so additions
  // there need no change here.
  RegisterVibratorComponents();
  Moldwork::RegisterLevelFileWatchComponents();
  // Not a component: this makes AdKeysCpiTest known to AdKeys as a derivative.
  Corvel::AdKeys::RegisterDerivative<AdKeysCpiTest>();
}
