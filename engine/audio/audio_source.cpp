/*
 * Plays one clip per component, through an OpenAL source (the voice) or, when none can be made, on
 * a virtual clock. Play and an expired delay both end in StartNow, which consumes the pending
 * offset, makes the voice if needed and hands it the settings again. Code that touches the voice
 * checks its generation first, because the device may have been replaced since. OnEnable registers
 * with the world's AudioSystem, whose tick drives the delays and the virtual clock.
 */
#include "engine/audio/audio_source.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/archive.h"
#include "engine/audio/audio_device.h"
#include "engine/core/world.h"

namespace engine {

namespace {
float SafeVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; }
}  // namespace

AudioSource::~AudioSource() {
  DropVoice();
  if (system_) system_->Remove(this);
}

// A new device can hand out the same id numbers, so a nonzero voice_ counts only if its generation
// matches.
bool AudioSource::HasVoice() const {
  return voice_ && voiceGeneration_ == AudioDevice::generation() && AudioDevice::hasContext();
}

bool AudioSource::EnsureVoice() {
  if (!AudioDevice::hasContext()) return false;
  if (HasVoice()) return true;
  voice_ = 0;
  ALuint id = 0;
  // Clears any older error, so the check below reports on alGenSources alone.
  alGetError();
  alGenSources(1, &id);
  if (alGetError() != AL_NO_ERROR) return false;
  alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(id, AL_POSITION, 0, 0, 0);
  alSourcef(id, AL_ROLLOFF_FACTOR, 0);
  voice_ = id;
  voiceGeneration_ = AudioDevice::generation();
  AudioDevice::TrackSource(this);
  return true;
}

void AudioSource::DropVoice() {
  if (HasVoice()) {
    ALuint id = voice_;
    alSourceStop(id);
    alSourcei(id, AL_BUFFER, 0);
    alDeleteSources(1, &id);
  }
  voice_ = 0;
  AudioDevice::ForgetSource(this);
}

void AudioSource::ApplyGain() const {
  if (HasVoice()) alSourcef(voice_, AL_GAIN, volume_);
}

// The buffer is detached before clip_ changes, because dropping the last reference may destroy the
// old clip, and an attached buffer cannot be deleted.
void AudioSource::SetClip(std::shared_ptr<AudioClip> c) {
  if (c == clip_) return;
  Stop();
  if (HasVoice()) alSourcei(voice_, AL_BUFFER, 0);
  clip_ = std::move(c);
}

void AudioSource::SetVolume(float v) {
  volume_ = SafeVolume(v);
  ApplyGain();
}

void AudioSource::SetPitch(float p) {
  if (!std::isfinite(p) || p < 0) return;
  pitch_ = p;
  if (HasVoice()) alSourcef(voice_, AL_PITCH, pitch_);
}

void AudioSource::SetLoop(bool l) {
  loop_ = l;
  if (HasVoice()) alSourcei(voice_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
}

void AudioSource::Play() {
  if (!clip_ || !isActiveAndEnabled()) return;
  StartNow();
}

void AudioSource::PlayDelayed(float seconds) {
  if (!clip_ || !isActiveAndEnabled()) return;
  if (!(seconds > 0)) {
    StartNow();
    return;
  }
  // Stop resets the pending offset, so it is saved and put back for StartNow to use when the delay
  // ends.
  float offset = pendingOffset_;
  Stop();
  pendingOffset_ = offset;
  delayed_ = true;
  delay_ = seconds;
}

void AudioSource::StartNow() {
  float offset = pendingOffset_ > 0 ? pendingOffset_ : 0.f;
  pendingOffset_ = -1;
  delayed_ = false;
  paused_ = false;
  virtualPlaying_ = false;
  if (!clip_) return;
  if (EnsureVoice()) {
    unsigned buffer = clip_->EnsureBuffer();
    // OpenAL refuses a new buffer on a playing or paused source.
    alSourceStop(voice_);
    alSourcei(voice_, AL_BUFFER, ALint(buffer));
    if (!buffer) return;
    alSourcei(voice_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
    alSourcef(voice_, AL_PITCH, pitch_);
    ApplyGain();
    // Set while stopped, OpenAL applies the offset when the source starts.
    if (offset > 0)
      alSourcef(voice_, AL_SEC_OFFSET, std::min(offset, std::max(0.f, clip_->length() - 1.f / clip_->frequency())));
    alSourcePlay(voice_);
  } else {
    virtualPlaying_ = true;
    virtualTime_ = offset;
  }
}

// Also discards an offset written by SetTime, so SetTime has to come after Stop, not before it.
void AudioSource::Stop() {
  delayed_ = false;
  paused_ = false;
  virtualPlaying_ = false;
  virtualTime_ = 0;
  pendingOffset_ = -1;
  if (HasVoice()) alSourceStop(voice_);
}

void AudioSource::Pause() {
  if (!isPlaying()) return;
  paused_ = true;
  if (HasVoice()) alSourcePause(voice_);
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  if (HasVoice()) {
    ALint state = 0;
    alGetSourcei(voice_, AL_SOURCE_STATE, &state);
    // A source paused during its delay may hold a stopped voice from an earlier play; starting
    // that one here would sound before the delay ends.
    if (state == AL_PAUSED) alSourcePlay(voice_);
  }
}

bool AudioSource::isPlaying() const {
  if (paused_) return false;
  if (delayed_ || virtualPlaying_) return true;
  if (!voice_ || voiceGeneration_ != AudioDevice::generation()) return false;
  ALint state = 0;
  alGetSourcei(voice_, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

float AudioSource::time() const {
  if (HasVoice()) {
    ALint state = 0;
    alGetSourcei(voice_, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING || state == AL_PAUSED) {
      ALfloat t = 0;
      alGetSourcef(voice_, AL_SEC_OFFSET, &t);
      return t;
    }
  }
  if (virtualPlaying_) return float(virtualTime_);
  return pendingOffset_ > 0 ? pendingOffset_ : 0.f;
}

void AudioSource::SetTime(float seconds) {
  if (!clip_ || !std::isfinite(seconds)) return;
  float len = clip_->length();
  // The last allowed position is one sample before the end: about 0.99998 s for a 1 s clip at
  // 48000 Hz. The inner max keeps the upper bound from going below 0.
  float t = std::clamp(seconds, 0.f, std::max(0.f, len - 1.f / clip_->frequency()));
  if (HasVoice()) {
    ALint state = 0;
    alGetSourcei(voice_, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING || state == AL_PAUSED) {
      alSourcef(voice_, AL_SEC_OFFSET, t);
      return;
    }
  }
  if (virtualPlaying_) {
    virtualTime_ = t;
    return;
  }
  // Reached while stopped or waiting out a delay; the next StartNow begins here.
  pendingOffset_ = t;
}

void AudioSource::Tick(float dt) {
  if (AudioDevice::paused() || paused_) return;
  if (delayed_) {
    // The delay is checked before it is counted down, so a sound asked for during a frame starts
    // with the mix that begins `delay` seconds later, not one frame early.
    if (delay_ > 0) {
      // With a delay of 0.05 s and frames of 0.02 s, three ticks leave 0.03, 0.01 and -0.01, and
      // the fourth starts the sound.
      delay_ -= dt;
      return;
    }
    StartNow();
  }
  if (virtualPlaying_ && clip_) {
    virtualTime_ += double(dt) * pitch_;
    double len = clip_->length();
    if (virtualTime_ >= len) {
      if (loop_ && len > 0) {
        // fmod keeps the overshoot: 1.7 s in a 1.5 s clip goes on at 0.2 s. The len > 0 test
        // avoids a division by zero.
        virtualTime_ = std::fmod(virtualTime_, len);
      } else {
        virtualPlaying_ = false;
        virtualTime_ = 0;
      }
    }
  }
}

void AudioSource::OnEnable() {
  if (World* w = world()) {
    system_ = &w->Service<AudioSystem>();
    system_->Add(this);
  }
  if (playOnAwake_) Play();
}

void AudioSource::OnDisable() {
  Stop();
  DropVoice();
  if (system_) {
    system_->Remove(this);
    system_ = nullptr;
  }
}

void AudioSource::Serialize(Archive& ar) {
  Component::Serialize(ar);
  ar.Field("clip", clip_);
  ar.Field("volume", volume_);
  ar.Field("pitch", pitch_);
  ar.Field("loop", loop_);
  ar.Field("playOnAwake", playOnAwake_);
}

// Loading writes the fields directly, past the setters, so their limits are applied here. A bad
// pitch becomes 1, since there is no earlier good value to keep.
void AudioSource::OnAfterDeserialize() {
  volume_ = SafeVolume(volume_);
  if (!std::isfinite(pitch_) || pitch_ < 0) pitch_ = 1;
}

}  // namespace engine
