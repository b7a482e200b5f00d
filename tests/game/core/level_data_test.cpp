/*
 * Loads level, kumite and resource lists through the engine's resource system and checks how
 * indices and names turn into content paths. Most tests read small lists from the test content
 * folder that the fixture selects before each test. The last one switches to the real content
 * folder and checks that the records there lead to existing assets. A lookup that finds nothing
 * gives an empty path, so callers have to test for that instead of catching an error.
 */
#include <fstream>

#include "tests/game/core/game_test_support.h"

using namespace Moldwork;

namespace {
// The reset before each test matters because the content path and the resource cache are shared by
// the whole process, and one test below changes them.
struct LevelDataTest : ::testing::Test {
  void SetUp() override { gametest::ResetGlobals(); }
};
}  // namespace

TEST_F(LevelDataTest, ListsLoadFromContentAndAnswerOnlyInRangeIndices) {
  auto levels = engine::Resources::Load<LevelMasterData>("GameCore/LevelList");
  auto kumite = engine::Resources::Load<KumiteData>("GameCore/KumiteList");
  ASSERT_TRUE(levels && kumite);
  EXPECT_EQ(levels->Count(), 3);
  EXPECT_EQ(levels->resourcesPath, "GameCore");
  EXPECT_EQ(levels->name(), "LevelList");
  // The path is the list's resourcesPath, a slash and the entry's name: "GameCore" and "Level_B".
  EXPECT_EQ(levels->GetPath(1), "GameCore/Level_B");
  EXPECT_EQ(kumite->GetPath(0), "GameCore/Kumite_A");
  // With three levels, 3 is the first index past the end; the kumite list has two entries, so its
  // limit is 2.
  for (int i : {-1, 3}) EXPECT_EQ(levels->GetPath(i), "") << i;
  for (int i : {-1, 2}) EXPECT_EQ(kumite->GetPath(i), "") << i;
  // Defaults of a list that names none.
  auto missing = engine::Resources::Load<KumiteData>("GameCore/MissingKumiteList");
  EXPECT_EQ(missing->resourcesPath, "Local/Resources/Kumite");
  EXPECT_EQ(LevelMasterData().resourcesPath, "Local/Resources");
}

TEST_F(LevelDataTest, ResourceListFindsTheFirstRecordCachesItAndNeverCachesMisses) {
  auto list = engine::Resources::Load<ResourceList>("GameCore/Animations");
  ASSERT_TRUE(list);
  // Two records are named "Angry". Lookup by name gives the first and stores it; the other can
  // only be reached by its index, 2 below.
  EXPECT_EQ(list->GetPath("Angry"), "Animations/Humanoid/Angry");
  EXPECT_EQ(list->cache.size(), 1u);
  EXPECT_EQ(list->cache.at("Angry"), "Animations/Humanoid/Angry");
  EXPECT_EQ(list->GetPath("Nope"), "");
  // Asked twice on purpose: a miss must leave no entry, not even an empty one, or the cache size
  // would stop meaning names found.
  EXPECT_EQ(list->GetPath("Nope"), "");
  EXPECT_EQ(list->cache.count("Nope"), 0u);
  EXPECT_EQ(list->GetPath(2), "Animations/Other/Angry");
  EXPECT_EQ(list->GetPath(3), "");
  EXPECT_EQ(list->GetPath(-1), "");
}

TEST_F(LevelDataTest, ResourceManagerLooksUpByTheIdentifiersName) {
  engine::World w;
  auto* rm = w.CreateObject("Main")->AddComponent<ResourceManager>();
  auto sounds = std::make_shared<ResourceList>();
  // Records are keyed by the enumerator's full name, prefix included, because the manager turns an
  // identifier into text with NameOf and searches for that. SoundsLabHit has no record here, so
  // its path is empty.
  sounds->list = {{"SoundsLabBreak", "Sounds/Lab/break"}, {"SoundsLabWave", "Sounds/Lab/wave"}};
  auto props = std::make_shared<ResourceList>();
  props->list = {{"PrefabsBombLocal", "Props/Bomb"}};
  rm->soundsList = sounds;
  rm->prefabsList = props;
  rm->animationsList = engine::Resources::Load<ResourceList>("GameCore/Animations");
  EXPECT_EQ(rm->GetSoundPath(ResourceManager::SoundsList::SoundsLabWave), "Sounds/Lab/wave");
  EXPECT_EQ(rm->GetSoundPath(ResourceManager::SoundsList::SoundsLabHit), "");
  EXPECT_EQ(rm->GetPrefabPath(ResourceManager::PrefabList::PrefabsBombLocal), "Props/Bomb");
  // Animations are asked for by plain text, and the list holds "Walk" without the prefix that
  // NameOf gives for the enumerator.
  EXPECT_EQ(rm->GetAnimationPath("Walk"), "Animations/Humanoid/Walk");
  EXPECT_STREQ(ResourceManager::NameOf(ResourceManager::AnimationsList::AnimationsWalk), "AnimationsWalk");
  EXPECT_STREQ(ResourceManager::NameOf(ResourceManager::SoundsList::SoundsLabTear), "SoundsLabTear");
}

TEST_F(LevelDataTest, TheGamesResourceListsPointAtContentThatExists) {
  // The lists of the main scene, read from the real content folder.
  engine::Paths::SetContent(GUMLAB_CONTENT);
  // Anything cached from the test folder has to go, or a list loaded earlier could be served in
  // place of the real one.
  engine::Resources::ClearCache();
  engine::Resources::RegisterCoreLoaders();
  RegisterLevelDataLoaders();
  struct ListCase {
    const char* list;
    int count;
  };
  for (ListCase c : {ListCase{"Data/AnimationsList", 59}, ListCase{"Data/SoundsList", ResourceManager::kSoundsCount}}) {
    auto list = engine::Resources::Load<ResourceList>(c.list);
    ASSERT_TRUE(list) << c.list;
    EXPECT_EQ(list->Count(), c.count) << c.list;
    for (auto& r : list->list) {
      // A record may point at a JSON data asset or at a sound file, whose path is stored without
      // its extension; either one is enough.
      bool json = engine::Resources::Exists(r.Path, typeid(engine::DataAsset));
      bool file = json || std::ifstream(engine::Paths::content() + "/" + r.Path + ".ogg").good();
      EXPECT_TRUE(file) << c.list << ": " << r.Name << " -> " << r.Path;
    }
  }
  auto sounds = engine::Resources::Load<ResourceList>("Data/SoundsList");
  // The loop above checks that records lead to files; this one checks the other direction, that
  // every sound identifier has a record. The cast relies on the identifiers being numbered from 0
  // without gaps up to kSoundsCount.
  for (int i = 0; i < ResourceManager::kSoundsCount; ++i) {
    auto name = ResourceManager::NameOf(static_cast<ResourceManager::SoundsList>(i));
    EXPECT_NE(sounds->GetPath(name), "") << name;
  }
}
