// What keeps a level's NPCs from harm: an NPC that a thrown or falling body hits fails the
// level, which then starts over. NPCs themselves only walk, talk and stand; the rule that the
// player must not hurt them belongs to the levels that place them.
//
// Decisions:
// - A hit is a collision with a moving body whose speed relative to the NPC is at least
//   harmSpeed: an NPC that walks into a resting ball pushes it (its own speed is well below)
//   and is not hurt.
// - A harmed NPC stops where it is and plays harmClip; the level fails at once and restarts
//   restartDelay seconds of real time later, so a player never waits on a failed level.
// - Only the first hit counts.
#pragma once

#include "engine/core/object.h"
#include "engine/physics/collision.h"
#include "game/characters/animation_player.h"
#include "game/core/level.h"

class NPC;

class NpcGuard : public engine::Behaviour, public Moldwork::ILevelFailCondition {
 public:
  engine::Ref<NPC> npc;
  float harmSpeed = 3.f;
  float restartDelay = 1.5f;
  AnimationType harmClip = AnimationType::Terrified;

  bool Harmed() const { return harmed_; }
  Moldwork::Event<>& OnFail() override { return onFail_; }
  void Harm();

  void Start() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision& c) override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "NpcGuard"; }

 private:
  Moldwork::Event<> onFail_;
  bool harmed_ = false;
  bool restarted_ = false;
  float since_ = 0;
};
