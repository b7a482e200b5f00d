// A golem: an enemy of voxel blocks. It is a fragile ragdoll whose body parts each have a second
// collision shape, a block with its own held body (GolemVoxelManager), tied to its neighbours by
// short gum lines (GolemGumManager). This manager sits on the ragdoll's object: it chooses the
// core, counts the blocks that come loose, sways blocks and lines as the golem weakens, and at
// the last release (or when the core is freed) hides the lines, frees every block and flings
// them outward from the golem's centre.
//
// Decisions:
// - The ragdoll finds this manager through IGolemParts (the characters library sits below this
//   one) and hands it the head at its start.
// - The core is drawn only among parts that have a block; a template that marks a core keeps it.
// - Once the golem has come apart, the forced releases of the burst are still counted but do not
//   set the hidden lines swaying again.
// - onReaction and onVoxelReleased are wired on the template as calls to a ragdoll (RagdollCall),
//   the way a golem's burst is made its death; code may add listeners as well. The shipped golems
//   die half a second after they burst, so the blocks are seen flying before the level ends.
// - A block's sway that throws is skipped so the other blocks still sway; the same for lines.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/characters/fragile_ragdoll.h"
#include "game/core/event.h"

namespace engine {
class Collider;
class LineRenderer;
class ParticleSystem;
}  // namespace engine

class GolemVoxelManager;
class GolemGumManager;

// One body part of a golem, filled on the template.
struct GolemPartRelationships {
  engine::Ref<engine::Collider> OriginalCollider;
  engine::Ref<engine::Collider> VoxelCollider;
  bool IsImportantPart = false;
  void Serialize(engine::Archive& ar);
};

// A gum line inside the golem and the manager on its object.
struct GolemJointPair {
  engine::Ref<engine::LineRenderer> line;
  engine::Ref<GolemGumManager> gum;
};

// A template's binding of an event to one operation of a ragdoll, made at once or `delay`
// seconds (scaled time) later; a delayed call runs on the ragdoll, so the burst's own routine
// restarting does not cancel it.
struct RagdollCall {
  enum class Method { HandleDead, ToRagdoll, DoShock, BreakAllJoints };
  engine::Ref<FragileRagdoll> target;
  Method method = Method::HandleDead;
  float delay = 0;
  void Invoke() const;
  void Call() const;
  void Serialize(engine::Archive& ar);
};

class GolemManager : public engine::Behaviour, public IGolemParts {
 public:
  static constexpr int MAX_CORE_DRAWS = 101;
  static constexpr float EXPLODE_VOLUME = -6;

  // Set on the template.
  std::vector<GolemPartRelationships> partRelationshipsList;
  engine::Ref<engine::ParticleSystem> golemBurstEffect;
  Moldwork::Event<> onReaction;
  Moldwork::Event<> onVoxelReleased;
  std::vector<RagdollCall> onReactionCalls;
  std::vector<RagdollCall> onVoxelReleasedCalls;
  int releaseCount = 3;
  float explodeForce = 8;
  float explodeRadius = 2.5f;
  float upwards = 0.5f;
  float randomTorque = 1.2f;
  float perPartDelay = 0;
  engine::Ref<engine::Transform> setParentAfterRelease;

  std::vector<GolemPartRelationships>& PartRelationshipsList() { return partRelationshipsList; }

  // Run time, readable by tests.
  const std::vector<GolemJointPair>& JointPairs() const { return jointPairs; }
  const std::vector<engine::Ref<GolemVoxelManager>>& VoxelManagers() const { return golemVoxelManagers; }
  bool VoxelReleaseTriggered() const { return voxelReleaseTriggered; }
  bool SwayTriggered() const { return swayTriggered; }
  int ReleasedVoxelCount() const { return releasedVoxelCount; }

  void ExplodeVoxels();
  engine::Routine ExplodeRoutine();
  void HideAllGolemJoints();
  void ShowAllGolemJoints();
  void CheckAndSetImportantPart();
  void SetupGolemParts(HeadActor* headActor) override;
  void OnReaction() { onReaction.Invoke(); }
  void OnVoxelReleased(GolemVoxelManager* source);
  void UpdateReleasedVoxelsCount(GolemVoxelManager* golemVoxelManager);
  engine::Vec3 CalculateCenter() const;

  void Awake() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "GolemManager"; }

 private:
  void EnsureJointPairsInitialized(bool includeInactive, bool forceRebuild = false);
  void PlayBurstAt(engine::Collider* col);
  void ReleaseAllVoxelsExcept(GolemVoxelManager* except);
  void SwayAll(int releasedCount);
  void TrySwayAllGums(int releasedCount);
  void FlingPart(const GolemPartRelationships& part, const engine::Vec3& centre);

  std::vector<GolemJointPair> jointPairs;
  std::vector<engine::Ref<GolemVoxelManager>> golemVoxelManagers;
  bool voxelReleaseTriggered = false;
  bool swayTriggered = false;
  int releasedVoxelCount = 0;
};
