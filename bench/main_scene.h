// The game's main scene for benchmarks: content, scratch data and config folders, every
// module registered, the first level played up to its link manager.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/modules.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/testing/harness.h"
#include "game/links/links.h"

namespace benchscene {

inline void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::Paths::SetContent(GUMLAB_CONTENT);
  std::string scratch =
      (std::filesystem::temp_directory_path() / ("gumlab-bench-" + std::to_string(::getpid()))).string();
  engine::Paths::SetData(scratch + "/data");
  engine::Paths::SetConfig(scratch + "/config");
  engine::Paths::EnsureDir(engine::Paths::data());
  engine::Paths::EnsureDir(engine::Paths::config());
  std::ifstream example(engine::Paths::Join(engine::Paths::content(), "Settings/settings.example.json"),
                        std::ios::binary);
  std::ofstream(engine::Paths::Join(engine::Paths::config(), "settings.json"), std::ios::binary | std::ios::trunc)
      << example.rdbuf();
  engine::Log::SetLevel("error");
  gumlab::RegisterEverything();
}

// The level's link manager once the level has set it up, else null.
inline GumManager* ReadyGum(engine::World& w) {
  auto all = w.FindObjectsOfType<GumManager>();
  return !all.empty() && all.front()->linkPool ? all.front() : nullptr;
}

// Starts the main scene at the first level in h's world; false if it did not come up.
inline bool StartMainScene(engine::testing::Harness& h) {
  Setup();
  engine::Prefs::ResetForTest();
  engine::Prefs::SetInt("LevelIndex", 0);
  engine::Random::InitState(1);
  if (!engine::InstantiatePath("Scenes/Main")) return false;
  return h.StepUntil([&] { return ReadyGum(h.world()) != nullptr; }, 60);
}

}  // namespace benchscene
