/*
 * Turns the first hard enough hit, or a direct Harm() call, into a failed level. Harm() latches
 * harmed_, stops the NPC and raises the fail event at once; Update() then counts up to a single
 * restart request.
 */
#include "game/gimmicks/npc_guard.h"

#include "engine/assets/archive.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "game/characters/npc.h"
#include "game/core/main_system.h"

void NpcGuard::Start() {
  if (!npc) npc.Reset(GetComponent<NPC>());
}

void NpcGuard::OnCollisionEnter(const engine::Collision& c) {
  // A collider without a rigidbody, or a kinematic body, does no harm at any speed.
  if (harmed_ || !c.rigidbody || c.rigidbody->isKinematic()) return;
  if (engine::Magnitude(c.relativeVelocity) < harmSpeed) return;
  Harm();
}

void NpcGuard::Harm() {
  if (harmed_) return;
  harmed_ = true;
  engine::Log::Info("NPC " + gameObject()->name() + " was hit: the level starts over");
  if (npc) npc->Stop();
  if (auto* player = GetComponentInChildren<AnimationPlayer>(); player && harmClip != AnimationType::None)
    player->Play(harmClip);
  onFail_.Invoke();
}

void NpcGuard::Update() {
  if (!harmed_ || restarted_) return;
  // Unscaled time keeps the count running while game time is slowed or stopped.
  since_ += engine::Time::unscaledDeltaTime;
  if (since_ < restartDelay) return;
  restarted_ = true;
  if (Moldwork::MainSystem* m = Moldwork::MainSystem::Singleton()) m->CallGameRestart();
}

void NpcGuard::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("npc", npc);
  ar.Field("harmSpeed", harmSpeed);
  ar.Field("restartDelay", restartDelay);
  AnimationTypeField(ar, "harmClip", harmClip);
}
