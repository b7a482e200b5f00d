// Levels that ask for a thought are not won without it: the gestures a player tries first on
// Level_003 (both gums snipped at once, or the wrong one first), on Level_004 (the ball linked
// straight to the goal peg through the saw, or hung from the high peg and dropped), on the seesaw
// (the ball straight to the box, or the plank tilted with the ball still held) and on the topple
// (the star linked to the weight with its guard standing) leave the level unsolved, while its own
// plan (played by the level tests) solves it; so do the half measures on the levels with enemies:
// the first of their two gestures alone (a man hung over the spikes, two men tied together), the
// second without the first (the weight dropped, the ball swung with the gate up), the straight
// gum through the saw, the safe peg, one of two weights.
//
// Each case plays a made-up plan in the main scene and then lets the level run for ten seconds.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/physics/rigidbody.h"
#include "game/gimmicks/goal_zone.h"
#include "tests/game/levels/level_play.h"

using namespace engine;
using levels::LevelSession;

namespace {

struct Shortcut {
  int level;  // 0: the level whose plan has `title` (a world's levels move when worlds are added)
  const char* name;
  const char* steps;  // a plan's steps (see level_play.h)
  const char* title = "";
  int frames = 600;  // how long the level runs after the gestures
};

int NumberOf(const Shortcut& c) {
  if (c.level) return c.level;
  for (int n = 1; n <= levels::LevelCount(); ++n)
    if (levels::LoadJson(levels::PlanPath(n)).value("title", "") == c.title) return n;
  return 0;
}

const Shortcut kShortcuts[] = {
    // Snipped in the same instant the ball drops straight down between the cup and the slide.
    {3, "BothGumsAtOnce", R"([{"wait": 40}, {"snip": ["Ball", "PegRight"], "holdFrames": 1}, {"wait": 1},
                              {"snip": ["Ball", "PegLeft"], "holdFrames": 1}])"},
    {3, "BothGumsAtOnceLeftFirst", R"([{"wait": 40}, {"snip": ["Ball", "PegLeft"], "holdFrames": 1}, {"wait": 1},
                                       {"snip": ["Ball", "PegRight"], "holdFrames": 1}])"},
    // The right gum a moment after the left: the ball swings right, onto the slide.
    {3, "LeftThenRight", R"([{"wait": 40}, {"snip": ["Ball", "PegLeft"]}, {"wait": 100},
                             {"snip": ["Ball", "PegRight"]}])"},
    // Straight to the goal peg: the saw tears the gum during the pull.
    {4, "StraightThroughTheSaw", R"([{"wait": 40}, {"link": [{"body": "Ball"}, {"body": "GoalPeg"}]}])"},
    {4, "StraightThroughTheSawFast",
     R"([{"wait": 40}, {"link": [{"body": "Ball"}, {"body": "GoalPeg"}], "dragFrames": 2}])"},
    // Up to the high peg and let go there: the ball falls back past the saw.
    {4, "HighPegThenDrop", R"([{"wait": 40}, {"link": [{"body": "Ball"}, {"body": "HighPeg"}]}, {"wait": 70},
                               {"snip": ["Ball", "HighPeg"]}])"},
    // The ball straight to the box peg: the saw by the box tears the gum.
    {0, "BallStraightToTheBox", R"([{"wait": 40}, {"link": [{"body": "Ball"}, {"body": "BoxPeg"}]}])", "Seesaw"},
    // Tilted, the plank holds the ball only while its gum does.
    {0, "TiltWithoutSnipping",
     R"([{"wait": 40}, {"link": [{"body": "Seesaw", "local": [-0.45, 0, 0]}, {"body": "BoxPeg"}]}])", "Seesaw"},
    // The star to the weight while the guard still stands: the weight swings to the tower.
    {0, "StarToTheWeightPastTheGuard", R"([{"wait": 50}, {"link": [{"body": "Star"}, {"body": "Weight"}]}])", "Topple"},
    // Dropped from the peg over the bare floor, the man lands whole.
    {0, "TheSafePeg", R"([{"wait": 40}, {"link": [{"body": "Guard/Head", "local": [0, 0.25, 0]}, {"body": "PegRight"}],
                           "dragFrames": 33}, {"wait": 150}, {"snip": ["Guard/Head", "PegRight"]}])",
     "Which Peg"},
    // Hung over the spikes, the man stays whole until his gum is snipped.
    {0, "HungOverTheSpikes",
     R"([{"wait": 40}, {"link": [{"body": "Guard/Head", "local": [0, 0.25, 0]}, {"body": "Peg"}],
                                 "dragFrames": 33}])",
     "Spike Bed"},
    // The weight dropped before the man is under it lands on the bare floor.
    {0, "WeightFirst", R"([{"wait": 40}, {"snip": ["Weight", "Hook"]}])", "Heavy Drop"},
    // Tied together, the two men lie in the shaft whole until the weight comes down.
    {0, "TiedOnly", R"([{"wait": 40}, {"link": [{"body": "Left/Head", "local": [0, 0.25, 0]},
                                                {"body": "Right/Head", "local": [0, 0.25, 0]}], "dragFrames": 33}])",
     "Tied Together"},
    // Straight from the ledge to the low peg: the saw cuts the gum as it is made.
    {0, "StraightToTheLowPeg",
     R"([{"wait": 40}, {"link": [{"body": "Guard/Head", "local": [0, 0.25, 0]}, {"body": "Peg"}],
                                   "dragFrames": 33}])",
     "Saw Swing"},
    // Tied together, the two men land on the lid over the saw, whole.
    {0, "TiedOntoTheLid", R"([{"wait": 40}, {"link": [{"body": "Left/Head", "local": [0, 0.25, 0]},
                                                      {"body": "Right/Head", "local": [0, 0.25, 0]}], "dragFrames": 33}])",
     "Saw Pit"},
    // With the gate still up, the swing ends against it.
    {0, "SwingIntoTheGate",
     R"([{"wait": 40}, {"link": [{"body": "WreckingBall"}, {"body": "PullPeg"}], "dragFrames": 33},
                                {"wait": 240}, {"snip": ["WreckingBall", "PullPeg"]}])",
     "Head Height"},
    // Tied to each other, the man on the floor is held back by the wall: at most one dies.
    {0, "TheTwoTiedTogether", R"([{"wait": 40}, {"link": [{"body": "Right/Head", "local": [0, 0.25, 0]},
                                                          {"body": "Left/Head", "local": [0, 0.25, 0]}], "dragFrames": 33}])",
     "Two Ways"},
    // One weight beats one man; the other still stands.
    {0, "OneWeight", R"([{"wait": 40}, {"link": [{"body": "WeightLeft"}, {"body": "Left/Head", "local": [0, 0.25, 0]}],
                          "dragFrames": 33}])",
     "Two Weights"},
};

class Shortcuts : public ::testing::TestWithParam<Shortcut> {};

TEST_P(Shortcuts, DoNotWinTheLevel) {
  const Shortcut& c = GetParam();
  const int number = NumberOf(c);
  ASSERT_GT(number, 0) << "no level titled " << c.title;
  LevelSession s(number - 1);
  ASSERT_TRUE(s.WaitForLevel());
  Json plan;
  plan["steps"] = Json::parse(c.steps);
  auto result = levels::RunPlan(s, plan, nullptr);
  ASSERT_TRUE(result.problems.empty()) << result.problems.front();
  bool won = s.harness().StepUntil([&] { return s.completed() > 0; }, c.frames);
  Rigidbody* ball = s.Body("Ball");
  if (ball) {
    Vec3 p = ball->transform()->position();
    std::printf("Level_%03d %s: ball at (%.2f, %.2f)%s\n", number, c.name, p.x, p.y, won ? ", won" : "");
  }
  EXPECT_FALSE(won) << "Level_" << number << " is won by " << c.name;
  EXPECT_EQ(s.errors(), 0) << s.errorLines().front();
}

INSTANTIATE_TEST_SUITE_P(Shipped, Shortcuts, ::testing::ValuesIn(kShortcuts), [](const auto& info) {
  return info.param.level ? fmt::format("Level_{:03d}_{}", info.param.level, info.param.name)
                          : std::string(info.param.name);
});

}  // namespace
