// Small scene builders for the physics tests: a fresh World per test, one physics step per frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace engine::testing_physics {

class PhysicsTest : public ::testing::Test {
 public:
  // The settings and the trigger flag are static, so they are put back to known values before the
  // world exists; otherwise a value changed by one test would carry over into the next.
  void SetUp() override {
    Time::Reset();
    PhysicsSettings::ResetDefaults();
    Physics::queriesHitTriggers = true;
    world = std::make_unique<World>();
    World::SetCurrent(world.get());
  }
  void TearDown() override {
    world.reset();
    Time::Reset();
  }

  void Run(int frames) {
    for (int i = 0; i < frames; ++i) world->Frame(1.f / 60.f);
  }
  PhysicsWorld& physics() { return world->Service<PhysicsWorld>(); }

  // The position is set after parenting and is in world space: a child made at x = 19 under a
  // parent at x = 20 stands at 19, not 39.
  GameObject* Make(const std::string& name, Vec3 pos, Transform* parent = nullptr) {
    GameObject* g = world->CreateObject(name, parent);
    g->transform()->SetPosition(pos);
    return g;
  }
  GameObject* StaticBox(const std::string& name, Vec3 pos, Vec3 size) {
    GameObject* g = Make(name, pos);
    g->AddComponent<BoxCollider>()->SetSize(size);
    return g;
  }
  // One metre thick and centred at y = -0.5, so its top face lies at y = 0 and a unit box rests on
  // it with its centre at 0.5.
  GameObject* Ground() { return StaticBox("Ground", Vec3(0, -0.5f, 0), Vec3(40, 1, 40)); }
  Rigidbody* BodyBox(const std::string& name, Vec3 pos, Vec3 size = Vec3(1), float mass = 1) {
    GameObject* g = Make(name, pos);
    g->AddComponent<BoxCollider>()->SetSize(size);
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    return rb;
  }
  Rigidbody* BodySphere(const std::string& name, Vec3 pos, float radius = 0.5f, float mass = 1) {
    GameObject* g = Make(name, pos);
    g->AddComponent<SphereCollider>()->SetRadius(radius);
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    return rb;
  }

  // Tests may replace this halfway to start a clean scene; objects, bodies and joints obtained
  // from the old world must not be used after that.
  std::unique_ptr<World> world;
};

// Records every physics message a behaviour receives, as "kind:otherName".
class Recorder : public Behaviour {
 public:
  std::vector<std::string> log;
  std::vector<Collision> enters;
  // Filled together with broken, so the same index in both gives the force and the joint of one
  // break.
  std::vector<float> breaks;
  std::vector<Joint*> broken;
  // Runs after the message has been logged and stored, so a callback that reads the log finds its
  // own entry there.
  std::function<void(const Collision&)> onEnter;
  std::function<void(Collider*)> onTriggerEnter;

  // Compares whole entries, so counting "enter:Ground" does not pick up "tenter:Ground".
  int Count(const std::string& entry) const {
    int n = 0;
    for (auto& e : log) n += e == entry;
    return n;
  }
  void OnCollisionEnter(const Collision& c) override {
    log.push_back("enter:" + Name(c));
    enters.push_back(c);
    if (onEnter) onEnter(c);
  }
  void OnCollisionStay(const Collision& c) override { log.push_back("stay:" + Name(c)); }
  void OnCollisionExit(const Collision& c) override { log.push_back("exit:" + Name(c)); }
  void OnTriggerEnter(Collider* c) override {
    log.push_back("tenter:" + c->gameObject()->name());
    if (onTriggerEnter) onTriggerEnter(c);
  }
  void OnTriggerStay(Collider* c) override { log.push_back("tstay:" + c->gameObject()->name()); }
  void OnTriggerExit(Collider* c) override { log.push_back("texit:" + c->gameObject()->name()); }
  void OnJointBreak(Joint* j, float f) override {
    log.push_back("break");
    broken.push_back(j);
    breaks.push_back(f);
  }

 private:
  static std::string Name(const Collision& c) { return c.gameObject ? c.gameObject->name() : "?"; }
};

}  // namespace engine::testing_physics
