// Audio sources and the listener: components that play clips.
//
// Decisions:
// - Sound is 2-D: every source is listener-relative at the origin with no distance model; the
//   game attenuates by itself through volume.
// - volume is linear and clamped to [0, 1]; a non-finite volume is silence. pitch is a playback
//   rate; negative or non-finite pitches are refused (the last good one stays).
// - A source makes its OpenAL source on its first play and deletes it when disabled; disabling
//   a source stops it.
// - time written while stopped is the offset of the next Play (how a sound is resumed where it
//   was); Play consumes it. Written while playing, it seeks.
// - PlayDelayed counts the delay in unscaled frame time; the sound starts at the first frame
//   whose mix begins at or after the delay, and isPlaying is true while it waits.
// - Without any OpenAL context (AudioOutput::None) a source keeps its own clock, so it still
//   ends and loops like one that sounds.
#pragma once

#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
 public:
  ~AudioSource() override;

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  // Changing the clip stops the source.
  void SetClip(std::shared_ptr<AudioClip> c);
  float volume() const { return volume_; }
  void SetVolume(float v);
  float pitch() const { return pitch_; }
  void SetPitch(float p);
  bool loop() const { return loop_; }
  void SetLoop(bool l);
  bool playOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool p) { playOnAwake_ = p; }

  // Starts the clip from the start (or from the offset written while stopped).
  void Play();
  void PlayDelayed(float seconds);
  void Stop();
  void Pause();
  void UnPause();
  bool isPlaying() const;
  // Play position in seconds within the clip.
  float time() const;
  void SetTime(float seconds);

  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "AudioSource"; }
  void OnEnable() override;
  void OnDisable() override;
  void OnAfterDeserialize() override;

 private:
  friend class AudioSystem;
  friend class AudioDevice;
  void Tick(float dt);  // from the audio system, once per frame
  void StartNow();
  void DropVoice();  // the device is going away
  bool EnsureVoice();
  bool HasVoice() const;  // an OpenAL source of the current device
  void ApplyGain() const;

  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1;
  float pitch_ = 1;
  bool loop_ = false;
  bool playOnAwake_ = false;

  unsigned voice_ = 0;  // OpenAL source
  uint64_t voiceGeneration_ = 0;
  AudioSystem* system_ = nullptr;
  bool delayed_ = false;  // waiting for delay_
  float delay_ = 0;
  bool paused_ = false;
  float pendingOffset_ = -1;  // next Play starts here (written while stopped)
  // Own clock when there is no context.
  bool virtualPlaying_ = false;
  double virtualTime_ = 0;
};

// The ear of the scene. Sound is 2-D, so only the static volume (applied to the whole mix)
// matters; the component marks the camera that hears, as scenes expect one.
class AudioListener : public Component {
 public:
  static inline float volume = 1;
  const char* TypeName() const override { return "AudioListener"; }
};

}  // namespace engine
