// Shared pieces of the character tests: a physics world on the frame harness, bodies made in
// code, and the receiver a ragdoll would be (it passes half of each hit to the part's hit
// points, as the ragdoll does).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/core/paths.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/testing/harness.h"
#include "game/characters/characters.h"

namespace chartest {

// Stands in for the ragdoll's receiving end: records each hit and counts it down on the hit
// part's HPModule with floor(damage x 0.5).
class RecordingReceiver : public engine::Behaviour, public IReceiveAttack {
 public:
  struct Hit {
    engine::Rigidbody* body;
    float damage;
    DamageSource::Attribute attribute;
  };
  std::vector<Hit> hits;
  void ReceiveAttack(engine::Rigidbody* rb, float damage, DamageSource::Attribute attribute) override {
    hits.push_back({rb, damage, attribute});
    if (auto* hp = rb ? rb->GetComponent<HPModule>() : nullptr) hp->Damage(static_cast<int>(std::floor(damage * 0.5f)));
  }
  const char* TypeName() const override { return "RecordingReceiver"; }
};

struct PhysicsFixture : ::testing::Test {
  std::unique_ptr<engine::testing::Harness> h;

  void SetUp() override {
    engine::Paths::SetContent(GUMLAB_CONTENT);
    engine::Resources::RegisterCoreLoaders();
    engine::RegisterPhysicsComponents();
    engine::RegisterRenderComponents();
    RegisterGameCharactersComponents();
    engine::PhysicsSettings::LoadFromContent();
    h = std::make_unique<engine::testing::Harness>();
  }
  void TearDown() override { h.reset(); }

  // A free-floating sphere body: no gravity, no drag, so its velocity stays what was set.
  engine::Rigidbody* Ball(const char* name, engine::Vec3 at, float radius = 0.5f, float mass = 1.f,
                          engine::Transform* parent = nullptr) {
    auto* g = h->world().CreateObject(name, parent);
    g->transform()->SetPosition(at);
    g->AddComponent<engine::SphereCollider>()->SetRadius(radius);
    auto* rb = g->AddComponent<engine::Rigidbody>();
    rb->SetMass(mass);
    rb->SetUseGravity(false);
    rb->SetDrag(0);
    rb->SetAngularDrag(0);
    return rb;
  }
  engine::Rigidbody* Box(const char* name, engine::Vec3 at, engine::Transform* parent = nullptr) {
    auto* g = h->world().CreateObject(name, parent);
    g->transform()->SetPosition(at);
    g->AddComponent<engine::BoxCollider>();
    auto* rb = g->AddComponent<engine::Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetDrag(0);
    rb->SetAngularDrag(0);
    return rb;
  }
};

}  // namespace chartest
