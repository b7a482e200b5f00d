// The seams between the game core and the libraries above it. The core is the bottom of the
// game's libraries, so whatever it needs from a higher one (the services, the HUD, the A/B test
// units, the touch input, the camera shaker) it reaches through these interfaces, which the
// higher piece implements. The main system finds the service, CPI kit and input wrappers among
// its own children at start-up; the HUD, the A/B manager and the shaker are scene references set
// on it, and the tutorial overlay one set on a playable level. So a platform layer can be
// replaced without touching the game, and a signal goes up the way a scene tree passes it.
//
// Decisions:
// - Properties of the interfaces are const member functions of the same name.
// - IInterstitialPlayer hands back an Awaitable (the game's awaitable wait) that completes
//   after an interstitial was shown or skipped.
// - The HUD interface carries exactly what the level cycle drives on the HUD: its mode per
//   level, the kumite defeat counter, the special-stage banner, the settings window and the
//   load-error panel.
// - A/B test units are found by their interface type (MainSystem::TryGetTestUnit<T>), so a
//   library above the A/B tests may look a concrete unit up the same way.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "game/core/async.h"

namespace engine {
class PointerEventData;
}

namespace Moldwork {

class LevelMasterData;
class MainSystem;

class ISystemSetup {
 public:
  virtual ~ISystemSetup() = default;
  virtual void HandleSetup() = 0;
};

class ISystemLateSetup {
 public:
  virtual ~ISystemLateSetup() = default;
  virtual void HandleLateSetup() = 0;
};

class ISystemGameStart {
 public:
  virtual ~ISystemGameStart() = default;
  virtual void HandleGameStart() = 0;
};

class ISystemGameEnd {
 public:
  virtual ~ISystemGameEnd() = default;
  virtual void HandleGameEnd(bool isJustLooped) = 0;
};

class IInterstitialPlayer {
 public:
  virtual ~IInterstitialPlayer() = default;
  virtual Awaitable CoTryShowInterstitial(float interval) = 0;
};

class ISoundPlayer {
 public:
  virtual ~ISoundPlayer() = default;
  virtual int PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch, float delay,
                     bool useNativeAudio) = 0;
  virtual int PlaySeIfLouder(const std::string& name, float volume, float pitch, bool useNativeAudio) = 0;
  virtual bool SoundEnabled() const = 0;
  virtual void HandleToggleSound() = 0;
  // The music the level on screen asks for ("" for none); the player keeps it looping while
  // sound is on, and silent while it is off.
  virtual void PlayMusic(const std::string& name) {}
};

class IVibrationPlayer {
 public:
  virtual ~IVibrationPlayer() = default;
  virtual void PlayVibration() = 0;
  virtual bool VibrationEnabled() const = 0;
  virtual void HandleToggleVibration() = 0;
};

class IScreenInput {
 public:
  virtual ~IScreenInput() = default;
  virtual bool IsPointerDown() const = 0;
  virtual engine::Vec2 ScreenPosition() const = 0;
  virtual engine::Vec2 NormalizedScreenPosition() const = 0;
  virtual void OnPointerDown(engine::PointerEventData& eventData) = 0;
  virtual void OnPointerUp(engine::PointerEventData& eventData) = 0;
};

// The in-game HUD as the level cycle drives it (UiManager).
class IHud {
 public:
  virtual ~IHud() = default;
  // Level number and restart button of a normal level (num counts from 1).
  virtual void SetNormalUi(MainSystem* main, int num) = 0;
  // Countdown and defeat counter of a kumite level.
  virtual void SetKumiteUi(MainSystem* main) = 0;
  // One more enemy defeated in a kumite level.
  virtual void UpdateEnemyCount() = 0;
  // The enemies still standing in a normal level that has any: shows the counter with that
  // number (0 once the last has died).
  virtual void ShowEnemiesLeft(int left) = 0;
  virtual Task PlayNextSpecialStageBannerAsync(float durationSec, CancellationToken token) = 0;
  virtual void OpenSettingWindow(IVibrationPlayer* vibrationPlayer, ISoundPlayer* soundPlayer) = 0;
  virtual bool IsOpeningSettingWindow() const = 0;
  virtual void ShowLevelLoadError(const std::string& title, const std::string& detail, std::function<void()> retry) = 0;
};

// The instruction overlay of a playable level (TutorialUI): the first touch hides it.
class ITutorialOverlay {
 public:
  virtual ~ITutorialOverlay() = default;
  virtual void HandleTouchStart() = 0;
};

// The main camera's shaker (Shaker), so any library can shake the camera.
class IShaker {
 public:
  virtual ~IShaker() = default;
  virtual void Shake(float duration, float amount) = 0;
};

// An A/B test unit as the core sees it (the units themselves are IAbTestUnit components).
class ITestUnit {
 public:
  virtual ~ITestUnit() = default;
  virtual std::string AssignedCase() const = 0;
};

// The level-table test: the level list of its assigned case, null when it has none.
class ILevelTableUnit : public virtual ITestUnit {
 public:
  virtual std::shared_ptr<LevelMasterData> LevelTable() const = 0;
};

// The kumite test: its case "On" inserts kumite levels.
class IKumiteUnit : public virtual ITestUnit {};

// The electric-colour test: whether the lightning materials take their new colours.
class IElecColorUnit : public virtual ITestUnit {
 public:
  virtual bool UsesNewColors() const = 0;
};

// The lighter-enemies test: while active, levels with two versions of their enemies use the lite one.
class ILiteFragileUnit : public virtual ITestUnit {
 public:
  virtual bool IsLiteActive() const = 0;
};

// The units taking part in the A/B tests, in the scene's order (AbTestManager).
class ITestUnits {
 public:
  virtual ~ITestUnits() = default;
  virtual int UnitCount() const = 0;
  virtual ITestUnit* UnitAt(int index) const = 0;
};

}  // namespace Moldwork

// Outside the framework namespace, as the service layer declares it.
class IInterstitialMetrics {
 public:
  virtual ~IInterstitialMetrics() = default;
  virtual float InterstitialTimer() const = 0;
  virtual int InterstitialCount() const = 0;
  virtual bool InterstitialLastShown() const = 0;
};
