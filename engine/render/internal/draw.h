// What renderers hand to the render system for one camera.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/render/internal/gl.h"
#include "engine/render/internal/program.h"
#include "engine/render/mesh.h"

namespace engine {

class Camera;
class Renderer;
class Material;

struct Geometry {
  GLuint vao = 0;
  GLenum primitive = GL_TRIANGLES;
  int first = 0;  // first index (indexed) or vertex
  int count = 0;  // indices or vertices
  bool indexed = true;
  int instances = 0;  // > 0: instanced draw
};

struct DrawItem {
  Renderer* renderer = nullptr;
  Material* material = nullptr;
  Geometry geo;
  VertexKind kind = VertexKind::Mesh;
  Mat4 model{1.f};
  int queue = 2000;
  int sortingOrder = 0;
  float depth = 0;  // view depth of the bounds centre
  bool castShadows = true;
  bool receiveShadows = true;
  bool shadowsOnly = false;
  bool twoSidedShadows = false;
  GLuint boneTexture = 0;    // skinned: texture buffer of bone rows
  bool uniformScale = true;  // may be instanced (the instanced path does not invert the matrix)
};

struct Plane {
  Vec3 n;
  float d;
};

struct CameraState {
  Camera* camera = nullptr;
  Mat4 view{1.f}, proj{1.f}, viewProj{1.f};
  Vec3 position{0}, forward{0, 0, 1}, right{1, 0, 0}, up{0, 1, 0};
  bool ortho = false;
  Plane planes[6];
  uint64_t frame = 0;
  bool shadowPass = false;
  bool Visible(const Bounds& b) const {
    for (const Plane& p : planes) {
      float r = b.extents.x * std::abs(p.n.x) + b.extents.y * std::abs(p.n.y) + b.extents.z * std::abs(p.n.z);
      if (glm::dot(p.n, b.center) + p.d < -r) return false;
    }
    return true;
  }
  void SetPlanes(const Mat4& vp) {
    // Rows of the clip matrix (Gribb / Hartmann), valid for any handedness.
    auto row = [&](int i) { return Vec4(vp[0][i], vp[1][i], vp[2][i], vp[3][i]); };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Vec4 ps[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
      float l = glm::length(Vec3(ps[i]));
      planes[i] = {Vec3(ps[i]) / l, ps[i].w / l};
    }
  }
};

struct DrawList {
  std::vector<DrawItem> items;
  const CameraState* cam = nullptr;
  int culled = 0;
};

}  // namespace engine
