// Level gimmicks: the physical props levels are built from. So far the goal zone, the guard that
// fails a level whose NPC is hit, and the collision reactions (contact, trigger and particle
// relays, impact bursts and pulses, impact sounds by material). RegisterGameGimmicksComponents() registers them for
// templates.
#pragma once

#include "game/gimmicks/collision_effects.h"
#include "game/gimmicks/collision_relays.h"
#include "game/gimmicks/goal_zone.h"
#include "game/gimmicks/npc_guard.h"
#include "game/gimmicks/object_sound_source.h"

void RegisterGameGimmicksComponents();
// Gives every fragile ragdoll part its collision sound (RegisterGameGimmicksComponents calls it).
void InstallRagdollPartSounds();
