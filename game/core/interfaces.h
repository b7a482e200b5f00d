// The seams between the game core and the service layer: the main system finds implementations
// of these among its own children at start-up (the service, CPI kit and input wrappers), so a
// platform layer can be replaced without touching the game.
//
// Decisions:
// - Properties of the interfaces are const member functions of the same name.
// - IInterstitialPlayer hands back an Awaitable (the game's awaitable wait) that completes
//   after an interstitial was shown or skipped.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "game/core/async.h"

namespace engine {
class PointerEventData;
}

namespace Moldwork {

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

}  // namespace Moldwork

// Outside the framework namespace, as the service layer declares it.
class IInterstitialMetrics {
 public:
  virtual ~IInterstitialMetrics() = default;
  virtual float InterstitialTimer() const = 0;
  virtual int InterstitialCount() const = 0;
  virtual bool InterstitialLastShown() const = 0;
};
