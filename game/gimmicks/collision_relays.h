// Relays that turn the engine's contact, trigger and particle-collision calls into events that
// level templates wire to handlers (bombs, cannons, conductors, damage sources, sounds).
//
// Decisions:
// - Content wires a relay by listing handler components under the event's name, e.g.
//   {"type": "CollisionEvent", "onCollisionEnter": ["#bombHandler", "#damage"]}; the relay
//   subscribes them when it wakes, in list order, each through a handle, so a handler destroyed
//   meanwhile is skipped. Code subscribes to the events directly.
// - Each event exists from construction, so code may subscribe before the relay wakes.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/collision.h"
#include "engine/render/particle_system.h"
#include "game/characters/contact_handlers.h"
#include "game/core/event.h"

namespace Moldwork {

class CollisionEvent : public engine::Behaviour {
 public:
  Event<const engine::Collision&>& OnCollisionEnterEvent() { return onCollisionEnter; }
  Event<const engine::Collision&>& OnCollisionExitEvent() { return onCollisionExit; }

  void Awake() override;
  void OnCollisionEnter(const engine::Collision& collision) override { onCollisionEnter.Invoke(collision); }
  void OnCollisionExit(const engine::Collision& collision) override { onCollisionExit.Invoke(collision); }
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "CollisionEvent"; }

 private:
  Event<const engine::Collision&> onCollisionEnter;
  Event<const engine::Collision&> onCollisionExit;
  std::vector<engine::Ref<ICollisionEnterHandler>> enterHandlers_;
  std::vector<engine::Ref<ICollisionExitHandler>> exitHandlers_;
};

}  // namespace Moldwork

class TriggerEvent : public engine::Behaviour {
 public:
  Moldwork::Event<engine::Collider*>& OnTriggerEnterEvent() { return onTriggerEnter; }
  Moldwork::Event<engine::Collider*>& OnTriggerExitEvent() { return onTriggerExit; }

  void Awake() override;
  void OnTriggerEnter(engine::Collider* other) override { onTriggerEnter.Invoke(other); }
  void OnTriggerExit(engine::Collider* other) override { onTriggerExit.Invoke(other); }
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "TriggerEvent"; }

 private:
  Moldwork::Event<engine::Collider*> onTriggerEnter;
  Moldwork::Event<engine::Collider*> onTriggerExit;
  std::vector<engine::Ref<ITriggerEnterHandler>> enterHandlers_;
  std::vector<engine::Ref<ITriggerExitHandler>> exitHandlers_;
};

class IParticleHitHandler;

class ParticleEvent : public engine::Behaviour {
 public:
  struct Data {
    std::string Name;  // the object the particles hit
    int Layer = 0;
    engine::Vec3 Position{0};  // the intersection point
    engine::Vec3 Normal{0};
    engine::Vec3 Velocity{0};  // the particle's
  };

  engine::Ref<engine::ParticleSystem> ps;
  std::vector<engine::ParticleCollisionEvent> events;

  Moldwork::Event<const Data&>& OnParticleCollisionEvent() { return onParticleCollision; }

  void Awake() override;
  void Start() override;
  void OnParticleCollision(engine::GameObject* other) override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "ParticleEvent"; }

 private:
  Moldwork::Event<const Data&> onParticleCollision;
  std::vector<engine::Ref<IParticleHitHandler>> handlers_;
};

class IParticleHitHandler {
 public:
  virtual ~IParticleHitHandler() = default;
  virtual void HandleParticleCollision(const ParticleEvent::Data& data) = 0;
};
