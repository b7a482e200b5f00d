// A level's completion condition until it has enemies: a trigger zone that fires when every
// listed target body has come to rest inside it.
//
// A target counts once it has stayed inside the zone, moving no faster than `restSpeed`, for
// `holdTime` seconds of game time; leaving the zone or speeding up starts its hold again. So a
// body flung through the zone, or bouncing off its floor and out, wins nothing: the player sees
// it settle first.
//
// The zone shows the hold as it builds up: the renderer on the zone object (optional) has its
// base colour lerped from `idleColor` to `reachedColor` by the progress (the mean share of the
// hold time the live targets have gathered), and `fill` (optional, a child box inside the zone)
// rises from its authored bottom to its authored height with the same share.
//
// Decisions:
// - The hold runs in fixed steps, beside the physics that moves the targets, so slow motion
//   stretches it in real time as it does the bodies' fall.
// - A destroyed target no longer counts; a zone whose targets are all gone never fires.
// - Once fired the zone stays reached and full, whatever the targets do next.
// - A zone not yet reached can no longer be once its targets are all gone, or once one of them
//   has left the level's play area (nothing brings a body back from off the screen).
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "engine/physics/rigidbody.h"
#include "game/core/level.h"

class GoalZone : public engine::Behaviour, public Moldwork::ILevelCompleteCondition {
 public:
  std::vector<engine::Ref<engine::Rigidbody>> targets;
  float holdTime = 0.5f;   // seconds a target must stay inside and nearly still
  float restSpeed = 1.0f;  // units per second a target may still move while it holds
  engine::Color idleColor{1.f, 0.85f, 0.3f, 0.35f};
  engine::Color reachedColor{0.35f, 1.f, 0.5f, 0.6f};
  engine::Ref<engine::Transform> fill;

  Moldwork::Event<>& OnComplete() override { return onComplete; }
  bool CanStillComplete(const Moldwork::PlayArea& area) const override;
  bool IsReached() const { return fired_; }
  // Targets whose hold is complete.
  int reachedCount() const;
  // 0 to 1: how much of the hold the live targets have gathered together.
  float progress() const { return progress_; }

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "GoalZone"; }

 private:
  struct Hold {
    engine::Ref<engine::Rigidbody> body;
    int collidersInside = 0;  // a compound body enters once per collider
    float held = 0;
  };
  Hold* Find(engine::Collider* other);
  void Show(float share);
  Moldwork::Event<> onComplete;
  std::vector<Hold> holds_;
  float progress_ = 0;
  bool fired_ = false;
  engine::Vec3 fillPosition_{0, 0, 0};
  engine::Vec3 fillScale_{1, 1, 1};
};

void RegisterGameGimmicksComponents();
