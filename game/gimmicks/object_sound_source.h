// Impact sounds chosen by what the objects are made of. A sounding contact also tells the scene
// (the characters turn their heads to it) through a SoundEventData on the event bus.
//
// Decisions:
// - SoundEventData is declared in the characters library, below this one, where its listeners
//   live; ObjectSoundSource::SoundEventData names that same type, so both sides share one key.
// - A contact with no contact point makes no sound (there is nowhere to play it).
// - A sound the mixer refused tells the scene nothing, but one the player switched off does: the
//   figures still turn to it and hop boxes still jump, so a level won by a loud crash stays
//   winnable with the sound off.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/physics/collision.h"
#include "game/characters/contact_handlers.h"
#include "game/characters/sound_event_data.h"

class ObjectMaterial : public engine::Behaviour {
 public:
  enum class Type : int { Common = 0, Metal = 1, Toy = 2, Clay = 3, Soft = 4, Lightning = 5 };

  Type type = Type::Common;
  int groupId = -1;

  Type MaterialType() const { return type; }
  int GroupId() const { return groupId; }

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "ObjectMaterial"; }
};

class ObjectSoundSource : public engine::Behaviour, public ICollisionEnterHandler {
 public:
  using SoundEventData = ::SoundEventData;
  static constexpr float MIN_VELOCITY = 1.5f;

  engine::Ref<::ObjectMaterial> objectMaterial;

  ::ObjectMaterial* ObjectMaterial() const { return objectMaterial.get(); }

  void HandleCollisionEnter(const engine::Collision& collision) override;
  // False when both sides belong to one material group (other than -1): no sound between them.
  bool GetTryType(const engine::Collision& collision, ::ObjectMaterial::Type& result) const;
  static const std::string& GetSoundName(::ObjectMaterial::Type type);
  static float GetVolumeScale(::ObjectMaterial::Type type);
  // (12 s - 18) dB times the material's scale, s = min(speed / 40, 1).
  static float VolumeOf(float speed, ::ObjectMaterial::Type type);

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "ObjectSoundSource"; }
};
