// Damage flows one way: something hard, fast or spinning touches a character part, a number is
// computed from the contact, and the owner of the part (the nearest IReceiveAttack on the part's
// object or above) receives it. A DamageSource turns contacts into damage with one of two
// formulas; its pipeline stages may rewrite the number and the attribute on the way.
//
// Decisions:
// - Pipeline stages are owned by the source (shared handles): the list is a code extension
//   point, not content.
// - A stage's rewritten attribute is stored back in the source, so it holds for later hits.
// - Contacts reach the source from its own contact notification (isSelfCollisionEvent) or from
//   a relay that content binds to it (the handler interfaces of contact_handlers.h).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/characters/contact_handlers.h"

namespace engine {
class Rigidbody;
}

class IDamagePipeline;

class DamageSource : public engine::Behaviour, public ICollisionEnterHandler, public ITriggerEnterHandler {
 public:
  enum class DamageType : int { None = 0, Fire = 1, Electric = 2, Explosion = 3 };
  struct Attribute {
    bool IsBurn = false;
    DamageType Type = DamageType::None;
    void Serialize(engine::Archive& ar);
    bool operator==(const Attribute&) const = default;
  };
  enum class FormulaType : int { A = 0, B = 1 };

  engine::Ref<engine::Rigidbody> selfRigidbody;
  engine::Ref<engine::Rigidbody> angularRigidbody;
  FormulaType formulaType = FormulaType::A;
  float damage = 100;
  float attack = 1;
  bool isIgnoreVelocity = false;
  bool isSelfCollisionEvent = false;
  Attribute attribute;

  std::vector<std::shared_ptr<IDamagePipeline>>& DamagePipelines() { return damagePipelines_; }

  void HandleCollisionEnter(const engine::Collision& collision) override;
  void HandleTriggerEnter(engine::Collider* other) override;

  // The two formulas, from the speed m, the spin a and the impulse magnitude j of a contact.
  float FormulaA(float m, float a) const;
  float FormulaB(float m, float a, float j) const;

  void Start() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "DamageSource"; }

 private:
  void Act(engine::Rigidbody* body, const engine::Vec3& v, const engine::Vec3& j);
  std::vector<std::shared_ptr<IDamagePipeline>> damagePipelines_;
};

class IDamagePipeline {
 public:
  virtual ~IDamagePipeline() = default;
  virtual std::pair<float, DamageSource::Attribute> Pipe(float damage, DamageSource::Attribute attribute) = 0;
};

class IReceiveAttack {
 public:
  virtual ~IReceiveAttack() = default;
  virtual void ReceiveAttack(engine::Rigidbody* rigidbody, float damage, DamageSource::Attribute attribute) = 0;
};
