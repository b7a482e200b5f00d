// A body held in place (kinematic, no gravity, as the template sets it) until the player links
// it; then it falls free, and optionally moves under `parent` keeping its world placement.
#pragma once

#include "engine/core/object.h"
#include "game/links/link_listener.h"

class ReleaseByLink : public engine::Behaviour, public ILinkListener {
 public:
  engine::Ref<engine::GameObject> parent;

  void HandleLinked(engine::Rigidbody* self, engine::Rigidbody* other) override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "ReleaseByLink"; }
};
