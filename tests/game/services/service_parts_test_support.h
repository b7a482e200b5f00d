// Set-up of the tests of the service layer's plugged parts: the service objects
// (services_test_support.h) plus, laid out as the scene carries them, the ad front with its
// emergency button, the pacing, the resolution control with three quality tiers, and the
// overlays with the tap-code raycaster on the service canvas. Ads load and close quickly
// (QuickAds; headless ads close by themselves at the end of their countdown).
#pragma once

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/render/quality.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"
#include "sdk/ad_mediation.h"
#include "services_test_support.h"

namespace servicepartstest {

using namespace servicestest;
using Corvel::HyperCasual::AdService;
using Corvel::HyperCasual::InterstitialPacing;
using Corvel::HyperCasual::ResolutionControl;
using Corvel::HyperCasual::ServiceOverlays;

// Three tiers told apart by their shadow-map resolution, as the scene gives them.
inline std::vector<engine::QualityTier> TestTiers() {
  return {{"Low", 1024, 1, 1, 64.f, 1.f, true},
          {"Medium", 2048, 2, 1, 64.f, 1.f, true},
          {"High", 4096, 4, 2, 256.f, 1.f, true}};
}

struct PartsScene : ServiceScene {
  AdService* ads = nullptr;
  InterstitialPacing* pacing = nullptr;
  ResolutionControl* resolution = nullptr;
  ServiceOverlays* overlays = nullptr;
  Corvel::HiddenCommand* hidden = nullptr;
  engine::Button* emergency = nullptr;
  engine::Canvas* canvas = nullptr;
  engine::GameObject* levelButtons = nullptr;

  void Build(engine::World& w, engine::Transform* parent = nullptr, bool withSound = false) {
    ServiceScene::Build(w, parent, withSound);
    engine::GameObject* serviceObject = service->gameObject();
    engine::GameObject* canvasObject = w.CreateObject("ServiceCanvas", serviceObject->transform());
    canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->sortingOrder = 100;
    canvasObject->AddComponent<engine::CanvasScaler>();
    canvasObject->AddComponent<engine::GraphicRaycaster>();
    service->canvas.Reset(canvas);
    service->canvasTransform.Reset(canvasObject->transform());

    levelButtons = w.CreateObject("LevelButtons", canvasObject->transform());
    service->levelButtonsRoot.Reset(levelButtons);

    engine::GameObject* emergencyObject =
        engine::InstantiatePath("Corvel/Prefabs/EmergencyNextButton", canvasObject->transform());
    emergency = emergencyObject ? emergencyObject->GetComponent<engine::Button>() : nullptr;
    engine::GameObject* hiddenObject =
        engine::InstantiatePath("Corvel/Prefabs/HiddenCommand", canvasObject->transform());
    hidden = hiddenObject ? hiddenObject->GetComponent<Corvel::HiddenCommand>() : nullptr;

    ads = serviceObject->AddComponent<AdService>();
    ads->emergencyNextButton.Reset(emergency);
    service->adService.Reset(ads);
    pacing = serviceObject->AddComponent<InterstitialPacing>();
    resolution = serviceObject->AddComponent<ResolutionControl>();
    overlays = serviceObject->AddComponent<ServiceOverlays>();
    overlays->hiddenCommand.Reset(hidden);
    service->resolutionSettings.urpAssets = TestTiers();
    service->debugMenuPrefab = engine::Resources::Load<engine::Template>("Corvel/Prefabs/DebugMenu");
  }
};

class ServicePartsTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    engine::QualitySettings::ResetDefaults();
    WriteSettings(BaseSettings(QuickAds()));
  }
  void TearDown() override {
    h.reset();
    engine::QualitySettings::ResetDefaults();
    sdk::Network::SetDebugOverride(std::nullopt);
    ServicesTest::TearDown();
  }

  // The service layer of a fresh scene, started as the main system's set-up starts it.
  PartsScene Start(bool withSound = false) {
    if (!h) MakeHarness();
    PartsScene s;
    s.Build(h->world(), nullptr, withSound);
    s.wrapper->HandleSetup();
    return s;
  }
  // Frames until the ad SDK has started and the first interstitial is loaded.
  bool StepUntilInterstitialReady(const PartsScene& s, int maxFrames = 300) {
    return h->StepUntil([&] { return s.ads->ready && s.ads->InterstitialReady(); }, maxFrames);
  }
  // Runs the service's interstitial routine the way the game end does, to its end.
  bool RunInterstitial(const PartsScene& s, float interval, int maxFrames = 600) {
    Moldwork::Awaitable a = s.wrapper->CoTryShowInterstitial(interval);
    if (a->IsCompleted) return true;
    return h->StepUntil([&] { return a->IsCompleted; }, maxFrames);
  }
  sdk::AdMediation& Sdk() { return h->world().Service<sdk::AdMediation>(); }
  int CountEvents(const std::string& name) const {
    int n = 0;
    for (auto& e : Events(AnalyticsLines())) n += e["name"] == name;
    return n;
  }
  // Events still queued plus those already written.
  int QueuedOrSent(const SystemService* s, const std::string& name) const {
    return Queued(s, name) + CountEvents(name);
  }
};

}  // namespace servicepartstest
