/*
 * Hands a held body over to physics once it is linked, with an optional change of parent.
 */
#include "game/links/release_by_link.h"

#include "engine/assets/archive.h"
#include "engine/physics/rigidbody.h"

void ReleaseByLink::HandleLinked(engine::Rigidbody* self, engine::Rigidbody*) {
  // Without a body the parent step is skipped too.
  if (!self) return;
  self->SetIsKinematic(false);
  self->SetUseGravity(true);
  if (parent) self->transform()->SetParent(parent->transform(), true);
}

void ReleaseByLink::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("parent", parent);
}
