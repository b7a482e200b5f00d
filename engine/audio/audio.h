// Engine audio: clips (OGG / WAV through libsndfile), sources, the listener and the output
// device (OpenAL Soft 1.19).
//
// Decisions:
// - 2-D sound only; the game attenuates by itself.
// - The output is process-wide and never blocks or crashes the start: without a device the game
//   runs silent with one warning (see audio_device.h).
// - A person can hear any clip without starting the game through PlaySoundOnce (the sound-check
//   command is built on it).
#pragma once

#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"

namespace engine {

// Registers AudioSource and AudioListener, and the clip loader for "ogg" and "wav".
void RegisterAudioComponents();

// Loads the clip at resource path `path` ("Sounds/Lab/gum-start", or the game's sound name
// "Lab/gum-start", looked up under Sounds/), plays it once on the output device and returns when
// it has finished. Opens the default device if none is open. False (logged) when the clip cannot
// be loaded. `gumlab --play-sound NAME` is this call.
bool PlaySoundOnce(const std::string& path);

}  // namespace engine
