// The joint graph of one ragdoll and the record it keeps per body part.
//
// JointMapper is built once from the ragdoll's object tree and only loses edges afterwards, as
// joints break: at any moment GetStakeholders(body) is the piece that body still hangs
// together with.
//
// Decisions:
// - Bodies are keyed by instance id, never by address: a destroyed part's address may be reused
//   by a new body, an id never is. A body that is gone counts as unmapped.
// - Insulation clears a body's parent only when the cut joint led to that parent: a body with
//   two joints hangs from the body of its last one, and cutting its other joint leaves that
//   parent in place.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "game/characters/joint_relationships.h"

namespace engine {
class Rigidbody;
class Joint;
}  // namespace engine

class JointMapper {
 public:
  static inline int MAX_ATTEMPTS = 64;
  static constexpr size_t DEFAULT_CAPACITY = 64;

  struct JoinData {
    engine::Ref<engine::Rigidbody> Rigidbody;
    int ParentIndex = -1;
    std::shared_ptr<std::vector<int>> ChildIndices;  // shared by every copy of the entry
  };

  JointMapper();

  void Mapping(engine::Transform* root);
  // The connected piece of `target`: itself, then its ancestors and their other descendants,
  // depth first, parent before children. Empty for an unmapped body.
  std::vector<engine::Rigidbody*> GetStakeholders(engine::Rigidbody* target) const;
  // The same into `out` (cleared first), for callers that keep its storage from hit to hit.
  void GetStakeholders(engine::Rigidbody* target, std::vector<engine::Rigidbody*>& out) const;
  void Insulation(engine::Joint* joint);
  void Dispose();

  const std::vector<engine::Ref<engine::Joint>>& Joints() const { return joints; }
  const std::vector<JoinData>& JoinDatas() const { return joinDatas; }
  // Index of a mapped, live body in JoinDatas, or -1.
  int IndexOf(const engine::Rigidbody* body) const;

 private:
  int Map(engine::Rigidbody* body);
  void Search(engine::Rigidbody* s, int depth, std::vector<engine::Rigidbody*>& out) const;

  std::unordered_map<int64_t, int> indexMap;
  std::vector<engine::Ref<engine::Joint>> joints;
  std::vector<JoinData> joinDatas;
};

// One body part of a ragdoll.
class PartData {
 public:
  bool hasDisplaySmokeEffect = false;
  int damageCount = 0;
  engine::Ref<engine::Rigidbody> Rigidbody;
  engine::Ref<engine::Joint> Joint;  // to the parent part; none for the root part
  engine::Ref<JointRelationships> Relationships;
};
