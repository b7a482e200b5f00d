// The sound manager: effects and music on a fixed set of channels, every volume in decibels,
// clips loaded by name on first use and kept in a small least-recently-used cache.
//
// Decisions:
// - The manager does nothing by itself. Its owner (the system service) calls ManualStart once
//   and ManualUpdate every frame with unscaled time, so fades and delays run on through slow
//   motion and the settings pause. Until the game core's service layer exists, whoever owns the
//   manager (tests, a scene behaviour) drives it the same way.
// - "Now" for EstimatedEndTime is the manager's own clock: the sum of the times ManualUpdate was
//   given. End times are only compared with one another, and this keeps them on the same time
//   base as the delays (a wall clock would run on while the owner stops updating).
// - Clips are addressed by name under assetRootPath ("Sounds" unless the scene says otherwise):
//   "Lab/gum-start" is the resource "Sounds/Lab/gum-start", content/Sounds/Lab/gum-start.ogg.
// - Mends: a total above 0 dB (the game does ask for +20 dB) is clamped at full scale before it
//   reaches the source; a non-finite total is silence, both when a call is gated and when a
//   volume is applied. A stop never fades upward: a fade-out that would come out rising or
//   undefined (a channel already below silenceDb, a duration of 0) stops at the next update.
// - A clip that turns out to have failed while a channel waited for it frees that channel and
//   its reference, so a failed clip never pins a channel or the cache.
// - The resources of this engine are typed, so "the asset is not AudioClip" can only mean that
//   the name holds something else the engine knows as text or data; it is reported with that
//   type's name.
// - useNativeAudio is carried and stored, and selects nothing.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <limits>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/audio/audio.h"
#include "engine/core/object.h"

namespace Corvel {

// A date on the manager's clock, in seconds.
using DateTime = double;
inline constexpr DateTime MAX_DATE = std::numeric_limits<double>::max();

class Clip {
 public:
  Clip(std::string name, const std::string& resourcePath, bool useNativeAudio);

  int32_t referenceCount = 0;
  std::shared_ptr<engine::ResourceRequest> loadRequest;
  bool useNativeAudio = false;
  std::string Name;
  std::exception_ptr Exception;
  std::list<std::shared_ptr<Clip>>::iterator ListNode;
  std::shared_ptr<engine::AudioClip> AudioClip;

  bool Loading() const { return !AudioClip && !Exception; }
  bool Referenced() const { return referenceCount > 0; }
  float Length() const { return AudioClip ? AudioClip->length() : 0.f; }
  void Refer() { ++referenceCount; }
  void Release() {
    if (referenceCount > 0) --referenceCount;
  }

  // Polls the load; logs and keeps the error when it failed.
  void ManualUpdate();
  // Lets go of the loaded asset (and of a load still running).
  void Dispose();

 private:
  std::string resourcePath_;
};

class ClipManager {
 public:
  ClipManager(const std::string& assetRootPath, int32_t cacheSize);

  std::unordered_map<std::string, std::shared_ptr<Clip>> clips;
  std::list<std::shared_ptr<Clip>> rankedClips;  // most recently requested first
  int32_t cacheSize;
  std::string rootPath;

  // The cached clip, moved to the front; or a new one whose load starts now.
  std::shared_ptr<Clip> Load(const std::string& name, bool useNativeAudio);
  // Polls every load, then evicts unreferenced, loaded clips from the back while over the size.
  void ManualUpdate();
  // Drops one reference; unloads the clip when none remains and its load has finished.
  bool TryUnload(const std::string& name);
  // Unloads every unreferenced, loaded clip, whatever the size.
  void UnloadUnused();
  bool IsLoading(const std::string& name) const;
  float GetClipLength(const std::string& name) const;
  int32_t Count() const { return static_cast<int32_t>(clips.size()); }
  void Dispose();

 private:
  void Unload(std::list<std::shared_ptr<Clip>>::iterator it);
};

// One engine audio source on its own child object of the manager.
class Channel {
 public:
  // `clock` is the manager's clock (for EstimatedEndTime).
  Channel(engine::AudioSource* source, const DateTime* clock);

  bool Playing = false;
  std::shared_ptr<Corvel::Clip> Clip;
  std::exception_ptr Exception;
  float BaseVolume = 0;
  float Volume = 0;
  DateTime EstimatedEndTime = 0;
  engine::Ref<engine::AudioSource> source;
  bool playRequested = false;
  bool actuallyStarted = false;
  float delay = 0;
  float fadeSpeed = 0;
  float fadedVolume = 0;
  bool paused = false;
  float lastTime = 0;

  bool Busy() const { return playRequested || Playing; }
  bool Looping() const;
  float Time() const;
  std::string ClipName() const;

  void RequestPlay(std::shared_ptr<Corvel::Clip> clip, float baseVolume, float volumeModifier, bool loop, float pitch,
                   float delay, float fadeDuration, bool startWithPaused, float silenceDb);
  void ManualUpdate(float deltaTime, float volumeModifier, float silenceDb);
  void StopImmediately();
  // Fades out over fadeDuration (0: stops at the next update).
  void Stop(float fadeDuration, float silenceDb);
  void SetPitch(float pitch);
  // Releases the clip and destroys the channel's object.
  void Dispose();

  // Speed of a fade from BaseVolume down to silenceDb; never upward (see the module comment).
  float FadeOutSpeed(float fadeDuration, float silenceDb) const;

 private:
  const DateTime* clock_;
};

class SoundManager : public engine::Behaviour {
 public:
  static inline engine::Ref<SoundManager> Instance;
  static constexpr float OverlapDurationUntilEnd = -std::numeric_limits<float>::infinity();
  // The result of a call that started nothing.
  static constexpr int32_t INVALID_CHANNEL = -2147483647;

  int32_t seChannelCount = 4;
  float masterVolume = 0;
  float bgmVolume = 0;
  float seVolume = 0;
  std::string assetRootPath = "Sounds";
  float silenceDb = -80;
  int32_t clipCacheSize = 32;
  std::vector<std::unique_ptr<Channel>> seChannels;
  std::array<std::unique_ptr<Channel>, 2> bgmChannels;
  int32_t nextBgmChannelIndex = 0;
  std::unique_ptr<ClipManager> clipManager;
  bool bgmReserved = false;
  float masterVolumeFadeStart = 0;
  float masterVolumeFadeDuration = 0;
  float masterVolumeFadeTarget = 0;
  float masterVolumeFadeTimer = 0;

  static float FromDecibel(float dB);
  static float ToDecibel(float v);
  // What a source is given for a channel total: full scale at most, silence when not finite.
  static float SourceVolume(float totalDb);

  // Life cycle, called by the owner.
  void ManualStart();
  void ManualUpdate(float deltaTime);
  void Dispose();

  // Effects.
  int32_t PlaySe(const std::string& name, float volume = 0, bool loop = false, bool stopSame = true, float pitch = 1,
                 float delay = 0, bool useNativeAudio = false);
  int32_t PlaySeIfLouder(const std::string& name, float volume = 0, float pitch = 1, bool useNativeAudio = false);
  void StopSe(int32_t channelIndex, float fadeDuration = 0);
  void StopSe(const std::string& name, float fadeDuration = 0);
  void StopAllLoopSe();
  void StopAllSe();
  void SetSePitch(int32_t channelIndex, float pitch);
  void SetSeVolume(int32_t channelIndex, float volume);

  // Music.
  void PlayBgm(const std::string& name, float volume = 0, bool loop = true, float fadeOutDuration = 0.5f,
               float fadeInDuration = 0, float overlapDuration = 0, bool ignoreSame = true);
  void ReserveBgm(const std::string& name, float volume = 0, bool loop = true, float fadeInDuration = 0,
                  bool ignoreSame = true);
  void StopBgm(float fadeDuration = 0.5f);
  void StopAll(bool immediately = false);
  bool BgmPlaying() const;
  // The track's clip has loaded and its source plays (BgmPlaying holds from the request on,
  // while the clip may still be decoding).
  bool BgmSounding() const;
  bool BgmLooping() const;
  std::string BgmName() const;

  // Volumes (properties: the getter and the setter share the name).
  float MasterVolume() const { return masterVolume; }
  void MasterVolume(float v);  // cancels a master fade
  float SeVolume() const { return seVolume; }
  void SeVolume(float v) { seVolume = v; }
  float BgmVolume() const { return bgmVolume; }
  void BgmVolume(float v) { bgmVolume = v; }
  float SilenceThresholdDb() const { return silenceDb; }
  void SilenceThresholdDb(float v) { silenceDb = v; }
  void FadeMasterVolume(float targetVolume, float duration);

  // Resources.
  void Preload(const std::string& name, bool useNativeAudio = false);
  void Preload(const std::vector<std::string>& names, bool useNativeAudio = false);
  bool IsClipLoading(const std::string& name) const;
  bool IsAnyClipLoading(const std::vector<std::string>& names) const;
  void UnloadUnused();
  // Re-initialises the platform audio output with its current configuration.
  void ResetAudioDevice();

  // The manager's clock (seconds of ManualUpdate time).
  DateTime Now() const { return now_; }

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "SoundManager"; }
  void OnDestroy() override;

 private:
  void PlayBgmInternal(const std::string& clipName, float volume, bool loop, float fadeOutDuration,
                       float fadeInDuration, float overlapDuration, bool ignoreSame);
  bool IsSilent(float totalDb) const;
  Channel* CurrentBgm() const { return bgmChannels[1 - nextBgmChannelIndex].get(); }

  DateTime now_ = 0;
};

}  // namespace Corvel

namespace Corvel::HyperCasual {

// Plays one random effect straight through SoundManager::Instance (no sound-setting check).
class SoundPlayer : public engine::Behaviour {
 public:
  std::vector<std::string> clipNames;
  float volumeMin = 0;
  float volumeMax = 0;
  float pitchMin = 1;
  float pitchMax = 1;
  float delayMin = 0;
  float delayMax = 0;
  bool manual = false;

  void Play();

  void OnEnable() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "SoundPlayer"; }
};

}  // namespace Corvel::HyperCasual
