// CPU particle systems: emission, life, play / stop / clear with children, shapes, gravity and
// collisions through the ray-test hook (tests/app covers the app's physics ray test).
#include "render_fixture.h"

namespace engine::rendertest {
namespace {

// Advances particle systems through the harness and checks counts, positions and velocities
// instead of pixels. Make() builds a silent system, and each test then turns on just the modules
// it needs. Particles come either from a direct Emit() or from Play() with emission enabled, and
// they age and move when h_->Step() runs, at 60 steps to the second. The collision test also
// replaces physics with a ray-test function of its own.
class ParticleTest : public RenderFixture {
 protected:
  // Turns off what would add or move particles by itself, so that a test's counts are exact. A
  // parent transform places the system below another one, which is how the parent's Play, Stop and
  // Clear reach it.
  ParticleSystem* Make(const char* name = "PS", Transform* parent = nullptr) {
    GameObject* go = world().CreateObject(name, parent);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->emission.enabled = false;
    ps->main.startLifetime = 1.f;
    ps->main.startSpeed = 0.f;
    ps->shape.enabled = false;  // all at the emitter unless a test picks a shape
    return ps;
  }
};

TEST_F(ParticleTest, EmittedParticlesLiveTheirLifetimeAndRespectTheCap) {
  auto* ps = Make();
  ps->main.maxParticles = 40;
  ps->Emit(32);
  EXPECT_EQ(ps->particleCount(), 32) << "Emit works on a system that is not playing";
  ps->Emit(32);
  // 32 + 32 would be 64; the second call adds only the 8 that still fit under the cap of 40.
  EXPECT_EQ(ps->particleCount(), 40);
  h_->Step(59);  // 59 of 60 steps of a 1 s life
  EXPECT_EQ(ps->particleCount(), 40);
  // This makes 61 steps, one more than the lifetime needs, so rounding in the summed step times
  // cannot decide the result.
  h_->Step(2);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleTest, LoopingRateKeepsEmittingAndANonLoopingSystemEnds) {
  auto* ps = Make();
  ps->emission.enabled = true;
  ps->emission.rateOverTime = 30;
  ps->main.duration = 1;
  ps->main.loop = true;
  ps->main.startLifetime = 0.5f;
  ps->Play();
  h_->Step(120);
  EXPECT_TRUE(ps->isPlaying());
  // Two seconds are long enough for births and deaths to balance at 30 * 0.5 = 15. The tolerance
  // of 1 allows for a particle born or dying on the step being checked.
  EXPECT_NEAR(ps->particleCount(), 15, 1) << "30 per second living half a second";
  ps->main.loop = false;
  // The looping run is stopped and emptied first, so the count below belongs to the non-looping
  // run alone.
  ps->Stop();
  ps->Clear();
  ps->Play();
  h_->Step(60);
  EXPECT_FALSE(ps->isEmitting()) << "a one-second system stops emitting after a second";
  // The last particles are born near the end of the first second and live 30 steps, so 40 more
  // steps outlast them. Only then is the system expected to stop playing.
  h_->Step(40);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleTest, BurstsFireAtTheirTimes) {
  auto* ps = Make();
  ps->emission.enabled = true;
  ps->emission.rateOverTime = 0;
  // The values of a burst are time, count, cycles and interval. The second one fires 5 particles
  // at 0.5 s and 5 more at 0.6 s, so the totals are 10 after 1 step, 15 after 31 and 20 after 41
  // (0.683 s). The lifetime of 5 s keeps deaths out of the counts.
  ps->emission.bursts = {{0.f, 10, 1, 0.01f}, {0.5f, 5, 2, 0.1f}};
  ps->main.duration = 2;
  ps->main.loop = false;
  ps->main.startLifetime = 5;
  ps->Play();
  h_->Step(1);
  EXPECT_EQ(ps->particleCount(), 10);
  h_->Step(30);  // 0.517 s
  EXPECT_EQ(ps->particleCount(), 15);
  h_->Step(10);
  EXPECT_EQ(ps->particleCount(), 20);
}

TEST_F(ParticleTest, PlayStopAndClearReachChildSystems) {
  auto* parent = Make("Burst");
  auto* child = Make("Sparks", parent->transform());
  parent->emission.enabled = child->emission.enabled = true;
  parent->emission.rateOverTime = child->emission.rateOverTime = 60;
  parent->main.startLifetime = child->main.startLifetime = 10;
  parent->Play();
  EXPECT_TRUE(child->isPlaying());
  h_->Step(10);
  EXPECT_GT(child->particleCount(), 5);
  parent->Stop();  // stop emitting; particles live on
  // With a lifetime of 10 s nothing dies during these steps, so an unchanged count shows that the
  // child has stopped emitting.
  int before = child->particleCount();
  h_->Step(10);
  EXPECT_FALSE(child->isEmitting());
  EXPECT_EQ(child->particleCount(), before);
  parent->Clear();
  EXPECT_EQ(parent->particleCount(), 0);
  EXPECT_EQ(child->particleCount(), 0);
  parent->Play(false);
  EXPECT_TRUE(parent->isPlaying());
  EXPECT_FALSE(child->isPlaying()) << "without children only the system itself plays";
  parent->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
  EXPECT_TRUE(parent->isStopped());
}

TEST_F(ParticleTest, GravityModifierPullsParticlesDown) {
  auto* ps = Make();
  ps->main.gravityModifier = 0.5f;
  ps->main.simulationSpace = SimulationSpace::World;
  ps->Emit(1);
  h_->Step(30);
  const Particle& p = ps->particles()[0];
  // 30 steps are 0.5 s, so the speed is 9.81 * 0.5 * 0.5 = 2.45 downwards. The exact fall would be
  // about 0.61, and the looser bound of 0.5 below leaves room for stepwise integration.
  EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f * 0.5f, 1e-3f);
  EXPECT_LT(p.position.y, -0.5f);
}

TEST_F(ParticleTest, ShapesPlaceAndAimParticles) {
  auto* ps = Make();
  ps->main.simulationSpace = SimulationSpace::Local;
  ps->main.startSpeed = 1;
  // Sphere surface: every particle at the radius, moving outwards.
  ps->shape.enabled = true;
  ps->shape.shapeType = ParticleShapeType::Sphere;
  ps->shape.radius = 2;
  ps->shape.radiusThickness = 0;
  ps->Emit(200);
  for (auto& p : ps->particles()) {
    ASSERT_NEAR(glm::length(p.position), 2.f, 1e-3f);
    // The start speed is 1, so this dot product is the cosine between the velocity and the outward
    // direction.
    ASSERT_GT(glm::dot(Normalized(p.position), p.velocity), 0.99f);
  }
  ps->Clear();
  // Sphere volume: inside the radius, not all on the surface.
  ps->shape.radiusThickness = 1;
  ps->Emit(200);
  int inner = 0;
  for (auto& p : ps->particles()) {
    ASSERT_LE(glm::length(p.position), 2.f + 1e-4f);
    inner += glm::length(p.position) < 1.5f;
  }
  // An even fill of the volume puts (1.5 / 2)^3, about 42 percent, of the particles within 1.5,
  // some 84 of 200. The bound of 20 is low enough that chance does not matter.
  EXPECT_GT(inner, 20);
  ps->Clear();
  // Cone: directions within the half angle of +Z.
  ps->shape.shapeType = ParticleShapeType::Cone;
  ps->shape.angle = 20;
  ps->shape.radius = 0.5f;
  ps->Emit(200);
  for (auto& p : ps->particles()) {
    // The z of a unit direction is the cosine of its angle to +Z, so staying within 20 degrees
    // means at least cos 20 = 0.94.
    ASSERT_GE(Normalized(p.velocity).z, std::cos(20.f * kDeg2Rad) - 1e-4f);
    ASSERT_NEAR(p.position.z, 0.f, 1e-5f);
  }
  ps->Clear();
  // Mesh: on the cube's surface.
  ps->shape.shapeType = ParticleShapeType::Mesh;
  ps->shape.mesh = Mesh::Primitive(PrimitiveType::Cube);
  ps->Emit(200);
  for (auto& p : ps->particles()) {
    // On the surface of a unit cube around the origin the largest absolute coordinate is 0.5,
    // whichever face the point is on.
    float m = std::max({std::abs(p.position.x), std::abs(p.position.y), std::abs(p.position.z)});
    ASSERT_NEAR(m, 0.5f, 1e-4f);
  }
}

TEST_F(ParticleTest, SameSeedSameParticles) {
  auto* a = Make("A");
  auto* b = Make("B");
  for (auto* ps : {a, b}) {
    // The seed is set before the explicit Awake() call, and both systems then go through the same
    // calls in the same order. That order has to match for the exact float comparison below to
    // hold.
    ps->randomSeed = 1234;
    ps->Awake();
    ps->shape.enabled = true;
    ps->shape.shapeType = ParticleShapeType::Sphere;
    ps->Emit(10);
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a->particles()[i].position, b->particles()[i].position);
}

// Keeps one entry per message, so a test can check both who was hit and how often. It sits on the
// floor and on the emitter, and each side records the other's name.
struct CollisionProbe : Behaviour {
  std::vector<std::string> hits;
  void OnParticleCollision(GameObject* other) override { hits.push_back(other->name()); }
};

TEST_F(ParticleTest, CollisionModuleReportsHitsPerObjectThroughTheRayHook) {
  GameObject* floor = world().CreateObject("Floor");
  floor->SetLayer(3);
  auto* floorProbe = floor->AddComponent<CollisionProbe>();
  // A floor at y = 0 that only layer 3 queries see.
  int calls = 0;
  rs_->SetParticleRayTest([&](const Ray& r, float maxD, uint32_t mask, ParticleRayHit& hit) {
    ++calls;
    // Level rays are turned away along with rising ones, which also keeps the division below from
    // dividing by zero.
    if (!(mask & (1u << 3)) || r.direction.y >= 0) return false;
    // The ray meets y = 0 where origin.y + t * direction.y = 0: from a height of 1 straight down,
    // t = 1. A negative t lies behind the origin, and one above maxD is beyond the stretch being
    // asked about.
    float t = -r.origin.y / r.direction.y;
    if (t < 0 || t > maxD) return false;
    hit.point = r.GetPoint(t);
    hit.normal = {0, 1, 0};
    hit.distance = t;
    hit.object = floor;
    return true;
  });
  auto* ps = Make("Rain");
  ps->transform()->SetPosition({0, 1, 0});
  auto* probe = ps->gameObject()->AddComponent<CollisionProbe>();
  ps->main.simulationSpace = SimulationSpace::World;
  ps->main.gravityModifier = 1;
  ps->main.startSize = 0.02f;
  ps->main.startLifetime = 5;
  ps->collision.enabled = true;
  ps->collision.bounce = 0.5f;
  ps->collision.collidesWith = 1u << 3;
  // With no shape and no start speed all three start at one point and fall together, so they reach
  // the floor in the same step.
  ps->Emit(3);
  std::vector<ParticleCollisionEvent> events;
  bool hitSeen = false;
  // Falling 1 unit takes about 0.45 s, or 27 steps, well within the 60. The loop ends on the first
  // step with a hit, so the records and messages checked below come from that step alone.
  for (int i = 0; i < 60 && !hitSeen; ++i) {
    h_->Step(1);
    if (ps->GetCollisionEvents(floor, events) > 0) hitSeen = true;
  }
  ASSERT_TRUE(hitSeen);
  EXPECT_EQ(events.size(), 3u) << "three particles hit in the same step: three records";
  EXPECT_NEAR(events[0].intersection.y, 0.f, 1e-4f);
  // A free fall of 1 unit ends at about 4.4 down, while the bounce of 0.5 turns the velocity
  // upwards; a value below -3 can only be the speed before the impact.
  EXPECT_LT(events[0].velocity.y, -3.f) << "velocity before the bounce";
  EXPECT_EQ(probe->hits, (std::vector<std::string>{"Floor"})) << "one message per object and step";
  EXPECT_EQ(floorProbe->hits, (std::vector<std::string>{"Rain"}));
  EXPECT_GT(ps->particles()[0].velocity.y, 0.f) << "bounced up";
  EXPECT_GT(ps->particles()[0].position.y, 0.f);
  // Another layer mask: no hits.
  ps->Clear();
  ps->collision.collidesWith = 1u << 4;
  ps->Emit(1);
  h_->Step(60);
  EXPECT_EQ(ps->GetCollisionEvents(floor, events), 0);
  EXPECT_GT(calls, 0);
}

}  // namespace
}  // namespace engine::rendertest
