/*
 * Holds one process-wide set of run numbers and refreshes its level index on reading.
 */
#include "game/core/run_stats.h"

#include "game/core/main_system.h"

namespace Moldwork {

RunStats& detail::MutableRunStats() {
  static RunStats stats;
  return stats;
}

const RunStats& GetRunStats() {
  RunStats& s = detail::MutableRunStats();
  // With no main system alive, the last index stored stays.
  if (MainSystem* m = MainSystem::Singleton()) s.currentLevelIndex = m->CurrentLevelIndex;
  return s;
}

void ResetRunStats() { detail::MutableRunStats() = RunStats{}; }

}  // namespace Moldwork
