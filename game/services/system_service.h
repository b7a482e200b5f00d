// The hub of the service layer. It owns the persistent save record, starts the other services
// in a fixed order (tracker, analytics queue, frame rate, save record with the first-open event,
// resolution, A/B draw, log hooks, sound; then across frames the ad SDK, the attribution
// request, the analytics back end with the test-group user properties, the build number), runs
// the per-frame service update, forwards errors and exceptions to analytics, reports the install
// attribution once, and offers the level hooks, the A/B draw and the vibration and sound
// settings. The game reaches it only through the service wrapper.
//
// Decisions:
// - The save record is JSON text under "Corvel.HyperCasual.SystemService.SaveData" in the
//   preferences, which are written atomically (temporary file, fsync, rename): a crash at any
//   moment leaves the old or the new record, and an unreadable one reads as a first start.
// - Save() reports whether the record reached the disk; SaveUserData returns false when the
//   reset lock refused the save, not only on an exception.
// - A refresh rate reported as 0 (or anything not positive) counts as 60 Hz, both for the target
//   frame rate and wherever it is divided by (DisplayRefreshRate()).
// - "avg_frame_time" of a level end with no frame counted since the level start is 0, and a
//   resolution measurement with no frame counted is skipped (no division by zero).
// - Folder creation times are birth times (engine::FolderBirthTime); a file system that keeps none gives 0 for that
//   folder and the next one is tried.
// - The save record belongs to a SaveRecord the service owns (save_record.h); the service's
//   settings, level hooks and A/B draw change it through that and write it with Save().
// - The ad front, pacing, resolution and overlays are parts in their own components
//   (service_parts.h), called only through their interfaces; without one the service runs
//   without that part. ApplyResolution without the resolution part keeps the stored dpi;
//   CoTryShowInterstitial without pacing ends at once with LastInterstitialShown false.
// - The rewarded, resolution and debug entry points are one-line forwards to the part (or the
//   ad front) under the names the kit uses, and do nothing without it. The pacing sees the
//   service as its IPacingHost; the resolution logic gets a ResolutionView per call.
// - The low-memory notification of the platform is one slot: the service chains itself behind
//   whatever was there and guards itself with a weak handle.
// - The sound and vibration members of the settings read the record, so they work from the
//   moment the record is read in ManualStart.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/assets/json_record.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "game/abtests/ab_test_framework.h"
#include "game/services/analytics.h"
#include "game/services/save_data.h"
#include "game/services/save_record.h"
#include "game/services/service_parts.h"

namespace engine {
class Button;
class Canvas;
class Template;
}  // namespace engine

namespace Corvel {
class SoundManager;
}

namespace Corvel::HyperCasual {

class CpiTestKit;

class IVibrator {
 public:
  virtual ~IVibrator() = default;
  virtual bool HasVibrator() const = 0;
  virtual bool VibrationEnabled() const = 0;
  virtual void SetEnableVibration(bool enabled) = 0;
  virtual void VibrateWeak() = 0;
  virtual void VibrateStrong() = 0;
};

class SystemService : public engine::Behaviour, public IVibrator, public IPacingHost {
 public:
  static inline const std::string SAVE_DATA_KEY = SaveRecord::KEY;
  static inline const std::string BUILD_VERSION_PATH = "Corvel/buildVersion";
  static constexpr int MAX_TRACE_PIECES = 8;

  // Set in the scene.
  int reviewRequestTimeInSeconds = 1200;
  ResolutionSettings resolutionSettings;
  engine::Ref<Corvel::SoundManager> soundManager;
  engine::Ref<engine::Transform> canvasTransform;
  std::shared_ptr<engine::Template> debugMenuPrefab;
  engine::Ref<IAdService> adService;
  engine::Ref<engine::Canvas> canvas;
  engine::Ref<engine::GameObject> levelButtonsRoot;
  engine::Ref<engine::Button> prevLevelButton;
  engine::Ref<engine::Button> nextLevelButton;

  // Run time.
  bool LastInterstitialShown = false;
  int BuildVersion = 0;
  std::string LastError;
  std::function<void()> OnPrevLevelButton;
  std::function<void()> OnNextLevelButton;
  std::unique_ptr<Analytics> analytics;
  std::shared_ptr<AnalyticsBackendWrapper> analyticsBackend;
  engine::Ref<TrackerWrapper> tracker;
  bool attributionSent = false;
  float levelTime = 0;
  int levelFrames = 0;
  int physicalWidth = 0;
  int physicalHeight = 0;
  float physicalDpi = 0;
  float interstitialTimer = 0;
  int interstitialCount = 0;
  float shadowDistanceOverride = 0;
  std::optional<AbTestEntries> lastSetAbTestEntries;

  // ---------------------------------------------------------------- start-up and record
  void ManualStart(CpiTestKit* cpiTestKit, const AbTestEntries& abTestEntries, std::function<void()> onTestGroupAssign);
  // Picks up the part components on this object; ManualStart begins with it.
  void FindParts();
  bool started() const { return started_; }
  const SaveData& saveData() const { return record_.data(); }
  SaveRecord& Record() override { return record_; }
  // After ResetSaveData, until the application restarts: every Save() is refused.
  bool onceSaveDataReseted() const { return record_.locked(); }
  // Writes the record and flushes the preferences; false when refused or not written.
  bool Save() { return record_.Save(); }
  void ResetSaveData();
  void DeleteSaveData() { SaveRecord::Delete(); }
  bool HasUserData() const { return saveData().userData && !saveData().userData->empty(); }
  template <class T>
  T LoadUserData();
  template <class T>
  bool SaveUserData(const T& data);
  AbTestValueList GetAbTestValueList() const { return AbTestValueList(&record_.data().testGroupValues); }
  // A new record as the tuning makes it (dpi from the resolution settings, no cascades).
  SaveData NewSaveData() const;

  // ---------------------------------------------------------------- A/B draw
  void InitializeAbTests(const AbTestEntries& entries);
  void InitializeAbTest(const std::shared_ptr<AbTestEntry>& entry);

  // ---------------------------------------------------------------- level events
  void OnLevelStart(bool sendEvent, bool enableOpaqueTextureThisLevelOnly);
  void OnLevelEnd(bool sendEvent);
  void OnPastLevelEnd(bool sendEvent);
  void OnLevelFail(bool sendEvent);
  void OnPastLevelFail(bool sendEvent);

  // ---------------------------------------------------------------- settings
  bool VibrationEnabled() const override { return saveData().vibrationEnabled; }
  bool SoundEnabled() const { return saveData().soundEnabled; }
  void SetEnableVibration(bool enabled) override;
  // Also starts or stops the music.
  void SetEnableSound(bool enabled);
  // Loops `name` on the sound manager's music channels while sound is on ("" stops it); the
  // same name again keeps the loop going, so a world's levels play one unbroken track.
  void PlayMusic(const std::string& name);
  const std::string& music() const { return music_; }
  // The music's level under the effects, in dB.
  static constexpr float MUSIC_VOLUME = -8.f;
  void VibrateWeak() override;
  void VibrateStrong() override;
  bool HasVibrator() const override;

  // ---------------------------------------------------------------- read-only properties
  float ScreenDpi() const { return saveData().urpDpi; }
  int MsaaSamples() const { return saveData().msaa; }
  bool ShadowCascaded() const { return saveData().shadowCascadeEnabled; }
  bool HasHighPerformance() const { return saveData().urpDpi >= physicalDpi; }
  Corvel::SoundManager* SoundManager() const override;
  IVibrator* Vibrator() { return this; }
  float LevelTime() const { return levelTime; }
  float InterstitialTimer() const override { return interstitialTimer; }
  int InterstitialCount() const { return interstitialCount; }
  bool AdPlaying() const;
  bool InterstitialReady() const;
  bool RewardedReady() const;
  bool LastRewardedReceived() const;

  // ---------------------------------------------------------------- pacing (a part)
  engine::Routine CoTryShowInterstitial(float interval, std::optional<std::string> placement);
  bool WillShowInterstitial(float interval, float additionalTime) const {
    return interval <= interstitialTimer + additionalTime;
  }
  void ResetInterstitialTimer() { interstitialTimer = 0; }
  engine::Routine CoShowRewarded();
  void LoadRewarded();

  // ---------------------------------------------------------------- resolution (a part)
  float ApplyResolution(float dpi, int msaa, bool shadowCascadeEnabled);
  void TryChangeResolution(double avgFrameTime, bool downOnly);
  void TryApplyResolution(float newDpi, int newMsaa, bool newShadowCascadeEnabled, double fps);
  void SetShadowDistanceOverride(float value);
  void ClearShadowDistanceOverride();
  void UpdateShadowDistance();
  // What the resolution logic works on now.
  ResolutionView View();

  // ---------------------------------------------------------------- debug entries
  void SetEnableLevelMoveDebug(bool enabled);
  void CheckTrackerNewAttStatus();
  // Overlays (a part) and the ad front.
  void ShowDebugMenu();
  void SetEnableFpsView(bool enabled);
  void InitNoConnectionWindow(int torrelanceSeconds);
  void ShowMediationDebugger();
  void ShowCreativeDebugger();
  void RequestInAppReviewForDebug();
  void HideBanner();

  // ---------------------------------------------------------------- helpers
  // The display's refresh rate in hertz; 60 when the platform reports none.
  static double DisplayRefreshRate();
  static int64_t GetInstallTimestamp();
  // The smallest non-zero folder time; the largest int64 when all are 0 (nothing known).
  static int64_t InstallTimestampFrom(const std::array<int64_t, 4>& folderTimes);
  static int64_t GetDirectoryCreateTimestamp(const std::string& path);

  // ---------------------------------------------------------------- notifications
  void OnLogReceived(const std::string& logString, const std::string& stackTrace, engine::LogKind type);
  void OnException(const std::string& logString, const std::string& stackTrace);
  void OnLowMemory();

  void Update() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "SystemService"; }

 private:
  // IPacingHost.
  int ReviewRequestTimeInSeconds() const override { return reviewRequestTimeInSeconds; }
  void CountInterstitialAttempt() override { interstitialCount += 1; }
  void MarkInterstitialSeen() override;
  Analytics* AnalyticsFront() const override { return analytics.get(); }
  IAdService* AdFront() const override { return adService.get(); }
  engine::Routine CoWaitForConnection() override;

  engine::Routine CoStart();
  void ManualUpdate();
  void ReadSaveData();
  void SendLevelValues(Analytics::EventType type, const char* customName, bool sendEvent);
  void SubscribeNotifications();
  void CheckAttribution();

  SaveRecord record_;
  engine::Ref<IInterstitialPacing> pacing_;
  engine::Ref<IResolutionControl> resolution_;
  engine::Ref<IServiceOverlays> overlays_;
  bool started_ = false;
  std::string music_;
  void ApplyMusic();
  int logSubscription_ = 0;
  int prevLevelListener_ = 0;
  int nextLevelListener_ = 0;
};

template <class T>
T SystemService::LoadUserData() {
  if (!HasUserData() || detail::IsNullJsonText(*saveData().userData)) return T{};
  T result{};
  std::string error;
  if (!engine::FromJsonTextOverwrite(*saveData().userData, result, &error)) {
    engine::Log::Exception("SystemService.LoadUserData: " + error);
    return T{};
  }
  return result;
}

template <class T>
bool SystemService::SaveUserData(const T& data) {
  try {
    record_.Edit().userData = engine::ToJsonText(data);
    return Save();
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
    return false;
  }
}

}  // namespace Corvel::HyperCasual
