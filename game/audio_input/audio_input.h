// Sound, touch input and vibration of the game. This header registers the module's components
// so templates can name them; the classes live in their own headers (sound_manager.h, ...).
#pragma once

#include "game/audio_input/sound_manager.h"

// Registers SoundManager and SoundPlayer under their class names.
void RegisterAudioInputComponents();
