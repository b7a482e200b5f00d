// The machines' levels: the moment a snip is made on a turning arm matters, but the window is
// generous (half a second either side of the plan's moment wins, far from it misses); the hop box
// still rises to a crash with the sound switched off; and Two Ways to Ring is won by its drawer as
// well as by its wheel. Levels are found by title, since their numbers change as worlds are added.
#include <gtest/gtest.h>

#include "engine/assets/asset.h"
#include "game/core/main_system.h"
#include "tests/game/levels/level_play.h"

using namespace engine;
using levels::LevelSession;

namespace {

int NumberOf(const std::string& title) {
  for (int n = 1; n <= levels::LevelCount(); ++n)
    if (levels::LoadJson(levels::PlanPath(n)).value("title", "") == title) return n;
  return 0;
}

// Plays `steps` on the level and says whether it completes within `frames` after them.
bool Completes(LevelSession& s, const Json& steps, int frames) {
  Json plan;
  plan["steps"] = steps;
  auto result = levels::RunPlan(s, plan, nullptr);
  EXPECT_TRUE(result.problems.empty()) << result.problems.front();
  return s.harness().StepUntil([&] { return s.completed() >= 1; }, frames);
}

struct Moment {
  const char* title;
  int shift;  // frames added to the wait before the plan's snip
  bool wins;
};
void PrintTo(const Moment& m, std::ostream* os) { *os << m.title << " " << m.shift; }

const Moment kMoments[] = {
    {"The Wheel", -30, true},        {"The Wheel", 30, true},        {"The Wheel", 240, false},
    {"The Crane", -30, true},        {"The Crane", 30, true},        {"The Crane", -220, false},
    {"Two Ways to Ring", -30, true}, {"Two Ways to Ring", 30, true}, {"Two Ways to Ring", 120, false},
    {"Aim the Sling", -30, true},    {"Aim the Sling", 30, true},    {"Aim the Sling", -300, false},
};

class SnipMoment : public ::testing::TestWithParam<Moment> {};

TEST_P(SnipMoment, WinsWithinHalfASecondOfThePlansMomentAndMissesFarFromIt) {
  const Moment& m = GetParam();
  const int n = NumberOf(m.title);
  ASSERT_GT(n, 0) << m.title;
  Json plan = levels::LoadJson(levels::PlanPath(n));
  Json& steps = plan["steps"];
  ASSERT_TRUE(steps.back().contains("snip"));
  Json& wait = steps[steps.size() - 2];
  ASSERT_TRUE(wait.contains("wait"));
  wait["wait"] = wait["wait"].get<int>() + m.shift;
  LevelSession s(n - 1);
  ASSERT_TRUE(s.WaitForLevel());
  EXPECT_EQ(Completes(s, steps, 600), m.wins);
}

INSTANTIATE_TEST_SUITE_P(Machines, SnipMoment, ::testing::ValuesIn(kMoments));

// The hop box hears the crash, not the speakers: with the player's sound off it still rises.
TEST(MachineLevels, WithTheSoundOffTheCrashStillLiftsTheHopBox) {
  const int n = NumberOf("Clang!");
  ASSERT_GT(n, 0);
  LevelSession s(n - 1);
  ASSERT_TRUE(s.WaitForLevel());
  Moldwork::MainSystem* main = Moldwork::MainSystem::Singleton();
  ASSERT_TRUE(main && main->soundPlayer);
  main->soundPlayer->HandleToggleSound();
  ASSERT_FALSE(main->soundPlayer->SoundEnabled());
  EXPECT_TRUE(Completes(s, levels::LoadJson(levels::PlanPath(n))["steps"], 360));
  main->soundPlayer->HandleToggleSound();
}

// The plan drops the wheel's iron; pulling the pin and then the drawer tips the other one out.
TEST(MachineLevels, TwoWaysToRingIsWonByTheDrawerToo) {
  const int n = NumberOf("Two Ways to Ring");
  ASSERT_GT(n, 0);
  LevelSession s(n - 1);
  ASSERT_TRUE(s.WaitForLevel());
  EXPECT_TRUE(Completes(s, Json::parse(R"([{"wait": 150},
      {"link": [{"body": "CabinetPin", "local": [0, 0.4, 0]}, {"body": "PinPeg"}], "dragFrames": 16},
      {"wait": 60},
      {"link": [{"body": "CabinetDrawer", "local": [-1.3, 0.75, 0]}, {"body": "PullPeg"}], "dragFrames": 16}])"),
                        600));
}

}  // namespace
