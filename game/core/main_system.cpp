/*
 * Runs the game's level cycle: start-up, loading and clearing levels, the end-of-level sequence
 * with its interstitials, and the sound, vibration and slow-motion calls that levels make. Start
 * wires the child components and then requests the first level; CallGameEnd plays the ending,
 * moves the index and requests the next one. Loads and endings are coroutines that span several
 * frames, so they share state: loadSerial_ lets the newest load win, isBlockRestart holds off
 * restarts, and decidedLevelIndex_ keeps progress that is settled but not yet saved. A failed load
 * ends in a retry prompt or, for kumite, in the next normal level.
 */
#include "game/core/main_system.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/anim/timeline.h"
#include "engine/assets/archive.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/post_effects.h"
#include "engine/render/quality.h"
#include "game/core/console.h"
#include "game/core/level.h"
#include "game/core/run_stats.h"
#include "game/core/utils.h"

namespace Moldwork {

// ---------------------------------------------------------------- SoundChecker

SoundChecker& SoundChecker::Singleton() {
  static SoundChecker instance;
  return instance;
}

// True only for the first request of a name since the last Clear, because try_emplace reports
// whether it inserted. PlaySE and PlaySE2 share this map, so a name played through one is refused
// by the other until Update clears it.
bool SoundChecker::Check(const std::string& name) {
  auto [it, inserted] = statusMap.try_emplace(name, true);
  return inserted;
}

// ---------------------------------------------------------------- singleton, fields

engine::Ref<MainSystem>& MainSystem::singletonRef() {
  static engine::Ref<MainSystem> instance;
  return instance;
}

MainSystem* MainSystem::Singleton() { return singletonRef().get(); }

void MainSystem::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("mainLight", mainLight);
  ar.Field("reflectionProbe", reflectionProbe);
  ar.Field("mainCamera", mainCamera);
  ar.Field("mainCameraShaker", mainCameraShaker);
  ar.Field("mainCameraTarget", mainCameraTarget);
  ar.Field("volume", volume);
  ar.Field("abTestManager", abTestManager);
  ar.Field("resourceManager", resourceManager);
  ar.Field("uiManager", uiManager);
  ar.Field("completePlayableDirector", completePlayableDirector);
  ar.Field("levelMasterData", levelMasterData);
  ar.Field("kumiteData", kumiteData);
  ar.Field("interstitialInterval", interstitialInterval);
  ar.Field("unlockInterstitialLevelIndex", unlockInterstitialLevelIndex);
  ar.Field("isUseConsole", isUseConsole);
}

engine::QualityTier& MainSystem::RendererData() const { return engine::QualitySettings::active(); }

std::shared_ptr<engine::PostProfile> MainSystem::VolumeProfile() const { return volume ? volume->profile : nullptr; }

bool MainSystem::IsPointerDown() const { return inputHandler && inputHandler->IsPointerDown(); }
engine::Vec2 MainSystem::ScreenPosition() const {
  return inputHandler ? inputHandler->ScreenPosition() : engine::Vec2(0, 0);
}
engine::Vec2 MainSystem::NormalizedScreenPosition() const {
  return inputHandler ? inputHandler->NormalizedScreenPosition() : engine::Vec2(0, 0);
}

// Integer division gives the number of full passes through the list: with 10 levels, index 23 is
// loop 2. A missing or empty list counts as loop 0, which also avoids dividing by zero.
int MainSystem::LoopCount() const {
  int n = levelMasterData ? levelMasterData->Count() : 0;
  return n == 0 ? 0 : CurrentLevelIndex / n;
}

// Compares the unwrapped saved index with the wrapped current one, so every level counts as
// completed after the first pass. With 10 levels, current 12 and saved 12 compare as 12 > 2, true;
// current 3 and saved 3 give false.
bool MainSystem::CurrentLevelCompletedBefore() const {
  int n = levelMasterData ? levelMasterData->Count() : 0;
  return SavedLevelIndex() > (n == 0 ? CurrentLevelIndex : CurrentLevelIndex % n);
}

namespace {
// Start request kept outside MainSystem, so it can be set before an instance exists. An empty
// index means the saved one is used, and storeProgress is consulted on each save, not just at
// start.
struct StartLevel {
  std::optional<int> index;
  bool storeProgress = true;
  std::optional<int> kumiteEntry;
};
StartLevel& startLevel() {
  static StartLevel s;
  return s;
}
}  // namespace

// Replaces the whole request, so a kumite entry set earlier is dropped. Has to come before Start,
// which reads the index once.
void MainSystem::StartAtLevel(int levelIndex, bool storeProgress) {
  startLevel() = {std::max(0, levelIndex), storeProgress};
}
// Leaves a level index set earlier in place: it becomes CurrentLevelIndex, from which play goes on
// after the kumite level. Saving is turned off, so such a run leaves stored progress untouched.
void MainSystem::StartWithKumite(int kumiteEntry) {
  startLevel().kumiteEntry = std::max(0, kumiteEntry);
  startLevel().storeProgress = false;
}
void MainSystem::ClearStartLevel() { startLevel() = {}; }

int MainSystem::SavedLevelIndex() { return std::max(0, engine::Prefs::GetInt(LEVEL_INDEX_KEY, 0)); }
// With storeProgress off nothing is written, but CurrentLevelIndex still advances in memory, so
// the session moves through levels normally.
void MainSystem::SetSavedLevelIndex(int v) {
  if (!startLevel().storeProgress) return;
  engine::Prefs::SetInt(LEVEL_INDEX_KEY, v);
  engine::Prefs::Save();
}
int MainSystem::SavedKumiteIndex() { return std::max(0, engine::Prefs::GetInt(KUMITE_INDEX_KEY, 0)); }
void MainSystem::SetSavedKumiteIndex(int v) {
  if (!startLevel().storeProgress) return;
  engine::Prefs::SetInt(KUMITE_INDEX_KEY, v);
  engine::Prefs::Save();
}

// Leaves by exception, so callers can use the pointer or list they have just tested without a
// further check. Start logs the exception; the load coroutines turn its text into their failure
// message.
void MainSystem::Fail(const std::string& message) const {
  throw MainSystemError(Utils::LogText(gameObject(), message));
}

// ---------------------------------------------------------------- start-up

void MainSystem::Start() {
  WatchHitStop();
  try {
    SetupSingleton();
    SetupSubSystems();
    SetupAbTests();
    SetupInterstitialPlayer();
    SetupSoundPlayer();
    SetupVibrationPlayer();
    SetupInputHandler();
    SetupTargetFrameRate();
    // An explicit start level takes precedence over the saved one, even when it is 0, since the
    // optional tells "not set" apart from zero.
    CurrentLevelIndex = startLevel().index.value_or(SavedLevelIndex());
    kumiteIndex = SavedKumiteIndex();
    SetupSubSystemsLate();
    if (Console* console = Console::Singleton()) console->SetIsActive(isUseConsole);
    lastInterstitialRealtime = static_cast<float>(engine::Time::realtimeSinceStartup);
    if (std::optional<int> entry = startLevel().kumiteEntry) {
      // CoLoadKumiteLevel subtracts 1 from kumiteIndex, so entry 0 is stored as 1 to reach the
      // first kumite level.
      kumiteIndex = engine::AddSaturated(*entry, 1);
      LoadKumiteLevel();
    } else {
      LoadLevel(CurrentLevelIndex);
    }
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

// A second instance fails here, before it has set up any subsystem or loaded a level, and the
// first one stays registered.
void MainSystem::SetupSingleton() {
  if (singletonRef()) Fail("既にSingletonが設定されています。");
  singletonRef().Reset(this);
}

// Both handler lists are rebuilt before any HandleSetup runs, so a handler that starts or ends a
// game during setup already finds them filled.
void MainSystem::SetupSubSystems() {
  gameStartSystems.clear();
  gameEndSystems.clear();
  for (auto* s : gameObject()->GetComponentsInChildren<ISystemGameStart>()) gameStartSystems.emplace_back(s);
  for (auto* s : gameObject()->GetComponentsInChildren<ISystemGameEnd>()) gameEndSystems.emplace_back(s);
  for (auto* s : gameObject()->GetComponentsInChildren<ISystemSetup>()) s->HandleSetup();
}

// Without a test unit, or when the unit has no table for its case, the list from the scene stays
// in use.
void MainSystem::SetupAbTests() {
  ILevelTableUnit* unit = nullptr;
  if (!TryGetTestUnit<ILevelTableUnit>(unit)) return;
  std::shared_ptr<LevelMasterData> table = unit->LevelTable();
  if (!table) {
    engine::Log::Warning("[MainSystem] LevelTableTest has no level table for case " + unit->AssignedCase() +
                         "; the scene's level list stays.");
    return;
  }
  engine::Log::Info("test: " + table->name());
  levelMasterData = table;
}

// The metrics are a second interface on the same player object and may be absent while the player
// exists. CoGameEnd then reads the timer and the count as 0, and a count of 0 never selects a
// kumite level.
void MainSystem::SetupInterstitialPlayer() {
  interstitialPlayer.Reset(gameObject()->GetComponentInChildren<IInterstitialPlayer>());
  interstitialMetrics.Reset(dynamic_cast<IInterstitialMetrics*>(interstitialPlayer.get()));
  if (!interstitialMetrics)
    engine::Log::Warning("[MainSystem] IInterstitialMetrics を実装したラッパーが見つかりません。");
}

void MainSystem::SetupSoundPlayer() { soundPlayer.Reset(gameObject()->GetComponentInChildren<ISoundPlayer>()); }

void MainSystem::SetupVibrationPlayer() {
  vibrationPlayer.Reset(gameObject()->GetComponentInChildren<IVibrationPlayer>());
}

// Input is the one required component here: a missing sound or vibration player is tolerated by
// null checks at each use, but a missing IScreenInput aborts start-up.
void MainSystem::SetupInputHandler() {
  inputHandler.Reset(gameObject()->GetComponentInChildren<IScreenInput>());
  if (!inputHandler) Fail("IScreenInputが見つかりません。");
}

void MainSystem::SetupTargetFrameRate() {
  engine::Platform* p = engine::Platform::Current();
  if (!p) return;
  engine::Time::FollowRefreshRate(p->refreshRate().value());
}

void MainSystem::SetupSubSystemsLate() {
  for (auto* s : gameObject()->GetComponentsInChildren<ISystemLateSetup>()) s->HandleLateSetup();
}

// ---------------------------------------------------------------- per frame

void MainSystem::Update() {
  SoundChecker::Singleton().Clear();
  if (engine::Input::GetKeyDown("Right")) {
    CallGameEnd(true, +1, false);
  } else if (engine::Input::GetKeyDown("Left")) {
    CallGameEnd(true, -1, false);
  }
}

// The token stops loads and endings still waiting. The hook's callback holds this object's raw
// pointer, so it has to be removed here, and EndHitStop restores the time scale, which is global
// and would otherwise stay slowed after this object is gone.
void MainSystem::OnDestroy() {
  destroyCts_.Cancel();
  if (hitStopHook_) gameObject()->world()->RemoveHook(hitStopHook_);
  hitStopHook_ = 0;
  EndHitStop();
}

// ---------------------------------------------------------------- sound and vibration front

float MainSystem::RandomPitch() { return engine::Random::Range(0.75f, 1.25f); }

int MainSystem::PlaySE(const std::string& name, float volume, bool loop, bool stopSame, bool useRandomPitch,
                       float delay, bool useNativeAudio) {
  // The enabled test comes before Check, so a muted request does not use up the name for this
  // frame. Both refusals return -1.
  if (!soundPlayer || !soundPlayer->SoundEnabled()) return -1;
  if (!SoundChecker::Singleton().Check(name)) return -1;
  float pitch = useRandomPitch ? RandomPitch() : 1.f;
  return soundPlayer->PlaySe(name, volume, loop, stopSame, pitch, delay, useNativeAudio);
}

int MainSystem::PlaySE2(const std::string& name, float volume, bool useRandomPitch, bool useNativeAudio) {
  if (!soundPlayer || !soundPlayer->SoundEnabled()) return -1;
  if (!SoundChecker::Singleton().Check(name)) return -1;
  float pitch = useRandomPitch ? RandomPitch() : 1.f;
  return soundPlayer->PlaySeIfLouder(name, volume, pitch, useNativeAudio);
}

void MainSystem::PlayMusic(const std::string& name) {
  if (soundPlayer) soundPlayer->PlayMusic(name);
}

// Scales a volume by the base-10 logarithm of the distance: -6 stays -6 at distance 10 and becomes
// -12 at 100. At distance 0 the logarithm is minus infinity, and the finite check turns the result
// into 0.
float MainSystem::AttenuatedVolume(float distance, float volume) {
  float v = std::log10(distance) * volume;
  return std::isfinite(v) ? v : 0.f;
}

int MainSystem::PlayAttenuationSE(const engine::Vec3& position, const std::string& name, float volume, bool loop,
                                  bool stopSame, bool useRandomPitch, float delay, bool useNativeAudio) {
  if (!soundPlayer || !soundPlayer->SoundEnabled()) return -1;
  // Without a main camera there is no listening point, so the volume passes through unscaled.
  if (mainCamera) volume = AttenuatedVolume(engine::Distance(mainCamera->transform()->position(), position), volume);
  return PlaySE(name, volume, loop, stopSame, useRandomPitch, delay, useNativeAudio);
}

int MainSystem::PlayAttenuationSE2(const engine::Vec3& position, const std::string& name, float volume,
                                   bool useRandomPitch, bool useNativeAudio) {
  if (!soundPlayer || !soundPlayer->SoundEnabled()) return -1;
  if (mainCamera) volume = AttenuatedVolume(engine::Distance(mainCamera->transform()->position(), position), volume);
  return PlaySE2(name, volume, useRandomPitch, useNativeAudio);
}

void MainSystem::PlayVibration() {
  if (vibrationPlayer) vibrationPlayer->PlayVibration();
}

void MainSystem::OnToggleVibration() {
  if (vibrationPlayer) vibrationPlayer->HandleToggleVibration();
}

void MainSystem::OnPointerDown(engine::PointerEventData& eventData) {
  if (inputHandler) inputHandler->OnPointerDown(eventData);
}

void MainSystem::OnPointerUp(engine::PointerEventData& eventData) {
  if (inputHandler) inputHandler->OnPointerUp(eventData);
}

void MainSystem::OpenSettingUi() {
  // Settings stay closed from the moment a level ends until CallGameStart, under the same flag
  // that blocks restarts.
  if (isBlockRestart) return;
  if (currentLevel) {
    // Levels keep their link manager on a child object as often as on the root.
    if (auto* gum = currentLevel->sceneObject()->GetComponentInChildren<GumManagerBase>()) gum->OpenSettingWindow();
  }
  if (uiManager) uiManager->OpenSettingWindow(vibrationPlayer.get(), soundPlayer.get());
}

bool MainSystem::IsOpenSettingUi() const { return uiManager && uiManager->IsOpeningSettingWindow(); }

void MainSystem::UpdateEnemyCount() {
  detail::MutableRunStats().kumiteDefeated += 1;
  if (uiManager) uiManager->UpdateEnemyCount();
}

void MainSystem::ShowEnemiesLeft(int left) {
  if (uiManager) uiManager->ShowEnemiesLeft(left);
}

// ---------------------------------------------------------------- level cycle

void MainSystem::DisposeCurrentLevel() {
  if (currentLevel) engine::Destroy(currentLevel->sceneObject());
  currentLevel.Reset();
}

// Rewinding and evaluating at time 0 comes before deactivation, so that whatever the timeline
// animates is put back in its opening pose and not left as the last playback ended. Clear and both
// loads use this.
void MainSystem::HideCompletePlayableDirector() {
  engine::TimelinePlayer* d = completePlayableDirector.get();
  if (!d) return;
  d->Stop();
  d->SetTime(0);
  d->Evaluate();
  d->gameObject()->SetActive(false);
}

void MainSystem::Clear() {
  HideCompletePlayableDirector();
  DisposeCurrentLevel();
}

// Finds a level already placed under this object. The visitor returns true to go on and false to
// stop, so the first match in pre-order wins; level is null when there is none.
bool MainSystem::TryGetLocalLevel(ILevel*& level) const {
  level = nullptr;
  // Pre-order over the active tree, skipping objects already on their way out.
  gameObject()->VisitPreOrder(false, [&](const engine::GameObject& g) {
    if (g.pendingDestroy()) return true;
    level = g.GetComponent<ILevel>();
    return level == nullptr;
  });
  return level != nullptr;
}

// Places the template under this object and makes it currentLevel, so the next load can dispose of
// it. An empty path, a failed load and a failed instantiation share one message; a root without
// ILevel has its own.
ILevel* MainSystem::InstantiateLevel(const std::string& path, const std::string& notFoundMessage) {
  std::shared_ptr<engine::Template> t;
  if (!path.empty()) t = engine::Resources::Load<engine::Template>(path);
  if (!t) Fail(notFoundMessage);
  engine::GameObject* go = engine::Instantiate(t, transform());
  if (!go) Fail(notFoundMessage);
  currentLevel.Reset(go->GetComponent<ILevel>());
  if (!currentLevel) Fail(go->name() + "がILevelを実装していません。");
  return currentLevel.get();
}

// Shows the level number counted from 1, so index 0 reads "Lv 1"; widening to 64 bits first keeps
// the addition from overflowing at the largest int. The callback may run much later, so it tests
// its Ref before loading the same index again.
void MainSystem::ReportLoadFailure(int levelIndex, const std::string& path, const std::string& message) {
  engine::Log::Warning(message);
  if (!uiManager) return;
  engine::Ref<MainSystem> self(this);
  std::string label = fmt::format("Lv {} could not be loaded", int64_t{levelIndex} + 1);
  uiManager->ShowLevelLoadError(label, path, [self, levelIndex] {
    if (self) self->LoadLevel(levelIndex);
  });
}

// The opening steps of both loads, normal and kumite: the old level goes, a frame passes,
// unused assets are unloaded, a frame passes, then whatever level a load placed in the meantime
// goes too (a frame after each), until none is left or a newer request has taken over.
Task MainSystem::CoClearForLoad(int serial, CancellationToken token) {
  Awaitable wait;
  HideCompletePlayableDirector();
  DisposeCurrentLevel();
  wait = Promise::Delay(1, token);
  co_await wait;
  wait = Promise::UnloadUnusedAssetsAsync(token);
  co_await wait;
  wait = Promise::Delay(1, token);
  co_await wait;
  // One level at a time, and only the newest request loads (see the header comment).
  while (serial == loadSerial_ && currentLevel) {
    DisposeCurrentLevel();
    wait = Promise::Delay(1, token);
    co_await wait;
  }
}

void MainSystem::LoadLevel(int levelIndex) { CoLoadLevel(levelIndex); }

// Each call takes a new serial before its first wait. If two calls overlap with serials 1 and 2,
// the first resumes, sees that loadSerial_ is 2 and returns without placing a level.
Task MainSystem::CoLoadLevel(int levelIndex) {
  CancellationToken token = GetCancellationTokenOnDestroy();
  Awaitable wait;
  const int serial = ++loadSerial_;
  std::string path;
  std::string failure;
  try {
    wait = CoClearForLoad(serial, token);
    co_await wait;
    if (serial != loadSerial_) co_return;

    ILevel* local = nullptr;
    // A level placed in the scene takes precedence over the list and becomes currentLevel. The
    // next load therefore destroys it during clearing, finds no local level and goes on to the
    // list.
    if (TryGetLocalLevel(local)) {
      engine::Log::Warning(
          Utils::LogText(gameObject(), "シーンに存在するレベル(" + local->sceneObject()->name() + ")を使用します。"));
      currentLevel.Reset(local);
      local->Init(this);
      co_return;
    }
    if (!levelMasterData || levelMasterData->Count() == 0) Fail("レベルが1つも登録されていません。");
    // Only the lookup wraps: with 10 levels, levelIndex 23 loads entry 3, while the UI below is
    // given 24.
    int index = levelIndex % levelMasterData->Count();
    path = levelMasterData->GetPath(index);
    ILevel* level = InstantiateLevel(path, fmt::format("レベル({0})が見つかりません。", index));
    level->Init(this);
    if (uiManager) uiManager->SetNormalUi(this, engine::AddSaturated(levelIndex, 1));
    if (auto* counted = dynamic_cast<AbstractLevel*>(level); counted && counted->EnemyCount > 0)
      ShowEnemiesLeft(counted->EnemiesLeft());
  } catch (const OperationCanceledException&) {
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Reported after the try block, where path still holds the entry that failed, or is empty if the
  // failure came earlier. After destruction nothing is shown.
  if (!failure.empty() && !token.IsCancellationRequested()) ReportLoadFailure(levelIndex, path, failure);
}

void MainSystem::LoadKumiteLevel() { CoLoadKumiteLevel(); }

Task MainSystem::CoLoadKumiteLevel() {
  CancellationToken token = GetCancellationTokenOnDestroy();
  Awaitable wait;
  const int serial = ++loadSerial_;
  std::string failure;
  try {
    wait = CoClearForLoad(serial, token);
    co_await wait;
    if (serial != loadSerial_) co_return;

    if (!kumiteData || kumiteData->Count() == 0) Fail("組み手データが未設定、または0件です。");
    // kumiteIndex counts from 1 and wraps: with 3 entries, 1 loads entry 0 and 4 loads entry 0
    // again. The callers raise it to at least 1 before loading.
    int index = (kumiteIndex - 1) % kumiteData->Count();
    std::string path = kumiteData->GetPath(index);
    ILevel* level = InstantiateLevel(path, fmt::format("組み手({0})が見つかりません。path={1}", index, path));
    level->Init(this);
    if (uiManager) uiManager->SetKumiteUi(this);
  } catch (const OperationCanceledException&) {
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure.empty() || token.IsCancellationRequested()) co_return;
  // No kumite level to play: go on with the normal level that would have followed it.
  engine::Log::Warning(failure);
  // CoGameEnd leaves CurrentLevelIndex on the finished level when it picks a kumite level, so the
  // step forward is made here. Finishing index 6 and failing to load the kumite level continues at
  // 7.
  CurrentLevelIndex = std::max(0, engine::AddSaturated(CurrentLevelIndex, 1));
  SetSavedLevelIndex(CurrentLevelIndex);
  LoadLevel(CurrentLevelIndex);
}

void MainSystem::StoreDecidedLevelIndex() {
  if (decidedLevelIndex_) SetSavedLevelIndex(*decidedLevelIndex_);
}

// Saves the outcome if the app is left during the ending sequence, when the level is decided but
// CurrentLevelIndex has not moved yet. With nothing decided, the stored value is not touched.
void MainSystem::OnApplicationPause(bool paused) {
  if (paused) StoreDecidedLevelIndex();
}

void MainSystem::OnApplicationQuit() { StoreDecidedLevelIndex(); }

void MainSystem::CallGameStart() {
  isBlockRestart = false;
  detail::MutableRunStats().levelsStarted += 1;
  for (auto& s : gameStartSystems)
    if (s) s->HandleGameStart();
}

void MainSystem::CallGameRestart() {
  if (!isBlockRestart) LoadLevel(CurrentLevelIndex);
}

void MainSystem::CallGameEnd(bool isDebug, int levelIndexDiff, bool isKumite) {
  CoGameEnd(isDebug, levelIndexDiff, isKumite);
}

// Settles the result first, then plays the ending and a possible interstitial, then moves the
// index and loads. A debug call skips all the waiting and goes straight to the load.
Task MainSystem::CoGameEnd(bool isDebug, int levelIndexDiff, bool isKumite) {
  CancellationToken token = GetCancellationTokenOnDestroy();
  Awaitable wait;
  try {
    int count = levelMasterData ? levelMasterData->Count() : 0;
    // With 10 levels this holds at index 9 and not at 19, because the index is compared unwrapped.
    const bool isJustLooped = int64_t{CurrentLevelIndex} + 1 == count;
    const bool isForceInterstitial = CurrentLevelIndex == unlockInterstitialLevelIndex;
    const bool isAllowInterstitial = CurrentLevelIndex >= unlockInterstitialLevelIndex;
    // The unlock level gets an interval of 0 so that its interstitial does not depend on the time
    // since the last one.
    const float interval = isForceInterstitial ? 0.f : static_cast<float>(interstitialInterval);

    isBlockRestart = true;
    // The countdown ran out: the stage is over for its enemies and touches too, through the
    // wait and the interstitial that follow.
    if (isKumite)
      if (auto* level = dynamic_cast<AbstractLevel*>(currentLevel.get())) level->IsFinished = true;
    // Has to be set before the first wait, since OnApplicationPause and OnApplicationQuit read it
    // during the waits. At index 4 with a step of +1 they save 5, although CurrentLevelIndex is
    // still 4.
    decidedLevelIndex_ = std::max(0, engine::AddSaturated(CurrentLevelIndex, levelIndexDiff));
    // Stepping back or staying is not a completion, so it neither counts in the stats nor calls
    // the end handlers.
    if (levelIndexDiff >= 1) {
      detail::MutableRunStats().levelsCompleted += 1;
      // Iterates over a copy, so a handler that causes gameEndSystems to change cannot invalidate
      // the loop.
      auto systems = gameEndSystems;
      for (auto& s : systems)
        if (s) s->HandleGameEnd(isJustLooped);
    }

    if (!isDebug) {
      if (isKumite) {
        wait = Promise::Delay(1500, token);
        co_await wait;
      } else if (Awaitable presentation = PlayCompleteTimeline()) {
        co_await presentation;
      }
      wait = Promise::Delay(500, token);
      co_await wait;

      IKumiteUnit* kumite = nullptr;
      if (interstitialPlayer && isAllowInterstitial && TryGetTestUnit<IKumiteUnit>(kumite)) {
        // In the "On" case the timer is checked here and not left to the player, because the
        // kumite choice and its banner have to come before the interstitial.
        if (kumite->AssignedCase() == "On") {
          float timer = interstitialMetrics ? interstitialMetrics->InterstitialTimer() : 0.f;
          if (isForceInterstitial || timer >= static_cast<float>(interstitialInterval)) {
            interstitialShownCount += 1;
            int shown = interstitialMetrics ? interstitialMetrics->InterstitialCount() : 0;
            // Picks a kumite level when the count so far is 2, 6, 10 and so on: 2 + 1 = 3, and 3 %
            // 4 is 3.
            if ((int64_t{shown} + 1) % 4 == 3) {
              loadKumiteOnNextLevel = true;
              decidedLevelIndex_.reset();  // a kumite level is next; the normal index stays
              if (uiManager) {
                wait = uiManager->PlayNextSpecialStageBannerAsync(0.25f, token);
                co_await wait;
              }
              wait = Promise::Delay(1200, token);
              co_await wait;
            }
            wait = interstitialPlayer->CoTryShowInterstitial(interval);
            co_await wait;
          }
        } else {
          wait = interstitialPlayer->CoTryShowInterstitial(interval);
          co_await wait;
        }
      }
    }

    engine::Log::Info("interstitialShownCount : " + std::to_string(interstitialShownCount));
    if (loadKumiteOnNextLevel) {
      // Cleared before loading, so one decision leads to a single kumite level and the ending of
      // that level takes the normal branch unless it is chosen again.
      loadKumiteOnNextLevel = false;
      kumiteIndex = engine::AddSaturated(kumiteIndex, 1);
      SetSavedKumiteIndex(kumiteIndex);
      LoadKumiteLevel();
    } else {
      // The pending value is dropped because the same sum is now applied to CurrentLevelIndex and
      // saved; kept any longer, it could overwrite later progress on a pause.
      decidedLevelIndex_.reset();
      CurrentLevelIndex = std::max(0, engine::AddSaturated(CurrentLevelIndex, levelIndexDiff));
      SetSavedLevelIndex(CurrentLevelIndex);
      LoadLevel(CurrentLevelIndex);
    }
  } catch (...) {
  }
}

// Returns null without a director, and the caller then skips the wait. The object is activated
// before playing because HideCompletePlayableDirector left it inactive.
Awaitable MainSystem::PlayCompleteTimeline() {
  engine::TimelinePlayer* d = completePlayableDirector.get();
  if (!d) return nullptr;
  d->SetTime(0);
  d->gameObject()->SetActive(true);
  PlaySE("Lab/completed", -6, false, true, false, 0, false);
  return Promise::PlayAsync(d, GetCancellationTokenOnDestroy());
}

// Made at start so that the first break does not reach the heap.
void MainSystem::WatchHitStop() {
  // Before the animators: where a routine's wait, ticked just before, would have ended it.
  if (!hitStopHook_)
    hitStopHook_ = gameObject()->world()->AddHook(engine::Phase::Animation, -100, [this] { StepHitStop(); });
}

// Slows the game for a moment, then refuses new requests during a cool-down. isInSlowMotion covers
// both phases, so a second call cannot record the slowed scale as the one to restore. Both lengths
// are multiplied by timeScale and floored to milliseconds: 0.5 s at scale 0.5 becomes a wait of
// 250 ms.
void MainSystem::EmitHitStop(float duration, float interval, float timeScale) {
  if (duration <= 0 || isInSlowMotion) return;
  WatchHitStop();
  hitStopPrevious_ = engine::Time::timeScale;
  hitStopIntervalMs_ = static_cast<int>(std::floor(interval * 1000.f * timeScale));
  const int durationMs = static_cast<int>(std::floor(duration * 1000.f * timeScale));
  isInSlowMotion = true;
  engine::Time::timeScale = timeScale;
  hitStopPhase_ = HitStopPhase::Slow;
  hitStopWait_ = engine::GameTimeWait(static_cast<float>(durationMs) / 1000.f);
}

// Called from the animation-phase hook and moves one phase at a time: Slow restores the scale and
// starts the cool-down, and the end of CoolDown returns to Idle.
void MainSystem::StepHitStop() {
  if (hitStopPhase_ == HitStopPhase::Idle || !hitStopWait_.Ready()) return;
  if (hitStopPhase_ == HitStopPhase::Slow) {
    engine::Time::timeScale = hitStopPrevious_;
    hitStopPhase_ = HitStopPhase::CoolDown;
    hitStopWait_ = engine::GameTimeWait(static_cast<float>(hitStopIntervalMs_) / 1000.f);
    return;
  }
  EndHitStop();
}

// Ends either phase early and does nothing when idle. The scale is restored only from Slow; in
// CoolDown that has already happened, and writing it again could undo a change made since.
void MainSystem::EndHitStop() {
  if (hitStopPhase_ == HitStopPhase::Idle) return;
  if (hitStopPhase_ == HitStopPhase::Slow) engine::Time::timeScale = hitStopPrevious_;
  hitStopPhase_ = HitStopPhase::Idle;
  isInSlowMotion = false;
}

}  // namespace Moldwork
