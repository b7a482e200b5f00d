// What a sounding contact tells the scene through the event bus: the object sound sources of
// the gimmicks library emit it, the characters (ragdolls, heads) and wave props listen. It is
// declared here, at the lowest library that uses it, and the sound source names it as its own
// nested type (ObjectSoundSource::SoundEventData), so both sides share one bus key.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

struct SoundEventData {
  engine::Ref<engine::Transform> Target;  // the sounding object
  engine::Vec3 Position{0};               // where the sound was made
  float Strength = 0;                     // 0 to 1
  int Priority = 0;
};
