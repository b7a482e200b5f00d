// How the gum feels in the shipped levels, measured by playing them in the main scene: the pull
// of the first level's link is a stretch the eye can follow (arrival half a second to a second
// after the release, an overshoot that settles), and no body of any level leaves the screen or
// rises behind the HUD, while its solution plays or after any one link between two of its bodies.
//
// The numbers the content is tuned to, and why, are in tools/levels/README.md; each case prints
// what it measured.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "game/characters/fragile_ragdoll.h"
#include "game/gimmicks/goal_zone.h"
#include "game/links/links.h"
#include "tests/game/levels/level_play.h"

using namespace engine;
using levels::BodyTracker;
using levels::LevelSession;

namespace {

// The level art's frame (tools/levels/make_levels.py): the floor's top, and the line above which
// the HUD covers the screen (at the bodies' depth; the HUD's own edge is a little higher).
constexpr float kHudLine = 8.5f;
constexpr float kFloorTop = -7.5f;
// A body landing fast sinks this far into the floor for a step before the contact pushes it out.
constexpr float kLandingSlop = 0.25f;

struct Pull {
  int arrival = -1;     // frames from the release until the ball touches the peg
  float overshoot = 0;  // how far it runs past where it comes to rest, along its way there
  int settled = -1;     // frames from the release until it stays nearly still
  float travel = 0;     // straight distance from its start to its rest
};

// The first level's link, measured: the ball's way from its release to its rest beside the peg.
Pull MeasureFirstLevelPull(std::vector<Vec3>* pathOut = nullptr) {
  LevelSession s(0);
  if (!s.WaitForLevel()) return {};
  Json plan = levels::LoadJson(levels::PlanPath(1));
  auto result = levels::RunPlan(s, plan, nullptr);
  EXPECT_TRUE(result.problems.empty()) << result.problems.front();
  // The goal stays out of it: a completed level moves on and takes the ball away.
  for (GoalZone* g : s.harness().world().FindObjectsOfType<GoalZone>()) g->gameObject()->SetActive(false);
  Rigidbody* ball = s.Body("Ball");
  Rigidbody* peg = s.Body("GoalPeg");
  if (!ball || !peg) return {};
  // RunPlan returns right after the frame whose release made the link.
  BodyTracker tracker(s);
  s.harness().Step(480);
  const auto* track = tracker.Find("Ball");
  if (!track || track->path.size() < 200) return {};
  const auto& path = track->path;
  const float contact = ball->transform()->lossyScale().x * 0.5f + peg->transform()->lossyScale().x * 0.5f;
  const Vec3 pegAt = peg->transform()->position();
  // Settled: from this frame on the ball moves slower than kStill. Where it then is, is its
  // rest (it may still creep a little as the gum stiffens).
  constexpr float kStill = 0.5f;  // units per second
  Pull p;
  size_t still = path.size() - 1;
  while (still > 0 && glm::length(path[still] - path[still - 1]) * 60.f < kStill) --still;
  p.settled = static_cast<int>(still) + 1;
  const Vec3 rest = path[still];
  const Vec3 start = path.front();
  p.travel = glm::length(rest - start);
  const Vec3 way = (rest - start) / std::max(p.travel, 1e-4f);
  for (size_t i = 0; i < path.size(); ++i) {
    if (p.arrival < 0 && glm::length(path[i] - pegAt) <= contact + 0.15f) p.arrival = static_cast<int>(i) + 1;
    if (p.arrival >= 0) p.overshoot = std::max(p.overshoot, glm::dot(path[i] - rest, way));
  }
  if (pathOut) *pathOut = path;
  return p;
}

}  // namespace

// Half a second to a second from the release to the peg, past it and back to rest: a pull the
// player watches, not a snap.
TEST(Feel, TheFirstLevelsPullIsAStretchThatOvershootsAndSettles) {
  std::vector<Vec3> path;
  Pull p = MeasureFirstLevelPull(&path);
  std::printf("Level_001 pull: %.2f units, arrival %d frames after the release, overshoot %.2f, settled after %d\n",
              p.travel, p.arrival, p.overshoot, p.settled);
  if (std::getenv("GUMLAB_PRINT_PATH"))
    for (size_t i = 0; i < path.size(); ++i) std::printf("%zu %.3f %.3f\n", i + 1, path[i].x, path[i].y);
  RecordProperty("arrivalFrames", p.arrival);
  ASSERT_GT(p.travel, 4.f) << "the ball never went to the peg";
  EXPECT_GE(p.arrival, 30) << "a snap, not a pull";
  EXPECT_LE(p.arrival, 60) << "the pull drags";
  EXPECT_GE(p.overshoot, 0.2f) << "no visible overshoot";
  EXPECT_LE(p.overshoot, 0.5f * p.travel) << "it flies on instead of being held";
  EXPECT_GT(p.settled, p.arrival);
  EXPECT_LE(p.settled, 300) << "still swinging five seconds after the release";
}

class FeelOnScreen : public ::testing::TestWithParam<int> {};

namespace {

// Every tracked body stayed between the screen's sides, under the HUD and above the floor.
void ExpectOnScreen(LevelSession& s, const BodyTracker& tracker, const std::string& run) {
  Camera* cam = Camera::main();
  ASSERT_TRUE(cam);
  const float hud =
      cam->WorldToScreenPoint(Vec3(0, kHudLine, 0)).y / static_cast<float>(s.harness().platform().screenSize().y);
  for (const auto& t : tracker.tracks()) {
    SCOPED_TRACE(run + ": " + t.name);
    if (std::getenv("GUMLAB_PRINT_PATH"))
      std::printf("%s: %-12s top %5.2f (frame %4lld, screen %.3f, HUD at %.3f), bottom %5.2f, screen x %.3f..%.3f\n",
                  run.c_str(), t.name.c_str(), t.top, static_cast<long long>(t.topFrame), t.screenTop, hud, t.bottom,
                  t.screenLeft, t.screenRight);
    EXPECT_LE(t.screenTop, hud) << "rises behind the HUD, to y = " << t.top << " at frame " << t.topFrame;
    EXPECT_GE(t.bottom, kFloorTop - kLandingSlop) << "falls through the floor";
    EXPECT_GE(t.screenLeft, 0.f) << "leaves the screen on the left";
    EXPECT_LE(t.screenRight, 1.f) << "leaves the screen on the right";
  }
}

}  // namespace

// Every moving body stays between the walls, above the floor and under the HUD while the level's
// solution plays, and for a second after it completes.
TEST_P(FeelOnScreen, NoBodyLeavesTheScreenWhileItsSolutionPlays) {
  const int n = GetParam();
  Json plan = levels::LoadJson(levels::PlanPath(n));
  LevelSession s(n - 1);
  ASSERT_TRUE(s.WaitForLevel());
  BodyTracker tracker(s);
  auto result = levels::RunPlan(s, plan, nullptr);
  ASSERT_TRUE(result.problems.empty()) << result.problems.front();
  ASSERT_TRUE(s.harness().StepUntil([&] { return s.completed() >= 1; }, result.framesAfter)) << "not solved";
  const int64_t done = s.harness().frame();
  s.harness().Step(60);
  ExpectOnScreen(s, tracker, fmt::format("Level_{:03d} solved at frame {}", n, done));
}

// Whatever one link the player makes first, between any two bodies the press can hold, no body
// is thrown off the screen or behind the HUD in the seven seconds after (the goals are switched
// off, so a completed level does not move on).
TEST_P(FeelOnScreen, NoSingleLinkThrowsABodyOffTheScreen) {
  const int n = GetParam();
  std::vector<std::string> names;
  {
    LevelSession s(n - 1);
    ASSERT_TRUE(s.WaitForLevel());
    for (Rigidbody* b : s.levelRoot()->gameObject()->GetComponentsInChildren<Rigidbody>()) {
      if (!(s.gum()->layerMask & (1u << b->gameObject()->layer()))) continue;
      // A figure is pressed by its chest, the widest part a player reaches for; its other
      // parts would only repeat the same pull (a golem's blocks are bodies of their own).
      auto* figure = b->GetComponentInParent<FragileRagdoll>();
      const auto& parts = figure ? figure->Rigidbodies() : std::vector<Ref<Rigidbody>>{};
      if (std::any_of(parts.begin(), parts.end(), [b](const auto& p) { return p.get() == b; })) {
        if (b->gameObject()->name() == "Chest")
          names.push_back(figure->gameObject()->name() + "/" + b->gameObject()->name());
        continue;
      }
      names.push_back(b->gameObject()->name());
    }
  }
  // A level whose one gesture is a snip (what hangs there hangs from a hook out of reach) has
  // no pair to link.
  if (names.size() < 2) GTEST_SKIP() << "Level_" << n << " has fewer than two bodies a press can hold";
  int made = 0;
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t j = i + 1; j < names.size(); ++j) {
      LevelSession s(n - 1);
      ASSERT_TRUE(s.WaitForLevel());
      for (GoalZone* g : s.harness().world().FindObjectsOfType<GoalZone>()) g->gameObject()->SetActive(false);
      Json plan = Json::parse(fmt::format(R"({{"steps": [{{"wait": 30}},
          {{"link": [{{"body": "{}"}}, {{"body": "{}"}}], "dragFrames": 8}}]}})",
                                          names[i], names[j]));
      BodyTracker tracker(s);
      // A pair the press cannot reach (one body behind another) makes no link: nothing to see.
      if (!levels::RunPlan(s, plan, nullptr).problems.empty()) continue;
      ++made;
      s.harness().Step(420);
      ExpectOnScreen(s, tracker, fmt::format("Level_{:03d}, {} linked to {}", n, names[i], names[j]));
    }
  EXPECT_GT(made, 0);
}

INSTANTIATE_TEST_SUITE_P(Shipped, FeelOnScreen, ::testing::Range(1, levels::LevelCount() + 1),
                         [](const auto& info) { return fmt::format("Level_{:03d}", info.param); });
