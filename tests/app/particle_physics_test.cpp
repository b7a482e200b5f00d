// The app's wiring of particle collisions to the physics world: rendering links no physics, so
// without this ray test particles would fall through every body of the game's scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/modules.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/testing/harness.h"

namespace {

using namespace engine;

// Notes the name of what was hit, one entry per callback, so a test can check both the target and
// the number of hits.
struct CollisionProbe : Behaviour {
  std::vector<std::string> hits;
  void OnParticleCollision(GameObject* other) override { hits.push_back(other->name()); }
};

class ParticlePhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPhysicsComponents();
    RegisterRenderComponents();
    h_ = std::make_unique<engine::testing::Harness>();
  }
  void TearDown() override {
    // The world goes first, then the ray test, which is static and would otherwise stay wired for
    // the next test.
    h_.reset();
    ParticleSystem::SetRayTest(nullptr);
  }
  // A crate under a one-particle system; returns the probe on the system's object.
  CollisionProbe* DropOnCrate(bool crateIsTrigger) {
    World& w = h_->world();
    GameObject* box = w.CreateObject("Crate");
    box->transform()->SetPosition({0, -0.5f, 0});
    box->AddComponent<BoxCollider>()->SetIsTrigger(crateIsTrigger);
    w.Service<PhysicsWorld>();
    GameObject* go = w.CreateObject("Drops");
    go->transform()->SetPosition({0, 1, 0});
    ps_ = go->AddComponent<ParticleSystem>();
    ps_->main.playOnAwake = false;
    // With the emitter, its shape and the start speed switched off, Emit(1) below is the only
    // source, and its particle falls from rest at height 1 towards the crate.
    ps_->emission.enabled = false;
    ps_->shape.enabled = false;
    ps_->main.startSpeed = 0;
    ps_->main.simulationSpace = SimulationSpace::World;
    ps_->main.gravityModifier = 1;
    ps_->main.startSize = 0.02f;
    ps_->main.startLifetime = 5;
    ps_->collision.enabled = true;
    ps_->collision.lifetimeLoss = 1;  // dies at its first hit
    auto* probe = go->AddComponent<CollisionProbe>();
    ps_->Emit(1);
    h_->Step(60);
    return probe;
  }
  std::unique_ptr<engine::testing::Harness> h_;
  // Belongs to the world inside h_, so it is stale after h_.reset() until DropOnCrate() sets it
  // again.
  ParticleSystem* ps_ = nullptr;
};

TEST_F(ParticlePhysicsTest, ParticlesHitTheWorldsBodiesOnceTheAppWiresThePhysicsRay) {
  gumlab::CollideParticlesWithPhysics();
  CollisionProbe* probe = DropOnCrate(false);
  EXPECT_EQ(probe->hits, (std::vector<std::string>{"Crate"}));
  // The hit took the whole lifetime, so no particle is left; a miss would leave one.
  EXPECT_EQ(ps_->particleCount(), 0);
}

TEST_F(ParticlePhysicsTest, ParticlesPassThroughTriggersAndThroughEverythingWithoutTheWiring) {
  gumlab::CollideParticlesWithPhysics();
  CollisionProbe* throughTrigger = DropOnCrate(true);
  EXPECT_TRUE(throughTrigger->hits.empty());
  EXPECT_EQ(ps_->particleCount(), 1);
  // throughTrigger dies with this world. The second half needs a fresh one with a solid crate, so
  // that only the missing ray test can explain the absence of hits.
  h_.reset();
  ParticleSystem::SetRayTest(nullptr);
  h_ = std::make_unique<engine::testing::Harness>();
  CollisionProbe* unwired = DropOnCrate(false);
  EXPECT_TRUE(unwired->hits.empty());
  EXPECT_EQ(ps_->particleCount(), 1);
}

}  // namespace
