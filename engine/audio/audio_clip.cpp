/*
 * Turns encoded audio bytes into 16-bit samples and uploads them to OpenAL when a clip is first
 * played. Decode lets libsndfile read the bytes through the Mem callbacks, gathers floats and
 * hands them to Create, which converts them with ToPcm. EnsureBuffer later copies those samples
 * into a buffer and records the device generation with it. The destructor compares the same
 * generation, so a buffer id counts only while the device it was made on is current.
 */
#include "engine/audio/audio_clip.h"

#include <AL/al.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/audio/audio_device.h"

namespace engine {

namespace {

// libsndfile reads from memory through these callbacks.
struct MemoryFile {
  // Borrowed: the string must outlive the SNDFILE that reads through it.
  const std::string* bytes;
  sf_count_t pos = 0;
};

sf_count_t MemLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes->size()); }
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  sf_count_t size = static_cast<sf_count_t>(m->bytes->size());
  sf_count_t p = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->pos + offset : size + offset;
  // Clamping keeps pos within 0..size, so MemRead never computes a negative remainder or reads
  // outside the string.
  m->pos = std::clamp<sf_count_t>(p, 0, size);
  return m->pos;
}
sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  sf_count_t size = static_cast<sf_count_t>(m->bytes->size());
  sf_count_t n = std::clamp<sf_count_t>(size - m->pos, 0, count);
  if (n > 0) std::memcpy(ptr, m->bytes->data() + m->pos, static_cast<size_t>(n));
  m->pos += n;
  return n;
}
sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t MemTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

// The scale is symmetric: 1 gives 32767 and -1 gives -32767, so -32768 is never produced and
// GetData can divide by the same number. NaN and infinities become silence.
int16_t ToPcm(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int16_t>(std::lrint(std::clamp(v, -1.f, 1.f) * 32767.f));
}

}  // namespace

AudioClip::~AudioClip() {
  // A buffer of an older device went with that device.
  if (buffer_ && bufferGeneration_ == AudioDevice::generation() && AudioDevice::hasContext()) {
    alDeleteBuffers(1, &buffer_);
    AudioDevice::ForgetBuffer(buffer_);
  }
}

std::shared_ptr<AudioClip> AudioClip::Decode(const std::string& bytes, const std::string& name) {
  SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
  MemoryFile mem{&bytes};
  SF_INFO info{};
  SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &mem);
  if (!f) throw std::runtime_error(name + ": not a readable audio file (" + sf_strerror(nullptr) + ")");
  // Closes the handle on every exit, including the throws below, while mem is still alive.
  struct Closer {
    SNDFILE* f;
    ~Closer() { sf_close(f); }
  } closer{f};
  if (info.channels < 1 || info.channels > 2)
    throw std::runtime_error(name + ": " + std::to_string(info.channels) +
                             " channels; only mono and stereo are played");
  if (info.samplerate <= 0) throw std::runtime_error(name + ": no sample rate");

  // Vorbis files report an exact frame count, but read until the end rather than trust it.
  std::vector<float> samples;
  // Only a hint to avoid regrowth; the cap keeps an absurd header count from driving the
  // allocation.
  if (info.frames > 0 && info.frames < (int64_t(1) << 31)) samples.reserve(size_t(info.frames) * info.channels);
  std::vector<float> chunk(4096 * size_t(info.channels));
  for (;;) {
    sf_count_t got = sf_readf_float(f, chunk.data(), 4096);
    if (got <= 0) break;
    // got counts frames, not floats: a full stereo chunk appends 4096 * 2 = 8192 values.
    samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
  }
  if (samples.empty()) throw std::runtime_error(name + ": audio file holds no samples");
  return Create(name, samples, info.channels, info.samplerate);
}

std::shared_ptr<AudioClip> AudioClip::Create(const std::string& name, const std::vector<float>& samples, int channels,
                                             int frequency) {
  if (channels < 1 || channels > 2) throw std::runtime_error(name + ": only mono and stereo clips");
  if (frequency <= 0) throw std::runtime_error(name + ": bad sample rate");
  auto c = std::make_shared<AudioClip>();
  c->SetName(name);
  c->channels_ = channels;
  c->frequency_ = frequency;
  // Integer division drops an incomplete last frame: 5 stereo samples give 2 frames and 4 stored
  // values.
  c->frames_ = static_cast<int64_t>(samples.size() / size_t(channels));
  c->pcm_.resize(size_t(c->frames_) * channels);
  for (size_t i = 0; i < c->pcm_.size(); ++i) c->pcm_[i] = ToPcm(samples[i]);
  return c;
}

std::vector<float> AudioClip::GetData() const {
  std::vector<float> out(pcm_.size());
  for (size_t i = 0; i < pcm_.size(); ++i) out[i] = pcm_[i] / 32767.f;
  return out;
}

unsigned AudioClip::EnsureBuffer() const {
  if (!AudioDevice::hasContext() || pcm_.empty()) return 0;
  if (buffer_ && bufferGeneration_ == AudioDevice::generation()) return buffer_;
  ALuint b = 0;
  // Clears any earlier error, so the checks below report only these calls.
  alGetError();
  alGenBuffers(1, &b);
  if (alGetError() != AL_NO_ERROR) return 0;
  alBufferData(b, channels_ == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm_.data(),
               static_cast<ALsizei>(pcm_.size() * sizeof(int16_t)), frequency_);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &b);
    return 0;
  }
  // Stored only after the upload succeeded; after a failure the next call tries again.
  buffer_ = b;
  bufferGeneration_ = AudioDevice::generation();
  AudioDevice::TrackBuffer(b);
  return b;
}

}  // namespace engine
