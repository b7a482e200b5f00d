// The run report: one JSON object the app writes at exit (--report FILE).
//
// Modules provide fields by name without the writer knowing them: the app's module wiring
// provides "currentLevelIndex", "levelsStarted" and "levelsCompleted" from the game's run
// statistics, the links library's registration "liveLinks". A field nobody provides is written
// as null, so a report's shape never depends on what is built in.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class RunReport {
 public:
  using Provider = std::function<nlohmann::ordered_json()>;
  // Replaces an earlier provider of the same key.
  static void Provide(const std::string& key, Provider p);
  // The value of one key (null when nobody provides it).
  static nlohmann::ordered_json Value(const std::string& key);
};

}  // namespace engine
