// One physics step of N humanoid ragdolls and 64 spring links, through the engine layer and on
// raw Bullet with the same bodies, constraints and solver. The engine's goal: below 1.3x raw.
//
// The ragdolls are the shared humanoid (content/Characters/HumanoidSkeleton.json, see
// engine/anim/humanoid.h): its 11 parts with their colliders and masses (hands and feet ride
// on the lower limbs as extra colliders), one character joint per part at the bone's origin
// with the bone's rest axes, limits from the file. Both versions build their bodies from the
// same loaded definition, so the raw one follows any change to the file.
//
//   bench_physics_ragdolls --benchmark_counters_tabular=true
//
// Wall time on a shared machine is noisy; instruction counts are not. Each timed loop is its own
// function, so callgrind can count exactly the steps:
//
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*StepRaw*' \
//     --toggle-collect='*StepEngine*' bench_physics_ragdolls --benchmark_filter='(RawBullet|EnginePhysicsStep)/10/'
//
// and `callgrind_annotate --inclusive=yes` lists both functions with their instruction totals.
// Both scenes use the engine's default material (friction 0.6, no bounce).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/anim/humanoid.h"
#include "engine/assets/resources.h"
#include "engine/core/paths.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/detail/bullet_bridge.h"
#include "engine/physics/physics.h"

using namespace engine;
using namespace engine::physics_detail;
namespace hum = engine::humanoid;

namespace {

constexpr int kLinks = 64;
constexpr float kDt = 1.f / 60.f;

// ------------------------------------------------------------------ the figure, from content

struct Shape {
  SkeletonCollider collider;
  Vec3 position;  // shape centre in the part's pivot frame
  Quat rotation;
};

struct Part {
  std::string name;
  int bone;    // index in the definition
  int parent;  // index of the parent part, -1 for the root
  Vec3 pivot;  // the bone's rest position relative to the figure's root (rest rotations: identity)
  Quat rotation;
  float mass;
  std::vector<Shape> shapes;  // the part's own collider first, then those of bones riding on it
  // Character joint limits, degrees. The engine's swings are symmetric, so each takes the wider
  // side of the file's range: a ragdoll taking over from a clip pose must start inside its
  // limits. swingX carries the big bends (elbows, knees, arms raised), so it goes on swing2,
  // about axis x swingAxis = X; swingZ goes on swing1, which the engine holds below 90.
  float twistLo, twistHi, swing1, swing2;
};

const SkeletonDefinition& Skeleton() {
  static std::shared_ptr<SkeletonDefinition> def = [] {
    Paths::SetContent(GUMLAB_CONTENT);
    Resources::RegisterCoreLoaders();
    RegisterAnimComponents();
    auto d = Resources::Load<SkeletonDefinition>(std::string(hum::kSkeletonResource));
    if (!d) {
      std::fprintf(stderr, "cannot load %s\n", std::string(hum::kSkeletonResource).c_str());
      std::exit(1);
    }
    return d;
  }();
  return *def;
}

float Wider(const Vec2& range) { return std::max(std::abs(range.x), std::abs(range.y)); }

const std::vector<Part>& Parts() {
  static const std::vector<Part> parts = [] {
    const SkeletonDefinition& def = Skeleton();
    size_t n = def.bones.size();
    std::vector<Vec3> pos(n);
    std::vector<Quat> rot(n);
    std::vector<int> partOf(n, -1);
    std::vector<Part> out;
    for (size_t i = 0; i < n; ++i) {
      const SkeletonBone& b = def.bones[i];
      int p = b.parentIndex;
      rot[i] = p >= 0 ? rot[size_t(p)] * b.rotation : b.rotation;
      pos[i] = p >= 0 ? pos[size_t(p)] + rot[size_t(p)] * b.position : b.position;
      if (!b.part) continue;
      Part part;
      part.name = b.name;
      part.bone = static_cast<int>(i);
      part.parent = p >= 0 ? partOf[size_t(def.IndexOf(def.bones[size_t(p)].body))] : -1;
      part.pivot = pos[i];
      part.rotation = rot[i];
      part.mass = b.mass;
      part.twistLo = b.limits.twistY.x;
      part.twistHi = b.limits.twistY.y;
      part.swing1 = std::min(89.f, Wider(b.limits.swingZ));
      part.swing2 = Wider(b.limits.swingX);
      partOf[i] = static_cast<int>(out.size());
      out.push_back(part);
    }
    for (size_t i = 0; i < n; ++i) {  // colliders, onto the body each bone belongs to
      const SkeletonBone& b = def.bones[i];
      if (!b.hasCollider) continue;
      Part& part = out[size_t(partOf[size_t(def.IndexOf(b.body))])];
      Quat inv = glm::inverse(part.rotation);
      Vec3 centreWorld = pos[i] + rot[i] * b.collider.center;
      part.shapes.push_back({b.collider, inv * (centreWorld - part.pivot), inv * rot[i]});
    }
    if (out.size() != size_t(hum::kPartCount)) {
      std::fprintf(stderr, "expected %d ragdoll parts, the skeleton has %zu\n", hum::kPartCount, out.size());
      std::exit(1);
    }
    return out;
  }();
  return parts;
}

Vec3 FigureRoot(int figure) { return Vec3(2.0f * (figure % 10), 0.05f, 2.5f * (figure / 10)); }

struct LinkPlan {
  int figure, part;
  Vec3 anchorWorld;
  float spring;
};

std::vector<LinkPlan> Links(int figures) {
  std::vector<LinkPlan> out;
  uint32_t s = 12345;
  auto next = [&] { return s = s * 1664525u + 1013904223u; };
  int parts = static_cast<int>(Parts().size());
  for (int i = 0; i < kLinks; ++i) {
    int f = static_cast<int>(next() % uint32_t(figures));
    int p = static_cast<int>(next() % uint32_t(parts));
    Vec3 a = FigureRoot(f) + Parts()[size_t(p)].pivot +
             Vec3(float(next() % 200) / 100.f - 1.f, 1.5f + float(next() % 100) / 100.f, 1.f);
    float k = 100.f + float(next() % 3100);
    out.push_back({f, p, a, k});
  }
  return out;
}

// ------------------------------------------------------------------ engine layer

struct EngineScene {
  std::unique_ptr<World> world;
  std::vector<Rigidbody*> parts;
  explicit EngineScene(int figures) {
    const SkeletonDefinition& def = Skeleton();
    const std::vector<Part>& parts = Parts();
    Time::Reset();
    world = std::make_unique<World>();
    World::SetCurrent(world.get());
    GameObject* ground = world->CreateObject("Ground");
    ground->transform()->SetPosition(Vec3(0, -0.5f, 0));
    ground->AddComponent<BoxCollider>()->SetSize(Vec3(100, 1, 100));
    std::vector<std::vector<Rigidbody*>> bodies(static_cast<size_t>(figures));
    for (int f = 0; f < figures; ++f) {
      GameObject* root = world->CreateObject("Figure" + std::to_string(f));
      root->transform()->SetPosition(FigureRoot(f));
      def.Build(root->transform());
      for (const SkeletonBone& b : def.bones) {
        if (!b.hasCollider) continue;
        GameObject* g = root->transform()->Find(b.path)->gameObject();
        const SkeletonCollider& sc = b.collider;
        if (sc.type == "box") {
          auto* c = g->AddComponent<BoxCollider>();
          c->SetCenter(sc.center);
          c->SetSize(sc.size);
        } else if (sc.type == "sphere") {
          auto* c = g->AddComponent<SphereCollider>();
          c->SetCenter(sc.center);
          c->SetRadius(sc.radius);
        } else {
          auto* c = g->AddComponent<CapsuleCollider>();
          c->SetCenter(sc.center);
          c->SetRadius(sc.radius);
          c->SetHeight(sc.height);
          c->SetDirection(sc.direction);
        }
      }
      for (const Part& p : parts) {
        GameObject* g = root->transform()->Find(def.bones[size_t(p.bone)].path)->gameObject();
        auto* rb = g->AddComponent<Rigidbody>();
        rb->SetMass(p.mass);
        rb->SetAngularDrag(0);  // raw Bullet has none: both simulate the same motion
        bodies[size_t(f)].push_back(rb);
        this->parts.push_back(rb);
      }
      for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        if (p.parent < 0) continue;
        auto* j = bodies[size_t(f)][i]->gameObject()->AddComponent<CharacterJoint>();
        j->SetConnectedBody(bodies[size_t(f)][size_t(p.parent)]);
        j->SetAnchor(Vec3(0));
        j->SetAxis(Vec3(0, 1, 0));
        j->SetSwingAxis(Vec3(0, 0, 1));
        j->SetLowTwistLimit({p.twistLo});
        j->SetHighTwistLimit({p.twistHi});
        j->SetSwing1Limit({p.swing1});
        j->SetSwing2Limit({p.swing2});
      }
    }
    for (const LinkPlan& l : Links(figures)) {
      Rigidbody* rb = bodies[size_t(l.figure)][size_t(l.part)];
      auto* s = rb->gameObject()->AddComponent<SpringJoint>();
      s->SetAutoConfigureConnectedAnchor(false);
      s->SetConnectedAnchor(l.anchorWorld);
      s->SetSpring(l.spring);
      s->SetDamper(0.1f);
      s->SetEnableCollision(true);
    }
    world->Frame(kDt);  // build everything outside the timed loop
  }
};

// Kept out of line so that callgrind can count the steps alone (see the top of the file).
[[gnu::noinline]] void StepEngine(PhysicsWorld& pw) { pw.FixedStep(); }

// Where the figures ended up, so a reader can see that both sides simulated the same scene: the
// mean height of the parts' centres of mass and how many parts sleep.
void SceneCounters(benchmark::State& state, double heightSum, int sleeping, size_t parts) {
  state.counters["bodies"] = static_cast<double>(parts);
  state.counters["meanY"] = parts ? heightSum / static_cast<double>(parts) : 0;
  state.counters["sleeping"] = sleeping;
}

void EngineCounters(benchmark::State& state, const EngineScene& scene) {
  double y = 0;
  int sleeping = 0;
  for (Rigidbody* rb : scene.parts) {
    y += rb->worldCenterOfMass().y;
    sleeping += rb->IsSleeping();
  }
  SceneCounters(state, y, sleeping, scene.parts.size());
}

void BM_EngineFrame(benchmark::State& state) {
  EngineScene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.world->Frame(kDt);
  EngineCounters(state, scene);
}

void BM_EnginePhysicsStep(benchmark::State& state) {
  EngineScene scene(static_cast<int>(state.range(0)));
  PhysicsWorld& pw = scene.world->Service<PhysicsWorld>();
  for (auto _ : state) StepEngine(pw);
  EngineCounters(state, scene);
}

// ------------------------------------------------------------------ raw Bullet

// The shapes the engine makes for these colliders (capsule height tip to tip, box margin at most
// a fifth of the thinnest side), with the volume that shares a body's mass among its shapes.
std::unique_ptr<btCollisionShape> RawShape(const SkeletonCollider& c, float* volume) {
  if (c.type == "box") {
    Vec3 he = glm::max(glm::abs(c.size) * 0.5f, Vec3(1e-4f));
    auto box = std::make_unique<btBoxShape>(ToBt(he));
    box->setMargin(std::min(0.04f, 0.2f * std::min(he.x, std::min(he.y, he.z))));
    *volume = 8.f * he.x * he.y * he.z;
    return box;
  }
  if (c.type == "sphere") {
    float r = std::max(c.radius, 1e-4f);
    *volume = 4.18879f * r * r * r;
    return std::make_unique<btSphereShape>(r);
  }
  float r = std::max(1e-4f, c.radius);
  float hs = std::max(0.f, c.height * 0.5f - r);
  *volume = 3.14159265f * r * r * 2.f * hs + 4.18879f * r * r * r;
  if (c.direction == 0) return std::make_unique<btCapsuleShapeX>(r, 2.f * hs);
  if (c.direction == 2) return std::make_unique<btCapsuleShapeZ>(r, 2.f * hs);
  return std::make_unique<btCapsuleShape>(r, 2.f * hs);
}

// Bullet multiplies the two bodies' frictions; the engine's contact callback gives a pair of
// default materials 0.6 (their average). sqrt(0.6) on every raw body makes every raw pair 0.6 too.
const float kRawFriction = std::sqrt(0.6f);

// Joint frame in the world: X along the twist axis (bone Y), Y along the swing axis (bone Z).
btTransform JointFrame(const Vec3& anchor, const Quat& boneRotation) {
  btVector3 x = ToBt(boneRotation * Vec3(0, 1, 0)).normalized();
  btVector3 y = ToBt(boneRotation * Vec3(0, 0, 1));
  y = (y - x * x.dot(y)).normalized();
  btVector3 z = x.cross(y);
  return btTransform(btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()), ToBt(anchor));
}

struct RawScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  SpringSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> dyn;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> constraints;

  // One part's shape and mass properties, as the engine derives them from its colliders.
  struct Built {
    btCollisionShape* shape;
    btTransform principal;  // pivot -> centre of mass
    btVector3 inertia;
  };
  Built MakePartShape(const Part& p) {
    std::vector<float> volumes;
    std::vector<btCollisionShape*> parts;
    for (const Shape& s : p.shapes) {
      float v;
      shapes.push_back(RawShape(s.collider, &v));
      parts.push_back(shapes.back().get());
      volumes.push_back(std::max(1e-9f, v));
    }
    Built b;
    if (parts.size() == 1) {
      b.shape = parts[0];
      b.principal = MakeBt(p.shapes[0].position, p.shapes[0].rotation);
      b.shape->calculateLocalInertia(p.mass, b.inertia);
      return b;
    }
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size()));
    float total = 0;
    for (float v : volumes) total += v;
    std::vector<btScalar> masses;
    for (size_t i = 0; i < parts.size(); ++i) {
      compound->addChildShape(MakeBt(p.shapes[i].position, p.shapes[i].rotation), parts[i]);
      masses.push_back(p.mass * volumes[i] / total);
    }
    compound->calculatePrincipalAxisTransform(masses.data(), b.principal, b.inertia);
    btTransform inv = b.principal.inverse();
    for (size_t i = 0; i < parts.size(); ++i)
      compound->updateChildTransform(static_cast<int>(i), inv * MakeBt(p.shapes[i].position, p.shapes[i].rotation),
                                     false);
    compound->recalculateLocalAabb();
    b.shape = compound.get();
    shapes.push_back(std::move(compound));
    return b;
  }

  explicit RawScene(int figures) {
    const std::vector<Part>& parts = Parts();
    dyn = MakeDynamicsWorld(&dispatcher, &broadphase, &solver, &config);
    dyn->setGravity(btVector3(0, -9.81f, 0));
    auto ground = std::make_unique<btBoxShape>(btVector3(50, 0.5f, 50));
    auto groundBody = std::make_unique<btRigidBody>(0, nullptr, ground.get());
    groundBody->setFriction(kRawFriction);
    groundBody->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    dyn->addRigidBody(groundBody.get());
    shapes.push_back(std::move(ground));
    bodies.push_back(std::move(groundBody));
    std::vector<std::vector<btRigidBody*>> fig(static_cast<size_t>(figures));
    std::vector<btTransform> principal;
    for (int f = 0; f < figures; ++f) {
      for (const Part& p : parts) {
        Built s = MakePartShape(p);
        if (f == 0) principal.push_back(s.principal);
        btVector3 inertia = ConditionInertia(s.inertia);  // every part carries or anchors a joint
        auto b = std::make_unique<btRigidBody>(p.mass, nullptr, s.shape, inertia);
        b->setWorldTransform(MakeBt(FigureRoot(f) + p.pivot, p.rotation) * s.principal);
        b->setSleepingThresholds(0.1f, 0.1f);
        b->setFriction(kRawFriction);
        dyn->addRigidBody(b.get());
        fig[size_t(f)].push_back(b.get());
        bodies.push_back(std::move(b));
      }
      for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        if (p.parent < 0) continue;
        btRigidBody& parent = *fig[size_t(f)][size_t(p.parent)];
        btRigidBody& child = *fig[size_t(f)][i];
        btTransform jw = JointFrame(FigureRoot(f) + p.pivot, p.rotation);
        auto c = std::make_unique<btGeneric6DofSpring2Constraint>(
            parent, child, parent.getWorldTransform().inverse() * jw, child.getWorldTransform().inverse() * jw, RO_XYZ);
        for (int a = 0; a < 3; ++a) c->setLimit(a, 0, 0);
        // Bullet measures the parent against the child: twist limits swap and change sign.
        c->setLimit(3, -p.twistHi * kDeg2Rad, -p.twistLo * kDeg2Rad);
        c->setLimit(4, -p.swing1 * kDeg2Rad, p.swing1 * kDeg2Rad);
        c->setLimit(5, -p.swing2 * kDeg2Rad, p.swing2 * kDeg2Rad);
        dyn->addConstraint(c.get(), true);
        constraints.push_back(std::move(c));
      }
    }
    for (const LinkPlan& l : Links(figures)) {
      btRigidBody* b = fig[size_t(l.figure)][size_t(l.part)];
      // Links hold the part at its pivot (the bone's origin), not at its centre of mass.
      btVector3 pivotInBody = principal[size_t(l.part)].inverse().getOrigin();
      auto c = std::make_unique<SpringLinkConstraint>(btTypedConstraint::getFixedBody(), *b, ToBt(l.anchorWorld),
                                                      pivotInBody);
      c->spring = l.spring;
      c->damper = 0.1f;
      dyn->addConstraint(c.get(), false);
      constraints.push_back(std::move(c));
    }
    dyn->stepSimulation(kDt, 0, kDt);
  }
  ~RawScene() {
    for (auto& c : constraints) dyn->removeConstraint(c.get());
    for (auto& b : bodies) dyn->removeRigidBody(b.get());
  }
};

[[gnu::noinline]] void StepRaw(btDiscreteDynamicsWorld& dyn) { dyn.stepSimulation(kDt, 0, kDt); }

void BM_RawBullet(benchmark::State& state) {
  RawScene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) StepRaw(*scene.dyn);
  double y = 0;
  int sleeping = 0;
  for (size_t i = 1; i < scene.bodies.size(); ++i) {  // 0 is the ground
    y += scene.bodies[i]->getCenterOfMassPosition().y();
    sleeping += scene.bodies[i]->getActivationState() == ISLAND_SLEEPING;
  }
  SceneCounters(state, y, sleeping, scene.bodies.size() - 1);
}

}  // namespace

// 600 steps = 10 s of simulated time from the same start for every variant.
BENCHMARK(BM_RawBullet)->Arg(10)->Arg(50)->Arg(136)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnginePhysicsStep)->Arg(10)->Arg(50)->Arg(136)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineFrame)->Arg(10)->Arg(50)->Iterations(600)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
