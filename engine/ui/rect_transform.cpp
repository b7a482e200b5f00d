/*
 * Turns anchors, pivot, anchored position and size delta into a rectangle and into the Transform's
 * local x / y. Setters edit the fields and end in Changed, which re-places this node and the rect
 * transforms below it, while rect() derives its result afresh from the fields. written_ remembers
 * the last position PlaceIn stored; AdoptTransformMove compares the Transform with it, so that
 * comparison has to run before written_ is replaced.
 */
#include "engine/ui/rect_transform.h"

#include "engine/assets/archive.h"
#include "engine/ui/canvas.h"

namespace engine {

RectTransform* EnsureRectTransform(GameObject* go) {
  if (!go) return nullptr;
  if (auto* rt = go->GetComponent<RectTransform>()) return rt;
  return go->AddComponent<RectTransform>();
}

// Looks at the direct parent only: a parent without a RectTransform gives null even if an object
// higher up has one.
RectTransform* RectTransform::parentRect() const {
  Transform* p = transform()->parent();
  return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

// With a zero rectangle the anchors contribute nothing, so the size of a root is its sizeDelta
// alone.
Rect RectTransform::ParentRectOrZero() const {
  if (auto* p = parentRect()) return p->rect();
  return {};
}

Rect RectTransform::rect() const { return RectIn(ParentRectOrZero()); }

// The origin is the pivot, so a 100 wide rect with pivot 0.5 runs from -50 to 50.
Rect RectTransform::RectIn(const Rect& pr) const {
  Vec2 size = (anchorMax_ - anchorMin_) * pr.size() + sizeDelta_;
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// Adds only the displacement: written 10, Transform now at 25 and anchored 3 gives 18. Before the
// first placement there is nothing to compare with, so the Transform's position is ignored. It is
// const because plain reads need it too, hence the mutable fields.
void RectTransform::AdoptTransformMove() const {
  if (!hasWritten_) return;
  Vec3 lp = transform()->localPosition();
  Vec2 now{lp.x, lp.y};
  if (now != written_) {
    anchoredPosition_ += now - written_;
    written_ = now;
  }
}

Vec2 RectTransform::anchoredPosition() const {
  AdoptTransformMove();
  return anchoredPosition_;
}

Vec3 RectTransform::anchoredPosition3D() const {
  Vec2 a = anchoredPosition();
  return {a.x, a.y, transform()->localPosition().z};
}

Vec2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }
Vec2 RectTransform::offsetMax() const { return anchoredPosition() + sizeDelta_ * (Vec2(1, 1) - pivot_); }

void RectTransform::Sync() { PlaceIn(ParentRectOrZero()); }

void RectTransform::PlaceIn(const Rect& pr) {
  AdoptTransformMove();
  // The reference point lies between the anchors at the pivot's fraction: parent x from -200 to
  // 200, anchors 0 and 1, pivot 0.25 gives -200 + 0.25 * 400 = -100.
  Vec2 anchorRef = pr.min() + (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_) * pr.size();
  Vec2 pos = anchorRef + anchoredPosition_;
  Vec3 lp = transform()->localPosition();
  if (lp.x != pos.x || lp.y != pos.y) transform()->SetLocalPosition({pos.x, pos.y, lp.z});
  // Recording our own write keeps the next AdoptTransformMove from taking it for an outside move.
  written_ = pos;
  hasWritten_ = true;
}

void RectTransform::SyncSubtree() { PlaceSubtreeIn(ParentRectOrZero()); }

// Each rect is placed in the rectangle its parent just computed, so the walk does not climb the
// parent chain again for every node.
void RectTransform::PlaceSubtreeIn(const Rect& pr) {
  PlaceIn(pr);
  Rect own = RectIn(pr);
  // A child without a RectTransform is skipped together with everything below it.
  for (Transform* c : transform()->children())
    if (auto* rt = c->gameObject()->GetComponent<RectTransform>()) rt->PlaceSubtreeIn(own);
}

void RectTransform::Changed() {
  // Objects still being assembled from a template are synced once they are finished.
  if (!gameObject()->built()) return;
  SyncSubtree();
}

void RectTransform::SetAnchorMin(Vec2 v) {
  AdoptTransformMove();
  anchorMin_ = v;
  Changed();
}
void RectTransform::SetAnchorMax(Vec2 v) {
  AdoptTransformMove();
  anchorMax_ = v;
  Changed();
}
void RectTransform::SetAnchors(Vec2 mn, Vec2 mx) {
  AdoptTransformMove();
  anchorMin_ = mn;
  anchorMax_ = mx;
  Changed();
}
void RectTransform::SetPivot(Vec2 v) {
  AdoptTransformMove();
  pivot_ = v;
  Changed();
}
void RectTransform::SetAnchoredPosition(Vec2 v) {
  // Adopting first marks a pending Transform move as seen; otherwise PlaceIn would add it on top
  // of the new value.
  AdoptTransformMove();
  anchoredPosition_ = v;
  Changed();
}
void RectTransform::SetAnchoredPosition3D(Vec3 v) {
  AdoptTransformMove();
  anchoredPosition_ = {v.x, v.y};
  Vec3 lp = transform()->localPosition();
  // Only z is written here; x and y follow from the anchored position in Changed.
  transform()->SetLocalPosition({lp.x, lp.y, v.z});
  Changed();
}
void RectTransform::SetSizeDelta(Vec2 v) {
  AdoptTransformMove();
  sizeDelta_ = v;
  Changed();
}

// Moves the lower-left corner and leaves offsetMax alone. With pivot 0.5, width 100 and position
// 0, moving the left offset from -50 to -30 gives width 80 and position 10, so the right offset is
// still 50.
void RectTransform::SetOffsetMin(Vec2 v) {
  Vec2 off = v - offsetMin();
  sizeDelta_ -= off;
  anchoredPosition_ += off * (Vec2(1, 1) - pivot_);
  Changed();
}
void RectTransform::SetOffsetMax(Vec2 v) {
  Vec2 off = v - offsetMax();
  sizeDelta_ += off;
  anchoredPosition_ += off * pivot_;
  Changed();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  int i = static_cast<int>(axis);
  Vec2 sd = sizeDelta_;
  // Subtracts what the anchors already span: parent 400 wide, anchors 0 and 1, size 300 stores
  // -100.
  sd[i] = size - ParentRectOrZero().size()[i] * (anchorMax_[i] - anchorMin_[i]);
  SetSizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  AdoptTransformMove();
  int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  bool end = edge == Edge::Top || edge == Edge::Right;
  float anchor = end ? 1.f : 0.f;
  anchorMin_[axis] = anchor;
  anchorMax_[axis] = anchor;
  sizeDelta_[axis] = size;
  // The position is that of the pivot, measured from the chosen edge: Right, inset 10, size 100,
  // pivot 0.5 gives -10 - 50 = -60. The other axis keeps its values.
  anchoredPosition_[axis] = end ? -inset - size * (1 - pivot_[axis]) : inset + size * pivot_[axis];
  Changed();
}

void RectTransform::GetLocalCorners(Vec3 out[4]) const {
  Rect r = rect();
  out[0] = {r.x, r.y, 0};
  out[1] = {r.x, r.yMax(), 0};
  out[2] = {r.xMax(), r.yMax(), 0};
  out[3] = {r.xMax(), r.y, 0};
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
  GetLocalCorners(out);
  const Mat4& m = transform()->localToWorldMatrix();
  for (int i = 0; i < 4; ++i) out[i] = Vec3(m * Vec4(out[i], 1));
}

void RectTransform::Awake() {
  if (gameObject()->built()) Sync();
}

void RectTransform::OnAfterDeserialize() {
  // The loader has set the fields; the Transform's position comes from them from now on.
  hasWritten_ = false;
  Sync();
}

void RectTransform::Serialize(Archive& ar) {
  Component::Serialize(ar);
  // A move made through the Transform must be folded in before saving, or the stored position
  // would be out of date.
  if (ar.writing()) AdoptTransformMove();
  ar.Field("anchorMin", anchorMin_);
  ar.Field("anchorMax", anchorMax_);
  ar.Field("pivot", pivot_);
  ar.Field("anchoredPosition", anchoredPosition_);
  ar.Field("sizeDelta", sizeDelta_);
}

namespace RectTransformUtility {

bool ScreenPointToLocalPointInRectangle(const RectTransform* rt, Vec2 screenPoint, Vec2& local) {
  if (!rt) return false;
  Mat4 m = UiScreenMatrix(rt->transform());
  // Intersect the screen ray (along z) with the rect's plane, then go to local space.
  Vec3 o = Vec3(m * Vec4(0, 0, 0, 1));
  Vec3 ax = Vec3(m * Vec4(1, 0, 0, 0));
  Vec3 ay = Vec3(m * Vec4(0, 1, 0, 0));
  // Solve o + ax*u + ay*v = (sx, sy, *) in x and y.
  float det = ax.x * ay.y - ay.x * ax.y;
  if (std::abs(det) < 1e-12f) return false;
  float dx = screenPoint.x - o.x, dy = screenPoint.y - o.y;
  // Cramer's rule: with scale 2, origin (100, 50) and point (140, 70), det is 4 and local is (20,
  // 10).
  local = {(dx * ay.y - ay.x * dy) / det, (ax.x * dy - dx * ax.y) / det};
  return true;
}

bool RectangleContainsScreenPoint(const RectTransform* rt, Vec2 screenPoint) {
  Vec2 local;
  if (!ScreenPointToLocalPointInRectangle(rt, screenPoint, local)) return false;
  return rt->rect().Contains(local);
}

}  // namespace RectTransformUtility
}  // namespace engine
