// Text forms of vectors and rotations for the playable build's logs, and the two calls a
// playable advertisement makes to its runtime.
//
// Decisions:
// - A component's format is a format spec as fmt reads it (".2f", "8.3f"; empty for the
//   shortest form), applied to each component.
// - EndGame reports the end to the runtime once per run, however often it is called; the
//   install request goes out every time.
#pragma once

#include <string>

#include "engine/core/math.h"

class PlayableSupport {
 public:
  static std::string ToString(const engine::Vec2& v, const std::string& format = "");
  static std::string ToString(const engine::Vec3& v, const std::string& format = "");
  static std::string ToString(const engine::Quat& q, const std::string& format = "");
};

class PlayableRuntimeUtils {
 public:
  // Asks the playable runtime to open the full game's install page.
  static void InstallGame();
  // The install request, then (only the first time in a run) "the game has ended".
  static void EndGame();
  static bool HasEnded() { return ended_; }
  // A new run in the same process (tests) may report its end again.
  static void ResetRun() { ended_ = false; }

 private:
  static inline bool ended_ = false;
};
