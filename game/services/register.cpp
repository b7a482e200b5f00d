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
  ComponentRegistry::Register<AdService>("AdService");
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
  RegisterVibratorComponents();
  Moldwork::RegisterLevelFileWatchComponents();
  Corvel::AdKeys::RegisterDerivative<AdKeysCpiTest>();
}
