/*
 * Turns the joints beneath a root into a graph of bodies and finds which of them still hang
 * together. Mapping gives each body one entry in joinDatas, linked to others by index, and
 * indexMap leads from instance id to entry. Search walks those links and Insulation cuts one.
 * Entries stay in place until Dispose, which keeps the indices valid.
 */
#include "game/characters/joint_mapper.h"

#include <algorithm>

#include "engine/physics/joints.h"
#include "engine/physics/rigidbody.h"
#include "game/characters/joint_relationships.h"

JointMapper::JointMapper() {
  indexMap.reserve(DEFAULT_CAPACITY);
  joints.reserve(DEFAULT_CAPACITY);
  joinDatas.reserve(DEFAULT_CAPACITY);
}

int JointMapper::IndexOf(const engine::Rigidbody* body) const {
  if (!body || !body->IsAlive()) return -1;
  auto it = indexMap.find(body->GetInstanceID());
  return it == indexMap.end() ? -1 : it->second;
}

// Call only when IndexOf gives -1: a second call would append another entry while indexMap kept
// the old index.
int JointMapper::Map(engine::Rigidbody* body) {
  const int index = static_cast<int>(joinDatas.size());
  indexMap.emplace(body->GetInstanceID(), index);
  joinDatas.push_back({engine::Ref<engine::Rigidbody>(body), -1, std::make_shared<std::vector<int>>()});
  return index;
}

void JointMapper::Mapping(engine::Transform* root) {
  Dispose();
  if (!root) return;
  // Inactive joints count too: a ragdoll maps itself while it wakes, before its children are
  // active in the scene.
  for (engine::Joint* j : root->gameObject()->GetComponentsInChildren<engine::Joint>(true)) joints.emplace_back(j);
  for (auto& ref : joints) {
    engine::Joint* j = ref.get();
    engine::Rigidbody* b = j->GetComponent<engine::Rigidbody>();
    engine::Rigidbody* c = j->connectedBody();
    // For an arm joined to a torso, the torso gets entry 0 and the arm 1; then 1 joins the torso's
    // children and 0 becomes the arm's parent.
    if (c && IndexOf(c) < 0) Map(c);
    if (!b) continue;
    if (IndexOf(b) < 0) Map(b);
    // A joint with no connected body still gets its own body mapped, just without a link.
    if (!c) continue;
    const int bi = IndexOf(b), ci = IndexOf(c);
    joinDatas[static_cast<size_t>(ci)].ChildIndices->push_back(bi);
    joinDatas[static_cast<size_t>(bi)].ParentIndex = ci;
  }
}

std::vector<engine::Rigidbody*> JointMapper::GetStakeholders(engine::Rigidbody* target) const {
  std::vector<engine::Rigidbody*> out;
  out.reserve(DEFAULT_CAPACITY);
  GetStakeholders(target, out);
  return out;
}

void JointMapper::GetStakeholders(engine::Rigidbody* target, std::vector<engine::Rigidbody*>& out) const {
  out.clear();
  Search(target, 0, out);
}

void JointMapper::Search(engine::Rigidbody* s, int depth, std::vector<engine::Rigidbody*>& out) const {
  if (depth >= MAX_ATTEMPTS) return;
  // Links run both ways, so without this test a child and its parent would keep visiting each
  // other up to the depth limit.
  if (std::find(out.begin(), out.end(), s) != out.end()) return;
  const int index = IndexOf(s);
  // A destroyed body ends this branch, so bodies beyond it are not reached through it.
  if (index < 0) return;
  out.push_back(s);
  const JoinData& e = joinDatas[static_cast<size_t>(index)];
  if (e.ParentIndex >= 0) Search(joinDatas[static_cast<size_t>(e.ParentIndex)].Rigidbody.get(), depth + 1, out);
  for (int child : *e.ChildIndices) Search(joinDatas[static_cast<size_t>(child)].Rigidbody.get(), depth + 1, out);
}

// The joint must still be alive and connected, since both its bodies are read from it to find the
// link.
void JointMapper::Insulation(engine::Joint* joint) {
  if (!joint) return;
  std::erase_if(joints, [joint](const engine::Ref<engine::Joint>& j) { return j.raw() == joint; });
  const int bi = IndexOf(joint->GetComponent<engine::Rigidbody>());
  const int ci = IndexOf(joint->connectedBody());
  if (bi < 0 || ci < 0) return;
  auto& children = *joinDatas[static_cast<size_t>(ci)].ChildIndices;
  auto it = std::find(children.begin(), children.end(), bi);
  if (it != children.end()) children.erase(it);
  JoinData& b = joinDatas[static_cast<size_t>(bi)];
  // The new entry shares the old child list, so whatever hangs from this body stays attached to
  // it.
  if (b.ParentIndex == ci) b = JoinData{b.Rigidbody, -1, b.ChildIndices};
}

void JointMapper::Dispose() {
  indexMap.clear();
  joints.clear();
  joinDatas.clear();
}
