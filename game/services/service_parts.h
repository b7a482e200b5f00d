// The parts of the service layer that live in their own components, and the narrow views of the
// system service each part works with: the ad front, the interstitial pacing, the resolution
// and quality logic, and the overlays the service creates under its canvas (debug menu, FPS
// view, no-connection window).
//
// Decisions:
// - The ad front is the service's scene field `adService`. The other three are components on
//   the service's own object, picked up when ManualStart begins; a scene without them runs the
//   service layer without that part (no ads, no pacing, the stored resolution kept as it is, no
//   overlays), quietly, as every missing optional object in the game.
// - The service calls each part only through its interface here, and a part sees of the service
//   only what its view gives: the pacing a host with the record, the counters it moves and the
//   fronts it uses; the resolution the record, the tuning and the screen, per call. The save
//   record is changed and written through its SaveRecord, never through the service's fields.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/routine.h"

namespace Corvel {
class AdKeys;
class SoundManager;
}  // namespace Corvel

namespace engine {
class Template;
class Transform;
}  // namespace engine

namespace Corvel::HyperCasual {

class SystemService;
class Analytics;
class SaveRecord;
struct ResolutionSettings;

// The ad front (interstitial, rewarded and banner ads, the emergency button).
class IAdService {
 public:
  virtual ~IAdService() = default;
  // Starts the ad SDK; the service's start routine waits for it to end.
  virtual engine::Routine CoStart(SystemService* systemService, Analytics* analytics,
                                  std::shared_ptr<Corvel::AdKeys> adKeys) = 0;
  // Every frame, after the play-time counters.
  virtual void ManualUpdate() = 0;
  // A full-screen ad is on screen: play time, level time and the interstitial timer stop.
  virtual bool Playing() const = 0;
  // Something of the ad front is on the service canvas (the emergency button).
  virtual bool AnyVisible() const = 0;
  // Read once the start routine ended: makes the analytics back end a dummy.
  virtual bool IsInChina() const = 0;
  virtual bool InterstitialReady() const = 0;
  virtual bool RewardedReady() const = 0;
  virtual bool LastRewardedReceived() const = 0;
  // The last full-screen ad was seen (or its emergency button pressed).
  virtual bool LastAdShown() const = 0;
  virtual engine::Routine CoShowInterstitial(std::optional<std::string> placement) = 0;
  virtual engine::Routine CoShowRewarded() = 0;
  virtual void LoadRewarded() = 0;
  virtual void HideBanner() = 0;
  virtual void ShowMediationDebugger() = 0;
  virtual void ShowCreativeDebugger() = 0;
};

// What the pacing reads and changes in the service (the service implements it).
class IPacingHost {
 public:
  virtual ~IPacingHost() = default;
  virtual SaveRecord& Record() = 0;
  virtual int ReviewRequestTimeInSeconds() const = 0;
  virtual float InterstitialTimer() const = 0;
  // An interstitial is about to be tried: the run's attempt count grows.
  virtual void CountInterstitialAttempt() = 0;
  // An interstitial was seen: the timer restarts and LastInterstitialShown holds.
  virtual void MarkInterstitialSeen() = 0;
  virtual Analytics* AnalyticsFront() const = 0;
  virtual Corvel::SoundManager* SoundManager() const = 0;
  virtual IAdService* AdFront() const = 0;
  // Ends at once unless an offline notice is shown; then when it is gone.
  virtual engine::Routine CoWaitForConnection() = 0;
};

// Interstitial pacing (store review in place of an interstitial, sound around the ad).
class IInterstitialPacing {
 public:
  virtual ~IInterstitialPacing() = default;
  // Ends when an interstitial was shown or skipped.
  virtual engine::Routine CoTryShowInterstitial(IPacingHost* host, float interval,
                                                std::optional<std::string> placement) = 0;
  virtual engine::Routine CoShowRewarded(IPacingHost* host) = 0;
  virtual void LoadRewarded(IPacingHost* host) = 0;
};

// The screen as the service read it at start-up.
struct PhysicalScreen {
  int width = 0;
  int height = 0;
  float dpi = 0;
};

// What the resolution logic works on, for one call.
struct ResolutionView {
  SaveRecord& record;
  const ResolutionSettings& settings;
  PhysicalScreen screen;
  float shadowDistanceOverride = 0;
};

// Resolution and quality.
class IResolutionControl {
 public:
  virtual ~IResolutionControl() = default;
  // Applies the knobs to the render pipeline; returns the effective dpi.
  virtual float ApplyResolution(const ResolutionView& view, float dpi, int msaa, bool shadowCascadeEnabled) = 0;
  // One measurement: average frame time in milliseconds.
  virtual void TryChangeResolution(const ResolutionView& view, double avgFrameTime, bool downOnly) = 0;
  virtual void TryApplyResolution(const ResolutionView& view, float newDpi, int newMsaa, bool newShadowCascadeEnabled,
                                  double fps) = 0;
  // The active tier's shadow distance from the override or the cascade setting.
  virtual void UpdateShadowDistance(const ResolutionView& view) = 0;
  // The option that copies the opaque colour texture, for the level being started.
  virtual void SetOpaqueTextureThisLevelOnly(bool enabled) = 0;
};

// Where the overlays are made and whom they show.
struct OverlayPlace {
  SystemService* service = nullptr;
  engine::Transform* parent = nullptr;
  std::shared_ptr<engine::Template> debugMenuPrefab;
};

// Overlays under the service canvas.
class IServiceOverlays {
 public:
  virtual ~IServiceOverlays() = default;
  // At the hidden-command step of ManualStart (connect the tap code to the debug menu).
  virtual void ManualStart(const OverlayPlace& place) = 0;
  // Every frame with the unscaled, capped frame time (the no-connection window's update).
  virtual void ManualUpdate(float deltaTime) = 0;
  // Something is visible: the no-connection window, the debug menu or the FPS text.
  virtual bool AnyVisible() const = 0;
  virtual void ShowDebugMenu() = 0;
  virtual void SetEnableFpsView(bool enabled) = 0;
  virtual void InitNoConnectionWindow(int torrelanceSeconds) = 0;
  // The no-connection window's CoTryShow when the window exists; an empty routine otherwise.
  virtual engine::Routine CoTryShowNoConnection() = 0;
};

}  // namespace Corvel::HyperCasual
