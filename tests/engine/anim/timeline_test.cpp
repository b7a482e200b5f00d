/*
 * Plays one small JSON timeline over a tree of game objects and checks what it does to them frame
 * by frame. SetUp registers the two clips, parses the timeline and gives it to a player on the
 * presenter object. The tests then either step the world, where 60 frames make one second, or set
 * a time and call Evaluate by hand. Results are read from the badge's active flag and height, from
 * the speaker's audio source and from the count of stop callbacks.
 */
#include "engine/anim/timeline.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio.h"
#include "fixture.h"

using namespace engine;
using anim_test::AnimWorld;

namespace {

// Badge: shown from 0.5 s to 1.5 s. Pop: the badge grows 0 -> 2 over its first second, from
// 0.5 s on. Chime: a sound from 1.0 s to 1.5 s. Two seconds in all.
const char* kTimeline = R"({
  "duration": 2,
  "tracks": [
    {"type": "activation", "name": "Show", "path": "Canvas/Badge", "clips": [{"start": 0.5, "duration": 1}]},
    {"type": "animation", "name": "Pop", "path": "Canvas",
     "clips": [{"start": 0.5, "clip": "Test/Pop"}]},
    {"type": "audio", "name": "Chime", "path": "Speaker",
     "clips": [{"start": 1.0, "duration": 0.5, "clip": "Test/Chime", "volume": 0.5}]}
  ]
})";

}  // namespace

class TimelineTest : public AnimWorld {
 protected:
  void SetUp() override {
    AnimWorld::SetUp();
    AudioDevice::OpenLoopback(48000, 2, true);
    // Each position key is time, x, y, z, so the badge's height is 2 * (time - 0.5) while this
    // clip runs in the timeline.
    auto pop = AnimationClip::FromJson(
        Json::parse(R"({"length": 1, "bones": [{"path": "Badge", "position": [[0, 0, 0, 0], [1, 0, 2, 0]]}]})"),
        "Test/Pop.json");
    // Both clips must be registered before the timeline is parsed: FromJson looks them up by name,
    // and throws when an animation clip is not found.
    Resources::Add("Test/Pop", typeid(AnimationClip), pop);
    // One second of samples, longer than the 0.5 s the timeline gives it, so silence at 1.55 s
    // comes from the timeline and not from the sound running out.
    std::vector<float> tone(48000);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.2f * std::sin(float(i) * 0.05f);
    Resources::Add("Test/Chime", typeid(AudioClip), AudioClip::Create("Chime", tone, 1, 48000));
    asset = TimelineAsset::FromJson(Json::parse(kTimeline), "Test/Complete.json");

    // Track paths start below the presenter, which holds the player: "Canvas/Badge" is its
    // grandchild. The animation clip's own path, "Badge", starts at the track's object, the
    // canvas.
    presenter = Make("Presenter");
    canvas = Make("Canvas", presenter->transform());
    badge = Make("Badge", canvas->transform());
    speaker = Make("Speaker", presenter->transform());
    player = presenter->AddComponent<TimelinePlayer>();
    player->SetAsset(asset);
    player->stopped = [this](TimelinePlayer&) { ++stops; };
  }
  // The device closes last, so it stays open throughout the base teardown.
  void TearDown() override {
    AnimWorld::TearDown();
    AudioDevice::Close();
  }
  float BadgeY() const { return badge->transform()->localPosition().y; }
  // SetUp gives the speaker no source, so this is null until the timeline itself has had to play a
  // sound.
  AudioSource* Source() const { return speaker->GetComponent<AudioSource>(); }

  std::shared_ptr<TimelineAsset> asset;
  GameObject *presenter, *canvas, *badge, *speaker;
  TimelinePlayer* player;
  int stops = 0;
};

TEST_F(TimelineTest, ParsesTracksAndDefaults) {
  ASSERT_EQ(asset->tracks.size(), 3u);
  EXPECT_DOUBLE_EQ(asset->duration, 2.0);
  EXPECT_EQ(asset->tracks[1].kind, TimelineTrackKind::Animation);
  EXPECT_DOUBLE_EQ(asset->tracks[1].clips[0].duration, 1.0);  // the clip's own length
  auto noDuration = TimelineAsset::FromJson(
      Json::parse(R"({"tracks": [{"type": "activation", "path": "A", "clips": [{"start": 1, "duration": 2.5}]}]})"),
      "x.json");
  // With no duration given, the timeline lasts until its clip ends: 1 + 2.5.
  EXPECT_DOUBLE_EQ(noDuration->duration, 3.5);
}

TEST_F(TimelineTest, EvaluateAtTimeZeroShowsTheFirstFrame) {
  // A height the clip never produces, so reading 0 afterwards proves that Evaluate wrote the
  // position.
  badge->transform()->SetLocalPosition({0, 5, 0});
  player->SetTime(0);
  player->Evaluate();
  // Before the first animation clip the track holds that clip's first frame.
  EXPECT_FLOAT_EQ(BadgeY(), 0);
  EXPECT_FALSE(badge->activeSelf());
  EXPECT_FALSE(player->isPlaying());
  // Scrubbing never makes sound.
  player->SetTime(1.2);
  // 1.2 s lies inside the chime's span too, so the missing source below is not a matter of timing.
  player->Evaluate();
  EXPECT_TRUE(badge->activeSelf());
  // 0.7 s into the clip: 2 * 0.7.
  EXPECT_NEAR(BadgeY(), 1.4f, 1e-5f);
  EXPECT_EQ(Source(), nullptr);
}

TEST_F(TimelineTest, PlaysActivationAnimationAndAudioOnGameTime) {
  player->Play();
  EXPECT_TRUE(player->isPlaying());
  Frames(1);  // the frame of Play does not advance
  EXPECT_DOUBLE_EQ(player->time(), 0);
  Frames(45);  // 0.75 s
  EXPECT_NEAR(player->time(), 0.75, 1e-5);
  EXPECT_TRUE(badge->activeSelf());
  EXPECT_NEAR(BadgeY(), 0.5f, 1e-4f);
  EXPECT_EQ(Source(), nullptr);  // the sound starts at 1 s
  // 45 + 18 = 63 frames have advanced the time, and the chime starts at frame 60.
  Frames(18);                    // 1.05 s
  ASSERT_NE(Source(), nullptr);
  EXPECT_TRUE(Source()->isPlaying());
  EXPECT_FLOAT_EQ(Source()->volume(), 0.5f);
  Frames(30);  // 1.55 s: past the sound and the badge
  EXPECT_FALSE(Source()->isPlaying());
  EXPECT_FALSE(badge->activeSelf());
  EXPECT_NEAR(BadgeY(), 2.f, 1e-4f);  // the animation holds its last frame
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(stops, 0);
}

TEST_F(TimelineTest, WrapNoneStopsAtTheEndOnce) {
  player->Play();
  // One frame for Play itself, then 119 that advance: 119/60 is just short of the end.
  Frames(1 + 119);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_FALSE(player->endReached());
  Frames(1);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_TRUE(player->endReached());
  // Exact, not near: the time is clamped to the duration, whatever rounding the frame steps add up
  // to.
  EXPECT_DOUBLE_EQ(player->time(), 2.0);
  EXPECT_EQ(stops, 1);
  Frames(30);
  EXPECT_EQ(stops, 1);
  EXPECT_DOUBLE_EQ(player->time(), 2.0);
  // Play after the end starts again from the top.
  player->Play();
  EXPECT_DOUBLE_EQ(player->time(), 0);
  EXPECT_FALSE(player->endReached());
}

TEST_F(TimelineTest, HoldKeepsPlayingAtTheEndAndLoopWraps) {
  player->SetWrapMode(TimelineWrapMode::Hold);
  player->Play();
  // Three seconds of frames on a two second timeline: the time stays at the end and no stop is
  // reported.
  Frames(1 + 180);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_DOUBLE_EQ(player->time(), 2.0);
  EXPECT_EQ(stops, 0);

  player->Stop();
  EXPECT_EQ(stops, 1);
  player->SetWrapMode(TimelineWrapMode::Loop);
  // Stop leaves the time where it was, so it goes back to 0 here for the frame count below to
  // hold.
  player->SetTime(0);
  player->Play();
  Frames(1 + 150);  // 2.5 s -> 0.5 s into the second pass
  EXPECT_NEAR(player->time(), 0.5, 1e-4);
  EXPECT_TRUE(player->isPlaying());
}

TEST_F(TimelineTest, StopSilencesAndKeepsTime) {
  player->Play();
  Frames(1 + 66);  // 1.1 s: the chime is sounding
  ASSERT_NE(Source(), nullptr);
  ASSERT_TRUE(Source()->isPlaying());
  player->Stop();
  EXPECT_FALSE(Source()->isPlaying());
  EXPECT_FALSE(player->isPlaying());
  EXPECT_NEAR(player->time(), 1.1, 1e-4);
  Frames(10);
  EXPECT_NEAR(player->time(), 1.1, 1e-4);
}

TEST_F(TimelineTest, TimeScaleAndManualMode) {
  player->Play();
  Frames(1);
  Time::timeScale = 0.5f;
  // 60 frames at half speed advance half a second. The frame of Play was already spent above.
  Frames(60);
  EXPECT_NEAR(player->time(), 0.5, 1e-4);
  player->SetUpdateMode(TimelineUpdateMode::UnscaledGameTime);
  // The scale is still 0.5, yet 30 frames add a full 0.5 s. Scaled time would reach only 0.75.
  Frames(30);
  EXPECT_NEAR(player->time(), 1.0, 1e-4);
  player->SetUpdateMode(TimelineUpdateMode::Manual);
  Frames(30);
  EXPECT_NEAR(player->time(), 1.0, 1e-4);
}

TEST_F(TimelineTest, HideAndShowLikeTheCompletionPresentation) {
  // Hide: stop, back to 0, show that frame, deactivate. Show: time 0, activate, play.
  player->Play();
  Frames(1 + 70);
  player->Stop();
  player->SetTime(0);
  // This must come before the presenter is deactivated: it puts the badge back to its state at
  // time 0, so nothing of the old run shows when the presenter returns.
  player->Evaluate();
  presenter->SetActive(false);
  // activeSelf is the badge's own flag, so this tests what Evaluate did and not the hidden parent.
  EXPECT_FALSE(badge->activeSelf());
  EXPECT_FLOAT_EQ(BadgeY(), 0);
  Frames(10);
  player->SetTime(0);
  presenter->SetActive(true);
  player->Play();
  Frames(1 + 40);
  EXPECT_NEAR(player->time(), 40.0 / 60.0, 1e-4);
  EXPECT_TRUE(badge->activeSelf());
}

TEST_F(TimelineTest, ExplicitBindingWinsOverThePath) {
  GameObject* other = Make("Other");
  GameObject* otherBadge = Make("Badge", other->transform());
  // Bindings go by track name. The clip's path "Badge" is then looked up under the bound object,
  // so otherBadge moves and the canvas's badge stays at 0.
  player->SetBinding("Pop", other);
  player->SetTime(1.0);
  player->Evaluate();
  EXPECT_NEAR(otherBadge->transform()->localPosition().y, 1.f, 1e-5f);
  EXPECT_FLOAT_EQ(BadgeY(), 0);
}

TEST_F(TimelineTest, MissingClipIsAContentError) {
  try {
    TimelineAsset::FromJson(
        Json::parse(R"({"tracks": [{"type": "animation", "clips": [{"start": 0, "clip": "Test/Nope"}]}]})"),
        "Timelines/Bad.json");
    FAIL();
  } catch (const ContentError& e) {
    // The message holds the file name and a JSON pointer to the faulty value, with array positions
    // counted from 0.
    EXPECT_NE(std::string(e.what()).find("Timelines/Bad.json: /tracks/0/clips/0/clip"), std::string::npos) << e.what();
  }
  EXPECT_THROW(TimelineAsset::FromJson(Json::parse(R"({"tracks": [{"type": "video"}]})"), "x"), ContentError);
}
