// The first level's goal in the main scene: a ball flung through it by a gum taken away in
// mid-pull wins nothing, and the solving run completes only once the ball has rested inside for
// the hold, the goal filling up meanwhile.
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "game/gimmicks/goal_zone.h"
#include "game/links/links.h"
#include "tests/game/levels/level_play.h"

using namespace engine;
using levels::LevelSession;

namespace {

GoalZone* OnlyGoal(LevelSession& s) {
  auto goals = s.harness().world().FindObjectsOfType<GoalZone>();
  return goals.size() == 1 ? goals.front() : nullptr;
}

bool Inside(GoalZone* g, Rigidbody* body) {
  return g->GetComponent<Collider>()->bounds().Contains(body->transform()->position());
}

}  // namespace

// Tapped away while the ball crosses the goal, the gum lets it fly on: it leaves the goal and
// the level is not complete.
TEST(Goal, ABallFlungThroughTheFirstGoalWinsNothing) {
  LevelSession s(0);
  ASSERT_TRUE(s.WaitForLevel());
  Json plan = levels::LoadJson(levels::PlanPath(1));
  auto result = levels::RunPlan(s, plan, nullptr);
  ASSERT_TRUE(result.problems.empty()) << result.problems.front();
  GumManager* gm = s.gum();
  // A completed level moves on and takes its objects with it.
  Ref<GoalZone> goal = OnlyGoal(s);
  Ref<Rigidbody> ball = s.Body("Ball");
  ASSERT_TRUE(gm && goal && ball);
  ASSERT_EQ(gm->liveLinkCount(), 1);
  auto& h = s.harness();
  ASSERT_TRUE(h.StepUntil([&] { return s.completed() > 0 || Inside(goal.get(), ball.get()); }, 120))
      << "the pull never brought the ball in";
  ASSERT_EQ(s.completed(), 0) << "the ball's first touch of the goal completed the level";
  EXPECT_GT(glm::length(ball->velocity()), 4.f) << "the ball is not on its way through";
  // A tap on the gum's middle, as a player's press and release in one frame.
  auto& line = gm->links.front()->LineRenderer;
  Vec3 middle = Camera::main()->WorldToScreenPoint((line->GetPosition(0) + line->GetPosition(1)) * 0.5f);
  gm->SimulateTouch(true, true, Vec3(middle.x, middle.y, 0));
  h.Step(1);
  ASSERT_EQ(gm->liveLinkCount(), 0) << "the tap did not take the gum away";
  ASSERT_FALSE(h.StepUntil([&] { return s.completed() > 0; }, 300)) << "a ball that flew through completed the level";
  ASSERT_TRUE(goal && ball);
  EXPECT_FALSE(Inside(goal.get(), ball.get())) << "the ball stayed in the goal; it was not flung through";
  EXPECT_FALSE(goal->IsReached());
  EXPECT_EQ(s.errors(), 0) << s.errorLines().front();
}

// The solving run: the goal starts to fill when the ball comes to rest in it and completes the
// level half a second of rest later; the fill is visible in between.
TEST(Goal, TheFirstGoalFillsAsTheBallRestsAndCompletesAfterTheHold) {
  LevelSession s(0);
  ASSERT_TRUE(s.WaitForLevel());
  Json plan = levels::LoadJson(levels::PlanPath(1));
  auto result = levels::RunPlan(s, plan, nullptr);
  ASSERT_TRUE(result.problems.empty()) << result.problems.front();
  GoalZone* goal = OnlyGoal(s);
  ASSERT_TRUE(goal && goal->fill);
  int64_t filling = -1, halfway = -1;
  auto& h = s.harness();
  ASSERT_TRUE(h.StepUntil(
      [&] {
        if (goal->progress() == 0.f) filling = -1;
        if (goal->progress() > 0.f && filling < 0) filling = h.frame();
        if (goal->progress() > 0.4f && goal->progress() < 0.6f && goal->fill->gameObject()->activeInHierarchy())
          halfway = h.frame();
        return s.completed() >= 1;
      },
      result.framesAfter));
  ASSERT_GT(filling, 0);
  EXPECT_GE(h.frame() - filling, 29) << "completed before half a second of rest";
  EXPECT_GT(halfway, filling) << "the fill never showed the hold halfway";
  EXPECT_TRUE(goal->IsReached());
  EXPECT_FLOAT_EQ(goal->progress(), 1.f);
}
