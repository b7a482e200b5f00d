// Registers every component type and asset loader of the engine and the game, in one place, so
// templates can name them. Called once by main() before the first scene loads.
#pragma once

namespace gumlab {
void RegisterEverything();
// Particle collisions ray-test the current world's physics, triggers ignored (particles pass
// through trigger volumes). Rendering knows nothing of physics, so this wiring lives here;
// RegisterEverything calls it.
void CollideParticlesWithPhysics();
// Levels in the main scene's level list (content Data/LevelMasterData); 0 when it cannot be read.
int ShippedLevelCount();
// Where the main scene starts: level `index`, storing progress only when `storeProgress`.
void StartAtLevel(int index, bool storeProgress);
// Start with kumite stage `entry` before that level, storing no progress.
void StartWithKumite(int entry);
}  // namespace gumlab
