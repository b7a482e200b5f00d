/*
 * Simulates particles on the CPU and draws them as instanced quads. Step drives a system: it uses
 * up the start delay, turns the rate and bursts into EmitOne calls, then moves, collides and
 * compacts particles_. EmitOne gets its start point and direction from ShapeSample, and both draw
 * from the single rng_ stream, so the order of draws decides the outcome. Contacts stay in hits_
 * for DispatchCollisions and GetCollisionEvents until the next Step or a Clear empties them.
 * Collect turns the live particles into an instance buffer once per frame.
 */
#include "engine/render/particle_system.h"

#include <cmath>
#include <cstring>

#include "engine/assets/archive.h"
#include "engine/core/world.h"
#include "engine/render/gl_context.h"
#include "engine/render/internal/draw.h"
#include "engine/render/material.h"
#include "engine/render/render_system.h"

namespace engine {

namespace {
// Shared by the systems that have no randomSeed. Each such Awake advances it, so the seed a system
// gets depends on the order in which systems wake.
uint32_t gSeedCounter = 0x9E3779B9u;
// A function-local static is built on first use, so a ray test can be installed before this file's
// globals would be ready.
ParticleRayTest& GlobalRayTest() {
  static ParticleRayTest f;
  return f;
}
constexpr float kPi = 3.14159265f;

// Accepts a number (constant) or {"min": a, "max": b}.
void MinMaxField(Archive& ar, const char* name, MinMax& m) {
  if (ar.reading()) {
    ar.Known(name);
    auto it = ar.node().find(name);
    if (it == ar.node().end()) return;
    // A bare number sets both ends: 3 becomes {3, 3}, and Range then yields 3 for every draw. A
    // missing key returned above and leaves the default in place.
    if (it->is_number()) {
      float v = it->get<float>();
      m = MinMax(v);
      return;
    }
  }
  ar.Field(name, m);
  // The schema has to list both forms, because the reading branch above takes a plain number as
  // well as the object.
  ar.FieldSchema(name, [] {
    return Json{{"anyOf", Json::array({Archive::SchemaOf<float>(), Archive::SchemaOf<MinMax>()})}};
  });
}
}  // namespace

void MinMax::Serialize(Archive& ar) {
  ar.Field("min", min);
  ar.Field("max", max);
}

void ParticleMainModule::Serialize(Archive& ar) {
  ar.Field("duration", duration);
  ar.Field("loop", loop);
  ar.Field("startDelay", startDelay);
  MinMaxField(ar, "startLifetime", startLifetime);
  MinMaxField(ar, "startSpeed", startSpeed);
  MinMaxField(ar, "startSize", startSize);
  MinMaxField(ar, "startRotation", startRotation);
  ar.Field("startColor", startColor);
  // Content that gives just startColor must get a single colour. Without this line startColor2
  // would stay white and particles would be tinted at random between the two. It has to run after
  // startColor is read.
  if (ar.reading() && !ar.node().contains("startColor2")) startColor2 = startColor;
  ar.Field("startColor2", startColor2);
  ar.Field("gravityModifier", gravityModifier);
  ar.EnumField("simulationSpace", simulationSpace, {"Local", "World"});
  ar.Field("simulationSpeed", simulationSpeed);
  ar.Field("playOnAwake", playOnAwake);
  ar.Field("maxParticles", maxParticles);
}

void ParticleBurst::Serialize(Archive& ar) {
  ar.Field("time", time);
  ar.Field("count", count);
  ar.Field("cycles", cycles);
  ar.Field("interval", interval);
}

void ParticleEmissionModule::Serialize(Archive& ar) {
  ar.Field("enabled", enabled);
  ar.Field("rateOverTime", rateOverTime);
  ar.Field("bursts", bursts);
}

void ParticleShapeModule::Serialize(Archive& ar) {
  ar.Field("enabled", enabled);
  // The names stand in the order of the enumerators in the header; a new shape has to be added at
  // the same place in both.
  ar.EnumField("shapeType", shapeType, {"None", "Sphere", "Hemisphere", "Cone", "Box", "Circle", "Mesh"});
  ar.Field("radius", radius);
  ar.Field("radiusThickness", radiusThickness);
  ar.Field("angle", angle);
  ar.Field("arc", arc);
  ar.Field("position", position);
  ar.Field("rotation", rotation);
  ar.Field("scale", scale);
  ar.Field("mesh", mesh);
  ar.EnumField("meshShapeType", meshShapeType, {"Vertex", "Edge", "Triangle"});
  ar.Field("randomDirectionAmount", randomDirectionAmount);
}

void ParticleColorOverLifetime::Serialize(Archive& ar) {
  ar.Field("enabled", enabled);
  ar.Field("start", start);
  ar.Field("end", end);
}

void ParticleSizeOverLifetime::Serialize(Archive& ar) {
  ar.Field("enabled", enabled);
  ar.Field("start", start);
  ar.Field("end", end);
}

void ParticleCollisionModule::Serialize(Archive& ar) {
  ar.Field("enabled", enabled);
  ar.Field("collidesWith", collidesWith);
  ar.Field("dampen", dampen);
  ar.Field("bounce", bounce);
  ar.Field("lifetimeLoss", lifetimeLoss);
  ar.Field("minKillSpeed", minKillSpeed);
  ar.Field("radiusScale", radiusScale);
  ar.Field("sendCollisionMessages", sendCollisionMessages);
}

// GL names are valid for one context generation, so gen records the one they were made in.
// uploadedFrame and uploadedCount let several cameras of a frame share one upload.
struct ParticleSystem::Gpu {
  GLuint vao = 0, corners = 0, instances = 0;
  uint32_t gen = 0;
  uint64_t uploadedFrame = 0;
  int uploadedCount = 0;
  ~Gpu() {
    gl::DeleteVertexArray(vao, gen);
    gl::DeleteBuffer(corners, gen);
    gl::DeleteBuffer(instances, gen);
  }
};

ParticleSystem::ParticleSystem() {
  shadowCastingMode = ShadowCastingMode::Off;
  receiveShadows = false;
}
// Defaulted here rather than in the header because deleting gpu_ needs the complete Gpu type.
ParticleSystem::~ParticleSystem() = default;

// Step keeps a pointer to the installed function while it moves particles, so the test must not be
// replaced from inside a ray test.
void ParticleSystem::SetRayTest(ParticleRayTest fn) { GlobalRayTest() = std::move(fn); }
const ParticleRayTest& ParticleSystem::rayTest() { return GlobalRayTest(); }

// The shifts map zero to zero forever, so a zero state is replaced by a fixed nonzero one before
// they run.
float ParticleSystem::Rand01() {
  // xorshift32
  uint32_t x = rng_ ? rng_ : 0x1234567u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  rng_ = x;
  // The top 24 bits are what a float holds exactly. The largest result is 16777215/16777216, so
  // the value is at least 0 and stays below 1.
  return float(x >> 8) / float(1u << 24);
}

// EmitOne also calls this when rng_ is still zero, so emitting works before the component has been
// woken. With a nonzero randomSeed, a second call restarts the same stream.
void ParticleSystem::Awake() {
  rng_ = randomSeed ? randomSeed : (gSeedCounter = gSeedCounter * 1664525u + 1013904223u);
}

void ParticleSystem::OnEnable() {
  Renderer::OnEnable();
  world()->Service<RenderSystem>().AddParticles(this);
  // Children are left out because each system starts itself from its own playOnAwake. The playing_
  // test lets a system that was disabled midway carry on instead of starting over.
  if (main.playOnAwake && !playing_) Play(false);
}

void ParticleSystem::OnDisable() {
  Renderer::OnDisable();
  // The render system may be absent by now; FindService allows for that, and there is then no list
  // to leave.
  if (auto* rs = world()->FindService<RenderSystem>()) rs->RemoveParticles(this);
}

void ParticleSystem::ChildSystems(std::vector<ParticleSystem*>& out) const {
  out.clear();
  gameObject()->GetComponentsInChildren(out, false);
  // The search can miss this system, for example when its object is inactive. Adding it means the
  // callers act on at least the system they were called on.
  if (std::find(out.begin(), out.end(), this) == out.end()) out.insert(out.begin(), const_cast<ParticleSystem*>(this));
}

// A paused system just resumes with its clock intact, and one that is still emitting is left
// alone. Any other, including a stopped one whose particles are still alive, restarts its clock,
// delay and bursts and keeps those particles.
void ParticleSystem::Play(bool withChildren) {
  std::vector<ParticleSystem*> list;
  if (withChildren)
    ChildSystems(list);
  else
    list = {this};
  for (auto* p : list) {
    if (p->paused_) {
      p->paused_ = false;
      continue;
    }
    if (p->playing_ && !p->stopped_) continue;
    p->playing_ = true;
    p->stopped_ = false;
    p->time_ = 0;
    p->emitAccumulator_ = 0;
    p->delayLeft_ = p->main.startDelay;
    p->burstCyclesDone_.assign(p->emission.bursts.size(), 0);
  }
}

// With StopEmitting, playing_ stays true while particles remain, and Step clears it when the last
// one dies. The pause is lifted too, since a paused system would never let them finish.
void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior b) {
  std::vector<ParticleSystem*> list;
  if (withChildren)
    ChildSystems(list);
  else
    list = {this};
  for (auto* p : list) {
    p->stopped_ = true;
    p->paused_ = false;
    if (b == ParticleStopBehavior::StopEmittingAndClear) {
      p->particles_.clear();
      p->playing_ = false;
    }
    if (p->particles_.empty()) p->playing_ = false;
  }
}

void ParticleSystem::Pause(bool withChildren) {
  std::vector<ParticleSystem*> list;
  if (withChildren)
    ChildSystems(list);
  else
    list = {this};
  // An idle system must not be marked as paused: the next Play would take its resume branch and
  // clear the flag without starting anything.
  for (auto* p : list)
    if (p->playing_) p->paused_ = true;
}

void ParticleSystem::Clear(bool withChildren) {
  std::vector<ParticleSystem*> list;
  if (withChildren)
    ChildSystems(list);
  else
    list = {this};
  for (auto* p : list) {
    p->particles_.clear();
    p->hits_.clear();
    // A stopped system was only waiting for its particles to die, so clearing them ends it. One
    // that still emits goes on.
    if (p->stopped_) p->playing_ = false;
  }
}

// A system in its start delay counts as alive, because isEmitting is already true. A paused one
// without particles does not. Its own state is tested first, which often saves the walk through
// the children.
bool ParticleSystem::IsAlive(bool withChildren) const {
  if (!particles_.empty() || isEmitting()) return true;
  if (!withChildren) return false;
  // Asked of every system every frame: the list's storage is kept (nothing it calls asks again).
  static thread_local std::vector<ParticleSystem*> list;
  ChildSystems(list);
  for (auto* p : list)
    if (!p->particles_.empty() || p->isEmitting()) return true;
  return false;
}

// Particles beyond maxParticles are dropped silently by EmitOne, and a zero or negative count does
// nothing.
void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne();
}

Mat4 ParticleSystem::EmitterMatrix() const {
  Mat4 shapeM = shape.enabled ? TRS(shape.position, Euler(shape.rotation), shape.scale) : Mat4(1.f);
  return transform()->localToWorldMatrix() * shapeM;
}

// Results are in the shape's own space; EmitOne applies the shape's position, rotation and scale.
// The origin and +Z set first remain for a disabled shape, for None and for a mesh without
// vertices.
void ParticleSystem::ShapeSample(Vec3& pos, Vec3& dir) {
  pos = Vec3(0);
  dir = Vec3(0, 0, 1);
  if (!shape.enabled) return;
  auto randomUnit = [&] {
    // A uniform z with a uniform angle covers the sphere evenly, whereas two uniform angles would
    // crowd the poles. The max keeps rounding from putting a negative number under the root.
    float z = Rand01() * 2.f - 1.f, a = Rand01() * 2.f * kPi, r = std::sqrt(std::max(0.f, 1.f - z * z));
    return Vec3(r * std::cos(a), r * std::sin(a), z);
  };
  auto radial = [&](float power) {
    // Fraction of the radius for a uniform fill of the shell [1 - thickness, 1].
    float inner = std::clamp(1.f - shape.radiusThickness, 0.f, 1.f);
    float u = Rand01();
    // Inverts the share of volume (power 3) or area (power 2) inside a radius. With power 2,
    // thickness 1 and u = 0.25 the result is 0.5, as half the radius holds a quarter of the disc.
    // Thickness 0 makes lo 1, so the result is 1, the surface.
    float lo = std::pow(inner, power);
    return std::pow(lo + (1.f - lo) * u, 1.f / power);
  };
  switch (shape.shapeType) {
    case ParticleShapeType::None:
      break;
    case ParticleShapeType::Sphere:
    case ParticleShapeType::Hemisphere: {
      Vec3 d = randomUnit();
      // Folding the lower half up keeps the directions evenly spread over the +Z side.
      if (shape.shapeType == ParticleShapeType::Hemisphere) d.z = std::abs(d.z);
      pos = d * shape.radius * radial(3.f);
      dir = d;
      break;
    }
    case ParticleShapeType::Cone:
    case ParticleShapeType::Circle: {
      float arc = std::clamp(shape.arc, 0.f, 360.f) * kDeg2Rad;
      // The arc starts at +X and turns towards +Y, so 90 fills that one quarter. Spheres ignore
      // it.
      float phi = Rand01() * arc;
      float f = radial(2.f);
      Vec2 c(std::cos(phi), std::sin(phi));
      pos = Vec3(c * (shape.radius * f), 0.f);
      if (shape.shapeType == ParticleShapeType::Circle) {
        dir = Vec3(c, 0.f);
      } else {
        // The spray opens with the radius: at the rim it leaves at the full cone angle.
        float a = shape.angle * kDeg2Rad * (shape.radius > 0 ? f : Rand01());
        // With angle 25, a particle born halfway to the rim (f = 0.5) leaves at 12.5 degrees from
        // +Z. At radius 0 a fresh random number replaces f, so a point emitter fills the cone
        // whatever radiusThickness says.
        dir = Vec3(c * std::sin(a), std::cos(a));
      }
      break;
    }
    case ParticleShapeType::Box:
      // A unit cube around the origin; its real size comes from shape.scale, and radius is not
      // used.
      pos = Vec3(Rand01() - 0.5f, Rand01() - 0.5f, Rand01() - 0.5f);
      dir = Vec3(0, 0, 1);
      break;
    case ParticleShapeType::Mesh: {
      const Mesh* m = shape.mesh.get();
      if (!m || m->vertices.empty()) break;
      auto tris = m->triangles();
      // Meshes with missing or too few normals fall back to +Z instead of reading past the array.
      auto normalAt = [&](uint32_t i) { return i < m->normals.size() ? m->normals[i] : Vec3(0, 0, 1); };
      // A mesh without one full triangle is sampled by vertex, whichever mode is set.
      if (shape.meshShapeType == MeshShapeType::Vertex || tris.size() < 3) {
        uint32_t i = std::min<uint32_t>(uint32_t(Rand01() * m->vertices.size()), uint32_t(m->vertices.size() - 1));
        pos = m->vertices[i];
        dir = normalAt(i);
        break;
      }
      size_t triCount = tris.size() / 3;
      // Area-weighted triangle choice: the surface is covered evenly.
      std::vector<float> cum(triCount);
      float total = 0;
      for (size_t t = 0; t < triCount; ++t) {
        const Vec3 &a = m->vertices[tris[t * 3]], &b = m->vertices[tris[t * 3 + 1]], &c = m->vertices[tris[t * 3 + 2]];
        total += 0.5f * glm::length(glm::cross(b - a, c - a));
        cum[t] = total;
      }
      float pick = Rand01() * total;
      size_t t = std::lower_bound(cum.begin(), cum.end(), pick) - cum.begin();
      t = std::min(t, triCount - 1);
      uint32_t ia = tris[t * 3], ib = tris[t * 3 + 1], ic = tris[t * 3 + 2];
      const Vec3 &a = m->vertices[ia], &b = m->vertices[ib], &c = m->vertices[ic];
      if (shape.meshShapeType == MeshShapeType::Edge) {
        // The triangle was chosen by area, but its three sides are equally likely whatever their
        // length.
        int e = std::min(int(Rand01() * 3), 2);
        const Vec3& p0 = e == 0 ? a : e == 1 ? b : c;
        const Vec3& p1 = e == 0 ? b : e == 1 ? c : a;
        pos = p0 + (p1 - p0) * Rand01();
      } else {
        float u = Rand01(), v = Rand01();
        // u and v fill a square, and the half beyond the diagonal would fall outside the triangle.
        // Mirroring brings it back evenly: (0.8, 0.6) becomes (0.2, 0.4).
        if (u + v > 1) u = 1 - u, v = 1 - v;
        pos = a + (b - a) * u + (c - a) * v;
      }
      dir = Normalized(normalAt(ia) + normalAt(ib) + normalAt(ic));
      // Opposed vertex normals can cancel out; the face normal, taken from the winding order, then
      // stands in.
      if (glm::length(dir) < 1e-5f) dir = Normalized(glm::cross(b - a, c - a));
      break;
    }
  }
  // An amount of 0 keeps the shape's direction and draws no numbers; 1 replaces it with a fully
  // random one.
  if (shape.randomDirectionAmount > 0)
    dir = Normalized(glm::mix(dir, randomUnit(), Clamp01(shape.randomDirectionAmount)));
}

void ParticleSystem::EmitOne() {
  if (int(particles_.size()) >= main.maxParticles) return;
  // A system that emits once emits again (a burst per break, per hit): its list takes its full
  // size at the first particle instead of growing burst by burst.
  if (particles_.capacity() == 0) particles_.reserve(static_cast<size_t>(std::clamp(main.maxParticles, 1, 1024)));
  if (!rng_) Awake();
  Vec3 pos, dir;
  ShapeSample(pos, dir);
  Mat4 shapeM = shape.enabled ? TRS(shape.position, Euler(shape.rotation), shape.scale) : Mat4(1.f);
  Vec3 lp = Vec3(shapeM * Vec4(pos, 1.f));
  // Mat3 leaves out the translation, and normalizing takes out the scale, so a stretched shape
  // bends directions without changing the start speed.
  Vec3 ld = Normalized(Mat3(shapeM) * dir);
  Particle p;
  // Range draws a number even when min equals max, so turning a constant into a range does not
  // shift later draws. Changing the order of the draws below would alter every seeded effect.
  float speed = Range(main.startSpeed);
  // World particles are placed once, at birth, and do not follow the emitter afterwards. Local
  // ones are stored relative to it and move along.
  if (main.simulationSpace == SimulationSpace::World) {
    const Mat4& m = transform()->localToWorldMatrix();
    p.position = Vec3(m * Vec4(lp, 1.f));
    p.velocity = Normalized(Mat3(m) * ld) * speed;
  } else {
    p.position = lp;
    p.velocity = ld * speed;
  }
  // The floor keeps startLifetime above zero, because Collect divides by it to get the age.
  p.startLifetime = std::max(1e-4f, Range(main.startLifetime));
  p.remainingLifetime = p.startLifetime;
  p.startSize = Range(main.startSize);
  p.rotation = Range(main.startRotation);
  p.startColor = Color::Lerp(main.startColor, main.startColor2, Rand01());
  // Rand01 gives multiples of 1/2^24, so the product is a whole number up to 16777215 and the cast
  // loses nothing.
  p.randomSeed = uint32_t(Rand01() * 16777216.f);
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
  std::vector<ParticleSystem*> list;
  if (withChildren)
    ChildSystems(list);
  else
    list = {this};
  for (auto* p : list) {
    if (restart) {
      p->particles_.clear();
      // Play leaves a running system as it is, so playing_ is cleared first to make it reset the
      // clock and bursts.
      p->playing_ = false;
      p->Play(false);
    }
    const float step = 1.f / 60.f;
    float left = t;
    // Cuts t into steps of at most 1/60 s: 0.04 gives two full steps and one of about 0.0067. The
    // threshold stops float leftovers from causing one more tiny step. Collision messages are not
    // sent from here.
    while (left > 1e-6f) {
      float dt = std::min(step, left);
      p->Step(dt);
      left -= dt;
    }
  }
}

void ParticleSystem::Step(float dt) {
  // Runs before the pause test, so a paused system does not report the contacts of an earlier step
  // again.
  hits_.clear();
  if (paused_ || dt <= 0) return;
  dt *= main.simulationSpeed;
  // Emission.
  if (playing_ && !stopped_) {
    float dtEmit = dt;
    // Only the time beyond the delay counts for emission: 0.01 s of delay in a 0.02 s step leaves
    // 0.01 s. Particles already alive still move by the full dt below.
    if (delayLeft_ > 0) {
      float use = std::min(delayLeft_, dtEmit);
      delayLeft_ -= use;
      dtEmit -= use;
    }
    if (dtEmit > 0) {
      time_ += dtEmit;
      if (emission.enabled) {
        // The fraction carries over between steps. A rate of 10 adds about 0.167 per 1/60 s step,
        // so a particle appears roughly every sixth step; truncating without the carry would emit
        // none.
        emitAccumulator_ += emission.rateOverTime * dtEmit;
        int n = int(emitAccumulator_);
        emitAccumulator_ -= float(n);
        Emit(n);
        // The burst list may be edited while playing; the counters must match its size before they
        // are indexed, and they start again from zero.
        if (burstCyclesDone_.size() != emission.bursts.size()) burstCyclesDone_.assign(emission.bursts.size(), 0);
        for (size_t b = 0; b < emission.bursts.size(); ++b) {
          const ParticleBurst& bu = emission.bursts[b];
          while (bu.cycles <= 0 || burstCyclesDone_[b] < bu.cycles) {
            // Time 1 and interval 0.5 give 1, 1.5, 2 and so on, and the loop catches up on all
            // that are due. The floor on the interval makes the time advance, so unlimited cycles
            // with interval 0 still reach a break.
            float at = bu.time + burstCyclesDone_[b] * std::max(bu.interval, 1e-4f);
            // Repeats stop at the end of the duration, but the first firing is exempt, so a burst
            // set exactly at the end can still go off.
            if (at >= main.duration && burstCyclesDone_[b] > 0) break;
            if (at > time_) break;
            Emit(bu.count);
            ++burstCyclesDone_[b];
          }
        }
      }
      // A tolerance: sixty steps of 1/60 s add up to a hair under one second in floats.
      if (time_ >= main.duration - 1e-5f) {
        if (main.loop) {
          // Carries the overshoot into the next loop: with duration 5, a time of 5.01 becomes
          // 0.01. The tolerance is added before fmod so that a time just short of 5 wraps to 0
          // rather than staying near the end.
          time_ = std::max(0.f, std::fmod(time_ + 1e-5f, std::max(main.duration, 1e-4f)) - 1e-5f);
          burstCyclesDone_.assign(emission.bursts.size(), 0);
        } else {
          // Only emission ends here; playing_ holds until the last particle has died.
          stopped_ = true;
        }
      }
    }
  }
  // Motion, collisions, death.
  Vec3 gravity(0, -9.81f * main.gravityModifier, 0);
  bool local = main.simulationSpace == SimulationSpace::Local;
  Mat4 toWorld = transform()->localToWorldMatrix();
  Mat4 toLocal = local ? glm::inverse(toWorld) : Mat4(1.f);
  // Brings world-down gravity into the emitter's space, so local particles still fall straight
  // down when the emitter is rotated, and at the same world rate when it is scaled.
  if (local) gravity = Mat3(toLocal) * gravity;
  const ParticleRayTest* ray = nullptr;
  if (collision.enabled) {
    auto* rs = world() ? world()->FindService<RenderSystem>() : nullptr;
    const ParticleRayTest& f = rs ? rs->particleRayTest() : GlobalRayTest();
    if (f) ray = &f;
  }
  // Survivors are written back over the dead at index w, which never passes i, so order is kept
  // and no second list is needed.
  size_t w = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.remainingLifetime -= dt;
    if (p.remainingLifetime <= 0) continue;
    p.velocity += gravity * dt;
    Vec3 next = p.position + p.velocity * dt;
    if (ray) {
      Vec3 a = local ? Vec3(toWorld * Vec4(p.position, 1.f)) : p.position;
      Vec3 b = local ? Vec3(toWorld * Vec4(next, 1.f)) : next;
      Vec3 d = b - a;
      float len = glm::length(d);
      float radius = 0.5f * p.startSize * collision.radiusScale;
      ParticleRayHit hit;
      // A particle that hardly moves has no direction to cast along, and dividing by its length
      // would break the unit ray.
      if (len > 1e-6f && (*ray)(Ray{a, d / len}, len + radius, collision.collidesWith, hit)) {
        Vec3 vWorld = local ? Mat3(toWorld) * p.velocity : p.velocity;
        Vec3 n = Normalized(hit.normal);
        Vec3 vn = n * glm::dot(vWorld, n);
        Vec3 vt = vWorld - vn;
        // Splits the velocity along the normal. For (3, -4, 0) on a floor with bounce 0.5 and
        // dampen 0.1, the parts are (3, 0, 0) and (0, -4, 0), and the result is (2.7, 1.8, 0).
        Vec3 after = (vt - vn * collision.bounce) * (1.f - Clamp01(collision.dampen));
        // Sets the particle off the surface by its radius, or at least a hair, so the next cast
        // does not start on it.
        Vec3 at = hit.point + n * std::max(radius, 1e-4f);
        if (local) {
          p.velocity = Mat3(toLocal) * after;
          next = Vec3(toLocal * Vec4(at, 1.f));
        } else {
          p.velocity = after;
          next = at;
        }
        p.remainingLifetime -= p.startLifetime * collision.lifetimeLoss;
        // A hit without an object still bounces the particle but leaves no record. Recording comes
        // before the kill tests below, so a hit that ends the particle is reported too.
        if (hit.object) {
          ParticleCollisionEvent e;
          e.intersection = hit.point;
          e.normal = n;
          e.velocity = vWorld;
          e.colliderComponent.Reset(hit.collider);
          auto it =
              std::find_if(hits_.begin(), hits_.end(), [&](const HitRecord& h) { return h.other.get() == hit.object; });
          if (it == hits_.end()) {
            hits_.push_back({Ref<GameObject>(hit.object), {}});
            // push_back may move the storage, so the iterator is taken afresh.
            it = hits_.end() - 1;
          }
          it->events.push_back(e);
        }
        // Compares the world-space speed after the bounce; the default of 0 kills nothing, since
        // no length is below it.
        if (glm::length(after) < collision.minKillSpeed) p.remainingLifetime = 0;
        if (p.remainingLifetime <= 0) continue;
      }
    }
    p.position = next;
    particles_[w++] = p;
  }
  particles_.resize(w);
  if (stopped_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::DispatchCollisions() {
  if (hits_.empty() || !collision.sendCollisionMessages) return;
  auto hits = hits_;  // handlers may emit, clear or destroy
  Ref<GameObject> self(gameObject());
  for (auto& h : hits) {
    // Each handler may destroy either object, so both are tested again before every use.
    if (!h.other || !self) continue;
    GameObject* other = h.other.get();
    self->ForEachBehaviour([&](Behaviour& b) { b.OnParticleCollision(other); });
    // A system that hit its own object has had its message already and is not told twice.
    if (h.other && self && other != self.get())
      other->ForEachBehaviour([&](Behaviour& b) { b.OnParticleCollision(self.get()); });
  }
}

int ParticleSystem::GetCollisionEvents(GameObject* other, std::vector<ParticleCollisionEvent>& out) const {
  out.clear();
  for (auto& h : hits_)
    if (h.other.get() == other) out = h.events;
  return int(out.size());
}

Bounds ParticleSystem::bounds() const {
  bool local = main.simulationSpace == SimulationSpace::Local;
  const Mat4& m = transform()->localToWorldMatrix();
  if (particles_.empty()) return {transform()->position(), Vec3(0)};
  Vec3 first = local ? Vec3(m * Vec4(particles_[0].position, 1.f)) : particles_[0].position;
  // Starts from a particle, not the origin, which would otherwise stretch the box of a distant
  // system.
  Bounds b{first, Vec3(0)};
  float maxSize = 0;
  for (auto& p : particles_) {
    b.Encapsulate(local ? Vec3(m * Vec4(p.position, 1.f)) : p.position);
    maxSize = std::max(maxSize, p.startSize);
  }
  // Half the size would not cover a turned quad, whose corners lie about 0.71 of its size from the
  // centre.
  b.extents += Vec3(maxSize);
  return b;
}

void ParticleSystem::Collect(DrawList& out, const CameraState& cam) {
  const auto& mats = activeMaterials();
  if (particles_.empty() || mats.empty() || !mats[0]) return;
  Bounds wb = bounds();
  if (!cam.Visible(wb)) {
    ++out.culled;
    return;
  }
  if (!gpu_) gpu_ = std::make_unique<Gpu>();
  // After a context change the old names mean nothing, so they are zeroed without being deleted.
  // Resetting uploadedFrame forces a new upload into the new buffer.
  if (gpu_->vao && gpu_->gen != gl::Generation())
    gpu_->vao = gpu_->corners = gpu_->instances = 0, gpu_->uploadedFrame = 0;
  if (!gpu_->vao) {
    gpu_->gen = gl::Generation();
    glGenVertexArrays(1, &gpu_->vao);
    glGenBuffers(1, &gpu_->corners);
    glGenBuffers(1, &gpu_->instances);
    glBindVertexArray(gpu_->vao);
    float corners[] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f};
    glBindBuffer(GL_ARRAY_BUFFER, gpu_->corners);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    // The corners have no divisor and advance per vertex, while the attributes set through attr
    // advance once per particle.
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, gpu_->instances);
    const int stride = 12 * sizeof(float);
    auto attr = [&](int loc, int n, int off) {
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(intptr_t(off * sizeof(float))));
      glVertexAttribDivisor(loc, 1);
    };
    // Must match the 12 floats packed below: position at 0, colour at 3, then size, rotation in
    // radians and two zeros at 7.
    attr(0, 3, 0);
    attr(3, 4, 3);
    attr(6, 4, 7);
    glVertexAttrib3f(1, 0, 0, -1);
    glVertexAttrib2f(2, 0, 0);
    glVertexAttrib4f(4, 0, 0, 0, 0);
    glVertexAttrib4f(5, 1, 0, 0, 0);
    glBindVertexArray(0);
  }
  // The data is in world space and does not depend on the camera, so further cameras in the same
  // frame reuse it.
  if (gpu_->uploadedFrame != cam.frame) {
    bool local = main.simulationSpace == SimulationSpace::Local;
    const Mat4& m = transform()->localToWorldMatrix();
    // The cube root of the volume change gives one size factor for a round billboard: scale (2, 2,
    // 2) has determinant 8 and yields 2, and so does (1, 1, 8).
    float scale = local ? std::cbrt(std::abs(glm::determinant(Mat3(m)))) : 1.f;
    instanceScratch_.resize(particles_.size() * 12);
    for (size_t i = 0; i < particles_.size(); ++i) {
      const Particle& p = particles_[i];
      // Runs from 0 at birth to 1 at death and drives both over-lifetime blends.
      float age = 1.f - p.remainingLifetime / p.startLifetime;
      Vec3 wp = local ? Vec3(m * Vec4(p.position, 1.f)) : p.position;
      float size = p.startSize * scale *
                   (sizeOverLifetime.enabled ? LerpF(sizeOverLifetime.start, sizeOverLifetime.end, age) : 1.f);
      Color c = p.startColor;
      if (colorOverLifetime.enabled) {
        Color k = Color::Lerp(colorOverLifetime.start, colorOverLifetime.end, age);
        c = {c.r * k.r, c.g * k.g, c.b * k.b, c.a * k.a};
      }
      float* d = &instanceScratch_[i * 12];
      float f[12] = {wp.x, wp.y, wp.z, c.r, c.g, c.b, c.a, size, p.rotation * kDeg2Rad, 0, 0, 0};
      std::memcpy(d, f, sizeof f);
    }
    glBindBuffer(GL_ARRAY_BUFFER, gpu_->instances);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceScratch_.size() * sizeof(float)), instanceScratch_.data(),
                 GL_STREAM_DRAW);
    gpu_->uploadedFrame = cam.frame;
    gpu_->uploadedCount = int(particles_.size());
  }
  MarkVisible(cam.frame);
  DrawItem d;
  d.renderer = this;
  d.material = mats[0].get();
  // Uses the uploaded count rather than the current one, because the list can change after the
  // frame's upload.
  d.geo = {gpu_->vao, GL_TRIANGLE_STRIP, 0, 4, false, gpu_->uploadedCount};
  d.kind = VertexKind::Particle;
  d.queue = d.material->renderQueue();
  d.sortingOrder = sortingOrder;
  // The whole system sorts by the centre of its bounds along the view direction; its particles are
  // drawn in list order.
  d.depth = glm::dot(wb.center - cam.position, cam.forward);
  d.castShadows = false;
  d.receiveShadows = false;
  out.items.push_back(d);
}

// Saves settings only. Live particles, the clock and the play state are not written, so a loaded
// system starts from its modules.
void ParticleSystem::Serialize(Archive& ar) {
  Renderer::Serialize(ar);
  ar.Field("main", main);
  ar.Field("emission", emission);
  ar.Field("shape", shape);
  ar.Field("colorOverLifetime", colorOverLifetime);
  ar.Field("sizeOverLifetime", sizeOverLifetime);
  ar.Field("collision", collision);
  ar.Field("randomSeed", randomSeed);
}

}  // namespace engine
