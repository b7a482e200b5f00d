// A level's completion condition until it has enemies: a trigger zone that fires when every
// listed target body has reached it (each counts once it has entered, even if it bounces out).
//
// The zone lights up as targets arrive: the renderer on the zone object (optional) has its
// base colour lerped from `idleColor` to `reachedColor` by the share of targets reached.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "engine/physics/rigidbody.h"
#include "game/core/level.h"

class GoalZone : public engine::Behaviour, public Moldwork::ILevelCompleteCondition {
 public:
  std::vector<engine::Ref<engine::Rigidbody>> targets;
  engine::Color idleColor{1.f, 0.85f, 0.3f, 0.35f};
  engine::Color reachedColor{0.35f, 1.f, 0.5f, 0.6f};

  Moldwork::Event<>& OnComplete() override { return onComplete; }
  bool IsReached() const { return fired_; }
  int reachedCount() const { return static_cast<int>(reached_.size()); }

  void Start() override;
  void OnTriggerEnter(engine::Collider* other) override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "GoalZone"; }

 private:
  void Tint();
  Moldwork::Event<> onComplete;
  std::vector<engine::Rigidbody*> reached_;
  bool fired_ = false;
};

void RegisterGameGimmicksComponents();
