// Axis-aligned bounding box, shared by physics (collider bounds) and rendering (culling).
#pragma once

#include "engine/core/math.h"

namespace engine {

struct Bounds {
  Vec3 center{0, 0, 0};
  Vec3 extents{0, 0, 0};  // half size
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.f; }
  static Bounds FromMinMax(const Vec3& mn, const Vec3& mx) { return {(mn + mx) * 0.5f, (mx - mn) * 0.5f}; }
  void Encapsulate(const Vec3& p);
  void Encapsulate(const Bounds& b);
  bool Contains(const Vec3& p) const;  // boundary included
  bool Intersects(const Bounds& b) const;
  Vec3 ClosestPoint(const Vec3& p) const;
  // Axis-aligned box around this box carried by m.
  Bounds Transformed(const Mat4& m) const;
};

}  // namespace engine
