/*
 * Registers the gimmick component types by name, some directly and the rest through the group
 * functions. It then fills FragileRagdoll::PartSoundMaker, a static slot through which a ragdoll
 * part can be given its sound components.
 */
#include "engine/assets/registry.h"
#include "game/characters/fragile_ragdoll.h"
#include "game/gimmicks/gimmicks.h"

void RegisterGameGimmicksComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<GoalZone>("GoalZone");
  ComponentRegistry::Register<NpcGuard>("NpcGuard");
  ComponentRegistry::Register<Moldwork::CollisionEvent>("CollisionEvent");
  ComponentRegistry::Register<TriggerEvent>("TriggerEvent");
  ComponentRegistry::Register<ParticleEvent>("ParticleEvent");
  ComponentRegistry::Register<EffectByCollision>("EffectByCollision");
  ComponentRegistry::Register<ScaleByCollision>("ScaleByCollision");
  ComponentRegistry::Register<ObjectMaterial>("ObjectMaterial");
  ComponentRegistry::Register<ObjectSoundSource>("ObjectSoundSource");
  RegisterPropsComponents();
  RegisterPropsMotionComponents();
  RegisterLevelVariantComponents();
  InstallRagdollPartSounds();
}

// A ragdoll part sounds as a common material of the ragdoll's own group (its parts never sound
// against each other) through a contact relay bound to its sound source.
void InstallRagdollPartSounds() {
  FragileRagdoll::PartSoundMaker = [](engine::GameObject* part, bool withSound) {
    auto* material = part->AddComponent<ObjectMaterial>();
    material->type = ObjectMaterial::Type::Common;
    material->groupId = FragileRagdoll::PART_MATERIAL_GROUP;
    // A part made without sound still has its material and group, but no relay and no source.
    if (!withSound) return;
    auto* relay = part->AddComponent<Moldwork::CollisionEvent>();
    auto* source = part->AddComponent<ObjectSoundSource>();
    source->objectMaterial.Reset(material);
    // The listener keeps a Ref, not the raw pointer, and tests it on each contact, so a contact
    // that comes after the source is gone does nothing.
    engine::Ref<ObjectSoundSource> target(source);
    relay->OnCollisionEnterEvent() += [target](const engine::Collision& c) {
      if (target) target->HandleCollisionEnter(c);
    };
  };
}
