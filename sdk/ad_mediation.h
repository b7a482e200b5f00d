// Stand-in of an ad mediation SDK: initialisation, interstitial, rewarded and banner ads with
// their callbacks, the country code and two debugger screens.
//
// Decisions:
// - Behaviour comes from settings ("ads.*"): initialisation succeeds after a number of frames,
//   never ends, or throws; per format a fill rate (seeded draws, "ads.seed"), a latency, a
//   failure mode (loads fail, or shows fail), a countdown, a revenue per impression and a
//   "never reports closed" switch. Loads while the network is unreachable (sdk::Network) fail
//   with NoNetwork.
// - Everything is asynchronous as on a phone: no callback runs inside the call that caused it.
//   Callbacks are queued and delivered on the main thread by the service's Input-phase hook
//   (after the UI event dispatch, so a close pressed this frame is reported this frame).
//   Time is the world's unscaled time, so ads and game pauses do not interfere.
// - A shown full-screen ad is an overlay drawn by the world's Presenter with a countdown; the
//   close button is enabled when the countdown ends. A rewarded ad grants its reward when the
//   countdown ends. When nobody can press the button (headless, no platform: autoClose), the
//   ad closes by itself at the end of its countdown. With "neverReportsClosed" the overlay goes
//   away but the hidden callback never comes (the game's emergency button is for that).
// - An ad is shown once: after it closes (or fails to show) its unit must load again. A load
//   while the unit is loading or loaded does nothing. An ad unit id belongs to the first format
//   it was used with; it must be 16 lower-case hex digits. Ids never appear in logs or on screen.
// - Banners load at creation and refresh every "refreshSeconds"; each ad that is on screen
//   pays its impression once. One banner is on screen at a time: the last one shown.
// - Initialisation needs the SDK key "sdkKeys.adMediation"; without it Initialize throws.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "sdk/callback.h"
#include "sdk/presenter.h"
#include "sdk/settings.h"

namespace sdk {

namespace detail {
class SdkLog;
}

enum class AdErrorCode : int {
  Unknown = 0,
  NoFill = 1,
  LoadFailed = 2,
  NoNetwork = 3,
  NotInitialized = 4,
  InvalidAdUnitId = 5,
  FullScreenAdAlreadyShowing = 6,
  FullScreenAdNotReady = 7,
  DisplayFailed = 8,
};
std::string_view ToString(AdErrorCode c);

struct AdError {
  AdErrorCode code = AdErrorCode::Unknown;
  std::string message;
};

struct AdInfo {
  std::string adUnitId;
  AdFormat format = AdFormat::Interstitial;
  std::string networkName;
  std::string networkPlacement;
  std::string placement;  // the placement given to Show
  std::string creativeId;
  double revenue = -1;  // USD for this impression; -1 before it is shown
  std::string revenuePrecision = "estimated";
  double latencySeconds = 0;
};

struct Reward {
  std::string label;
  int amount = 0;
};

struct SdkConfiguration {
  std::string countryCode;
};

class AdSdkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FullScreenAdCallbacks {
  Callback<const std::string&, const AdInfo&> onLoaded;
  Callback<const std::string&, const AdError&> onLoadFailed;
  Callback<const std::string&, const AdInfo&> onDisplayed;
  Callback<const std::string&, const AdError&, const AdInfo&> onDisplayFailed;
  Callback<const std::string&, const AdInfo&> onClicked;
  Callback<const std::string&, const AdInfo&> onHidden;
  Callback<const std::string&, const AdInfo&> onRevenuePaid;
};

struct RewardedAdCallbacks : FullScreenAdCallbacks {
  Callback<const std::string&, const Reward&, const AdInfo&> onReceivedReward;
};

struct BannerCallbacks {
  Callback<const std::string&, const AdInfo&> onLoaded;
  Callback<const std::string&, const AdError&> onLoadFailed;
  Callback<const std::string&, const AdInfo&> onClicked;
  Callback<const std::string&, const AdInfo&> onRevenuePaid;
};

class AdMediation final : public engine::WorldService {
 public:
  explicit AdMediation(engine::World& world);
  ~AdMediation() override;

  // Throws AdSdkError when the SDK cannot start (no SDK key, or settings say it fails).
  void Initialize(std::function<void(const SdkConfiguration&)> onInitialized = {});
  bool IsInitialized() const { return initialized_; }
  const SdkConfiguration& configuration() const { return configuration_; }
  // "" until initialised.
  const std::string& CountryCode() const { return configuration_.countryCode; }

  FullScreenAdCallbacks interstitialEvents;
  RewardedAdCallbacks rewardedEvents;
  BannerCallbacks bannerEvents;

  void LoadInterstitial(const std::string& adUnitId);
  bool IsInterstitialReady(const std::string& adUnitId) const;
  void ShowInterstitial(const std::string& adUnitId, const std::string& placement = "");

  void LoadRewardedAd(const std::string& adUnitId);
  bool IsRewardedAdReady(const std::string& adUnitId) const;
  void ShowRewardedAd(const std::string& adUnitId, const std::string& placement = "");

  void CreateBanner(const std::string& adUnitId, BannerPosition position);
  void SetBannerBackgroundColor(const std::string& adUnitId, engine::Color color);
  void ShowBanner(const std::string& adUnitId);
  void HideBanner(const std::string& adUnitId);
  void DestroyBanner(const std::string& adUnitId);

  void ShowMediationDebugger();
  void ShowCreativeDebugger();

  // Full-screen ads close by themselves at the end of their countdown. Default: on when there
  // is no platform or it is headless.
  void SetAutoClose(bool on) { autoClose_ = on; }
  bool autoClose() const { return autoClose_; }

  // What is on screen.
  bool fullScreenAdShowing() const { return showing_.has_value(); }
  bool bannerShown(const std::string& adUnitId) const;
  bool debuggerShown() const { return panelShown_; }

 private:
  enum class UnitState { Idle, Loading, Ready, Showing };
  struct Unit {
    AdFormat format = AdFormat::Interstitial;
    UnitState state = UnitState::Idle;
    double dueAt = 0;
    int loads = 0;
    int index = 0;  // per format, for texts that must not carry the id
    AdInfo info;
  };
  struct Showing {
    std::string adUnitId;
    AdFormat format;
    double startAt = 0;
    double duration = 0;
    bool rewardGiven = false;
    bool neverReportsClosed = false;
    AdInfo info;
  };
  struct Banner {
    BannerPosition position = BannerPosition::BottomCenter;
    engine::Color color{0, 0, 0, 0};
    bool visible = false;
    bool loading = false;
    bool haveAd = false;
    bool impressionPaid = false;
    double dueAt = 0;
    int index = 0;
    AdInfo info;
  };

  void Tick();
  void Queue(std::function<void()> fn) { queue_.push_back(std::move(fn)); }
  const AdUnitBehaviour& BehaviourOf(AdFormat f) const;
  FullScreenAdCallbacks& CallbacksOf(AdFormat f);
  Unit* UnitFor(const std::string& id, AdFormat f, AdError* error);
  void Load(const std::string& id, AdFormat f);
  bool IsReady(const std::string& id, AdFormat f) const;
  void Show(const std::string& id, AdFormat f, const std::string& placement);
  void FinishLoad(const std::string& id, Unit& u);
  void UpdateShowing();
  void CloseFullScreen();
  void ClickFullScreen();
  FullScreenAdView ViewOf(const Showing& s) const;
  bool Draw(AdFormat f, AdError& error);
  AdInfo NewInfo(const std::string& id, AdFormat f);
  void StartBannerLoad(const std::string& id, Banner& b);
  void FinishBannerLoad(const std::string& id, Banner& b);
  void PresentBanners();
  void PayBannerImpression(const std::string& id, Banner& b);
  void ShowPanel(PanelView view);
  Presenter& presenter();

  engine::World& world_;
  std::shared_ptr<const Settings> settings_;
  std::unique_ptr<detail::SdkLog> log_;
  int hook_ = 0;
  bool initializing_ = false, initialized_ = false;
  int initFramesLeft_ = 0;
  std::function<void(const SdkConfiguration&)> onInitialized_;
  SdkConfiguration configuration_;
  bool autoClose_ = true;

  std::map<std::string, Unit> units_;
  std::map<std::string, Banner> banners_;
  std::string bannerOnScreen_;
  std::optional<Showing> showing_;
  std::optional<AdInfo> lastShown_;
  bool panelShown_ = false;
  double panelCloseAt_ = 0;
  int unitCounter_[3] = {0, 0, 0};
  int creativeCounter_ = 0;
  std::mt19937_64 rng_;
  std::vector<std::function<void()>> queue_;
};

}  // namespace sdk
