// The sockets of the system service for the parts of the service layer that live in their own
// components: the ad front, the interstitial pacing, the resolution and quality logic, and the
// overlays the service creates under its canvas (debug menu, FPS view, no-connection window).
//
// Decisions:
// - The ad front is the service's scene field `adService`. The other three are components on
//   the service's own object, picked up when ManualStart begins; a scene without them runs the
//   service layer without that part (no ads, no pacing, the stored resolution kept as it is, no
//   overlays), quietly, as every missing optional object in the game.
// - The service keeps its public state (save record, counters, analytics, tracker) as fields, so
//   a plugged part reads and writes them through the SystemService it is given, and calls
//   Save() itself when it changes the record.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/routine.h"

namespace Corvel {
class AdKeys;
}

namespace Corvel::HyperCasual {

class SystemService;
class Analytics;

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
};

// Interstitial pacing (store review in place of an interstitial, sound around the ad).
class IInterstitialPacing {
 public:
  virtual ~IInterstitialPacing() = default;
  // Ends when an interstitial was shown or skipped; sets the service's LastInterstitialShown,
  // interstitialCount and interstitialTimer as it decides.
  virtual engine::Routine CoTryShowInterstitial(SystemService* systemService, float interval,
                                                std::optional<std::string> placement) = 0;
};

// Resolution and quality.
class IResolutionControl {
 public:
  virtual ~IResolutionControl() = default;
  // Applies the knobs to the render pipeline; returns the effective dpi.
  virtual float ApplyResolution(SystemService* systemService, float dpi, int msaa, bool shadowCascadeEnabled) = 0;
  // One measurement: average frame time in milliseconds.
  virtual void TryChangeResolution(SystemService* systemService, double avgFrameTime, bool downOnly) = 0;
  // The option that copies the opaque colour texture, for the level being started.
  virtual void SetOpaqueTextureThisLevelOnly(SystemService* systemService, bool enabled) = 0;
};

// Overlays under the service canvas.
class IServiceOverlays {
 public:
  virtual ~IServiceOverlays() = default;
  // At the hidden-command step of ManualStart (connect the tap code to the debug menu).
  virtual void ManualStart(SystemService* systemService) = 0;
  // Every frame with the unscaled, capped frame time (the no-connection window's update).
  virtual void ManualUpdate(float deltaTime) = 0;
  // Something is visible: the no-connection window, the debug menu or the FPS text.
  virtual bool AnyVisible() const = 0;
};

}  // namespace Corvel::HyperCasual
