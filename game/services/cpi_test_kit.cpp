/*
 * Starts the attribution tracker on first need and turns frame time into regular engagement
 * events. GetTrackerWrapper and both level hooks go through EnsureStarted, so the tracker has been
 * started before it is handed out or told of a level. ManualUpdate runs a separate clock that only
 * decides when an engagement event is due. The launcher supplies a kit from the prefab if its
 * world holds none, while the browser kit keeps the same clock and sends nothing.
 */
#include "game/services/cpi_test_kit.h"

#include <algorithm>

#include "engine/assets/archive.h"
#include "engine/assets/template.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/selectable.h"

namespace Corvel::HyperCasual {

void CpiTestKit::EnsureStarted() {
  if (started) return;
  // Set before the call, so a ManualStart that leads back into the kit cannot start the tracker a
  // second time.
  started = true;
  if (tracker) tracker->ManualStart();
}

TrackerWrapper* CpiTestKit::GetTrackerWrapper() {
  EnsureStarted();
  return tracker.get();
}

void CpiTestKit::OnLevelStart() {
  EnsureStarted();
  if (tracker) tracker->OnLevelStart();
}

void CpiTestKit::OnLevelEnd(bool justLooped) {
  EnsureStarted();
  if (tracker) tracker->OnLevelEnd(justLooped);
}

void CpiTestKit::ManualUpdate() {
  const int frame = static_cast<int>(engine::Time::frameCount);
  if (frame == lastUpdateFrame) return;
  lastUpdateFrame = frame;
  time += std::min(engine::Time::unscaledDeltaTime, MAX_ENGAGEMENT_STEP);
  if (time >= engagementEventInterval) {
    if (tracker) tracker->OnUpdateEngagement();
    // Subtracting instead of zeroing keeps the overshoot: at 30.02 s the event goes out and 0.02 s
    // already counts towards the next one.
    time -= engagementEventInterval;
  }
}

void CpiTestKit::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("engagementEventInterval", engagementEventInterval);
  ar.Field("tracker", tracker);
}

void CpiTestKitLauncher::Start() {
  if (world()->FindObjectOfType<CpiTestKit>()) return;
  engine::InstantiatePath(PREFAB_PATH);
}

void WebglCpiTestKit::Awake() {
  _browserAnalyticsWrapper = std::make_unique<BrowserAnalyticsWrapper>();
  for (auto* b : {&_debugLevelStartButton, &_debugLevelEndButton, &_debugLevelLoopButton, &_debugEngagementButton})
    if (*b) (*b)->onClick.AddListener([] {});
}

void WebglCpiTestKit::Update() {
  const int frame = static_cast<int>(engine::Time::frameCount);
  if (frame == _lastUpdateFrame) return;
  _lastUpdateFrame = frame;
  _time += std::min(engine::Time::unscaledDeltaTime, CpiTestKit::MAX_ENGAGEMENT_STEP);
  if (_time >= _engagementEventInterval) _time -= _engagementEventInterval;
}

void WebglCpiTestKit::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("_engagementEventInterval", _engagementEventInterval);
  ar.Field("_debugLevelStartButton", _debugLevelStartButton);
  ar.Field("_debugLevelEndButton", _debugLevelEndButton);
  ar.Field("_debugLevelLoopButton", _debugLevelLoopButton);
  ar.Field("_debugEngagementButton", _debugEngagementButton);
}

}  // namespace Corvel::HyperCasual
