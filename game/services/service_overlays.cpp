#include "game/services/service_overlays.h"

#include "engine/assets/archive.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "game/services/ad_service.h"
#include "game/services/debug_menu.h"
#include "game/services/interstitial_pacing.h"
#include "game/services/no_connection.h"
#include "game/services/system_service.h"

namespace Corvel::HyperCasual {

void ServiceOverlays::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("hiddenCommand", hiddenCommand);
}

void ServiceOverlays::ManualStart(SystemService* s) {
  systemService.Reset(s);
  if (hiddenCommand) {
    engine::Ref<ServiceOverlays> self(this);
    hiddenCommand->onMatch = [self] {
      if (self) self->ShowDebugMenu();
    };
  }
}

void ServiceOverlays::OnDestroy() {
  if (hiddenCommand) hiddenCommand->onMatch = nullptr;
}

void ServiceOverlays::ManualUpdate(float deltaTime) {
  if (noConnectionWindow) noConnectionWindow->ManualUpdate(deltaTime);
}

bool ServiceOverlays::AnyVisible() const {
  return (noConnectionWindow && noConnectionWindow->Visible()) || (debugMenu && debugMenu->Visible()) ||
         (fpsView && fpsView->Visible());
}

AdService* ServiceOverlays::Ads() const {
  return systemService ? InterstitialPacing::AdServiceOf(*systemService) : nullptr;
}

void ServiceOverlays::ShowDebugMenu() {
  if (!systemService) return;
  if (!debugMenu) {
    if (!systemService->debugMenuPrefab) {
      engine::Log::Warning("SystemService: no debugMenuPrefab; the debug menu cannot open");
      return;
    }
    engine::GameObject* go = engine::Instantiate(systemService->debugMenuPrefab, systemService->canvasTransform.get());
    debugMenu.Reset(go ? go->GetComponentInChildren<Corvel::DebugMenuBase>(true) : nullptr);
    if (!debugMenu) return;
    debugMenu->ManualStart(systemService.get());
  }
  debugMenu->Show();
}

void ServiceOverlays::SetEnableFpsView(bool enabled) {
  if (enabled) {
    if (!fpsView) {
      engine::GameObject* go = engine::InstantiatePath(Corvel::FpsView::RESOURCE_PATH,
                                                       systemService ? systemService->canvasTransform.get() : nullptr);
      fpsView.Reset(go ? go->GetComponentInChildren<Corvel::FpsView>(true) : nullptr);
      if (!fpsView) return;
    }
    fpsView->Show(systemService.get());
  } else if (fpsView) {
    fpsView->Hide();
  }
}

void ServiceOverlays::InitNoConnectionWindow(int torrelanceSeconds) {
  if (!noConnectionWindow)
    noConnectionWindow.Reset(
        Corvel::NoConnectionWindow::Instantiate(systemService ? systemService->canvasTransform.get() : nullptr));
  if (noConnectionWindow) noConnectionWindow->ManualStart(torrelanceSeconds);
}

void ServiceOverlays::ShowMediationDebugger() {
  if (AdService* a = Ads()) a->ShowMediationDebugger();
}

void ServiceOverlays::ShowCreativeDebugger() {
  if (AdService* a = Ads()) a->ShowCreativeDebugger();
}

void ServiceOverlays::RequestInAppReviewForDebug() {
  Corvel::StoreReview::RequestReview(systemService ? static_cast<engine::Behaviour*>(systemService.get()) : this,
                                     nullptr);
}

void ServiceOverlays::HideBanner() {
  if (AdService* a = Ads()) a->HideBanner();
}

}  // namespace Corvel::HyperCasual
