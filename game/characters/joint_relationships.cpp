/*
 * Gathers the materials of a body part's renderers into one list, which later calls hand out
 * again.
 */
#include "game/characters/joint_relationships.h"

#include "engine/assets/archive.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

std::vector<std::shared_ptr<engine::Material>>& JointRelationships::Materials() {
  // Renderers added after the list is filled are not picked up. If no renderer yields a material,
  // the next call gathers again.
  if (!materials.empty()) return materials;
  for (auto& r : renderers) {
    if (!r) continue;
    for (auto& m : r->materials()) materials.push_back(m);
  }
  return materials;
}

void JointRelationships::OnDestroy() { materials.clear(); }

void JointRelationships::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("renderers", renderers);
  ar.Field("jointRelationshipsChildren", jointRelationshipsChildren);
  ar.Field("HasChangedDeadColor", HasChangedDeadColor);
}
