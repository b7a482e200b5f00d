// The level designers' loop inside the running game: with the developer switch
// "debug.reloadLevelOnChange" on in settings.json, LevelFileWatch restarts the level being
// played when that level's template file changes on disk (tools/levels/make_levels.py run
// again, or the file saved from an editor), so a designer sees the change without restarting.
//
// Decisions:
// - It polls the file's modification time on real time (checkSeconds), so a paused game and a
//   hit stop still notice; a missing or unreadable file reads as "no change" until it exists.
// - It watches the level the main system's current index names in the level list; a kumite
//   level and a level swap (a completed level, a retry) start the watch afresh from the new
//   file's time, so only an edit made while a level is on screen restarts it.
// - Restarting forgets the cached template first, so the load reads the edited file; the level
//   index and the player's stored progress are untouched.
// - The switch is read once, at Start: a shipped game never pays for the check.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/object.h"

namespace Moldwork {

class LevelFileWatch : public engine::Behaviour {
 public:
  float checkSeconds = 0.25f;

  bool enabled() const { return enabled_; }
  const std::string& watchedFile() const { return file_; }
  int restarts() const { return restarts_; }

  void Start() override;
  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "LevelFileWatch"; }

 private:
  std::string CurrentLevelPath() const;
  bool enabled_ = false;
  std::string path_, file_;
  int64_t stamp_ = 0;
  float nextCheck_ = 0;
  int restarts_ = 0;
};

void RegisterLevelFileWatchComponents();

}  // namespace Moldwork
