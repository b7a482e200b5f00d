// Level gimmicks: the physical props levels are built from. The goal zone, the guard that fails
// a level whose NPC is hit, the collision reactions (contact, trigger and particle relays,
// impact bursts and pulses, impact sounds by material), the props (props.h, props_motion.h) and
// the level variants and item spawns (level_variants.h). RegisterGameGimmicksComponents()
// registers them for templates.
#pragma once

#include "game/gimmicks/collision_effects.h"
#include "game/gimmicks/collision_relays.h"
#include "game/gimmicks/goal_zone.h"
#include "game/gimmicks/level_variants.h"
#include "game/gimmicks/npc_guard.h"
#include "game/gimmicks/object_sound_source.h"
#include "game/gimmicks/props.h"
#include "game/gimmicks/props_motion.h"

void RegisterGameGimmicksComponents();
// Gives every fragile ragdoll part its collision sound (RegisterGameGimmicksComponents calls it).
void InstallRagdollPartSounds();
