/*
 * Turns meshes and their materials into draw items for one camera at a time, and keeps the
 * material slots those draws read. An enabled renderer is registered with its world's
 * RenderSystem; Collect then culls by world bounds, stamps the frame and ends in AddSubmeshDraws,
 * which queues at most one item per material slot. Skinned meshes first upload their bone matrices
 * to a buffer texture. Material slots and ownership flags run in parallel: the setters update
 * both, and the copying getters rely on the flags to copy a slot just once.
 */
#include "engine/render/renderer.h"

#include "engine/assets/archive.h"
#include "engine/core/world.h"
#include "engine/render/gl_context.h"
#include "engine/render/internal/draw.h"
#include "engine/render/internal/gpu.h"
#include "engine/render/material.h"
#include "engine/render/render_system.h"

namespace engine {

Renderer::~Renderer() = default;

std::shared_ptr<Material> Renderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  if (materials_.empty()) materials_.resize(1), owned_.resize(1, false);
  materials_[0] = std::move(m);
  owned_[0] = false;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> m) {
  materials_ = std::move(m);
  owned_.assign(materials_.size(), false);
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  // Brings the flags to the length of the slot list before they are indexed below; added entries
  // start as not owned. Null slots stay null and unowned.
  owned_.resize(materials_.size(), false);
  for (size_t i = 0; i < materials_.size(); ++i)
    if (!owned_[i] && materials_[i]) {
      materials_[i] = std::make_shared<Material>(*materials_[i]);
      owned_[i] = true;
    }
  return materials_;
}

// Copies slot 0 alone, so the other slots stay shared until materials() is called. A handle taken
// earlier through sharedMaterial() still points at the shared object, not at the copy.
std::shared_ptr<Material> Renderer::material() {
  if (materials_.empty()) return nullptr;
  owned_.resize(materials_.size(), false);
  if (!owned_[0] && materials_[0]) {
    materials_[0] = std::make_shared<Material>(*materials_[0]);
    owned_[0] = true;
  }
  return materials_[0];
}

void Renderer::SetMaterial(std::shared_ptr<Material> m) {
  if (materials_.empty()) materials_.resize(1), owned_.resize(1, false);
  materials_[0] = std::move(m);
  // Marking the slot as owned makes a later material() return this same object instead of copying
  // it.
  owned_[0] = true;
}

bool Renderer::hasInstances() const {
  for (bool b : owned_)
    if (b) return true;
  return false;
}

void Renderer::OnEnable() { world()->Service<RenderSystem>().Add(this); }
void Renderer::OnDisable() {
  // The lookup may yield null, in which case there is no list to leave and disabling does nothing.
  if (auto* rs = world()->FindService<RenderSystem>()) rs->Remove(this);
}

void Renderer::Serialize(Archive& ar) {
  Component::Serialize(ar);
  if (ar.reading()) {
    std::shared_ptr<Material> one;
    ar.Field("material", one);
    // A single "material" fills slot 0 first; a "materials" list, when present, then replaces the
    // whole set and so wins over it.
    if (one) SetSharedMaterial(one);
    std::vector<std::shared_ptr<Material>> list;
    if (ar.node().contains("materials")) {
      ar.Field("materials", list);
      SetSharedMaterials(list);
    }
  } else {
    // Per-renderer instances are written like shared materials. The ownership flags are not
    // stored, so after loading each slot counts as shared again.
    std::vector<std::shared_ptr<Material>> list = activeMaterials();
    ar.Field("materials", list);
  }
  ar.EnumField("shadowCastingMode", shadowCastingMode, {"Off", "On", "TwoSided", "ShadowsOnly"});
  // Read after shadowCastingMode, so with both keys present the bool decides: true gives On even
  // if the mode said TwoSided.
  if (ar.reading() && ar.node().contains("castShadows")) {
    bool c = castShadows();
    ar.Field("castShadows", c);
    SetCastShadows(c);
  }
  ar.FieldSchema("castShadows", [] { return Archive::SchemaOf<bool>(); });
  ar.FieldSchema("material", [] { return Archive::SchemaOf<std::shared_ptr<Material>>(); });
  ar.Field("receiveShadows", receiveShadows);
  ar.Field("sortingOrder", sortingOrder);
}

void MeshFilter::Serialize(Archive& ar) {
  Component::Serialize(ar);
  ar.Field("mesh", mesh);
}

// ---- mesh renderer ----------------------------------------------------------------------

void MeshRenderer::OnEnable() {
  // Cached to spare Collect a component lookup per camera. Collect looks again while the reference
  // is empty, which covers a filter added after enabling.
  filter_.Reset(GetComponent<MeshFilter>());
  Renderer::OnEnable();
}

Bounds MeshRenderer::bounds() const {
  MeshFilter* f = GetComponent<MeshFilter>();
  if (!f || !f->mesh) return {transform()->position(), Vec3(0)};
  return f->mesh->bounds().Transformed(transform()->localToWorldMatrix());
}

namespace {
void AddSubmeshDraws(Renderer& r, const Mesh& mesh, const Mat4& model, const Bounds& wb, VertexKind kind, GLuint bones,
                     DrawList& out, const CameraState& cam) {
  const auto& mats = r.activeMaterials();
  if (mats.empty()) return;
  GpuMesh& g = mesh.gpu();
  if (!g.Sync(mesh)) return;
  // Distance along the view direction, not straight-line distance: with a unit forward, a centre
  // 10 ahead and 3 to the side gets depth 10. All submeshes share it.
  float depth = glm::dot(wb.center - cam.position, cam.forward);
  float sx = glm::length(Vec3(model[0])), sy = glm::length(Vec3(model[1])), sz = glm::length(Vec3(model[2]));
  // The tolerance is relative to the x scale. Scales (2, 2.001, 2) differ by 0.001, within 0.002,
  // and count as uniform; (2, 2.01, 2) do not.
  bool uniform = std::abs(sx - sy) <= 1e-3f * sx && std::abs(sx - sz) <= 1e-3f * sx;
  for (size_t i = 0; i < mats.size(); ++i) {
    Material* m = mats[i].get();
    if (!m) continue;
    // With 3 materials and 2 ranges, slot 2 maps to min(2, 1) = 1, the last submesh. With no
    // ranges the result is -1 and the slot is skipped. Ranges beyond the material count are not
    // drawn.
    int sm = std::min<int>(int(i), int(g.ranges.size()) - 1);
    if (sm < 0 || g.ranges[sm].count == 0) continue;
    DrawItem d;
    d.renderer = &r;
    d.material = m;
    d.geo = {g.vao, GL_TRIANGLES, g.ranges[sm].first, g.ranges[sm].count, true, 0};
    d.kind = kind;
    d.model = model;
    d.queue = m->renderQueue();
    d.sortingOrder = r.sortingOrder;
    d.depth = depth;
    d.castShadows = r.castShadows();
    d.twoSidedShadows = r.shadowCastingMode == ShadowCastingMode::TwoSided;
    d.shadowsOnly = r.shadowCastingMode == ShadowCastingMode::ShadowsOnly;
    d.receiveShadows = r.receiveShadows;
    d.boneTexture = bones;
    d.uniformScale = uniform;
    out.items.push_back(d);
  }
}
}  // namespace

void MeshRenderer::Collect(DrawList& out, const CameraState& cam) {
  if (!filter_) filter_.Reset(GetComponent<MeshFilter>());
  if (!filter_ || !filter_->mesh) return;
  const Mesh& mesh = *filter_->mesh;
  const Mat4& model = transform()->localToWorldMatrix();
  Bounds wb = mesh.bounds().Transformed(model);
  if (!cam.Visible(wb)) {
    ++out.culled;
    return;
  }
  MarkVisible(cam.frame);
  AddSubmeshDraws(*this, mesh, model, wb, VertexKind::Mesh, 0, out, cam);
}

// ---- skinned mesh renderer --------------------------------------------------------------

struct SkinnedMeshRenderer::Gpu {
  GLuint buffer = 0, texture = 0;
  uint32_t gen = 0;
  ~Gpu() {
    gl::DeleteTexture(texture, gen);
    gl::DeleteBuffer(buffer, gen);
  }
};

// Defined here, where Gpu is a complete type; the unique_ptr member could not destroy it from the
// header's forward declaration.
SkinnedMeshRenderer::SkinnedMeshRenderer() = default;
SkinnedMeshRenderer::~SkinnedMeshRenderer() = default;

void SkinnedMeshRenderer::ComputeBoneMatrices(std::vector<Mat4>& out) const {
  out.clear();
  if (!sharedMesh) return;
  const auto& bp = sharedMesh->bindposes;
  out.resize(bp.size());
  const Mat4& own = transform()->localToWorldMatrix();
  for (size_t i = 0; i < bp.size(); ++i) {
    Transform* b = i < bones.size() ? bones[i].get() : nullptr;
    // Right to left: the bindpose takes a mesh-space vertex into bone space, then the bone's
    // matrix takes it to world space. The bindposes set the count, so surplus bones are ignored.
    out[i] = (b ? b->localToWorldMatrix() : own) * bp[i];
  }
}

// Returns a world-space position. Each call rebuilds the matrices of all bones, so looping over
// many vertices is costly.
Vec3 SkinnedMeshRenderer::SkinVertex(int index) const {
  if (!sharedMesh || index < 0 || index >= int(sharedMesh->vertices.size())) return Vec3(0);
  Vec3 p = sharedMesh->vertices[index];
  if (sharedMesh->bindposes.empty() || index >= int(sharedMesh->boneWeights.size()))
    return transform()->TransformPoint(p);
  std::vector<Mat4> m;
  ComputeBoneMatrices(m);
  const BoneWeight& w = sharedMesh->boneWeights[index];
  float sum = w.weight[0] + w.weight[1] + w.weight[2] + w.weight[3];
  Vec4 acc(0);
  for (int k = 0; k < 4; ++k) {
    if (w.weight[k] <= 0 || w.index[k] < 0 || w.index[k] >= int(m.size())) continue;
    // Dividing by the sum normalises the weights: 0.5 and 0.3 become 0.625 and 0.375. If all four
    // are zero, each is skipped above and the division is not reached.
    acc += (m[w.index[k]] * Vec4(p, 1.f)) * (w.weight[k] / sum);
  }
  return Vec3(acc);
}

Bounds SkinnedMeshRenderer::bounds() const {
  if (!sharedMesh) return {transform()->position(), Vec3(0)};
  if (sharedMesh->bindposes.empty()) return sharedMesh->bounds().Transformed(transform()->localToWorldMatrix());
  // Parts of a broken ragdoll fly apart: the box of the bone positions, grown by the mesh's
  // own size, keeps every piece inside.
  Transform* root = rootBone ? rootBone.get() : transform();
  Bounds b{root->position(), Vec3(0)};
  for (auto& bone : bones)
    if (bone) b.Encapsulate(bone->position());
  // The length covers any rotation of a piece: extents (1, 2, 2) have length 3, so 3 is added on
  // every axis.
  float grow = glm::length(sharedMesh->bounds().extents);
  b.extents += Vec3(grow);
  return b;
}

void SkinnedMeshRenderer::Collect(DrawList& out, const CameraState& cam) {
  if (!sharedMesh) return;
  Bounds wb = bounds();
  if (!updateWhenOffscreen && !cam.Visible(wb)) {
    ++out.culled;
    return;
  }
  MarkVisible(cam.frame);
  bool skinned = !sharedMesh->bindposes.empty() && !sharedMesh->boneWeights.empty();
  if (!skinned) {
    AddSubmeshDraws(*this, *sharedMesh, transform()->localToWorldMatrix(), wb, VertexKind::Mesh, 0, out, cam);
    return;
  }
  if (!gpu_) gpu_ = std::make_unique<Gpu>();
  // Handles from another GL generation are dropped without a delete call. Clearing uploadedFrame_
  // as well forces an upload, since the new buffer starts without data.
  if (gpu_->texture && gpu_->gen != gl::Generation()) gpu_->texture = gpu_->buffer = 0, uploadedFrame_ = 0;
  if (!gpu_->texture) {
    gpu_->gen = gl::Generation();
    glGenBuffers(1, &gpu_->buffer);
    glGenTextures(1, &gpu_->texture);
    glBindBuffer(GL_TEXTURE_BUFFER, gpu_->buffer);
    gl::ScratchUnit();
    glBindTexture(GL_TEXTURE_BUFFER, gpu_->texture);
    // The texture stays attached to the buffer object, so the glBufferData below needs no further
    // glTexBuffer.
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, gpu_->buffer);
  }
  // Uploads once per frame; further cameras in the same frame reuse the matrices, so a pose
  // changed between them shows up a frame later.
  if (uploadedFrame_ != cam.frame) {
    ComputeBoneMatrices(boneScratch_);
    // Three rows of four floats per bone, i.e. three RGBA32F texels; the constant last row of an
    // affine matrix is left out. glm indexes column first, hence [c][r]: bone 2, row 1, column 3
    // (its y translation) lands at 24 + 4 + 3 = 31.
    std::vector<float> rows(boneScratch_.size() * 12);
    for (size_t i = 0; i < boneScratch_.size(); ++i)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) rows[i * 12 + r * 4 + c] = boneScratch_[i][c][r];
    glBindBuffer(GL_TEXTURE_BUFFER, gpu_->buffer);
    glBufferData(GL_TEXTURE_BUFFER, GLsizeiptr(rows.size() * sizeof(float)), rows.data(), GL_STREAM_DRAW);
    uploadedFrame_ = cam.frame;
  }
  // The bone matrices already lead to world space, so the model matrix must be identity or the
  // transform would be applied twice.
  AddSubmeshDraws(*this, *sharedMesh, Mat4(1.f), wb, VertexKind::Skinned, gpu_->texture, out, cam);
}

void SkinnedMeshRenderer::Serialize(Archive& ar) {
  Renderer::Serialize(ar);
  ar.Field("mesh", sharedMesh);
  ar.Field("bones", bones);
  ar.Field("rootBone", rootBone);
  ar.Field("updateWhenOffscreen", updateWhenOffscreen);
}

}  // namespace engine
