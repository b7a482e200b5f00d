// Renderers: the components that put geometry on screen with materials.
//
// Decisions:
// - One material list per renderer. material() / materials() replace slots with per-renderer
//   instances on first access (named "<name> (Instance)"); from then on sharedMaterial reads
//   the instance too, as in the game's engine. The renderer owns them; they die with it
//   unless the game keeps a handle.
// - One material per submesh; extra materials draw the last submesh again (as the game's engine
//   did), missing ones skip their submesh.
// - Skinned meshes skin on the GPU: bone matrices (bone localToWorld x bindpose) go to a
//   texture buffer each frame, up to 4 weights per vertex; the mesh is then in world space.
//   Bounds follow the root bone (or the renderer's transform) with the mesh's bind-pose bounds.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/mesh.h"

namespace engine {

class Material;
class Camera;
struct DrawList;     // internal to the render system
struct CameraState;  // internal

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

class Renderer : public Component {
 public:
  ~Renderer() override;

  // One material list, as the game's engine has it: sharedMaterial(s) read and write it as is;
  // material() / materials() first replace each slot with a copy owned by this renderer (once
  // per slot; named "<name> (Instance)"), so edits stay on this renderer. Assigning a shared
  // material to a slot drops that slot's instance.
  std::shared_ptr<Material> sharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> m);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> m);
  std::shared_ptr<Material> material();
  const std::vector<std::shared_ptr<Material>>& materials();
  // "renderer.material = m": slot 0 becomes m, taken as this renderer's own (no copy).
  void SetMaterial(std::shared_ptr<Material> m);
  // What is drawn (the same list).
  const std::vector<std::shared_ptr<Material>>& activeMaterials() const { return materials_; }
  bool hasInstances() const;

  ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
  bool receiveShadows = true;
  bool castShadows() const { return shadowCastingMode != ShadowCastingMode::Off; }
  void SetCastShadows(bool on) { shadowCastingMode = on ? ShadowCastingMode::On : ShadowCastingMode::Off; }
  int sortingOrder = 0;  // tie-break inside one queue (transparent: before distance)

  // World-space bounds (for culling and sorting).
  virtual Bounds bounds() const = 0;
  bool isVisible() const { return visibleFrame_ != 0 && visibleFrame_ == lastRenderedFrame_; }

  void OnEnable() override;
  void OnDisable() override;
  void Serialize(Archive& ar) override;

  // Internal: adds this renderer's draws for one camera.
  virtual void Collect(DrawList& out, const CameraState& cam) = 0;
  void MarkVisible(uint64_t frame) { visibleFrame_ = frame; }
  static void SetRenderedFrame(uint64_t f) { lastRenderedFrame_ = f; }
  int systemIndex = -1;  // slot in the render system's list

 protected:
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<bool> owned_;  // per slot: an instance made (or given) for this renderer
  uint64_t visibleFrame_ = 0;
  static inline uint64_t lastRenderedFrame_ = 0;
};

class MeshFilter : public Component {
 public:
  std::shared_ptr<Mesh> mesh;  // drawn as is (the game's sharedMesh; meshes are not instanced)
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "MeshFilter"; }
};

class MeshRenderer : public Renderer {
 public:
  Bounds bounds() const override;
  void Collect(DrawList& out, const CameraState& cam) override;
  const char* TypeName() const override { return "MeshRenderer"; }
  void OnEnable() override;

 private:
  Ref<MeshFilter> filter_;
};

class SkinnedMeshRenderer : public Renderer {
 public:
  SkinnedMeshRenderer();
  ~SkinnedMeshRenderer() override;
  std::shared_ptr<Mesh> sharedMesh;
  std::vector<Ref<Transform>> bones;  // one per bindpose
  Ref<Transform> rootBone;
  bool updateWhenOffscreen = false;

  Bounds bounds() const override;
  void Collect(DrawList& out, const CameraState& cam) override;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "SkinnedMeshRenderer"; }

  // The bone matrices of the current pose (bone localToWorld x bindpose); missing bones use
  // the renderer's own transform.
  void ComputeBoneMatrices(std::vector<Mat4>& out) const;
  // CPU skinning of one vertex with the current pose (tests and picking).
  Vec3 SkinVertex(int index) const;

 private:
  struct Gpu;
  std::unique_ptr<Gpu> gpu_;
  std::vector<Mat4> boneScratch_;
  uint64_t uploadedFrame_ = 0;
};

}  // namespace engine
