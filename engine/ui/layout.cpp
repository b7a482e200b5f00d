/*
 * Computes sizes and positions for trees of rect transforms. A rebuild gathers the active objects
 * below a root, then handles width completely before height: for each axis, elements first report
 * their needs from the leaves up, then controllers set sizes and positions from the root down.
 * Layout groups take part in both halves, storing totals while reporting and dividing their actual
 * size among the children while placing. Both halves rely on the child list gathered in the
 * horizontal calculation, so that call has to come first. Sizes are looked up through
 * LayoutUtility, which settles disagreements between components on one object.
 */
#include "engine/ui/layout.h"

#include <cmath>

#include "engine/assets/archive.h"

namespace engine {
namespace {

// A Behaviour can be switched off by itself; other components count as active whenever their
// object is.
bool ComponentActive(const Component* c) {
  if (auto* b = dynamic_cast<const Behaviour*>(c)) return b->isActiveAndEnabled();
  return c->gameObject()->activeInHierarchy();
}

bool IgnoresLayout(const RectTransform* rt) {
  for (auto& c : rt->gameObject()->components())
    if (auto* ig = dynamic_cast<ILayoutIgnorer*>(c.get()); ig && ComponentActive(c.get()) && ig->ignoreLayout())
      return true;
  return false;
}

// Property resolution: the highest priority wins, the maximum within one priority.
float GetLayoutProperty(const RectTransform* rt, float (ILayoutElement::*prop)() const, float def) {
  if (!rt) return 0;
  float value = def;
  int maxPriority = INT32_MIN;
  for (auto& c : rt->gameObject()->components()) {
    auto* le = dynamic_cast<ILayoutElement*>(c.get());
    if (!le || !ComponentActive(c.get())) continue;
    int pr = le->layoutPriority();
    if (pr < maxPriority) continue;
    float v = (le->*prop)();
    // A negative value means "no opinion" and is skipped before maxPriority moves, so lower
    // priorities still count. With 100 at priority 0 and -1 at priority 1 the result is 100; with
    // 50 at priority 1 it is 50, although 100 is larger.
    if (v < 0) continue;
    if (pr > maxPriority) {
      value = v;
      maxPriority = pr;
    } else if (v > value) {
      value = v;
    }
  }
  return value;
}

// One object's layout parts, gathered once per rebuild: the passes then run without casts.
struct Node {
  // Plain pointers, good for one rebuild: components must not be destroyed while the passes run.
  RectTransform* rt;
  std::vector<ILayoutElement*> elements;
  std::vector<ILayoutController*> controllers;  // self-controllers first
};

// Appends parents before their children, the order both passes build on. An inactive object cuts
// off its whole subtree, and so does a child without a RectTransform, even if objects further down
// have one.
void Collect(RectTransform* rt, std::vector<Node>& out) {
  if (!rt || !rt->gameObject()->activeInHierarchy()) return;
  size_t me = out.size();
  out.push_back({rt, {}, {}});
  // Held back so that controllers of the object's own size run first; a group on the same object
  // then places its children inside the final size.
  std::vector<ILayoutController*> others;
  for (auto& c : rt->gameObject()->components()) {
    Component* cp = c.get();
    if (!ComponentActive(cp)) continue;
    if (auto* le = dynamic_cast<ILayoutElement*>(cp)) out[me].elements.push_back(le);
    if (auto* lc = dynamic_cast<ILayoutController*>(cp)) {
      if (dynamic_cast<ILayoutSelfController*>(lc))
        out[me].controllers.push_back(lc);
      else
        others.push_back(lc);
    }
  }
  out[me].controllers.insert(out[me].controllers.end(), others.begin(), others.end());
  for (Transform* ch : rt->transform()->children())
    if (auto* crt = ch->gameObject()->GetComponent<RectTransform>()) Collect(crt, out);
}

}  // namespace

namespace LayoutUtility {
float GetMinSize(const RectTransform* rt, int axis) {
  return GetLayoutProperty(rt, axis == 0 ? &ILayoutElement::minWidth : &ILayoutElement::minHeight, 0);
}
float GetPreferredSize(const RectTransform* rt, int axis) {
  // The preferred size is never reported below the minimum: a minimum of 80 with a preferred size
  // of 50 gives 80.
  float mn = GetMinSize(rt, axis);
  float pref = GetLayoutProperty(rt, axis == 0 ? &ILayoutElement::preferredWidth : &ILayoutElement::preferredHeight, 0);
  return std::max(mn, pref);
}
float GetFlexibleSize(const RectTransform* rt, int axis) {
  return GetLayoutProperty(rt, axis == 0 ? &ILayoutElement::flexibleWidth : &ILayoutElement::flexibleHeight, 0);
}
}  // namespace LayoutUtility

// Runs all passes before returning, with no queueing. Only rt and what lies below it is
// recalculated; a layout group above rt is not told about new sizes.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rt) {
  if (!rt) return;
  std::vector<Node> nodes;
  Collect(rt, nodes);
  // Widths are final before any height is calculated, so an element whose height depends on its
  // width can read the width it really got.
  for (int axis = 0; axis < 2; ++axis) {
    // Sizes bottom-up: children come after their parent in pre-order, so walk backwards.
    for (size_t i = nodes.size(); i-- > 0;)
      for (auto* le : nodes[i].elements) {
        if (axis == 0)
          le->CalculateLayoutInputHorizontal();
        else
          le->CalculateLayoutInputVertical();
      }
    // Placement top-down.
    for (auto& n : nodes)
      for (auto* lc : n.controllers) {
        if (axis == 0)
          lc->SetLayoutHorizontal();
        else
          lc->SetLayoutVertical();
      }
  }
}

// ---- LayoutElement ----

void LayoutElement::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("ignoreLayout", ignoreLayout_);
  ar.Field("minWidth", minWidth_);
  ar.Field("minHeight", minHeight_);
  ar.Field("preferredWidth", preferredWidth_);
  ar.Field("preferredHeight", preferredHeight_);
  ar.Field("flexibleWidth", flexibleWidth_);
  ar.Field("flexibleHeight", flexibleHeight_);
  ar.Field("layoutPriority", layoutPriority_);
}

// ---- LayoutGroup ----

RectTransform* LayoutGroup::rectTransform() const { return EnsureRectTransform(gameObject()); }

void LayoutGroup::CalculateLayoutInputHorizontal() {
  // Rebuilt on every horizontal calculation and then used by the three later steps, so children
  // added or removed in between are not noticed until the next rebuild.
  rectChildren_.clear();
  for (Transform* c : transform()->children()) {
    auto* rt = c->gameObject()->GetComponent<RectTransform>();
    if (!rt || !c->gameObject()->activeInHierarchy() || IgnoresLayout(rt)) continue;
    rectChildren_.push_back(rt);
  }
}

// Stores the group's own needs, padding included, which SetChildrenAlongAxis later compares with
// the size the group received.
void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
  totalMin_[axis] = totalMin;
  totalPreferred_[axis] = totalPreferred;
  totalFlexible_[axis] = totalFlexible;
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
  // The alignments run row by row, three to a row: the column is the horizontal, the row the vertical.
  const int a = int(childAlignment);
  // For MiddleRight, index 5, the column is 2 and the row is 1, giving 1.0 across and 0.5 down.
  const int column = a % 3;
  const int row = a / 3;
  return static_cast<float>(axis == 0 ? column : row) * 0.5f;
}

// Distance from the left or top edge to the content. A width of 200 with 10 of padding on either
// side and content of 100 leaves 80 over; centred, the content starts at 10 + 40 = 50. If the
// content is too large the surplus is negative, and centred content sticks out on both sides.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
  float required = requiredSpaceWithoutPadding + (axis == 0 ? padding.horizontal() : padding.vertical());
  float available = rectTransform()->rect().size()[axis];
  float surplus = available - required;
  return (axis == 0 ? padding.left : padding.top) + surplus * GetAlignmentOnAxis(axis);
}

// Children are placed from the top-left corner of the group: x grows right, y grows down.
void LayoutGroup::SetChildAlongAxis(RectTransform* rt, int axis, float pos, float size, float scale) const {
  // Both anchors on this axis are drawn to the group's left or top edge, so that sizeDelta is the
  // child's size and anchoredPosition counts from that edge. The other axis keeps its values.
  Vec2 amin = rt->anchorMin(), amax = rt->anchorMax();
  amin[axis] = amax[axis] = axis == 0 ? 0.f : 1.f;
  Vec2 sd = rt->sizeDelta();
  sd[axis] = size;
  Vec2 ap = rt->anchoredPosition();
  // Converts an edge position into a pivot position. Across, pos 50 with size 100 and pivot 0.5
  // gives 100. Down, pos 10 with size 40 gives -10 - 20 = -30; the pivot is measured from the
  // bottom, hence 1 - pivot, and y grows upwards, hence the minus.
  ap[axis] = axis == 0 ? pos + size * rt->pivot()[axis] * scale : -pos - size * (1 - rt->pivot()[axis]) * scale;
  // Setters are called only for values that differ, so a rebuild that changes nothing leaves the
  // child untouched.
  if (amin != rt->anchorMin() || amax != rt->anchorMax()) rt->SetAnchors(amin, amax);
  if (sd != rt->sizeDelta()) rt->SetSizeDelta(sd);
  if (ap != rt->anchoredPosition()) rt->SetAnchoredPosition(ap);
}

// Variant for children whose size the group does not control: it moves them and leaves sizeDelta
// alone.
void LayoutGroup::SetChildAlongAxis(RectTransform* rt, int axis, float pos, float scale) const {
  Vec2 amin = rt->anchorMin(), amax = rt->anchorMax();
  amin[axis] = amax[axis] = axis == 0 ? 0.f : 1.f;
  if (amin != rt->anchorMin() || amax != rt->anchorMax()) rt->SetAnchors(amin, amax);
  // Once the anchors meet on this axis, sizeDelta is the actual size and can be used to find the
  // pivot.
  float size = rt->sizeDelta()[axis];
  Vec2 ap = rt->anchoredPosition();
  ap[axis] = axis == 0 ? pos + size * rt->pivot()[axis] * scale : -pos - size * (1 - rt->pivot()[axis]) * scale;
  if (ap != rt->anchoredPosition()) rt->SetAnchoredPosition(ap);
}

void LayoutGroup::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("padding", padding);
  ar.EnumField("childAlignment", childAlignment,
               {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight", "LowerLeft",
                "LowerCenter", "LowerRight"});
}

// ---- HorizontalOrVerticalLayoutGroup ----

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand,
                                                    float& mn, float& pref, float& flex) const {
  // An uncontrolled child reports its present size as both minimum and preferred, so shrinking or
  // growing the group does not change what it asks for.
  if (!controlSize) {
    mn = child->sizeDelta()[axis];
    pref = mn;
    flex = 0;
  } else {
    mn = LayoutUtility::GetMinSize(child, axis);
    pref = LayoutUtility::GetPreferredSize(child, axis);
    flex = LayoutUtility::GetFlexibleSize(child, axis);
  }
  // With force expand every child gets a weight of at least 1 and so a share of the spare room. An
  // uncontrolled child then gets a larger cell, not a larger size.
  if (forceExpand) flex = std::max(flex, 1.f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  float combinedPadding = axis == 0 ? padding.horizontal() : padding.vertical();
  bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
  bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
  bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
  // True when the axis runs across the stacking direction: width in a vertical group, height in a
  // horizontal one. Across, the largest child decides; along, the children add up.
  bool alongOtherAxis = isVertical ^ (axis == 1);
  int n = int(rectChildren_.size());
  for (int i = 0; i < n; ++i) {
    RectTransform* child = rectChildren_[i];
    float mn, pref, flex;
    GetChildSizes(child, axis, controlSize, forceExpand, mn, pref, flex);
    float s = useScale ? child->transform()->localScale()[axis] : 1.f;
    if (alongOtherAxis) {
      totalMin = std::max(mn * s + combinedPadding, totalMin);
      totalPreferred = std::max(pref * s + combinedPadding, totalPreferred);
      totalFlexible = std::max(flex * s, totalFlexible);
    } else {
      totalMin += mn * s + spacing;
      totalPreferred += pref * s + spacing;
      totalFlexible += flex * s;
    }
  }
  // The loop adds a gap after every child, one too many. Padding of 20, minimums of 50 and 30 and
  // spacing of 5 give 110, less 5 makes 105.
  if (!alongOtherAxis && n > 0) {
    totalMin -= spacing;
    totalPreferred -= spacing;
  }
  totalPreferred = std::max(totalMin, totalPreferred);
  SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  // Read during placement, when the parents' controllers have already run for this axis, so it may
  // differ from the totals the group asked for.
  float size = rectTransform()->rect().size()[axis];
  bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
  bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
  bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float alignmentOnAxis = GetAlignmentOnAxis(axis);
  bool alongOtherAxis = isVertical ^ (axis == 1);
  int n = int(rectChildren_.size());
  // Reversing only changes the walking order: the last child takes the first place, while the
  // hierarchy stays as it is.
  int start = reverseArrangement ? n - 1 : 0, end = reverseArrangement ? -1 : n, step = reverseArrangement ? -1 : 1;
  if (alongOtherAxis) {
    float inner = size - (axis == 0 ? padding.horizontal() : padding.vertical());
    for (int i = start; i != end; i += step) {
      RectTransform* child = rectChildren_[i];
      float mn, pref, flex;
      GetChildSizes(child, axis, controlSize, forceExpand, mn, pref, flex);
      float s = useScale ? child->transform()->localScale()[axis] : 1.f;
      // Without flexibility a child stops at its preferred size; with it, the child fills the
      // inner room. For a size of 200 with 20 of padding, a minimum of 50 and a preferred size of
      // 100, that is 100 or 180.
      float required = std::clamp(inner, mn, flex > 0 ? size : std::max(mn, pref));
      float startOffset = GetStartOffset(axis, required * s);
      if (controlSize) {
        SetChildAlongAxis(child, axis, startOffset, required, s);
      } else {
        float offsetInCell = (required - child->sizeDelta()[axis]) * alignmentOnAxis;
        SetChildAlongAxis(child, axis, startOffset + offsetInCell, s);
      }
    }
    return;
  }
  float pos = axis == 0 ? padding.left : padding.top;
  float itemFlexibleMultiplier = 0;
  // Space beyond the preferred total goes to flexible children by weight. With a size of 300,
  // preferred sizes of 100 and 50 and weights of 1 each, the surplus of 150 gives 75 per unit, so
  // 175 and 125.
  float surplus = size - TotalPreferred(axis);
  if (surplus > 0) {
    // When nobody can take the surplus, the children are aligned as one block. GetStartOffset adds
    // the padding itself, so it is taken out of the total first.
    if (TotalFlexible(axis) == 0)
      pos = GetStartOffset(axis, TotalPreferred(axis) - (axis == 0 ? padding.horizontal() : padding.vertical()));
    else
      itemFlexibleMultiplier = surplus / TotalFlexible(axis);
  }
  // Says how far children move from minimum to preferred size when room is short. Totals of 100
  // and 200 in a size of 150 give 0.5, so a child with 40 and 80 gets 60. Below the total minimum
  // it stays 0 and the children overflow. Equal totals would divide by zero and are left at 0.
  float minMaxLerp = 0;
  if (TotalMin(axis) != TotalPreferred(axis))
    minMaxLerp = std::clamp((size - TotalMin(axis)) / (TotalPreferred(axis) - TotalMin(axis)), 0.f, 1.f);
  for (int i = start; i != end; i += step) {
    RectTransform* child = rectChildren_[i];
    float mn, pref, flex;
    GetChildSizes(child, axis, controlSize, forceExpand, mn, pref, flex);
    float s = useScale ? child->transform()->localScale()[axis] : 1.f;
    float childSize = mn + (pref - mn) * minMaxLerp + flex * itemFlexibleMultiplier;
    if (controlSize) {
      SetChildAlongAxis(child, axis, pos, childSize, s);
    } else {
      // The child keeps its own size and is aligned inside its cell: centred, a child of 100 in a
      // cell of 175 moves in by 37.5.
      float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignmentOnAxis;
      SetChildAlongAxis(child, axis, pos + offsetInCell, s);
    }
    // Advances by the cell, not by the child's own size, so uncontrolled children still spread
    // over the shared space.
    pos += childSize * s + spacing;
  }
}

void HorizontalOrVerticalLayoutGroup::Serialize(Archive& ar) {
  LayoutGroup::Serialize(ar);
  ar.Field("spacing", spacing);
  ar.Field("childForceExpandWidth", childForceExpandWidth);
  ar.Field("childForceExpandHeight", childForceExpandHeight);
  ar.Field("childControlWidth", childControlWidth);
  ar.Field("childControlHeight", childControlHeight);
  ar.Field("childScaleWidth", childScaleWidth);
  ar.Field("childScaleHeight", childScaleHeight);
  ar.Field("reverseArrangement", reverseArrangement);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
  // Must come first: it gathers the children that CalcAlongAxis adds up.
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, true);
}
// Uses the children gathered by the horizontal calculation and does not look for them again.
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
void VerticalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, true); }

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void HorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, false); }

// ---- ContentSizeFitter ----

void ContentSizeFitter::Fit(int axis) {
  FitMode m = axis == 0 ? horizontalFit : verticalFit;
  if (m == FitMode::Unconstrained) return;
  auto* rt = EnsureRectTransform(gameObject());
  float size = m == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis) : LayoutUtility::GetPreferredSize(rt, axis);
  auto ax = axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical;
  // The tolerance keeps rounding differences from resizing the rectangle on every rebuild.
  if (std::abs(rt->rect().size()[axis] - size) > 1e-4f) rt->SetSizeWithCurrentAnchors(ax, size);
}

void ContentSizeFitter::SetLayoutHorizontal() { Fit(0); }
void ContentSizeFitter::SetLayoutVertical() { Fit(1); }

void ContentSizeFitter::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.EnumField("horizontalFit", horizontalFit, {"Unconstrained", "MinSize", "PreferredSize"});
  ar.EnumField("verticalFit", verticalFit, {"Unconstrained", "MinSize", "PreferredSize"});
}

}  // namespace engine
