/*
 * Turns a list of points into a ribbon mesh on the CPU and hands it to the render system as one
 * indexed draw per camera. Setters and public fields only change data; Collect culls, asks
 * ribbon() for up-to-date vertices, uploads them if needed and appends a DrawItem. Two signatures
 * drive this: builtSig_ tells which inputs the CPU arrays were built from, and uploadedSig which
 * build the GL buffers hold. Vertices carry a centre, tangent and side coefficients rather than
 * final positions, so they do not depend on the camera.
 */
#include "engine/render/line_renderer.h"

#include <cmath>
#include <cstring>

#include "engine/assets/archive.h"
#include "engine/render/gl_context.h"
#include "engine/render/internal/draw.h"
#include "engine/render/material.h"

namespace engine {

// Owns the GL names along with the context generation they were made under, so that destruction
// under a newer context does not delete names that now belong to other objects.
struct LineRenderer::Gpu {
  GLuint vao = 0, vbo = 0, ibo = 0;
  uint32_t gen = 0;
  uint64_t uploadedSig = 0;
  ~Gpu() {
    gl::DeleteVertexArray(vao, gen);
    gl::DeleteBuffer(vbo, gen);
    gl::DeleteBuffer(ibo, gen);
  }
};

LineRenderer::LineRenderer() {
  shadowCastingMode = ShadowCastingMode::Off;
  receiveShadows = false;
  // Starts with a segment one unit long on the z axis, so a new line already has a direction.
  positions_ = {Vec3(0, 0, 0), Vec3(0, 0, 1)};
}
LineRenderer::~LineRenderer() = default;

// Points added by growing sit at the origin; a negative count empties the list.
void LineRenderer::SetPositionCount(int n) { positions_.resize(std::max(0, n), Vec3(0)); }
void LineRenderer::SetPosition(int i, const Vec3& p) {
  if (i >= 0 && i < int(positions_.size())) positions_[i] = p;
}
Vec3 LineRenderer::GetPosition(int i) const { return i >= 0 && i < int(positions_.size()) ? positions_[i] : Vec3(0); }
void LineRenderer::SetPositions(const std::vector<Vec3>& p) { positions_ = p; }

// Hashes the inputs of Build byte by byte. A new field that Build reads must be mixed in here too,
// or editing it will not trigger a rebuild. useWorldSpace is left out because it only affects the
// bounds and the model matrix.
uint64_t LineRenderer::Signature() const {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  if (!positions_.empty()) mix(positions_.data(), positions_.size() * sizeof(Vec3));
  float f[] = {startWidth, endWidth, widthMultiplier, textureScale.x, textureScale.y};
  mix(f, sizeof f);
  mix(&startColor, sizeof startColor);
  mix(&endColor, sizeof endColor);
  int k[] = {numCapVertices, numCornerVertices, int(textureMode), int(loop), int(positions_.size())};
  mix(k, sizeof k);
  return h | 1;  // never 0 (0 = not built)
}

const std::vector<LineRenderer::RibbonVertex>& LineRenderer::ribbon() {
  uint64_t sig = Signature();
  if (sig != builtSig_) {
    Build();
    builtSig_ = sig;
  }
  return verts_;
}

void LineRenderer::Build() {
  verts_.clear();
  indices_.clear();
  std::vector<Vec3> p = positions_;
  // Closing the loop repeats the first point at the end. Two points stay an open line, since the
  // way back would cover the same segment.
  if (loop && p.size() >= 3) p.push_back(p.front());
  // Repeated points carry no direction; drop them so tangents stay defined.
  std::vector<Vec3> pts;
  for (auto& q : p)
    if (pts.empty() || glm::length(q - pts.back()) > 1e-6f) pts.push_back(q);
  // Fewer than two distinct points leaves both arrays empty, which Collect takes as nothing to
  // draw.
  if (pts.size() < 2) return;
  size_t n = pts.size();
  std::vector<float> dist(n, 0.f);
  for (size_t i = 1; i < n; ++i) dist[i] = dist[i - 1] + glm::length(pts[i] - pts[i - 1]);
  float total = std::max(dist.back(), 1e-6f);
  std::vector<Vec3> seg(n - 1);
  for (size_t i = 0; i + 1 < n; ++i) seg[i] = glm::normalize(pts[i + 1] - pts[i]);

  auto along = [&](size_t i) { return dist[i] / total; };
  // With widths 1 to 3 and a multiplier of 2, the middle of the line (t = 0.5) gets 0.5 * 2 * 2 =
  // 2 units to each side.
  auto halfW = [&](float t) { return 0.5f * widthMultiplier * (startWidth + (endWidth - startWidth) * t); };
  auto colorAt = [&](float t) { return Color::Lerp(startColor, endColor, t); };
  // For points at distances 0, 1 and 4, before scaling: Stretch gives 0, 0.25, 1; Tile gives 0, 1,
  // 4; DistributePerSegment gives 0, 0.5, 1; RepeatPerSegment gives 0, 1, 2.
  auto uAt = [&](size_t i) {
    float u;
    switch (textureMode) {
      case LineTextureMode::Stretch:
        u = along(i);
        break;
      case LineTextureMode::Tile:
        u = dist[i];
        break;
      case LineTextureMode::DistributePerSegment:
        u = float(i) / float(n - 1);
        break;
      case LineTextureMode::RepeatPerSegment:
        u = float(i);
        break;
      default:
        u = along(i);
    }
    return u * textureScale.x;
  };
  const float vTop = textureScale.y;

  // The + side vertex must come first and the - side right after it: the index code below
  // addresses them as start and start + 1.
  auto pair = [&](const Vec3& c, const Vec3& t, float u, float hw, const Color& col) {
    verts_.push_back({c, t, Vec2(u, vTop), col, Vec3(1, 0, hw)});
    verts_.push_back({c, t, Vec2(u, 0), col, Vec3(-1, 0, hw)});
  };
  // Ribbon: one vertex pair per point; a corner with corner vertices gets a fan of pairs whose
  // tangent turns from the incoming to the outgoing direction.
  std::vector<uint32_t> pairStarts;
  for (size_t i = 0; i < n; ++i) {
    float t = along(i);
    // The end points have one neighbouring segment, which serves as both directions.
    Vec3 tin = i > 0 ? seg[i - 1] : seg[0];
    Vec3 tout = i + 1 < n ? seg[i] : seg[n - 2];
    if (i == 0 || i + 1 == n || numCornerVertices <= 0) {
      Vec3 tt = Normalized(tin + tout);
      // Where the line doubles back on itself the two directions cancel out, so the outgoing one
      // is used.
      if (glm::length(tt) < 1e-5f) tt = tout;
      pairStarts.push_back(uint32_t(verts_.size()));
      pair(pts[i], tt, uAt(i), halfW(t), colorAt(t));
    } else {
      // Two corner vertices make 3 steps and so 4 pairs, at f = 0, 1/3, 2/3 and 1. They share
      // position, u, width and colour; only the tangent turns.
      int steps = numCornerVertices + 1;
      for (int k = 0; k <= steps; ++k) {
        float f = float(k) / steps;
        Vec3 tt = Normalized(tin * (1.f - f) + tout * f);
        if (glm::length(tt) < 1e-5f) tt = f < 0.5f ? tin : tout;
        pairStarts.push_back(uint32_t(verts_.size()));
        pair(pts[i], tt, uAt(i), halfW(t), colorAt(t));
      }
    }
  }
  // Joins neighbouring pairs with two triangles of the same winding: pairs starting at 0 and 2
  // give (0, 2, 1) and (1, 2, 3).
  for (size_t k = 0; k + 1 < pairStarts.size(); ++k) {
    uint32_t a = pairStarts[k], b = pairStarts[k + 1];
    indices_.insert(indices_.end(), {a, b, a + 1, a + 1, b, b + 1});
  }
  // Caps: half discs behind the start and beyond the end.
  if (numCapVertices > 0) {
    for (int end = 0; end < 2; ++end) {
      size_t i = end ? n - 1 : 0;
      float t = along(i);
      Vec3 tt = end ? seg[n - 2] : seg[0];
      float hw = halfW(t);
      Color col = colorAt(t);
      float u = uAt(i);
      uint32_t centre = uint32_t(verts_.size());
      // The fan's hub lies on the line itself (side 0, 0), halfway across the texture.
      verts_.push_back({pts[i], tt, Vec2(u, vTop * 0.5f), col, Vec3(0, 0, hw)});
      uint32_t first = end ? pairStarts.back() : pairStarts.front();
      uint32_t prev = first;  // +side
      for (int k = 1; k <= numCapVertices; ++k) {
        // The angle runs from the + side (0) to the - side (pi) without reaching either, as the
        // ribbon's pair already has those vertices. One cap vertex lands at pi/2, the tip of the
        // cap.
        float th = 3.14159265f * float(k) / float(numCapVertices + 1);
        // The sign of b pushes the start cap backwards along the tangent and the end cap forwards.
        float a = std::cos(th), b = std::sin(th) * (end ? 1.f : -1.f);
        uint32_t v = uint32_t(verts_.size());
        verts_.push_back({pts[i], tt, Vec2(u, vTop * (a + 1.f) * 0.5f), col, Vec3(a, b, hw)});
        indices_.insert(indices_.end(), {centre, prev, v});
        prev = v;
      }
      // The last triangle closes the fan on the pair's - side vertex.
      indices_.insert(indices_.end(), {centre, prev, first + 1});
    }
  }
}

Bounds LineRenderer::bounds() const {
  if (positions_.empty()) return {transform()->position(), Vec3(0)};
  Bounds b{positions_[0], Vec3(0)};
  for (auto& p : positions_) b.Encapsulate(p);
  // Extents are half sizes, so half of the widest width is added on each axis. This also covers
  // the caps, which reach no further than the half width from their point. It happens before the
  // transform, so a local-space line has its width transformed as well.
  b.extents += Vec3(0.5f * widthMultiplier * std::max(startWidth, endWidth));
  if (!useWorldSpace) b = b.Transformed(transform()->localToWorldMatrix());
  return b;
}

// The visibility test comes before ribbon(), so a line outside the view is not rebuilt. Only the
// first material is used.
void LineRenderer::Collect(DrawList& out, const CameraState& cam) {
  const auto& mats = activeMaterials();
  if (mats.empty() || !mats[0]) return;
  Bounds wb = bounds();
  if (!cam.Visible(wb)) {
    ++out.culled;
    return;
  }
  ribbon();
  if (indices_.empty()) return;
  if (!gpu_) gpu_ = std::make_unique<Gpu>();
  // The names died with the old context, so they are zeroed without deleting; clearing uploadedSig
  // forces a fresh upload into the new buffers.
  if (gpu_->vao && gpu_->gen != gl::Generation()) gpu_->vao = gpu_->vbo = gpu_->ibo = 0, gpu_->uploadedSig = 0;
  if (!gpu_->vao) {
    gpu_->gen = gl::Generation();
    glGenVertexArrays(1, &gpu_->vao);
    glGenBuffers(1, &gpu_->vbo);
    glGenBuffers(1, &gpu_->ibo);
    glBindVertexArray(gpu_->vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu_->vbo);
    // Each vertex has 3 + 3 + 2 + 4 + 4 = 16 floats: centre, tangent, uv, colour and side. The
    // last group holds the three side values plus the unscaled position across the width.
    const int stride = 16 * sizeof(float);
    auto attr = [&](int loc, int n, int off) {
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(intptr_t(off * sizeof(float))));
    };
    attr(0, 3, 0);
    attr(1, 3, 3);
    attr(2, 2, 6);
    attr(3, 4, 8);
    attr(6, 4, 12);
    // Attributes 4 and 5 have no array in this vertex array object, so they take constant values.
    glVertexAttrib4f(4, 0, 0, 0, 0);
    glVertexAttrib4f(5, 1, 0, 0, 0);
    // The element buffer binding is stored in the vertex array object, so it must be made while
    // that object is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu_->ibo);
    glBindVertexArray(0);
  }
  if (gpu_->uploadedSig != builtSig_) {
    std::vector<float> data(verts_.size() * 16);
    for (size_t i = 0; i < verts_.size(); ++i) {
      const RibbonVertex& v = verts_[i];
      float* d = &data[i * 16];
      // Maps side -1..1 to 0..1 across the width, without the textureScale.y that is already in
      // uv.y; a cap's hub gets 0.5.
      float vs = v.side.x * 0.5f + 0.5f;
      float f[16] = {v.center.x, v.center.y, v.center.z, v.tangent.x, v.tangent.y, v.tangent.z, v.uv.x,   v.uv.y,
                     v.color.r,  v.color.g,  v.color.b,  v.color.a,   v.side.x,    v.side.y,    v.side.z, vs};
      std::memcpy(d, f, sizeof f);
    }
    // Binding the vertex array brings back its element buffer, but the GL_ARRAY_BUFFER binding is
    // not part of it and has to be set again.
    glBindVertexArray(gpu_->vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu_->vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices_.size() * sizeof(uint32_t)), indices_.data(),
                 GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    gpu_->uploadedSig = builtSig_;
  }
  MarkVisible(cam.frame);
  DrawItem d;
  d.renderer = this;
  d.material = mats[0].get();
  d.geo = {gpu_->vao, GL_TRIANGLES, 0, int(indices_.size()), true, 0};
  d.kind = VertexKind::Line;
  d.model = useWorldSpace ? Mat4(1.f) : transform()->localToWorldMatrix();
  d.queue = d.material->renderQueue();
  d.sortingOrder = sortingOrder;
  // Signed distance from the camera to the bounds centre along its view direction, not the
  // straight-line distance.
  d.depth = glm::dot(wb.center - cam.position, cam.forward);
  d.castShadows = castShadows();
  d.receiveShadows = receiveShadows;
  out.items.push_back(d);
}

void LineRenderer::Serialize(Archive& ar) {
  Renderer::Serialize(ar);
  ar.Field("positions", positions_);
  ar.Field("useWorldSpace", useWorldSpace);
  ar.Field("startWidth", startWidth);
  ar.Field("endWidth", endWidth);
  ar.Field("widthMultiplier", widthMultiplier);
  ar.Field("startColor", startColor);
  ar.Field("endColor", endColor);
  ar.Field("numCapVertices", numCapVertices);
  ar.Field("numCornerVertices", numCornerVertices);
  ar.EnumField("textureMode", textureMode, {"Stretch", "Tile", "DistributePerSegment", "RepeatPerSegment"});
  ar.Field("textureScale", textureScale);
  ar.Field("loop", loop);
  // Signature() never returns 0, so the next ribbon() rebuilds whatever the archive did to the
  // fields.
  builtSig_ = 0;
}

}  // namespace engine
