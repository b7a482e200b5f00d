// Hit points of one ragdoll part. They only count down; Clear restores them.
//
// Decisions:
// - Content may give "MaxHP" alone; the part then starts full (CurrentHP = MaxHP).
// - The subtraction is done in 64 bits, so no damage value can wrap the count.
#pragma once

#include "engine/core/object.h"

class HPModule : public engine::Behaviour {
 public:
  int MaxHP() const { return maxHP_; }
  int CurrentHP() const { return currentHP_; }
  bool IsAlive() const { return currentHP_ > 0; }
  bool IsDead() const { return currentHP_ <= 0; }

  void Setup(int maxHP);
  // A negative amount heals, up to MaxHP, while the part still has hit points.
  void Damage(int damage);
  void Clear() { currentHP_ = maxHP_; }

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "HPModule"; }

 private:
  int maxHP_ = 1;
  int currentHP_ = 1;
};
