// Audio clips: decoded sample data of an OGG or WAV file (libsndfile), played by AudioSource.
//
// Decisions:
// - Clips decode completely at load (the game's sounds are short), to 16-bit PCM, mono or
//   stereo; more channels are refused. The samples stay in memory so a clip survives a device
//   change (tests, reset) by making a new OpenAL buffer lazily on its next play.
// - Loading goes through Resources ("ogg", then "wav"); Resources::LoadAsync reads the file on a
//   worker thread and the decode runs on the main thread at the next poll.
// - Releasing a clip is dropping the last shared_ptr; the resource cache lets go of it at
//   Resources::UnloadUnusedAssets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"

namespace engine {

class AudioClip : public Asset {
 public:
  ~AudioClip() override;

  // Decodes OGG (Vorbis / Opus), WAV, FLAC... from memory. Throws std::runtime_error naming
  // `name` when the bytes are not audio libsndfile can read.
  static std::shared_ptr<AudioClip> Decode(const std::string& bytes, const std::string& name);
  // A clip from float samples in [-1, 1] (interleaved when stereo); for tests and generated sounds.
  static std::shared_ptr<AudioClip> Create(const std::string& name, const std::vector<float>& samples, int channels,
                                           int frequency);

  float length() const { return frequency_ > 0 ? float(double(frames_) / frequency_) : 0.f; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  int64_t samples() const { return frames_; }  // frames per channel
  // Interleaved samples as floats in [-1, 1].
  std::vector<float> GetData() const;

 private:
  friend class AudioSource;
  friend bool PlaySoundOnce(const std::string& path);
  // The OpenAL buffer of the current device, made on first use; 0 without a context.
  unsigned EnsureBuffer() const;

  std::vector<int16_t> pcm_;
  int channels_ = 1;
  int frequency_ = 44100;
  int64_t frames_ = 0;
  mutable unsigned buffer_ = 0;
  mutable uint64_t bufferGeneration_ = 0;
};

}  // namespace engine
