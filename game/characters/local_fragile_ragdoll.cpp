/*
 * Turns a link on a ragdoll part into an attack of 1 and, the first time, into a look event for
 * the heads.
 */
#include "game/characters/local_fragile_ragdoll.h"

#include "engine/assets/archive.h"
#include "engine/core/random.h"
#include "game/core/event_emitter.h"

void LocalFragileRagdoll::HandleLinked(engine::Rigidbody* self, engine::Rigidbody* /*other*/) {
  if (!body) return;
  body->ReceiveAttack(self, 1, DamageSource::Attribute{false, DamageSource::DamageType::None});
  // Tested after the attack, so every link hits but only the first is announced.
  if (IsFirstLinked) return;
  IsFirstLinked = true;
  HeadActor::LookAtData look;
  look.Target.Reset(body->HeadTransform());
  // A head replaces this with the target's position in its next Update.
  look.Position = engine::Vec3(0);
  look.Strength = 1;
  look.Duration = engine::Random::Range(0.5f, 0.8f);
  look.IsShocked = false;
  look.Priority = 1;
  Moldwork::EventEmitter::Singleton().Emit(look);
}

void LocalFragileRagdoll::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("body", body);
  // Stored so that a character already announced stays quiet after loading.
  ar.Field("IsFirstLinked", IsFirstLinked);
}

void FragileRagdollParent::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("fragileRagdoll", fragileRagdoll);
}
