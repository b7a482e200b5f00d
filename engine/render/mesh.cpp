/*
 * Holds mesh data on the CPU, copies it into GL buffers on demand, generates the built-in shapes,
 * and converts meshes to and from JSON. Edits that go through the methods bump a version counter,
 * and GpuMesh::Sync compares that counter with the one it last uploaded to decide whether to
 * rebuild its buffers. Code that writes the public arrays directly has to call MarkDirty itself,
 * and RecalculateBounds if positions moved. The shape builders and FromJson fill a new mesh in the
 * same order: vertices first, then triangles that index them, then bounds.
 */
#include "engine/render/mesh.h"

#include <cmath>
#include <map>

#include "engine/assets/archive.h"
#include "engine/render/gl_context.h"
#include "engine/render/internal/gpu.h"

namespace engine {

// Constructor and destructor are defined here because the header only forward-declares GpuMesh,
// and the unique_ptr member needs the complete type to delete it.
Mesh::Mesh() = default;
Mesh::~Mesh() = default;

// Replaces one submesh's indices, growing the list if needed; skipped slots become empty
// submeshes, so setting submesh 2 on a new mesh leaves 1 empty. The submesh number must not be
// negative. Indices are stored unchecked, and normals and bounds stay as they were.
void Mesh::SetTriangles(std::vector<uint32_t> tris, int submesh) {
  if (submesh >= int(submeshes_.size())) submeshes_.resize(submesh + 1);
  submeshes_[submesh] = std::move(tris);
  MarkDirty();
}

// Indices are joined without any offset, because every submesh indexes the same vertex array.
std::vector<uint32_t> Mesh::triangles() const {
  std::vector<uint32_t> out;
  for (auto& s : submeshes_) out.insert(out.end(), s.begin(), s.end());
  return out;
}

// Sums the face normals at each vertex, then normalises. The cross product is left unnormalised,
// so larger triangles weigh more. Only vertices shared by index are smoothed; duplicates at one
// position keep separate normals, which preserves hard edges.
void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), Vec3(0));
  for (auto& s : submeshes_)
    for (size_t i = 0; i + 2 < s.size(); i += 3) {
      uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
      // A triangle with an index past the vertex array is skipped whole, so it neither reads nor
      // writes out of range.
      if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
      // Clockwise front faces in a left-handed world: (b - a) x (c - a) points out.
      Vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
      normals[a] += n, normals[b] += n, normals[c] += n;
    }
  for (auto& n : normals) n = Normalized(n);
  MarkDirty();
}

// Does not mark the mesh dirty, since bounds are not part of what Sync uploads.
void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    bounds_ = {};
    return;
  }
  // Starting from the first vertex rather than zero keeps the origin out of the box when the mesh
  // lies away from it.
  Vec3 mn = vertices[0], mx = vertices[0];
  for (auto& v : vertices) mn = glm::min(mn, v), mx = glm::max(mx, v);
  bounds_ = Bounds::FromMinMax(mn, mx);
}

void Mesh::Clear() {
  vertices.clear(), normals.clear(), uv.clear(), colors.clear(), boneWeights.clear(), bindposes.clear();
  // One empty submesh stays, as in a new mesh, so GetTriangles(0) still works instead of throwing
  // from at().
  submeshes_.assign(1, {});
  bounds_ = {};
  MarkDirty();
}

// Creates the holder on first use, which a const mesh may do because gpu_ is mutable. Uploading is
// left to Sync.
GpuMesh& Mesh::gpu() const {
  if (!gpu_) gpu_ = std::make_unique<GpuMesh>();
  return *gpu_;
}

// The names are passed with the context generation they were created under, since a GL name means
// nothing in another context.
GpuMesh::~GpuMesh() {
  gl::DeleteVertexArray(vao, gen);
  gl::DeleteBuffer(vbo, gen);
  gl::DeleteBuffer(ibo, gen);
  gl::DeleteBuffer(skin, gen);
}

// Brings the GL buffers up to date with the mesh. Returns false without touching anything when no
// context is ready, and true once the buffers match the mesh's version.
bool GpuMesh::Sync(const Mesh& m) {
  if (!GlContext::ready()) return false;
  // Names from an earlier context generation are forgotten, not deleted, because the same numbers
  // could now belong to other objects. Zeroing vao forces new names and a full upload below; skin
  // is zeroed too, as it is created separately.
  if (vao && gen != gl::Generation()) vao = vbo = ibo = skin = 0, version = 0;
  if (vao && version == m.version()) return true;
  if (!vao) {
    gen = gl::Generation();
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
  }
  size_t n = m.vertices.size();
  // Twelve interleaved floats per vertex: position 3, normal 3, uv 2, colour 4. That is 48 bytes,
  // which kMeshStride must equal, and the attributes below start at floats 0, 3, 6 and 8.
  std::vector<float> data(n * 12);
  for (size_t i = 0; i < n; ++i) {
    float* d = &data[i * 12];
    const Vec3& p = m.vertices[i];
    // Missing attributes are filled in per vertex, so optional arrays may be empty or shorter than
    // the positions: normal up, uv zero, colour white.
    Vec3 nn = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
    Vec2 t = i < m.uv.size() ? m.uv[i] : Vec2(0);
    Color c = i < m.colors.size() ? m.colors[i] : colors::white;
    d[0] = p.x, d[1] = p.y, d[2] = p.z, d[3] = nn.x, d[4] = nn.y, d[5] = nn.z, d[6] = t.x, d[7] = t.y;
    d[8] = c.r, d[9] = c.g, d[10] = c.b, d[11] = c.a;
  }
  // Bound first because the attribute pointers and the index buffer binding below are recorded in
  // the bound vertex array.
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // Each pointer call captures the buffer bound to GL_ARRAY_BUFFER at that moment, so attributes 0
  // to 3 keep reading vbo after skin is bound later.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kMeshStride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kMeshStride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kMeshStride, reinterpret_cast<void*>(6 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, kMeshStride, reinterpret_cast<void*>(8 * sizeof(float)));
  if (!m.boneWeights.empty()) {
    if (!skin) glGenBuffers(1, &skin);
    // Eight floats per vertex: four bone indices, stored as floats, then four weights.
    std::vector<float> sk(n * 8, 0.f);
    for (size_t i = 0; i < n && i < m.boneWeights.size(); ++i) {
      const BoneWeight& w = m.boneWeights[i];
      float sum = w.weight[0] + w.weight[1] + w.weight[2] + w.weight[3];
      // Scales the weights to sum to 1: 2, 1, 1, 0 has sum 4 and becomes 0.5, 0.25, 0.25, 0. A sum
      // near zero gives inv = 0 to avoid dividing by it.
      float inv = sum > 1e-6f ? 1.f / sum : 0.f;
      for (int k = 0; k < 4; ++k) sk[i * 8 + k] = float(w.index[k]), sk[i * 8 + 4 + k] = w.weight[k] * inv;
      // A vertex with no usable weight is bound fully to its first listed bone; all-zero weights
      // would cancel its skinning transform.
      if (sum <= 1e-6f) sk[i * 8 + 4] = 1.f;
    }
    glBindBuffer(GL_ARRAY_BUFFER, skin);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sk.size() * sizeof(float)), sk.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
  } else {
    // An earlier sync may have enabled these arrays in the same vertex array object, so they are
    // turned off explicitly when the mesh has no bone weights.
    glDisableVertexAttribArray(4);
    glDisableVertexAttribArray(5);
    // With the arrays off, the shader reads these constants: bone 0 with weight 1. They are
    // context state, not part of the vertex array object.
    glVertexAttrib4f(4, 0, 0, 0, 0);
    glVertexAttrib4f(5, 1, 0, 0, 0);
  }
  // All submeshes share one index buffer, and ranges records where each starts and how long it is,
  // in indices rather than bytes. Submeshes of 6 and 3 indices give {0, 6} and {6, 3}.
  std::vector<uint32_t> idx;
  ranges.clear();
  for (int s = 0; s < m.subMeshCount(); ++s) {
    const auto& t = m.GetTriangles(s);
    ranges.push_back({int(idx.size()), int(t.size())});
    idx.insert(idx.end(), t.begin(), t.end());
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
  // Unbound so that a later index buffer binding elsewhere does not overwrite the one stored in
  // this vertex array.
  glBindVertexArray(0);
  version = m.version();
  return true;
}

// ---- primitives -------------------------------------------------------------------------

namespace {

// Appends a quad centred on c, where u and v are half-extents, and adds its indices to t; the
// caller passes t to SetTriangles. With u = (0.5, 0, 0) and v = (0, 0.5, 0), cross(v, u) is (0, 0,
// -0.25), so the face looks along -Z. The four vertices are new each time, so adjoining quads keep
// flat normals.
void AddQuad(Mesh& m, std::vector<uint32_t>& t, Vec3 c, Vec3 u, Vec3 v) {
  // Corners c - u - v ... ; (u x v) direction is the back; the face looks along -(u x v)... we
  // pick the winding from the wanted outward normal instead: n = cross(v, u) for clockwise.
  uint32_t b = uint32_t(m.vertices.size());
  Vec3 n = Normalized(glm::cross(v, u));
  m.vertices.insert(m.vertices.end(), {c - u - v, c - u + v, c + u + v, c + u - v});
  m.normals.insert(m.normals.end(), {n, n, n, n});
  m.uv.insert(m.uv.end(), {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)});
  t.insert(t.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

std::shared_ptr<Mesh> MakeCube() {
  auto m = std::make_shared<Mesh>();
  std::vector<uint32_t> t;
  const float h = 0.5f;
  // For each face: centre, u (right in the face's uv), v (up in uv); outward normal = v x u.
  AddQuad(*m, t, {0, 0, -h}, {h, 0, 0}, {0, h, 0});   // -Z (front, seen from a camera looking +Z)
  // u is reversed against the -Z face, which turns the normal outward and keeps the texture
  // unmirrored when seen from this side.
  AddQuad(*m, t, {0, 0, h}, {-h, 0, 0}, {0, h, 0});   // +Z
  AddQuad(*m, t, {h, 0, 0}, {0, 0, h}, {0, h, 0});    // +X
  AddQuad(*m, t, {-h, 0, 0}, {0, 0, -h}, {0, h, 0});  // -X
  AddQuad(*m, t, {0, h, 0}, {h, 0, 0}, {0, 0, h});    // +Y
  AddQuad(*m, t, {0, -h, 0}, {h, 0, 0}, {0, 0, -h});  // -Y
  m->SetTriangles(std::move(t));
  m->RecalculateBounds();
  m->SetName("Cube");
  return m;
}

// A surface of revolution around Y: profile points (radius, y) from bottom to top.
std::shared_ptr<Mesh> Revolve(const std::vector<Vec2>& profile, const std::vector<Vec2>& profNormals, int seg,
                              const char* name) {
  // Each row gets seg + 1 vertices: the last repeats the first position but carries u = 1, so the
  // texture does not run backwards across the seam. The profile needs at least two points, because
  // v is divided by rows - 1; v follows the row number, not the height.
  auto m = std::make_shared<Mesh>();
  std::vector<uint32_t> t;
  int rows = int(profile.size());
  for (int r = 0; r < rows; ++r)
    for (int s = 0; s <= seg; ++s) {
      float a = float(s) / seg * 2.f * 3.14159265f;
      float ca = std::cos(a), sa = std::sin(a);
      m->vertices.push_back({profile[r].x * ca, profile[r].y, profile[r].x * sa});
      m->normals.push_back(Normalized(Vec3(profNormals[r].x * ca, profNormals[r].y, profNormals[r].x * sa)));
      m->uv.push_back({float(s) / seg, float(r) / (rows - 1)});
    }
  for (int r = 0; r + 1 < rows; ++r)
    for (int s = 0; s < seg; ++s) {
      // a and b are neighbours in one row, c and d sit above them. With seg = 24 the first cell is
      // a = 0, b = 1, c = 25, d = 26.
      uint32_t a = r * (seg + 1) + s, b = a + 1, c = a + (seg + 1), d = c + 1;
      // Angle grows from +X towards +Z: seen from outside, (a, c, b) is clockwise.
      t.insert(t.end(), {a, c, b, b, c, d});
    }
  m->SetTriangles(std::move(t));
  m->RecalculateBounds();
  m->SetName(name);
  return m;
}

// The profile is a half circle from the south pole (-90 degrees) to the north in 17 points; i = 8
// lands on the equator at radius 0.5. At the poles a whole row shares one position, so one
// triangle of each cell there has no area.
std::shared_ptr<Mesh> MakeSphere() {
  std::vector<Vec2> p, n;
  const int rings = 16;
  for (int i = 0; i <= rings; ++i) {
    float th = -1.5707963f + 3.14159265f * i / rings;
    p.push_back({0.5f * std::cos(th), 0.5f * std::sin(th)});
    n.push_back({std::cos(th), std::sin(th)});
  }
  return Revolve(p, n, 24, "Sphere");
}

// Two quarter circles, each with its own equator point, at y = -0.5 and y = 0.5. Revolve joins
// those two rows, and that strip is the straight wall; both rows have horizontal normals, so
// shading stays smooth across the joins.
std::shared_ptr<Mesh> MakeCapsule() {
  std::vector<Vec2> p, n;
  const int cap = 8;
  const float r = 0.5f, half = 0.5f;  // cylinder part from -0.5 to 0.5, total height 2
  for (int i = 0; i <= cap; ++i) {
    float th = -1.5707963f + 1.5707963f * i / cap;
    p.push_back({r * std::cos(th), -half + r * std::sin(th)});
    n.push_back({std::cos(th), std::sin(th)});
  }
  for (int i = 0; i <= cap; ++i) {
    float th = 1.5707963f * i / cap;
    p.push_back({r * std::cos(th), half + r * std::sin(th)});
    n.push_back({std::cos(th), std::sin(th)});
  }
  return Revolve(p, n, 24, "Capsule");
}

std::shared_ptr<Mesh> MakeCylinder() {
  // Side from a revolve, plus two flat caps.
  auto m = Revolve({{0.5f, -1.f}, {0.5f, 1.f}}, {{1, 0}, {1, 0}}, 24, "Cylinder");
  // Takes a copy of the side's indices to extend, since SetTriangles below replaces the submesh.
  std::vector<uint32_t> t = m->GetTriangles(0);
  const int seg = 24;
  for (int side = 0; side < 2; ++side) {
    float y = side ? 1.f : -1.f;
    Vec3 nn(0, y, 0);
    // The caps need their own vertices because their normals are vertical while the side's are
    // horizontal. c is the centre and the rim follows from c + 1; the side uses 50 vertices, so
    // the bottom centre is 50 and the top centre 76.
    uint32_t c = uint32_t(m->vertices.size());
    m->vertices.push_back({0, y, 0});
    m->normals.push_back(nn);
    m->uv.push_back({0.5f, 0.5f});
    for (int s = 0; s <= seg; ++s) {
      float a = float(s) / seg * 2.f * 3.14159265f;
      m->vertices.push_back({0.5f * std::cos(a), y, 0.5f * std::sin(a)});
      m->normals.push_back(nn);
      m->uv.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int s = 0; s < seg; ++s) {
      uint32_t a = c + 1 + s, b = a + 1;
      // Top seen from above (+Y): angle runs counter-clockwise in x-z seen from +Y... in a
      // left-handed frame seen from above, +X -> +Z turns clockwise, so (c, b, a) for the top.
      if (side)
        t.insert(t.end(), {c, b, a});
      else
        t.insert(t.end(), {c, a, b});
    }
  }
  m->SetTriangles(std::move(t));
  m->RecalculateBounds();
  return m;
}

// An 11 x 11 grid of vertices running from +5 down to -5 on both axes, so uv (0, 0) lies at (5, 0,
// 5).
std::shared_ptr<Mesh> MakePlane() {
  auto m = std::make_shared<Mesh>();
  std::vector<uint32_t> t;
  const int n = 10;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) {
      m->vertices.push_back({5.f - 10.f * x / n, 0, 5.f - 10.f * z / n});
      m->normals.push_back({0, 1, 0});
      m->uv.push_back({float(x) / n, float(z) / n});
    }
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      uint32_t a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      // Picks the winding that faces up. In this grid c - a is (0, 0, -1) and b - a is (-1, 0, 0),
      // so nn.y is 1 and (a, c, b) is used.
      Vec3 nn = glm::cross(m->vertices[c] - m->vertices[a], m->vertices[b] - m->vertices[a]);
      if (nn.y > 0)
        t.insert(t.end(), {a, c, b, b, c, d});
      else
        t.insert(t.end(), {a, b, c, b, d, c});
    }
  m->SetTriangles(std::move(t));
  m->RecalculateBounds();
  m->SetName("Plane");
  return m;
}

std::shared_ptr<Mesh> MakeQuad() {
  auto m = std::make_shared<Mesh>();
  std::vector<uint32_t> t;
  AddQuad(*m, t, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0});
  m->SetTriangles(std::move(t));
  m->RecalculateBounds();
  m->SetName("Quad");
  return m;
}

}  // namespace

// Builds a new mesh on each call, so the caller may edit it without affecting the shared ones from
// Primitive.
std::shared_ptr<Mesh> Mesh::Create(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::Sphere:
      return MakeSphere();
    case PrimitiveType::Capsule:
      return MakeCapsule();
    case PrimitiveType::Cylinder:
      return MakeCylinder();
    case PrimitiveType::Cube:
      return MakeCube();
    case PrimitiveType::Plane:
      return MakePlane();
    case PrimitiveType::Quad:
      return MakeQuad();
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return MakeCube();
}

// Built on first request and kept by the static map, so every caller gets the same object and an
// edit shows up wherever it is used. The map has no lock, so calls must not overlap between
// threads.
std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType t) {
  static std::map<PrimitiveType, std::shared_ptr<Mesh>> cache;
  auto& m = cache[t];
  if (!m) m = Create(t);
  return m;
}

// ---- file format ------------------------------------------------------------------------

namespace {
// ptr is the JSON pointer of the bad value, empty for the root. Being noreturn, it lets callers
// use a value right after its check.
[[noreturn]] void BadMesh(const std::string& file, const std::string& ptr, const std::string& what) {
  throw ContentError(file + ": " + ptr + ": expected " + what);
}
// An absent optional key returns an empty vector, which FromJson reads as "not supplied"; an empty
// array looks the same. A present key must be an array of the right length: 7 numbers with
// multiple 3 is an error.
std::vector<float> Floats(const Json& j, const char* key, const std::string& file, size_t multiple, bool required) {
  std::vector<float> out;
  auto it = j.find(key);
  if (it == j.end()) {
    if (required) BadMesh(file, std::string("/") + key, "an array of numbers");
    return out;
  }
  if (!it->is_array()) BadMesh(file, std::string("/") + key, "an array of numbers");
  if (it->size() % multiple)
    BadMesh(file, std::string("/") + key, "a multiple of " + std::to_string(multiple) + " numbers");
  out.reserve(it->size());
  for (size_t i = 0; i < it->size(); ++i) {
    if (!(*it)[i].is_number()) BadMesh(file, std::string("/") + key + "/" + std::to_string(i), "a number");
    out.push_back((*it)[i].get<float>());
  }
  return out;
}
}  // namespace

// Positions come first because their count n is what every other per-vertex array and every index
// is checked against. A failed check throws before the mesh is returned, so callers do not see a
// half-filled one.
std::shared_ptr<Mesh> Mesh::FromJson(const Json& j, const std::string& file) {
  if (!j.is_object()) BadMesh(file, "", "a mesh object");
  auto m = std::make_shared<Mesh>();
  auto pos = Floats(j, "positions", file, 3, true);
  size_t n = pos.size() / 3;
  for (size_t i = 0; i < n; ++i) m->vertices.push_back({pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2]});
  auto nor = Floats(j, "normals", file, 3, false);
  auto uvs = Floats(j, "uvs", file, 2, false);
  auto col = Floats(j, "colors", file, 4, false);
  if (!nor.empty() && nor.size() / 3 != n) BadMesh(file, "/normals", "one normal per position");
  if (!uvs.empty() && uvs.size() / 2 != n) BadMesh(file, "/uvs", "one uv per position");
  if (!col.empty() && col.size() / 4 != n) BadMesh(file, "/colors", "one colour per position");
  for (size_t i = 0; i < nor.size() / 3; ++i) m->normals.push_back({nor[i * 3], nor[i * 3 + 1], nor[i * 3 + 2]});
  for (size_t i = 0; i < uvs.size() / 2; ++i) m->uv.push_back({uvs[i * 2], uvs[i * 2 + 1]});
  for (size_t i = 0; i < col.size() / 4; ++i)
    m->colors.push_back({col[i * 4], col[i * 4 + 1], col[i * 4 + 2], col[i * 4 + 3]});
  auto sm = j.find("submeshes");
  if (sm == j.end() || !sm->is_array() || sm->empty()) BadMesh(file, "/submeshes", "an array of index arrays");
  m->SetSubMeshCount(int(sm->size()));
  for (size_t s = 0; s < sm->size(); ++s) {
    const Json& a = (*sm)[s];
    std::string ptr = "/submeshes/" + std::to_string(s);
    if (!a.is_array() || a.size() % 3) BadMesh(file, ptr, "an array of triangle indices (a multiple of 3)");
    std::vector<uint32_t> tris;
    for (size_t i = 0; i < a.size(); ++i) {
      // The sign is tested before the unsigned comparison, where -1 would otherwise wrap to a huge
      // value. With n = 4, indices 0 to 3 pass; with n = 0 only empty submeshes can.
      if (!a[i].is_number_integer() || a[i].get<int64_t>() < 0 || a[i].get<uint64_t>() >= n)
        BadMesh(file, ptr + "/" + std::to_string(i), "a vertex index below " + std::to_string(n));
      tris.push_back(a[i].get<uint32_t>());
    }
    m->SetTriangles(std::move(tris), int(s));
  }
  if (auto bw = j.find("boneWeights"); bw != j.end()) {
    // Unlike the arrays above, an empty boneWeights array is accepted only when there are no
    // positions. Weights are stored as given, and Sync normalises them at upload.
    if (!bw->is_array() || bw->size() != n)
      BadMesh(file, "/boneWeights", "one [4 indices, 4 weights] entry per position");
    for (size_t i = 0; i < n; ++i) {
      const Json& e = (*bw)[i];
      if (!e.is_array() || e.size() != 8)
        BadMesh(file, "/boneWeights/" + std::to_string(i), "[i0, i1, i2, i3, w0, w1, w2, w3]");
      BoneWeight w;
      for (int k = 0; k < 4; ++k) w.index[k] = e[k].get<int>(), w.weight[k] = e[4 + k].get<float>();
      m->boneWeights.push_back(w);
    }
  }
  if (auto bp = j.find("bindposes"); bp != j.end()) {
    if (!bp->is_array()) BadMesh(file, "/bindposes", "an array of 16-number matrices");
    for (size_t i = 0; i < bp->size(); ++i) {
      const Json& e = (*bp)[i];
      if (!e.is_array() || e.size() != 16)
        BadMesh(file, "/bindposes/" + std::to_string(i), "16 numbers (column-major)");
      Mat4 mm;
      // The first subscript is the column: k = 13 goes to column 3, row 1, the y translation.
      for (int k = 0; k < 16; ++k) mm[k / 4][k % 4] = e[k].get<float>();
      m->bindposes.push_back(mm);
    }
  }
  // Has to come after the submeshes are read, as the normals are computed from their triangles.
  if (m->normals.empty()) m->RecalculateNormals();
  m->RecalculateBounds();
  return m;
}

// Writes the layout FromJson reads. Optional arrays are left out when empty, while positions and
// submeshes are written regardless because loading requires them. Bounds are not stored; loading
// recomputes them, so a value given to SetBounds is not kept.
Json Mesh::ToJson() const {
  Json j;
  Json p = Json::array(), nn = Json::array(), u = Json::array(), c = Json::array();
  for (auto& v : vertices) p.push_back(v.x), p.push_back(v.y), p.push_back(v.z);
  for (auto& v : normals) nn.push_back(v.x), nn.push_back(v.y), nn.push_back(v.z);
  for (auto& v : uv) u.push_back(v.x), u.push_back(v.y);
  for (auto& v : colors) c.push_back(v.r), c.push_back(v.g), c.push_back(v.b), c.push_back(v.a);
  j["positions"] = p;
  if (!normals.empty()) j["normals"] = nn;
  if (!uv.empty()) j["uvs"] = u;
  if (!colors.empty()) j["colors"] = c;
  Json sm = Json::array();
  for (auto& s : submeshes_) sm.push_back(s);
  j["submeshes"] = sm;
  if (!boneWeights.empty()) {
    Json bw = Json::array();
    for (auto& w : boneWeights)
      bw.push_back(
          {w.index[0], w.index[1], w.index[2], w.index[3], w.weight[0], w.weight[1], w.weight[2], w.weight[3]});
    j["boneWeights"] = bw;
  }
  if (!bindposes.empty()) {
    Json bp = Json::array();
    for (auto& m : bindposes) {
      Json e = Json::array();
      // Uses the same column and row split as FromJson, so matrices come back in the same order.
      for (int k = 0; k < 16; ++k) e.push_back(m[k / 4][k % 4]);
      bp.push_back(e);
    }
    j["bindposes"] = bp;
  }
  return j;
}

}  // namespace engine
