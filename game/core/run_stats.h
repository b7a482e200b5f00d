// What the app's run report reads about the game's progress.
//
// currentLevelIndex is the main system's CurrentLevelIndex (unwrapped); levelsStarted counts
// game starts (every level Init, restarts included); levelsCompleted counts level ends that were
// reported to the services (levelIndexDiff >= 1: conditions met, a kumite countdown, or the
// developer's right arrow); kumiteDefeated counts the enemies beaten in kumite levels (each one
// the HUD's defeat counter counts).
#pragma once

namespace Moldwork {

struct RunStats {
  int currentLevelIndex = 0;
  int levelsStarted = 0;
  int levelsCompleted = 0;
  int kumiteDefeated = 0;
};

// The numbers as of now (the current level index read from the live main system, if any).
const RunStats& GetRunStats();
void ResetRunStats();

namespace detail {
RunStats& MutableRunStats();
}

}  // namespace Moldwork
