/*
 * Binds the UI component classes to the string names under which the component registry knows
 * them.
 */
#include "engine/assets/registry.h"
#include "game/ui/ui.h"

void RegisterGameUiComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<UiManager>("UiManager");
  ComponentRegistry::Register<UiButton>("UiButton");
  ComponentRegistry::Register<UiSettingVibrationButton>("UiSettingVibrationButton");
  ComponentRegistry::Register<UiSettingSoundButton>("UiSettingSoundButton");
  ComponentRegistry::Register<UiSettingCreditButton>("UiSettingCreditButton");
  ComponentRegistry::Register<UiSettingWindow>("UiSettingWindow");
  ComponentRegistry::Register<TutorialUI>("TutorialUI");
  ComponentRegistry::Register<LevelHint>("LevelHint");
  // The two classes from Corvel::HyperCasual are registered without their namespace, matching what
  // their TypeName() returns. The strings share one flat set of names, so a new component needs a
  // name not used here.
  ComponentRegistry::Register<Corvel::HyperCasual::Instruction>("Instruction");
  ComponentRegistry::Register<Corvel::HyperCasual::LevelComplete>("LevelComplete");
  ComponentRegistry::Register<HudSafeArea>("HudSafeArea");
  ComponentRegistry::Register<HudFade>("HudFade");
}
