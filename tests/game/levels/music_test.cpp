// The levels' music, in the main scene with real sound (OpenAL mixing into a loopback read back
// here): the level on screen loops its world's track on the sound manager's music channels, one
// can hear it, the Sound toggle silences it and brings it back, and the next level of the same
// world goes on with the same track instead of starting it over.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_device.h"
#include "game/audio_input/sound_manager.h"
#include "game/core/level.h"
#include "game/core/main_system.h"
#include "tests/game/levels/level_play.h"

using namespace engine;
using levels::LevelSession;

namespace {

// The loudness of the next tenth of a second of output, as a linear RMS.
float ListenRms() {
  std::vector<float> s = AudioDevice::Render(4800);
  double sum = 0;
  for (float v : s) sum += double(v) * v;
  return s.empty() ? 0.f : static_cast<float>(std::sqrt(sum / double(s.size())));
}

struct Music : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(AudioDevice::OpenLoopback(48000, 2, false)); }
  void TearDown() override { AudioDevice::Close(); }
};

// The music's file is decoded off the frame: how many frames that takes depends on the machine's
// load, so the tests wait for the track to be really playing rather than for a frame count.
bool TrackPlays(LevelSession& s) {
  return s.harness().StepUntil(
      [] {
        Corvel::SoundManager* sm = Corvel::SoundManager::Instance.get();
        return sm && sm->BgmSounding();
      },
      1200);
}

Moldwork::LocalLevel* LevelOnScreen(LevelSession& s) {
  auto all = s.harness().world().FindObjectsOfType<Moldwork::LocalLevel>();
  return all.empty() ? nullptr : all.front();
}

}  // namespace

TEST_F(Music, TheLevelLoopsItsWorldsTrackUntilSoundIsTurnedOff) {
  LevelSession s(0);
  ASSERT_TRUE(s.WaitForLevel());
  Moldwork::LocalLevel* level = LevelOnScreen(s);
  ASSERT_TRUE(level);
  ASSERT_FALSE(level->music.empty()) << "the first level names no music";
  ASSERT_TRUE(TrackPlays(s)) << "the track never started";
  s.harness().Step(60);  // past the fade-in
  Corvel::SoundManager* sm = Corvel::SoundManager::Instance.get();
  ASSERT_TRUE(sm);
  EXPECT_TRUE(sm->BgmPlaying());
  EXPECT_TRUE(sm->BgmLooping());
  EXPECT_EQ(sm->BgmName(), level->music);
  // Music at -8 dB of a loop peaking at -3 dBFS: well above -50 dBFS wherever it is.
  ListenRms();
  const float playing = ListenRms();
  EXPECT_GT(playing, 0.003f) << "the music is not heard";

  Moldwork::MainSystem* main = Moldwork::MainSystem::Singleton();
  ASSERT_TRUE(main && main->soundPlayer);
  main->soundPlayer->HandleToggleSound();
  ASSERT_FALSE(main->soundPlayer->SoundEnabled());
  s.harness().Step(60);  // past the fade-out
  EXPECT_FALSE(sm->BgmPlaying());
  ListenRms();
  EXPECT_LT(ListenRms(), 1e-4f) << "the music plays on with sound off";

  main->soundPlayer->HandleToggleSound();
  ASSERT_TRUE(main->soundPlayer->SoundEnabled());
  EXPECT_TRUE(TrackPlays(s)) << "the track did not start again";
  s.harness().Step(60);
  EXPECT_EQ(sm->BgmName(), level->music);
  ListenRms();
  EXPECT_GT(ListenRms(), 0.003f) << "the music did not come back with sound on";
  EXPECT_EQ(s.errors(), 0) << s.errorLines().front();
}

TEST_F(Music, TheNextLevelOfTheWorldGoesOnWithTheSameTrack) {
  LevelSession s(0);
  ASSERT_TRUE(s.WaitForLevel());
  Json plan = levels::LoadJson(levels::PlanPath(1));
  auto result = levels::RunPlan(s, plan, nullptr);
  ASSERT_TRUE(result.problems.empty()) << result.problems.front();
  ASSERT_TRUE(TrackPlays(s)) << "the track never started";
  Corvel::SoundManager* sm = Corvel::SoundManager::Instance.get();
  const std::string track = sm->BgmName();
  // A track started over takes the other music channel, and the next one flips.
  const int nextChannel = sm->nextBgmChannelIndex;
  ASSERT_TRUE(s.harness().StepUntil([&] { return s.completed() >= 1; }, result.framesAfter));
  // Told apart by its index: the next level may well be allocated where the first one was.
  ASSERT_TRUE(s.harness().StepUntil(
      [&] { return LevelOnScreen(s) && Moldwork::MainSystem::Singleton()->CurrentLevelIndex == 1; }, 600))
      << "the next level never came";
  s.harness().Step(30);
  Moldwork::LocalLevel* next = LevelOnScreen(s);
  ASSERT_EQ(next->music, track) << "the first two levels belong to one world";
  EXPECT_EQ(sm->BgmName(), track);
  EXPECT_TRUE(sm->BgmPlaying());
  EXPECT_EQ(sm->nextBgmChannelIndex, nextChannel) << "the track was started again";
  EXPECT_EQ(s.errors(), 0) << s.errorLines().front();
}
