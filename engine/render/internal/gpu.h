// GPU-side holders shared by the render .cpp files.
#pragma once

#include <vector>

#include "engine/render/internal/gl.h"

namespace engine {

class Mesh;

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0, skin = 0;
  uint32_t gen = 0;
  uint64_t version = 0;
  struct Range {
    int first = 0, count = 0;
  };
  std::vector<Range> ranges;  // per submesh, in indices
  ~GpuMesh();
  // Uploads when the mesh changed or the context is new. False without a context.
  bool Sync(const Mesh& m);
};

// Interleaved vertex layout of meshes: position, normal, uv, colour (12 floats).
inline constexpr int kMeshStride = 12 * sizeof(float);

}  // namespace engine
