// The designers' loop in the running game: with "debug.reloadLevelOnChange" on, an edit of the
// level file on screen restarts that level from the edited file, keeping the level index; with
// the switch off (as shipped) the same edit changes nothing.
//
// The level is read from a scratch content folder: links to the real folders, except the level
// list's first level, which is a copy the test edits.
#include "game/services/level_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/paths.h"
#include "engine/physics/rigidbody.h"
#include "game/core/main_system.h"
#include "sdk/settings.h"
#include "tests/game/levels/level_play.h"

using namespace engine;
using levels::LevelSession;
namespace fs = std::filesystem;

namespace {

const std::string kLevel = "Local/Resources/Level_001";

// content/ mirrored by links, with Local/Resources/Level_001.json a real copy.
std::string ScratchContent() {
  fs::path real = GUMLAB_CONTENT;
  fs::path root = fs::path(::testing::TempDir()) / ("gumlab-watch-" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto mirror = [](const fs::path& from, const fs::path& to, const fs::path& skip) {
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from))
      if (e.path().filename() != skip) fs::create_directory_symlink(e.path(), to / e.path().filename());
  };
  mirror(real, root, "Local");
  mirror(real / "Local", root / "Local", "Resources");
  fs::create_directories(root / "Local/Resources");
  for (const auto& e : fs::directory_iterator(real / "Local/Resources")) {
    if (e.path().filename() == "Level_001.json")
      fs::copy_file(e.path(), root / "Local/Resources/Level_001.json");
    else if (e.is_directory())
      fs::create_directory_symlink(e.path(), root / "Local/Resources" / e.path().filename());
    else
      fs::create_symlink(e.path(), root / "Local/Resources" / e.path().filename());
  }
  return root.string();
}

// Moves the object named `name` in the level file to x, and dates the file a second later.
void MoveInFile(const std::string& file, const std::string& name, float x) {
  Json doc = levels::LoadJson(file);
  std::function<bool(Json&)> walk = [&](Json& o) {
    if (o.is_object() && o.value("name", "") == name && o.contains("position")) {
      o["position"][0] = x;
      return true;
    }
    if (o.is_object() || o.is_array())
      for (auto& v : o)
        if (walk(v)) return true;
    return false;
  };
  ASSERT_TRUE(walk(doc)) << name << " not in " << file;
  auto before = fs::last_write_time(file);
  std::ofstream(file, std::ios::trunc) << doc.dump(1);
  fs::last_write_time(file, before + std::chrono::seconds(1));
}

// The shipped example settings with the switch set.
void SetSwitch(bool on) {
  Json settings = levels::LoadJson(Paths::Join(GUMLAB_CONTENT, "Settings/settings.example.json"));
  settings["debug"]["reloadLevelOnChange"] = on;
  std::ofstream(Paths::Join(Paths::config(), "settings.json"), std::ios::trunc) << settings.dump(1);
  sdk::Settings::Reload();
}

class LevelWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    levels::RegisterAll();
    scratch_ = ScratchContent();
  }
  void TearDown() override {
    // Later tests in this process read the real content and the shipped settings.
    levels::RegisterAll();
    Resources::Forget(kLevel, typeid(Template));
    std::ifstream example(Paths::Join(Paths::content(), "Settings/settings.example.json"), std::ios::binary);
    std::ofstream(Paths::Join(Paths::config(), "settings.json"), std::ios::trunc) << example.rdbuf();
    sdk::Settings::Reload();
    fs::remove_all(scratch_);
  }
  // The main scene on the first level, read from the scratch copy.
  std::unique_ptr<LevelSession> Start() {
    auto s = std::make_unique<LevelSession>(0);
    Paths::SetContent(scratch_);
    Resources::Forget(kLevel, typeid(Template));
    EXPECT_TRUE(s->WaitForLevel());
    return s;
  }
  std::string file() const { return scratch_ + "/" + kLevel + ".json"; }
  std::string scratch_;
};

TEST_F(LevelWatch, AnEditedLevelFileRestartsTheLevelFromTheEdit) {
  SetSwitch(true);
  auto s = Start();
  auto* watch = s->harness().world().FindObjectOfType<Moldwork::LevelFileWatch>();
  ASSERT_TRUE(watch);
  EXPECT_TRUE(watch->enabled());
  Ref<Transform> first = s->levelRoot();
  ASSERT_TRUE(first && s->Body("Ball"));
  const float x0 = s->Body("Ball")->transform()->position().x;
  s->harness().Step(30);
  EXPECT_EQ(watch->watchedFile(), file());
  EXPECT_EQ(watch->restarts(), 0) << "restarted with no edit";

  MoveInFile(file(), "Ball", x0 + 1.5f);
  ASSERT_TRUE(s->harness().StepUntil([&] { return watch->restarts() == 1; }, 30)) << "the edit went unnoticed";
  ASSERT_TRUE(s->harness().StepUntil([&] { return s->levelRoot() && s->levelRoot() != first.get(); }, 30));
  ASSERT_TRUE(s->WaitForLevel());
  ASSERT_TRUE(s->Body("Ball"));
  EXPECT_NEAR(s->Body("Ball")->transform()->position().x, x0 + 1.5f, 0.05f) << "the restart did not read the edit";
  EXPECT_EQ(Moldwork::MainSystem::Singleton()->CurrentLevelIndex, 0);
  s->harness().Step(30);
  EXPECT_EQ(watch->restarts(), 1) << "one edit, one restart";
  EXPECT_EQ(s->errors(), 0) << s->errorLines().front();
}

TEST_F(LevelWatch, WithTheSwitchOffAnEditChangesNothing) {
  SetSwitch(false);
  auto s = Start();
  auto* watch = s->harness().world().FindObjectOfType<Moldwork::LevelFileWatch>();
  ASSERT_TRUE(watch);
  EXPECT_FALSE(watch->enabled());
  Ref<Transform> first = s->levelRoot();
  s->harness().Step(10);
  MoveInFile(file(), "Ball", 0.f);
  s->harness().Step(60);
  EXPECT_EQ(s->levelRoot(), first.get());
  EXPECT_EQ(watch->restarts(), 0);
}

}  // namespace
