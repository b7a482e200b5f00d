// The sound manager on real OpenAL (a loopback device mixed by frame time): channel choice,
// stealing, fades, delays, music hand-over, the clip cache, and every sound the game names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>

#include "engine/assets/resources.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/audio_input/audio_input.h"

using namespace engine;
using Corvel::Channel;
using Corvel::ClipManager;
using Corvel::SoundManager;

namespace {

// Clips and the mix share this rate, so one kDt step records 48000 * 0.125 = 6000 frames, the unit
// behind the frame counts in the tests.
constexpr int kRate = 48000;
constexpr float kDt = 0.125f;  // exact in binary: delays and fades land on whole updates
const int32_t kNone = SoundManager::INVALID_CHANNEL;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A mono sine with amplitude 0.5, so a tone at 0 dB stays below full scale. A fractional sample
// count is cut off.
std::shared_ptr<AudioClip> Tone(float seconds, float freq = 440) {
  std::vector<float> s(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(2 * std::numbers::pi_v<float> * freq * float(i) / kRate);
  return AudioClip::Create("tone", s, 1, kRate);
}

// Loudness of a stretch of the mix, given in frames. The samples are interleaved stereo and just
// the left one of each pair is read. The end is clamped to what has been recorded, and an empty
// stretch gives 0 instead of dividing by zero.
double Rms(const std::vector<float>& mix, size_t fromFrame, size_t toFrame) {
  toFrame = std::min(toFrame, mix.size() / 2);
  if (toFrame <= fromFrame) return 0;
  double sum = 0;
  for (size_t i = fromFrame; i < toFrame; ++i) sum += double(mix[2 * i]) * mix[2 * i];
  return std::sqrt(sum / double(toFrame - fromFrame));
}

// Keeps the text of errors in the order they are logged. The callback holds this object's address,
// so it must not move, and the destructor unsubscribes.
struct ErrorLog {
  ErrorLog() {
    id = Log::Subscribe([this](const std::string& t, const std::string&, LogKind k) {
      if (k == LogKind::Error) errors.push_back(t);
    });
  }
  ~ErrorLog() { Log::Unsubscribe(id); }
  std::vector<std::string> errors;
  int id;
};

// Runs the manager against a device that mixes as frames are stepped, so the tests can check both
// channel state and the sound that came out. mix_ grows over the whole test; a test notes Frames()
// to measure a later part.
class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One test sets timeScale to 0, which the next must not inherit.
    Time::Reset();
    Resources::RegisterCoreLoaders();
    RegisterAudioComponents();
    RegisterAudioInputComponents();
    Resources::ClearCache();
    // The device has to be open before a world creates audio sources. If it fails to open, the
    // test body is skipped but TearDown still runs.
    ASSERT_TRUE(AudioDevice::OpenLoopback(kRate, 2, true));
    AudioDevice::SetCapture(&mix_);
    world_ = std::make_unique<World>();
  }
  void TearDown() override {
    // The order matters: first the mixer lets go of mix_, then the world with its sources and the
    // cached clips go while the device is still open, and the device closes last.
    AudioDevice::SetCapture(nullptr);
    world_.reset();
    Resources::ClearCache();
    AudioDevice::Close();
    // The instance is static, so it would carry over into the next test.
    SoundManager::Instance = nullptr;
  }

  // A manager as its owner makes it: fields from the scene, then ManualStart.
  SoundManager* Start(int seChannels = 4, int cacheSize = 32) {
    auto* m = world_->CreateObject("SoundManager")->AddComponent<SoundManager>();
    // The count has to be set before ManualStart, which creates the channel objects. Four channels
    // are few enough for a test to fill.
    m->seChannelCount = seChannels;
    m->clipCacheSize = cacheSize;
    m->ManualStart();
    return m;
  }
  // A clip under the manager's root, already in the resource cache (its load finishes at once).
  void AddClip(const std::string& name, float seconds, float freq = 440) {
    // The key has to match the path the manager builds, root plus name: "T/a" is looked up as
    // "Sounds/T/a". The type is part of the call as well.
    Resources::Add("Sounds/" + name, typeid(AudioClip), Tone(seconds, freq));
  }
  // One frame as the owner runs it: the manager with unscaled time, then the engine frame.
  void Step(SoundManager* m, int n = 1, float dt = kDt) {
    for (int i = 0; i < n; ++i) {
      // The manager goes first, so a start, stop or volume change made in this update is already
      // heard in the same step's mix. It also means the manager sees source positions as the
      // previous step left them.
      m->ManualUpdate(dt);
      world_->Frame(dt);
    }
  }
  size_t Frames() const { return mix_.size() / 2; }

  std::unique_ptr<World> world_;
  std::vector<float> mix_;
};

// --- decibels ----------------------------------------------------------------------------------

TEST(SoundManagerDecibels, Conversions) {
  // Amplitude decibels: linear = 10^(dB / 20), so -20 gives 0.1 and -6.0206 gives 0.5.
  struct Case {
    float db, linear;
  } cases[] = {{0, 1}, {-20, 0.1f}, {-40, 0.01f}, {-6.0206f, 0.5f}, {20, 10}};
  for (auto c : cases) {
    // The tolerance grows with the value: 1e-4 for 10, 1e-5 for 1 and below.
    EXPECT_NEAR(SoundManager::FromDecibel(c.db), c.linear, 1e-5f * std::max(1.f, c.linear)) << c.db;
    EXPECT_NEAR(SoundManager::ToDecibel(c.linear), c.db, 1e-3f) << c.linear;
  }
  // Zero and negative levels have no logarithm; they give the lowest finite float, so no infinity
  // or NaN enters the sums of volumes.
  EXPECT_EQ(SoundManager::ToDecibel(0), -3.4028235e38f);
  EXPECT_EQ(SoundManager::ToDecibel(-1), -3.4028235e38f);
}

// +20 dB would be 10 and is cut to 1, but +infinity gives 0. The test for a finite value therefore
// has to come before the clamp.
TEST(SoundManagerDecibels, WhatASourceIsGivenIsFullScaleAtMostAndSilenceWhenNotFinite) {
  struct Case {
    float db, linear;
  } cases[] = {{-6.0206f, 0.5f}, {0, 1}, {20, 1}, {kInf, 0}, {-kInf, 0}, {kNaN, 0}, {-3.4028235e38f, 0}};
  for (auto c : cases) EXPECT_NEAR(SoundManager::SourceVolume(c.db), c.linear, 1e-5f) << c.db;
}

// --- life cycle --------------------------------------------------------------------------------

TEST_F(SoundManagerTest, StartMakesOneChildWithAnAudioSourcePerChannel) {
  // Two music channels are made whatever the count; the 3 applies to effects.
  auto* m = Start(3);
  EXPECT_EQ(SoundManager::Instance.get(), m);
  std::vector<std::string> names;
  for (Transform* c : m->transform()->children()) {
    names.push_back(c->gameObject()->name());
    EXPECT_TRUE(c->gameObject()->GetComponent<AudioSource>());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"BgmChannel0", "BgmChannel1", "SeChannel0", "SeChannel1", "SeChannel2"}));
  ASSERT_EQ(m->seChannels.size(), 3u);
  EXPECT_EQ(m->clipManager->rootPath, "Sounds/");
}

TEST_F(SoundManagerTest, DestructionDisposesChannelsAndClearsTheInstance) {
  AddClip("T/a", 1);
  auto* m = Start();
  m->PlaySe("T/a", 0, true);
  Step(m);
  // A Ref turns empty when its object is destroyed, which is how the loss of the child is seen
  // after the manager is gone.
  Ref<GameObject> child(m->seChannels[0]->source->gameObject());
  world_->Destroy(m->gameObject());
  // Two frames: the first carries out the destruction, and the second, 6000 frames of sound, has
  // to be fully silent.
  world_->Frame(kDt);
  world_->Frame(kDt);
  EXPECT_FALSE(SoundManager::Instance);
  EXPECT_FALSE(child);
  EXPECT_EQ(Rms(mix_, Frames() - 6000, Frames()), 0.0);
}

// --- effect channels ---------------------------------------------------------------------------

TEST_F(SoundManagerTest, EffectsTakeTheFirstIdleChannel) {
  // Each clip is longer than the two steps below, so no channel becomes idle again before the
  // check.
  for (auto n : {"T/a", "T/b", "T/c"}) AddClip(n, 1);
  auto* m = Start();
  EXPECT_EQ(m->PlaySe("T/a"), 0);
  EXPECT_EQ(m->PlaySe("T/b"), 1);
  EXPECT_EQ(m->PlaySe("T/c"), 2);
  Step(m, 2);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(m->seChannels[i]->Playing) << i;
  EXPECT_GT(Rms(mix_, 0, Frames()), 0.1);
}

// Channel 0 is made idle while "Lab/hit" plays on 2. With stopSame the sound restarts on its own
// channel 2; without it the search for an idle channel finds 0.
TEST_F(SoundManagerTest, SameNameRestartsItsChannelUnlessStopSameIsOff) {
  for (auto n : {"T/x", "T/y", "Lab/hit"}) AddClip(n, 1);
  for (bool stopSame : {true, false}) {
    auto* m = Start();
    m->PlaySe("T/x");
    m->PlaySe("T/y");
    ASSERT_EQ(m->PlaySe("Lab/hit"), 2);
    m->StopSe(0);
    // A stop without a duration takes effect at the next update, so channel 0 is still busy until
    // this step.
    Step(m);
    ASSERT_FALSE(m->seChannels[0]->Busy());
    EXPECT_EQ(m->PlaySe("Lab/hit", 0, false, stopSame), stopSame ? 2 : 0) << "stopSame " << stopSame;
    world_->Destroy(m->gameObject());
    world_->Frame(kDt);
  }
}

TEST_F(SoundManagerTest, WhenAllChannelsAreBusyTheOneEndingFirstIsTaken) {
  // In the first case the ends are 1.0, 0.5, 0.8 and 0.9 s away, so channel 1 is taken. In the
  // third the longest sound is taken, since the other three loop.
  struct Case {
    std::vector<float> lengths;
    std::vector<bool> loops;
    int32_t expected;
  } cases[] = {
      {{1.0f, 0.5f, 0.8f, 0.9f}, {false, false, false, false}, 1},
      {{1.0f, 1.0f, 1.0f, 1.0f}, {false, false, false, false}, 0},  // ties: the lower index
      {{0.5f, 0.5f, 2.0f, 0.5f}, {true, true, false, true}, 2},     // loops are never taken
      {{0.5f, 0.5f, 0.5f, 0.5f}, {true, true, true, true}, kNone},
  };
  int k = 0;
  for (auto& c : cases) {
    auto* m = Start();
    for (int i = 0; i < 4; ++i) {
      // The resource cache outlives each manager, so the case number keeps clips of different
      // lengths under different names.
      std::string n = "T/c" + std::to_string(k) + "_" + std::to_string(i);
      AddClip(n, c.lengths[i]);
      m->Preload(n);
    }
    // The clips have to be loaded before they play, as the choice depends on their lengths.
    Step(m);  // loaded
    for (int i = 0; i < 4; ++i)
      ASSERT_EQ(m->PlaySe("T/c" + std::to_string(k) + "_" + std::to_string(i), 0, c.loops[i]), i);
    AddClip("T/fifth" + std::to_string(k), 0.2f);
    // With four loops the call returns kNone and the new sound is dropped.
    EXPECT_EQ(m->PlaySe("T/fifth" + std::to_string(k)), c.expected) << "case " << k;
    if (c.expected >= 0) {
      EXPECT_EQ(m->seChannels[c.expected]->ClipName(), "T/fifth" + std::to_string(k));
    }
    world_->Destroy(m->gameObject());
    world_->Frame(kDt);
    ++k;
  }
}

// Master, effect and call volume are added, and a total of -80 or less is refused: -70 + 0 - 10 is
// exactly -80. Sums that are not finite are refused too, even +infinity.
TEST_F(SoundManagerTest, CallsAtOrBelowSilenceNeitherLoadNorPlay) {
  AddClip("T/a", 1);
  auto* m = Start();
  struct Case {
    float master, se, volume;
  } cases[] = {{-70, 0, -10}, {0, -80, 0}, {0, 0, -90}, {0, 0, kNaN}, {0, 0, kInf}, {0, 0, -kInf}};
  for (auto c : cases) {
    m->MasterVolume(c.master);
    m->SeVolume(c.se);
    EXPECT_EQ(m->PlaySe("T/a", c.volume), kNone) << c.master << " " << c.se << " " << c.volume;
    EXPECT_EQ(m->PlaySeIfLouder("T/a", c.volume), kNone);
  }
  // The refusal comes before the clip is requested, so the cache stays empty.
  EXPECT_EQ(m->clipManager->Count(), 0);
  m->MasterVolume(-70);
  m->SeVolume(0);
  // -70 - 9 = -79, one decibel above the limit.
  EXPECT_EQ(m->PlaySe("T/a", -9), 0);  // just above silence plays
}

TEST_F(SoundManagerTest, LouderWins) {
  AddClip("Lab/break", 2);
  AddClip("T/other", 2);
  auto* m = Start();
  // stopSame is off, otherwise the four calls would restart one channel.
  for (int i = 0; i < 4; ++i) m->PlaySe("Lab/break", -3, false, false);
  Step(m);
  for (int i = 0; i < 4; ++i) ASSERT_FLOAT_EQ(m->seChannels[i]->Volume, -3) << i;
  // Quieter than every instance: nothing happens.
  EXPECT_EQ(m->PlaySeIfLouder("Lab/break", -6), kNone);
  // Louder: the quietest instance (ties: the lowest index) is replaced.
  m->SetSeVolume(2, -4);
  // The comparison uses the channel's total volume, which takes up the new -4 at an update.
  Step(m);
  // -2 is louder than the -4 on channel 2, the quietest of the four.
  EXPECT_EQ(m->PlaySeIfLouder("Lab/break", -2), 2);
  EXPECT_FLOAT_EQ(m->seChannels[2]->BaseVolume, -2);
  // The instances were asked for at -3, -3, -2 and -3; the lowest index among the equal ones is 0.
  EXPECT_EQ(m->PlaySeIfLouder("Lab/break", -1), 0);
  // Never takes a channel that plays another sound.
  m->StopAllSe();
  // All four are far quieter than the 0 asked for below, so the refusal can come from nothing but
  // their different name.
  for (int i = 0; i < 4; ++i) m->PlaySe("T/other", -30, false, false);
  EXPECT_EQ(m->PlaySeIfLouder("Lab/break", 0), kNone);
  // An idle channel is infinitely quiet and is taken first.
  m->StopSe(3);
  Step(m);
  EXPECT_EQ(m->PlaySeIfLouder("Lab/break", -50), 3);
}

TEST_F(SoundManagerTest, StopsByIndexByNameAndAll) {
  for (auto n : {"T/a", "T/b"}) AddClip(n, 2);
  auto* m = Start();
  // The four calls fill channels 0 to 3 with a looping a, a single b, a single a and a looping b.
  m->PlaySe("T/a", 0, true);
  m->PlaySe("T/b");
  m->PlaySe("T/a", 0, false, false);
  m->PlaySe("T/b", 0, true, false);
  Step(m);
  // By name it stops both instances, on channels 0 and 2. Indices outside the list are ignored in
  // the calls that follow.
  m->StopSe(std::string("T/a"));
  m->StopSe(99);  // ignored
  m->StopSe(-1);
  Step(m);
  EXPECT_FALSE(m->seChannels[0]->Busy());
  EXPECT_TRUE(m->seChannels[1]->Busy());
  EXPECT_FALSE(m->seChannels[2]->Busy());
  EXPECT_TRUE(m->seChannels[3]->Busy());
  // Takes effect at once, as does StopAllSe below: both are checked without a step, unlike StopSe.
  m->StopAllLoopSe();
  EXPECT_TRUE(m->seChannels[1]->Busy());
  EXPECT_FALSE(m->seChannels[3]->Busy());
  m->StopAllSe();
  EXPECT_FALSE(m->seChannels[1]->Busy());
  // Each play holds a reference on its clip. A count other than 0 here would keep the clip from
  // being evicted, or let it go while in use.
  EXPECT_EQ(m->clipManager->clips.at("T/a")->referenceCount, 0);
  EXPECT_EQ(m->clipManager->clips.at("T/b")->referenceCount, 0);
}

TEST_F(SoundManagerTest, PitchAndVolumeOfOneChannel) {
  AddClip("T/a", 2);
  auto* m = Start();
  m->PlaySe("T/a", 0, true);
  Step(m);
  // Pitch reaches the source at once; a volume gets there at the next update, hence the step after
  // SetSeVolume.
  m->SetSePitch(0, 2);
  m->SetSePitch(7, 3);  // ignored
  EXPECT_EQ(m->seChannels[0]->source->pitch(), 2.f);
  m->SetSeVolume(0, -6.0206f);
  Step(m);
  EXPECT_NEAR(m->seChannels[0]->source->volume(), 0.5f, 1e-4f);
  m->SetSeVolume(0, kNaN);  // a non-finite volume is silence, never passed on
  Step(m);
  EXPECT_EQ(m->seChannels[0]->source->volume(), 0.f);
  // One more full step, so the last 5000 of its 6000 frames contain nothing mixed before the
  // change.
  Step(m);
  EXPECT_EQ(Rms(mix_, Frames() - 5000, Frames()), 0.0);
}

// --- levels ------------------------------------------------------------------------------------

TEST_F(SoundManagerTest, ChannelTotalsReachTheMixAsLinearLevels) {
  AddClip("T/a", 4);
  auto* m = Start();
  // Plays the tone at the given levels and measures it once it runs. The two measured steps are
  // 0.25 s, or 110 whole periods of 440 Hz, so the result does not depend on the phase.
  auto level = [&](float volume, float master, float se) {
    m->StopAllSe();
    m->MasterVolume(master);
    m->SeVolume(se);
    m->PlaySe("T/a", volume, true);
    Step(m, 2);
    size_t from = Frames();
    Step(m, 2);
    return Rms(mix_, from, Frames());
  };
  // The other levels are compared as ratios to this one, which cancels the tone's own amplitude
  // and whatever gain the mixer applies to a mono clip.
  double full = level(0, 0, 0);
  ASSERT_GT(full, 0.1);
  EXPECT_NEAR(level(-6.0206f, 0, 0) / full, 0.5, 0.01);
  // -3 and -3 add up to -6 dB, about 0.501.
  EXPECT_NEAR(level(-3, -3, 0) / full, 0.5, 0.01);
  EXPECT_NEAR(level(0, 0, -20) / full, 0.1, 0.005);
  // +20 dB asked for (the game does): clamped at full scale.
  EXPECT_NEAR(level(20, 0, 0) / full, 1.0, 0.01);
  EXPECT_FLOAT_EQ(m->seChannels[0]->source->volume(), 1.f);
}

// --- endings, delays, fades --------------------------------------------------------------------

TEST_F(SoundManagerTest, ANonLoopingSoundFreesItsChannelWhenItEnds) {
  AddClip("T/short", 0.3f);
  auto* m = Start();
  // Loaded beforehand, so the length is known when the sound starts and the end time can be
  // estimated right away.
  m->Preload("T/short");
  Step(m);
  m->PlaySe("T/short");
  Channel& c = *m->seChannels[0];
  EXPECT_NEAR(c.EstimatedEndTime, m->Now() + 0.3, 1e-6);
  // 0.25 s of the 0.3 s are mixed: still playing.
  Step(m, 2);
  EXPECT_TRUE(c.Playing);
  EXPECT_TRUE(c.actuallyStarted);
  Step(m, 2);  // 0.5 s mixed: it ended
  EXPECT_FALSE(c.Busy());
  // Letting go of the clip is part of ending, together with its reference; a channel that kept it
  // would block eviction.
  EXPECT_FALSE(c.Clip);
  EXPECT_EQ(m->clipManager->clips.at("T/short")->referenceCount, 0);
}

TEST_F(SoundManagerTest, DelayStartsOnTheUpdateAfterItRunsOut) {
  AddClip("T/a", 1);
  auto* m = Start();
  m->Preload("T/a");
  Step(m);
  // The arguments after the name are volume, loop, stopSame, pitch and delay.
  m->PlaySe("T/a", 0, false, true, 1, 0.25f);
  Channel& c = *m->seChannels[0];
  EXPECT_TRUE(c.playRequested);
  // The delay goes down in ManualUpdate alone, and the start needs an update that finds it already
  // at 0. The music hand-over times below follow from this same rule.
  Step(m);  // 0.25 -> 0.125
  Step(m);  // 0.125 -> 0: run out, not started yet
  EXPECT_FALSE(c.Playing);
  EXPECT_EQ(Rms(mix_, 0, Frames()), 0.0);
  Step(m);
  EXPECT_TRUE(c.Playing);
  EXPECT_FALSE(c.playRequested);
}

TEST_F(SoundManagerTest, DelaysAndSoundsRunOnUnscaledTime) {
  AddClip("T/a", 1);
  auto* m = Start();
  Time::timeScale = 0;  // the settings window is open
  m->PlaySe("T/a", 0, false, true, 1, 0.25f);
  // The delay takes two steps and the sound starts in the third, so it fills the last half step
  // measured below.
  Step(m, 4);
  EXPECT_TRUE(m->seChannels[0]->Playing);
  EXPECT_GT(Rms(mix_, Frames() - 3000, Frames()), 0.1);
}

TEST_F(SoundManagerTest, AFadeOutReachesSilenceOnTimeAndFreesTheChannel) {
  AddClip("T/a", 4);
  auto* m = Start();
  m->PlaySe("T/a", -6, true);
  Step(m);
  m->StopSe(0, 2);
  Channel& c = *m->seChannels[0];
  // From -6 to the silence level -80 in 2 s: -74 / 2 = -37 dB per second.
  EXPECT_FLOAT_EQ(c.fadeSpeed, -37);
  Step(m, 8);  // 1 s
  // After 1 s: -6 - 37 = -43.
  EXPECT_NEAR(c.fadedVolume, -43, 1e-3);
  EXPECT_NEAR(c.source->volume(), SoundManager::FromDecibel(-43), 1e-6);
  // After 1.875 s the level is -75.375 dB, still above silence, so the channel has not been freed.
  Step(m, 7);  // 1.875 s
  EXPECT_TRUE(c.Busy());
  Step(m);  // 2 s: -80 dB
  EXPECT_FALSE(c.Busy());
  EXPECT_FALSE(c.source->isPlaying());
}

TEST_F(SoundManagerTest, AStopWithoutDurationEndsAtTheNextUpdateEvenOfZeroTime) {
  AddClip("T/a", 4);
  auto* m = Start();
  m->PlaySe("T/a", -6, true);
  Step(m);
  m->StopSe(0);
  EXPECT_TRUE(m->seChannels[0]->Busy());
  // An update of zero time moves no fade, so an immediate stop cannot depend on elapsed time.
  m->ManualUpdate(0);
  EXPECT_FALSE(m->seChannels[0]->Busy());
}

// The base volume -90 is already below the silence level, so fading towards -80 would make the
// sound louder. The channel is freed at the first update instead, though 1 s was asked for.
TEST_F(SoundManagerTest, AStopNeverFadesUpward) {
  AddClip("T/a", 4);
  auto* m = Start();
  m->MasterVolume(20);
  ASSERT_EQ(m->PlaySe("T/a", -90, true), 0);  // total -70: audible, base below silenceDb
  Step(m);
  m->StopSe(0, 1);
  Step(m);
  EXPECT_FALSE(m->seChannels[0]->Busy());
}

TEST_F(SoundManagerTest, ALoopingChannelInterruptedByThePlatformResumesWhereItStopped) {
  AddClip("T/a", 2);
  auto* m = Start();
  m->PlaySe("T/a", 0, true);
  Step(m, 3);
  Channel& c = *m->seChannels[0];
  ASSERT_TRUE(c.actuallyStarted);
  // Three steps were mixed, but the manager's update runs before the mix, so the third update saw
  // the position after two: 0.25 s.
  float at = c.lastTime;
  EXPECT_NEAR(at, 0.25f, 1e-3f);
  c.source->Stop();  // as a phone call or an ad would
  Step(m);
  EXPECT_TRUE(c.source->isPlaying());
  // The update restarts the loop from the noted 0.25 s and the same step then mixes 0.125 s more,
  // giving 0.375.
  EXPECT_NEAR(c.source->time(), at + kDt, 2e-3f);
}

// --- music -------------------------------------------------------------------------------------

TEST_F(SoundManagerTest, MusicStartsAtOnceWhenNothingPlays) {
  AddClip("Bgm/one", 4);
  auto* m = Start();
  m->Preload("Bgm/one");
  Step(m);
  // The clip is loaded and no other piece plays, so there is no delay to wait for and the channel
  // runs before the next update.
  m->PlayBgm("Bgm/one");
  EXPECT_TRUE(m->bgmChannels[0]->Playing);
  EXPECT_EQ(m->BgmName(), "Bgm/one");
  EXPECT_TRUE(m->BgmPlaying());
  EXPECT_TRUE(m->BgmLooping());
  // The two music channels take turns, and this is the one for the next piece. It stays at 1 below
  // because the repeated request is dropped before a channel is used.
  EXPECT_EQ(m->nextBgmChannelIndex, 1);
  // The same piece again is ignored.
  m->PlayBgm("Bgm/one");
  EXPECT_EQ(m->nextBgmChannelIndex, 1);
  EXPECT_EQ(m->bgmChannels[0]->fadeSpeed, 0.f);
}

// The new piece gets a delay of fade-out minus overlap: 0.5 - 0 is 4 updates, 0.5 - 0.25 is 2, and
// it starts on the update after. The old piece ends on update 4 both times, as the overlap does
// not shorten its fade.
TEST_F(SoundManagerTest, NextPieceWaitsForTheFadeOutLessTheOverlap) {
  struct Case {
    float overlap;
    int startsOnUpdate;
    int oldEndsOnUpdate;
  } cases[] = {
      {0, 5, 4},      // fade-out 0.5 s: delay 0.5 runs out on update 4, starts on 5
      {0.25f, 3, 4},  // overlap: the new piece starts while the old one still fades
  };
  for (auto c : cases) {
    // Both rounds add clips under the same keys, so the cache is emptied first.
    Resources::ClearCache();
    AddClip("Bgm/one", 4);
    AddClip("Bgm/two", 4);
    auto* m = Start();
    m->Preload(std::vector<std::string>{"Bgm/one", "Bgm/two"});
    Step(m);
    m->PlayBgm("Bgm/one");
    Step(m);
    // After the loop flag come fade-out, fade-in and overlap, in seconds.
    m->PlayBgm("Bgm/two", 0, true, 0.5f, 0, c.overlap);
    // The name changes at the request, while the new piece is still waiting.
    EXPECT_EQ(m->BgmName(), "Bgm/two");
    Channel& oldOne = *m->bgmChannels[0];
    Channel& newOne = *m->bgmChannels[1];
    // From 0 to -80 dB in 0.5 s.
    EXPECT_FLOAT_EQ(oldOne.fadeSpeed, -160);
    for (int u = 1; u <= 6; ++u) {
      Step(m);
      EXPECT_EQ(newOne.Playing, u >= c.startsOnUpdate) << "overlap " << c.overlap << " update " << u;
      EXPECT_EQ(oldOne.Busy(), u < c.oldEndsOnUpdate) << "overlap " << c.overlap << " update " << u;
    }
    EXPECT_FLOAT_EQ(newOne.fadedVolume, 0);  // no fade-in: full volume at once
    world_->Destroy(m->gameObject());
    world_->Frame(kDt);
  }
}

TEST_F(SoundManagerTest, MusicFadesInFromSilence) {
  AddClip("Bgm/one", 4);
  auto* m = Start();
  m->Preload("Bgm/one");
  Step(m);
  // The fade-out of 0.5 s has no piece to act on and adds no delay: the fade-in runs from the
  // first update.
  m->PlayBgm("Bgm/one", 0, true, 0.5f, 1.0f);
  Channel& c = *m->bgmChannels[0];
  // It starts at silence and covers 80 dB in 1 s, so 4 updates bring it to -40.
  EXPECT_FLOAT_EQ(c.fadedVolume, -80);
  EXPECT_FLOAT_EQ(c.fadeSpeed, 80);
  Step(m, 4);
  EXPECT_NEAR(c.fadedVolume, -40, 1e-3);
  Step(m, 4);
  EXPECT_NEAR(c.fadedVolume, 0, 1e-3);
}

TEST_F(SoundManagerTest, StopBgmFadesTheCurrentPieceAndLeavesNoName) {
  AddClip("Bgm/one", 4);
  auto* m = Start();
  m->Preload("Bgm/one");
  Step(m);
  m->PlayBgm("Bgm/one");
  m->StopBgm(0.25f);
  // Name and playing state are cleared at the request, while the channel goes on fading for two
  // more updates.
  EXPECT_EQ(m->BgmName(), "");
  EXPECT_FALSE(m->BgmPlaying());
  Step(m, 2);
  EXPECT_FALSE(m->bgmChannels[0]->Busy());
}

TEST_F(SoundManagerTest, AReservedPieceStartsWhenTheCurrentOneHasEnded) {
  AddClip("Bgm/intro", 0.5f);
  AddClip("Bgm/loop", 4);
  auto* m = Start();
  m->Preload(std::vector<std::string>{"Bgm/intro", "Bgm/loop"});
  Step(m);
  // Not looping, since the reserved piece waits for this one to end by itself.
  m->PlayBgm("Bgm/intro", 0, false);
  m->ReserveBgm("Bgm/loop");
  EXPECT_TRUE(m->bgmReserved);
  Channel& intro = *m->bgmChannels[0];
  Channel& next = *m->bgmChannels[1];
  // The reserved piece already occupies the other channel, paused. The current one is not faded
  // out for it, unlike with PlayBgm.
  EXPECT_TRUE(next.paused);
  EXPECT_EQ(intro.fadeSpeed, 0.f);  // left playing
  int started = 0;
  for (int u = 1; u <= 10 && !started; ++u) {
    Step(m);
    if (next.Playing) started = u;
    if (!started) {
      // Until the new piece runs, either it is still paused or the intro has ended; the two must
      // not sound together.
      EXPECT_TRUE(next.paused || !intro.Busy());
    }
  }
  // The intro (0.5 s) is seen ended on update 5, which un-pauses the reserved piece; it starts
  // on the update after.
  EXPECT_EQ(started, 6);
  EXPECT_FALSE(m->bgmReserved);
  EXPECT_EQ(m->BgmName(), "Bgm/loop");
}

TEST_F(SoundManagerTest, StopAllFadesMusicAndCutsEffects) {
  AddClip("Bgm/one", 4);
  AddClip("T/a", 4);
  auto* m = Start();
  m->Preload("Bgm/one");
  Step(m);
  m->PlayBgm("Bgm/one");
  m->PlaySe("T/a", 0, true);
  // Effects stop at once, music gets a fade of 80 dB in 0.5 s, hence -160.
  m->StopAll();
  EXPECT_FALSE(m->seChannels[0]->Busy());
  EXPECT_TRUE(m->bgmChannels[0]->Busy());
  EXPECT_FLOAT_EQ(m->bgmChannels[0]->fadeSpeed, -160);
  m->PlayBgm("Bgm/one");
  // With true the music is cut as well, in the first update even if no time passes. Both channels
  // are checked, since the second request may run on the other one while the first still fades.
  m->StopAll(true);
  m->ManualUpdate(0);
  EXPECT_FALSE(m->bgmChannels[0]->Busy());
  EXPECT_FALSE(m->bgmChannels[1]->Busy());
}

// --- master fade -------------------------------------------------------------------------------

TEST_F(SoundManagerTest, MasterFadeMovesLinearlyAndStaysAtItsTarget) {
  auto* m = Start();
  m->FadeMasterVolume(-80, 0.5f);
  // 80 dB in 0.5 s is 20 dB per update, so two updates reach -40. Four more go past the end of the
  // fade and must not go below -80.
  Step(m, 2);
  EXPECT_FLOAT_EQ(m->MasterVolume(), -40);
  Step(m, 4);
  EXPECT_FLOAT_EQ(m->MasterVolume(), -80);
  EXPECT_FLOAT_EQ(m->masterVolumeFadeDuration, 0.5f);  // the state stays
  m->FadeMasterVolume(0, 0.5f);
  Step(m);
  // If the fade were still alive, the four steps below would carry the volume on to 0.
  m->MasterVolume(-10);  // setting it cancels the fade
  Step(m, 4);
  EXPECT_FLOAT_EQ(m->MasterVolume(), -10);
}

// --- the clip cache ----------------------------------------------------------------------------

TEST_F(SoundManagerTest, CacheEvictsLeastRecentlyRequestedUnreferencedClips) {
  // Latest request first, the order is d, c, b, a. The walk starts at the back: a is held by its
  // channel and skipped, b and c are unloaded, and with two clips left, the cache size, it stops
  // before d.
  for (auto n : {"T/a", "T/b", "T/c", "T/d"}) AddClip(n, 1);
  auto* m = Start(4, 2);
  m->PlaySe("T/a", 0, true);  // referenced
  m->Preload(std::vector<std::string>{"T/b", "T/c", "T/d"});
  Step(m);
  // Back to front: a is held, b and c go, and the cache is at its size.
  std::vector<std::string> left;
  for (auto& c : m->clipManager->rankedClips) left.push_back(c->Name);
  EXPECT_EQ(left, (std::vector<std::string>{"T/d", "T/a"}));
  // A new request moves a clip to the front.
  m->Preload("T/a");
  EXPECT_EQ(m->clipManager->rankedClips.front()->Name, "T/a");
}

TEST_F(SoundManagerTest, CacheSkipsClipsStillLoading) {
  Paths::SetContent(GUMLAB_CONTENT);
  AddClip("T/a", 1);
  // A size of 1 makes two clips one too many.
  auto* m = Start(4, 1);
  m->Preload("T/a");
  m->ManualUpdate(0);
  m->Preload("Lab/gum-start");  // a real file: read on a worker thread, done at a later frame
  // The walk meets T/a at the back and unloads it. The clip in front could be above the size as
  // well, but it is still loading and is left alone.
  m->ManualUpdate(0);
  EXPECT_TRUE(m->IsClipLoading("Lab/gum-start"));
  EXPECT_EQ(m->clipManager->Count(), 1);  // T/a went, the loading clip stays
  // The worker needs real time, not frame time, so the number of steps varies. The bound turns a
  // load that never ends into a failed check instead of a hang.
  for (int i = 0; i < 500 && m->IsClipLoading("Lab/gum-start"); ++i) Step(m);
  EXPECT_FALSE(m->IsAnyClipLoading({"Lab/gum-start", "T/a"}));
  EXPECT_GT(m->clipManager->GetClipLength("Lab/gum-start"), 0.1f);
}

TEST(ClipManagerCache, AllReferencedClipsStayAboveTheSize) {
  RegisterAudioComponents();
  Resources::ClearCache();
  ClipManager cache("Sounds", 32);
  // 33 clips are one more than the size of 32, and each is held by a reference taken by hand.
  for (int i = 0; i < 33; ++i) {
    std::string n = "T/n" + std::to_string(i);
    Resources::Add("Sounds/" + n, typeid(AudioClip), Tone(0.1f));
    cache.Load(n, false)->Refer();
  }
  cache.ManualUpdate();
  EXPECT_EQ(cache.Count(), 33);
  // Unreferenced again, one at a time: TryUnload unloads a loaded clip at its last reference.
  EXPECT_TRUE(cache.TryUnload("T/n0"));
  EXPECT_FALSE(cache.TryUnload("T/n0"));
  cache.Load("T/n1", false)->Refer();  // two references now
  // Two references: this call leaves one and returns false, the next one unloads the clip. With
  // T/n0 also gone, 33 - 2 = 31 remain.
  EXPECT_FALSE(cache.TryUnload("T/n1"));
  EXPECT_TRUE(cache.TryUnload("T/n1"));
  EXPECT_EQ(cache.Count(), 31);
  cache.Dispose();
  Resources::ClearCache();
}

TEST_F(SoundManagerTest, UnloadUnusedDropsEveryLoadedUnreferencedClip) {
  for (auto n : {"T/a", "T/b", "T/c"}) AddClip(n, 1);
  auto* m = Start();
  m->PlaySe("T/a", 0, true);
  m->Preload(std::vector<std::string>{"T/b", "T/c"});
  // The clips have to be loaded first; one that is still loading would be kept.
  Step(m);
  // The size of 32 plays no part here: b and c go although the cache is far from full. T/a stays
  // because its looping channel holds it.
  m->UnloadUnused();
  EXPECT_EQ(m->clipManager->Count(), 1);
  EXPECT_TRUE(m->clipManager->clips.count("T/a"));
}

TEST_F(SoundManagerTest, AClipThatCannotLoadIsLoggedOnceAndIgnored) {
  // The process id keeps runs side by side out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("gumlab_sm_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Sounds" / "T");
  // A file that exists but loads as another type, next to a name without a file: the two ways a
  // load can fail.
  std::ofstream(dir / "Sounds" / "T" / "words.txt") << "not a sound";
  Paths::SetContent(dir.string());
  auto* m = Start();
  ErrorLog log;
  // A channel is given out before the load has a result, so even a missing clip gets an index. The
  // channels are freed once the failures are known.
  EXPECT_EQ(m->PlaySe("T/missing"), 0);
  EXPECT_EQ(m->PlaySe("T/words"), 1);
  for (int i = 0; i < 20 && m->IsAnyClipLoading({"T/missing", "T/words"}); ++i) Step(m);
  Step(m, 2);
  // Polled from the most recently requested clip on.
  EXPECT_EQ(log.errors,
            (std::vector<std::string>{"the asset is not AudioClip type=TextAsset", "can't load asset name=T/missing"}));
  EXPECT_FALSE(m->seChannels[0]->Busy());
  EXPECT_FALSE(m->seChannels[1]->Busy());
  // Requests for it are ignored while it stays cached.
  m->PlaySe("T/missing");
  Step(m, 2);
  EXPECT_EQ(log.errors.size(), 2u);
  EXPECT_FALSE(m->seChannels[0]->Busy());
  EXPECT_EQ(Rms(mix_, 0, Frames()), 0.0);
  std::filesystem::remove_all(dir);
}

// --- the game's sounds -------------------------------------------------------------------------

TEST_F(SoundManagerTest, EverySoundTheGameNamesLoadsThroughTheManagersPath) {
  // Kept by hand: a sound the game starts to use is checked here once its name is added. The names
  // leave out the root and the file extension.
  const std::vector<std::string> names = {"Lab/announcement",
                                          "Lab/break",
                                          "Lab/cannon-shot",
                                          "Lab/charge",
                                          "Lab/collision-clay",
                                          "Lab/collision-common",
                                          "Lab/collision-metal",
                                          "Lab/collision-soft",
                                          "Lab/collision-toy",
                                          "Lab/comes-off",
                                          "Lab/completed",
                                          "Lab/explosion",
                                          "Lab/finish",
                                          "Lab/golem-appear",
                                          "Lab/golem-appear2",
                                          "Lab/golem-explode",
                                          "Lab/gum-end",
                                          "Lab/gum-shrink",
                                          "Lab/gum-start",
                                          "Lab/hit",
                                          "Lab/lightning",
                                          "Lab/open",
                                          "Lab/open-cage",
                                          "Lab/prebreak",
                                          "Lab/remove",
                                          "Lab/tear",
                                          "Lab/wave",
                                          "Enemy/hello",
                                          "Enemy/hi",
                                          "Enemy/really",
                                          "Enemy/well",
                                          "Enemy/isee",
                                          "Enemy/what",
                                          "Enemy/huh",
                                          "Enemy/ohmy",
                                          "Enemy/jesus"};
  Paths::SetContent(GUMLAB_CONTENT);
  auto* m = world_->CreateObject("SoundManager")->AddComponent<SoundManager>();
  // The 36 preloaded clips have no references, so the size of 32 that Start uses would evict some
  // of them before they are looked up below.
  m->clipCacheSize = 64;
  m->ManualStart();  // assetRootPath as it comes: the game's sound root
  ErrorLog log;
  m->Preload(names);
  for (int i = 0; i < 600 && m->IsAnyClipLoading(names); ++i) Step(m, 1, 1.f / 60);
  // front() is evaluated just when the check fails, and then the list has an entry.
  EXPECT_TRUE(log.errors.empty()) << log.errors.front();
  for (auto& n : names) {
    auto& clip = m->clipManager->clips.at(n);
    ASSERT_TRUE(clip->AudioClip) << n;
    EXPECT_EQ(clip->AudioClip->channels(), 1) << n;
    EXPECT_GT(clip->Length(), 0.05f) << n;
    EXPECT_LE(clip->Length(), 2.f) << n;
    float peak = 0;
    // The largest sample in either direction; it has to lie strictly between half and full scale.
    for (float s : clip->AudioClip->GetData()) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.5f) << n;  // normalised, not silent
    EXPECT_LT(peak, 1.f) << n;   // and not clipped
  }
  // And they play: each one heard through an effect channel.
  for (auto& n : names) {
    // Stops at once, so the next sound finds channel 0 idle.
    m->StopAllSe();
    ASSERT_EQ(m->PlaySe(n), 0) << n;
    size_t from = Frames();
    // 0.05 s, and each clip was found to be longer than that, so the sound is still running while
    // it is measured.
    Step(m, 1, 0.05f);
    EXPECT_GT(Rms(mix_, from, Frames()), 0.001) << n;
  }
}

// --- SoundPlayer -------------------------------------------------------------------------------

TEST_F(SoundManagerTest, SoundPlayerPlaysOneOfItsClipsWhenItsObjectBecomesActive) {
  AddClip("T/a", 1);
  AddClip("T/b", 1);
  auto* m = Start();
  GameObject* go = world_->CreateObject("Player");
  // The player acts when its object becomes active. It is switched off before the component is
  // added, so that the clip names and ranges are in place by then.
  go->SetActive(false);
  auto* p = go->AddComponent<Corvel::HyperCasual::SoundPlayer>();
  p->clipNames = {"T/a", "T/b"};
  p->volumeMin = -12;
  p->volumeMax = -6;
  p->pitchMin = 0.8f;
  p->pitchMax = 1.2f;
  go->SetActive(true);
  Channel& c = *m->seChannels[0];
  ASSERT_TRUE(c.Busy());
  EXPECT_TRUE(c.ClipName() == "T/a" || c.ClipName() == "T/b");
  // Volume and pitch are picked at random, so the test checks the ranges, ends included, and not a
  // value.
  EXPECT_GE(c.BaseVolume, -12);
  EXPECT_LE(c.BaseVolume, -6);
  EXPECT_GE(c.source->pitch(), 0.8f);
  EXPECT_LE(c.source->pitch(), 1.2f);

  m->StopAllSe();
  // With manual set, becoming active no longer plays; off and on again leaves the channel idle
  // until Play is called.
  p->manual = true;
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_FALSE(c.Busy());
  p->Play();
  EXPECT_TRUE(c.Busy());
}

}  // namespace
