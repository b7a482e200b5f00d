// Strengthens a player's link while it exists: +200 spring per second of game time until the
// spring first exceeds 3000.
#pragma once

#include "engine/core/object.h"
#include "engine/physics/joints.h"

class SpringManager : public engine::Behaviour {
 public:
  static constexpr float MAX_SPRING = 3000.f;
  static constexpr float SPRING_PER_SECOND = 200.f;

  engine::Ref<engine::SpringJoint> springJoint;
  bool graduallyStrong = true;

  void Init(engine::SpringJoint* joint, bool gradually) {
    springJoint.Reset(joint);
    graduallyStrong = gradually;
  }
  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "SpringManager"; }
};
