#include "game/gimmicks/object_sound_source.h"

#include <algorithm>
#include <string>

#include "engine/assets/archive.h"
#include "game/core/event_emitter.h"
#include "game/core/main_system.h"

void ObjectMaterial::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  // "type" names the component in a template, so the field is read as "materialType".
  ar.EnumField("materialType", type, {"Common", "Metal", "Toy", "Clay", "Soft", "Lightning"});
  ar.Field("groupId", groupId);
}

namespace {
// Made at start: a collision sound is played from a contact event, where a fresh name (longer
// than a short string) would be an allocation for every hit.
const std::string kMetal = "Lab/collision-metal", kToy = "Lab/collision-toy", kClay = "Lab/collision-clay",
                  kSoft = "Lab/collision-soft", kLightning = "Lab/lightning", kCommon = "Lab/collision-common";
}  // namespace

const std::string& ObjectSoundSource::GetSoundName(::ObjectMaterial::Type type) {
  using T = ::ObjectMaterial::Type;
  switch (type) {
    case T::Metal:
      return kMetal;
    case T::Toy:
      return kToy;
    case T::Clay:
      return kClay;
    case T::Soft:
      return kSoft;
    case T::Lightning:
      return kLightning;
    default:
      return kCommon;
  }
}

float ObjectSoundSource::GetVolumeScale(::ObjectMaterial::Type type) {
  return type == ::ObjectMaterial::Type::Clay ? 0.75f : 1.f;
}

float ObjectSoundSource::VolumeOf(float speed, ::ObjectMaterial::Type type) {
  const float s = std::min(speed / 40.f, 1.f);
  return (12.f * s - 18.f) * GetVolumeScale(type);
}

bool ObjectSoundSource::GetTryType(const engine::Collision& collision, ::ObjectMaterial::Type& result) const {
  const ::ObjectMaterial* own = objectMaterial.get();
  result = own ? own->type : ::ObjectMaterial::Type::Common;
  const int ownGroup = own ? own->groupId : -1;
  const ::ObjectMaterial* other =
      collision.gameObject ? collision.gameObject->GetComponent<::ObjectMaterial>() : nullptr;
  const int otherGroup = other ? other->groupId : -1;
  return !(ownGroup == otherGroup && ownGroup != -1);
}

void ObjectSoundSource::HandleCollisionEnter(const engine::Collision& collision) {
  const float v = engine::Magnitude(collision.relativeVelocity);
  if (v < MIN_VELOCITY) return;
  ::ObjectMaterial::Type type;
  if (!GetTryType(collision, type)) return;
  if (collision.contacts.empty()) return;
  const engine::Vec3 p = collision.contacts.front().point;
  Moldwork::MainSystem* main = Moldwork::MainSystem::Singleton();
  if (!main) return;
  // With the player's sound switched off the contact still happened: the scene hears it.
  const bool muted = main->soundPlayer && !main->soundPlayer->SoundEnabled();
  if (main->PlayAttenuationSE2(p, GetSoundName(type), VolumeOf(v, type), true, false) == -1 && !muted) return;
  Moldwork::EventEmitter::Singleton().Emit(
      SoundEventData{engine::Ref<engine::Transform>(transform()), p, std::min(v / 40.f, 1.f), 0});
}

void ObjectSoundSource::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("objectMaterial", objectMaterial);
}
