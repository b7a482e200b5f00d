// JSON to text for every writer of the game: saves, preferences, reports, log and error texts.
//
// nlohmann's dump() throws on a string that is not valid UTF-8, and such strings reach us from
// outside (a byte >= 0x80 in a hand-edited prefs.json or level file, quoted into a log message
// that a report then carries). A writer must never abort over that: invalid bytes become U+FFFD.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace engine {

template <class J>
std::string JsonText(const J& j, int indent = -1) {
  return j.dump(indent, ' ', false, J::error_handler_t::replace);
}

}  // namespace engine
