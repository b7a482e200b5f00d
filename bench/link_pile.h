// The scene the frame benchmarks share: the main scene's camera, a pile of 100 boxes in the first
// level, and 64 gums between boxes drawn from a fixed sequence, with the pointer resting over
// the pile so the link manager's casts hit something every frame. A benchmark adds what it
// measures (golems, figures) and calls these in the same order every run, so every scene on
// either side is the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/links/links.h"

namespace bench {

constexpr int kBodies = 100;
constexpr int kLinks = 64;

inline engine::Camera* MainSceneCamera(engine::World& w) {
  engine::GameObject* cam = w.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform()->SetPosition({0, 6, -16});
  cam->transform()->SetRotation(engine::Euler({14, 0, 0}));
  auto* c = cam->AddComponent<engine::Camera>();
  c->usePhysicalProperties = true;
  c->sensorSize = {36, 24};
  c->focalLength = 50;
  return c;
}

inline std::vector<engine::Rigidbody*> BoxPile(engine::World& w, engine::Transform* parent) {
  std::vector<engine::Rigidbody*> bodies;
  for (int i = 0; i < kBodies; ++i) {
    engine::GameObject* g = w.CreateObject("Box" + std::to_string(i), parent);
    g->transform()->SetPosition({-4.05f + 0.9f * (i % 10), -6.5f + 0.9f * (i / 10), 0});
    g->transform()->SetLocalScale(engine::Vec3(0.7f));
    g->AddComponent<engine::BoxCollider>();
    auto* rb = g->AddComponent<engine::Rigidbody>();
    rb->SetConstraints(engine::kFreezePositionZ | engine::kFreezeRotationX | engine::kFreezeRotationY);
    bodies.push_back(rb);
  }
  return bodies;
}

// The fixed sequence the gums' ends are drawn from.
struct PileRandom {
  uint32_t s = 12345;
  uint32_t next() { return s = s * 1664525u + 1013904223u; }
};

// Links random pairs of the pile until the manager holds kLinks gums, then rests the pointer
// over the pile.
inline void LinkPile(GumManager* gum, const std::vector<engine::Rigidbody*>& bodies, PileRandom& random,
                     engine::Camera* camera) {
  if (!gum) return;
  while (gum->liveLinkCount() < kLinks) {
    engine::Rigidbody* a = bodies[random.next() % kBodies];
    engine::Rigidbody* b = bodies[random.next() % kBodies];
    gum->Link(a, engine::Vec3(0, 0, -0.5f), b, engine::Vec3(0, 0, -0.5f), true, false);
  }
  gum->CurrentMousePosition = camera->WorldToScreenPoint({0, -3, 0}) * engine::Vec3(1, 1, 0);
}

}  // namespace bench
