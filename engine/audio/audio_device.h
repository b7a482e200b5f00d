// The audio output of the process and the per-world audio system.
//
// Decisions:
// - One output per process (AudioDevice, static): clips are shared by every world through the
//   resource cache, so their sample buffers must outlive any one world.
// - Opening never fails the game. Without a usable output device the device becomes "silent":
//   a loopback device rendered by frame time into a scratch buffer, with one warning. Sources
//   then behave exactly as with sound (positions move, sounds end), nobody hears it. If even
//   that cannot be made, sources run on a clock of their own (AudioOutput::None).
// - Tests and headless runs use a loopback device: Render() mixes N frames into a buffer on
//   demand, or, with renderByFrameTime, the world's audio system mixes the frame's duration
//   every frame, so play positions depend on frame times only.
// - Clips and sources lose their OpenAL objects when the device is closed or replaced; the
//   generation number tells a clip its buffer belongs to an old device, and it makes a new one.
// - Pause (minimise) uses ALC_SOFT_pause_device on a real device; loopback and silent devices
//   simply stop being rendered, which freezes them the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace engine {

class AudioSource;
class AudioClip;

enum class AudioOutput {
  None,      // no OpenAL context at all; sources keep time by themselves
  Device,    // a real output device (the null backend counts: it plays in real time)
  Silent,    // fallback loopback rendered by frame time and thrown away
  Loopback,  // loopback for tests and headless runs; samples can be read
};

class AudioDevice {
 public:
  // Opens the default output unless a device is already open. Always leaves some output in
  // place; returns false only when that output is AudioOutput::None.
  static bool EnsureOpen();
  // Replaces the current output by the named device ("" = default). Falls back to a silent
  // device with a warning when it cannot be opened.
  static AudioOutput OpenOutput(const std::string& deviceName = "");
  // Replaces the current output by a loopback device mixing float samples. When that format
  // cannot be made, the output is AudioOutput::None (with a warning) and false is returned.
  static bool OpenLoopback(int sampleRate = 48000, int channels = 2, bool renderByFrameTime = false);
  // Closes the output; sources stop and drop their OpenAL objects.
  static void Close();

  static AudioOutput output();
  static bool hasContext();
  static int sampleRate();
  static int channels();
  static const std::string& deviceName();
  // Bumped whenever a new OpenAL context is made.
  static uint64_t generation();

  // Loopback / silent: mix `frames` frames (interleaved floats, channels() per frame). Renders
  // silence while paused, without moving any source. Empty when there is no loopback device.
  static std::vector<float> Render(int frames);
  static void Render(float* out, int frames);
  // Whether the world's audio system mixes the loopback by frame time.
  static void SetRenderByFrameTime(bool on);
  static bool renderByFrameTime();
  // Mixes `seconds` of output when rendering by frame time (called once per frame).
  static void Advance(double seconds);
  // While set, every frame mixed by Advance is appended here (tests listen through it).
  static void SetCapture(std::vector<float>* sink);

  // Re-initialises the output with its current configuration (alcResetDeviceSOFT). Sources keep
  // playing. False (with a warning) if the device refused.
  static bool Reset();
  // Whole-output pause for minimise. Nested calls are not counted: the last call wins.
  static void SetPaused(bool paused);
  static bool paused();

 private:
  friend class AudioClip;
  friend class AudioSource;
  static void TrackBuffer(unsigned buffer);
  static void ForgetBuffer(unsigned buffer);
  static void TrackSource(AudioSource* s);
  static void ForgetSource(AudioSource* s);
  static bool OpenLoopbackDevice(int sampleRate, int channels, AudioOutput as);
};

// Per-world part: starts delayed plays, keeps time for sources without a device, mixes the
// loopback by frame time. Created by the first AudioSource enabled in a world.
class AudioSystem : public WorldService {
 public:
  explicit AudioSystem(World& world);
  ~AudioSystem() override;

  void Add(AudioSource* s);
  void Remove(AudioSource* s);
  // One frame of audio upkeep (the Render-phase hook calls it with the unscaled frame time).
  void Tick(float unscaledDt);

 private:
  World& world_;
  int hook_ = 0;
  std::vector<AudioSource*> sources_;
  float appliedListenerVolume_ = -1;
};

// Re-initialises the platform audio output with its current configuration.
bool ResetAudioDevice();
// Pauses / resumes all sound (the app calls it when the window is minimised and restored).
void SetAudioPaused(bool paused);

}  // namespace engine
