// The levels with NPCs: the people on them walk and stand by themselves, the quick way across
// them hurts one (and then the level starts over), and the safe way is the one their plan
// takes. Levels are found by title, since their numbers change as worlds are added.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "game/characters/npc.h"
#include "game/core/run_stats.h"
#include "game/gimmicks/npc_guard.h"
#include "game/links/gum_manager.h"
#include "tests/game/levels/level_play.h"

using namespace engine;
using levels::LevelSession;

namespace {

int NumberOf(const std::string& title) {
  for (int n = 1; n <= levels::LevelCount(); ++n)
    if (levels::LoadJson(levels::PlanPath(n)).value("title", "") == title) return n;
  return 0;
}

std::vector<NPC*> Npcs(LevelSession& s) { return s.harness().world().FindObjectsOfType<NPC>(); }

TEST(NpcLevels, PeopleWalkAndStandOnTheirOwnAndAreNotGumsToGrab) {
  for (const char* title : {"Heads Up", "Over the Chat"}) {
    int n = NumberOf(title);
    ASSERT_GT(n, 0) << title;
    LevelSession s(n - 1);
    ASSERT_TRUE(s.WaitForLevel());
    auto npcs = Npcs(s);
    ASSERT_EQ(npcs.size(), 2u) << title;
    std::vector<Vec3> start;
    for (NPC* p : npcs) {
      start.push_back(p->transform()->position());
      EXPECT_EQ(s.gum()->layerMask & (1u << p->gameObject()->layer()), 0u) << title << ": gum must not grab a person";
    }
    bool walked = false;
    s.harness().StepUntil(
        [&] {
          for (NPC* p : npcs) walked = walked || p->CurrentState() == NPC::State::Walk;
          return false;
        },
        60 * 12);
    EXPECT_TRUE(walked) << title;
    for (size_t i = 0; i < npcs.size(); ++i) {
      Vec3 p = npcs[i]->transform()->position();
      EXPECT_NEAR(p.y, start[i].y, 1e-4f) << title << ": walks along its own surface";
      EXPECT_NE(p, start[i]) << title;
    }
    EXPECT_EQ(s.errors(), 0) << s.errorLines().front();
  }
}

struct Harm {
  const char* title;
  const char* name;
  const char* steps;
};

const Harm kHarms[] = {
    // Snipped first, the ball drops on the stroller below it.
    {"Heads Up", "SnipFirst", R"([{"wait": 40}, {"snip": ["Ball", "TopPeg"]}])"},
    // The crate linked straight to the cup flies across the chatting pair.
    {"Over the Chat", "StraightToTheCup", R"([{"wait": 40}, {"link": [{"body": "Star"}, {"body": "CupPeg"}]}])"},
};

class NpcHarm : public ::testing::TestWithParam<Harm> {};

TEST_P(NpcHarm, HurtsSomeoneFailsAndStartsTheLevelOver) {
  const Harm& c = GetParam();
  int n = NumberOf(c.title);
  ASSERT_GT(n, 0);
  LevelSession s(n - 1);
  ASSERT_TRUE(s.WaitForLevel());
  int started = Moldwork::GetRunStats().levelsStarted;
  Json plan;
  plan["steps"] = Json::parse(c.steps);
  auto result = levels::RunPlan(s, plan, nullptr);
  ASSERT_TRUE(result.problems.empty()) << result.problems.front();
  bool harmed = s.harness().StepUntil(
      [&] {
        for (NpcGuard* g : s.harness().world().FindObjectsOfType<NpcGuard>())
          if (g->Harmed()) return true;
        return false;
      },
      300);
  EXPECT_TRUE(harmed) << c.name;
  EXPECT_TRUE(s.harness().StepUntil([&] { return Moldwork::GetRunStats().levelsStarted > started; }, 150))
      << "the level did not start over";
  EXPECT_EQ(s.completed(), 0);
  EXPECT_EQ(s.errors(), 0) << s.errorLines().front();
}

INSTANTIATE_TEST_SUITE_P(Shipped, NpcHarm, ::testing::ValuesIn(kHarms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
