/*
 * Owns the process's single OpenAL output and drives it once per frame. One leaked DeviceState
 * holds the device, the context and the sources and buffers made on them. Opening an output closes
 * the old one first, and both steps raise the generation, so ids from an earlier context stop
 * matching. A world's AudioSystem hooks into the render phase, ticks its sources, then lets
 * Advance mix the frame's duration if the output is a loopback one.
 */
#include "engine/audio/audio_device.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

namespace {

struct DeviceState {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  AudioOutput output = AudioOutput::None;
  bool opened = false;  // some output was chosen (EnsureOpen does nothing more)
  int rate = 0;
  int channels = 0;
  std::string name;
  std::vector<ALCint> attrs;  // creation attributes, reused by Reset
  // Starts at 1, so a source whose voiceGeneration_ is still 0 matches no device. Replacing an
  // output raises it twice: from 3, Close makes it 4 and Opened makes it 5.
  uint64_t generation = 1;
  bool byFrameTime = false;
  // The fraction of a frame that Advance could not mix yet, carried over to its next call.
  double pendingFrames = 0;
  // Not owned: the vector must stay alive until SetCapture replaces it or Close clears it.
  std::vector<float>* capture = nullptr;
  std::vector<float> scratch;
  bool paused = false;
  bool atexitRegistered = false;
  std::vector<AudioSource*> sources;
  std::unordered_set<unsigned> buffers;
};

// Leaked on purpose: clips held by static caches may be destroyed after any static object, and
// they still ask which device their buffer belongs to.
DeviceState& S() {
  static DeviceState* s = new DeviceState;
  return *s;
}

bool IsLoopback(AudioOutput o) { return o == AudioOutput::Loopback || o == AudioOutput::Silent; }

void SetUpContext() {
  // Sound is 2-D: no distance attenuation anywhere.
  alDistanceModel(AL_NONE);
  alListenerf(AL_GAIN, std::clamp(AudioListener::volume, 0.f, 1.f));
}

void CloseAtExit() { AudioDevice::Close(); }

// Also runs when opening failed and the output stays None, so that EnsureOpen does not retry the
// device on each call. It clears the pause flag, so a new output starts out running.
void Opened() {
  auto& s = S();
  s.opened = true;
  ++s.generation;
  s.pendingFrames = 0;
  s.paused = false;
  if (!s.atexitRegistered) {
    s.atexitRegistered = true;
    std::atexit(CloseAtExit);
  }
}

}  // namespace

bool AudioDevice::EnsureOpen() {
  if (!S().opened) OpenOutput();
  return S().output != AudioOutput::None;
}

AudioOutput AudioDevice::OpenOutput(const std::string& deviceName) {
  Close();
  auto& s = S();
  ALCdevice* d = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
  ALCcontext* c = d ? alcCreateContext(d, nullptr) : nullptr;
  if (c && alcMakeContextCurrent(c)) {
    s.device = d;
    s.context = c;
    s.output = AudioOutput::Device;
    s.attrs.clear();
    const ALCchar* n = alcIsExtensionPresent(d, "ALC_ENUMERATE_ALL_EXT") ? alcGetString(d, ALC_ALL_DEVICES_SPECIFIER)
                                                                         : alcGetString(d, ALC_DEVICE_SPECIFIER);
    s.name = n ? n : "";
    ALCint rate = 0;
    alcGetIntegerv(d, ALC_FREQUENCY, 1, &rate);
    s.rate = rate;
    s.channels = 2;
    s.byFrameTime = false;
    Opened();
    SetUpContext();
    Log::Infof("audio: output \"{}\" at {} Hz", s.name, s.rate);
    return s.output;
  }
  if (c) alcDestroyContext(c);
  if (d) alcCloseDevice(d);
  Log::Warning(deviceName.empty()
                   ? std::string("audio: no output device could be opened; the game runs silent")
                   : "audio: output device \"" + deviceName + "\" could not be opened; the game runs silent");
  // OpenLoopbackDevice changes the state only on success, so after a failure the values left by
  // Close still hold.
  if (!OpenLoopbackDevice(48000, 2, AudioOutput::Silent)) {
    Log::Warning("audio: no silent device either; sources keep time without OpenAL");
    s.output = AudioOutput::None;
    Opened();
  }
  return s.output;
}

bool AudioDevice::OpenLoopback(int sampleRate, int channels, bool renderByFrameTime) {
  Close();
  if (!OpenLoopbackDevice(sampleRate, channels, AudioOutput::Loopback)) {
    // Asked for explicitly: do not fall back to a device that can be heard.
    Log::Warningf("audio: no loopback device at {} Hz, {} channel(s); sources keep time without OpenAL", sampleRate,
                  channels);
    // Close left the output at None; marking it as opened keeps a later EnsureOpen from opening an
    // audible device.
    Opened();
    return false;
  }
  S().byFrameTime = renderByFrameTime;
  return true;
}

bool AudioDevice::OpenLoopbackDevice(int sampleRate, int channels, AudioOutput as) {
  auto& s = S();
  ALCdevice* d = alcLoopbackOpenDeviceSOFT(nullptr);
  if (!d) return false;
  // Only mono and stereo are made: 1 gives mono, while a request for 6 channels gives stereo and
  // is recorded as 2 below.
  ALCenum layout = channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
  if (!alcIsRenderFormatSupportedSOFT(d, sampleRate, layout, ALC_FLOAT_SOFT)) {
    alcCloseDevice(d);
    return false;
  }
  // No HRTF and no limiter: levels measured from the mix must be the levels that were asked for.
  std::vector<ALCint> attrs = {ALC_FORMAT_CHANNELS_SOFT,
                               layout,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,
                               sampleRate,
                               ALC_HRTF_SOFT,
                               ALC_FALSE,
                               ALC_OUTPUT_LIMITER_SOFT,
                               ALC_FALSE,
                               0};
  ALCcontext* c = alcCreateContext(d, attrs.data());
  if (!c || !alcMakeContextCurrent(c)) {
    if (c) alcDestroyContext(c);
    alcCloseDevice(d);
    return false;
  }
  s.device = d;
  s.context = c;
  s.output = as;
  // Kept because Reset has to pass the same mix format to the loopback device again.
  s.attrs = attrs;
  s.rate = sampleRate;
  s.channels = channels == 1 ? 1 : 2;
  s.name = as == AudioOutput::Silent ? "silent" : "loopback";
  s.byFrameTime = as == AudioOutput::Silent;
  Opened();
  SetUpContext();
  return true;
}

void AudioDevice::Close() {
  auto& s = S();
  // Sources first: a buffer still attached to a source cannot be deleted.
  auto sources = s.sources;
  // DropVoice needs the old generation and a live context to delete its OpenAL source, so this
  // runs before either goes. It calls ForgetSource, which edits s.sources, hence the loop over a
  // copy.
  for (AudioSource* src : sources) src->DropVoice();
  s.sources.clear();
  if (s.context) {
    for (unsigned b : s.buffers) {
      ALuint id = b;
      alDeleteBuffers(1, &id);
    }
    // A context must not be current when it is destroyed, and it must be gone before its device is
    // closed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
  }
  s.buffers.clear();
  if (s.device) alcCloseDevice(s.device);
  s.device = nullptr;
  s.context = nullptr;
  s.output = AudioOutput::None;
  s.opened = false;
  s.rate = 0;
  s.channels = 0;
  s.name.clear();
  s.attrs.clear();
  s.byFrameTime = false;
  s.pendingFrames = 0;
  s.capture = nullptr;
  s.paused = false;
  ++s.generation;
}

AudioOutput AudioDevice::output() { return S().output; }
bool AudioDevice::hasContext() { return S().context != nullptr; }
int AudioDevice::sampleRate() { return S().rate; }
int AudioDevice::channels() { return S().channels; }
const std::string& AudioDevice::deviceName() { return S().name; }
uint64_t AudioDevice::generation() { return S().generation; }

std::vector<float> AudioDevice::Render(int frames) {
  auto& s = S();
  if (!IsLoopback(s.output) || frames <= 0) return {};
  std::vector<float> out(size_t(frames) * s.channels);
  Render(out.data(), frames);
  return out;
}

// The buffer must hold frames * channels() floats. With no output at all channels() is 0, and one
// zero per frame is written.
void AudioDevice::Render(float* out, int frames) {
  auto& s = S();
  if (frames <= 0) return;
  if (!IsLoopback(s.output) || s.paused) {
    std::fill(out, out + size_t(frames) * std::max(1, s.channels), 0.f);
    return;
  }
  alcRenderSamplesSOFT(s.device, out, frames);
}

// Only a Loopback output obeys: the silent one stays mixed by frame time, and a real device mixes
// by itself.
void AudioDevice::SetRenderByFrameTime(bool on) {
  auto& s = S();
  if (s.output == AudioOutput::Loopback) s.byFrameTime = on;
}
bool AudioDevice::renderByFrameTime() { return S().byFrameTime; }

// Turns elapsed time into whole frames and carries the rest. At 48000 Hz a step of 1/144 s is
// worth 333.33 frames: two calls mix 333 each and the third mixes 334. The test is written as
// !(seconds > 0) so that NaN is turned away too.
void AudioDevice::Advance(double seconds) {
  auto& s = S();
  if (!IsLoopback(s.output) || !s.byFrameTime || s.paused || !(seconds > 0)) return;
  s.pendingFrames += seconds * s.rate;
  // The small bias keeps a sum such as 333.9999999 from being floored to 333; the max below then
  // stops the remainder from going negative.
  auto frames = static_cast<int64_t>(std::floor(s.pendingFrames + 1e-6));
  if (frames <= 0) return;
  s.pendingFrames = std::max(0.0, s.pendingFrames - double(frames));
  // Mixing in pieces bounds the scratch buffer: 10000 frames are rendered as 4096, 4096 and 1808.
  const int chunk = 4096;
  s.scratch.resize(size_t(chunk) * s.channels);
  while (frames > 0) {
    int n = static_cast<int>(std::min<int64_t>(frames, chunk));
    alcRenderSamplesSOFT(s.device, s.scratch.data(), n);
    if (s.capture) s.capture->insert(s.capture->end(), s.scratch.begin(), s.scratch.begin() + size_t(n) * s.channels);
    frames -= n;
  }
}

void AudioDevice::SetCapture(std::vector<float>* sink) { S().capture = sink; }

// The device and context objects survive a reset, so the generation stays the same and existing
// voices and buffers remain valid.
bool AudioDevice::Reset() {
  auto& s = S();
  if (!s.device) return false;
  if (!alcResetDeviceSOFT(s.device, s.attrs.empty() ? nullptr : s.attrs.data())) {
    Log::Warning("audio: the output device could not be reset");
    return false;
  }
  if (s.output == AudioOutput::Device) {
    ALCint rate = 0;
    alcGetIntegerv(s.device, ALC_FREQUENCY, 1, &rate);
    s.rate = rate;
  }
  return true;
}

// For loopback outputs the flag alone does the work, because Render and Advance test it.
// AudioSource::Tick tests it too, which holds delays and virtual clocks.
void AudioDevice::SetPaused(bool paused) {
  auto& s = S();
  if (s.paused == paused) return;
  s.paused = paused;
  if (s.output == AudioOutput::Device && alcIsExtensionPresent(s.device, "ALC_SOFT_pause_device")) {
    if (paused)
      alcDevicePauseSOFT(s.device);
    else
      alcDeviceResumeSOFT(s.device);
  }
}
bool AudioDevice::paused() { return S().paused; }

void AudioDevice::TrackBuffer(unsigned buffer) { S().buffers.insert(buffer); }
void AudioDevice::ForgetBuffer(unsigned buffer) { S().buffers.erase(buffer); }
void AudioDevice::TrackSource(AudioSource* src) {
  auto& v = S().sources;
  if (std::find(v.begin(), v.end(), src) == v.end()) v.push_back(src);
}
void AudioDevice::ForgetSource(AudioSource* src) {
  auto& v = S().sources;
  v.erase(std::remove(v.begin(), v.end(), src), v.end());
}

// ---------------------------------------------------------------------------------------------

AudioSystem::AudioSystem(World& world) : world_(world) {
  AudioDevice::EnsureOpen();
  // Late in the render phase: everything the frame asked for is started before it is mixed.
  hook_ = world_.AddHook(Phase::Render, 900, [this] { Tick(Time::unscaledDeltaTime); });
}

AudioSystem::~AudioSystem() {
  world_.RemoveHook(hook_);
  // Sources may outlive the system; clearing the pointer keeps their destructor and OnDisable from
  // calling Remove on a destroyed object.
  for (AudioSource* s : sources_) s->system_ = nullptr;
}

void AudioSystem::Add(AudioSource* s) {
  if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void AudioSystem::Remove(AudioSource* s) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

void AudioSystem::Tick(float unscaledDt) {
  if (AudioDevice::hasContext()) {
    float v = std::isfinite(AudioListener::volume) ? std::clamp(AudioListener::volume, 0.f, 1.f) : 0.f;
    // The initial -1 lies outside [0, 1], so the first tick with a context sets the gain whatever
    // the volume is.
    if (v != appliedListenerVolume_) {
      alListenerf(AL_GAIN, v);
      appliedListenerVolume_ = v;
    }
  }
  // A copy, so that a source added or removed during a tick does not invalidate the loop.
  auto sources = sources_;
  for (AudioSource* s : sources) s->Tick(unscaledDt);
  // Several worlds may exist in tests; only the current one moves the shared output.
  if (World::Current() == &world_) AudioDevice::Advance(unscaledDt);
}

bool ResetAudioDevice() { return AudioDevice::Reset(); }
void SetAudioPaused(bool paused) { AudioDevice::SetPaused(paused); }

}  // namespace engine
