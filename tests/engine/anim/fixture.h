// A world with the animation module registered and the real content folder, stepped at a
// fixed frame time, for the animation tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/anim.h"
#include "engine/assets/resources.h"
#include "engine/core/paths.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace anim_test {

class AnimWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Time::Reset();
    engine::Paths::SetContent(GUMLAB_CONTENT);
    engine::Resources::RegisterCoreLoaders();
    engine::RegisterAnimComponents();
    world = std::make_unique<engine::World>();
  }
  void TearDown() override {
    world.reset();
    engine::Resources::ClearCache();
    engine::Time::Reset();
  }
  // Runs n frames of dt real seconds.
  void Frames(int n, float dt = 1.f / 60.f) {
    for (int i = 0; i < n; ++i) world->Frame(dt);
  }
  engine::GameObject* Make(const char* name, engine::Transform* parent = nullptr) {
    return world->CreateObject(name, parent);
  }

  std::unique_ptr<engine::World> world;
};

inline void ExpectVec(const engine::Vec3& a, const engine::Vec3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

inline float QuatDegrees(const engine::Quat& a, const engine::Quat& b) { return engine::AngleBetween(a, b); }

}  // namespace anim_test
