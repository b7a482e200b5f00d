// Meshes: vertex data on the CPU, uploaded to GL on first draw; generated primitives and the
// small ".mesh" file format.
//
// Decisions:
// - Front faces wind clockwise as seen by the viewer (left-handed world), so a cube's outward
//   faces are clockwise from outside. The renderer sets glFrontFace(GL_CW) accordingly.
// - Primitive sizes: cube 1 m, sphere 1 m across, capsule and cylinder 2 m tall and 1 m across
//   (along Y), plane 10 x 10 m facing +Y, quad 1 x 1 m facing -Z (seen by a camera looking +Z).
// - GPU data is made lazily at draw time, so headless runs that never render make no GL calls.
// - ".mesh" is JSON: {"positions": [x,y,z,...], "normals": [...], "uvs": [u,v,...],
//   "colors": [r,g,b,a,...], "submeshes": [[i0,i1,i2,...], ...], "boneWeights":
//   [[i0,i1,i2,i3, w0,w1,w2,w3], ...], "bindposes": [[16 floats, column-major], ...]}.
//   Only positions and submeshes are required; missing normals are recalculated.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/bounds.h"
#include "engine/core/math.h"

namespace engine {

// Bounds lives in engine/core/bounds.h (shared with physics).

struct BoneWeight {
  std::array<int, 4> index{0, 0, 0, 0};
  std::array<float, 4> weight{0, 0, 0, 0};
};

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

struct GpuMesh;  // GL buffers (internal)

class Mesh : public Asset {
 public:
  Mesh();
  ~Mesh() override;

  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uv;
  std::vector<Color> colors;
  std::vector<BoneWeight> boneWeights;
  std::vector<Mat4> bindposes;

  int subMeshCount() const { return static_cast<int>(submeshes_.size()); }
  void SetSubMeshCount(int n) {
    submeshes_.resize(n);
    MarkDirty();
  }
  const std::vector<uint32_t>& GetTriangles(int submesh = 0) const { return submeshes_.at(submesh); }
  void SetTriangles(std::vector<uint32_t> tris, int submesh = 0);
  // All submeshes' indices, in order.
  std::vector<uint32_t> triangles() const;

  void RecalculateNormals();
  void RecalculateBounds();
  const Bounds& bounds() const { return bounds_; }
  void SetBounds(const Bounds& b) { bounds_ = b; }
  // Call after editing the public arrays; the next draw re-uploads.
  void MarkDirty() { ++version_; }
  uint64_t version() const { return version_; }
  void Clear();

  // Throws ContentError naming `file` on bad data.
  static std::shared_ptr<Mesh> FromJson(const Json& j, const std::string& file);
  Json ToJson() const;
  // Shared, never-unloaded primitive of this type.
  static std::shared_ptr<Mesh> Primitive(PrimitiveType t);
  static std::shared_ptr<Mesh> Create(PrimitiveType t);

  // Internal: GL buffers, (re)made when the version changed.
  GpuMesh& gpu() const;

 private:
  std::vector<std::vector<uint32_t>> submeshes_{{}};
  Bounds bounds_;
  uint64_t version_ = 1;
  mutable std::unique_ptr<GpuMesh> gpu_;
};

}  // namespace engine
