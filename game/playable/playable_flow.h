// The playable build's one level from start to end: the level plays without a main system;
// once it is complete the level-complete badge pops in and, a moment later, the playable
// reports its end to the runtime, which opens the full game's install page. A failed level
// ends the playable the same way, without the badge: a playable has no second try.
//
// Decisions:
// - The end goes out once, `endDelay` seconds of real time after completion, so the badge is
//   seen first and a paused game still ends.
#pragma once

#include "engine/core/object.h"

namespace Moldwork {
class PlayableLevel;
}
namespace Corvel::HyperCasual {
class LevelComplete;
}

class PlayableFlow : public engine::Behaviour {
 public:
  engine::Ref<Moldwork::PlayableLevel> level;
  engine::Ref<Corvel::HyperCasual::LevelComplete> badge;
  float endDelay = 1.2f;

  bool Ended() const { return ended_; }

  void Start() override;
  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "PlayableFlow"; }

 private:
  bool completed_ = false;
  bool ended_ = false;
  float since_ = 0;
};
