/*
 * Turns physical contacts into damage for whoever owns the touched body. Collisions and triggers
 * are both reduced to a body, a relative velocity and an impulse, then meet in Act. Act finds the
 * receiver, applies the chosen formula, drops weak results, runs the pipeline stages and delivers
 * the outcome.
 */
#include "game/characters/damage_source.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/archive.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"

namespace {
constexpr float FORMULA_A_MINIMUM = 10;
constexpr float FORMULA_B_MINIMUM = 1;

engine::Vec3 VelocityOf(const engine::Rigidbody* rb) { return rb ? rb->velocity() : engine::Vec3(0); }
}  // namespace

void DamageSource::Attribute::Serialize(engine::Archive& ar) {
  ar.Field("IsBurn", IsBurn);
  ar.EnumField("Type", Type, {"None", "Fire", "Electric", "Explosion"});
}

void DamageSource::Start() {
  if (!selfRigidbody) selfRigidbody.Reset(GetComponent<engine::Rigidbody>());
}

void DamageSource::OnCollisionEnter(const engine::Collision& collision) {
  // The flag gates only this component's own notification; a relay calls HandleCollisionEnter
  // directly and is not affected by it.
  if (isSelfCollisionEvent) HandleCollisionEnter(collision);
}

void DamageSource::HandleCollisionEnter(const engine::Collision& collision) {
  engine::Rigidbody* other = collision.rigidbody.get();
  if (!other) return;
  Act(other, collision.relativeVelocity, collision.impulse);
}

void DamageSource::HandleTriggerEnter(engine::Collider* other) {
  engine::Rigidbody* body = other ? other->attachedRigidbody() : nullptr;
  if (!body) return;
  // A trigger carries no contact data, so the relative velocity is built from both bodies and the
  // impulse is zero. A missing selfRigidbody counts as standing still.
  Act(body, VelocityOf(selfRigidbody.get()) - VelocityOf(body), engine::Vec3(0));
}

// Speed ramps from 15 to 16 and spin from 4 to 5, and the larger ramp counts. With damage 100,
// speed 15.5 and no spin, the factor is 0.5 and the result 25; a full ramp gives 50.
float DamageSource::FormulaA(float m, float a) const {
  const float s = std::clamp(m - 15.f, 0.f, 1.f);
  const float t = std::clamp(a - 4.f, 0.f, 1.f);
  const float f = isIgnoreVelocity ? 1.f : std::max(s, t);
  return damage * f * 0.5f;
}

float DamageSource::FormulaB(float m, float a, float j) const {
  const float mass = selfRigidbody ? selfRigidbody->mass() : 1.f;
  const float r = std::sqrt(mass);
  float u = 0;
  if (isIgnoreVelocity)
    j = 0;
  else
    u = std::max(m, 2.5f * a);
  const float x = attack * (r * j * 0.3f + r * 0.5f * u * u * 0.7f);
  // A logistic curve keeps the result between 0 and 100, with 50 at x = 50. With mass 1, attack 1,
  // speed 10 and no spin or impulse, x is 35 and the result about 18. At x = 0 it is about 0.67,
  // which Act drops as below FORMULA_B_MINIMUM.
  return 100.f / (std::exp(-0.1f * (x - 50.f)) + 1.f);
}

void DamageSource::Act(engine::Rigidbody* body, const engine::Vec3& v, const engine::Vec3& j) {
  auto* receiver = body->gameObject()->GetComponentInParent<IReceiveAttack>();
  if (!receiver) return;
  const float m = engine::Magnitude(v);
  const engine::Vec3 w = angularRigidbody ? angularRigidbody->angularVelocity() : engine::Vec3(0);
  const float a = engine::Magnitude(w);
  float dealt;
  if (formulaType == FormulaType::B) {
    dealt = FormulaB(m, a, engine::Magnitude(j));
    if (dealt < FORMULA_B_MINIMUM) return;
  } else {
    dealt = FormulaA(m, a);
    if (dealt < FORMULA_A_MINIMUM) return;
  }
  // Each stage receives the previous stage's output. The minimum was tested before this loop, so a
  // stage may lower the damage below it and the hit is still delivered.
  for (auto& stage : damagePipelines_) {
    if (!stage) continue;
    auto [d, attr] = stage->Pipe(dealt, attribute);
    dealt = d;
    attribute = attr;
  }
  receiver->ReceiveAttack(body, dealt, attribute);
}

void DamageSource::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("selfRigidbody", selfRigidbody);
  ar.Field("angularRigidbody", angularRigidbody);
  ar.EnumField("formulaType", formulaType, {"A", "B"});
  ar.Field("damage", damage);
  ar.Field("attack", attack);
  ar.Field("isIgnoreVelocity", isIgnoreVelocity);
  ar.Field("isSelfCollisionEvent", isSelfCollisionEvent);
  ar.Field("attribute", attribute);
}
