// Handlers that the contact relays (collision, trigger) call. The relays live in the gimmicks
// library, above this one; the damage source here must still be reachable from a relay bound in
// content, so the two sides meet through these interfaces, declared at the lowest library that
// implements them. A relay's template lists its handlers as component references.
#pragma once

namespace engine {
struct Collision;
class Collider;
}  // namespace engine

class ICollisionEnterHandler {
 public:
  virtual ~ICollisionEnterHandler() = default;
  virtual void HandleCollisionEnter(const engine::Collision& collision) = 0;
};

class ICollisionExitHandler {
 public:
  virtual ~ICollisionExitHandler() = default;
  virtual void HandleCollisionExit(const engine::Collision& collision) = 0;
};

class ITriggerEnterHandler {
 public:
  virtual ~ITriggerEnterHandler() = default;
  virtual void HandleTriggerEnter(engine::Collider* other) = 0;
};

class ITriggerExitHandler {
 public:
  virtual ~ITriggerExitHandler() = default;
  virtual void HandleTriggerExit(engine::Collider* other) = 0;
};
