// The clip player loads clips through the main system's resource list, replays from the start,
// reports a clip's end once per play and nothing after Stop.
#include "engine/anim/animator.h"
#include "engine/anim/humanoid.h"
#include "tests/game/characters/character_fixture.h"

namespace {

// Each test calls Build itself, because the order of Build and MakeMainSystem, or leaving the main
// system out, is part of what is tested. The finished list gathers the reported clip ends in
// order, so its size tells how many plays ran to their end.
class Player : public chartest::CharacterWorld {
 protected:
  void Build() {
    figure = Make("Figure");
    // The skeleton supplies the child transforms under the figure, among them the Pelvis/Chest
    // path that the Stop test reads its pose from.
    auto skeleton =
        engine::Resources::Load<engine::SkeletonDefinition>(std::string(engine::humanoid::kSkeletonResource));
    skeleton->Build(figure->transform());
    animator = figure->AddComponent<engine::Animator>();
    player = figure->AddComponent<AnimationPlayer>();
    player->animator.Reset(animator);
    player->OnAnimationFinished = [this](AnimationType t) { finished.push_back(t); };
  }
  engine::GameObject* figure = nullptr;
  engine::Animator* animator = nullptr;
  AnimationPlayer* player = nullptr;
  std::vector<AnimationType> finished;
};

TEST_F(Player, PlayBeforeTheMainSystemExistsOnlyNotesTheRequest) {
  Build();
  // With no resource list to load from, the request only sets the IsAfterLoad flag; the animator
  // gets its clip from the second Play below.
  player->Play(AnimationType::Idle1);
  EXPECT_TRUE(player->IsAfterLoad());
  EXPECT_FALSE(animator->hasClip());
  EXPECT_FALSE(player->IsPlaying());
  MakeMainSystem();
  player->Play(AnimationType::Idle1);
  EXPECT_TRUE(animator->hasClip());
  EXPECT_TRUE(player->IsAfterLoad());  // set once, never cleared
}

TEST_F(Player, EveryClipOfTheEnumerationLoadsByName) {
  MakeMainSystem();
  Build();
  // Value 0 is skipped, so the loop makes kAnimationTypeCount - 1 plays, and the size check below
  // proves that each left one entry and nothing else was recorded.
  for (int v = 1; v < kAnimationTypeCount; ++v) {
    auto t = static_cast<AnimationType>(v);
    player->Play(t);
    ASSERT_TRUE(animator->hasClip()) << NameOf(t);
    EXPECT_EQ(animator->clip(), player->Animations().at(t)) << NameOf(t);
  }
  EXPECT_EQ(player->Animations().size(), size_t(kAnimationTypeCount - 1));
  EXPECT_EQ(NameOf(AnimationType::Laying), "Laying");
  EXPECT_EQ(NameOf(AnimationType::Idle1), "Idle1");
}

TEST_F(Player, PlayingAgainRestartsAndOnlyTheLastPlayReportsItsEnd) {
  MakeMainSystem();
  Build();
  player->Play(AnimationType::Surprised);
  float length = animator->clip()->length;
  // The bound keeps the half-way check valid: at 0.3 s the clip lasts 18 frames and half is 9, so
  // half + 3 = 12 frames still end before the clip does.
  ASSERT_GT(length, 0.3f);
  int half = static_cast<int>(length * 60 / 2);
  h->Step(half);
  EXPECT_GT(animator->time(), 0.f);
  player->Play(AnimationType::Surprised);
  EXPECT_EQ(animator->time(), 0.f);
  // Counted from the first play this is 2 * half + 3 frames, past the clip's end even when half
  // was rounded down, while the restarted play is only a little over half way.
  h->Step(half + 3);
  EXPECT_TRUE(finished.empty());  // the first wait was cut short and never reports
  h->Step(half + 3);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0], AnimationType::Surprised);
}

TEST_F(Player, StopBeforeTheEndReportsNothingAndKeepsThePose) {
  MakeMainSystem();
  Build();
  player->Play(AnimationType::Fight);
  h->Step(10);
  engine::Quat pose = figure->transform()->Find("Pelvis/Chest")->localRotation();
  player->Stop();
  EXPECT_FALSE(animator->hasClip());
  // Waits the clip's whole length in frames plus 5, so a wait that survived Stop would have
  // reported by now.
  h->Step(static_cast<int>(player->Animations().at(AnimationType::Fight)->length * 60) + 5);
  EXPECT_TRUE(finished.empty());
  EXPECT_EQ(figure->transform()->Find("Pelvis/Chest")->localRotation(), pose);
}

TEST_F(Player, MissingAnimatorOrClipIsLoggedAndLeavesThePlayerAsItWas) {
  Moldwork::MainSystem* main = MakeMainSystem();
  Build();
  player->Play(AnimationType::Idle1);
  auto clip = animator->clip();
  chartest::LogLines log;
  player->Play(AnimationType::None);  // no resource of that name
  EXPECT_EQ(log.Count("Failed to load animation: None"), 1);
  EXPECT_EQ(log.Count("Animation None is not loaded."), 1);
  EXPECT_EQ(animator->clip(), clip);
  player->Play(AnimationType::None);  // never recorded, so tried again
  // The log has been collecting since before the first failed Play, so 2 means one failure line
  // per attempt.
  EXPECT_EQ(log.Count("Failed to load animation: None"), 2);
  player->animator.Reset();
  player->Play(AnimationType::Idle2);
  player->StopAnimator();
  // One line comes from Play and one from StopAnimator, as both check for the animator.
  EXPECT_EQ(log.Count("Animator is not assigned."), 2);
  player->animator.Reset(animator);
  player->StopAnimator();
  EXPECT_FALSE(player->IsActiveAnimator());
  (void)main;
}

}  // namespace

// The playable build has no main system: its scene carries the resource list itself.
TEST_F(Player, WithoutAMainSystemTheScenesOwnResourceListServesTheClips) {
  engine::GameObject* lists = Make("Resources");
  auto* resources = lists->AddComponent<Moldwork::ResourceManager>();
  resources->animationsList = engine::Resources::Load<Moldwork::ResourceList>("Data/AnimationsList");
  Build();
  // The case holds only while no main system is left over from another test, so this is checked
  // before Play.
  ASSERT_EQ(Moldwork::MainSystem::Singleton(), nullptr);
  player->Play(AnimationType::Walk);
  // The flag stays false because the clip could be loaded at once, unlike a Play that finds no
  // resource list.
  EXPECT_FALSE(player->IsAfterLoad());
  ASSERT_TRUE(animator->hasClip());
  EXPECT_EQ(animator->clip(), player->Animations().at(AnimationType::Walk));
  EXPECT_TRUE(player->IsPlaying());
}
