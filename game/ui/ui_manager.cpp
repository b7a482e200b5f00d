/*
 * Switches the HUD between its modes and runs its timed effects. The mode setters bind the
 * MainSystem and show or hide the parts that belong to the mode; the buttons and the Escape key
 * pass requests on to that system. Countdown, font pulse, banner hiding and settings window are
 * routines started on this component, with handles kept for the two that must be stopped or
 * restarted. Update polls the lost state of the level and the Escape key. References to HUD parts
 * may be empty, and the code tests them before use.
 */
#include "game/ui/ui_manager.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/assets/archive.h"
#include "engine/assets/template.h"
#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/core/main_system.h"
#include "game/ui/tutorial_ui.h"
#include "game/ui/ui_setting_window.h"

namespace {
// Gives null for an empty reference as well as for an object without a Button, so callers need one
// test.
engine::Button* ButtonOf(const engine::Ref<engine::GameObject>& go) {
  return go ? go->GetComponent<engine::Button>() : nullptr;
}
}  // namespace

void UiManager::SetShown(const engine::Ref<engine::GameObject>& go, bool shown) {
  if (go) go->SetActive(shown);
}

void UiManager::SetCanvas(engine::Canvas* c) { canvas_.Reset(c); }

Moldwork::MainSystem* UiManager::Main() const {
  return MainSystem ? MainSystem.get() : Moldwork::MainSystem::Singleton();
}

void UiManager::Awake() {
  // Read before any pulse has changed the size: FontSizeAnim returns to this value, and one taken
  // in mid-pulse would leave the text enlarged.
  if (timer) baseFontSize = timer->fontSize();
  if (enemyCounter) enemyCounterText.Reset(enemyCounter->GetComponentInChildren<engine::Text>(true));
  // A canvas given through SetCanvas before Awake is kept.
  if (!canvas_) canvas_.Reset(gameObject()->GetComponentInParent<engine::Canvas>(true));
}

void UiManager::Start() {
  SetShown(settingButton, true);
  // The listeners capture a handle and test it on each press instead of relying on a raw this
  // pointer.
  engine::Ref<UiManager> self(this);
  if (auto* b = ButtonOf(resetButton))
    wiredReset_ = b->onClick.AddListener([self] {
      if (!self) return;
      if (auto* m = self->Main()) m->CallGameRestart();
    });
  if (auto* b = ButtonOf(settingButton))
    wiredSetting_ = b->onClick.AddListener([self] {
      if (!self) return;
      if (auto* m = self->Main()) m->OpenSettingUi();
    });
  if (levelErrorRetryButton)
    wiredRetry_ = levelErrorRetryButton->onClick.AddListener([self] {
      if (self) self->RetryLevelLoad();
    });
}

void UiManager::RetryLevelLoad() {
  // Moved into a local first because the retry may fail and call ShowLevelLoadError, which assigns
  // retry_. Called in place, the function would be replaced while it is still running.
  auto retry = std::move(retry_);
  HideLevelLoadError();
  if (retry) retry();
}

void UiManager::OnDestroy() {
  // Removes by the ids that Start stored, so the button references must still point at the same
  // buttons.
  if (auto* b = ButtonOf(resetButton)) b->onClick.RemoveListener(wiredReset_);
  if (auto* b = ButtonOf(settingButton)) b->onClick.RemoveListener(wiredSetting_);
  if (levelErrorRetryButton) levelErrorRetryButton->onClick.RemoveListener(wiredRetry_);
}

void UiManager::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("resetButton", resetButton);
  ar.Field("resetGlow", resetGlow);
  ar.Field("settingButton", settingButton);
  ar.Field("levelUi", levelUi);
  ar.Field("tutorialUi", tutorialUi);
  ar.Field("uiSettingWindow", uiSettingWindow);
  ar.Field("enemyCounter", enemyCounter);
  ar.Field("timer", timer);
  ar.Field("nextSpesialStageGameObject", nextSpesialStageGameObject);
  ar.Field("finifshGameObject", finifshGameObject);
  ar.Field("inner", inner);
  ar.Field("leftTimeThreshold", leftTimeThreshold);
  ar.Field("levelErrorPanel", levelErrorPanel);
  ar.Field("levelErrorText", levelErrorText);
  ar.Field("levelErrorRetryButton", levelErrorRetryButton);
}

// ---------------------------------------------------------------- modes

void UiManager::StopTimer() {
  if (timerRoutine) engine::StopRoutine(timerRoutine);
  timerRoutine = {};
}

void UiManager::SetNormalUi(Moldwork::MainSystem* main, int num) {
  MainSystem.Reset(main);
  // A countdown left over from a kumite level would otherwise reach zero during this level and
  // request its end.
  StopTimer();
  IsCompleted = false;
  SetShown(resetButton, true);
  if (levelUi) levelUi->gameObject()->SetActive(true);
  // ShowEnemiesLeft turns the counter on again, so a level with enemies has to call it after this
  // method.
  SetShown(enemyCounter, false);
  if (timer) timer->gameObject()->SetActive(false);
  SetShown(finifshGameObject, false);
  SetShown(nextSpesialStageGameObject, false);
  HideLevelLoadError();
  if (levelUi) levelUi->SetText("Lv " + std::to_string(num));
}

void UiManager::SetKumiteUi(Moldwork::MainSystem* main) {
  MainSystem.Reset(main);
  SetShown(resetButton, false);
  if (levelUi) levelUi->gameObject()->SetActive(false);
  SetShown(enemyCounter, true);
  if (timer) timer->gameObject()->SetActive(true);
  SetShown(finifshGameObject, false);
  SetShown(nextSpesialStageGameObject, false);
  HideLevelLoadError();
  enemyCount = 0;
  // Also stops a countdown that is still running, so restarting the mode does not leave two.
  StartKumiteTimer(30);
}

void UiManager::StartKumiteTimer(int seconds) {
  StopTimer();
  IsCompleted = false;
  UpdateTimerText(seconds);
  timerRoutine = engine::StartRoutine(this, CountDown(seconds));
}

engine::Routine UiManager::CountDown(int seconds) {
  // A negative start counts as zero and completes at once. A start of 3 shows 3, 2, 1, 0 with
  // three waits between them.
  int remaining = std::max(0, seconds);
  UpdateTimerText(remaining);
  while (remaining > 0) {
    co_await engine::WaitRealtime{1.f};
    remaining -= 1;
    UpdateTimerText(remaining);
  }
  IsCompleted = true;
  // Cleared before the listeners run: one that switches the mode or starts a new countdown calls
  // StopTimer, which must not try to stop the routine it is being called from.
  timerRoutine = {};
  SetShown(finifshGameObject, true);
  OnCompleted.Invoke();
  // Uses the bound system, not the Main() fallback. It is read after the event, so a listener that
  // rebinds it changes who is told.
  if (MainSystem) {
    MainSystem->PlaySE2("Lab/finish", -6, false);
    MainSystem->CallGameEnd(false, 1, true);
  }
}

void UiManager::UpdateEnemyCount() {
  enemyCount += 1;
  if (enemyCounterText) enemyCounterText->SetText(std::to_string(enemyCount));
}

// Writes the text only; enemyCount keeps the defeats and is not touched. Negative values are shown
// as 0.
void UiManager::ShowEnemiesLeft(int left) {
  SetShown(enemyCounter, true);
  if (enemyCounterText) enemyCounterText->SetText(std::to_string(std::max(0, left)));
}

std::string UiManager::FormatTime(int totalSeconds) {
  // 75 gives "01:15". Two digits is a minimum width, so 6000 gives "100:00".
  return fmt::format("{:02}:{:02}", totalSeconds / 60, totalSeconds % 60);
}

engine::Color UiManager::TimerColor(int totalSeconds, int threshold) {
  // The threshold itself already counts as low: with 10, a value of 11 is white and 10 is yellow.
  if (totalSeconds > threshold) return engine::Color(1, 1, 1, 1);
  return engine::Color(1.f, 235.f / 255.f, 4.f / 255.f, 1.f);
}

void UiManager::UpdateTimerText(int totalSeconds) {
  if (!timer) return;
  timer->SetText(FormatTime(totalSeconds));
  timer->SetColor(TimerColor(totalSeconds, leftTimeThreshold));
  if (totalSeconds <= leftTimeThreshold) {
    // Every update at or below the threshold starts a fresh pulse. One still running is stopped
    // first, or two routines would write the font size in turn.
    if (fontAnimRoutine) engine::StopRoutine(fontAnimRoutine);
    fontAnimRoutine = {};
    fontAnimRoutine = engine::StartRoutine(this, FontSizeAnim());
  }
}

engine::Routine UiManager::FontSizeAnim() {
  if (!timer) co_return;
  // A base size of 40 starts at 48 and shrinks back to 40, passing 44 halfway through.
  const int start = engine::RoundToInt(static_cast<float>(baseFontSize) * 1.2f);
  const int end = baseFontSize;
  const float duration = 0.15f;
  float elapsed = 0;
  timer->SetFontSize(start);
  while (elapsed < duration) {
    elapsed += engine::Time::unscaledDeltaTime;
    float t = engine::Clamp01(elapsed / duration);
    // The timer is tested again on each pass because it may have gone during the wait.
    if (timer) timer->SetFontSize(engine::RoundToInt(static_cast<float>(start) + static_cast<float>(end - start) * t));
    co_await engine::NextFrame{};
  }
  if (timer) timer->SetFontSize(baseFontSize);
  fontAnimRoutine = {};
}

// ---------------------------------------------------------------- banner

Moldwork::Task UiManager::PlayNextSpecialStageBannerAsync(float durationSec, Moldwork::CancellationToken token) {
  engine::GameObject* banner = nextSpesialStageGameObject.get();
  engine::RectTransform* rt = banner ? banner->GetComponent<engine::RectTransform>() : nullptr;
  // Without a banner to move, the task finishes at once and no sound is played.
  if (!rt) co_return;
  if (MainSystem) MainSystem->PlaySE2("Lab/announcement", -6, false);
  // The HUD may go while the banner slides: touch it only through handles after each wait.
  engine::Ref<UiManager> self(this);
  engine::Ref<engine::RectTransform> rect(rt);
  // Only x is animated, from -1500 to 0; the height set in the layout is kept. Halfway through the
  // duration x is -750.
  const float y = rt->anchoredPosition().y;
  const engine::Vec2 end(0, y), start(-1500, y);
  rt->SetAnchoredPosition(start);
  banner->SetActive(true);
  float elapsed = 0;
  while (elapsed < durationSec) {
    // Cancelling leaves by exception, so the final placement and the delayed hiding below are
    // skipped. The banner then stays active until a mode setter or
    // DeactivateNextSpecialStageBanner hides it.
    token.ThrowIfCancellationRequested();
    elapsed += engine::Time::unscaledDeltaTime;
    if (rect) rect->SetAnchoredPosition(start + (end - start) * engine::Clamp01(elapsed / durationSec));
    Moldwork::Awaitable frame = Moldwork::Promise::Delay(16, token);
    co_await frame;
  }
  if (rect) rect->SetAnchoredPosition(end);
  // Hiding is left to a separate routine, so the task completes when the slide ends and does not
  // wait for the banner to go.
  if (self && self->isActiveAndEnabled()) engine::StartRoutine(self.get(), self->DeactivateBannerLater());
}

engine::Routine UiManager::DeactivateBannerLater() {
  co_await engine::WaitSeconds{1.2f};
  DeactivateNextSpecialStageBanner();
}

void UiManager::DeactivateNextSpecialStageBanner() { SetShown(nextSpesialStageGameObject, false); }

// ---------------------------------------------------------------- settings window

void UiManager::OpenSettingWindow(Moldwork::IVibrationPlayer* vibrationPlayer, Moldwork::ISoundPlayer* soundPlayer) {
  if (isOpeningSettingWindow || !isActiveAndEnabled()) return;
  engine::StartRoutine(this, CoOpenSettingWindow(engine::Ref<Moldwork::IVibrationPlayer>(vibrationPlayer),
                                                 engine::Ref<Moldwork::ISoundPlayer>(soundPlayer)));
}

namespace {
// Its destructor runs on each way out of the coroutine: an early co_return, the normal end, or
// destruction of the suspended frame. The pointer is raw, so the frame must be destroyed while the
// HUD still exists.
struct ResumeGameGuard {
  UiManager* hud;
  ~ResumeGameGuard() {
    engine::Time::timeScale = 1;
    hud->isOpeningSettingWindow = false;
  }
};
}  // namespace

// The handles are taken by value so that they live in the coroutine frame; references to the
// caller's temporaries would dangle after the first suspension.
engine::Routine UiManager::CoOpenSettingWindow(engine::Ref<Moldwork::IVibrationPlayer> vibrationPlayer,
                                               engine::Ref<Moldwork::ISoundPlayer> soundPlayer) {
  isOpeningSettingWindow = true;
  engine::Time::timeScale = 0;
  // Must stand before the first co_return, since the lines above have already stopped game time
  // and set the flag.
  ResumeGameGuard guard{this};
  if (!uiSettingWindow) co_return;
  engine::GameObject* go = engine::Instantiate(uiSettingWindow, inner ? inner->transform() : transform());
  UiSettingWindow* window = go ? go->GetComponent<UiSettingWindow>() : nullptr;
  if (!window) {
    // An instance without the window component could not be closed through Escape, so it is
    // removed before the game resumes.
    if (go) engine::Destroy(go);
    co_return;
  }
  // Lets Update reach the window to close it on Escape.
  settingWindow_.Reset(window);
  engine::Routine open = window->CoOpen(vibrationPlayer.get(), soundPlayer.get());
  // Game time stays stopped until the inner routine finishes; the guard then restores it.
  co_await open;
}

void UiManager::UpdateResetCall() {
  Moldwork::MainSystem* m = Main();
  auto* level = m ? dynamic_cast<Moldwork::AbstractLevel*>(m->currentLevel.get()) : nullptr;
  // A hidden reset button counts as not lost, so the call also ends when a mode hides the button.
  const bool lost = level && level->IsLost() && resetButton && resetButton->activeInHierarchy();
  const float now = static_cast<float>(engine::Time::unscaledTime);
  // Taken only on the change to lost, so that the beat begins at 0 and not somewhere in mid-swing.
  if (lost && !calling_) callStart_ = now;
  // calling_ still holds the previous frame's state here. In the first frame after the call ends,
  // the code therefore runs once more with a beat of 0, which hides the glow and puts the icon
  // back to scale 1; later frames stop here.
  if (!lost && !calling_) return;
  calling_ = lost;
  SetShown(resetGlow, lost);
  // 0 to 1 and back, a beat every 0.9 s, starting from rest.
  const float beat = lost ? 0.5f - 0.5f * std::cos((now - callStart_) * 6.2831853f / 0.9f) : 0.f;
  // The button's pivot is its corner: the icon, centred, throbs instead of the whole button.
  if (engine::Transform* icon = resetButton ? resetButton->transform()->Find("Icon") : nullptr)
    icon->SetLocalScale(engine::Vec3(1.f + 0.15f * beat));
  if (!resetGlow) return;
  // The ring goes from scale 1.15 and alpha 0.9 at rest to 1.5 and 0.4 at the top of the beat,
  // 0.45 s later.
  resetGlow->transform()->SetLocalScale(engine::Vec3(1.15f + 0.35f * beat));
  if (auto* img = resetGlow->GetComponent<engine::Image>()) {
    engine::Color c = img->color();
    c.a = 0.9f - 0.5f * beat;
    img->SetColor(c);
  }
}

void UiManager::Update() {
  UpdateResetCall();
  if (!engine::Input::GetKeyDown("Escape")) return;
  // Tested first, and it returns even when the window cannot close yet, so one press does not fall
  // through to the error panel or to a second opening.
  if (isOpeningSettingWindow) {
    if (settingWindow_ && settingWindow_->IsOpen()) settingWindow_->Close();
    return;
  }
  if (levelErrorPanel && levelErrorPanel->activeInHierarchy()) {
    RetryLevelLoad();
    return;
  }
  if (auto* m = Main()) m->OpenSettingUi();
}

// ---------------------------------------------------------------- load errors

void UiManager::ShowLevelLoadError(const std::string& title, const std::string& detail, std::function<void()> retry) {
  // Only the latest failure can be retried; an earlier stored retry is dropped.
  retry_ = std::move(retry);
  if (levelErrorText) levelErrorText->SetText(detail.empty() ? title : title + "\n" + detail);
  SetShown(levelErrorPanel, true);
}

// Leaves retry_ alone; it is the visible panel that makes Escape mean a retry.
void UiManager::HideLevelLoadError() { SetShown(levelErrorPanel, false); }
