#include "engine/audio/audio.h"

#include <AL/al.h>

#include <chrono>
#include <thread>

#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/core/log.h"

namespace engine {

void RegisterAudioComponents() {
  ComponentRegistry::Register<AudioSource>("AudioSource");
  ComponentRegistry::Register<AudioListener>("AudioListener");
  Resources::RegisterLoader<AudioClip>({"ogg", "wav"}, [](const LoadSource& src) -> std::shared_ptr<Asset> {
    auto clip = AudioClip::Decode(src.bytes, src.file.empty() ? src.path : src.file);
    clip->SetPath(src.path);
    // Named like the file, without folder and extension.
    auto slash = src.path.find_last_of('/');
    clip->SetName(slash == std::string::npos ? src.path : src.path.substr(slash + 1));
    return clip;
  });
}

bool PlaySoundOnce(const std::string& path) {
  RegisterAudioComponents();
  AudioDevice::EnsureOpen();
  // A sound name as the game says it ("Lab/gum-start") lives under Sounds/.
  std::string resource = path;
  if (!Resources::Exists(resource, typeid(AudioClip)) && Resources::Exists("Sounds/" + path, typeid(AudioClip)))
    resource = "Sounds/" + path;
  auto clip = Resources::Load<AudioClip>(resource);
  if (!clip) {
    Log::Errorf("can't load sound \"{}\"", path);
    return false;
  }
  Log::Infof("{}: {:.3f} s, {} Hz, {} channel(s), output \"{}\"", resource, clip->length(), clip->frequency(),
             clip->channels(), AudioDevice::deviceName());
  unsigned buffer = clip->EnsureBuffer();
  if (!buffer) return true;  // nothing to hear on this machine; the clip itself loaded
  ALuint src = 0;
  alGenSources(1, &src);
  alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcei(src, AL_BUFFER, ALint(buffer));
  alSourcePlay(src);
  const auto limit =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(clip->length() * 1000) + 2000);
  for (;;) {
    ALint state = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING || std::chrono::steady_clock::now() > limit) break;
    if (AudioDevice::output() == AudioOutput::Device) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else {
      AudioDevice::Render(1024);  // loopback / silent: mix it through so the source ends
    }
  }
  // A little tail so the device plays out what it has queued before the caller closes it.
  if (AudioDevice::output() == AudioOutput::Device) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  alSourceStop(src);
  alSourcei(src, AL_BUFFER, 0);
  alDeleteSources(1, &src);
  return true;
}

}  // namespace engine
