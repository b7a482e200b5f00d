// Collision shapes. A collider belongs to the nearest enabled Rigidbody up its tree; without
// one it is a fixed collider that may still be moved every frame (its transform is followed).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/bounds.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/collision.h"

namespace engine {

class PhysicMaterial;
class PhysicsWorld;
namespace physics_detail {
struct ColliderState;
struct WorldImpl;
}  // namespace physics_detail

// Bounds lives in engine/core/bounds.h (shared with the renderer).

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool t);
  const std::shared_ptr<PhysicMaterial>& sharedMaterial() const { return material_; }
  void SetSharedMaterial(std::shared_ptr<PhysicMaterial> m);

  Rigidbody* attachedRigidbody() const;
  // World axis-aligned box of the shape as given (no collision margins).
  Bounds bounds() const;
  // The point on the shape's surface nearest to `worldPoint`, or the point itself when inside.
  Vec3 ClosestPoint(const Vec3& worldPoint) const;

  void Serialize(Archive& ar) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnAfterDeserialize() override;

  physics_detail::ColliderState* state() const { return state_.get(); }
  uint64_t serial() const { return serial_; }

  // Shape description in the collider's own (unscaled) frame, scaled by `scale`.
  enum class Kind { Box, Sphere, Capsule, Mesh };
  virtual Kind kind() const = 0;

 protected:
  void ShapeChanged();

 private:
  friend struct physics_detail::WorldImpl;
  bool isTrigger_ = false;
  std::shared_ptr<PhysicMaterial> material_;
  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<physics_detail::ColliderState> state_;
  uint64_t serial_;
};

class BoxCollider final : public Collider {
 public:
  Vec3 center() const { return center_; }
  void SetCenter(const Vec3& c) {
    if (c != center_) {
      center_ = c;
      ShapeChanged();
    }
  }
  Vec3 size() const { return size_; }
  void SetSize(const Vec3& s) {
    if (s != size_) {
      size_ = s;
      ShapeChanged();
    }
  }
  Kind kind() const override { return Kind::Box; }
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "BoxCollider"; }

 private:
  Vec3 center_{0};
  Vec3 size_{1, 1, 1};
};

class SphereCollider final : public Collider {
 public:
  Vec3 center() const { return center_; }
  void SetCenter(const Vec3& c) {
    if (c != center_) {
      center_ = c;
      ShapeChanged();
    }
  }
  float radius() const { return radius_; }
  void SetRadius(float r) {
    if (r != radius_) {
      radius_ = r;
      ShapeChanged();
    }
  }
  Kind kind() const override { return Kind::Sphere; }
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "SphereCollider"; }

 private:
  Vec3 center_{0};
  float radius_ = 0.5f;
};

// Height is tip to tip along `direction` (0 = X, 1 = Y, 2 = Z); a height below 2 * radius is a
// sphere. The cylinder part Bullet gets is max(0, height - 2 * radius).
class CapsuleCollider final : public Collider {
 public:
  Vec3 center() const { return center_; }
  void SetCenter(const Vec3& c) {
    if (c != center_) {
      center_ = c;
      ShapeChanged();
    }
  }
  float radius() const { return radius_; }
  void SetRadius(float r) {
    if (r != radius_) {
      radius_ = r;
      ShapeChanged();
    }
  }
  float height() const { return height_; }
  void SetHeight(float h) {
    if (h != height_) {
      height_ = h;
      ShapeChanged();
    }
  }
  int direction() const { return direction_; }
  void SetDirection(int d) {
    d = d < 0 ? 0 : d > 2 ? 2 : d;
    if (d != direction_) {
      direction_ = d;
      ShapeChanged();
    }
  }
  Kind kind() const override { return Kind::Capsule; }
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "CapsuleCollider"; }

 private:
  Vec3 center_{0};
  float radius_ = 0.5f;
  float height_ = 2.f;
  int direction_ = 1;
};

// Always convex: the hull of `points` (in the object's local space). Meshes from the render
// module hand their vertex positions in through SetPoints.
class MeshCollider final : public Collider {
 public:
  const std::vector<Vec3>& points() const { return points_; }
  void SetPoints(std::vector<Vec3> p) {
    points_ = std::move(p);
    ShapeChanged();
  }
  bool convex() const { return true; }
  Kind kind() const override { return Kind::Mesh; }
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "MeshCollider"; }

 private:
  std::vector<Vec3> points_;
};

}  // namespace engine
