/*
 * Starts the service layer in a fixed order, advances its timers each frame and passes requests on
 * to the parts found beside it. ManualStart builds tracker, analytics, save record, resolution and
 * A/B draw in that order, then launches CoStart, which waits for the ad front before it connects
 * the analytics back end. Update does nothing until ManualStart has set started_. The save record
 * is the shared state: settings, play time and test groups are edited in it and written by Save().
 * The level timers feed both the analytics events and the resolution measurements. Optional parts
 * are tested before use, so an absent one turns its calls into no-ops.
 */
#include "game/services/system_service.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>

#include "engine/assets/archive.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/device_facts.h"
#include "engine/platform/files.h"
#include "engine/platform/platform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "game/audio_input/sound_manager.h"
#include "game/audio_input/vibrator.h"
#include "game/core/utils.h"
#include "game/services/cpi_test_kit.h"
#include "game/services/interstitial_pacing.h"
#include "sdk/attribution_tracker.h"
#include "sdk/settings.h"

namespace Corvel::HyperCasual {

namespace {

// Splits the time into whole days since the epoch and the rest of the day, without any time zone.
// For example, 86461 seconds is one day plus 61 seconds and gives 1970-01-02T00:01:01Z.
std::string UtcText(std::time_t t) {
  using namespace std::chrono;
  const sys_seconds at{seconds{t}};
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss time{at - day};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                     time.minutes().count(), time.seconds().count());
}

// Keeps at least one character, so the root "/" stays "/" instead of becoming empty.
std::string WithoutTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The slash must go first: parent_path() of "/a/b/" is "/a/b", while for "/a/b" it is "/a", the
// folder wanted here.
std::string ParentFolder(const std::string& p) {
  return std::filesystem::path(WithoutTrailingSlash(p)).parent_path().string();
}

}  // namespace

// ---------------------------------------------------------------- fields

void SystemService::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("reviewRequestTimeInSeconds", reviewRequestTimeInSeconds);
  ar.Field("resolutionSettings", resolutionSettings);
  ar.Field("soundManager", soundManager);
  ar.Field("canvasTransform", canvasTransform);
  ar.Field("debugMenuPrefab", debugMenuPrefab);
  ar.Field("adService", adService);
  ar.Field("canvas", canvas);
  ar.Field("levelButtonsRoot", levelButtonsRoot);
  ar.Field("prevLevelButton", prevLevelButton);
  ar.Field("nextLevelButton", nextLevelButton);
}

Corvel::SoundManager* SystemService::SoundManager() const { return soundManager.get(); }
// Without an ad front this is false, so the per-frame timers in ManualUpdate keep running.
bool SystemService::AdPlaying() const { return adService && adService->Playing(); }
bool SystemService::InterstitialReady() const { return adService && adService->InterstitialReady(); }
bool SystemService::RewardedReady() const { return adService && adService->RewardedReady(); }
bool SystemService::LastRewardedReceived() const { return adService && adService->LastRewardedReceived(); }

double SystemService::DisplayRefreshRate() { return engine::CurrentRefreshRateHz(); }

// ---------------------------------------------------------------- start-up

void SystemService::FindParts() {
  pacing_.Reset(GetComponent<IInterstitialPacing>());
  resolution_.Reset(GetComponent<IResolutionControl>());
  overlays_.Reset(GetComponent<IServiceOverlays>());
}

// The steps depend on each other. ReadSaveData may add an event, so analytics must exist by then;
// ApplyResolution needs the physical screen values and the record; the A/B draw writes into the
// record that was read. The entries are also kept, since ResetSaveData draws from them again
// later.
void SystemService::ManualStart(CpiTestKit* cpiTestKit, const AbTestEntries& abTestEntries,
                                std::function<void()> onTestGroupAssign) {
  FindParts();

  // 1.
  lastSetAbTestEntries = abTestEntries;

  // 2. The tracker first: from here on events queue even though no back end exists yet.
  if (cpiTestKit) {
    cpiTestKit->EnsureStarted();
    tracker.Reset(cpiTestKit->GetTrackerWrapper());
  }
  // Built after the tracker is set, because the tracker is handed over in the constructor. Without
  // a test kit the reference is passed as it stands.
  analytics = std::make_unique<Analytics>(tracker);

  // 3.
  engine::Time::FollowRefreshRate(DisplayRefreshRate());
  engine::Log::Info("SystemService.ManualStart: refreshRate=" + std::to_string(engine::Time::targetFrameRate));

  // 4.
  if (engine::Platform* p = engine::Platform::Current()) {
    engine::IVec2 s = p->screenSize();
    physicalWidth = s.x;
    physicalHeight = s.y;
    physicalDpi = engine::DpiOrDefault(p->dpi());
  } else {
    // With no platform object the size comes from the game utilities and the dpi is the engine
    // default, so the resolution step still has values to work with.
    engine::IVec2 s = Moldwork::Utils::ScreenSize();
    physicalWidth = s.x;
    physicalHeight = s.y;
    physicalDpi = engine::kDefaultDpi;
  }

  // 5.
  if (overlays_) overlays_->ManualStart(OverlayPlace{this, canvasTransform.get(), debugMenuPrefab});

  // 6.
  ReadSaveData();

  // 7.
  float dpi = ApplyResolution(saveData().urpDpi, saveData().msaa, saveData().shadowCascadeEnabled);
  // The resolution part may settle on another dpi than the one stored. Storing the effective value
  // makes the next start begin from it. Without that part ApplyResolution returns its argument, so
  // nothing is saved here.
  if (dpi != saveData().urpDpi) {
    record_.Edit().urpDpi = dpi;
    Save();
  }

  // 8.
  if (!saveData().testGroupAssigned) {
    InitializeAbTests(abTestEntries);
    if (onTestGroupAssign) onTestGroupAssign();
  }

  // 9.
  SubscribeNotifications();

  // 10.
  engine::Ref<SystemService> self(this);
  if (prevLevelButton)
    prevLevelListener_ = prevLevelButton->onClick.AddListener([self] {
      if (self && self->OnPrevLevelButton) self->OnPrevLevelButton();
    });
  if (nextLevelButton)
    nextLevelListener_ = nextLevelButton->onClick.AddListener([self] {
      if (self && self->OnNextLevelButton) self->OnNextLevelButton();
    });
  if (levelButtonsRoot) levelButtonsRoot->SetActive(false);

  // 11.
  if (soundManager) soundManager->ManualStart();

  // The shipped game never starts the offline notice; a developer can, to try it out.
  if (std::optional<int> tolerance = sdk::Settings::Current().noConnectionToleranceSeconds())
    InitNoConnectionWindow(*tolerance);

  // Must be set before ApplyMusic, which returns early while it is false, and after the sound
  // manager's own start. Music asked for before this point begins here.
  started_ = true;
  ApplyMusic();
  // 12.
  engine::StartRoutine(this, CoStart());
}

// A false result from Read is treated as the first open: the time is noted and an event is queued.
// Nothing is saved here; the new time is written by the next Save(), such as the one after the A/B
// draw.
void SystemService::ReadSaveData() {
  if (record_.Read(NewSaveData())) return;
  record_.Edit().firstOpenTime = UtcText(std::time(nullptr));
  analytics->AddEvent("qz_first_open", {Analytics::Param("install_time", GetInstallTimestamp())});
}

// The defaults that differ from a plain SaveData. The dpi comes from the serialized settings, so
// these must be loaded before a record is read or reset.
SaveData SystemService::NewSaveData() const {
  SaveData d;
  d.urpDpi = resolutionSettings.defaultUrpDpi;
  d.shadowCascadeEnabled = false;
  return d;
}

void SystemService::SubscribeNotifications() {
  // Drops an earlier subscription first, so that subscribing again does not report each log line
  // twice.
  if (logSubscription_) engine::Log::Unsubscribe(logSubscription_);
  engine::Ref<SystemService> self(this);
  logSubscription_ =
      engine::Log::Subscribe([self](const std::string& text, const std::string& stack, engine::LogKind k) {
        if (self) self->OnLogReceived(text, stack, k);
      });
  if (engine::Platform* p = engine::Platform::Current()) {
    // The platform has a single handler slot, so the handler already there is kept and called
    // first. OnDestroy does not take this hook off, which is why self is tested on each call.
    auto previous = p->onLowMemory;
    p->onLowMemory = [previous, self] {
      if (previous) previous();
      if (self) self->OnLowMemory();
    };
  }
}

// Runs as a routine while frames already go on, so Update may run before the ad front has finished
// starting. Events added meanwhile wait in analytics until the back end is set.
engine::Routine SystemService::CoStart() {
  // 1. The ad SDK.
  std::shared_ptr<Corvel::AdKeys> adKeys = Corvel::AdKeys::Instantiate();
  if (adService) {
    engine::Routine adStart = adService->CoStart(this, analytics.get(), adKeys);
    co_await adStart;
  }

  // 2. The attribution request, now that the first session may go out.
  if (tracker) {
    world()->Service<sdk::AttributionTracker>().EndFirstSessionDelay();
    tracker->CheckNewAttStatus();
  }

  // 3. The app-analytics back end; queued events flow once it is ready.
  analyticsBackend = std::make_shared<AnalyticsBackendWrapper>(adService && adService->IsInChina());
  // Made only after the ad start was awaited, because IsInChina() has its final answer only then.
  // Without an ad front the argument is false.
  analytics->analyticsBackend = analyticsBackend;

  // 4. The drawn A/B values as user properties, empty slots included.
  std::vector<std::pair<std::string, std::string>> properties;
  const std::vector<std::string>& groups = saveData().testGroupValues;
  // The name carries the slot number, so empty slots must be sent too or the later numbers would
  // shift. Values {"", "a_x"} give test_group_0 = "" and test_group_1 = "a_x".
  for (size_t i = 0; i < groups.size(); ++i) properties.emplace_back("test_group_" + std::to_string(i), groups[i]);
  analytics->SetUserProperty(std::move(properties));

  // 5. The build number.
  if (engine::Resources::Exists(BUILD_VERSION_PATH, typeid(engine::TextAsset))) {
    if (auto t = engine::Resources::Load<engine::TextAsset>(BUILD_VERSION_PATH)) {
      std::string s = t->text;
      // The text must be one whole integer once the blanks around it are cut. " 42\n" gives 42,
      // while "42b", an empty text or a number too large for int gives 0. If the asset is missing,
      // BuildVersion keeps its earlier value.
      auto b = s.find_first_not_of(" \t\r\n");
      auto e = s.find_last_not_of(" \t\r\n");
      int value = 0;
      if (b != std::string::npos) {
        auto [ptr, ec] = std::from_chars(s.data() + b, s.data() + e + 1, value);
        if (ec != std::errc() || ptr != s.data() + e + 1) value = 0;
      }
      BuildVersion = value;
    }
  }
}

// ---------------------------------------------------------------- per frame

void SystemService::Update() {
  if (started_) ManualUpdate();
}

// Order matters: the timers advance before the ad front and analytics run, and the canvas test
// comes after the overlays' update so that it sees this frame's state. The frame time is unscaled,
// so a paused game still counts, and capped, so one long stall adds at most maximumDeltaTime.
void SystemService::ManualUpdate() {
  // 1.
  const float dt = std::min(engine::Time::unscaledDeltaTime, engine::Time::maximumDeltaTime);
  // 2.
  if (soundManager) soundManager->ManualUpdate(dt);
  // 3. Nothing advances while a full-screen ad plays.
  if (!AdPlaying()) {
    // Changes the record in memory only. Nothing here calls Save(), so the play time is written
    // with the next save, for instance at a level start.
    record_.Edit().totalPlayTime += dt;
    const float threshold = resolutionSettings.resolutionUpdateTimeThreshold;
    // True only in the frame where the level time crosses the threshold, so this gives one early
    // measurement per level, and it may only lower the quality. With a threshold of 10, a level
    // time of 9.99 and a frame of 0.02 it fires; the next frame starts from 10.01 and does not.
    // The average covers the frames before this one: 9.99 s over 500 frames is 19.98 ms.
    if (levelTime < threshold && threshold <= levelTime + dt && levelFrames > 0)
      TryChangeResolution(double(levelTime) * 1000.0 / levelFrames, true);
    levelTime += dt;
    levelFrames += 1;
    interstitialTimer += dt;
  }
  // 4.
  if (adService) adService->ManualUpdate();
  if (analytics) analytics->TrySend();
  // 5.
  if (overlays_) overlays_->ManualUpdate(dt);
  // The canvas is switched off while nothing on it is visible, and SetEnabled is called only when
  // the state changes. Anything new placed on this canvas must be added to the test, or it stays
  // hidden whenever the others are.
  if (canvas) {
    bool visible = (adService && adService->AnyVisible()) || (overlays_ && overlays_->AnyVisible()) ||
                   (levelButtonsRoot && levelButtonsRoot->activeSelf());
    if (canvas->enabled() != visible) canvas->SetEnabled(visible);
  }
  // 6.
  CheckAttribution();
}

// Polled each frame because the attribution can arrive at any time after the start. The flag is
// set before the event is added, so it goes out once per run of this object. A missing cost amount
// is sent as 0.
void SystemService::CheckAttribution() {
  if (attributionSent || !tracker || !tracker->Attribution()) return;
  attributionSent = true;
  const AttributionInfo& a = *tracker->Attribution();
  using P = Analytics::Param;
  analytics->AddEvent(
      "qz_attribution",
      {P("attr_ad_id", a.AdId), P("attr_network", a.Network), P("attr_ad_group", a.AdGroup),
       P("attr_campaign", a.Campaign), P("attr_creative", a.Creative), P("attr_click_label", a.ClickLabel),
       P("attr_tracker_name", a.TrackerName), P("attr_tracker_token", a.TrackerToken), P("attr_cost_type", a.CostType),
       P("attr_cost_amount", a.CostAmount.value_or(0.0)), P("attr_cost_currency", a.CostCurrency),
       P("attr_fb_install_referrer", a.FbInstallReferrer)});
  engine::Log::Info(a.ToString());
}

// Zero stands for "not subscribed" in these handles, so they are cleared after use and a second
// call finds nothing to remove.
void SystemService::OnDestroy() {
  if (logSubscription_) engine::Log::Unsubscribe(logSubscription_);
  logSubscription_ = 0;
  if (prevLevelButton && prevLevelListener_) prevLevelButton->onClick.RemoveListener(prevLevelListener_);
  if (nextLevelButton && nextLevelListener_) nextLevelButton->onClick.RemoveListener(nextLevelListener_);
  prevLevelListener_ = nextLevelListener_ = 0;
}

// ---------------------------------------------------------------- record

void SystemService::ResetSaveData() {
  if (!lastSetAbTestEntries) {
    engine::Log::Error("No AB TestEntries Set. ResetSaveData() is ignored.");
    return;
  }
  record_.SetLocked(false);
  record_.Replace(NewSaveData());
  InitializeAbTests(*lastSetAbTestEntries);
  engine::Log::Warning("SaveData has been reseted. REBOOT APPLICATION.");
  record_.SetLocked(true);
}

// ---------------------------------------------------------------- A/B draw

void SystemService::InitializeAbTests(const AbTestEntries& entries) {
  for (const auto& entry : entries) InitializeAbTest(entry);
  record_.Edit().testGroupAssigned = true;
  Save();
}

// Fills the slots before entry->index with empty strings and then appends the drawn value. With an
// empty list, index 2, prefix "a" and values {"x", "y"}, a draw of k = 1 gives {"", "", "a_y"}.
// Slot and index agree as long as the entries come in ascending order of index.
void SystemService::InitializeAbTest(const std::shared_ptr<AbTestEntry>& entry) {
  if (!entry) return;
  if (entry->values.empty()) {
    engine::Log::Error("SystemService.InitializeAbTest(): Entry has no value. index=" + std::to_string(entry->index) +
                       " prefix=" + entry->prefix);
    return;
  }
  auto& values = record_.Edit().testGroupValues;
  while (static_cast<int>(values.size()) < entry->index) values.emplace_back();
  // The upper bound has to be exclusive, since k is used directly as an index. The empty list was
  // ruled out above.
  const int k = engine::Random::Range(0, static_cast<int>(entry->values.size()));
  values.push_back(entry->prefix + "_" + entry->values[k]);
}

// ---------------------------------------------------------------- level events

void SystemService::OnLevelStart(bool sendEvent, bool enableOpaqueTextureThisLevelOnly) {
  if (levelTime >= resolutionSettings.resolutionUpdateTimeThreshold && levelFrames > 0)
    TryChangeResolution(double(levelTime) * 1000.0 / levelFrames, false);
  levelTime = 0;
  levelFrames = 0;
  if (sendEvent && analytics)
    analytics->AddEvent(Analytics::EventType::LevelStart,
                        {Analytics::Param("total_play_time", saveData().totalPlayTime)});
  Save();
  if (resolution_) resolution_->SetOpaqueTextureThisLevelOnly(enableOpaqueTextureThisLevelOnly);
}

// Reads the running counters without resetting them; they go on until the next OnLevelStart. The
// average is in seconds, not the milliseconds used for the resolution: 12 s over 600 frames gives
// 0.02. With no frames counted it is 0 instead of a division by zero.
void SystemService::SendLevelValues(Analytics::EventType type, const char* customName, bool sendEvent) {
  if (!sendEvent || !analytics) return;
  const float avg = levelFrames > 0 ? levelTime / static_cast<float>(levelFrames) : 0.f;
  std::vector<Analytics::Param> params = {Analytics::Param("level_time", levelTime),
                                          Analytics::Param("avg_frame_time", avg),
                                          Analytics::Param("total_play_time", saveData().totalPlayTime)};
  // customName is read only for Custom events, so the other types may pass nullptr.
  if (type == Analytics::EventType::Custom)
    analytics->AddEvent(customName, std::move(params));
  else
    analytics->AddEvent(type, std::move(params));
}

void SystemService::OnLevelEnd(bool sendEvent) { SendLevelValues(Analytics::EventType::LevelEnd, nullptr, sendEvent); }
void SystemService::OnPastLevelEnd(bool sendEvent) {
  SendLevelValues(Analytics::EventType::Custom, "qz_past_level_end", sendEvent);
}
void SystemService::OnLevelFail(bool sendEvent) {
  SendLevelValues(Analytics::EventType::Custom, "qz_level_fail", sendEvent);
}
void SystemService::OnPastLevelFail(bool sendEvent) {
  SendLevelValues(Analytics::EventType::Custom, "qz_past_level_fail", sendEvent);
}

// ---------------------------------------------------------------- settings

void SystemService::SetEnableVibration(bool enabled) {
  record_.Edit().vibrationEnabled = enabled;
  Save();
}

// The name of the music is kept while the sound is off, so switching it on again starts the same
// piece through ApplyMusic.
void SystemService::SetEnableSound(bool enabled) {
  record_.Edit().soundEnabled = enabled;
  Save();
  ApplyMusic();
}

void SystemService::PlayMusic(const std::string& name) {
  music_ = name;
  ApplyMusic();
}

// Brings the sound manager in line with the wanted name and the sound setting. An empty name means
// silence, so PlayMusic("") stops the music.
void SystemService::ApplyMusic() {
  // Before the start the manager has no channels: the start applies what was asked meanwhile.
  if (!soundManager || !started_) return;
  if (music_.empty() || !SoundEnabled())
    soundManager->StopBgm(0.3f);
  else
    soundManager->PlayBgm(music_, MUSIC_VOLUME, true, 0.5f, 0.5f);
}

void SystemService::VibrateWeak() {
  if (saveData().vibrationEnabled) Corvel::HyperCasual::Vibrator::Instance().VibrateWeak();
}

void SystemService::VibrateStrong() {
  if (saveData().vibrationEnabled) Corvel::HyperCasual::Vibrator::Instance().VibrateStrong();
}

bool SystemService::HasVibrator() const { return Corvel::HyperCasual::Vibrator::Instance().Enabled; }

// ---------------------------------------------------------------- parts

engine::Routine SystemService::CoTryShowInterstitial(float interval, std::optional<std::string> placement) {
  // Cleared before the pacing part is looked for, so a caller reading the flag afterwards sees
  // false when there is no pacing and never the result of an earlier attempt.
  LastInterstitialShown = false;
  if (!pacing_) co_return;
  engine::Routine show = pacing_->CoTryShowInterstitial(this, interval, std::move(placement));
  co_await show;
}

// Restarts the interval and sets the shown flag together, so that the pacing counts from this
// moment.
void SystemService::MarkInterstitialSeen() {
  interstitialTimer = 0;
  LastInterstitialShown = true;
}

// Not a coroutine itself: it hands back the overlays' routine, or an empty one when there are no
// overlays.
engine::Routine SystemService::CoWaitForConnection() {
  if (!overlays_) return engine::Routine();
  return overlays_->CoTryShowNoConnection();
}

engine::Routine SystemService::CoShowRewarded() {
  if (!pacing_) co_return;
  engine::Routine show = pacing_->CoShowRewarded(this);
  co_await show;
}

void SystemService::LoadRewarded() {
  if (pacing_) pacing_->LoadRewarded(this);
}

// Built anew for each call, so the resolution part works with the current screen values and shadow
// override.
ResolutionView SystemService::View() {
  return ResolutionView{record_, resolutionSettings, PhysicalScreen{physicalWidth, physicalHeight, physicalDpi},
                        shadowDistanceOverride};
}

// Without a resolution part the requested dpi counts as the effective one, which keeps the
// comparison in ManualStart equal.
float SystemService::ApplyResolution(float dpi, int msaa, bool shadowCascadeEnabled) {
  return resolution_ ? resolution_->ApplyResolution(View(), dpi, msaa, shadowCascadeEnabled) : dpi;
}

void SystemService::TryChangeResolution(double avgFrameTime, bool downOnly) {
  if (resolution_) resolution_->TryChangeResolution(View(), avgFrameTime, downOnly);
}

void SystemService::TryApplyResolution(float newDpi, int newMsaa, bool newShadowCascadeEnabled, double fps) {
  if (resolution_) resolution_->TryApplyResolution(View(), newDpi, newMsaa, newShadowCascadeEnabled, fps);
}

// The value is stored even without a resolution part. Zero is the value for "no override", as
// ClearShadowDistanceOverride shows.
void SystemService::SetShadowDistanceOverride(float value) {
  shadowDistanceOverride = value;
  UpdateShadowDistance();
}
void SystemService::ClearShadowDistanceOverride() { SetShadowDistanceOverride(0); }
void SystemService::UpdateShadowDistance() {
  if (resolution_) resolution_->UpdateShadowDistance(View());
}

void SystemService::ShowDebugMenu() {
  if (overlays_) overlays_->ShowDebugMenu();
}
void SystemService::SetEnableFpsView(bool enabled) {
  if (overlays_) overlays_->SetEnableFpsView(enabled);
}
void SystemService::InitNoConnectionWindow(int torrelanceSeconds) {
  if (overlays_) overlays_->InitNoConnectionWindow(torrelanceSeconds);
}
void SystemService::ShowMediationDebugger() {
  if (adService) adService->ShowMediationDebugger();
}
void SystemService::ShowCreativeDebugger() {
  if (adService) adService->ShowCreativeDebugger();
}
// The review runs on this object, so it ends with the scene.
void SystemService::RequestInAppReviewForDebug() { Corvel::StoreReview::RequestReview(this, nullptr); }
void SystemService::HideBanner() {
  if (adService) adService->HideBanner();
}

void SystemService::SetEnableLevelMoveDebug(bool enabled) {
  if (levelButtonsRoot) levelButtonsRoot->SetActive(enabled);
}

void SystemService::CheckTrackerNewAttStatus() {
  if (tracker) tracker->CheckNewAttStatus();
}

// ---------------------------------------------------------------- notifications

void SystemService::OnLogReceived(const std::string& logString, const std::string& stackTrace, engine::LogKind type) {
  if (type == engine::LogKind::Error) {
    LastError = logString;
  } else if (type == engine::LogKind::Exception) {
    LastError = logString;
    OnException(logString, stackTrace);
  }
}

// Splits the trace into lines and sends each as its own parameter, trace1 upwards. Empty lines are
// skipped, so "a\n\nb" gives trace1 = "a" and trace2 = "b".
void SystemService::OnException(const std::string& logString, const std::string& stackTrace) {
  // At most eight non-empty pieces; the eighth keeps the rest of the trace as it is.
  std::vector<std::string> pieces;
  size_t pos = 0;
  while (pos < stackTrace.size()) {
    if (stackTrace[pos] == '\n') {
      ++pos;
      continue;
    }
    // Tested before a further line is cut, so the last allowed piece takes everything left,
    // newlines included, and no part of a long trace is dropped here.
    if (static_cast<int>(pieces.size()) == MAX_TRACE_PIECES - 1) {
      pieces.push_back(stackTrace.substr(pos));
      break;
    }
    size_t end = stackTrace.find('\n', pos);
    if (end == std::string::npos) end = stackTrace.size();
    pieces.push_back(stackTrace.substr(pos, end - pos));
    pos = end;
  }
  std::vector<Analytics::Param> params = {Analytics::Param("message", logString)};
  std::string text = "SystemService.OnException: " + logString + "\n";
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string name = "trace" + std::to_string(i + 1);
    text += fmt::format("\t{0}: {1}\n", name, pieces[i]);
    params.emplace_back(std::move(name), pieces[i]);
  }
  // Written as an error, not an exception: OnLogReceived only stores that kind, so this line
  // cannot lead back into OnException.
  engine::Log::Error(text);
  if (analytics) analytics->AddEvent("qz_exception", std::move(params));
}

void SystemService::OnLowMemory() { engine::Resources::UnloadUnusedAssets(engine::UnloadScope::Everything); }

// ---------------------------------------------------------------- install time

int64_t SystemService::GetInstallTimestamp() {
  const std::string data = engine::Paths::data();
  const std::string content = engine::Paths::content();
  return InstallTimestampFrom({GetDirectoryCreateTimestamp(ParentFolder(data)),
                               GetDirectoryCreateTimestamp(ParentFolder(content)),
                               GetDirectoryCreateTimestamp(WithoutTrailingSlash(data)),
                               GetDirectoryCreateTimestamp(WithoutTrailingSlash(content))});
}

// Takes the earliest known time, with 0 meaning unknown. {0, 500, 300, 0} gives 300; if all four
// are 0 the result is the largest int64 value, so callers must not take it for a real date.
int64_t SystemService::InstallTimestampFrom(const std::array<int64_t, 4>& folderTimes) {
  int64_t best = 0;
  for (int64_t t : folderTimes)
    if (t != 0 && (best == 0 || t < best)) best = t;
  return best != 0 ? best : std::numeric_limits<int64_t>::max();
}

// Returns microseconds since the epoch: a birth time of 86461 seconds becomes 86461000000. An
// unknown time or an exception gives 0, which InstallTimestampFrom skips, so one unreadable folder
// does not spoil the others.
int64_t SystemService::GetDirectoryCreateTimestamp(const std::string& path) {
  engine::Log::Info("GetDirectoryCreateTimestamp : " + path);
  try {
    std::optional<int64_t> born = engine::FolderBirthTime(path);
    if (!born) return 0;
    const int64_t seconds = *born;
    const int64_t value = seconds * 1000000;
    engine::Log::Info("\t" + UtcText(static_cast<std::time_t>(seconds)) + " -> " + std::to_string(value));
    return value;
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
    return 0;
  }
}

}  // namespace Corvel::HyperCasual
