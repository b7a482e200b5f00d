// Automatic layout: layout elements, vertical / horizontal layout groups, content-size fitters.
//
// Decisions:
// - Two passes per axis, horizontal first: sizes bottom-up (CalculateLayoutInput*), then
//   placement top-down (SetLayout*; on one object self-controllers such as ContentSizeFitter
//   before group controllers). The UI system runs the whole tree of every canvas each update
//   (before input and before drawing); LayoutRebuilder::ForceRebuildLayoutImmediate runs one
//   subtree at once, for code that changes a size and needs the new layout in the same frame.
// - A child's layout properties are the maximum over its enabled layout elements of the
//   highest priority; negative values mean "not set". With none, min / preferred are 0 and
//   flexible is 0.
// - Default group settings: control child size on, force expand on, spacing 0.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual void CalculateLayoutInputHorizontal() {}
  virtual void CalculateLayoutInputVertical() {}
  virtual float minWidth() const { return 0; }
  virtual float preferredWidth() const { return -1; }
  virtual float flexibleWidth() const { return -1; }
  virtual float minHeight() const { return 0; }
  virtual float preferredHeight() const { return -1; }
  virtual float flexibleHeight() const { return -1; }
  virtual int layoutPriority() const { return 0; }
};

class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
};
// Controls its own rectangle (fitters); runs before other controllers of the object.
class ILayoutSelfController : public ILayoutController {};
// Controls its children's rectangles.
class ILayoutGroup : public ILayoutController {};

class ILayoutIgnorer {
 public:
  virtual ~ILayoutIgnorer() = default;
  virtual bool ignoreLayout() const = 0;
};

// Overrides the layout properties of its object.
class LayoutElement final : public Behaviour, public ILayoutElement, public ILayoutIgnorer {
 public:
  bool ignoreLayout_ = false;
  float minWidth_ = -1, minHeight_ = -1;
  float preferredWidth_ = -1, preferredHeight_ = -1;
  float flexibleWidth_ = -1, flexibleHeight_ = -1;
  int layoutPriority_ = 1;

  bool ignoreLayout() const override { return ignoreLayout_; }
  float minWidth() const override { return minWidth_; }
  float preferredWidth() const override { return preferredWidth_; }
  float flexibleWidth() const override { return flexibleWidth_; }
  float minHeight() const override { return minHeight_; }
  float preferredHeight() const override { return preferredHeight_; }
  float flexibleHeight() const override { return flexibleHeight_; }
  int layoutPriority() const override { return layoutPriority_; }

  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "LayoutElement"; }
};

class LayoutGroup : public Behaviour, public ILayoutElement, public ILayoutGroup {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  float minWidth() const override { return totalMin_[0]; }
  float preferredWidth() const override { return totalPreferred_[0]; }
  float flexibleWidth() const override { return totalFlexible_[0]; }
  float minHeight() const override { return totalMin_[1]; }
  float preferredHeight() const override { return totalPreferred_[1]; }
  float flexibleHeight() const override { return totalFlexible_[1]; }

  void CalculateLayoutInputHorizontal() override;
  RectTransform* rectTransform() const;
  // Active children with a rect transform that do not ignore layout, in sibling order.
  const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }

  void Serialize(Archive& ar) override;

 protected:
  void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
  float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
  float GetAlignmentOnAxis(int axis) const;
  void SetChildAlongAxis(RectTransform* rt, int axis, float pos, float size, float scale) const;
  void SetChildAlongAxis(RectTransform* rt, int axis, float pos, float scale) const;
  float TotalMin(int axis) const { return totalMin_[axis]; }
  float TotalPreferred(int axis) const { return totalPreferred_[axis]; }
  float TotalFlexible(int axis) const { return totalFlexible_[axis]; }

  std::vector<RectTransform*> rectChildren_;

 private:
  float totalMin_[2] = {0, 0};
  float totalPreferred_[2] = {0, 0};
  float totalFlexible_[2] = {0, 0};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  bool childControlWidth = true;
  bool childControlHeight = true;
  bool childScaleWidth = false;
  bool childScaleHeight = false;
  bool reverseArrangement = false;

  void Serialize(Archive& ar) override;

 protected:
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);

 private:
  void GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand, float& min, float& preferred,
                     float& flexible) const;
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
  const char* TypeName() const override { return "VerticalLayoutGroup"; }
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
  const char* TypeName() const override { return "HorizontalLayoutGroup"; }
};

class ContentSizeFitter final : public Behaviour, public ILayoutSelfController {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "ContentSizeFitter"; }

 private:
  void Fit(int axis);
};

namespace LayoutUtility {
float GetMinSize(const RectTransform* rt, int axis);
float GetPreferredSize(const RectTransform* rt, int axis);
float GetFlexibleSize(const RectTransform* rt, int axis);
}  // namespace LayoutUtility

namespace LayoutRebuilder {
// Runs both layout passes on the subtree of `rt` now.
void ForceRebuildLayoutImmediate(RectTransform* rt);
}  // namespace LayoutRebuilder

}  // namespace engine
