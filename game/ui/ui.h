// The game's UI: the HUD (UiManager), the settings window and its buttons, the tutorial overlay
// with its instruction finger and the levels' onboarding hints, the level-complete badge, and
// the HUD's safe-area and fade helpers. RegisterGameUiComponents() registers them for
// templates; the app and the tests call it once.
#pragma once

#include "game/ui/hud_widgets.h"
#include "game/ui/instruction.h"
#include "game/ui/level_complete.h"
#include "game/ui/level_hint.h"
#include "game/ui/tutorial_ui.h"
#include "game/ui/ui_manager.h"
#include "game/ui/ui_setting_window.h"

void RegisterGameUiComponents();
