/*
 * Loads and shows interstitial, rewarded and banner ads through the mediation SDK. CoStart stores
 * its collaborators, initialises the SDK and connects the callbacks; after that ManualUpdate runs
 * the load timers and polls for finished loads. A show routine sets playing_ and waits until an
 * SDK callback or the emergency button clears it. The load timers double as state, since special
 * values such as IDLE and LOADED share the variable with the seconds left to the next try.
 */
#include "game/services/ad_service.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "engine/assets/archive.h"
#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/selectable.h"
#include "game/audio_input/sound_manager.h"
#include "game/services/ad_keys.h"
#include "game/services/analytics.h"
#include "game/services/system_service.h"
#include "sdk/network.h"

namespace Corvel::HyperCasual {

// Every SDK callback this component listens to; dropping the record removes them all, and the
// SDK may go first.
struct AdService::Subscriptions {
  std::vector<engine::Connection> held;
  // Kept apart because the first loaded banner ends it on its own.
  engine::Connection bannerLoaded;
};

namespace {

// A missing id and an empty one come out the same, so a single empty() test covers both.
std::string IdOf(const std::optional<std::string>& v) { return v ? *v : std::string(); }

std::string Upper(std::string s) {
  // The inner cast is needed because toupper is undefined for negative char values.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void AdService::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("emergencyNextButtonWaitTime", emergencyNextButtonWaitTime);
  ar.Field("checkLoadStateInterval", checkLoadStateInterval);
  ar.Field("emergencyNextButton", emergencyNextButton);
}

std::string AdService::InterstitialAdUnitId() const { return adKeys ? IdOf(adKeys->InterstitialAdUnitId()) : ""; }
std::string AdService::RewardedAdUnitId() const { return adKeys ? IdOf(adKeys->RewardedAdUnitId()) : ""; }
std::string AdService::BannerAdUnitId() const { return adKeys ? IdOf(adKeys->BannerAdUnitId()) : ""; }

bool AdService::IsChinaCountryCode(const std::string& countryCode) {
  const std::string c = Upper(countryCode);
  // Looks for substrings in the upper-cased text, so "cn", "zh-CN" and "China" all match, and "JP"
  // does not.
  return c.find("CN") != std::string::npos || c.find("CHN") != std::string::npos ||
         c.find("CHINA") != std::string::npos;
}

Analytics* AdService::Front() const {
  // If CoStart was given a service and that reference is now empty, analytics is no longer handed
  // out. If there was no service from the start, the pointer is used as given.
  if (serviceGiven_ && !systemService) return nullptr;
  return analytics;
}

sdk::AdMediation* AdService::Sdk() const {
  engine::World* w = gameObject() ? world() : nullptr;
  return w ? &w->Service<sdk::AdMediation>() : nullptr;
}

void AdService::AddCustomEvent(const std::string& name, const std::string& paramName, const std::string& value) {
  Analytics* a = Front();
  if (!a) return;
  // An empty parameter name means an event without parameters, and the value is then ignored.
  if (paramName.empty())
    a->AddEvent(name);
  else
    a->AddEvent(name, {Analytics::Param(paramName, value)});
}

bool AdService::AnyVisible() const { return emergencyNextButton && emergencyNextButton->gameObject()->activeSelf(); }

void AdService::ShowEmergencyButton(bool show) {
  // Compares first, so SetActive runs only on a real change; CoWaitAd calls this every frame once
  // its wait time is over.
  if (emergencyNextButton && emergencyNextButton->gameObject()->activeSelf() != show)
    emergencyNextButton->gameObject()->SetActive(show);
}

// ---------------------------------------------------------------- start

engine::Routine AdService::CoStart(SystemService* service, Analytics* front, std::shared_ptr<Corvel::AdKeys> keys) {
  // The component may be destroyed while the routine is suspended. This reference then turns
  // empty, so it is tested after a co_await before members are touched.
  engine::Ref<AdService> self(this);
  systemService.Reset(service);
  // Lets Front tell a service that has gone from one that was never given.
  serviceGiven_ = service != nullptr;
  analytics = front;
  adKeys = std::move(keys);
  loadStateCheckTimer = checkLoadStateInterval;
  rewardedLoadTimer = IDLE;
  // On a repeated start the existing listener stays; a second one would handle each click twice.
  if (emergencyNextButton && !emergencyListener_.connected()) {
    emergencyListener_ = emergencyNextButton->onClick.Connect([self] {
      if (self) self->OnClickEmergencyNextButton();
    });
  }
  ShowEmergencyButton(false);

  engine::Routine init = CoInitializeAdSdk();
  co_await init;
  if (!self) co_return;
  // Also reached when the SDK is missing or fails to initialise, because CoInitializeAdSdk logs
  // the error and returns normally.
  ready = true;
}

engine::Routine AdService::CoInitializeAdSdk() {
  engine::Ref<AdService> self(this);
  sdk::AdMediation* ads = Sdk();
  if (!ads) co_return;
  try {
    ads->Initialize();
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
    co_return;
  }
  // There is no time limit here: CoStart does not finish, and ready is not set, until the SDK
  // reports that it is initialised.
  while (!ads->IsInitialized()) {
    co_await engine::NextFrame{};
    if (!self) co_return;
  }
  // An exception in one of these steps skips the ones after it, but start-up still completes.
  try {
    SetupAdSdkCallbacks();
    ProcessAdSdkConfiguration();
    if (systemService && systemService->tracker) systemService->tracker->CheckNewAttStatus();
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

void AdService::SetupAdSdkCallbacks() {
  sdk::AdMediation* ads = Sdk();
  if (!ads) return;
  // Drops the earlier connections, so setting up twice does not deliver each event twice.
  RemoveCallbacks();
  subscriptions_ = std::make_shared<Subscriptions>();
  std::vector<engine::Connection>& held = subscriptions_->held;
  // The handlers capture this reference instead of a bare this, so an event that arrives after the
  // component is gone does nothing.
  engine::Ref<AdService> self(this);
  using Id = const std::string&;
  using Info = const sdk::AdInfo&;
  using Error = const sdk::AdError&;

  const std::string banner = BannerAdUnitId();
  if (!banner.empty()) {
    auto& ev = ads->bannerEvents;
    held.push_back(ev.onRevenuePaid.Connect([self](Id id, Info info) {
      if (self) self->OnBannerRevenuePaid(id, info);
    }));
    held.push_back(ev.onClicked.Connect([self](Id id, Info info) {
      if (self) self->OnBannerClicked(id, info);
    }));
    // Connected before CreateBanner, so even a load that finishes during that call is noticed.
    subscriptions_->bannerLoaded = ev.onLoaded.Connect([self](Id id, Info info) {
      if (self) self->OnFirstBannerLoaded(id, info);
    });
    ads->CreateBanner(banner, sdk::BannerPosition::BottomCenter);
    ads->SetBannerBackgroundColor(banner, engine::Color(0.75f, 0.75f, 0.75f, 0.75f));
  }

  if (!InterstitialAdUnitId().empty()) {
    auto& ev = ads->interstitialEvents;
    held.push_back(ev.onDisplayFailed.Connect([self](Id id, Error e, Info info) {
      if (self) self->OnInterstitialDisplayFailed(id, e, info);
    }));
    held.push_back(ev.onHidden.Connect([self](Id id, Info info) {
      if (self) self->OnInterstitialHidden(id, info);
    }));
    held.push_back(ev.onRevenuePaid.Connect([self](Id id, Info info) {
      if (self) self->OnInterstitialRevenuePaid(id, info);
    }));
    held.push_back(ev.onLoadFailed.Connect([self](Id id, Error e) {
      if (self) self->OnInterstitialLoadFailed(id, e);
    }));
    held.push_back(ev.onClicked.Connect([self](Id id, Info info) {
      if (self) self->OnInterstitialClicked(id, info);
    }));
    // Interstitials are queued straight away, while rewarded ads wait for a call to LoadRewarded.
    interstitialLoadTimer = LOAD_NOW;
  }

  if (!RewardedAdUnitId().empty()) {
    auto& ev = ads->rewardedEvents;
    held.push_back(ev.onDisplayFailed.Connect([self](Id id, Error e, Info info) {
      if (self) self->OnRewardedDisplayFailed(id, e, info);
    }));
    held.push_back(ev.onHidden.Connect([self](Id id, Info info) {
      if (self) self->OnRewardedHidden(id, info);
    }));
    held.push_back(ev.onRevenuePaid.Connect([self](Id id, Info info) {
      if (self) self->OnRewardedRevenuePaid(id, info);
    }));
    held.push_back(ev.onReceivedReward.Connect([self](Id id, const sdk::Reward& r, Info info) {
      if (self) self->OnRewardedReceived(id, r, info);
    }));
    held.push_back(ev.onLoadFailed.Connect([self](Id id, Error e) {
      if (self) self->OnRewardedLoadFailed(id, e);
    }));
    held.push_back(ev.onClicked.Connect([self](Id id, Info info) {
      if (self) self->OnRewardedClicked(id, info);
    }));
  }
}

void AdService::RemoveCallbacks() { subscriptions_.reset(); }

void AdService::ProcessAdSdkConfiguration() {
  sdk::AdMediation* ads = Sdk();
  // Without an SDK the country is unknown and counts as not China.
  isInChina_ = ads && IsChinaCountryCode(ads->CountryCode());
}

void AdService::OnDestroy() {
  RemoveCallbacks();
  emergencyListener_.Disconnect();
}

// ---------------------------------------------------------------- per frame

void AdService::ManualUpdate() {
  if (!ready) return;
  // Real time, so loads and retries go on while the game is paused.
  const float dt = engine::Time::unscaledDeltaTime;

  // 1. A pending rewarded load holds the interstitial countdown back.
  if (IsRewardedQueued()) {
    if (rewardedLoadTimer > 0) {
      rewardedLoadTimer -= dt;
      if (rewardedLoadTimer <= 0) StartRewardedLoad();
    }
  } else if (interstitialLoadTimer > 0 && interstitialLoadTimer < STATE_LIMIT) {
    // Only values between 0 and STATE_LIMIT are seconds left to run; others stay as they are.
    interstitialLoadTimer -= dt;
    if (interstitialLoadTimer <= 0) StartInterstitialLoad();
  }

  // 2.
  loadStateCheckTimer -= dt;
  // No load-finished event is connected for full-screen ads, so these checks are what turns a
  // running load into a loaded one. They run once per interval instead of every frame.
  if (loadStateCheckTimer <= 0) {
    if (IsRewardedLoading()) CheckRewardedReady();
    if (IsInterstitialLoading()) CheckInterstitialReady();
    loadStateCheckTimer = checkLoadStateInterval;
  }

  // 3.
  if (bannerDisableRequested) {
    const std::string banner = BannerAdUnitId();
    if (!banner.empty()) {
      if (sdk::AdMediation* ads = Sdk()) ads->HideBanner(banner);
      // With no banner id the request stays pending.
      bannerDisableRequested = false;
    }
  }
}

void AdService::StartInterstitialLoad() {
  const std::string id = InterstitialAdUnitId();
  if (!sdk::Network::IsReachable()) {
    // Being offline does not build up the back-off: the count restarts at 0, the failure handler
    // raises it to 1, and the next try comes 2 seconds later each time.
    interstitialLoadFailCount = 0;
    OnInterstitialLoadFailed(id, sdk::AdError{sdk::AdErrorCode::NoNetwork, "no internet connection"});
    return;
  }
  if (sdk::AdMediation* ads = Sdk()) ads->LoadInterstitial(id);
  // Zero stops the countdown, until a failure sets a new delay or a ready check marks the ad as
  // loaded.
  interstitialLoadTimer = 0;
}

void AdService::StartRewardedLoad() {
  const std::string id = RewardedAdUnitId();
  if (!sdk::Network::IsReachable()) {
    // Restarting the count keeps the offline retry at 2 seconds here too.
    rewardedLoadFailCount = 0;
    OnRewardedLoadFailed(id, sdk::AdError{sdk::AdErrorCode::NoNetwork, "no internet connection"});
    return;
  }
  engine::Log::Info("LoadRewarded");
  if (sdk::AdMediation* ads = Sdk()) ads->LoadRewardedAd(id);
  rewardedLoadTimer = 0;
}

bool AdService::CheckInterstitialReady() {
  const std::string id = InterstitialAdUnitId();
  sdk::AdMediation* ads = Sdk();
  if (id.empty() || !ads || !ads->IsInterstitialReady(id)) return false;
  // A successful load ends the back-off, so the next failure starts again from the shortest delay.
  interstitialLoadFailCount = 0;
  interstitialLoadTimer = LOADED;
  return true;
}

bool AdService::CheckRewardedReady() {
  const std::string id = RewardedAdUnitId();
  sdk::AdMediation* ads = Sdk();
  if (id.empty() || !ads || !ads->IsRewardedAdReady(id)) return false;
  rewardedLoadFailCount = 0;
  rewardedLoadTimer = LOADED;
  return true;
}

void AdService::LoadRewarded() {
  // A request is dropped while an ad is ready or already loading; otherwise it queues a load for
  // ManualUpdate to start.
  if (RewardedReady() || IsRewardedLoading()) return;
  rewardedLoadTimer = LOAD_NOW;
}

// ---------------------------------------------------------------- showing

engine::Routine AdService::CoShowInterstitial(std::optional<std::string> placement) {
  // Both show routines share playing_, so only one full-screen ad runs at a time. A second call
  // returns here without disturbing the state of the first.
  if (playing_) co_return;
  engine::Ref<AdService> self(this);
  playing_ = false;
  // Stays false unless the ad is hidden normally or the emergency button is pressed, so it tells
  // afterwards whether the ad counts as shown.
  lastAdShown_ = false;
  const std::string id = InterstitialAdUnitId();
  if (!id.empty()) {
    if (InterstitialReady()) {
      // Set before the SDK is asked to show, so a failure reported during that call clears it
      // again and the wait ends at once.
      playing_ = true;
      currentFullScreenAdClicked = false;
      if (sdk::AdMediation* ads = Sdk()) ads->ShowInterstitial(id, placement.value_or(""));
      engine::Routine wait = CoWaitAd();
      co_await wait;
      if (!self) co_return;
    } else {
      // Reported only when an id is configured but no ad is ready; a build without an id stays
      // silent.
      AddCustomEvent("qz_interstitial_not_ready");
    }
  }
  // CoWaitAd may have brought the button up before the ad closed, so it is hidden on the way out.
  ShowEmergencyButton(false);
}

engine::Routine AdService::CoShowRewarded() {
  if (playing_) co_return;
  engine::Ref<AdService> self(this);
  playing_ = false;
  lastAdShown_ = false;
  const std::string id = RewardedAdUnitId();
  if (!id.empty() && RewardedReady()) {
    playing_ = true;
    currentFullScreenAdClicked = false;
    // Has to be reset for each show, because the handlers that end the ad read it to decide
    // whether to load another.
    lastRewardedReceived_ = false;
    if (sdk::AdMediation* ads = Sdk()) ads->ShowRewardedAd(id);
    engine::Routine wait = CoWaitAd();
    co_await wait;
    if (!self) co_return;
  }
  ShowEmergencyButton(false);
}

engine::Routine AdService::CoWaitAd() {
  engine::Ref<AdService> self(this);
  float waited = 0;
  while (true) {
    // Tested before the first suspension, so an ad that has already failed costs no extra frame.
    if (!playing_) {
      // Every ending, including the emergency button, only clears playing_, so this one place
      // resets the audio for all of them.
      ResetAudioDevice();
      co_return;
    }
    waited += engine::Time::unscaledDeltaTime;
    // The total is real time. With a wait time of 10, the button appears in the first frame where
    // the sum reaches 10 seconds and the ad is still open.
    if (waited >= emergencyNextButtonWaitTime) ShowEmergencyButton(true);
    co_await engine::NextFrame{};
    if (!self) co_return;
  }
}

void AdService::OnClickEmergencyNextButton() {
  // Releases CoWaitAd when no closing event has come from the SDK; the ad still counts as shown.
  playing_ = false;
  lastAdShown_ = true;
  ShowEmergencyButton(false);
}

void AdService::ResetAudioDevice() {
  // The sound manager does the reset when there is one. The device is reset directly only as a
  // fallback, and only if it has a context.
  if (systemService && systemService->SoundManager()) {
    systemService->SoundManager()->ResetAudioDevice();
    return;
  }
  if (engine::AudioDevice::hasContext()) engine::AudioDevice::Reset();
}

void AdService::ShowMediationDebugger() {
  if (sdk::AdMediation* ads = Sdk()) ads->ShowMediationDebugger();
}

void AdService::ShowCreativeDebugger() {
  if (sdk::AdMediation* ads = Sdk()) ads->ShowCreativeDebugger();
}

// ---------------------------------------------------------------- callbacks

void AdService::OnInterstitialLoadFailed(const std::string&, const sdk::AdError&) {
  interstitialLoadFailCount += 1;
  // The delay in seconds is 2 to the power of the failure count, so failures 1 and 2 give 2 and 4,
  // until the exponent reaches its cap. The capped delay must stay below STATE_LIMIT, or
  // ManualUpdate would not count it down.
  interstitialLoadTimer = std::pow(2.f, static_cast<float>(std::min(interstitialLoadFailCount, MAX_BACKOFF_EXPONENT)));
  engine::Log::Info(fmt::format("Interstitial Load Failed: {} t={}", interstitialLoadFailCount, interstitialLoadTimer));
}

void AdService::OnRewardedLoadFailed(const std::string&, const sdk::AdError&) {
  rewardedLoadFailCount += 1;
  // The same doubling with a separate count, so failed interstitials do not slow down rewarded
  // retries.
  rewardedLoadTimer = std::pow(2.f, static_cast<float>(std::min(rewardedLoadFailCount, MAX_BACKOFF_EXPONENT)));
  engine::Log::Info(fmt::format("Rewarded Load Failed: {} t={}", rewardedLoadFailCount, rewardedLoadTimer));
}

void AdService::OnInterstitialHidden(const std::string&, const sdk::AdInfo&) {
  playing_ = false;
  lastAdShown_ = true;
  interstitialLoadTimer = LOAD_NOW;
}

// Ends the wait as OnInterstitialHidden does, but leaves lastAdShown_ alone, so the ad is not
// marked as shown.
void AdService::OnInterstitialEnd() {
  playing_ = false;
  interstitialLoadTimer = LOAD_NOW;
}

void AdService::OnInterstitialDisplayFailed(const std::string&, const sdk::AdError&, const sdk::AdInfo&) {
  AddCustomEvent("qz_error", "arg", "AddService.InterstitialDisplayFailed");
  playing_ = false;
  interstitialLoadTimer = LOAD_NOW;
}

void AdService::OnRewardedHidden(const std::string&, const sdk::AdInfo&) {
  playing_ = false;
  lastAdShown_ = true;
  // After a reward the timer goes idle until LoadRewarded asks for another ad; without one, a
  // replacement is queued at once. The choice depends on the reward event arriving before this
  // one.
  rewardedLoadTimer = lastRewardedReceived_ ? IDLE : LOAD_NOW;
}

void AdService::OnRewardedEnd() {
  playing_ = false;
  rewardedLoadTimer = lastRewardedReceived_ ? IDLE : LOAD_NOW;
}

void AdService::OnRewardedDisplayFailed(const std::string&, const sdk::AdError&, const sdk::AdInfo&) {
  AddCustomEvent("qz_error", "arg", "AddService.RewardedDisplayFailed");
  playing_ = false;
  rewardedLoadTimer = lastRewardedReceived_ ? IDLE : LOAD_NOW;
}

void AdService::OnRewardedReceived(const std::string&, const sdk::Reward&, const sdk::AdInfo&) {
  // Only noted here: playing_ stays set, so the wait goes on until the ad closes.
  lastRewardedReceived_ = true;
}

namespace {
void Revenue(Analytics* a, const char* placement, const std::string& adUnitId, const sdk::AdInfo& info) {
  // Written as a negated comparison so that NaN is rejected along with zero and negative amounts.
  if (!a || !(info.revenue > 0)) return;
  a->AddRevenueEvent(placement, info.revenue, info.networkName, adUnitId, info.placement);
}
}  // namespace

void AdService::OnInterstitialRevenuePaid(const std::string& adUnitId, const sdk::AdInfo& info) {
  Revenue(Front(), "interstitial", adUnitId, info);
}

void AdService::OnRewardedRevenuePaid(const std::string& adUnitId, const sdk::AdInfo& info) {
  Revenue(Front(), "rewarded", adUnitId, info);
}

void AdService::OnBannerRevenuePaid(const std::string& adUnitId, const sdk::AdInfo& info) {
  // Paid revenue opens a new click period for the banner: its next click is reported, and repeats
  // after that are dropped until the following payment.
  currentBannerClicked = false;
  Revenue(Front(), "banner", adUnitId, info);
}

void AdService::OnInterstitialClicked(const std::string&, const sdk::AdInfo&) {
  // One click event per ad shown. Both full-screen kinds can share the flag because only one is
  // open at a time, and each show routine clears it.
  if (currentFullScreenAdClicked) return;
  currentFullScreenAdClicked = true;
  AddCustomEvent("qz_ad_click", "placement", "interstitial");
}

void AdService::OnRewardedClicked(const std::string&, const sdk::AdInfo&) {
  if (currentFullScreenAdClicked) return;
  currentFullScreenAdClicked = true;
  AddCustomEvent("qz_ad_click", "placement", "rewarded");
}

void AdService::OnBannerClicked(const std::string&, const sdk::AdInfo&) {
  if (currentBannerClicked) return;
  currentBannerClicked = true;
  AddCustomEvent("qz_ad_click", "placement", "banner");
}

void AdService::OnFirstBannerLoaded(const std::string& adUnitId, const sdk::AdInfo&) {
  sdk::AdMediation* ads = Sdk();
  if (!ads) return;
  ads->ShowBanner(adUnitId);
  // Ends this subscription from inside its own handler, so a later banner load does not call
  // ShowBanner again, for instance after ManualUpdate has hidden the banner.
  if (subscriptions_) subscriptions_->bannerLoaded.Disconnect();
}

}  // namespace Corvel::HyperCasual
