// A golem in its level in the main scene: links made by the level's link manager free its
// blocks, and a golem that bursts (three loose blocks, or its core linked) is beaten once and
// completes the level.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/physics/rigidbody.h"
#include "game/audio_input/sound_manager.h"
#include "game/core/main_system.h"
#include "game/golems/golems.h"
#include "game/links/links.h"
#include "tests/game/levels/level_play.h"

using namespace engine;
using levels::LevelSession;

namespace {

std::string LevelText(const std::string& name) {
  std::ifstream in(std::string(GUMLAB_CONTENT) + "/" + name + ".json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The index of the first level with one small golem and nothing else to beat: levels are
// renumbered as worlds grow, so it is found by what it holds.
int SmallGolemLevel() {
  const auto list = levels::LevelList();
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string s = LevelText(list[i]);
    const auto first = s.find("Prefabs/Golems/Golem_Small");
    if (first == std::string::npos || s.find("Prefabs/Golems/Golem_Small", first + 1) != std::string::npos) continue;
    if (s.find("Golem_Big") == std::string::npos && s.find("GoalZone") == std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

struct GolemLevel {
  explicit GolemLevel(int index) : s(index) {}
  bool Start() {
    if (!s.WaitForLevel()) return false;
    auto golems = s.harness().world().FindObjectsOfType<GolemManager>();
    if (golems.size() != 1) return false;
    golem = golems.front();
    golem->GetComponent<FragileRagdoll>()->OnComplete() += [this] { ++deaths; };
    peg = s.Body("PegHigh");
    return peg != nullptr;
  }
  void Link(const std::string& part) {
    Rigidbody* block = s.Body(part + "Block");
    ASSERT_TRUE(block) << part;
    s.gum()->Link(block, Vec3(0), peg, Vec3(0), false, false);
  }
  static bool Played(const std::string& name) { return Moldwork::SoundChecker::Singleton().statusMap.count(name) > 0; }

  LevelSession s;
  GolemManager* golem = nullptr;
  Rigidbody* peg = nullptr;
  int deaths = 0;
};

TEST(GolemLevel, ThreeLooseBlocksBurstTheGolemWhichDiesOnceAndCompletesTheLevel) {
  const int index = SmallGolemLevel();
  ASSERT_GE(index, 0) << "no level with a small golem alone";
  GolemLevel g(index);
  ASSERT_TRUE(g.Start());
  const char* parts[] = {"Head", "LowerArm_R", "LowerArm_L"};
  for (int i = 0; i < 3; ++i) {
    g.Link(parts[i]);
    EXPECT_EQ(g.golem->ReleasedVoxelCount(), i < 2 ? i + 1 : static_cast<int>(g.golem->VoxelManagers().size()));
    if (i < 2) g.s.harness().Step(20);
  }
  EXPECT_TRUE(g.golem->VoxelReleaseTriggered());
  EXPECT_TRUE(GolemLevel::Played("Lab/golem-explode"));
  EXPECT_EQ(g.s.completed(), 0);
  ASSERT_TRUE(g.s.harness().StepUntil([&] { return g.s.completed() >= 1; }, 60)) << "the burst golem never died";
  EXPECT_EQ(g.deaths, 1);
  g.s.harness().Step(60);
  EXPECT_EQ(g.s.completed(), 1);
  EXPECT_EQ(g.s.errors(), 0) << g.s.errorLines().front();
}

// The level whose golem's core hides behind a held crate, found by the crate's name.
int ShieldedCoreLevel() {
  const auto list = levels::LevelList();
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string s = LevelText(list[i]);
    if (s.find("Prefabs/Golems/Golem_Big") != std::string::npos && s.find("\"Shield\"") != std::string::npos)
      return static_cast<int>(i);
  }
  return -1;
}

// Two golems that appear in the same frame are heard as both appearance sounds: the second
// takes the name the first one did not.
TEST(GolemLevel, TwoGolemsAppearingTogetherPlayBothAppearanceSounds) {
  const auto list = levels::LevelList();
  int index = -1;
  for (size_t i = 0; i < list.size() && index < 0; ++i) {
    const std::string s = LevelText(list[i]);
    if (s.find("Golem_Big") != std::string::npos && s.find("Golem_Small") != std::string::npos)
      index = static_cast<int>(i);
  }
  ASSERT_GE(index, 0) << "no level with two golems";
  LevelSession s(index);
  ASSERT_TRUE(s.WaitForLevel());
  Corvel::SoundManager* sound = Corvel::SoundManager::Instance.get();
  ASSERT_TRUE(sound);
  int first = 0, second = 0;
  for (auto& c : sound->seChannels) {
    if (!c->Busy()) continue;
    first += c->ClipName() == "Lab/golem-appear";
    second += c->ClipName() == "Lab/golem-appear2";
  }
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

// The shortcut: pressing where the core is, before the crate is pulled away, takes the crate.
TEST(GolemLevel, ACoreBehindACrateCannotBeLinkedUntilTheCrateIsGone) {
  const int index = ShieldedCoreLevel();
  ASSERT_GE(index, 0) << "no level with a shielded core";
  LevelSession s(index);
  ASSERT_TRUE(s.WaitForLevel());
  Json plan = {
      {"steps", Json::array({{{"wait", 40}}, {{"link", {{{"body", "Golem/ChestBlock"}}, {{"body", "PegHigh"}}}}}})}};
  auto result = levels::RunPlan(s, plan, nullptr);
  EXPECT_FALSE(result.problems.empty()) << "the core was linked through the crate";
  auto golems = s.harness().world().FindObjectsOfType<GolemManager>();
  ASSERT_EQ(golems.size(), 1u);
  s.harness().Step(120);
  EXPECT_FALSE(golems.front()->VoxelReleaseTriggered());
  EXPECT_EQ(s.completed(), 0);
}

TEST(GolemLevel, ALinkedCoreChargesThenBurstsTheGolemFromTheFirstLink) {
  const int index = SmallGolemLevel();
  ASSERT_GE(index, 0);
  GolemLevel g(index);
  ASSERT_TRUE(g.Start());
  g.Link("Chest");
  EXPECT_TRUE(GolemLevel::Played("Lab/charge"));
  EXPECT_FALSE(g.golem->VoxelReleaseTriggered());
  ASSERT_TRUE(g.s.harness().StepUntil([&] { return g.golem->VoxelReleaseTriggered(); }, 40));
  ASSERT_TRUE(g.s.harness().StepUntil([&] { return g.s.completed() >= 1; }, 60));
  EXPECT_EQ(g.deaths, 1);
  EXPECT_EQ(g.s.errors(), 0) << g.s.errorLines().front();
}

}  // namespace
