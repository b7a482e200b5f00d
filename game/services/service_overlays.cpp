/*
 * Keeps each overlay behind a reference that may be empty, so updating, hiding or querying one
 * that was never made does nothing. ManualStart has to come first, since it stores the service,
 * parent and prefab with which the later calls create and show the overlays.
 */
#include "game/services/service_overlays.h"

#include "engine/assets/archive.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "game/services/debug_menu.h"
#include "game/services/no_connection.h"
#include "game/services/system_service.h"

namespace Corvel::HyperCasual {

void ServiceOverlays::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("hiddenCommand", hiddenCommand);
}

void ServiceOverlays::ManualStart(const OverlayPlace& place) {
  systemService.Reset(place.service);
  parent.Reset(place.parent);
  debugMenuPrefab = place.debugMenuPrefab;
  if (hiddenCommand) {
    // The callback holds a reference and tests it before use, instead of capturing a bare this.
    engine::Ref<ServiceOverlays> self(this);
    hiddenCommand->onMatch = [self] {
      if (self) self->ShowDebugMenu();
    };
  }
}

void ServiceOverlays::OnDestroy() {
  // The command is a separate object set in the scene, so the callback into this component is
  // taken back here.
  if (hiddenCommand) hiddenCommand->onMatch = nullptr;
}

void ServiceOverlays::ManualUpdate(float deltaTime) {
  if (noConnectionWindow) noConnectionWindow->ManualUpdate(deltaTime);
}

bool ServiceOverlays::AnyVisible() const {
  return (noConnectionWindow && noConnectionWindow->Visible()) || (debugMenu && debugMenu->Visible()) ||
         (fpsView && fpsView->Visible());
}

void ServiceOverlays::ShowDebugMenu() {
  if (!systemService) return;
  if (!debugMenu) {
    if (!debugMenuPrefab) {
      engine::Log::Warning("SystemService: no debugMenuPrefab; the debug menu cannot open");
      return;
    }
    engine::GameObject* go = engine::Instantiate(debugMenuPrefab, parent.get());
    debugMenu.Reset(go ? go->GetComponentInChildren<Corvel::DebugMenuBase>(true) : nullptr);
    if (!debugMenu) return;
    // Runs once, right after creation; later openings go straight to Show().
    debugMenu->ManualStart(systemService.get());
  }
  debugMenu->Show();
}

void ServiceOverlays::SetEnableFpsView(bool enabled) {
  if (enabled) {
    if (!fpsView) {
      engine::GameObject* go = engine::InstantiatePath(Corvel::FpsView::RESOURCE_PATH, parent.get());
      fpsView.Reset(go ? go->GetComponentInChildren<Corvel::FpsView>(true) : nullptr);
      if (!fpsView) return;
    }
    fpsView->Show(systemService.get());
  } else if (fpsView) {
    // Hiding keeps the view for the next enable, and disabling before the first enable creates
    // nothing.
    fpsView->Hide();
  }
}

void ServiceOverlays::InitNoConnectionWindow(int torrelanceSeconds) {
  if (!noConnectionWindow) noConnectionWindow.Reset(Corvel::NoConnectionWindow::Instantiate(parent.get()));
  // Runs on every call, so a second call with another number of seconds hands it to the existing
  // window.
  if (noConnectionWindow) noConnectionWindow->ManualStart(torrelanceSeconds);
}

engine::Routine ServiceOverlays::CoTryShowNoConnection() {
  if (!noConnectionWindow) return engine::Routine();
  return noConnectionWindow->CoTryShow();
}

}  // namespace Corvel::HyperCasual
