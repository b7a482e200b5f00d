// What the system service shows under its canvas besides ads: the debug menu behind the hidden
// tap code, the FPS view, and the offline notice; plus the debug entry points the menu calls
// (the ad SDK's debugger screens, the review prompt, the banner switch).
//
// Decisions:
// - One component on the service's object owns the three overlays; each is created on first
//   use under the service's canvasTransform and lives until the scene ends. The debug menu
//   comes from the service's debugMenuPrefab, the FPS view and the notice from their resources.
// - The service canvas is switched on while one of the overlays is visible (AnyVisible), not
//   merely while it exists, so a hidden menu costs nothing.
// - The overlays get where to live and whom to show (OverlayPlace) once, at ManualStart; the
//   debug menu and the FPS view are handed the service itself, whose read-only state and debug
//   entry points they show and call.
#pragma once

#include "engine/core/object.h"
#include "game/services/service_parts.h"

namespace Corvel {
class DebugMenuBase;
class FpsView;
class HiddenCommand;
class NoConnectionWindow;
}  // namespace Corvel

namespace Corvel::HyperCasual {

class ServiceOverlays : public engine::Behaviour, public IServiceOverlays {
 public:
  // Set in the scene.
  engine::Ref<Corvel::HiddenCommand> hiddenCommand;

  // Run time.
  engine::Ref<SystemService> systemService;
  engine::Ref<engine::Transform> parent;
  std::shared_ptr<engine::Template> debugMenuPrefab;
  engine::Ref<Corvel::DebugMenuBase> debugMenu;
  engine::Ref<Corvel::FpsView> fpsView;
  engine::Ref<Corvel::NoConnectionWindow> noConnectionWindow;

  void ManualStart(const OverlayPlace& place) override;
  void ManualUpdate(float deltaTime) override;
  bool AnyVisible() const override;
  void ShowDebugMenu() override;
  void SetEnableFpsView(bool enabled) override;
  void InitNoConnectionWindow(int torrelanceSeconds) override;
  engine::Routine CoTryShowNoConnection() override;

  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "ServiceOverlays"; }
};

}  // namespace Corvel::HyperCasual
