// The in-game HUD on the game's screen canvas: level number and restart button of normal levels
// (and, in those with enemies, how many are left), the countdown and defeat counter of kumite
// levels, the finish display, the banner announcing
// the next special stage, the settings button that opens the settings window while pausing the
// game, and the panel that reports a level that could not be loaded.
//
// Decisions:
// - Buttons are wired here in code (templates carry no method names): the reset button restarts,
//   the settings button opens the settings window, the error panel's button retries the load.
//   Until a mode switch has set MainSystem, the buttons talk to MainSystem::Singleton().
// - The countdown, the timer pulse and the banner run on real time, so hit stops and the paused
//   settings window do not hold them.
// - A second press of the settings button while the window is open is ignored; the window
//   routine puts the time scale back to 1 however it ends (also if the HUD is destroyed).
// - A normal level with enemies and a kumite level share the counter: the first counts the
//   enemies left down (set by the level), the second counts defeats up.
// - OnCompleted fires when a kumite countdown reaches zero, before the level end is requested.
// - Esc is the desktop's back key: it closes the settings window when it is open, and opens it
//   (pausing the game) when nothing is. While the window is still popping up, Esc waits. The
//   level-load error panel is closed by Esc the way its one button closes it (a retry): closed
//   any other way it would leave the player with no level and no way to ask for one.
// - A level that can no longer be won makes the reset button call for a press: a glow ring
//   behind it swells and fades and the button's icon throbs, on real time, until the level goes. Only
//   scales and colours change, so nothing else on the HUD moves.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/core/async.h"
#include "game/core/event.h"
#include "game/core/interfaces.h"

namespace engine {
class Canvas;
class Text;
class Button;
class Template;
}  // namespace engine

class TutorialUI;
class UiSettingWindow;

class UiManager : public engine::Behaviour, public Moldwork::IHud {
 public:
  engine::Ref<engine::GameObject> resetButton;
  engine::Ref<engine::GameObject> resetGlow;  // behind the reset button, shown while the level is lost
  engine::Ref<engine::GameObject> settingButton;
  engine::Ref<engine::Text> levelUi;
  engine::Ref<TutorialUI> tutorialUi;
  std::shared_ptr<engine::Template> uiSettingWindow;
  engine::Ref<engine::GameObject> enemyCounter;
  engine::Ref<engine::Text> timer;
  engine::Ref<engine::GameObject> nextSpesialStageGameObject;
  engine::Ref<engine::GameObject> finifshGameObject;
  engine::Ref<engine::GameObject> inner;
  int leftTimeThreshold = 10;
  bool isOpeningSettingWindow = false;
  engine::Ref<Moldwork::MainSystem> MainSystem;
  engine::Ref<engine::Text> enemyCounterText;
  bool IsCompleted = false;
  engine::RoutineHandle timerRoutine;
  int enemyCount = 0;
  engine::RoutineHandle fontAnimRoutine;
  int baseFontSize = 0;
  Moldwork::Event<> OnCompleted;

  // The load-error panel (its text and retry button).
  engine::Ref<engine::GameObject> levelErrorPanel;
  engine::Ref<engine::Text> levelErrorText;
  engine::Ref<engine::Button> levelErrorRetryButton;

  TutorialUI* GetTutorialUI() const { return tutorialUi.get(); }
  bool IsOpeningSettingWindow() const override { return isOpeningSettingWindow; }
  // The reset button is calling for a press (the current level is lost).
  bool IsResetCalling() const { return calling_; }
  engine::Canvas* Canvas() const { return canvas_.get(); }
  void SetCanvas(engine::Canvas* c);

  void SetNormalUi(Moldwork::MainSystem* main, int num) override;
  void SetKumiteUi(Moldwork::MainSystem* main) override;
  void StartKumiteTimer(int seconds);
  void UpdateEnemyCount() override;
  void ShowEnemiesLeft(int left) override;
  void UpdateTimerText(int totalSeconds);
  Moldwork::Task PlayNextSpecialStageBannerAsync(float durationSec, Moldwork::CancellationToken token) override;
  void DeactivateNextSpecialStageBanner();
  void OpenSettingWindow(Moldwork::IVibrationPlayer* vibrationPlayer, Moldwork::ISoundPlayer* soundPlayer) override;

  void ShowLevelLoadError(const std::string& title, const std::string& detail, std::function<void()> retry) override;
  void HideLevelLoadError();
  // What the error panel's retry button does: hide the panel and try the level again.
  void RetryLevelLoad();

  // "{0:00}:{1:00}" of minutes and seconds.
  static std::string FormatTime(int totalSeconds);
  static engine::Color TimerColor(int totalSeconds, int threshold);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "UiManager"; }

 private:
  engine::Routine CountDown(int seconds);
  engine::Routine FontSizeAnim();
  engine::Routine CoOpenSettingWindow(engine::Ref<Moldwork::IVibrationPlayer> vibrationPlayer,
                                      engine::Ref<Moldwork::ISoundPlayer> soundPlayer);
  engine::Routine DeactivateBannerLater();
  Moldwork::MainSystem* Main() const;
  void StopTimer();
  static void SetShown(const engine::Ref<engine::GameObject>& go, bool shown);
  void UpdateResetCall();

  engine::Ref<engine::Canvas> canvas_;
  engine::Ref<UiSettingWindow> settingWindow_;  // the open one, if any
  std::function<void()> retry_;
  int wiredReset_ = 0, wiredSetting_ = 0, wiredRetry_ = 0;
  bool calling_ = false;
  float callStart_ = 0;
};
