// The run report: one JSON object the app writes at exit (--report FILE).
//
// Modules provide fields by name without the app knowing them: the game core provides
// "currentLevelIndex", "levelsStarted", "levelsCompleted", the link manager "liveLinks". A field
// nobody provides is written as null, so a report's shape never depends on what is built in.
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
  static void Withdraw(const std::string& key);
  // The value of one key (null when nobody provides it).
  static nlohmann::ordered_json Value(const std::string& key);
};

}  // namespace engine
