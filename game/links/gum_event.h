// Cutting: a GumEvent sits on every link line; a CuttingEvent (saw, blade) raises it when a
// line enters the cutter's trigger.
#pragma once

#include "engine/core/object.h"
#include "game/core/event.h"

namespace engine {
class Collider;
}

class GumEvent : public engine::Behaviour {
 public:
  // (the line's collider, the world point where the cut happened)
  Moldwork::Event<engine::Collider*, engine::Vec3>& OnRemoveGumEvent() { return onRemoveGumEvent; }
  const char* TypeName() const override { return "GumEvent"; }

 private:
  Moldwork::Event<engine::Collider*, engine::Vec3> onRemoveGumEvent;
};

class CuttingEvent : public engine::Behaviour {
 public:
  static inline const std::string GUM_TAG = "Gum";
  void OnTriggerEnter(engine::Collider* other) override;
  const char* TypeName() const override { return "CuttingEvent"; }
};
