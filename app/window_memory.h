// The window's size and full-screen state, remembered across starts in the preferences store.
//
// Decisions:
// - Kept in the preferences ("WindowWidth", "WindowHeight", "WindowFullscreen"), next to the
//   player's other choices, and written when the run ends.
// - The size stored is the windowed size, also when the run ends full screen, so leaving full
//   screen at the next start gives the player's own window back.
// - The command line wins: --size replaces the stored size and --fullscreen turns full screen on
//   for that run. Headless runs neither read nor write it (their size is the test's choice).
// - A stored size outside what --size accepts (a hand-edited store) is ignored.
#pragma once

#include "app/options.h"

namespace engine {
class Platform;
}

namespace gumlab {

void ApplyRememberedWindow(Options& o);
void RememberWindow(const engine::Platform& p);

}  // namespace gumlab
