/*
 * Fills each relay's events from the handler lists that Serialize reads, then passes engine
 * callbacks on to them. Awake does the binding, so the lists must be filled before it runs; later
 * changes to them have no effect. The particle relay also expands one engine call into one event
 * per collision point.
 */
#include "game/gimmicks/collision_relays.h"

#include "engine/assets/archive.h"

namespace {

// Subscribes each listed handler through a handle: one destroyed later is skipped.
template <class H, class... A, class Call>
void Bind(Moldwork::Event<A...>& event, const std::vector<engine::Ref<H>>& handlers, Call call) {
  // Handles that are empty at this moment are left out for good; the check inside the lambda
  // covers the later ones. The lambda copies its handle, so it does not depend on the list.
  for (const auto& h : handlers)
    if (h)
      event += [h, call](A... a) {
        if (h) call(*h.get(), a...);
      };
}

}  // namespace

namespace Moldwork {

void CollisionEvent::Awake() {
  Bind(onCollisionEnter, enterHandlers_,
       [](ICollisionEnterHandler& h, const engine::Collision& c) { h.HandleCollisionEnter(c); });
  Bind(onCollisionExit, exitHandlers_,
       [](ICollisionExitHandler& h, const engine::Collision& c) { h.HandleCollisionExit(c); });
}

void CollisionEvent::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("onCollisionEnter", enterHandlers_);
  ar.Field("onCollisionExit", exitHandlers_);
}

}  // namespace Moldwork

void TriggerEvent::Awake() {
  Bind(onTriggerEnter, enterHandlers_, [](ITriggerEnterHandler& h, engine::Collider* c) { h.HandleTriggerEnter(c); });
  Bind(onTriggerExit, exitHandlers_, [](ITriggerExitHandler& h, engine::Collider* c) { h.HandleTriggerExit(c); });
}

void TriggerEvent::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("onTriggerEnter", enterHandlers_);
  ar.Field("onTriggerExit", exitHandlers_);
}

void ParticleEvent::Awake() {
  Bind(onParticleCollision, handlers_, [](IParticleHitHandler& h, const Data& d) { h.HandleParticleCollision(d); });
}

// Replaces whatever ps held with the particle system on the same object; without one, particle
// collisions are ignored.
void ParticleEvent::Start() { ps.Reset(GetComponent<engine::ParticleSystem>()); }

void ParticleEvent::OnParticleCollision(engine::GameObject* other) {
  if (!ps || !other) return;
  // The buffer is a reused member, so it is emptied to keep out points from an earlier call.
  events.clear();
  ps->GetCollisionEvents(other, events);
  // Name and layer are copied before any handler runs, so the loop no longer needs the object,
  // even if a handler destroys it.
  const std::string name = other->name();
  const int layer = other->layer();
  for (const auto& e : events) onParticleCollision.Invoke(Data{name, layer, e.intersection, e.normal, e.velocity});
}

void ParticleEvent::OnDestroy() {
  events.clear();
  // Drops listeners added from code as well as those bound in Awake.
  onParticleCollision.RemoveAllListeners();
}

void ParticleEvent::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("onParticleCollision", handlers_);
}
