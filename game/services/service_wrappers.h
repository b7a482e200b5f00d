// The wrappers through which the game core reaches the service layer: the main system finds
// them among its children and talks only to the player interfaces they implement, so replacing
// a wrapper replaces a platform layer without touching the game.
//
// Decisions:
// - They live in the framework namespace beside the input wrapper.
// - The sound and vibration members need the service; without one they answer as "off" (-1,
//   false, nothing played) instead of failing, since HandleSetup has already stopped the
//   start-up with an error in that case.
// - The interstitial routine runs through Promise::GetAwaiter on the game's coroutine host and
//   is cancelled when the wrapper is destroyed.
#pragma once

#include "engine/core/object.h"
#include "game/core/async.h"
#include "game/core/interfaces.h"

class AbTestManager;

namespace Corvel::HyperCasual {
class SystemService;
class CpiTestKit;
}  // namespace Corvel::HyperCasual

namespace Moldwork {

class SystemServiceWrapper : public engine::Behaviour,
                             public ISystemSetup,
                             public ISystemGameStart,
                             public ISystemGameEnd,
                             public IInterstitialPlayer,
                             public ISoundPlayer,
                             public IInterstitialMetrics,
                             public IVibrationPlayer {
 public:
  engine::Ref<Corvel::HyperCasual::SystemService> systemService;
  engine::Ref<Corvel::HyperCasual::CpiTestKit> cpiTestKit;
  engine::Ref<AbTestManager> abTestManager;

  void HandleSetup() override;
  void HandleGameStart() override;
  void HandleGameEnd(bool isJustLooped) override;
  Awaitable CoTryShowInterstitial(float interval) override;
  int PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch, float delay,
             bool useNativeAudio) override;
  int PlaySeIfLouder(const std::string& name, float volume, float pitch, bool useNativeAudio) override;
  bool SoundEnabled() const override;
  void HandleToggleSound() override;
  void PlayMusic(const std::string& name) override;
  float InterstitialTimer() const override;
  int InterstitialCount() const override;
  bool InterstitialLastShown() const override;
  void PlayVibration() override;
  bool VibrationEnabled() const override;
  void HandleToggleVibration() override;

  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "SystemServiceWrapper"; }

 private:
  CancellationTokenSource destroyCts_;
};

class CpiTestKitWrapper : public engine::Behaviour, public ISystemGameStart, public ISystemGameEnd {
 public:
  engine::Ref<Corvel::HyperCasual::CpiTestKit> cpiTestKit;

  void HandleGameStart() override;
  void HandleGameEnd(bool isJustLooped) override;

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "CpiTestKitWrapper"; }
};

// Start-up configuration errors of the wrappers ("[<object>] ...が見つかりません。").
class ServiceSetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Moldwork
