/*
 * Keeps a hit point count between 0 and its maximum; at 0 it ignores damage and healing alike
 * until Setup or Clear refills it.
 */
#include "game/characters/hp_module.h"

#include <algorithm>
#include <cstdint>

#include "engine/assets/archive.h"

void HPModule::Setup(int maxHP) {
  maxHP_ = maxHP;
  currentHP_ = maxHP;
}

void HPModule::Damage(int damage) {
  if (currentHP_ <= 0) return;
  const int64_t left = static_cast<int64_t>(currentHP_) - damage;
  // std::clamp needs its upper limit not below the lower one, which a negative maximum would
  // break.
  currentHP_ = static_cast<int>(std::clamp<int64_t>(left, 0, std::max(maxHP_, 0)));
}

void HPModule::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("MaxHP", maxHP_);
  if (ar.reading() && !ar.node().contains("CurrentHP")) {
    currentHP_ = maxHP_;
    return;
  }
  ar.Field("CurrentHP", currentHP_);
}
