// One physics step of N humanoid ragdolls (11 capsules, 10 limited joints each) and 64 spring
// links, through the engine layer and on raw Bullet with the same bodies, constraints and
// solver. The engine's goal: below 1.3x raw.
//
//   bench_physics_ragdolls --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/detail/bullet_bridge.h"
#include "engine/physics/physics.h"

using namespace engine;
using namespace engine::physics_detail;

namespace {

constexpr int kLinks = 64;
constexpr float kDt = 1.f / 60.f;

struct Part {
  const char* name;
  int parent;    // index of the parent part, -1 for the pelvis
  Vec3 offset;   // centre, relative to the figure's root
  float radius, height, mass;
  int axis;      // capsule direction
  float twistLo, twistHi, swing1, swing2;
};

// A 68 kg figure; joints sit where each part meets its parent.
const Part kParts[11] = {
    {"Pelvis", -1, {0, 1.0f, 0}, 0.14f, 0.35f, 10, 0, 0, 0, 0, 0},
    {"Chest", 0, {0, 1.35f, 0}, 0.16f, 0.4f, 20, 1, -20, 20, 30, 30},
    {"Head", 1, {0, 1.7f, 0}, 0.11f, 0.25f, 5, 1, -40, 40, 40, 40},
    {"UpperArmL", 1, {-0.35f, 1.45f, 0}, 0.05f, 0.3f, 2.5f, 0, -60, 60, 80, 80},
    {"ForeArmL", 3, {-0.65f, 1.45f, 0}, 0.045f, 0.3f, 1.5f, 0, -90, 10, 20, 60},
    {"UpperArmR", 1, {0.35f, 1.45f, 0}, 0.05f, 0.3f, 2.5f, 0, -60, 60, 80, 80},
    {"ForeArmR", 5, {0.65f, 1.45f, 0}, 0.045f, 0.3f, 1.5f, 0, -90, 10, 20, 60},
    {"ThighL", 0, {-0.12f, 0.6f, 0}, 0.08f, 0.45f, 8, 1, -20, 20, 60, 30},
    {"ShinL", 7, {-0.12f, 0.2f, 0}, 0.06f, 0.4f, 4.5f, 1, -90, 0, 10, 10},
    {"ThighR", 0, {0.12f, 0.6f, 0}, 0.08f, 0.45f, 8, 1, -20, 20, 60, 30},
    {"ShinR", 9, {0.12f, 0.2f, 0}, 0.06f, 0.4f, 4.5f, 1, -90, 0, 10, 10},
};

// Where a part meets its parent: the end of the part's capsule facing the parent.
Vec3 JointPoint(int i) {
  const Part& p = kParts[i];
  const Part& q = kParts[p.parent];
  Vec3 d = q.offset - p.offset;
  Vec3 axis(0);
  axis[p.axis] = d[p.axis] >= 0 ? 1.f : -1.f;
  return p.offset + axis * (p.height * 0.5f);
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
  for (int i = 0; i < kLinks; ++i) {
    int f = static_cast<int>(next() % figures);
    int p = static_cast<int>(next() % 11);
    Vec3 a = FigureRoot(f) + kParts[p].offset + Vec3(float(next() % 200) / 100.f - 1.f, 1.5f + float(next() % 100) / 100.f, 1.f);
    float k = 100.f + float(next() % 3100);
    out.push_back({f, p, a, k});
  }
  return out;
}

// ------------------------------------------------------------------ engine layer

struct EngineScene {
  std::unique_ptr<World> world;
  explicit EngineScene(int figures) {
    Time::Reset();
    world = std::make_unique<World>();
    World::SetCurrent(world.get());
    GameObject* ground = world->CreateObject("Ground");
    ground->transform()->SetPosition(Vec3(0, -0.5f, 0));
    ground->AddComponent<BoxCollider>()->SetSize(Vec3(100, 1, 100));
    std::vector<std::vector<Rigidbody*>> bodies(figures);
    for (int f = 0; f < figures; ++f) {
      std::vector<GameObject*> objs(11);
      for (int i = 0; i < 11; ++i) {
        const Part& p = kParts[i];
        Transform* parent = p.parent >= 0 ? objs[p.parent]->transform() : nullptr;
        GameObject* g = world->CreateObject(p.name, parent);
        g->transform()->SetPosition(FigureRoot(f) + p.offset);
        auto* c = g->AddComponent<CapsuleCollider>();
        c->SetRadius(p.radius);
        c->SetHeight(p.height);
        c->SetDirection(p.axis);
        auto* rb = g->AddComponent<Rigidbody>();
        rb->SetMass(p.mass);
        objs[i] = g;
        bodies[f].push_back(rb);
      }
      for (int i = 1; i < 11; ++i) {
        const Part& p = kParts[i];
        auto* j = objs[i]->AddComponent<CharacterJoint>();
        j->SetConnectedBody(bodies[f][p.parent]);
        j->SetAnchor(JointPoint(i) - p.offset);
        Vec3 axis(0);
        axis[p.axis] = 1;
        j->SetAxis(axis);
        j->SetSwingAxis(p.axis == 1 ? Vec3(1, 0, 0) : Vec3(0, 1, 0));
        j->SetLowTwistLimit({p.twistLo});
        j->SetHighTwistLimit({p.twistHi});
        j->SetSwing1Limit({p.swing1});
        j->SetSwing2Limit({p.swing2});
      }
    }
    for (const LinkPlan& l : Links(figures)) {
      Rigidbody* rb = bodies[l.figure][l.part];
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

void BM_EngineFrame(benchmark::State& state) {
  EngineScene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.world->Frame(kDt);
  state.counters["bodies"] = static_cast<double>(state.range(0) * 11);
}

void BM_EnginePhysicsStep(benchmark::State& state) {
  EngineScene scene(static_cast<int>(state.range(0)));
  PhysicsWorld& pw = scene.world->Service<PhysicsWorld>();
  for (auto _ : state) pw.FixedStep();
  state.counters["bodies"] = static_cast<double>(state.range(0) * 11);
}

// ------------------------------------------------------------------ raw Bullet

struct RawScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  SpringSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> dyn;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> constraints;

  explicit RawScene(int figures) {
    dyn = MakeDynamicsWorld(&dispatcher, &broadphase, &solver, &config);
    dyn->setGravity(btVector3(0, -9.81f, 0));
    auto ground = std::make_unique<btBoxShape>(btVector3(50, 0.5f, 50));
    auto groundBody = std::make_unique<btRigidBody>(0, nullptr, ground.get());
    groundBody->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    dyn->addRigidBody(groundBody.get());
    shapes.push_back(std::move(ground));
    bodies.push_back(std::move(groundBody));
    std::vector<std::vector<btRigidBody*>> fig(figures);
    for (int f = 0; f < figures; ++f) {
      for (int i = 0; i < 11; ++i) {
        const Part& p = kParts[i];
        float cyl = std::max(0.f, p.height - 2 * p.radius);
        std::unique_ptr<btCollisionShape> shape;
        if (p.axis == 0) shape = std::make_unique<btCapsuleShapeX>(p.radius, cyl);
        else shape = std::make_unique<btCapsuleShape>(p.radius, cyl);
        btVector3 inertia;
        shape->calculateLocalInertia(p.mass, inertia);
        inertia = ConditionInertia(inertia);
        auto b = std::make_unique<btRigidBody>(p.mass, nullptr, shape.get(), inertia);
        b->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(FigureRoot(f) + p.offset)));
        b->setSleepingThresholds(0.1f, 0.1f);
        dyn->addRigidBody(b.get());
        fig[f].push_back(b.get());
        shapes.push_back(std::move(shape));
        bodies.push_back(std::move(b));
      }
      for (int i = 1; i < 11; ++i) {
        const Part& p = kParts[i];
        const Part& q = kParts[p.parent];
        Vec3 jw = FigureRoot(f) + JointPoint(i);
        Vec3 x(0);
        x[p.axis] = 1;
        Vec3 y = p.axis == 1 ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        Vec3 z = glm::cross(x, y);
        btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
        btTransform fa(basis, ToBt(jw - (FigureRoot(f) + q.offset)));
        btTransform fb(basis, ToBt(jw - (FigureRoot(f) + p.offset)));
        auto c = std::make_unique<btGeneric6DofSpring2Constraint>(*fig[f][p.parent], *fig[f][i], fa, fb, RO_XYZ);
        for (int a = 0; a < 3; ++a) c->setLimit(a, 0, 0);
        c->setLimit(3, -p.twistHi * kDeg2Rad, -p.twistLo * kDeg2Rad);
        c->setLimit(4, -p.swing1 * kDeg2Rad, p.swing1 * kDeg2Rad);
        c->setLimit(5, -p.swing2 * kDeg2Rad, p.swing2 * kDeg2Rad);
        dyn->addConstraint(c.get(), true);
        constraints.push_back(std::move(c));
      }
    }
    for (const LinkPlan& l : Links(figures)) {
      btRigidBody* b = fig[l.figure][l.part];
      auto c = std::make_unique<SpringLinkConstraint>(btTypedConstraint::getFixedBody(), *b, ToBt(l.anchorWorld),
                                                      btVector3(0, 0, 0));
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

void BM_RawBullet(benchmark::State& state) {
  RawScene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.dyn->stepSimulation(kDt, 0, kDt);
  state.counters["bodies"] = static_cast<double>(state.range(0) * 11);
}

}  // namespace

// 600 steps = 10 s of simulated time from the same start for every variant.
BENCHMARK(BM_RawBullet)->Arg(10)->Arg(50)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnginePhysicsStep)->Arg(10)->Arg(50)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineFrame)->Arg(10)->Arg(50)->Iterations(600)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
