// The walk desire and the NPC: desire ties, threshold and clearing; walks that stay inside
// their area at the figure's own height; two NPCs meeting face to face and talking; Stop and
// Play in the middle of a walk.
#include "engine/physics/collider.h"
#include "tests/game/characters/character_fixture.h"

namespace {

enum class Kind : int { A = 0, B = 1, Count };

TEST(DesireTest, TiesGoToTheSmallerKindAndCheckFiresAtOne) {
  Moldwork::Desire<Kind> d;
  EXPECT_EQ(d.MaximumDesire(), Kind::A);
  d.Update(0.5f);  // both at 0.5
  EXPECT_EQ(d.MaximumDesire(), Kind::A);
  EXPECT_FALSE(d.Check());
  // Without a third argument the call also writes the initial value in, so B jumps from 0.5 to 0.6
  // while A stays at 0.5.
  d.SetOptions(Kind::B, {0.6f, 1.f});
  d.Update(0.f);
  EXPECT_EQ(d.MaximumDesire(), Kind::B);
  d.Update(0.4f);  // A 0.9, B 1.0
  EXPECT_EQ(d.MaximumDesire(), Kind::B);
  EXPECT_TRUE(d.Check());
  d.ClearDesire(Kind::B);  // back to 0, not to its initial 0.6
  d.Update(0.f);
  // A at 0.9 would lead even if B had gone back to 0.6, so only the value itself shows that
  // clearing goes to 0.
  EXPECT_FLOAT_EQ(d.Value(Kind::B), 0.f);
  EXPECT_EQ(d.MaximumDesire(), Kind::A);
  EXPECT_FALSE(d.Check());
  d.SetOptions(Kind::A, {0.2f, 1.f}, false);  // options only: the value stays
  EXPECT_FLOAT_EQ(d.Value(Kind::A), 0.9f);
}

class NpcWorld : public chartest::CharacterWorld {
 protected:
  NPC* MakeNpc(const std::string& name, engine::Vec3 pos, engine::Vec3 forward) {
    engine::GameObject* go = Make(name);
    go->transform()->SetPosition(pos);
    go->transform()->SetForward(forward);
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->SetSize({0.8f, 1.8f, 0.8f});
    auto* npc = go->AddComponent<NPC>();
    // The area lies at height 0 whatever height the figure is given, so a walker placed at 2.5
    // shows that targets take the figure's own height.
    npc->area.push_back({{0, 0, 0}, {4, 0, 4}});
    return npc;
  }
};

TEST_F(NpcWorld, WalksAfterItsDesireFillsAndStaysInItsAreaAtItsOwnHeight) {
  NPC* npc = MakeNpc("Walker", {1, 2.5f, 0}, {0, 0, 1});
  npc->walkDesireAccumulate = 2;  // walks after half a second standing
  npc->walkSpeed = 4;
  // Twenty frames at 2 per second bring the desire to about 0.67, still short of 1; it fills near
  // frame 30, well inside the next wait.
  h->Step(20);
  EXPECT_EQ(npc->CurrentState(), NPC::State::Idle);
  ASSERT_TRUE(h->StepUntil([&] { return npc->CurrentState() == NPC::State::Walk; }, 30));
  engine::Vec3 start = npc->transform()->position();
  bool moved = false;
  ASSERT_TRUE(h->StepUntil(
      [&] {
        // Latched on every frame, because a walk may end close to where it began and the final
        // position alone would not prove movement.
        moved = moved || engine::Distance(npc->transform()->position(), start) > 0.05f;
        return npc->CurrentState() == NPC::State::Idle;
      },
      400));
  EXPECT_TRUE(moved);
  EXPECT_FALSE(npc->walkTween);
  // Cleared when the walk ended; it has grown for at most the frame since.
  EXPECT_LE(npc->desire.Value(NPC::DesireType::Walk), 2.f / 60.f + 1e-5f);
  for (int i = 0; i < 50; ++i) {
    engine::Vec3 p = npc->RandomPoint();
    EXPECT_FLOAT_EQ(p.y, 2.5f);
    EXPECT_LE(std::abs(p.x), 4.f);
    EXPECT_LE(std::abs(p.z), 4.f);
  }
  engine::Vec3 end = npc->transform()->position();
  EXPECT_FLOAT_EQ(end.y, 2.5f);
  EXPECT_LE(std::abs(end.x), 4.f + 1e-4f);
}

TEST_F(NpcWorld, TwoThatMeetStopFaceEachOtherAndEndTheirTalkTogether) {
  NPC* a = MakeNpc("A", {-3, 0, 0}, {1, 0, 0});
  // B starts off A's line and facing sideways, so the two face each other later only if the
  // meeting turns them.
  NPC* b = MakeNpc("B", {2.5f, 0, 0.5f}, {0, 0, 1});
  for (NPC* n : {a, b}) {
    n->talkInterval = 0.2f;
    // With no growth the walk desire never fills, so neither wanders off before or after the talk.
    n->walkDesireAccumulate = 0;
    // Equal bounds fix the talk at one second, about 60 frames, which fits the 90-frame wait
    // below.
    n->minTalkDuration = n->maxTalkDuration = 1;
  }
  ASSERT_TRUE(h->StepUntil([&] { return a->CurrentState() == NPC::State::Talk; }, 30));
  EXPECT_EQ(b->CurrentState(), NPC::State::Talk);
  h->Step(2);
  engine::Vec3 fa = a->transform()->forward(), fb = b->transform()->forward();
  EXPECT_NEAR(glm::dot(fa, fb), -1.f, 1e-3f);
  // Opposite forwards would also fit two figures standing back to back, so this checks that A
  // really looks towards B.
  EXPECT_GT(glm::dot(fa, engine::Normalized(b->transform()->position() - a->transform()->position())), 0.99f);
  engine::Vec3 pa = a->transform()->position();
  ASSERT_TRUE(h->StepUntil([&] { return a->CurrentState() == NPC::State::Idle; }, 90));
  EXPECT_EQ(b->CurrentState(), NPC::State::Idle);
  EXPECT_EQ(a->transform()->position(), pa);
  EXPECT_LT(a->talkTimer, 0.05f);
}

TEST_F(NpcWorld, StoppedMidWalkAndPlayedAgainStaysInWalkWithoutMoving) {
  NPC* npc = MakeNpc("Walker", {0, 0, 0}, {0, 0, 1});
  // The desire starts at the threshold of 1, so no time has to pass before the walk.
  npc->walkDesireInitial = 1;  // walks at once
  npc->walkSpeed = 1;
  h->Step(10);
  ASSERT_EQ(npc->CurrentState(), NPC::State::Walk);
  npc->Stop();
  EXPECT_FALSE(npc->IsActive());
  EXPECT_FALSE(npc->walkTween);
  // Play neither restores the dropped tween nor leaves Walk, so nothing is left to move the figure
  // or end the walk.
  npc->Play();
  engine::Vec3 p = npc->transform()->position();
  h->Step(120);
  EXPECT_EQ(npc->CurrentState(), NPC::State::Walk);
  EXPECT_EQ(npc->transform()->position(), p);
}

TEST_F(NpcWorld, WithoutAWalkingAreaItStandsAndSaysSoOnce) {
  chartest::LogLines log;
  NPC* npc = MakeNpc("Lost", {0, 0, 0}, {0, 0, 1});
  npc->area.clear();
  // A walk is due from the start, and thirty frames give a repeated message time to show up in the
  // count.
  npc->walkDesireInitial = 1;
  h->Step(30);
  EXPECT_EQ(npc->CurrentState(), NPC::State::Idle);
  EXPECT_EQ(log.Count("has no walking area"), 1);
}

}  // namespace
