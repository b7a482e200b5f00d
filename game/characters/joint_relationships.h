// What a ragdoll body part shows and what hangs from it: its renderers, the relationships of
// its child parts, and the part's own material instances (glow, burn and dead colours are
// written into those, never into shared materials).
//
// Decisions:
// - Materials are the renderers' own instances (Renderer::materials()), gathered on first use;
//   the renderers own them, so "destroying" them at the part's end means letting go of this
//   list's handles, which frees each instance once its renderer is gone too.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class Renderer;
class Material;
}  // namespace engine

class JointRelationships : public engine::Behaviour {
 public:
  static constexpr size_t MATERIALS_CAPACITY = 16;

  JointRelationships() { materials.reserve(MATERIALS_CAPACITY); }

  std::vector<engine::Ref<engine::Renderer>> renderers;
  std::vector<engine::Ref<JointRelationships>> jointRelationshipsChildren;
  bool HasChangedDeadColor = false;

  const std::vector<engine::Ref<engine::Renderer>>& Renderers() const { return renderers; }
  const std::vector<engine::Ref<JointRelationships>>& JointRelationshipsChildren() const {
    return jointRelationshipsChildren;
  }
  // The same list every time; filled from `renderers` while it is empty.
  std::vector<std::shared_ptr<engine::Material>>& Materials();

  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "JointRelationships"; }

 private:
  std::vector<std::shared_ptr<engine::Material>> materials;
};
