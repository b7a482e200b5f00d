/*
 * Keeps callbacks in a function-local map, so registering during static initialisation works;
 * Value runs the callback afresh at each call, and an empty one gives null.
 */
#include "engine/core/report.h"

#include <map>

namespace engine {

namespace {
std::map<std::string, RunReport::Provider>& P() {
  static std::map<std::string, RunReport::Provider> p;
  return p;
}
}  // namespace

void RunReport::Provide(const std::string& key, Provider p) { P()[key] = std::move(p); }
nlohmann::ordered_json RunReport::Value(const std::string& key) {
  auto it = P().find(key);
  if (it == P().end() || !it->second) return nullptr;
  return it->second();
}

}  // namespace engine
