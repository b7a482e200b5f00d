/*
 * Simulates an ad SDK inside the game: loads, fills, countdowns, rewards and revenue follow the
 * settings and a seeded random generator. Public calls mostly change the state of a unit or banner
 * and set a due time; Tick, hooked into the input phase, moves that state on when the time comes.
 * Results reach the game through queue_, which Tick empties as its last step, so the event
 * callbacks never run inside the call that caused them. Initialize must have finished before
 * loads, shows and banners are accepted, and a full-screen unit must be loaded again for each
 * show. What is on screen is drawn by the presenter from view structs built here.
 */
#include "sdk/ad_mediation.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/platform/platform.h"
#include "sdk/internal/support.h"
#include "sdk/network.h"

namespace sdk {

namespace {

// Accepts exactly 16 lower-case hex digits: "0123456789abcdef" passes, the same text with a
// capital "A" does not.
bool IsAdUnitId(const std::string& id) {
  if (id.size() != 16) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

const char* FailureName(AdFailureMode m) {
  switch (m) {
    case AdFailureMode::None:
      return "none";
    case AdFailureMode::Load:
      return "every load fails";
    case AdFailureMode::Display:
      return "every show fails";
  }
  // Reached only by a value outside the enumerators; the ToString functions end the same way with
  // a default name.
  return "none";
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string_view ToString(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial:
      return "Interstitial";
    case AdFormat::Rewarded:
      return "Rewarded";
    case AdFormat::Banner:
      return "Banner";
  }
  return "Interstitial";
}

std::string_view ToString(AdErrorCode c) {
  switch (c) {
    case AdErrorCode::Unknown:
      return "Unknown";
    case AdErrorCode::NoFill:
      return "NoFill";
    case AdErrorCode::LoadFailed:
      return "LoadFailed";
    case AdErrorCode::NoNetwork:
      return "NoNetwork";
    case AdErrorCode::NotInitialized:
      return "NotInitialized";
    case AdErrorCode::DisplayFailed:
      return "DisplayFailed";
    case AdErrorCode::InvalidAdUnitId:
      return "InvalidAdUnitId";
    case AdErrorCode::FullScreenAdAlreadyShowing:
      return "FullScreenAdAlreadyShowing";
    case AdErrorCode::FullScreenAdNotReady:
      return "FullScreenAdNotReady";
  }
  return "Unknown";
}

// settings_ has to be declared before log_ and rng_ in the class, because members are initialised
// in declaration order and both read it. A fixed seed repeats the same series of fill results for
// the same order of loads.
AdMediation::AdMediation(engine::World& world)
    : world_(world),
      settings_(Settings::Shared()),
      log_(std::make_unique<detail::SdkLog>("ads", settings_)),
      rng_(settings_->ads().seed) {
  engine::Platform* p = engine::Platform::Current();
  // Without a platform, or with a headless one, nobody can press a close button, so ads and
  // debugger panels close by themselves.
  autoClose_ = !p || p->headless();
  hook_ = world_.AddHook(engine::Phase::Input, 1000, [this] { Tick(); });
}

// The hook's lambda holds this, so it must not outlive the object.
AdMediation::~AdMediation() { world_.RemoveHook(hook_); }

Presenter& AdMediation::presenter() { return world_.Service<PresenterHost>().presenter(); }

const AdUnitBehaviour& AdMediation::BehaviourOf(AdFormat f) const {
  const AdSettings& a = settings_->ads();
  return f == AdFormat::Interstitial ? a.interstitial : f == AdFormat::Rewarded ? a.rewarded : a.banner;
}

// Meant for the two full-screen formats; anything but Rewarded gets the interstitial events. The
// reference points at a member of this object, which is why queued lambdas can capture it while
// they copy everything else.
FullScreenAdCallbacks& AdMediation::CallbacksOf(AdFormat f) {
  return f == AdFormat::Rewarded ? static_cast<FullScreenAdCallbacks&>(rewardedEvents) : interstitialEvents;
}

// ---- initialisation ----

void AdMediation::Initialize(std::function<void(const SdkConfiguration&)> onInitialized) {
  if (initializing_ || initialized_) {
    log_->Info("Initialize called again; ignored");
    return;
  }
  // Both throws come before any state is changed, so a failed call leaves the object uninitialised
  // and Initialize can be called again.
  if (!settings_->sdkKey("adMediation") || settings_->sdkKey("adMediation")->empty())
    throw AdSdkError("ad SDK: no SDK key in the settings (sdkKeys.adMediation)");
  const AdSettings& a = settings_->ads();
  if (a.initMode == AdInitMode::Fail)
    throw AdSdkError("ad SDK: initialisation failed (settings ads.initialize.mode is \"fail\")");
  initializing_ = true;
  initFramesLeft_ = a.initFrames;
  onInitialized_ = std::move(onInitialized);
  // In this mode initializing_ stays true for good: Tick does not count the frames down, and later
  // Initialize calls are ignored.
  if (a.initMode == AdInitMode::Never)
    log_->Info("initialising (settings: it never finishes)");
  else
    log_->Info(fmt::format("initialising ({} frames)", a.initFrames));
}

// ---- full-screen ads ----

AdMediation::Unit* AdMediation::UnitFor(const std::string& id, AdFormat f, AdError* error) {
  // The first use of an id, by a load or a show, creates its unit and binds it to that format.
  // Using the id later with the other format is an error, and *error is written only when null is
  // returned.
  if (!IsAdUnitId(id)) {
    *error = {AdErrorCode::InvalidAdUnitId, "the ad unit id is not a valid id"};
    return nullptr;
  }
  auto it = units_.find(id);
  if (it == units_.end()) {
    Unit u;
    u.format = f;
    u.index = ++unitCounter_[static_cast<int>(f)];
    it = units_.emplace(id, u).first;
  } else if (it->second.format != f) {
    *error = {AdErrorCode::InvalidAdUnitId, fmt::format("the ad unit is a {} unit, not a {} unit",
                                                        Lower(ToString(it->second.format)), Lower(ToString(f)))};
    return nullptr;
  }
  return &it->second;
}

void AdMediation::Load(const std::string& id, AdFormat f) {
  auto& cb = CallbacksOf(f);
  if (!initialized_) {
    log_->Warning(fmt::format("Load {}: the SDK is not initialised", Lower(ToString(f))));
    // Misuse is reported like a failed load, through the queue, so the caller has one path for
    // both.
    Queue([&cb, id] {
      cb.onLoadFailed.Invoke(id, AdError{AdErrorCode::NotInitialized, "the SDK is not initialised"});
    });
    return;
  }
  AdError error;
  Unit* u = UnitFor(id, f, &error);
  if (!u) {
    log_->Warning(fmt::format("Load {}: {}", Lower(ToString(f)), error.message));
    Queue([&cb, id, error] { cb.onLoadFailed.Invoke(id, error); });
    return;
  }
  // A repeated request is dropped without a callback; the load already under way reports once.
  if (u->state != UnitState::Idle) return;  // already loading, loaded or on screen
  u->state = UnitState::Loading;
  // Unscaled time, so loads go on while the game is paused.
  u->dueAt = world_.unscaledTime() + BehaviourOf(f).latencySeconds;
  ++u->loads;
}

// The checks run from outer cause to inner: network, forced failure, then chance. Only the last
// one takes a number from rng_, so the earlier failures do not shift the random series.
bool AdMediation::Draw(AdFormat f, AdError& error) {
  const AdUnitBehaviour& b = BehaviourOf(f);
  if (!Network::IsReachable()) {
    error = {AdErrorCode::NoNetwork, "no network connection"};
    return false;
  }
  if (b.failure == AdFailureMode::Load) {
    error = {AdErrorCode::LoadFailed, "the load failed (settings failure mode \"load\")"};
    return false;
  }
  // From a 64-bit draw the shift keeps 53 bits, as many as a double holds exactly, and the factor
  // scales them into [0, 1). A fill rate of 1 therefore always fills and a rate of 0 never does.
  double roll = static_cast<double>(rng_() >> 11) * 0x1.0p-53;
  if (!(roll < b.fillRate)) {
    error = {AdErrorCode::NoFill, "no ad to show (no fill)"};
    return false;
  }
  return true;
}

AdInfo AdMediation::NewInfo(const std::string& id, AdFormat f) {
  const AdUnitBehaviour& b = BehaviourOf(f);
  AdInfo info;
  info.adUnitId = id;
  info.format = f;
  info.networkName = b.networkName;
  info.networkPlacement = "standin-" + Lower(ToString(f));
  // The counter is shared by all formats: creative-banner-4 is followed by creative-rewarded-5 if
  // a rewarded ad loads next.
  info.creativeId = fmt::format("creative-{}-{}", Lower(ToString(f)), ++creativeCounter_);
  info.latencySeconds = b.latencySeconds;
  return info;
}

void AdMediation::FinishLoad(const std::string& id, Unit& u) {
  auto& cb = CallbacksOf(u.format);
  AdError error;
  if (!Draw(u.format, error)) {
    // Back to Idle, so the game may ask again; full-screen loads are not retried from here.
    u.state = UnitState::Idle;
    log_->Info(fmt::format("{} unit {}: load failed: {}", Lower(ToString(u.format)), u.index, error.message));
    Queue([&cb, id, error] { cb.onLoadFailed.Invoke(id, error); });
    return;
  }
  u.state = UnitState::Ready;
  u.info = NewInfo(id, u.format);
  // The callback gets a copy taken now, because the unit's info can change before the queue runs.
  AdInfo info = u.info;
  Queue([&cb, id, info] { cb.onLoaded.Invoke(id, info); });
}

// Looks the unit up without creating it, so asking about an unknown id has no side effect.
bool AdMediation::IsReady(const std::string& id, AdFormat f) const {
  auto it = units_.find(id);
  return initialized_ && it != units_.end() && it->second.format == f && it->second.state == UnitState::Ready;
}

// Each refusal is logged and queued as onDisplayFailed. The order of the checks decides which
// error is reported: with another ad on screen, even an invalid id gets
// FullScreenAdAlreadyShowing.
void AdMediation::Show(const std::string& id, AdFormat f, const std::string& placement) {
  auto& cb = CallbacksOf(f);
  auto fail = [&](AdError e, AdInfo info) {
    log_->Warning(fmt::format("Show {}: {}", Lower(ToString(f)), e.message));
    Queue([&cb, id, e, info] { cb.onDisplayFailed.Invoke(id, e, info); });
  };
  AdInfo bare;
  bare.adUnitId = id;
  bare.format = f;
  bare.placement = placement;
  if (!initialized_) return fail({AdErrorCode::NotInitialized, "the SDK is not initialised"}, bare);
  if (showing_) return fail({AdErrorCode::FullScreenAdAlreadyShowing, "another full-screen ad is on screen"}, bare);
  AdError error;
  Unit* u = UnitFor(id, f, &error);
  if (!u) return fail(error, bare);
  if (u->state != UnitState::Ready)
    return fail({AdErrorCode::FullScreenAdNotReady, "no ad is loaded for this unit"}, bare);
  u->info.placement = placement;
  if (BehaviourOf(f).failure == AdFailureMode::Display) {
    // The failed show uses up the loaded ad; the unit needs a new load before the next try.
    u->state = UnitState::Idle;
    return fail({AdErrorCode::DisplayFailed, "the ad failed to show (settings failure mode \"display\")"}, u->info);
  }
  const AdUnitBehaviour& b = BehaviourOf(f);
  u->state = UnitState::Showing;
  u->info.revenue = b.revenue;
  Showing s;
  s.adUnitId = id;
  s.format = f;
  s.startAt = world_.unscaledTime();
  s.duration = b.durationSeconds;
  s.neverReportsClosed = b.neverReportsClosed;
  s.info = u->info;
  // Set before the presenter is called, so that its close and click callbacks find the ad.
  // lastShown_ is a separate copy that stays after closing, for the creative debugger.
  showing_ = s;
  lastShown_ = s.info;
  log_->Info(fmt::format("showing a {} ad of {} ({:.1f} s)", Lower(ToString(f)), b.networkName, b.durationSeconds));
  presenter().ShowFullScreen(
      ViewOf(s), [this] { CloseFullScreen(); }, [this] { ClickFullScreen(); });
  AdInfo info = s.info;
  // One queue entry for both events, so the display is always reported right before its revenue.
  Queue([&cb, id, info] {
    cb.onDisplayed.Invoke(id, info);
    cb.onRevenuePaid.Invoke(id, info);
  });
}

FullScreenAdView AdMediation::ViewOf(const Showing& s) const {
  FullScreenAdView v;
  v.format = s.format;
  v.headline = s.info.networkName;
  if (s.format == AdFormat::Rewarded) {
    const AdSettings& a = settings_->ads();
    v.body = fmt::format("Rewarded ad\nWatch to the end for {} {}", a.rewardAmount, a.rewardLabel);
  } else {
    v.body = "Interstitial ad";
  }
  double elapsed = world_.unscaledTime() - s.startAt;
  v.durationSeconds = static_cast<float>(s.duration);
  v.remainingSeconds = static_cast<float>(std::max(0.0, s.duration - elapsed));
  // The small tolerance absorbs rounding: with a 5 s countdown, an elapsed time of 4.9999999999
  // already counts as finished. The reward and close checks use the same tolerance, so they agree
  // with the button.
  v.closeEnabled = elapsed + 1e-9 >= s.duration;
  return v;
}

void AdMediation::UpdateShowing() {
  if (!showing_) return;
  Showing& s = *showing_;
  double elapsed = world_.unscaledTime() - s.startAt;
  // The reward is due when the countdown ends, not when the ad closes, and rewardGiven keeps it to
  // one per show. As this stands before the automatic close, the reward is queued ahead of
  // onHidden.
  if (s.format == AdFormat::Rewarded && !s.rewardGiven && elapsed + 1e-9 >= s.duration) {
    s.rewardGiven = true;
    Reward r{settings_->ads().rewardLabel, settings_->ads().rewardAmount};
    std::string id = s.adUnitId;
    AdInfo info = s.info;
    Queue([this, id, r, info] { rewardedEvents.onReceivedReward.Invoke(id, r, info); });
  }
  if (autoClose_ && elapsed + 1e-9 >= s.duration) {
    // s refers into showing_, which this call resets, so nothing may touch s afterwards.
    CloseFullScreen();
    return;
  }
  presenter().UpdateFullScreen(ViewOf(s));
}

void AdMediation::CloseFullScreen() {
  if (!showing_) return;
  // A copy, because showing_ is emptied before the rest of the function needs these values.
  Showing s = *showing_;
  double elapsed = world_.unscaledTime() - s.startAt;
  if (elapsed + 1e-9 < s.duration && !autoClose_) {
    // The button is disabled during the countdown; a press that slipped through is ignored.
    return;
  }
  // Emptied before the presenter is told to hide, so a second close arriving meanwhile stops at
  // the first check.
  showing_.reset();
  presenter().HideFullScreen();
  auto it = units_.find(s.adUnitId);
  if (it != units_.end()) it->second.state = UnitState::Idle;
  // Only the callback is withheld: the view is hidden and the unit is Idle again, so new ads can
  // load and show although the game never hears of the close.
  if (s.neverReportsClosed) {
    log_->Info(fmt::format("{} ad closed; its hidden callback is never sent (settings neverReportsClosed)",
                           Lower(ToString(s.format))));
    return;
  }
  auto& cb = CallbacksOf(s.format);
  std::string id = s.adUnitId;
  AdInfo info = s.info;
  Queue([&cb, id, info] { cb.onHidden.Invoke(id, info); });
}

// A click leaves the ad on screen and its countdown running.
void AdMediation::ClickFullScreen() {
  if (!showing_) return;
  log_->Info("ad clicked (a phone would open the advertiser's page)");
  auto& cb = CallbacksOf(showing_->format);
  std::string id = showing_->adUnitId;
  AdInfo info = showing_->info;
  Queue([&cb, id, info] { cb.onClicked.Invoke(id, info); });
}

void AdMediation::LoadInterstitial(const std::string& id) { Load(id, AdFormat::Interstitial); }
bool AdMediation::IsInterstitialReady(const std::string& id) const { return IsReady(id, AdFormat::Interstitial); }
void AdMediation::ShowInterstitial(const std::string& id, const std::string& placement) {
  Show(id, AdFormat::Interstitial, placement);
}
void AdMediation::LoadRewardedAd(const std::string& id) { Load(id, AdFormat::Rewarded); }
bool AdMediation::IsRewardedAdReady(const std::string& id) const { return IsReady(id, AdFormat::Rewarded); }
void AdMediation::ShowRewardedAd(const std::string& id, const std::string& placement) {
  Show(id, AdFormat::Rewarded, placement);
}

// ---- banners ----

void AdMediation::CreateBanner(const std::string& id, BannerPosition position) {
  auto failNow = [this, id](AdError e) {
    log_->Warning("CreateBanner: " + e.message);
    Queue([this, id, e] { bannerEvents.onLoadFailed.Invoke(id, e); });
  };
  if (!initialized_) return failNow({AdErrorCode::NotInitialized, "the SDK is not initialised"});
  if (!IsAdUnitId(id)) return failNow({AdErrorCode::InvalidAdUnitId, "the ad unit id is not a valid id"});
  if (banners_.count(id)) {
    log_->Info("CreateBanner: this banner exists already");
    return;
  }
  Banner b;
  b.position = position;
  b.index = ++unitCounter_[static_cast<int>(AdFormat::Banner)];
  auto& ref = banners_.emplace(id, b).first->second;
  StartBannerLoad(id, ref);
}

// dueAt has two meanings: the end of the load while loading is true, the next refresh otherwise.
// With 1 s latency and 30 s refresh, a banner created at 0 has its ad at 1, starts the next load
// at 31 and finishes it at 32.
void AdMediation::StartBannerLoad(const std::string& id, Banner& b) {
  b.loading = true;
  b.dueAt = world_.unscaledTime() + settings_->ads().banner.latencySeconds;
}

void AdMediation::FinishBannerLoad(const std::string& id, Banner& b) {
  b.loading = false;
  AdError error;
  if (!Draw(AdFormat::Banner, error)) {
    // Keeps the ad it had, tries again at the next refresh.
    b.dueAt = world_.unscaledTime() + settings_->ads().banner.refreshSeconds;
    log_->Info(fmt::format("banner {}: load failed: {}", b.index, error.message));
    Queue([this, id, error] { bannerEvents.onLoadFailed.Invoke(id, error); });
    return;
  }
  b.haveAd = true;
  // Each new ad may earn one impression of its own.
  b.impressionPaid = false;
  b.info = NewInfo(id, AdFormat::Banner);
  b.info.revenue = settings_->ads().banner.revenue;
  b.dueAt = world_.unscaledTime() + settings_->ads().banner.refreshSeconds;
  AdInfo info = b.info;
  Queue([this, id, info] { bannerEvents.onLoaded.Invoke(id, info); });
  // Comes after onLoaded is queued, so the game hears of the ad before its revenue.
  if (b.visible) PayBannerImpression(id, b);
  PresentBanners();
}

void AdMediation::PayBannerImpression(const std::string& id, Banner& b) {
  // Pays once per ad, and only for the banner that holds the screen. Loading and showing can
  // happen in either order: both paths call this, and the later one finds all conditions met.
  // Hiding and showing the same ad again pays nothing more.
  if (!b.haveAd || b.impressionPaid || bannerOnScreen_ != id) return;
  b.impressionPaid = true;
  AdInfo info = b.info;
  Queue([this, id, info] { bannerEvents.onRevenuePaid.Invoke(id, info); });
}

// There is one banner slot, named by bannerOnScreen_. Showing B after A replaces A, and hiding B
// then empties the slot instead of bringing A back.
void AdMediation::PresentBanners() {
  auto it = banners_.find(bannerOnScreen_);
  if (it == banners_.end() || !it->second.visible) {
    bannerOnScreen_.clear();
    presenter().HideBanner();
    return;
  }
  const Banner& b = it->second;
  BannerView v;
  v.position = b.position;
  v.background = b.color;
  // The two bytes are the UTF-8 form of a middle dot. A banner without an ad is still shown, with
  // its background and no text.
  v.text = b.haveAd ? "Ad \xC2\xB7 " + b.info.networkName : std::string();
  std::string id = it->first;
  presenter().ShowBanner(v, [this, id] {
    // Looked up again at click time: the banner may have been destroyed since, or hold a newer ad.
    auto bt = banners_.find(id);
    if (bt == banners_.end() || !bt->second.haveAd) return;
    log_->Info("banner clicked (a phone would open the advertiser's page)");
    AdInfo info = bt->second.info;
    Queue([this, id, info] { bannerEvents.onClicked.Invoke(id, info); });
  });
}

void AdMediation::SetBannerBackgroundColor(const std::string& id, engine::Color color) {
  auto it = banners_.find(id);
  if (it == banners_.end()) return log_->Warning("SetBannerBackgroundColor: no such banner");
  it->second.color = color;
  if (bannerOnScreen_ == id) PresentBanners();
}

void AdMediation::ShowBanner(const std::string& id) {
  auto it = banners_.find(id);
  if (it == banners_.end()) return log_->Warning("ShowBanner: no such banner (create it first)");
  it->second.visible = true;
  // Must be set before the impression is paid, since PayBannerImpression compares against it.
  bannerOnScreen_ = id;
  PayBannerImpression(id, it->second);
  PresentBanners();
}

void AdMediation::HideBanner(const std::string& id) {
  auto it = banners_.find(id);
  if (it == banners_.end()) return log_->Warning("HideBanner: no such banner");
  it->second.visible = false;
  if (bannerOnScreen_ == id) PresentBanners();
}

void AdMediation::DestroyBanner(const std::string& id) {
  // Erased first, so that PresentBanners no longer finds the id and clears the slot.
  if (!banners_.erase(id)) return;
  if (bannerOnScreen_ == id) PresentBanners();
}

// The slot name is empty when no banner is up, so without the first test an empty id would count
// as shown.
bool AdMediation::bannerShown(const std::string& id) const { return !id.empty() && bannerOnScreen_ == id; }

// ---- debuggers ----

void AdMediation::ShowPanel(PanelView view) {
  panelShown_ = true;
  // This time matters only when panels close by themselves; otherwise the panel waits for its
  // close callback.
  panelCloseAt_ = world_.unscaledTime() + settings_->ads().debuggerSeconds;
  presenter().ShowPanel(view, [this] {
    panelShown_ = false;
    presenter().HidePanel();
  });
}

void AdMediation::ShowMediationDebugger() {
  if (!initialized_) return log_->Warning("ShowMediationDebugger: the SDK is not initialised");
  const AdSettings& a = settings_->ads();
  PanelView v;
  v.title = "Mediation debugger";
  v.lines.push_back("SDK: initialised");
  v.lines.push_back("Country: " + configuration_.countryCode);
  v.lines.push_back(std::string("Network: ") + (Network::IsReachable() ? "reachable" : "not reachable"));
  auto describe = [](const char* name, const AdUnitBehaviour& b) {
    return fmt::format("{}: fill {:.0f} %, latency {:.1f} s, {}, countdown {:.0f} s{}", name, b.fillRate * 100,
                       b.latencySeconds, FailureName(b.failure), b.durationSeconds,
                       b.neverReportsClosed ? ", never reports closed" : "");
  };
  v.lines.push_back(describe("Interstitial", a.interstitial));
  v.lines.push_back(describe("Rewarded", a.rewarded));
  v.lines.push_back(fmt::format("Banner: fill {:.0f} %, latency {:.1f} s, refresh {:.0f} s", a.banner.fillRate * 100,
                                a.banner.latencySeconds, a.banner.refreshSeconds));
  // Indexed by the numeric value of UnitState, so the order must follow the enum, and a new state
  // needs an entry here.
  static const char* kStates[] = {"idle", "loading", "ready", "on screen"};
  for (auto& [id, u] : units_)
    v.lines.push_back(fmt::format("{} unit {}: {} ({} loads)", ToString(u.format), u.index,
                                  kStates[static_cast<int>(u.state)], u.loads));
  for (auto& [id, b] : banners_)
    v.lines.push_back(
        fmt::format("Banner unit {}: {}{}", b.index, b.haveAd ? "has an ad" : "no ad", b.visible ? ", shown" : ""));
  log_->Info("mediation debugger shown");
  ShowPanel(std::move(v));
}

void AdMediation::ShowCreativeDebugger() {
  if (!initialized_) return log_->Warning("ShowCreativeDebugger: the SDK is not initialised");
  PanelView v;
  v.title = "Creative debugger";
  if (!lastShown_) {
    v.lines.push_back("No full-screen ad has been shown yet.");
  } else {
    const AdInfo& i = *lastShown_;
    v.lines.push_back("Format: " + std::string(ToString(i.format)));
    v.lines.push_back("Network: " + i.networkName);
    v.lines.push_back("Network placement: " + i.networkPlacement);
    v.lines.push_back("Creative: " + i.creativeId);
    v.lines.push_back(fmt::format("Revenue: {:.6f} USD ({})", i.revenue, i.revenuePrecision));
    if (!i.placement.empty()) v.lines.push_back("Placement: " + i.placement);
  }
  log_->Info("creative debugger shown");
  ShowPanel(std::move(v));
}

// ---- the frame ----

void AdMediation::Tick() {
  if (initializing_ && settings_->ads().initMode == AdInitMode::Succeed) {
    if (initFramesLeft_ > 0) --initFramesLeft_;
    // With initFrames at 3 the third Tick finishes; 0 and 1 both finish on the first.
    if (initFramesLeft_ == 0) {
      initializing_ = false;
      initialized_ = true;
      configuration_.countryCode = settings_->ads().countryCode;
      log_->Info("initialised (country " + configuration_.countryCode + ")");
      // Moved out, so the callback is released here and runs once.
      auto cb = std::move(onInitialized_);
      SdkConfiguration c = configuration_;
      if (cb) Queue([cb, c] { cb(c); });
    }
  }
  const double now = world_.unscaledTime();
  // FinishLoad only queues its result, so no event handler can add a unit while this loop walks
  // the map.
  for (auto& [id, u] : units_)
    if (u.state == UnitState::Loading && now + 1e-9 >= u.dueAt) FinishLoad(id, u);
  for (auto& [id, b] : banners_) {
    // A due banner takes one step per frame: it either finishes its load or starts the next one.
    // Hidden banners refresh too.
    if (now + 1e-9 < b.dueAt) continue;
    if (b.loading)
      FinishBannerLoad(id, b);
    else
      StartBannerLoad(id, b);
  }
  UpdateShowing();
  if (panelShown_ && autoClose_ && now + 1e-9 >= panelCloseAt_) {
    panelShown_ = false;
    presenter().HidePanel();
  }
  // Callbacks may call back into the SDK; what they queue goes out next frame.
  auto queue = std::move(queue_);
  // A moved-from container has an unspecified content, so it is emptied explicitly before handlers
  // add new entries.
  queue_.clear();
  for (auto& fn : queue) fn();
}

}  // namespace sdk
