// CPU particle systems: emission, shapes, simple over-lifetime modules, collisions, billboards.
//
// Decisions:
// - Particles are simulated in the physics phase, once per fixed step with the step's scaled
//   time, right after the physics step: so collision ray tests see this step's bodies and
//   OnParticleCollision reaches behaviours with the contact, trigger and joint-break events,
//   in a deterministic order (systems in the order they were enabled, others in first-hit order).
// - A stopped system stops emitting; its live particles keep going (Stop with
//   StopEmittingAndClear or Clear removes them). Emit(n) works whether or not it plays.
// - "withChildren" covers the particle systems on active descendants.
// - Randomness is the system's own xorshift stream seeded by randomSeed (0 = a per-system
//   counter), so runs are repeatable.
// - Collision ray tests go through a hook: RenderSystem::SetParticleRayTest (per world), else
//   ParticleSystem::SetRayTest (process-wide); with neither, particles pass through everything.
//   Rendering does not link physics: whoever puts the two in one world (the app, a test)
//   installs a ray test against it. The segment from the old to the new position, lengthened by the
//   particle's radius, is tested with the layer mask; a hit reflects the velocity (bounce),
//   slows it (dampen), takes lifetime (lifetimeLoss) and is recorded per hit object for
//   GetCollisionEvents. OnParticleCollision(other) goes to the system's object and, with the
//   system's object as argument, to the object hit.
// - The default shape is a cone in the emitter's XY plane opening along +Z, as content expects.
// - Rendering: camera-facing billboards drawn instanced (one draw per system).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace engine {

enum class SimulationSpace { Local, World };
enum class ParticleShapeType { None, Sphere, Hemisphere, Cone, Box, Circle, Mesh };
enum class MeshShapeType { Vertex, Edge, Triangle };
enum class ParticleStopBehavior { StopEmittingAndClear, StopEmitting };

struct MinMax {
  float min = 0, max = 0;
  MinMax() = default;
  MinMax(float v) : min(v), max(v) {}
  MinMax(float a, float b) : min(a), max(b) {}
  float constant() const { return max; }
  void Serialize(Archive& ar);
};

struct ParticleMainModule {
  float duration = 5.f;
  bool loop = true;
  float startDelay = 0.f;
  MinMax startLifetime{5.f};
  MinMax startSpeed{5.f};
  MinMax startSize{1.f};
  MinMax startRotation{0.f};  // degrees
  Color startColor = colors::white;
  Color startColor2 = colors::white;  // random between the two when different
  float gravityModifier = 0.f;
  SimulationSpace simulationSpace = SimulationSpace::Local;
  float simulationSpeed = 1.f;
  bool playOnAwake = true;
  int maxParticles = 1000;
  void Serialize(Archive& ar);
};

struct ParticleBurst {
  float time = 0;
  int count = 30;
  int cycles = 1;
  float interval = 0.01f;
  void Serialize(Archive& ar);
};

struct ParticleEmissionModule {
  bool enabled = true;
  float rateOverTime = 10.f;
  std::vector<ParticleBurst> bursts;
  void Serialize(Archive& ar);
};

struct ParticleShapeModule {
  bool enabled = true;
  ParticleShapeType shapeType = ParticleShapeType::Cone;
  float radius = 1.f;
  float radiusThickness = 1.f;  // 0: surface only, 1: whole volume
  float angle = 25.f;           // cone half angle, degrees
  float arc = 360.f;
  Vec3 position{0, 0, 0};
  Vec3 rotation{0, 0, 0};  // euler degrees
  Vec3 scale{1, 1, 1};
  std::shared_ptr<Mesh> mesh;
  MeshShapeType meshShapeType = MeshShapeType::Triangle;
  float randomDirectionAmount = 0.f;
  void Serialize(Archive& ar);
};

struct ParticleColorOverLifetime {
  bool enabled = false;
  Color start = colors::white, end{1, 1, 1, 0};
  void Serialize(Archive& ar);
};

struct ParticleSizeOverLifetime {
  bool enabled = false;
  float start = 1.f, end = 0.f;
  void Serialize(Archive& ar);
};

struct ParticleCollisionModule {
  bool enabled = false;
  uint32_t collidesWith = 0xffffffffu;
  float dampen = 0.f;        // fraction of speed lost per hit
  float bounce = 1.f;        // fraction of the normal speed kept
  float lifetimeLoss = 0.f;  // fraction of start lifetime lost per hit
  float minKillSpeed = 0.f;
  float radiusScale = 1.f;
  bool sendCollisionMessages = true;
  void Serialize(Archive& ar);
};

struct Particle {
  Vec3 position{0, 0, 0};
  Vec3 velocity{0, 0, 0};
  float startLifetime = 1.f;
  float remainingLifetime = 1.f;
  float startSize = 1.f;
  float rotation = 0.f;  // degrees
  Color startColor = colors::white;
  uint32_t randomSeed = 0;
};

struct ParticleCollisionEvent {
  Vec3 intersection{0, 0, 0};
  Vec3 normal{0, 0, 0};
  Vec3 velocity{0, 0, 0};  // before the bounce
  Ref<Component> colliderComponent;
};

struct ParticleRayHit {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 1, 0};
  float distance = 0;
  GameObject* object = nullptr;
  Component* collider = nullptr;
};
// Casts `ray` (unit direction) up to maxDistance against the layers in mask; true on a hit.
using ParticleRayTest = std::function<bool(const Ray& ray, float maxDistance, uint32_t mask, ParticleRayHit& hit)>;

class ParticleSystem : public Renderer {
 public:
  ParticleSystem();
  ~ParticleSystem() override;

  ParticleMainModule main;
  ParticleEmissionModule emission;
  ParticleShapeModule shape;
  ParticleColorOverLifetime colorOverLifetime;
  ParticleSizeOverLifetime sizeOverLifetime;
  ParticleCollisionModule collision;
  uint32_t randomSeed = 0;

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, ParticleStopBehavior b = ParticleStopBehavior::StopEmitting);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  void Emit(int count);
  // Advances by t seconds now (tests, prewarm).
  void Simulate(float t, bool withChildren = true, bool restart = false);

  bool isPlaying() const { return playing_ && !paused_; }
  bool isEmitting() const { return playing_ && !paused_ && !stopped_; }
  bool isStopped() const { return !playing_; }
  bool isPaused() const { return paused_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  float time() const { return time_; }
  bool IsAlive(bool withChildren = true) const;
  const std::vector<Particle>& particles() const { return particles_; }
  void SetParticles(std::vector<Particle> p) { particles_ = std::move(p); }

  // Collision records of the last step with `other` (its object). Returns how many.
  int GetCollisionEvents(GameObject* other, std::vector<ParticleCollisionEvent>& out) const;

  // The process-wide ray test, used by worlds whose render system has none of its own. The app
  // installs one against the current world's physics.
  static void SetRayTest(ParticleRayTest fn);
  static const ParticleRayTest& rayTest();

  Bounds bounds() const override;
  void Collect(DrawList& out, const CameraState& cam) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "ParticleSystem"; }

  // Internal: one simulation step of dt scaled seconds; collisions are recorded, and
  // DispatchCollisions sends the messages.
  void Step(float dt);
  void DispatchCollisions();

 private:
  void EmitOne();
  void ChildSystems(std::vector<ParticleSystem*>& out) const;
  float Rand01();
  float Range(const MinMax& m) { return m.min + (m.max - m.min) * Rand01(); }
  void ShapeSample(Vec3& pos, Vec3& dir);
  Mat4 EmitterMatrix() const;

  std::vector<Particle> particles_;
  bool playing_ = false, stopped_ = false, paused_ = false;
  float time_ = 0.f;
  float emitAccumulator_ = 0.f;
  float delayLeft_ = 0.f;
  std::vector<int> burstCyclesDone_;
  uint32_t rng_ = 0;
  struct HitRecord {
    Ref<GameObject> other;
    std::vector<ParticleCollisionEvent> events;
  };
  std::vector<HitRecord> hits_;
  struct Gpu;
  std::unique_ptr<Gpu> gpu_;
  std::vector<float> instanceScratch_;
};

}  // namespace engine
