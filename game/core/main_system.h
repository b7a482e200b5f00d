// The single controller of the game scene: start-up and sub-system registration, the level
// cycle (loading, game start, game end, restart, hit stop, completion presentation), the stored
// level indices, and the thin front through which the whole game plays sounds and vibration and
// reads the pointer. It sits on the scene's root; every sub-system it talks to lives on that
// object or below it, and every level is instantiated below it.
//
// Decisions:
// - Singleton is a weak handle: it reads null once the main system is destroyed (a test world
//   ending, a scene reload), so a later main system may start; a second live one fails.
// - The long sequences are Tasks that catch everything and end quietly; destroying the main
//   system cancels their waits through its destroy token.
// - The hit stop is not a Task but a two-phase clock checked once a frame right after the
//   routines have run (first in the animation phase): it starts at every joint break, and a
//   routine's frame, waits and awaitable would reach the heap each time. Its waits end on the
//   same frames, at the same point of the frame, as a routine's game-time waits would, so slow
//   motion lasts exactly as long; destroying the main system mid-stop puts the time scale back.
// - Loading disposes whatever currentLevel holds right before instantiating (waiting one frame
//   after each dispose so the old level's destruction clears the event bus first), and only the
//   newest load request instantiates: an older one still in its waits ends quietly. So two
//   overlapping game ends leave one level, the one the newest request asked for; each game end
//   still advances the index by itself.
// - A level that cannot be loaded is reported on the HUD (an error panel naming the level, with
//   a retry button) and logged as a warning; a kumite level that cannot be loaded is skipped in
//   favour of the next normal level. Cancellation stays silent.
// - Missing players are quiet: no sound player means sound is off, no vibration player means
//   vibration is off, missing interstitial metrics read as 0.
// - A negative stored "LevelIndex" / "KumiteIndex" (a hand-edited store) reads as 0; the indices
//   stop at the largest int instead of wrapping.
// - A run may be started at a chosen level (the command line's --level): the main system then
//   starts there instead of at the stored index, and stores no level index during the run unless
//   asked to (neither index), so trying a level never costs the player their progress. A run
//   may also start with a chosen kumite stage (--kumite), which then stores no index either.
// - The stored level index is written at the end of the game-end sequence, about 2 s after a
//   level completes. A quit or an application pause inside that sequence, once it has decided the
//   next normal level (from its start until a kumite level is chosen instead), stores that index
//   at once (under the same rule), so a player who completes a level and quits, or whose phone
//   ends the app in the background, keeps it. The sequence itself runs on unchanged.
// - RendererData is the active quality tier (the engine's pipeline settings).
// - The HUD, the A/B test manager and the camera shaker live in libraries above the core: the
//   scene's references to them are typed as the core's interfaces (IHud, ITestUnits, IShaker).
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/event_system.h"
#include "game/core/async.h"
#include "game/core/interfaces.h"
#include "game/core/level.h"
#include "game/core/level_data.h"

namespace engine {
class Camera;
class Light;
class PostVolume;
class PostProfile;
class TimelinePlayer;
struct QualityTier;
}  // namespace engine

namespace Moldwork {

// Start-up configuration errors (their text is built by Utils::LogText).
class MainSystemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Which sound names were played this frame (a name plays at most once per frame).
class SoundChecker {
 public:
  static SoundChecker& Singleton();
  std::unordered_map<std::string, bool> statusMap;
  SoundChecker() { statusMap.reserve(32); }
  // True the first time a name is checked since the last Clear.
  bool Check(const std::string& name);
  void Clear() { statusMap.clear(); }
};

class MainSystem : public engine::Behaviour, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
 public:
  static inline const std::string LEVEL_INDEX_KEY = "LevelIndex";
  static inline const std::string KUMITE_INDEX_KEY = "KumiteIndex";
  static inline bool isInSlowMotion = false;
  static MainSystem* Singleton();

  // Set in the scene.
  engine::Ref<engine::Light> mainLight;
  engine::Ref<engine::GameObject> reflectionProbe;
  engine::Ref<engine::Camera> mainCamera;
  engine::Ref<IShaker> mainCameraShaker;
  engine::Ref<engine::GameObject> mainCameraTarget;
  engine::Ref<engine::PostVolume> volume;
  engine::Ref<ITestUnits> abTestManager;
  engine::Ref<Moldwork::ResourceManager> resourceManager;
  engine::Ref<IHud> uiManager;
  engine::Ref<engine::TimelinePlayer> completePlayableDirector;
  std::shared_ptr<LevelMasterData> levelMasterData;
  std::shared_ptr<KumiteData> kumiteData;
  int interstitialInterval = 30;
  int unlockInterstitialLevelIndex = 0;
  bool isUseConsole = true;

  // Run time.
  engine::Ref<ILevel> currentLevel;
  bool isBlockRestart = false;
  int interstitialShownCount = 0;
  bool loadKumiteOnNextLevel = false;
  float lastInterstitialRealtime = -std::numeric_limits<float>::infinity();
  engine::Ref<IScreenInput> inputHandler;
  engine::Ref<IInterstitialPlayer> interstitialPlayer;
  engine::Ref<IInterstitialMetrics> interstitialMetrics;
  engine::Ref<ISoundPlayer> soundPlayer;
  engine::Ref<IVibrationPlayer> vibrationPlayer;
  std::vector<engine::Ref<ISystemGameStart>> gameStartSystems;
  std::vector<engine::Ref<ISystemGameEnd>> gameEndSystems;
  int CurrentLevelIndex = 0;
  int kumiteIndex = 0;

  // Accessors of the scene references.
  engine::QualityTier& RendererData() const;
  engine::Light* MainLight() const { return mainLight.get(); }
  engine::GameObject* ReflectionProbe() const { return reflectionProbe.get(); }
  engine::Camera* MainCamera() const { return mainCamera.get(); }
  IShaker* MainCameraShaker() const { return mainCameraShaker.get(); }
  engine::GameObject* MainCameraTarget() const { return mainCameraTarget.get(); }
  std::shared_ptr<engine::PostProfile> VolumeProfile() const;
  ITestUnits* GetAbTestManager() const { return abTestManager.get(); }
  Moldwork::ResourceManager* ResourceManager() const { return resourceManager.get(); }
  IHud* GetUiManager() const { return uiManager.get(); }

  // Pointer, read from the input handler.
  bool IsPointerDown() const;
  engine::Vec2 ScreenPosition() const;
  engine::Vec2 NormalizedScreenPosition() const;
  int LoopCount() const;
  // The level now played has been completed before: the stored level index is past its place in
  // the level list (so a run that has looped the list has completed every level).
  bool CurrentLevelCompletedBefore() const;
  static int SavedLevelIndex();
  static void SetSavedLevelIndex(int v);
  static int SavedKumiteIndex();
  static void SetSavedKumiteIndex(int v);
  // Where the next main system starts (see the header's decisions); ClearStartLevel undoes it.
  static void StartAtLevel(int levelIndex, bool storeProgress);
  // The next main system starts with kumite entry `kumiteEntry`, as if its start level had just
  // been completed (the level after it follows), and stores no progress: a developer's and the
  // end-to-end tests' way into a stage.
  static void StartWithKumite(int kumiteEntry);
  static void ClearStartLevel();

  // Sound and vibration front.
  int PlaySE(const std::string& name, float volume = 0, bool loop = false, bool stopSame = true,
             bool useRandomPitch = false, float delay = 0, bool useNativeAudio = false);
  int PlaySE2(const std::string& name, float volume = 0, bool useRandomPitch = false, bool useNativeAudio = false);
  // Hands the level's music to the sound player, which knows whether sound is on.
  void PlayMusic(const std::string& name);
  int PlayAttenuationSE(const engine::Vec3& position, const std::string& name, float volume = 0, bool loop = false,
                        bool stopSame = true, bool useRandomPitch = false, float delay = 0,
                        bool useNativeAudio = false);
  int PlayAttenuationSE2(const engine::Vec3& position, const std::string& name, float volume = 0,
                         bool useRandomPitch = false, bool useNativeAudio = false);
  // log10(distance) x volume, 0 dB where that is not finite.
  static float AttenuatedVolume(float distance, float volume);
  static float RandomPitch();
  void PlayVibration();
  void OnToggleVibration();
  void ResetLevelIndex() { SetSavedLevelIndex(0); }
  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  void OpenSettingUi();
  bool IsOpenSettingUi() const;
  void UpdateEnemyCount();
  // The enemies left in the current normal level, on the HUD.
  void ShowEnemiesLeft(int left);

  // The first unit taking part that is a T (a core interface such as IKumiteUnit, or a unit
  // class for the libraries above the A/B tests).
  template <class T>
  static bool TryGetTestUnit(T*& unit) {
    unit = nullptr;
    MainSystem* m = Singleton();
    ITestUnits* units = m ? m->abTestManager.get() : nullptr;
    const int count = units ? units->UnitCount() : 0;
    for (int i = 0; i < count && !unit; ++i) unit = dynamic_cast<T*>(units->UnitAt(i));
    return unit != nullptr;
  }

  // Level cycle.
  void LoadLevel() { LoadLevel(CurrentLevelIndex); }
  void LoadLevel(int levelIndex);
  void LoadKumiteLevel();
  void CallGameStart();
  void CallGameEnd(bool isDebug, int levelIndexDiff, bool isKumite = false);
  void CallGameRestart();
  void DisposeCurrentLevel();
  void HideCompletePlayableDirector();
  void Clear();
  // Null when no presentation player is set.
  Awaitable PlayCompleteTimeline();
  void EmitHitStop(float duration, float interval = 0.3f, float timeScale = 0.1f);
  bool TryGetLocalLevel(ILevel*& level) const;

  // The sequences themselves (what the methods above start), for callers that wait on them.
  Task CoLoadLevel(int levelIndex);
  Task CoLoadKumiteLevel();
  Task CoGameEnd(bool isDebug, int levelIndexDiff, bool isKumite);

  CancellationToken GetCancellationTokenOnDestroy() const { return destroyCts_.Token(); }

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "MainSystem"; }

 private:
  // Stores the index a running game end has decided on, if any (a quit or pause mid-sequence).
  void StoreDecidedLevelIndex();
  void SetupSingleton();
  void SetupSubSystems();
  void SetupAbTests();
  void SetupInterstitialPlayer();
  void SetupSoundPlayer();
  void SetupVibrationPlayer();
  void SetupInputHandler();
  void SetupTargetFrameRate();
  void SetupSubSystemsLate();
  [[noreturn]] void Fail(const std::string& message) const;
  Task CoClearForLoad(int serial, CancellationToken token);
  ILevel* InstantiateLevel(const std::string& path, const std::string& notFoundMessage);
  void ReportLoadFailure(int levelIndex, const std::string& path, const std::string& message);
  void WatchHitStop();
  void StepHitStop();
  void EndHitStop();

  static engine::Ref<MainSystem>& singletonRef();
  CancellationTokenSource destroyCts_;
  int loadSerial_ = 0;  // the newest load request
  // The normal level a running game end will store; empty outside one and once a kumite is next.
  std::optional<int> decidedLevelIndex_;

  enum class HitStopPhase { Idle, Slow, CoolDown };
  HitStopPhase hitStopPhase_ = HitStopPhase::Idle;
  engine::GameTimeWait hitStopWait_{0};
  float hitStopPrevious_ = 1;  // the time scale the stop found, put back when the slow part ends
  int hitStopIntervalMs_ = 0;
  int hitStopHook_ = 0;
};

}  // namespace Moldwork
