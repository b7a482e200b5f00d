// The ad front: the only code that talks to the ad mediation SDK. It starts the SDK, keeps an
// interstitial loaded (and a rewarded ad once asked for) on a retry schedule, shows the bottom
// banner, shows full-screen ads on request and waits for them to close, offers an emergency
// button when an ad never reports that it closed, turns revenue, click and failure callbacks
// into analytics events, and tells whether the device is in China.
//
// Decisions:
// - One float timer per full-screen kind encodes its whole load state (loaded above 1e10,
//   queued between 0 and 1e10 counting down, loading at 0, idle at the lowest float); the
//   predicates below are the only readers, so the encoding stays in this file.
// - The state flags (Playing, LastAdShown, LastRewardedReceived, IsInChina) are
//   read through const members of the same name, as every property of the game is.
// - SDK callbacks hold the component by a weak handle and are removed when it is destroyed;
//   the SDK delivers them on the main thread, so no state here is shared with another thread.
// - The analytics front belongs to the system service; when the service that handed it over is
//   gone, events are dropped instead of touching a dead queue.
// - Without a sound manager the audio device is reset through the engine directly.
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/signal.h"
#include "game/services/service_parts.h"
#include "sdk/ad_mediation.h"

namespace engine {
class Button;
}

namespace Corvel::HyperCasual {

class SystemService;
class Analytics;

class AdService : public engine::Behaviour, public IAdService {
 public:
  // Load-timer states.
  static constexpr float LOADED = std::numeric_limits<float>::max();
  static constexpr float IDLE = std::numeric_limits<float>::lowest();
  static constexpr float STATE_LIMIT = 1e10f;
  static constexpr float LOAD_NOW = 0.001f;
  // Back-off: 2^min(failures, 6) seconds.
  static constexpr int MAX_BACKOFF_EXPONENT = 6;

  // Set in the scene.
  float emergencyNextButtonWaitTime = 5;
  float checkLoadStateInterval = 1;
  engine::Ref<engine::Button> emergencyNextButton;

  // Run time.
  engine::Ref<SystemService> systemService;
  Analytics* analytics = nullptr;
  std::shared_ptr<Corvel::AdKeys> adKeys;
  bool ready = false;
  int interstitialLoadFailCount = 0;
  int rewardedLoadFailCount = 0;
  float interstitialLoadTimer = 0;
  float rewardedLoadTimer = 0;
  float loadStateCheckTimer = 0;
  bool bannerDisableRequested = false;
  bool currentBannerClicked = false;
  bool currentFullScreenAdClicked = false;

  // ---------------------------------------------------------------- IAdService
  engine::Routine CoStart(SystemService* systemService, Analytics* analytics,
                          std::shared_ptr<Corvel::AdKeys> adKeys) override;
  void ManualUpdate() override;
  bool Playing() const override { return playing_; }
  bool AnyVisible() const override;
  bool IsInChina() const override { return isInChina_; }
  bool InterstitialReady() const override { return interstitialLoadTimer > STATE_LIMIT; }
  bool RewardedReady() const override { return rewardedLoadTimer > STATE_LIMIT; }
  bool LastRewardedReceived() const override { return lastRewardedReceived_; }

  bool LastAdShown() const override { return lastAdShown_; }
  bool IsInterstitialQueued() const {
    return -STATE_LIMIT < interstitialLoadTimer && interstitialLoadTimer < STATE_LIMIT;
  }
  bool IsRewardedQueued() const { return -STATE_LIMIT < rewardedLoadTimer && rewardedLoadTimer < STATE_LIMIT; }
  bool IsInterstitialLoading() const { return -STATE_LIMIT < interstitialLoadTimer && interstitialLoadTimer <= 0; }
  bool IsRewardedLoading() const { return -STATE_LIMIT < rewardedLoadTimer && rewardedLoadTimer <= 0; }

  // ---------------------------------------------------------------- requests
  engine::Routine CoShowInterstitial(std::optional<std::string> placement) override;
  engine::Routine CoShowRewarded() override;
  void LoadRewarded() override;
  void HideBanner() override { bannerDisableRequested = true; }
  void ShowMediationDebugger() override;
  void ShowCreativeDebugger() override;
  void ResetAudioDevice();
  void OnClickEmergencyNextButton();

  // ---------------------------------------------------------------- SDK callbacks
  void OnInterstitialLoadFailed(const std::string& adUnitId, const sdk::AdError& error);
  void OnInterstitialDisplayFailed(const std::string& adUnitId, const sdk::AdError& error, const sdk::AdInfo& info);
  void OnInterstitialHidden(const std::string& adUnitId, const sdk::AdInfo& info);
  void OnInterstitialRevenuePaid(const std::string& adUnitId, const sdk::AdInfo& info);
  void OnInterstitialClicked(const std::string& adUnitId, const sdk::AdInfo& info);
  void OnRewardedLoadFailed(const std::string& adUnitId, const sdk::AdError& error);
  void OnRewardedDisplayFailed(const std::string& adUnitId, const sdk::AdError& error, const sdk::AdInfo& info);
  void OnRewardedHidden(const std::string& adUnitId, const sdk::AdInfo& info);
  void OnRewardedRevenuePaid(const std::string& adUnitId, const sdk::AdInfo& info);
  void OnRewardedClicked(const std::string& adUnitId, const sdk::AdInfo& info);
  void OnRewardedReceived(const std::string& adUnitId, const sdk::Reward& reward, const sdk::AdInfo& info);
  void OnBannerRevenuePaid(const std::string& adUnitId, const sdk::AdInfo& info);
  void OnBannerClicked(const std::string& adUnitId, const sdk::AdInfo& info);
  void OnFirstBannerLoaded(const std::string& adUnitId, const sdk::AdInfo& info);
  // The state changes of the hidden callbacks without LastAdShown; nothing calls them.
  void OnInterstitialEnd();
  void OnRewardedEnd();

  // The three ids ("" when the key set has none, which switches that kind off).
  std::string InterstitialAdUnitId() const;
  std::string RewardedAdUnitId() const;
  std::string BannerAdUnitId() const;
  // "CN", "CHN" or "CHINA" inside the upper-cased country code.
  static bool IsChinaCountryCode(const std::string& countryCode);

  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "AdService"; }

 private:
  engine::Routine CoInitializeAdSdk();
  engine::Routine CoWaitAd();
  void SetupAdSdkCallbacks();
  void ProcessAdSdkConfiguration();
  void StartInterstitialLoad();
  void StartRewardedLoad();
  bool CheckInterstitialReady();
  bool CheckRewardedReady();
  void ShowEmergencyButton(bool show);
  void RemoveCallbacks();
  void AddCustomEvent(const std::string& name, const std::string& paramName = {}, const std::string& value = {});
  Analytics* Front() const;
  sdk::AdMediation* Sdk() const;

  bool playing_ = false;
  bool lastAdShown_ = false;
  bool lastRewardedReceived_ = false;
  bool isInChina_ = false;
  bool serviceGiven_ = false;
  engine::Connection emergencyListener_;
  struct Subscriptions;
  std::shared_ptr<Subscriptions> subscriptions_;
};

}  // namespace Corvel::HyperCasual
