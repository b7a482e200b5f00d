/*
 * Raises the GumEvent of a tagged line entering the trigger, with the line's point closest to the
 * cutter.
 */
#include "game/links/gum_event.h"

#include "engine/physics/collider.h"

void CuttingEvent::OnTriggerEnter(engine::Collider* other) {
  if (!other || !other->gameObject()->CompareTag(GUM_TAG)) return;
  engine::Vec3 p = other->ClosestPoint(transform()->position());
  if (auto* e = other->gameObject()->GetComponent<GumEvent>()) e->OnRemoveGumEvent().Invoke(other, p);
}
