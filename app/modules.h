// Registers every component type and asset loader of the engine and the game, in one place, so
// templates can name them. Called once by main() before the first scene loads.
#pragma once

namespace gumlab {
void RegisterEverything();
}
