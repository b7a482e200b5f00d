// What the shipped levels tell a player without words: the hand on the first level of each
// mechanic, shown until that level has been completed once (read from the stored progress the
// game itself writes), and the reset button calling for a press once a level can no longer be
// won. Levels are found by title or by their hint, since their numbers change as worlds are added.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"
#include "game/core/level.h"
#include "game/core/main_system.h"
#include "game/core/run_stats.h"
#include "game/ui/level_hint.h"
#include "game/ui/tutorial_ui.h"
#include "game/ui/ui_manager.h"
#include "tests/game/levels/level_play.h"

using namespace engine;
using levels::LevelSession;

namespace {

int NumberOf(const std::string& title) {
  for (int n = 1; n <= levels::LevelCount(); ++n)
    if (levels::LoadJson(levels::PlanPath(n)).value("title", "") == title) return n;
  return 0;
}

// The levels whose template carries a hand, by number.
std::vector<int> HintedLevels() {
  std::vector<int> out;
  for (int n = 1; n <= levels::LevelCount(); ++n) {
    std::ifstream in(levels::SourcePath(fmt::format("content/Local/Resources/Level_{:03d}.json", n)));
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().find("\"LevelHint\"") != std::string::npos) out.push_back(n);
  }
  return out;
}

UiManager* Hud() { return dynamic_cast<UiManager*>(Moldwork::MainSystem::Singleton()->GetUiManager()); }

Moldwork::LocalLevel* Level(LevelSession& s) {
  Transform* root = s.levelRoot();
  return root ? root->GetComponent<Moldwork::LocalLevel>() : nullptr;
}

LevelHint* HintOf(LevelSession& s) {
  Transform* root = s.levelRoot();
  return root ? root->GetComponent<LevelHint>() : nullptr;
}

// The first level of every mechanic a player meets carries a hand.
TEST(Onboarding, EachMechanicsFirstLevelCarriesAHand) {
  auto hinted = HintedLevels();
  for (const char* title : {"First Stretch", "Snip in Order", "Around the Saw", "Seesaw", "Topple", "Loose Blocks",
                            "The Core", "On the Rails", "Light Air", "Treasure Chest", "Tip the Lever", "Heads Up",
                            "Spike Bed", "Fire!", "Catapult", "Live Wire"}) {
    int n = NumberOf(title);
    ASSERT_GT(n, 0) << title;
    EXPECT_NE(std::find(hinted.begin(), hinted.end(), n), hinted.end()) << title << " shows no hand";
  }
}

// On a level not yet completed the hand shows, its ends on the screen; once the stored progress
// is past the level, it does not.
TEST(Onboarding, TheHandShowsUntilItsLevelHasBeenCompletedOnce) {
  auto hinted = HintedLevels();
  ASSERT_GE(hinted.size(), 10u);
  for (int n : hinted) {
    SCOPED_TRACE(fmt::format("Level_{:03d}", n));
    {
      LevelSession s(n - 1);
      ASSERT_TRUE(s.WaitForLevel());
      LevelHint* hint = HintOf(s);
      ASSERT_TRUE(hint);
      ASSERT_TRUE(s.harness().StepUntil([&] { return hint->Shown(); }, 60)) << "an end of the hand is missing";
      TutorialUI* t = Hud()->GetTutorialUI();
      ASSERT_TRUE(t && t->IsShowing());
      // Overlay units are reference pixels about the screen's centre (1080 x 1920).
      for (Vec2 p : {t->from, t->to}) {
        EXPECT_LT(std::abs(p.x), 540.f) << p.x;
        EXPECT_LT(std::abs(p.y), 960.f) << p.y;
      }
      EXPECT_EQ(s.errors(), 0) << s.errorLines().front();
    }
    {
      LevelSession s(n - 1, {0, 0}, n);
      ASSERT_TRUE(s.WaitForLevel());
      ASSERT_TRUE(HintOf(s));
      s.harness().Step(60);
      EXPECT_FALSE(HintOf(s)->Shown());
      EXPECT_FALSE(Hud()->GetTutorialUI()->IsShowing());
    }
  }
}

// The whole way round: completing the first level writes the progress, the next level shows its
// own hand, and a replay of the first one with that progress shows none.
TEST(Onboarding, CompletingALevelInTheGameTakesItsHandAway) {
  int stored = 0;
  {
    LevelSession s(0);
    ASSERT_TRUE(s.WaitForLevel());
    auto script = InputScript::Load(levels::SolutionPath(1));
    auto result = levels::RunPlan(s, levels::LoadJson(levels::PlanPath(1)), &script);
    ASSERT_TRUE(result.problems.empty()) << result.problems.front();
    ASSERT_TRUE(s.harness().StepUntil([&] { return s.completed() >= 1; }, result.framesAfter));
    // The game moves on to the second level by itself, which shows its hand.
    ASSERT_TRUE(s.harness().StepUntil(
        [&] { return Moldwork::MainSystem::Singleton()->CurrentLevelIndex == 1 && HintOf(s) && HintOf(s)->Shown(); },
        600));
    stored = Prefs::GetInt(Moldwork::MainSystem::LEVEL_INDEX_KEY, -1);
  }
  EXPECT_EQ(stored, 1);
  LevelSession replay(0, {0, 0}, stored);
  ASSERT_TRUE(replay.WaitForLevel());
  replay.harness().Step(60);
  ASSERT_TRUE(HintOf(replay));
  EXPECT_FALSE(HintOf(replay)->Shown());
  EXPECT_FALSE(Hud()->GetTutorialUI()->IsShowing());
}

struct Loss {
  const char* title;
  const char* name;
  const char* steps;
};

// One known way to lose in each world (found by the level solver's random play).
const Loss kLosses[] = {
    // The gums snipped in the wrong order: the ball runs down the slide and lies still.
    {"Snip in Order", "WrongOrder",
     R"([{"wait": 40}, {"snip": ["Ball", "PegLeft"]}, {"wait": 100}, {"snip": ["Ball", "PegRight"]}])"},
    // A block pulled loose, then its gum snipped: the block and the golem stand still.
    {"Loose Blocks", "GumSnipped",
     R"([{"wait": 40}, {"link": [{"body": "Golem/HeadBlock"}, {"body": "PegHigh"}]}, {"wait": 60},
         {"snip": ["Golem/HeadBlock", "PegHigh"]}])"},
    // Dropped off the riding peg before it reaches the cup.
    {"On the Rails", "DroppedEarly",
     R"([{"wait": 40}, {"link": [{"body": "Ball"}, {"body": "RailPeg"}]}, {"wait": 40}, {"snip": ["Ball", "RailPeg"]}])"},
    // Snipped first, the ball drops on the stroller below it: the level fails.
    {"Heads Up", "NpcHit", R"([{"wait": 40}, {"snip": ["Ball", "TopPeg"]}])"},
    // The two weights tied to each other: they fall together on the wall between the men.
    {"Two Weights", "WeightsTogether",
     R"([{"wait": 40}, {"link": [{"body": "WeightLeft"}, {"body": "WeightRight"}]}, {"wait": 150},
         {"snip": ["WeightLeft", "WeightRight"]}])"},
    // The launcher fired with the weight, then the weight tied to the ball and snipped loose.
    {"Catapult", "WeightAndBall",
     R"([{"wait": 40}, {"snip": ["Weight", "Peg"]}, {"wait": 60}, {"link": [{"body": "Weight"}, {"body": "Ball"}]},
         {"wait": 60}, {"snip": ["Weight", "Ball"]}])"},
};

class LevelLoss : public ::testing::TestWithParam<Loss> {};

// The level says it is lost, the reset button calls for a press (a glow that swells and fades)
// without moving anything on the HUD, and the call stops with a restart.
TEST_P(LevelLoss, TheResetButtonCallsForAPress) {
  const Loss& c = GetParam();
  int n = NumberOf(c.title);
  ASSERT_GT(n, 0) << c.title;
  LevelSession s(n - 1);
  ASSERT_TRUE(s.WaitForLevel());
  UiManager* hud = Hud();
  ASSERT_TRUE(hud && hud->resetGlow);
  auto* button = hud->resetButton->GetComponent<RectTransform>();
  const Vec2 at = button->anchoredPosition(), size = button->sizeDelta();
  EXPECT_FALSE(Level(s)->IsLost());
  EXPECT_FALSE(hud->IsResetCalling());
  EXPECT_FALSE(hud->resetGlow->activeSelf());
  Json plan;
  plan["steps"] = Json::parse(c.steps);
  auto result = levels::RunPlan(s, plan, nullptr);
  ASSERT_TRUE(result.problems.empty()) << result.problems.front();
  ASSERT_TRUE(s.harness().StepUntil([&] { return Level(s) && Level(s)->IsLost(); }, 600)) << c.name;
  s.harness().Step(1);
  EXPECT_TRUE(hud->IsResetCalling());
  EXPECT_TRUE(hud->resetGlow->activeInHierarchy());
  const float a = hud->resetGlow->transform()->localScale().x;
  s.harness().Step(20);
  EXPECT_NE(hud->resetGlow->transform()->localScale().x, a) << "the glow does not swell";
  EXPECT_EQ(button->anchoredPosition(), at);
  EXPECT_EQ(button->sizeDelta(), size);
  EXPECT_EQ(s.completed(), 0);
  int started = Moldwork::GetRunStats().levelsStarted;
  Moldwork::MainSystem::Singleton()->CallGameRestart();
  ASSERT_TRUE(s.harness().StepUntil([&] { return Moldwork::GetRunStats().levelsStarted > started; }, 300));
  s.harness().Step(2);
  EXPECT_FALSE(Level(s)->IsLost());
  EXPECT_FALSE(hud->IsResetCalling());
  EXPECT_FALSE(hud->resetGlow->activeSelf());
  EXPECT_EQ(hud->resetButton->transform()->Find("Icon")->localScale(), Vec3(1.f));
  EXPECT_EQ(s.errors(), 0) << s.errorLines().front();
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelLoss, ::testing::ValuesIn(kLosses),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
