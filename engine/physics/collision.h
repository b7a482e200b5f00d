// Plain records the physics hands to scripts: contacts, ray hits, force modes and body flags.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Rigidbody;
class Collider;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Whether a query sees triggers. UseGlobal follows Physics::queriesHitTriggers.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Freeze flags, combinable (values match the usual engine's bit layout so content can store ints).
enum RigidbodyConstraints : int {
  kConstraintsNone = 0,
  kFreezePositionX = 2,
  kFreezePositionY = 4,
  kFreezePositionZ = 8,
  kFreezeRotationX = 16,
  kFreezeRotationY = 32,
  kFreezeRotationZ = 64,
  kFreezePosition = 14,
  kFreezeRotation = 112,
  kFreezeAll = 126,
};

struct ContactPoint {
  Vec3 point{0};
  Vec3 normal{0};        // points from the other collider towards this one
  float separation = 0;  // negative while penetrating
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What OnCollisionEnter / Stay / Exit receive. "Other" is always the far side of the pair.
struct Collision {
  Ref<Collider> collider;      // the other collider
  Ref<Rigidbody> rigidbody;    // its body, null for a body-less collider
  Ref<GameObject> gameObject;  // the other body's object, else the other collider's
  Ref<Transform> transform;
  std::vector<ContactPoint> contacts;  // empty on exit
  Vec3 relativeVelocity{0};            // other's velocity minus this side's, taken before the solver
  Vec3 impulse{0};                     // total impulse the solver applied to this side in the step

  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int i) const { return contacts.at(i); }
};

struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;
  Ref<Transform> transform;  // the body's transform when there is one, else the collider's
};

}  // namespace engine
