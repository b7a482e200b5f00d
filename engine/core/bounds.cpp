/*
 * Grows, tests and transforms axis-aligned boxes; the growing and testing methods derive min and
 * max corners from center and half size, so extents must not be negative.
 */
#include "engine/core/bounds.h"

namespace engine {

// A default Bounds is a point at the origin, so growing one keeps the origin inside.
void Bounds::Encapsulate(const Vec3& p) { *this = FromMinMax(glm::min(min(), p), glm::max(max(), p)); }
void Bounds::Encapsulate(const Bounds& b) { *this = FromMinMax(glm::min(min(), b.min()), glm::max(max(), b.max())); }
bool Bounds::Contains(const Vec3& p) const {
  Vec3 mn = min(), mx = max();
  return p.x >= mn.x && p.y >= mn.y && p.z >= mn.z && p.x <= mx.x && p.y <= mx.y && p.z <= mx.z;
}
// Boxes that only touch count as intersecting: x ranges [0, 1] and [1, 2] pass.
bool Bounds::Intersects(const Bounds& b) const {
  Vec3 amn = min(), amx = max(), bmn = b.min(), bmx = b.max();
  return amn.x <= bmx.x && amx.x >= bmn.x && amn.y <= bmx.y && amx.y >= bmn.y && amn.z <= bmx.z && amx.z >= bmn.z;
}
Vec3 Bounds::ClosestPoint(const Vec3& p) const { return glm::clamp(p, min(), max()); }
Bounds Bounds::Transformed(const Mat4& m) const {
  // Arvo's method: the new extents are |M| * extents.
  Vec3 c = Vec3(m * Vec4(center, 1));
  Vec3 e{0};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) e[i] += std::abs(m[j][i]) * extents[j];
  return {c, e};
}

}  // namespace engine
