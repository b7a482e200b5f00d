// The levels whose pieces are chosen as they start: in the player's next pass through the level
// list a seasonal slot shows its next piece, and the level's plan, aimed at that piece, still
// solves it; a crew switch shows one crew and the level waits for that crew alone.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "game/characters/fragile_ragdoll.h"
#include "game/core/level.h"
#include "game/core/level_data.h"
#include "game/core/main_system.h"
#include "game/gimmicks/level_variants.h"
#include "tests/game/levels/level_play.h"

using engine::Json;
using levels::LevelSession;

namespace {

// A shipped level whose pieces or crew are chosen as it starts: its number, and its slot's
// entries (ResourceManager.PrefabList values; none in a level with only a crew switch).
struct SlotLevel {
  int number = 0;
  std::vector<int> entries;
};

void PrintTo(const SlotLevel& s, std::ostream* os) { *os << fmt::format("Level_{:03d}", s.number); }

void FindVariants(const Json& o, std::vector<int>& entries, bool& crew) {
  for (const Json& c : o.value("components", Json::array())) {
    if (c.value("type", "") == "SeasonObject") entries = c.at("list").get<std::vector<int>>();
    if (c.value("type", "") == "FragileSwitch") crew = true;
  }
  for (const Json& child : o.value("children", Json::array())) FindVariants(child, entries, crew);
}

std::vector<SlotLevel> VariantLevels() {
  std::vector<SlotLevel> out;
  const auto list = levels::LevelList();
  for (size_t i = 0; i < list.size(); ++i) {
    SlotLevel s{static_cast<int>(i) + 1, {}};
    bool crew = false;
    FindVariants(levels::LoadJson(std::string(GUMLAB_CONTENT) + "/" + list[i] + ".json"), s.entries, crew);
    if (s.entries.size() >= 2 || crew) out.push_back(s);
  }
  return out;
}

// The piece's object is named after its template (Prefabs/Gimmicks/Bomb -> "Bomb").
std::string PieceName(int entry) {
  auto* rm = Moldwork::MainSystem::Singleton()->ResourceManager();
  const std::string path = rm->GetPrefabPath(static_cast<Moldwork::ResourceManager::PrefabList>(entry));
  return path.substr(path.rfind('/') + 1);
}

void Rename(Json& j, const std::string& from, const std::string& to) {
  if (j.is_string() && j.get<std::string>() == from) j = to;
  if (j.is_array() || j.is_object())
    for (Json& v : j) Rename(v, from, to);
}

class SecondPass : public ::testing::TestWithParam<SlotLevel> {};

}  // namespace

TEST(VariantLevels, SomeShippedLevelsHoldASlotWithTwoPieces) {
  const auto all = VariantLevels();
  EXPECT_GE(std::count_if(all.begin(), all.end(), [](const SlotLevel& l) { return l.entries.size() >= 2; }), 2);
}

// One pass on, a slot shows its second piece, and the plan aimed at that piece wins the level;
// the figures of that pass (which wear hair) are beaten by the same plan.
TEST_P(SecondPass, ThePlanStillSolvesTheLevelInTheNextPass) {
  const SlotLevel level = GetParam();
  LevelSession s(level.number - 1 + levels::LevelCount());
  ASSERT_TRUE(s.WaitForLevel());
  ASSERT_EQ(Moldwork::MainSystem::Singleton()->LoopCount(), 1);
  Json plan = levels::LoadJson(levels::PlanPath(level.number));
  std::string second = "crew";
  if (!level.entries.empty()) {
    second = PieceName(level.entries[1]);
    auto* slot = s.levelRoot()->gameObject()->GetComponentInChildren<SeasonObject>();
    ASSERT_TRUE(slot && slot->current);
    EXPECT_EQ(slot->current->name(), second);
    Rename(plan, PieceName(level.entries[0]), second);
  }
  auto result = levels::RunPlan(s, plan, nullptr);
  for (auto& p : result.problems) ADD_FAILURE() << p;
  EXPECT_TRUE(s.harness().StepUntil([&] { return s.completed() >= 1; }, result.framesAfter))
      << "the " << second << " of the second pass did not solve it";
  EXPECT_EQ(s.errors(), 0) << s.errorLines().front();
}

INSTANTIATE_TEST_SUITE_P(Shipped, SecondPass, ::testing::ValuesIn(VariantLevels()),
                         [](const auto& info) { return fmt::format("Level_{:03d}", info.param.number); });

// A hidden crew never stands in the way: only the shown crew's figures are counted and shown
// on the HUD, and the lighter crew is hidden for a player outside its A/B case. The shown
// figures stand in no-walk zones, and the zones hold them.
TEST(VariantLevels, ACrewSwitchCountsOnlyTheShownCrew) {
  const auto list = levels::LevelList();
  int checked = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const Json doc = levels::LoadJson(std::string(GUMLAB_CONTENT) + "/" + list[i] + ".json");
    if (doc.dump().find("\"FragileSwitch\"") == std::string::npos) continue;
    LevelSession s(static_cast<int>(i));
    ASSERT_TRUE(s.WaitForLevel());
    auto* sw = s.levelRoot()->gameObject()->GetComponentInChildren<FragileSwitch>();
    ASSERT_TRUE(sw && sw->common && sw->lite);
    EXPECT_TRUE(sw->common->activeSelf()) << list[i];
    EXPECT_FALSE(sw->lite->activeSelf()) << list[i];
    const auto shown = sw->common->GetComponentsInChildren<FragileRagdoll>();
    auto* level = dynamic_cast<Moldwork::AbstractLevel*>(Moldwork::MainSystem::Singleton()->currentLevel.get());
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->EnemyCount, static_cast<int>(shown.size())) << list[i];
    // Every figure of these crews stands in a no-walk zone, which holds it.
    s.harness().Step(5);
    for (FragileRagdoll* f : shown) EXPECT_TRUE(f->IsProhibitedArea) << list[i] << ": " << f->gameObject()->name();
    ++checked;
  }
  EXPECT_GE(checked, 2);
}
