// Levels that ask for a thought are not won without it: the gestures a player tries first on
// Level_003 (both gums snipped at once, or the wrong one first), on Level_004 (the ball linked
// straight to the goal peg through the saw, or hung from the high peg and dropped), on
// Level_005 (the ball straight to the box, or the seesaw tilted with the ball still held) and on
// Level_006 (the star linked to the weight with its guard standing) leave the level unsolved,
// while its own plan (played by the level tests) solves it.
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
  int level;
  const char* name;
  const char* steps;  // a plan's steps (see level_play.h)
};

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
    {5, "BallStraightToTheBox", R"([{"wait": 40}, {"link": [{"body": "Ball"}, {"body": "BoxPeg"}]}])"},
    // Tilted, the plank holds the ball only while its gum does.
    {5, "TiltWithoutSnipping",
     R"([{"wait": 40}, {"link": [{"body": "Seesaw", "local": [-0.45, 0, 0]}, {"body": "BoxPeg"}]}])"},
    // The star to the weight while the guard still stands: the weight swings to the tower.
    {6, "StarToTheWeightPastTheGuard", R"([{"wait": 50}, {"link": [{"body": "Star"}, {"body": "Weight"}]}])"},
};

class Shortcuts : public ::testing::TestWithParam<Shortcut> {};

TEST_P(Shortcuts, DoNotWinTheLevel) {
  const Shortcut& c = GetParam();
  LevelSession s(c.level - 1);
  ASSERT_TRUE(s.WaitForLevel());
  Json plan;
  plan["steps"] = Json::parse(c.steps);
  auto result = levels::RunPlan(s, plan, nullptr);
  ASSERT_TRUE(result.problems.empty()) << result.problems.front();
  bool won = s.harness().StepUntil([&] { return s.completed() > 0; }, 600);
  Rigidbody* ball = s.Body("Ball");
  if (ball) {
    Vec3 p = ball->transform()->position();
    std::printf("Level_%03d %s: ball at (%.2f, %.2f)%s\n", c.level, c.name, p.x, p.y, won ? ", won" : "");
  }
  EXPECT_FALSE(won) << "Level_" << c.level << " is won by " << c.name;
  EXPECT_EQ(s.errors(), 0) << s.errorLines().front();
}

INSTANTIATE_TEST_SUITE_P(Shipped, Shortcuts, ::testing::ValuesIn(kShortcuts), [](const auto& info) {
  return fmt::format("Level_{:03d}_{}", info.param.level, info.param.name);
});

}  // namespace
