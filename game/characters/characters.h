// The character layer: heads and eyes, the clip player, and the eyeball shader they drive.
#pragma once

#include "game/characters/animation_player.h"
#include "game/characters/eyes.h"
#include "game/characters/head_actor.h"

// The eyeball shader's name: a lit sclera with a pupil disc sized by "_ThresholdProgress" and
// tears by "_TearyProgress" (the two properties Eyes writes).
inline constexpr const char* kCharacterEyeShader = "Characters/Eye";

void RegisterGameCharactersComponents();
