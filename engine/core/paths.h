// Folders the game writes to. Decided once at start (app) and read everywhere.
//
// data:   saves, preferences, analytics lines, the log file. Default: SDL pref path
//         ($XDG_DATA_HOME/gumlab/); --data-dir overrides it.
// config: settings.json ($XDG_CONFIG_HOME/gumlab/ or ~/.config/gumlab/).
// cache:  $XDG_CACHE_HOME/gumlab/.
// content: the read-only content/ folder (GUMLAB_CONTENT env, else the installed share/gumlab
//         beside the executable's bin/, else content/ next to or above the executable, else the
//         source tree's content/ as compiled in).
#pragma once

#include <string>

namespace engine {

struct Paths {
  static std::string data();
  static std::string config();
  static std::string cache();
  static std::string content();
  static void SetData(std::string dir);
  static void SetConfig(std::string dir);
  static void SetCache(std::string dir);
  static void SetContent(std::string dir);
  // Joins with '/', creating nothing.
  static std::string Join(const std::string& a, const std::string& b);
  // mkdir -p; returns false on failure.
  static bool EnsureDir(const std::string& dir);
};

}  // namespace engine
