/*
 * Restarts the level on screen when its template file gets a new modification time. Update polls
 * at intervals and compares both the level path and the file's stamp with the last ones seen: a
 * new path resets the watch, a new stamp on the same path reloads the level.
 */
#include "game/services/level_watch.h"

#include "engine/assets/archive.h"
#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/time.h"
#include "game/core/main_system.h"
#include "sdk/settings.h"

namespace Moldwork {

void LevelFileWatch::Start() {
  enabled_ = sdk::Settings::Current().reloadLevelOnChange();
  if (enabled_) engine::Log::Info("LevelFileWatch: the level restarts when its file changes on disk");
}

// The index wraps round the level list: index 12 with 10 levels names entry 2. The count is tested
// first, which keeps the modulo from dividing by zero. An empty result means there is nothing to
// watch.
std::string LevelFileWatch::CurrentLevelPath() const {
  MainSystem* m = MainSystem::Singleton();
  if (!m || !m->levelMasterData || m->levelMasterData->Count() == 0 || !m->currentLevel) return "";
  return m->levelMasterData->GetPath(m->CurrentLevelIndex % m->levelMasterData->Count());
}

void LevelFileWatch::Update() {
  if (!enabled_ || engine::Time::unscaledTime < nextCheck_) return;
  nextCheck_ = static_cast<float>(engine::Time::unscaledTime) + checkSeconds;
  const std::string path = CurrentLevelPath();
  if (path != path_) {
    // Another level is on screen: watch its file from its present state.
    path_ = path;
    file_ = path.empty() ? "" : engine::Resources::FileOf(path, typeid(engine::Template));
    stamp_ = engine::Paths::ModifiedTime(file_);
    return;
  }
  const int64_t stamp = engine::Paths::ModifiedTime(file_);
  // A stamp of 0 does not replace the stored one, so a file that vanishes during a save and
  // returns with a new time still triggers the restart.
  if (stamp == 0 || stamp == stamp_) return;
  // Stored before the reload, so one edit causes one restart.
  stamp_ = stamp;
  engine::Log::Info("LevelFileWatch: " + file_ + " changed; restarting the level");
  engine::Resources::Forget(path_, typeid(engine::Template));
  ++restarts_;
  MainSystem::Singleton()->LoadLevel();
}

void LevelFileWatch::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("checkSeconds", checkSeconds);
}

void RegisterLevelFileWatchComponents() { engine::ComponentRegistry::Register<LevelFileWatch>("LevelFileWatch"); }

}  // namespace Moldwork
