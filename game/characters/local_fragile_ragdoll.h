// The two components that tie a fragile ragdoll to the rest of the game.
//
// LocalFragileRagdoll is the link listener of a character: a link attached to one of its parts
// is a hit of 1 (a standing figure goes ragdoll, nothing breaks) and, the first time, makes
// every head in the scene look at the character. With no `body` set it does nothing.
// FragileRagdollParent marks an enemy's root and names the ragdoll beneath it, so code holding
// either end (the spawner, the fade-out) reaches the other.
#pragma once

#include "engine/core/object.h"
#include "game/characters/fragile_ragdoll.h"
#include "game/links/link_listener.h"

class LocalFragileRagdoll : public engine::Behaviour, public ILinkListener {
 public:
  engine::Ref<FragileRagdoll> body;
  bool IsFirstLinked = false;

  void HandleLinked(engine::Rigidbody* self, engine::Rigidbody* other) override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "LocalFragileRagdoll"; }
};

class FragileRagdollParent : public engine::Behaviour {
 public:
  engine::Ref<::FragileRagdoll> fragileRagdoll;
  ::FragileRagdoll* FragileRagdoll() const { return fragileRagdoll.get(); }

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "FragileRagdollParent"; }
};
