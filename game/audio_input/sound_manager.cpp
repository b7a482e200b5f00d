/*
 * Plays effects and music on a fixed set of channels, each wrapping one audio source, with clips
 * cached by name. A play call gets the clip from ClipManager, picks a channel and hands it to
 * RequestPlay, which takes a reference; ManualUpdate then polls loads, moves the master fade and
 * lets channels start, fade and free themselves. ManualStart must come first, because clipManager
 * doubles as the started flag. Music alternates between two channels, so one piece can fade out
 * while the next waits or begins. References keep a clip in use from being evicted.
 */
#include "game/audio_input/sound_manager.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <typeinfo>

#include "engine/assets/archive.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "game/audio_input/audio_input.h"

namespace Corvel {

namespace {
float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
}  // namespace

// --- Clip ---------------------------------------------------------------------------------------

namespace {

// "engine::TextAsset" -> "TextAsset": the log names the asset type as a person reads it, not as
// the compiler mangles it.
std::string ReadableTypeName(const std::type_info& type) {
  int status = 0;
  // The demangled name is allocated with malloc, so the pointer must be released with free, not
  // delete. If demangling fails, the raw name is used instead.
  std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && plain ? plain.get() : type.name();
  const size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace

Clip::Clip(std::string name, const std::string& resourcePath, bool useNativeAudio)
    : useNativeAudio(useNativeAudio), Name(std::move(name)), resourcePath_(resourcePath) {
  loadRequest = engine::Resources::LoadAsync<engine::AudioClip>(resourcePath_);
}

void Clip::ManualUpdate() {
  // A load is settled once: the request is dropped below, and either AudioClip or Exception ends
  // Loading(). After Dispose the request is null, so later polls do nothing.
  if (!Loading() || !loadRequest || !loadRequest->isDone()) return;
  auto asset = loadRequest->asset();
  loadRequest.reset();
  if (auto audio = std::dynamic_pointer_cast<engine::AudioClip>(asset)) {
    AudioClip = std::move(audio);
    return;
  }
  std::string message;
  if (asset) {
    const auto& found = *asset;
    message = "the asset is not AudioClip type=" + ReadableTypeName(typeid(found));
  } else if (engine::Resources::Exists(resourcePath_, typeid(engine::TextAsset))) {
    // Typed loads never hand back another type; a text or data file under the name is the one
    // way this engine has of holding "an asset of another type" there.
    message = "the asset is not AudioClip type=TextAsset";
  } else {
    message = "can't load asset name=" + Name;
  }
  // Storing the error ends Loading(), which lets the cache evict the clip. While it stays cached,
  // Load returns this same failed clip without a new attempt and RequestPlay refuses it.
  Exception = std::make_exception_ptr(std::runtime_error(message));
  engine::Log::Error(message);
}

void Clip::Dispose() {
  loadRequest.reset();
  AudioClip.reset();
}

// --- ClipManager --------------------------------------------------------------------------------

ClipManager::ClipManager(const std::string& assetRootPath, int32_t cacheSize)
    : cacheSize(cacheSize), rootPath(assetRootPath.empty() ? "" : assetRootPath + "/") {}

std::shared_ptr<Clip> ClipManager::Load(const std::string& name, bool useNativeAudio) {
  auto it = clips.find(name);
  if (it != clips.end()) {
    // Splicing moves the node without invalidating iterators, so the clip's ListNode stays
    // correct.
    rankedClips.splice(rankedClips.begin(), rankedClips, it->second->ListNode);
    return it->second;
  }
  auto clip = std::make_shared<Clip>(name, rootPath + name, useNativeAudio);
  clips.emplace(name, clip);
  rankedClips.push_front(clip);
  clip->ListNode = rankedClips.begin();
  return clip;
}

void ClipManager::Unload(std::list<std::shared_ptr<Clip>>::iterator it) {
  // This copy keeps the clip alive while both containers drop theirs; Name and Dispose are still
  // needed after that.
  auto clip = *it;
  rankedClips.erase(it);
  clips.erase(clip->Name);
  clip->Dispose();
}

void ClipManager::ManualUpdate() {
  for (auto& c : rankedClips) c->ManualUpdate();
  auto it = rankedClips.end();
  // Walks from the least recently requested end and checks the size again after each removal. With
  // cacheSize 2 and clips A, B, C, D from front to back, D referenced and the rest idle and
  // loaded, D is skipped, C and B go, and A and D remain. Referenced or loading clips can hold the
  // cache above its size.
  while (rankedClips.size() > static_cast<size_t>(std::max(cacheSize, 0)) && it != rankedClips.begin()) {
    --it;
    const auto& c = *it;
    if (!c->Referenced() && !c->Loading()) {
      auto next = std::next(it);
      Unload(it);
      it = next;
    }
  }
}

bool ClipManager::TryUnload(const std::string& name) {
  auto it = clips.find(name);
  if (it == clips.end()) return false;
  auto clip = it->second;
  clip->Release();
  if (clip->Referenced() || clip->Loading()) return false;
  Unload(clip->ListNode);
  return true;
}

void ClipManager::UnloadUnused() {
  for (auto it = rankedClips.begin(); it != rankedClips.end();) {
    // Unload erases the node that it points to, so the successor has to be taken first.
    auto next = std::next(it);
    if (!(*it)->Referenced() && !(*it)->Loading()) Unload(it);
    it = next;
  }
}

bool ClipManager::IsLoading(const std::string& name) const {
  auto it = clips.find(name);
  return it != clips.end() && it->second->Loading();
}

float ClipManager::GetClipLength(const std::string& name) const {
  auto it = clips.find(name);
  return it == clips.end() ? 0.f : it->second->Length();
}

void ClipManager::Dispose() {
  for (auto& c : rankedClips) c->Dispose();
  rankedClips.clear();
  clips.clear();
}

// --- Channel ------------------------------------------------------------------------------------

Channel::Channel(engine::AudioSource* source, const DateTime* clock) : source(source), clock_(clock) {}

bool Channel::Looping() const { return source && source->loop(); }
float Channel::Time() const { return source ? source->time() : 0.f; }
std::string Channel::ClipName() const { return Clip ? Clip->Name : std::string(); }

void Channel::RequestPlay(std::shared_ptr<Corvel::Clip> clip, float baseVolume, float volumeModifier, bool loop,
                          float pitch, float delay, float fadeDuration, bool startWithPaused, float silenceDb) {
  // A refused clip leaves whatever the channel is playing untouched, because this test comes
  // before the stop.
  if (!clip || clip->Exception) return;
  // Gives back the previous clip's reference before the new one is taken. If it is the same clip,
  // the count may touch zero here, but eviction happens only in ClipManager, so the clip stays
  // cached.
  StopImmediately();
  BaseVolume = Volume = std::min(baseVolume, 0.f);
  if (source) {
    source->SetLoop(loop);
    source->SetPitch(pitch);
  }
  Clip = std::move(clip);
  Clip->Refer();
  playRequested = true;
  if (fadeDuration == 0) {
    fadeSpeed = 0;
    fadedVolume = baseVolume;
  } else {
    // The speed is in decibels per second: baseVolume 0, silenceDb -80 and fadeDuration 2 give 40,
    // starting from -80.
    fadeSpeed = (baseVolume - silenceDb) / fadeDuration;
    fadedVolume = silenceDb;
  }
  // The level is set before the source can start, so no sound comes out at the volume left by the
  // previous clip.
  if (source) source->SetVolume(SoundManager::SourceVolume(fadedVolume + volumeModifier));
  this->delay = delay;
  paused = startWithPaused;
  // A zero-length update lets a loaded clip without delay start within this call instead of at the
  // next frame. It can also clear Clip when the source is gone, hence the null test below.
  ManualUpdate(0, volumeModifier, silenceDb);
  DateTime now = clock_ ? *clock_ : 0;
  // A clip still loading has length 0, so its end is estimated as now and PlaySe takes its channel
  // over early. A loop gets MAX_DATE, which PlaySe's strict comparison never selects.
  EstimatedEndTime = loop ? MAX_DATE : now + (Clip ? Clip->Length() : 0.f);
}

void Channel::ManualUpdate(float deltaTime, float volumeModifier, float silenceDb) {
  // A paused channel keeps its request and its delay frozen, so it still counts as Busy. A
  // reserved music track waits this way.
  if (paused) return;
  if (!source) {
    // Without a source nothing could ever end the sound, so the channel is freed here and its
    // reference returned, or the clip could not be evicted.
    if (Busy()) {
      Exception = std::make_exception_ptr(std::runtime_error("the channel's audio source was destroyed"));
      if (Clip) Clip->Release();
      Clip.reset();
      playRequested = actuallyStarted = Playing = false;
    }
    return;
  }
  if (playRequested) {
    // Due is tested before the time is subtracted: a delay of 0.1 with updates of 0.06 goes to
    // 0.04, then -0.02, and the clip starts on the third update. The delay keeps running while the
    // clip loads, so the two waits overlap.
    bool due = delay <= 0;
    delay -= deltaTime;
    if (due && Clip && !Clip->Loading()) {
      playRequested = false;
      if (Clip->AudioClip) {
        source->SetClip(Clip->AudioClip);
        source->Play();
        Playing = true;
      } else {
        // The clip failed while this channel waited for it.
        StopImmediately();
      }
    }
  }
  if (!Playing) return;

  if (fadeSpeed != 0) {
    // An infinite speed jumps straight to its end level, since infinity times a deltaTime of 0
    // would be NaN.
    float next = std::isfinite(fadeSpeed) ? fadedVolume + fadeSpeed * deltaTime : (fadeSpeed > 0 ? 0.f : silenceDb);
    fadedVolume = std::isnan(next) ? silenceDb : std::clamp(next, silenceDb, 0.f);
    // Only a falling fade may end the sound. A fade-in begins at silenceDb itself and would
    // otherwise be stopped by its first update.
    if (!(fadeSpeed > 0) && fadedVolume <= silenceDb) {
      StopImmediately();
      return;
    }
  }

  if (source->isPlaying()) {
    lastTime = source->time();
    float total = fadedVolume + volumeModifier;
    // NaN never equals itself, so without the second test a NaN total would be sent to the source
    // on each update.
    bool same = total == Volume || (std::isnan(total) && std::isnan(Volume));
    if (!same) {
      Volume = total;
      source->SetVolume(SoundManager::SourceVolume(total));
    }
    // Only a position past 0 counts as started. Until then a source that reports not playing is
    // left alone rather than taken for one that has ended.
    if (lastTime != 0) actuallyStarted = true;
  } else if (actuallyStarted) {
    if (Looping()) {
      // Interrupted by the platform: resume where it stopped.
      source->SetTime(lastTime);
      source->Play();
    } else {
      StopImmediately();  // the sound has ended
    }
  }
}

// Can be called on an idle channel: the reference is released only while Clip is set, so never
// twice. The delay, pause and fade fields keep old values until RequestPlay sets them again.
void Channel::StopImmediately() {
  if (source) {
    source->Stop();
    source->SetClip(nullptr);  // so an evicted clip's samples really go
  }
  if (Clip) Clip->Release();
  Clip.reset();
  playRequested = false;
  actuallyStarted = false;
  Playing = false;
}

float Channel::FadeOutSpeed(float fadeDuration, float silenceDb) const {
  // From BaseVolume -20 to silenceDb -80 in 0.5 seconds gives -120 per second. A duration of 0
  // gives minus infinity, or NaN when both levels are equal; NaN fails the comparison and becomes
  // minus infinity too.
  float speed = (silenceDb - BaseVolume) / fadeDuration;
  return speed < 0 ? speed : -std::numeric_limits<float>::infinity();
}

// Only sets the speed. ManualUpdate does the fading and frees the channel, which stays Busy until
// then.
void Channel::Stop(float fadeDuration, float silenceDb) { fadeSpeed = FadeOutSpeed(fadeDuration, silenceDb); }

void Channel::SetPitch(float pitch) {
  if (source) source->SetPitch(pitch);
}

void Channel::Dispose() {
  StopImmediately();
  if (source) source->gameObject()->world()->Destroy(source->gameObject());
  source.Reset();
}

// --- SoundManager -------------------------------------------------------------------------------

float SoundManager::FromDecibel(float dB) { return std::pow(10.f, dB / 20.f); }

// Zero and negative amplitudes have no logarithm, so they map to the lowest finite float. An
// amplitude of 0.1 gives -20.
float SoundManager::ToDecibel(float v) { return v > 0 ? 20.f * std::log10(v) : -3.4028235e38f; }

float SoundManager::SourceVolume(float totalDb) {
  if (!std::isfinite(totalDb)) return 0.f;
  return FromDecibel(std::min(totalDb, 0.f));
}

bool SoundManager::IsSilent(float totalDb) const { return !std::isfinite(totalDb) || totalDb <= silenceDb; }

void SoundManager::ManualStart() {
  // Dispose clears clipManager, so the manager can be started again after it.
  if (clipManager) return;  // started once
  engine::World* w = world();
  auto makeChannel = [&](const std::string& name) {
    engine::GameObject* go = w->CreateObject(name, transform());
    // The channel keeps the address of now_, so channels must not outlive the manager.
    return std::make_unique<Channel>(go->AddComponent<engine::AudioSource>(), &now_);
  };
  bgmChannels[0] = makeChannel("BgmChannel0");
  bgmChannels[1] = makeChannel("BgmChannel1");
  seChannels.clear();
  for (int32_t i = 0; i < seChannelCount; ++i) seChannels.push_back(makeChannel("SeChannel" + std::to_string(i)));
  clipManager = std::make_unique<ClipManager>(assetRootPath, clipCacheSize);
  Instance = this;
}

void SoundManager::ManualUpdate(float deltaTime) {
  if (!clipManager) return;
  now_ += deltaTime;
  // Clips are polled before the channels, so a load that finishes now can start sounding in this
  // same update.
  clipManager->ManualUpdate();
  // A fade from 0 to -20 over 2 seconds stands at -5 after 0.5 seconds. The duration stays set
  // after the end, so the target is written again each update until MasterVolume(v) resets it.
  if (masterVolumeFadeDuration > 0) {
    masterVolumeFadeTimer += deltaTime;
    masterVolume = masterVolumeFadeStart + (masterVolumeFadeTarget - masterVolumeFadeStart) *
                                               Clamp01(masterVolumeFadeTimer / masterVolumeFadeDuration);
  }
  for (auto& c : seChannels) c->ManualUpdate(deltaTime, masterVolume + seVolume, silenceDb);
  for (auto& c : bgmChannels) c->ManualUpdate(deltaTime, masterVolume + bgmVolume, silenceDb);
  if (bgmReserved) {
    // The index was flipped when the track was reserved, so it now names the older channel. Once
    // that one is free, the waiting track is released and starts at the next update, as the
    // channels have already been updated here.
    Channel& previous = *bgmChannels[nextBgmChannelIndex];
    if (!previous.playRequested && !previous.Playing) {
      CurrentBgm()->paused = false;
      bgmReserved = false;
    }
  }
}

void SoundManager::Dispose() {
  // Channels go first because stopping them returns their clip references and detaches the samples
  // from the sources.
  for (auto& c : bgmChannels)
    if (c) c->Dispose();
  for (auto& c : seChannels) c->Dispose();
  seChannels.clear();
  bgmChannels = {};
  if (clipManager) clipManager->Dispose();
  clipManager.reset();
}

void SoundManager::OnDestroy() {
  Dispose();
  // Another manager may have started later and taken Instance, which must then stay.
  if (Instance.raw() == this) Instance = nullptr;
}

int32_t SoundManager::PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch, float delay,
                             bool useNativeAudio) {
  // Silent requests are refused before any load: seVolume -50 and volume -30 total -80, which is
  // already silent at the default threshold.
  if (!clipManager || IsSilent(masterVolume + seVolume + volume)) return INVALID_CHANNEL;
  int32_t chosen = -1, idle = -1, earliest = -1;
  DateTime earliestEnd = MAX_DATE;
  for (int32_t i = 0; i < static_cast<int32_t>(seChannels.size()); ++i) {
    Channel& c = *seChannels[i];
    if (c.Busy()) {
      // The scan goes on past an idle channel because a busy one with the same name may come
      // later, and restarting that one takes precedence.
      if (stopSame && c.ClipName() == name) {
        c.StopImmediately();
        chosen = i;
        break;
      }
      if (c.EstimatedEndTime < earliestEnd) {
        earliestEnd = c.EstimatedEndTime;
        earliest = i;
      }
    } else if (idle < 0) {
      idle = i;
    }
  }
  // Otherwise the first idle channel is used, then the busy one expected to end soonest. If all
  // are looping, none qualifies and the request is dropped.
  if (chosen < 0) chosen = idle >= 0 ? idle : earliest;
  if (chosen < 0) return INVALID_CHANNEL;
  auto clip = clipManager->Load(name, useNativeAudio);
  seChannels[chosen]->RequestPlay(clip, volume, seVolume + masterVolume, loop, pitch, delay, 0, false, silenceDb);
  return chosen;
}

int32_t SoundManager::PlaySeIfLouder(const std::string& name, float volume, float pitch, bool useNativeAudio) {
  if (!clipManager) return INVALID_CHANNEL;
  int32_t chosen = -1;
  float chosenVolume = std::numeric_limits<float>::infinity();
  for (int32_t i = 0; i < static_cast<int32_t>(seChannels.size()); ++i) {
    Channel& c = *seChannels[i];
    if (!c.Busy()) {
      chosen = i;
      // An idle channel accepts any finite volume. With none idle, the quietest channel already
      // playing this name is the one to beat: with copies at -6 and -12, a new total of -9
      // replaces the second.
      chosenVolume = -std::numeric_limits<float>::infinity();
      break;
    }
    if (c.ClipName() == name && c.Volume < chosenVolume) {
      chosen = i;
      chosenVolume = c.Volume;
    }
  }
  if (chosen < 0 || !(masterVolume + seVolume + volume > chosenVolume)) return INVALID_CHANNEL;
  // Frees the channel so that PlaySe picks it again: it is now the first idle one, and stopSame is
  // off so other copies keep playing.
  seChannels[chosen]->StopImmediately();
  return PlaySe(name, volume, false, false, pitch, 0, useNativeAudio);
}

void SoundManager::StopSe(int32_t channelIndex, float fadeDuration) {
  // INVALID_CHANNEL is negative, so the result of a refused PlaySe can be passed straight in.
  if (channelIndex < 0 || channelIndex >= static_cast<int32_t>(seChannels.size())) return;
  seChannels[channelIndex]->Stop(fadeDuration, silenceDb);
}

void SoundManager::StopSe(const std::string& name, float fadeDuration) {
  for (auto& c : seChannels)
    if (c->Busy() && c->ClipName() == name) c->Stop(fadeDuration, silenceDb);
}

void SoundManager::StopAllLoopSe() {
  for (auto& c : seChannels)
    if (c->Busy() && c->Looping()) c->StopImmediately();
}

void SoundManager::StopAllSe() {
  for (auto& c : seChannels) c->StopImmediately();
}

void SoundManager::SetSePitch(int32_t channelIndex, float pitch) {
  if (channelIndex < 0 || channelIndex >= static_cast<int32_t>(seChannels.size())) return;
  seChannels[channelIndex]->SetPitch(pitch);
}

void SoundManager::SetSeVolume(int32_t channelIndex, float volume) {
  if (channelIndex < 0 || channelIndex >= static_cast<int32_t>(seChannels.size())) return;
  // Takes effect at the next update, where the master and effect volumes are added. A running fade
  // continues from this level, and the next RequestPlay overwrites it.
  seChannels[channelIndex]->fadedVolume = volume;
}

void SoundManager::PlayBgm(const std::string& name, float volume, bool loop, float fadeOutDuration,
                           float fadeInDuration, float overlapDuration, bool ignoreSame) {
  if (!clipManager || IsSilent(masterVolume + bgmVolume + volume)) return;
  PlayBgmInternal(name, volume, loop, fadeOutDuration, fadeInDuration, overlapDuration, ignoreSame);
}

void SoundManager::ReserveBgm(const std::string& name, float volume, bool loop, float fadeInDuration, bool ignoreSame) {
  if (!clipManager || IsSilent(masterVolume + bgmVolume + volume)) return;
  PlayBgmInternal(name, volume, loop, 0, fadeInDuration, OverlapDurationUntilEnd, ignoreSame);
}

void SoundManager::StopBgm(float fadeDuration) {
  if (!clipManager) return;
  // The empty name makes the internal call fade the current piece and start nothing.
  PlayBgmInternal("", 0, false, fadeDuration, 0, 0, false);
}

void SoundManager::PlayBgmInternal(const std::string& clipName, float volume, bool loop, float fadeOutDuration,
                                   float fadeInDuration, float overlapDuration, bool ignoreSame) {
  if (ignoreSame && clipName == BgmName()) return;
  Channel& current = *CurrentBgm();
  if (overlapDuration <= OverlapDurationUntilEnd) {
    // Reserved: the current piece plays to its end, the new one waits paused.
    bgmReserved = true;
    // Both are zeroed so that the computed delay is 0 and the pause alone holds the new track
    // back.
    overlapDuration = 0;
    fadeOutDuration = 0;
  } else {
    bgmReserved = false;
    if (current.Busy()) {
      current.fadeSpeed = current.FadeOutSpeed(fadeOutDuration, silenceDb);
    } else {
      // With nothing to fade out, the new track need not wait. A negative overlap is kept as a
      // deliberate gap: -1 gives a delay of 1 second.
      if (overlapDuration > 0) overlapDuration = 0;
      fadeOutDuration = 0;
    }
  }
  if (!clipName.empty()) {
    auto clip = clipManager->Load(clipName, false);
    // The delay is the fade-out less the overlap: 0.5 and 0.2 start the new track after 0.3
    // seconds. If this channel is still fading an older piece, RequestPlay cuts that off.
    bgmChannels[nextBgmChannelIndex]->RequestPlay(clip, volume, bgmVolume + masterVolume, loop, 1,
                                                  fadeOutDuration - overlapDuration, fadeInDuration, bgmReserved,
                                                  silenceDb);
  }
  // Flips even when nothing was started, so CurrentBgm moves to the other channel after a stop as
  // well.
  nextBgmChannelIndex = 1 - nextBgmChannelIndex;
}

void SoundManager::StopAll(bool immediately) {
  // Even the immediate form ends music at the next update, while effects stop within this call.
  StopBgm(immediately ? 0.f : 0.5f);
  StopAllSe();
}

bool SoundManager::BgmPlaying() const { return clipManager && CurrentBgm()->Busy(); }
bool SoundManager::BgmSounding() const { return clipManager && CurrentBgm()->Playing; }
bool SoundManager::BgmLooping() const { return clipManager && CurrentBgm()->Looping(); }
std::string SoundManager::BgmName() const { return clipManager ? CurrentBgm()->ClipName() : std::string(); }

void SoundManager::MasterVolume(float v) {
  masterVolume = v;
  masterVolumeFadeDuration = 0;
}

void SoundManager::FadeMasterVolume(float targetVolume, float duration) {
  // Starting from the present level lets a new fade replace a running one without a jump.
  masterVolumeFadeStart = masterVolume;
  masterVolumeFadeTarget = targetVolume;
  masterVolumeFadeTimer = 0;
  masterVolumeFadeDuration = duration;
}

void SoundManager::Preload(const std::string& name, bool useNativeAudio) {
  // Preloading takes no reference, so a loaded clip that no channel uses can still be evicted.
  if (clipManager) clipManager->Load(name, useNativeAudio);
}

void SoundManager::Preload(const std::vector<std::string>& names, bool useNativeAudio) {
  for (auto& n : names) Preload(n, useNativeAudio);
}

bool SoundManager::IsClipLoading(const std::string& name) const { return clipManager && clipManager->IsLoading(name); }

bool SoundManager::IsAnyClipLoading(const std::vector<std::string>& names) const {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return IsClipLoading(n); });
}

void SoundManager::UnloadUnused() {
  if (clipManager) clipManager->UnloadUnused();
}

void SoundManager::ResetAudioDevice() { engine::ResetAudioDevice(); }

void SoundManager::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  // The channel count, root path and cache size are read in ManualStart, so they must be loaded
  // before it; later changes to them do not reach the running channels or cache.
  ar.Field("seChannelCount", seChannelCount);
  ar.Field("masterVolume", masterVolume);
  ar.Field("bgmVolume", bgmVolume);
  ar.Field("seVolume", seVolume);
  ar.Field("assetRootPath", assetRootPath);
  ar.Field("silenceDb", silenceDb);
  ar.Field("clipCacheSize", clipCacheSize);
}

}  // namespace Corvel

// --- SoundPlayer --------------------------------------------------------------------------------

namespace Corvel::HyperCasual {

void SoundPlayer::OnEnable() {
  // If this is enabled before any manager has started, Play finds no Instance and the effect is
  // dropped, not postponed.
  if (!manual) Play();
}

void SoundPlayer::Play() {
  SoundManager* m = SoundManager::Instance.get();
  if (!m || clipNames.empty()) return;
  const std::string& name = clipNames[engine::Random::Range(0, static_cast<int>(clipNames.size()))];
  float volume = engine::Random::Range(volumeMin, volumeMax);
  float pitch = engine::Random::Range(pitchMin, pitchMax);
  float delay = engine::Random::Range(delayMin, delayMax);
  // With stopSame on, a busy channel already holding the chosen name is restarted instead of a
  // second copy being layered on top.
  m->PlaySe(name, volume, false, true, pitch, delay, false);
}

void SoundPlayer::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("clipNames", clipNames);
  ar.Field("volumeMin", volumeMin);
  ar.Field("volumeMax", volumeMax);
  ar.Field("pitchMin", pitchMin);
  ar.Field("pitchMax", pitchMax);
  ar.Field("delayMin", delayMin);
  ar.Field("delayMax", delayMax);
  ar.Field("manual", manual);
}

}  // namespace Corvel::HyperCasual
