/*
 * Registers a second group of service components, among them ads, pacing, resolution, overlays and
 * debug views, under their string names.
 */
#include "engine/assets/registry.h"
#include "game/services/services2.h"

void RegisterGameServicesIIComponents() {
  using engine::ComponentRegistry;
  using namespace Corvel::HyperCasual;
  ComponentRegistry::Register<AdService>("AdService");
  // For InterstitialPacing, RewardButton and NoConnectionWindow the string equals what the class
  // returns from TypeName(); keep the two in step when renaming.
  ComponentRegistry::Register<InterstitialPacing>("InterstitialPacing");
  ComponentRegistry::Register<RewardButton>("RewardButton");
  ComponentRegistry::Register<ResolutionControl>("ResolutionControl");
  ComponentRegistry::Register<LocalQualitySettings>("LocalQualitySettings");
  ComponentRegistry::Register<ServiceOverlays>("ServiceOverlays");
  ComponentRegistry::Register<DebugText>("DebugText");
  ComponentRegistry::Register<Corvel::NoConnectionWindow>("NoConnectionWindow");
  ComponentRegistry::Register<Corvel::HiddenCommand>("HiddenCommand");
  ComponentRegistry::Register<Corvel::DebugMenuBase>("DebugMenuBase");
  ComponentRegistry::Register<Corvel::FpsView>("FpsView");
}
