// Characters: the fragile ragdoll enemy (going ragdoll, breaking, dying, fading), its link
// listener and root marker, and its hair pieces; the kumite level and its enemy spawn points;
// damage sources and hit points, the ragdoll's joint graph and part records, the per-part
// relationships (renderers, child parts, material instances) and joint-break reports; heads and
// eyes, the clip player, the ambient NPC and its desires, and the eyeball shader.
// RegisterGameCharactersComponents() registers the components for templates; the app and the
// tests call it once.
//
// This library sits below the gimmicks, whose contact relays and sound sources it must still
// meet: the handler interfaces the relays call (contact_handlers.h) and the sound payload the
// characters listen to (sound_event_data.h) are declared here, so nothing includes upwards.
#pragma once

#include "game/characters/animation_player.h"
#include "game/characters/contact_handlers.h"
#include "game/characters/damage_source.h"
#include "game/characters/enemy_spawn_manager.h"
#include "game/characters/eyes.h"
#include "game/characters/fragile_ragdoll.h"
#include "game/characters/head_actor.h"
#include "game/characters/hp_module.h"
#include "game/characters/joint_break_event.h"
#include "game/characters/joint_mapper.h"
#include "game/characters/joint_relationships.h"
#include "game/characters/kumite_level.h"
#include "game/characters/local_fragile_ragdoll.h"
#include "game/characters/npc.h"
#include "game/characters/sound_event_data.h"

// The eyeball shader's name: a lit sclera with a pupil disc sized by "_ThresholdProgress" and
// tears by "_TearyProgress" (the two properties Eyes writes).
inline constexpr const char* kCharacterEyeShader = "Characters/Eye";

void RegisterGameCharactersComponents();
