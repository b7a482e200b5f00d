// Engine audio against real OpenAL Soft: every level is measured from a loopback mix.
#include "engine/audio/audio.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <thread>

#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Drives the audio engine through real playback and checks what comes out: the loopback tests
// render interleaved stereo floats and derive level, frequency and first audible frame from the
// left channel. Samples are pulled in one of two ways: a test calls Render itself, or it switches
// to frame-time rendering, where world frames advance the mix and a capture buffer collects it.
// Further tests cover running with a silent device or with none, and loading clips from disk and
// sources from templates. The device, clock, content path and resource cache are shared by the
// whole process, so set-up and tear-down order matters throughout.
constexpr int kRate = 48000;

// Builds a mono clip whose phase is computed from the sample index, so it starts at exactly 0. The
// looped tests use durations that hold whole cycles, such as 440 Hz for 0.1 s = 44 cycles, so the
// wrap makes no jump that would disturb a measured level.
std::shared_ptr<AudioClip> Sine(float freq, float seconds, float amplitude = 0.5f, int rate = kRate) {
  std::vector<float> s(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = amplitude * std::sin(2 * std::numbers::pi_v<float> * freq * float(i) / rate);
  return AudioClip::Create("sine", s, 1, rate);
}

// Left channel of an interleaved stereo mix, frames [from, to).
double Rms(const std::vector<float>& mix, size_t from, size_t to) {
  double sum = 0;
  // The clamp lets callers pass kRate to mean "to the end": a 0.2 s render holds 9600 frames, so
  // 48000 becomes 9600. The size is halved because each frame has two samples.
  to = std::min(to, mix.size() / 2);
  // An empty range gives 0 instead of a division by zero, which a caller cannot tell apart from
  // silence.
  if (to <= from) return 0;
  for (size_t i = from; i < to; ++i) sum += double(mix[2 * i]) * mix[2 * i];
  return std::sqrt(sum / double(to - from));
}

// Frequency of the left channel from its upward zero crossings.
double Frequency(const std::vector<float>& mix, size_t from, size_t to) {
  to = std::min(to, mix.size() / 2);
  size_t first = 0, last = 0;
  int crossings = 0;
  // Starts one frame late because each step compares a frame with the one before it.
  for (size_t i = from + 1; i < to; ++i) {
    // Strict on the negative side and inclusive at zero, so a sample of exactly 0 is counted once,
    // and a clip's opening 0 is not counted at all.
    if (mix[2 * (i - 1)] < 0 && mix[2 * i] >= 0) {
      if (!crossings) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  // N crossings enclose N - 1 periods. At 300 Hz a period is 160 frames, so 74 crossings span 73 *
  // 160 = 11680 frames, and 73 * 48000 / 11680 = 300.
  return double(crossings - 1) * kRate / double(last - first);
}

// Returns a frame index, not a sample index. A silent mix gives the largest size_t, so an
// upper-bound check on the result fails when nothing was heard.
size_t FirstSound(const std::vector<float>& mix, float threshold = 1e-4f) {
  for (size_t i = 0; i < mix.size() / 2; ++i)
    if (std::fabs(mix[2 * i]) > threshold) return i;
  return std::numeric_limits<size_t>::max();
}

// Gives each test a fresh clock, a 48 kHz stereo loopback device and an empty world. Nothing is
// rendered in real time: the mix moves only when a test asks for samples or runs frames.
class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    RegisterAudioComponents();
    // Opened before the world is made, so that its audio finds this output already in place. If
    // this assertion fails, gtest skips the test body but still runs TearDown, which copes with a
    // null world_.
    ASSERT_TRUE(AudioDevice::OpenLoopback(kRate, 2));
    world_ = std::make_unique<World>();
  }
  void TearDown() override {
    // Comes first because tests hand over the address of a local vector, which is already gone
    // when TearDown runs.
    AudioDevice::SetCapture(nullptr);
    // The world goes before the device, so sources are destroyed while their output is still open.
    world_.reset();
    AudioDevice::Close();
  }
  // Puts each source on a new object. The world owns it, so the returned pointer must not outlive
  // world_.
  AudioSource* Source(std::shared_ptr<AudioClip> clip) {
    auto* s = world_->CreateObject("Speaker")->AddComponent<AudioSource>();
    s->SetClip(std::move(clip));
    return s;
  }
  // Takes seconds and returns two floats per frame: 0.1 s is 4800 frames, or 9600 floats.
  std::vector<float> Render(float seconds) { return AudioDevice::Render(static_cast<int>(seconds * kRate)); }

  std::unique_ptr<World> world_;
};

// --- levels, pitch, ends ---------------------------------------------------------------------

TEST_F(LoopbackTest, VolumeScalesTheLevelLinearly) {
  auto clip = Sine(440, 1);
  auto* s = Source(clip);
  s->SetLoop(true);
  s->Play();
  // Later levels are compared as ratios to this one, so the test does not depend on how a mono
  // clip is spread over two channels. The check against 0.1 keeps a silent mix from becoming the
  // divisor.
  double full = Rms(Render(0.2f), 0, kRate);
  ASSERT_GT(full, 0.1);
  for (float gain : {0.5f, 0.25f}) {
    s->SetVolume(gain);
    Render(0.02f);  // let the gain ramp settle
    EXPECT_NEAR(Rms(Render(0.2f), 0, kRate) / full, gain, 0.01) << "gain " << gain;
  }
}

TEST_F(LoopbackTest, PitchScalesTheFrequency) {
  auto* s = Source(Sine(300, 2));
  s->SetLoop(true);
  s->Play();
  double base = Frequency(Render(0.25f), 0, kRate);
  ASSERT_NEAR(base, 300, 2);
  // The clip's 300 Hz should be heard as 600 Hz and then 150 Hz. Even the lower one fits about 37
  // periods into 0.25 s, enough for a tolerance of 0.01 on the ratio.
  for (float pitch : {2.f, 0.5f}) {
    s->SetPitch(pitch);
    Render(0.02f);
    EXPECT_NEAR(Frequency(Render(0.25f), 0, kRate) / base, pitch, 0.01) << "pitch " << pitch;
  }
}

TEST_F(LoopbackTest, NonLoopingClipFallsSilentAtItsEndAndLoopingOneKeepsGoing) {
  for (bool loop : {false, true}) {
    auto* s = Source(Sine(440, 0.1f));
    s->SetLoop(loop);
    s->Play();
    auto mix = Render(0.3f);
    // The clip is 0.1 s long, so it ends near frame 4800. The windows stop at about 4320 and
    // resume at about 5760, keeping the end itself out of both measurements.
    double before = Rms(mix, 0, size_t(0.09 * kRate));
    double after = Rms(mix, size_t(0.12 * kRate), size_t(0.3 * kRate));
    EXPECT_GT(before, 0.1) << "loop " << loop;
    if (loop) {
      EXPECT_NEAR(after / before, 1.0, 0.05);
      EXPECT_TRUE(s->isPlaying());
    } else {
      EXPECT_EQ(after, 0.0);
      EXPECT_FALSE(s->isPlaying());
    }
    // Both passes share one world, so a source left sounding would add to the next pass's mix.
    s->Stop();
  }
}

TEST_F(LoopbackTest, StopSilencesAtOnce) {
  auto* s = Source(Sine(440, 1));
  s->Play();
  Render(0.05f);
  ASSERT_TRUE(s->isPlaying());
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  // The window begins at the first frame after Stop and must be exactly zero, so even a short
  // fade-out would fail here.
  EXPECT_EQ(Rms(Render(0.1f), 0, kRate), 0.0);
  EXPECT_EQ(s->time(), 0.f);
}

TEST_F(LoopbackTest, VolumeIsClampedAndNonFiniteVolumeIsSilence) {
  auto* s = Source(Sine(440, 1));
  struct Case {
    float in, out;
  } cases[] = {
      {0.3f, 0.3f},
      {2.f, 1.f},
      {-1.f, 0.f},
      {std::numeric_limits<float>::quiet_NaN(), 0.f},
      {std::numeric_limits<float>::infinity(), 0.f},
      {-std::numeric_limits<float>::infinity(), 0.f},
  };
  // Positive infinity must give 0, not the upper limit 1 that a plain clamp would choose. NaN
  // needs its own handling too, since comparisons with it are false and std::clamp would pass it
  // through.
  for (auto c : cases) {
    s->SetVolume(c.in);
    EXPECT_EQ(s->volume(), c.out) << "volume " << c.in;
  }
  // And what is heard: NaN must reach OpenAL as silence, not as an error or a full-scale sound.
  s->SetLoop(true);
  s->SetVolume(std::numeric_limits<float>::quiet_NaN());
  s->Play();
  Render(0.02f);
  EXPECT_EQ(Rms(Render(0.1f), 0, kRate), 0.0);
}

// A refused pitch leaves the last good value in place, unlike volume, where bad input is replaced:
// after 1.5, both -1 and NaN still read back as 1.5.
TEST_F(LoopbackTest, BadPitchIsRefused) {
  auto* s = Source(Sine(440, 1));
  s->SetPitch(1.5f);
  s->SetPitch(-1.f);
  s->SetPitch(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(s->pitch(), 1.5f);
}

// --- play position ---------------------------------------------------------------------------

TEST_F(LoopbackTest, TimeWrittenWhileStoppedIsWherePlayStarts) {
  auto* s = Source(Sine(440, 1));
  s->SetTime(0.25f);
  EXPECT_FLOAT_EQ(s->time(), 0.25f);
  s->Play();
  Render(0.1f);
  // 0.25 s start plus 0.1 s rendered. The tolerance of 0.002 s is 96 frames.
  EXPECT_NEAR(s->time(), 0.35f, 0.002f);
  // Written while playing, it seeks.
  s->SetTime(0.05f);
  Render(0.1f);
  EXPECT_NEAR(s->time(), 0.15f, 0.002f);
  // Consumed by that Play: the next one starts at 0.
  s->Stop();
  s->Play();
  Render(0.1f);
  EXPECT_NEAR(s->time(), 0.1f, 0.002f);
}

// The position is counted in clip seconds, not output seconds: 0.25 s of output at pitch 2 uses up
// 0.5 s of the clip.
TEST_F(LoopbackTest, TimeFollowsPitch) {
  auto* s = Source(Sine(440, 2));
  s->SetPitch(2);
  s->Play();
  Render(0.25f);
  EXPECT_NEAR(s->time(), 0.5f, 0.003f);
}

// --- frame-time rendering --------------------------------------------------------------------

TEST_F(LoopbackTest, DelayedPlayStartsWithTheMixThatBeginsAfterTheDelay) {
  // From here each world frame advances the mix by its own dt, so the test calls Frame instead of
  // Render.
  AudioDevice::SetRenderByFrameTime(true);
  std::vector<float> captured;
  AudioDevice::SetCapture(&captured);
  auto* s = Source(Sine(440, 1));
  const float dt = 1.f / 64;  // 750 frames at 48 kHz, exact in binary
  s->PlayDelayed(0.125f);
  EXPECT_TRUE(s->isPlaying());  // waiting counts as playing
  // The delay of 0.125 s is 8 frames of 1/64 s. Frames 1 to 8 are therefore silent, the ninth
  // carries the first sound, and 12 frames leave 4 of playback.
  for (int i = 0; i < 12; ++i) world_->Frame(dt);
  EXPECT_EQ(captured.size(), size_t(12 * 750 * 2));
  EXPECT_EQ(Rms(captured, 0, 8 * 750), 0.0);
  EXPECT_GT(Rms(captured, 8 * 750, 9 * 750), 0.1);
  // Together with the silence check above this pins the start to frame 6000 or 6001. The second is
  // allowed because the sine's first sample is 0 and stays under the threshold.
  EXPECT_LE(FirstSound(captured), size_t(8 * 750 + 1));  // a sine starts at 0
  EXPECT_NEAR(s->time(), 4 * dt, 1e-4);
}

TEST_F(LoopbackTest, PlayPositionsFollowFrameTimeOnly) {
  AudioDevice::SetRenderByFrameTime(true);
  auto* s = Source(Sine(440, 2));
  s->Play();
  // Thirty frames of 1/60 s are 800 samples per channel each, 24000 in total, which is 0.5 s of
  // the clip.
  for (int i = 0; i < 30; ++i) world_->Frame(1.f / 60);
  EXPECT_NEAR(s->time(), 0.5f, 1e-4);
}

TEST_F(LoopbackTest, PausedOutputFreezesEverySourceAndResumes) {
  AudioDevice::SetRenderByFrameTime(true);
  auto* s = Source(Sine(440, 2));
  s->SetLoop(true);
  s->Play();
  for (int i = 0; i < 10; ++i) world_->Frame(1.f / 60);
  float before = s->time();
  SetAudioPaused(true);
  // An explicit Render while paused still returns samples, but silent ones, and it must not move
  // the position that is compared below.
  EXPECT_EQ(Rms(AudioDevice::Render(4800), 0, 4800), 0.0);
  for (int i = 0; i < 30; ++i) world_->Frame(1.f / 60);
  EXPECT_FLOAT_EQ(s->time(), before);
  SetAudioPaused(false);
  for (int i = 0; i < 6; ++i) world_->Frame(1.f / 60);
  EXPECT_NEAR(s->time(), before + 0.1f, 1e-3);
}

TEST_F(LoopbackTest, ResetKeepsTheOutputAndItsSounds) {
  auto* s = Source(Sine(440, 1));
  s->SetLoop(true);
  s->Play();
  double before = Rms(Render(0.1f), 0, kRate);
  EXPECT_TRUE(ResetAudioDevice());
  EXPECT_EQ(AudioDevice::output(), AudioOutput::Loopback);
  EXPECT_EQ(AudioDevice::sampleRate(), kRate);
  EXPECT_TRUE(s->isPlaying());
  // The loop carries on at the same level without another Play, so the reset has to preserve the
  // source's state as well as the output.
  EXPECT_NEAR(Rms(Render(0.1f), 0, kRate) / before, 1.0, 0.02);
}

TEST_F(LoopbackTest, ANewDeviceGivesClipsNewBuffers) {
  auto clip = Sine(440, 1);
  auto* s = Source(clip);
  s->Play();
  Render(0.05f);
  // Replaces the open device without a Close in between. The clip object stays the same, so the
  // second Play has to work with a clip already used on the old device; the level check proves it
  // is heard.
  ASSERT_TRUE(AudioDevice::OpenLoopback(kRate, 2));
  EXPECT_FALSE(s->isPlaying());  // the old device took its sound with it
  s->Play();
  EXPECT_GT(Rms(Render(0.1f), 0, kRate), 0.1);
}

TEST_F(LoopbackTest, DisablingASourceStopsIt) {
  auto* s = Source(Sine(440, 1));
  s->SetLoop(true);
  s->Play();
  s->SetEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Rms(Render(0.05f), 0, kRate), 0.0);
  s->Play();  // a disabled source does not play
  EXPECT_FALSE(s->isPlaying());
}

// --- no device -------------------------------------------------------------------------------

TEST(AudioDeviceFallback, AnOutputThatCannotOpenBecomesASilentDeviceWithAWarning) {
  Time::Reset();
  std::vector<std::string> warnings;
  int sub = Log::Subscribe([&](const std::string& text, const std::string&, LogKind k) {
    if (k == LogKind::Warning) warnings.push_back(text);
  });
  // The name matches no device, which forces the fallback. The result is Silent, not None: a
  // device is still there to keep time.
  EXPECT_EQ(AudioDevice::OpenOutput("gumlab: no such output device"), AudioOutput::Silent);
  // Unsubscribed before the world exists, so only warnings from opening are counted and the
  // callback does not outlive the vector it refers to.
  Log::Unsubscribe(sub);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("silent"), std::string::npos);
  {
    // The game goes on as if it had sound: sounds play, move with frame time and end.
    World world;
    auto* s = world.CreateObject("Speaker")->AddComponent<AudioSource>();
    s->SetClip(Sine(440, 0.25f));
    s->Play();
    for (int i = 0; i < 6; ++i) world.Frame(1.f / 60);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.1f, 1e-3);
    // 18 frames in total make 0.3 s, past the clip's 0.25 s, so the source must have ended by
    // itself.
    for (int i = 0; i < 12; ++i) world.Frame(1.f / 60);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(ResetAudioDevice());
  }
  AudioDevice::Close();
}

// --- clips -----------------------------------------------------------------------------------

class ClipLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAudioComponents();
    savedContent_ = Paths::content();
    // The process id keeps test processes running at the same time out of each other's files.
    dir_ = std::filesystem::temp_directory_path() / ("gumlab_audio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "Sounds");
    // An empty cache makes each test load from its own content path rather than get a clip an
    // earlier test left behind.
    Resources::ClearCache();
  }
  void TearDown() override {
    Paths::SetContent(savedContent_);
    Resources::ClearCache();
    std::filesystem::remove_all(dir_);
  }
  // Polls an async load the way the game does: one world frame at a time.
  std::shared_ptr<ResourceRequest> LoadAsync(const std::string& path) {
    World world;
    auto req = Resources::LoadAsync<AudioClip>(path);
    // Gives up after 600 frames and returns the request unfinished, so callers must check isDone
    // or the asset. The sleep lets real time pass; otherwise the frames could run out before the
    // load had a chance to finish.
    for (int i = 0; i < 600 && !req->isDone(); ++i) {
      world.Frame(1.f / 60);
      if (!req->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return req;
  }
  // Returns void because ASSERT_NE can only be used in such a function. A failure here ends the
  // helper but not the test that called it.
  void WriteWav(const std::string& file, const std::vector<float>& samples, int channels, int rate) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    // sf_writef_float counts frames, not samples: 4410 stereo samples are 2205 frames.
    sf_writef_float(f, samples.data(), sf_count_t(samples.size() / channels));
    sf_close(f);
  }
  std::string savedContent_;
  std::filesystem::path dir_;
};

TEST_F(ClipLoadTest, OggFromTheContentLoadsAsynchronously) {
  Paths::SetContent(GUMLAB_CONTENT);
  auto req = LoadAsync("Sounds/Lab/gum-start");
  ASSERT_TRUE(req->isDone());
  auto clip = req->get<AudioClip>();
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->frequency(), 44100);
  EXPECT_GT(clip->length(), 0.1f);
  EXPECT_LT(clip->length(), 2.f);
  EXPECT_EQ(clip->name(), "gum-start");
  EXPECT_EQ(clip->path(), "Sounds/Lab/gum-start");
}

TEST_F(ClipLoadTest, WavDecodesToTheSamplesThatWereWritten) {
  Paths::SetContent(dir_.string());
  std::vector<float> stereo;
  for (int i = 0; i < 2205; ++i) {
    // The two channels carry different signals, so swapped or mixed channels would show up in the
    // comparison.
    stereo.push_back(0.5f * std::sin(float(i) * 0.05f));
    stereo.push_back(-0.25f);
  }
  WriteWav((dir_ / "Sounds" / "two.wav").string(), stereo, 2, 22050);
  auto req = LoadAsync("Sounds/two");
  auto clip = req->get<AudioClip>();
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->channels(), 2);
  // Counts samples per channel, hence 2205 and not 4410; at 22050 Hz that is 0.1 s.
  EXPECT_EQ(clip->samples(), 2205);
  EXPECT_FLOAT_EQ(clip->length(), 0.1f);
  auto data = clip->GetData();
  ASSERT_EQ(data.size(), stereo.size());
  // The odd step of 97 lands on both channels in turn. One 16-bit step is about 0.00003, so
  // rounding in the file stays within the tolerance.
  for (size_t i = 0; i < data.size(); i += 97) EXPECT_NEAR(data[i], stereo[i], 1e-4) << i;
}

TEST_F(ClipLoadTest, MissingAndNonAudioFilesGiveNoClip) {
  Paths::SetContent(dir_.string());
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // load starts.
  std::ofstream(dir_ / "Sounds" / "notes.ogg") << "these are not the sounds you are looking for";
  std::vector<std::string> errors;
  int sub = Log::Subscribe([&](const std::string& text, const std::string&, LogKind k) {
    if (k == LogKind::Error) errors.push_back(text);
  });
  auto missing = LoadAsync("Sounds/nothing-here");
  auto bad = LoadAsync("Sounds/notes");
  Log::Unsubscribe(sub);
  EXPECT_TRUE(missing->isDone());
  EXPECT_FALSE(missing->asset());
  EXPECT_TRUE(bad->isDone());
  EXPECT_FALSE(bad->asset());
  // Both loads end without a clip, but just one error is logged, and it names the undecodable
  // file: a missing one is not reported as an error.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("notes.ogg"), std::string::npos) << errors[0];
}

TEST(AudioClipDecode, RefusesBytesThatAreNotAudio) {
  EXPECT_THROW(AudioClip::Decode("", "empty"), std::runtime_error);
  EXPECT_THROW(AudioClip::Decode(std::string(1000, 'x'), "junk"), std::runtime_error);
}

// --- components in templates -----------------------------------------------------------------

TEST(AudioComponents, SourceFieldsComeFromTemplates) {
  RegisterAudioComponents();
  World world;
  auto t = std::make_shared<Template>();
  t->file = "speaker.json";
  t->doc = Json::parse(R"({"name": "Speaker", "components": [
      {"type": "AudioListener"},
      {"type": "AudioSource", "volume": 3.0, "pitch": 1.5, "loop": true, "clip": null}]})");
  GameObject* go = InstantiateOrThrow(t);
  ASSERT_TRUE(go);
  ASSERT_TRUE(go->GetComponent<AudioListener>());
  auto* s = go->GetComponent<AudioSource>();
  ASSERT_TRUE(s);
  // The template's 3.0 ends up as 1, so values from templates obey the same volume limit as
  // SetVolume.
  EXPECT_EQ(s->volume(), 1.f);
  EXPECT_EQ(s->pitch(), 1.5f);
  EXPECT_TRUE(s->loop());
  EXPECT_FALSE(s->clip());
  // The world outlives the Close below, so it is emptied by hand first to let the source go while
  // the device is still usable.
  world.Clear();
  AudioDevice::Close();
}

}  // namespace

namespace {

// --- the sound check -------------------------------------------------------------------------

TEST(PlaySoundOnce, PlaysAGameSoundByItsNameToTheEndAndRefusesUnknownOnes) {
  Paths::SetContent(GUMLAB_CONTENT);
  Resources::ClearCache();
  ASSERT_TRUE(AudioDevice::OpenLoopback(kRate, 2));
  EXPECT_TRUE(PlaySoundOnce("Lab/gum-start"));       // the name the game plays
  EXPECT_TRUE(PlaySoundOnce("Sounds/Enemy/hello"));  // or the resource path
  EXPECT_FALSE(PlaySoundOnce("Lab/no-such-sound"));
  // It waited for the end: nothing is left sounding.
  EXPECT_EQ(Rms(AudioDevice::Render(4800), 0, 4800), 0.0);
  AudioDevice::Close();
  Resources::ClearCache();
}

}  // namespace

namespace {

TEST_F(LoopbackTest, PauseHoldsOneSourceAndUnPauseGoesOn) {
  auto* s = Source(Sine(440, 2));
  s->Play();
  Render(0.1f);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Rms(Render(0.1f), 0, kRate), 0.0);
  // Unlike Stop, Pause keeps the position, and the 0.1 s rendered meanwhile does not count. After
  // UnPause another 0.1 s brings it to 0.2.
  EXPECT_NEAR(s->time(), 0.1f, 0.002f);
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_GT(Rms(Render(0.1f), 0, kRate), 0.1);
  EXPECT_NEAR(s->time(), 0.2f, 0.002f);
}

TEST_F(LoopbackTest, ListenerVolumeScalesTheWholeMix) {
  AudioDevice::SetRenderByFrameTime(true);
  std::vector<float> captured;
  AudioDevice::SetCapture(&captured);
  auto* s = Source(Sine(440, 2));
  s->SetLoop(true);
  s->Play();
  for (int i = 0; i < 6; ++i) world_->Frame(1.f / 60);
  // Each frame is 800 samples per channel. Both windows skip the first two frames after a change,
  // 0 to 1 here and 6 to 7 below, so the gain has settled.
  double full = Rms(captured, 2 * 800, 6 * 800);
  AudioListener::volume = 0.5f;
  for (int i = 0; i < 6; ++i) world_->Frame(1.f / 60);
  // The volume is static and shared by later tests, so it is restored before the result is
  // checked.
  AudioListener::volume = 1;
  EXPECT_NEAR(Rms(captured, 8 * 800, 12 * 800) / full, 0.5, 0.01);
}

TEST(AudioWithoutOpenAL, SourcesKeepTimeByThemselves) {
  Time::Reset();
  RegisterAudioComponents();
  EXPECT_FALSE(AudioDevice::OpenLoopback(0, 2));  // no such format: no context at all
  EXPECT_EQ(AudioDevice::output(), AudioOutput::None);
  {
    World world;
    auto* s = world.CreateObject("Speaker")->AddComponent<AudioSource>();
    EXPECT_EQ(AudioDevice::output(), AudioOutput::None);  // the audio system did not open one
    s->SetClip(Sine(440, 0.25f));
    s->Play();
    for (int i = 0; i < 6; ++i) world.Frame(1.f / 60);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.1f, 1e-4);
    s->SetPitch(2);
    // Pitch 2 now applies, so six more frames add 0.2 s of clip time to the 0.1 s already played.
    for (int i = 0; i < 6; ++i) world.Frame(1.f / 60);
    EXPECT_FALSE(s->isPlaying());  // 0.1 + 0.2 > 0.25: ended
    s->SetLoop(true);
    s->Play();
    for (int i = 0; i < 9; ++i) world.Frame(1.f / 60);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.05f, 1e-4);  // 0.3 s at double speed, wrapped at 0.25
    // Delays count the same way as with a device: two frames of 1/64 s, started on the third.
    s->PlayDelayed(2.f / 64);
    // Looping and pitch 2 are still set. Frames 1 and 2 wait and frames 3 to 6 play, each moving
    // the position by 2/64 s, which gives 0.125.
    for (int i = 0; i < 6; ++i) world.Frame(1.f / 64);
    EXPECT_FLOAT_EQ(s->time(), 4 * 2.f / 64);
  }
  AudioDevice::Close();
}

}  // namespace
