// Registers every component type and asset loader of the engine and the game, in one place, so
// templates can name them. Called once by main() before the first scene loads.
#pragma once

namespace gumlab {
void RegisterEverything();
// Levels in the main scene's level list (content Data/LevelMasterData); 0 when it cannot be read.
int ShippedLevelCount();
// Where the main scene starts: level `index`, storing progress only when `storeProgress`.
void StartAtLevel(int index, bool storeProgress);
}  // namespace gumlab
