// The CPI test kit: the small long-lived object that owns the attribution tracker wrapper and
// sends the tracker's level and engagement events, so a cost-per-install test build carries
// attribution without the rest of the service layer. The launcher makes sure one exists; the
// browser kit is inert.
//
// Decisions:
// - This engine has one scene per run, so "surviving scene loads" needs nothing: the kit lives
//   as long as the world, and the launcher only adds one when the scene has none.
// - The engagement clock counts once per frame (the frame number guards a second call) with at
//   most 0.05 s per frame, so it runs slower than real time below 20 frames per second. It adds
//   up in double precision: in single precision 600 steps of 0.05 s fall short of 30 s and the
//   event due after one minute at 10 frames per second would come a frame late.
#pragma once

#include <climits>

#include "engine/core/object.h"
#include "game/services/analytics.h"

namespace engine {
class Button;
}

namespace Corvel::HyperCasual {

class CpiTestKit : public engine::Behaviour {
 public:
  static constexpr float MAX_ENGAGEMENT_STEP = 0.05f;

  float engagementEventInterval = 30;
  engine::Ref<TrackerWrapper> tracker;
  bool started = false;
  double time = 0;
  int lastUpdateFrame = INT_MIN;

  // The first call starts the tracker; later calls do nothing.
  void EnsureStarted();
  TrackerWrapper* GetTrackerWrapper();
  void OnLevelStart();
  void OnLevelEnd(bool justLooped);
  // The engagement clock; at most once per frame.
  void ManualUpdate();

  void Update() override { ManualUpdate(); }
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "CpiTestKit"; }
};

// Adds a kit from "Corvel/HyperCasual/Prefabs/CpiTestKit" when the scene has none.
class CpiTestKitLauncher : public engine::Behaviour {
 public:
  static inline const std::string PREFAB_PATH = "Corvel/HyperCasual/Prefabs/CpiTestKit";
  void Start() override;
  const char* TypeName() const override { return "CpiTestKitLauncher"; }
};

// The browser build's kit: the same clock, no tracker, debug buttons that do nothing.
class WebglCpiTestKit : public engine::Behaviour {
 public:
  float _engagementEventInterval = 30;
  engine::Ref<engine::Button> _debugLevelStartButton;
  engine::Ref<engine::Button> _debugLevelEndButton;
  engine::Ref<engine::Button> _debugLevelLoopButton;
  engine::Ref<engine::Button> _debugEngagementButton;
  std::unique_ptr<BrowserAnalyticsWrapper> _browserAnalyticsWrapper;
  double _time = 0;
  int _lastUpdateFrame = INT_MIN;

  void OnLevelStart() {}
  void OnLevelEnd(bool justLooped) {}

  void Awake() override;
  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "WebglCpiTestKit"; }
};

}  // namespace Corvel::HyperCasual
