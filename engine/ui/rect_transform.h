// Rect transforms: the rectangular placement of a UI object inside its parent's rectangle.
//
// Decisions:
// - A RectTransform is a component beside the object's Transform, not a replacement. It owns
//   anchors, pivot, anchored position and size delta, and writes the Transform's local x / y
//   (the pivot's position in the parent's space); rotation, scale and z stay the Transform's.
//   A root canvas places itself at the screen centre with its scale factor as local scale, so
//   a UI object's world position is its pivot in screen pixels (origin bottom-left).
// - Code that moves a UI object through its Transform is honoured: a local x / y that differs
//   from what the rect transform last wrote is folded into the anchored position at the next
//   read or sync.
// - rect() is computed on demand from the parent chain, so it is right immediately after any
//   change; setters re-sync the Transforms of the whole subtree because children's placements
//   depend on this rectangle.
#pragma once

#include "engine/core/object.h"
#include "engine/ui/ui_types.h"

namespace engine {

class RectTransform final : public Component {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Edge { Left, Right, Top, Bottom };

  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 anchoredPosition() const;
  Vec3 anchoredPosition3D() const;
  Vec2 sizeDelta() const { return sizeDelta_; }
  Vec2 offsetMin() const;
  Vec2 offsetMax() const;
  void SetAnchorMin(Vec2 v);
  void SetAnchorMax(Vec2 v);
  void SetAnchors(Vec2 mn, Vec2 mx);
  void SetPivot(Vec2 v);
  void SetAnchoredPosition(Vec2 v);
  void SetAnchoredPosition3D(Vec3 v);
  void SetSizeDelta(Vec2 v);
  void SetOffsetMin(Vec2 v);
  void SetOffsetMax(Vec2 v);

  // The rectangle in this object's local space (relative to the pivot).
  Rect rect() const;
  Vec2 size() const { return rect().size(); }
  // Makes the rect `size` wide (or tall) keeping the anchors.
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors to one parent edge, `inset` from it, `size` along that axis.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

  // Corners in world space (= screen pixels under a root canvas): bottom-left, top-left,
  // top-right, bottom-right.
  void GetWorldCorners(Vec3 out[4]) const;
  void GetLocalCorners(Vec3 out[4]) const;

  // The parent's rect transform, or null at a root.
  RectTransform* parentRect() const;
  // Writes this object's Transform local x / y from the anchors, then the children's.
  void SyncSubtree();
  // Folds a direct Transform move into the anchored position and writes the placement.
  void Sync();

  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "RectTransform"; }
  void Awake() override;
  void OnAfterDeserialize() override;

 private:
  void Changed();
  void AdoptTransformMove() const;
  Rect ParentRectOrZero() const;
  Rect RectIn(const Rect& parentRect) const;
  void PlaceIn(const Rect& parentRect);
  void PlaceSubtreeIn(const Rect& parentRect);

  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  mutable Vec2 anchoredPosition_{0, 0};
  Vec2 sizeDelta_{100, 100};
  mutable Vec2 written_{0, 0};
  mutable bool hasWritten_ = false;
};

// Screen <-> rectangle helpers (screen pixels, origin bottom-left).
namespace RectTransformUtility {
// Is the screen point inside the rect (through the object's full transform)?
bool RectangleContainsScreenPoint(const RectTransform* rt, Vec2 screenPoint);
// The screen point in the rect transform's local space; false if the plane is edge-on.
bool ScreenPointToLocalPointInRectangle(const RectTransform* rt, Vec2 screenPoint, Vec2& local);
}  // namespace RectTransformUtility

// Gets the object's rect transform, adding one if it has none.
RectTransform* EnsureRectTransform(GameObject* go);

}  // namespace engine
