// Sound, touch input and vibration of the game. This header registers the module's components
// so templates can name them; the classes live in their own headers (sound_manager.h, ...).
#pragma once

#include "game/audio_input/full_screen_input.h"
#include "game/audio_input/input_handler_wrapper.h"
#include "game/audio_input/sound_manager.h"

// Registers SoundManager, SoundPlayer, FullScreenInputHandler and InputHandlerWrapper under their
// class names (VibrationToggleButton: RegisterVibratorComponents in vibrator.h).
void RegisterAudioInputComponents();
