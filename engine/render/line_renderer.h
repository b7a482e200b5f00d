// Line renderers: camera-facing ribbons through world (or local) points.
//
// Decisions:
// - The ribbon is built once per change on the CPU with each vertex's centre point, tangent and
//   side coefficients; the vertex shader turns it towards the camera, so one mesh serves every
//   camera. Caps are half discs of numCapVertices, corners are fans of numCornerVertices.
// - Texture modes: Stretch maps u 0..1 over the whole line; Tile repeats once per world unit;
//   both are then multiplied by textureScale (per instance) and the material's _BaseMap_ST.
//   v runs 0..1 across the width.
// - Colours and widths are interpolated along the line by distance.
// - Lines cast no shadows unless asked.
#pragma once

#include <memory>
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

enum class LineTextureMode { Stretch, Tile, DistributePerSegment, RepeatPerSegment };

class LineRenderer : public Renderer {
 public:
  LineRenderer();
  ~LineRenderer() override;

  int positionCount() const { return static_cast<int>(positions_.size()); }
  void SetPositionCount(int n);
  void SetPosition(int i, const Vec3& p);
  Vec3 GetPosition(int i) const;
  void SetPositions(const std::vector<Vec3>& p);
  const std::vector<Vec3>& positions() const { return positions_; }

  bool useWorldSpace = true;
  float startWidth = 1.f, endWidth = 1.f, widthMultiplier = 1.f;
  Color startColor = colors::white, endColor = colors::white;
  int numCapVertices = 0;
  int numCornerVertices = 0;
  LineTextureMode textureMode = LineTextureMode::Stretch;
  Vec2 textureScale{1, 1};
  bool loop = false;

  void SetWidth(float w) { startWidth = endWidth = w; }

  Bounds bounds() const override;
  void Collect(DrawList& out, const CameraState& cam) override;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "LineRenderer"; }

  // Internal, exposed for tests: rebuilds the ribbon vertices if anything changed.
  struct RibbonVertex {
    Vec3 center;
    Vec3 tangent;
    Vec2 uv;
    Color color;
    Vec3 side;  // (a, b, halfWidth): offset = (a * sideDir + b * tangent) * halfWidth
  };
  const std::vector<RibbonVertex>& ribbon();
  const std::vector<uint32_t>& ribbonIndices() {
    ribbon();
    return indices_;
  }

 private:
  void Build();
  uint64_t Signature() const;
  std::vector<Vec3> positions_;
  std::vector<RibbonVertex> verts_;
  std::vector<uint32_t> indices_;
  uint64_t builtSig_ = 0;
  std::shared_ptr<Mesh> mesh_;  // GPU holder
  struct Gpu;
  std::unique_ptr<Gpu> gpu_;
};

}  // namespace engine
