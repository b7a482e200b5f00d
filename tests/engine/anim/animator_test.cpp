/*
 * Plays a short rising clip on a one-bone character and checks when the animator writes the pose
 * and how its clock runs. Most tests call Play, step the world with Frames at 1/60 s a frame, and
 * read the bone's height back. The frame of Play does not advance time, so reaching n/60 s takes n
 * + 1 frames; that is why counts such as 31 and 61 appear. The final test takes another path: it
 * fills an Animator from JSON fields through an Archive, as content does.
 */
#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include "fixture.h"

using namespace engine;
using anim_test::AnimWorld;

namespace {

// "Bone" rises 1 m per second for 2 s.
std::shared_ptr<AnimationClip> Rise(bool loop) {
  // Position keys are time, x, y, z. Height equals clip time in seconds until the end, so the
  // tests can read the clock off the bone.
  auto c = AnimationClip::FromJson(
      Json::parse(R"({"length": 2, "bones": [{"path": "Bone", "position": [[0, 0, 0, 0], [2, 0, 2, 0]]}]})"),
      "rise.json");
  c->loop = loop;
  return c;
}

// Records the bone height seen in Update and in LateUpdate, and pushes it away in Update.
class Probe : public Behaviour {
 public:
  Transform* bone = nullptr;
  float seenInUpdate = -1, seenInLate = -1;
  void Update() override {
    seenInUpdate = bone->localPosition().y;
    // If the pose were applied before Update, or not at all, LateUpdate would still find this -50.
    bone->SetLocalPosition({0, -50, 0});
  }
  void LateUpdate() override { seenInLate = bone->localPosition().y; }
};

}  // namespace

// The bone hangs directly under the object that carries the Animator, because the clip's path
// "Bone" is looked up from there.
class AnimatorTest : public AnimWorld {
 protected:
  void SetUp() override {
    AnimWorld::SetUp();
    root = Make("Character");
    bone = Make("Bone", root->transform())->transform();
    animator = root->AddComponent<Animator>();
  }
  float Height() const { return bone->localPosition().y; }
  GameObject* root;
  Transform* bone;
  Animator* animator;
};

TEST_F(AnimatorTest, PlayShowsTimeZeroAtOnceAndAdvancesFromTheNextFrame) {
  bone->SetLocalPosition({0, 7, 0});
  animator->Play(Rise(false));
  EXPECT_FLOAT_EQ(Height(), 0);  // no frame with the old pose
  Frames(1);                     // the frame of Play does not advance
  EXPECT_FLOAT_EQ(animator->time(), 0);
  Frames(30);
  EXPECT_NEAR(animator->time(), 0.5f, 1e-5f);
  EXPECT_NEAR(Height(), 0.5f, 1e-5f);
  // 0.5 s of a 2 s clip is 0.25.
  EXPECT_NEAR(animator->normalizedTime(), 0.25f, 1e-5f);
  EXPECT_TRUE(animator->isPlaying());
}

TEST_F(AnimatorTest, PlayingAgainRestartsFromZero) {
  auto clip = Rise(false);
  animator->Play(clip);
  Frames(61);
  EXPECT_NEAR(Height(), 1.f, 1e-4f);
  animator->Play(clip);
  EXPECT_FLOAT_EQ(animator->time(), 0);
  EXPECT_FLOAT_EQ(Height(), 0);
  Frames(1);
  EXPECT_FLOAT_EQ(Height(), 0);
  Frames(15);
  EXPECT_NEAR(Height(), 0.25f, 1e-4f);
}

TEST_F(AnimatorTest, RunsOnScaledTime) {
  animator->Play(Rise(false));
  Frames(1);
  Time::timeScale = 0.5f;
  // 60 frames at half speed add 0.5 s, not 1 s.
  Frames(60);
  EXPECT_NEAR(Height(), 0.5f, 1e-4f);
  Time::timeScale = 0;
  Frames(60);
  EXPECT_NEAR(Height(), 0.5f, 1e-4f);
  // The time scale is still 0 here, so the 30 frames can add their 0.5 s only through unscaled
  // time: 0.5 + 0.5 = 1.0.
  animator->SetUpdateMode(AnimatorUpdateMode::UnscaledTime);
  Frames(30);
  EXPECT_NEAR(Height(), 1.0f, 1e-4f);
}

TEST_F(AnimatorTest, DisableKeepsThePoseAndStopsTime) {
  animator->Play(Rise(false));
  Frames(31);
  float h = Height();
  animator->SetEnabled(false);
  Frames(60);
  EXPECT_FLOAT_EQ(Height(), h);
  EXPECT_NEAR(animator->time(), 0.5f, 1e-5f);
  // Something else (a ragdoll) may now move the bone; the animator leaves it alone.
  bone->SetLocalPosition({3, 3, 3});
  Frames(5);
  EXPECT_FLOAT_EQ(Height(), 3);
  animator->SetEnabled(true);
  // Enabling again resumes from the kept 0.5 s and costs no extra frame: 30 frames bring it to 1.0
  // s, and the pose overwrites the 3 set by hand.
  Frames(30);
  EXPECT_NEAR(animator->time(), 1.0f, 1e-4f);
  EXPECT_NEAR(Height(), 1.0f, 1e-4f);
}

TEST_F(AnimatorTest, DeactivatingTheObjectAlsoStopsEvaluation) {
  animator->Play(Rise(true));
  Frames(31);
  root->SetActive(false);
  Frames(30);
  EXPECT_NEAR(animator->time(), 0.5f, 1e-5f);
  // An inactive object's animator also leaves the system's count; it is not merely skipped.
  EXPECT_EQ(world->Service<AnimationSystem>().animatorCount(), 0u);
}

TEST_F(AnimatorTest, NonLoopingClipHoldsItsLastFrameAndStopsPlaying) {
  animator->Play(Rise(false));
  // 150 advancing frames make 2.5 s, past the 2 s length: the pose stays at the last key while
  // normalizedTime goes on beyond 1.
  Frames(1 + 150);
  EXPECT_NEAR(Height(), 2.f, 1e-5f);
  EXPECT_FALSE(animator->isPlaying());
  EXPECT_GT(animator->normalizedTime(), 1.f);
}

TEST_F(AnimatorTest, LoopingClipWrapsAndNormalizedTimeCountsPasses) {
  animator->Play(Rise(true));
  Frames(1 + 150);  // 2.5 s
  EXPECT_NEAR(Height(), 0.5f, 1e-3f);
  // 2.5 s / 2 s = 1.25: one whole pass and a quarter of the next, which is why the height is back
  // at 0.5.
  EXPECT_NEAR(animator->normalizedTime(), 1.25f, 1e-4f);
  EXPECT_TRUE(animator->isPlaying());
}

TEST_F(AnimatorTest, EvaluatedAfterUpdateAndBeforeLateUpdate) {
  auto* probe = root->AddComponent<Probe>();
  probe->bone = bone;
  animator->Play(Rise(false));
  Frames(31);
  // Update pushed the bone to -50; the animation phase put it back before LateUpdate saw it.
  EXPECT_NEAR(probe->seenInLate, 0.5f, 1e-4f);
  // Update runs before the pose of its own frame is evaluated, so it sees the previous frame's:
  // 29/60 s instead of 30/60 s.
  EXPECT_NEAR(probe->seenInUpdate, 0.5f - 1.f / 60.f, 1e-4f);
}

TEST_F(AnimatorTest, StopForgetsTheClipButKeepsThePose) {
  animator->Play(Rise(false));
  Frames(31);
  animator->Stop();
  EXPECT_FALSE(animator->hasClip());
  EXPECT_FALSE(animator->isPlaying());
  Frames(10);
  EXPECT_NEAR(Height(), 0.5f, 1e-4f);
}

TEST_F(AnimatorTest, PlayingWhileDisabledShowsThePoseWhenEnabled) {
  animator->SetEnabled(false);
  bone->SetLocalPosition({0, 9, 0});
  animator->Play(Rise(false));
  EXPECT_FLOAT_EQ(Height(), 9);
  animator->SetEnabled(true);
  // No frame runs in between, so enabling itself must apply the pose at time zero.
  EXPECT_FLOAT_EQ(Height(), 0);
}

TEST_F(AnimatorTest, ClipFieldPlaysWhenBuiltFromContent) {
  // The "clip" field of a template plays automatically from time 0.
  Json fields = Json::parse(R"({"clip": "Animations/Humanoid/Walk", "speed": 2})");
  auto* go = world->CreateObject("Walker", nullptr, false);
  auto* a = go->AddComponent<Animator>();
  // A minimal table: object references resolve to nothing and deferred work runs at once. Only
  // asset loading is real, since the "clip" string has to become a loaded clip.
  struct Refs : ReferenceTable {
    std::string IdOf(const Object*) override { return ""; }
    Object* Resolve(const std::string&) override { return nullptr; }
    Object* ResolveLive(int64_t) override { return nullptr; }
    void Defer(std::function<void()> f) override { f(); }
    std::shared_ptr<Asset> LoadAsset(const std::string& p, const std::type_info& t) override {
      return Resources::Load(p, t);
    }
  } refs;
  Archive ar(Archive::Mode::Read, fields, "Walker.json", "/components/0", &refs);
  a->Serialize(ar);
  // The fields are read before the build is finished, so the animator already holds its clip and
  // speed at this point.
  world->FinishBuild(go);
  ASSERT_TRUE(a->clip());
  EXPECT_EQ(a->clip()->name(), "Walk");
  EXPECT_FLOAT_EQ(a->speed(), 2);
}
