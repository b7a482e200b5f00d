// Registers every component type and asset loader of the engine and the game, in one place, so
// templates can name them. Called once by main() before the first scene loads.
#pragma once

namespace gumlab {
void RegisterEverything();
// Particle collisions ray-test the current world's physics, triggers ignored (particles pass
// through trigger volumes). Rendering knows nothing of physics, so this wiring lives here;
// RegisterEverything calls it.
void CollideParticlesWithPhysics();
}  // namespace gumlab
