/*
 * Runs a golem from set-up to burst. SetupGolemParts() swaps each body part's collider for its
 * block and collects the block managers; afterwards UpdateReleasedVoxelsCount() counts loose
 * blocks and either sways what is left or calls OnVoxelReleased(). That runs once: it tells the
 * listeners, hides the lines, releases the remaining blocks and starts ExplodeRoutine(), which
 * flings them. The line list is refreshed before each use, so lines may come and go during play.
 */
#include "game/golems/golem_manager.h"

#include <exception>

#include "engine/assets/archive.h"
#include "engine/core/bounds.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "game/core/main_system.h"
#include "game/golems/golem_gum_manager.h"
#include "game/golems/golem_voxel_manager.h"

using engine::Vec3;

namespace {

const std::vector<const char*> kMethodNames = {"HandleDead", "ToRagdoll", "DoShock", "BreakAllJoints"};

// An unset or destroyed collider is skipped, so a part may lack either shape.
void Switch(const engine::Ref<engine::Collider>& c, bool on) {
  if (c) c->SetEnabled(on);
}

}  // namespace

void GolemPartRelationships::Serialize(engine::Archive& ar) {
  ar.Field("OriginalCollider", OriginalCollider);
  ar.Field("VoxelCollider", VoxelCollider);
  ar.Field("IsImportantPart", IsImportantPart);
}

namespace {
// The call is taken by value so that the routine owns its copy through the wait; a reference could
// outlive the listener that started it.
engine::Routine CallLater(RagdollCall call) {
  co_await engine::WaitSeconds{call.delay};
  call.Call();
}
}  // namespace

// With no delay the operation has finished when this returns. A delayed call needs the target to
// run its routine, so without one it is dropped.
void RagdollCall::Invoke() const {
  if (delay <= 0) {
    Call();
  } else if (target) {
    engine::StartRoutine(target.get(), CallLater(*this));
  }
}

void RagdollCall::Call() const {
  // Looked up again at the time of the call, since the ragdoll may have been destroyed during the
  // delay.
  FragileRagdoll* r = target.get();
  if (!r) return;
  switch (method) {
    case Method::HandleDead:
      r->HandleDead();
      break;
    case Method::ToRagdoll:
      r->ToRagdoll(false);
      break;
    case Method::DoShock:
      r->DoShock();
      break;
    case Method::BreakAllJoints:
      r->BreakAllJoints();
      break;
  }
}

void RagdollCall::Serialize(engine::Archive& ar) {
  ar.Field("target", target);
  ar.EnumField("method", method, kMethodNames);
  ar.Field("delay", delay);
}

// ------------------------------------------------------------------------------ set-up

void GolemManager::Awake() {
  // Each listener captures a copy, so entries added to or changed in the lists after Awake() have
  // no effect.
  for (const RagdollCall& call : onReactionCalls) onReaction += [call] { call.Invoke(); };
  for (const RagdollCall& call : onVoxelReleasedCalls) onVoxelReleased += [call] { call.Invoke(); };
  EnsureJointPairsInitialized(true);
  CheckAndSetImportantPart();
}

void GolemManager::OnDestroy() {
  onReaction.RemoveAllListeners();
  onVoxelReleased.RemoveAllListeners();
}

// Can be called repeatedly: lines already paired are kept, new ones get a pair (and a gum manager
// if they have none), and pairs whose line is gone are dropped.
void GolemManager::EnsureJointPairsInitialized(bool includeInactive, bool forceRebuild) {
  if (forceRebuild) jointPairs.clear();
  for (auto* line : gameObject()->GetComponentsInChildren<engine::LineRenderer>(includeInactive)) {
    const bool paired = std::any_of(jointPairs.begin(), jointPairs.end(),
                                    [line](const GolemJointPair& p) { return p.line.get() == line; });
    if (paired) continue;
    auto* gum = line->GetComponent<GolemGumManager>();
    if (!gum) gum = line->gameObject()->AddComponent<GolemGumManager>();
    jointPairs.push_back({engine::Ref<engine::LineRenderer>(line), engine::Ref<GolemGumManager>(gum)});
  }
  // Goes from the back so that erasing an entry does not shift those still to be checked.
  for (size_t i = jointPairs.size(); i-- > 0;)
    if (!jointPairs[i].line) jointPairs.erase(jointPairs.begin() + static_cast<std::ptrdiff_t>(i));
}

void GolemManager::CheckAndSetImportantPart() {
  if (partRelationshipsList.empty()) return;
  for (const auto& p : partRelationshipsList)
    if (p.IsImportantPart) return;
  // Only a part with a block can be the core: the core is the block whose link ends the golem.
  const int n = static_cast<int>(partRelationshipsList.size());
  int index = 0;
  // Draws again until a part with a block comes up. The limit ends the search when no part has
  // one, and then no core is marked. If 1 part in 10 has a block, 101 even draws all miss about
  // once in 42,000 times.
  for (int draw = 0; draw < MAX_CORE_DRAWS; ++draw) {
    index = engine::Random::Range(0, n);
    if (partRelationshipsList[static_cast<size_t>(index)].VoxelCollider) break;
  }
  GolemPartRelationships& chosen = partRelationshipsList[static_cast<size_t>(index)];
  if (chosen.VoxelCollider) chosen.IsImportantPart = true;
}

void GolemManager::SetupGolemParts(HeadActor* headActor) {
  golemVoxelManagers.clear();
  for (const auto& part : partRelationshipsList) {
    // A part without a block keeps its original collider on.
    if (!part.VoxelCollider) continue;
    // A block without a GolemVoxelManager still gets its collider switched on, but it is not in
    // the list, so it is neither swayed nor released from here.
    if (auto* voxel = part.VoxelCollider->GetComponent<GolemVoxelManager>()) {
      voxel->RegisterOwner(this);
      voxel->ManualInit(part.IsImportantPart);
      golemVoxelManagers.emplace_back(voxel);
    }
    Switch(part.OriginalCollider, false);
    Switch(part.VoxelCollider, true);
    if (headActor && part.IsImportantPart) headActor->SetHeadTransform(part.VoxelCollider->transform());
  }
  EnsureJointPairsInitialized(true);
}

// ------------------------------------------------------------------------------ weakening

void GolemManager::UpdateReleasedVoxelsCount(GolemVoxelManager* golemVoxelManager) {
  // With releaseCount 3, the first release sways with strength 1, the second with strength 2, and
  // the third bursts the golem. With releaseCount 1, the first release bursts it at once. Later
  // releases also end in the last branch, where OnVoxelReleased() ignores them.
  const int n = ++releasedVoxelCount;
  if (n == releaseCount - 2) {
    SwayAll(n);
  } else if (n == releaseCount - 1 && !swayTriggered) {
    swayTriggered = true;
    SwayAll(n);
  } else if (n >= releaseCount) {
    OnVoxelReleased(golemVoxelManager);
  }
}

void GolemManager::SwayAll(int releasedCount) {
  for (auto& ref : golemVoxelManagers) {
    GolemVoxelManager* v = ref.get();
    if (!v || v->IsReleased()) continue;
    try {
      v->SwayVoxel(releasedCount);
    } catch (const std::exception&) {
      // One block that cannot sway must not keep the others still.
    }
  }
  // The burst hid the lines for good; its forced releases must not bring them back swaying.
  if (!voxelReleaseTriggered) TrySwayAllGums(releasedCount);
}

void GolemManager::TrySwayAllGums(int releasedCount) {
  EnsureJointPairsInitialized(true);
  for (auto& pair : jointPairs) {
    if (!pair.gum) continue;
    try {
      pair.gum->SwayGum(releasedCount);
    } catch (const std::exception&) {
      // Likewise for a line.
    }
  }
}

// ------------------------------------------------------------------------------ coming apart

void GolemManager::OnVoxelReleased(GolemVoxelManager* source) {
  if (voxelReleaseTriggered) return;
  // Set before the listeners run, so a release they cause cannot start a second burst.
  voxelReleaseTriggered = true;
  // A listener may destroy this golem. The Ref shows whether it did before any member is touched
  // again.
  engine::Ref<GolemManager> alive(this);
  onVoxelReleased.Invoke();
  if (!alive) return;
  HideAllGolemJoints();
  ReleaseAllVoxelsExcept(source);
  if (auto* main = Moldwork::MainSystem::Singleton()) main->PlaySE2("Lab/golem-explode", EXPLODE_VOLUME, true, false);
}

void GolemManager::HideAllGolemJoints() {
  EnsureJointPairsInitialized(true);
  for (auto& pair : jointPairs) {
    if (pair.line) pair.line->SetEnabled(false);
    // Disabling the line does not end the wobble routine, so it is stopped separately.
    if (pair.gum) pair.gum->StopSway();
  }
}

void GolemManager::ShowAllGolemJoints() {
  EnsureJointPairsInitialized(true);
  for (auto& pair : jointPairs)
    if (pair.line) pair.line->SetEnabled(true);
}

void GolemManager::ReleaseAllVoxelsExcept(GolemVoxelManager* except) {
  // A copy: a release may reach code that changes the list.
  const auto voxels = golemVoxelManagers;
  for (const auto& ref : voxels)
    if (ref && ref.get() != except && !ref->IsReleased()) ref->ForceReleaseWithoutNotify();
  ExplodeVoxels();
}

void GolemManager::ExplodeVoxels() {
  if (!gameObject()->activeInHierarchy()) return;
  // Ends an explosion still in progress, so a second call starts over from the first part instead
  // of running two side by side. It also ends any other routine running on this manager.
  if (auto* w = engine::World::Current()) w->routines().StopAll(this);
  engine::StartRoutine(this, ExplodeRoutine());
}

// Gives the middle of the box around all blocks, not the average of their centres: blocks spanning
// x 0 to 1 and 4 to 6 give 3, not 2.75. With no blocks it falls back to the golem's own position.
Vec3 GolemManager::CalculateCenter() const {
  bool any = false;
  engine::Bounds box;
  for (const auto& part : partRelationshipsList) {
    if (!part.VoxelCollider) continue;
    const engine::Bounds b = part.VoxelCollider->bounds();
    if (any) {
      box.Encapsulate(b);
    } else {
      // The first block replaces the default box, which would otherwise count as part of the
      // golem.
      box = b;
      any = true;
    }
  }
  return any ? box.center : transform()->position();
}

engine::Routine GolemManager::ExplodeRoutine() {
  // Taken once, before any block flies: with a delay between parts, blocks already flung would
  // pull the centre along with them.
  const Vec3 centre = CalculateCenter();
  // Index, not iterator: a wait lets content change the list.
  for (size_t i = 0; i < partRelationshipsList.size(); ++i) {
    const GolemPartRelationships part = partRelationshipsList[i];
    Switch(part.OriginalCollider, false);
    Switch(part.VoxelCollider, true);
    // The core is not flung; the burst effect plays where its block is.
    if (part.IsImportantPart) {
      PlayBurstAt(part.VoxelCollider.get());
    } else {
      if (!part.VoxelCollider) continue;
      FlingPart(part, centre);
    }
    // With 0 all parts go in the same frame. With 0.1, the fifth block follows the first by at
    // least 0.4 s. Parts skipped above for having no block add no wait.
    if (perPartDelay > 0) co_await engine::WaitSeconds{perPartDelay};
  }
}

// Needs a part whose VoxelCollider is set; the caller checks this. The body is looked for on the
// collider, then on its object, and added only if both fail.
void GolemManager::FlingPart(const GolemPartRelationships& part, const Vec3& centre) {
  engine::Collider* col = part.VoxelCollider.get();
  engine::Rigidbody* body = col->attachedRigidbody();
  if (!body) body = col->GetComponent<engine::Rigidbody>();
  if (!body) body = col->gameObject()->AddComponent<engine::Rigidbody>();
  // Must come before the forces, as a kinematic body does not respond to them.
  body->SetIsKinematic(false);
  body->SetUseGravity(true);
  if (setParentAfterRelease) body->transform()->SetParent(setParentAfterRelease.get(), true);
  // VelocityChange ignores mass, so heavy and light blocks at the same distance fly off equally
  // fast. The torque below is an impulse, so blocks with more inertia spin more slowly.
  body->AddExplosionForce(explodeForce, centre, explodeRadius, upwards, engine::ForceMode::VelocityChange);
  body->AddTorque(engine::Random::insideUnitSphere() * randomTorque, engine::ForceMode::Impulse);
}

void GolemManager::PlayBurstAt(engine::Collider* col) {
  if (!golemBurstEffect || !col) return;
  engine::ParticleSystem* fx = golemBurstEffect.get();
  // Clears a burst still playing before the effect is moved, so that no old particles appear at
  // the new place.
  fx->Stop(true, engine::ParticleStopBehavior::StopEmittingAndClear);
  fx->Clear(true);
  fx->transform()->SetPosition(col->transform()->position());
  fx->Play(true);
}

// ------------------------------------------------------------------------------ content

void GolemManager::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("partRelationshipsList", partRelationshipsList);
  ar.Field("golemBurstEffect", golemBurstEffect);
  // The event names here store the call lists; Awake() turns those into listeners, so they must be
  // loaded before it runs.
  ar.Field("onReaction", onReactionCalls);
  ar.Field("onVoxelReleased", onVoxelReleasedCalls);
  ar.Field("releaseCount", releaseCount);
  ar.Field("explodeForce", explodeForce);
  ar.Field("explodeRadius", explodeRadius);
  ar.Field("upwards", upwards);
  ar.Field("randomTorque", randomTorque);
  ar.Field("perPartDelay", perPartDelay);
  ar.Field("setParentAfterRelease", setParentAfterRelease);
}
