// Rect placement, canvas scaling and automatic layout (no GL).
#include <cmath>

#include "ui_fixture.h"

namespace uitest {
namespace {

using engine::Vec2;

// Checks UI geometry by comparing numbers: where anchors and pivots put a rect, how a canvas
// scales to the screen, and how layout groups and fitters size their children. Rect and layout
// tests share the UiTest fixture, while the scaler tests build their own harness because each
// needs its own screen size. Results are mostly read through GetWorldCorners, where corner 0 is
// bottom-left, 1 top-left and 2 top-right, with y growing upwards. Where a change must act at once
// the test reads it without stepping a frame; otherwise it steps, updates the canvases or forces a
// rebuild first.
class UiRectTest : public UiTest {};

// Anchors, pivot, position and size against a 400 x 200 parent centred at the screen centre
// (reference 1080 x 1920 screen, scale 1): expected screen-pixel corners.
struct RectCase {
  const char* name;
  // The size is added to the span between the anchors. With equal anchors it is the whole size;
  // with stretched anchors a negative value leaves a margin.
  Vec2 anchorMin, anchorMax, pivot, pos, size;
  Vec2 expMin, expMax;
};

TEST_F(UiRectTest, AnchorsPivotAndSizePlaceTheRect) {
  Canvas* canvas = MakeCanvas();
  // Covers x 340..740 and y 860..1060 on screen, the frame that the expected corners are worked
  // out from.
  RectTransform* parent = MakeRect(canvas->transform(), "Parent", {0, 0}, {400, 200});
  // In the top-left case the anchor is at (340, 1060) and the pivot lands at (350, 1040), so a 100
  // x 50 rect spans 350..450 by 990..1040. In the stretched case the size is 400 - 20 by 200 - 40,
  // or 380 x 160 around the centre.
  const RectCase cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {490, 935}, {590, 985}},
      {"top-left corner, pivot top-left", {0, 1}, {0, 1}, {0, 1}, {10, -20}, {100, 50}, {350, 990}, {450, 1040}},
      {"bottom-right, offset", {1, 0}, {1, 0}, {1, 0}, {-5, 5}, {60, 40}, {675, 865}, {735, 905}},
      {"stretch all with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {350, 880}, {730, 1040}},
      {"stretch horizontally, top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30}, {340, 1030}, {740, 1060}},
  };
  for (const auto& c : cases) {
    // Names the case in any failure below, as the cases all share the same expectations.
    SCOPED_TRACE(c.name);
    RectTransform* rt = MakeRect(parent->transform(), c.name, c.pos, c.size, c.anchorMin, c.anchorMax, c.pivot);
    Vec3 w[4];
    rt->GetWorldCorners(w);
    EXPECT_NEAR(w[0].x, c.expMin.x, 1e-3f);
    EXPECT_NEAR(w[0].y, c.expMin.y, 1e-3f);
    EXPECT_NEAR(w[2].x, c.expMax.x, 1e-3f);
    EXPECT_NEAR(w[2].y, c.expMax.y, 1e-3f);
  }
}

TEST_F(UiRectTest, ParentResizeMovesStretchedAndAnchoredChildrenAtOnce) {
  Canvas* canvas = MakeCanvas();
  RectTransform* parent = MakeRect(canvas->transform(), "Parent", {0, 0}, {400, 200});
  RectTransform* fill = MakeRect(parent->transform(), "Fill", {0, 0}, {0, 0}, {0, 0}, {1, 1});
  RectTransform* corner = MakeRect(parent->transform(), "Corner", {0, 0}, {10, 10}, {1, 1}, {1, 1}, {1, 1});
  // The parent grows around its centre, so its right edge moves from 740 to 840 and its top from
  // 1060 to 1110.
  parent->SetSizeDelta({600, 300});
  EXPECT_EQ(fill->rect().size(), Vec2(600, 300));
  Vec3 w[4];
  corner->GetWorldCorners(w);
  // The corner follows the parent's top-right corner without waiting for a frame.
  EXPECT_NEAR(w[2].x, 540 + 300, 1e-3f);
  EXPECT_NEAR(w[2].y, 960 + 150, 1e-3f);
}

TEST_F(UiRectTest, MovingTheTransformMovesTheAnchoredPosition) {
  Canvas* canvas = MakeCanvas();
  RectTransform* rt = MakeRect(canvas->transform(), "R", {10, 20}, {50, 50});
  Vec3 lp = rt->transform()->localPosition();
  // Writes the transform directly and not the rect. The shift has to be carried into the anchored
  // position: (10, 20) + (5, -7) = (15, 13).
  rt->transform()->SetLocalPosition(lp + Vec3(5, -7, 0));
  EXPECT_EQ(rt->anchoredPosition(), Vec2(15, 13));
  // A later anchor change keeps that position.
  rt->SetSizeDelta({80, 80});
  EXPECT_EQ(rt->anchoredPosition(), Vec2(15, 13));
  // Had the anchored position not taken over the move, the size change would have put the rect
  // back at 540 + 10.
  EXPECT_NEAR(rt->transform()->position().x, 540 + 15, 1e-3f);
}

TEST_F(UiRectTest, InsetFromParentEdgeAndSizeWithCurrentAnchors) {
  Canvas* canvas = MakeCanvas();
  RectTransform* parent = MakeRect(canvas->transform(), "Parent", {0, 0}, {400, 200});
  RectTransform* rt = MakeRect(parent->transform(), "R", {0, 0}, {10, 10});
  // Each call sets one axis and leaves the other alone, so two calls are needed. Together they
  // give x 360..460 and y 980..1030.
  rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 30, 50);
  rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 20, 100);
  Vec3 w[4];
  rt->GetWorldCorners(w);
  EXPECT_NEAR(w[1].x, 340 + 20, 1e-3f);      // top-left x
  EXPECT_NEAR(w[1].y, 1060 - 30, 1e-3f);     // top-left y
  EXPECT_NEAR(w[2].x - w[1].x, 100, 1e-3f);  // width
  // Stretch anchors: SetSizeWithCurrentAnchors sets the resulting size, not the delta.
  RectTransform* s = MakeRect(parent->transform(), "S", {0, 0}, {0, 0}, {0, 0}, {1, 1});
  s->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 150);
  EXPECT_NEAR(s->rect().height, 150, 1e-4f);
  // The parent is 200 high and the anchors span all of it, so 200 + delta = 150 gives -50.
  EXPECT_NEAR(s->sizeDelta().y, -50, 1e-4f);
}

// Setters place their own subtree at once; the canvas update must still place what they do not
// see: a rect moved to another parent, and rects whose parent only now gains a rect transform.
TEST_F(UiRectTest, TheCanvasUpdatePlacesReparentedRectsAndRectsUnderANewRect) {
  Canvas* canvas = MakeCanvas();
  auto& ui = world().Service<UiSystem>();
  auto topRight = [](const RectTransform* rt) {
    Vec3 w[4];
    rt->GetWorldCorners(w);
    return Vec2(w[2]);
  };
  auto expectAt = [](Vec2 got, Vec2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
  };
  RectTransform* left = MakeRect(canvas->transform(), "Left", {-300, 0}, {200, 100});
  RectTransform* right = MakeRect(canvas->transform(), "Right", {300, 200}, {400, 300});
  // Pinned into its parent's top-right corner.
  RectTransform* pin = MakeRect(left->transform(), "Pin", {0, 0}, {10, 10}, {1, 1}, {1, 1}, {1, 1});
  // Several updates without changes let the canvas settle, so the move below has to be noticed
  // from a state in which nothing was pending.
  for (int i = 0; i < 3; ++i) ui.UpdateCanvases();  // steady frames
  expectAt(topRight(pin), topRight(left), "before the move");
  // False keeps the local values, which belong to the old parent's size. The pin is only right
  // again once the update has placed it against the new 400 x 300 parent.
  pin->transform()->SetParent(right->transform(), false);
  ui.UpdateCanvases();
  expectAt(topRight(pin), topRight(right), "re-parented, local values kept");

  // A plain object without a rect transform, so the inner rect has no parent rect to anchor to at
  // first.
  GameObject* late = world().CreateObject("Late", canvas->transform());
  RectTransform* lateInner = MakeRect(late->transform(), "LateInner", {0, 0}, {10, 10}, {1, 1}, {1, 1}, {1, 1});
  ui.UpdateCanvases();
  RectTransform* lateRect = late->AddComponent<RectTransform>();  // default size: no setter runs
  ui.UpdateCanvases();
  expectAt(topRight(lateInner), topRight(lateRect), "under a rect that was just added");
}

// ---- canvas scaler ----

struct ScaleCase {
  int w, h;
  // 0 follows the width ratio and 1 the height ratio; values in between blend the two.
  float match;
  float scale;
};

class UiScalerTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(UiScalerTest, ScaleFactorAgainstTheReference) {
  const ScaleCase& c = GetParam();
  engine::testing::Harness h(Screen(c.w, c.h));
  GameObject* go = h.world().CreateObject("Canvas");
  auto* canvas = go->AddComponent<Canvas>();
  auto* scaler = go->AddComponent<CanvasScaler>();
  // Set before the first frame, so the scale read afterwards already reflects it.
  scaler->matchWidthOrHeight = c.match;
  h.Step(1);
  EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
  // The canvas covers the screen in canvas units, centred on it.
  Rect r = canvas->rectTransform()->rect();
  // For 1080 x 2400 with match 1 the scale is 1.25, so the canvas is 864 x 1920 units and
  // multiplying gives the pixels back.
  EXPECT_NEAR(r.width * c.scale, float(c.w), 1e-2f);
  EXPECT_NEAR(r.height * c.scale, float(c.h), 1e-2f);
  EXPECT_NEAR(canvas->transform()->position().x, c.w * 0.5f, 1e-3f);
  EXPECT_NEAR(canvas->transform()->position().y, c.h * 0.5f, 1e-3f);
}

// Each expected scale comes from the ratios to 1080 x 1920. A 1080 x 2400 screen has a width ratio
// of 1 and a height ratio of 2400 / 1920 = 1.25, so the match value alone decides between them.
// For 1536 x 2048 the half-way blend is the geometric mean, about 1.232.
INSTANTIATE_TEST_SUITE_P(UiScreens, UiScalerTest,
                         ::testing::Values(ScaleCase{1080, 1920, 0, 1.f}, ScaleCase{1080, 2400, 0, 1.f},
                                           ScaleCase{1080, 2400, 1, 1.25f}, ScaleCase{1536, 2048, 0, 1536.f / 1080},
                                           ScaleCase{1536, 2048, 1, 2048.f / 1920},
                                           // log-space half-way: sqrt(1.4222 * 1.0667)
                                           ScaleCase{1536, 2048, 0.5f, std::sqrt(1536.f / 1080 * 2048.f / 1920)},
                                           ScaleCase{540, 960, 0, 0.5f}));

TEST(UiScaler, ScreenResizeRescalesInTheSameFrame) {
  engine::testing::Harness h(Screen(1080, 1920));
  Paths::SetContent(GUMLAB_CONTENT);
  GameObject* go = h.world().CreateObject("Canvas");
  auto* canvas = go->AddComponent<Canvas>();
  go->AddComponent<CanvasScaler>();
  h.Step(1);
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.f);
  h.controls().SetScreenSize({540, 960});
  // One frame has to be enough, since a scale that lagged behind would show a frame at the old
  // size.
  h.Step(1);
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
}

// ---- layout ----

class UiLayoutTest : public UiTest {
 protected:
  // A vertical group 800 wide, top-anchored, with a fitter on its height, holding three rows.
  void Build() {
    Canvas* canvas = MakeCanvas();
    // The height of 10 is only a placeholder that the fitter replaces. Anchor and pivot are at the
    // top, so the group grows downwards and its top edge stays put.
    group = MakeRect(canvas->transform(), "Group", {0, -100}, {800, 10}, {0.5f, 1}, {0.5f, 1}, {0.5f, 1});
    auto* vlg = group->gameObject()->AddComponent<VerticalLayoutGroup>();
    // The order is left, right, top, bottom: rows start 20 below the top and 30 is left under the
    // last one.
    vlg->padding = {10, 10, 20, 30};
    vlg->spacing = 5;
    vlg->childControlHeight = false;  // rows keep their own heights (the credits button)
    vlg->childForceExpandHeight = false;
    auto* fit = group->gameObject()->AddComponent<ContentSizeFitter>();
    fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 3; ++i) rows[i] = MakeRect(group->transform(), "Row" + std::to_string(i), {0, 0}, {800, 100});
  }
  // Top of a row, measured down from the group's top edge.
  float TopOffset(RectTransform* rt) {
    Vec3 g[4], r[4];
    group->GetWorldCorners(g);
    rt->GetWorldCorners(r);
    return g[1].y - r[1].y;
  }
  // Filled by Build, which each test using these pointers or TopOffset has to call first.
  RectTransform* group = nullptr;
  RectTransform* rows[3] = {};
};

TEST_F(UiLayoutTest, VerticalGroupStacksRowsAndFitterSizesTheGroup) {
  Build();
  harness().Step(1);
  EXPECT_NEAR(TopOffset(rows[0]), 20, 1e-3f);
  EXPECT_NEAR(TopOffset(rows[1]), 20 + 100 + 5, 1e-3f);
  // Each earlier row takes 100 plus 5 of spacing, so the tops are at 20, 125 and 230.
  EXPECT_NEAR(TopOffset(rows[2]), 20 + 2 * 105, 1e-3f);
  // The sum is 360. Spacing is counted between rows only, hence two gaps for three rows.
  EXPECT_NEAR(group->rect().height, 20 + 3 * 100 + 2 * 5 + 30, 1e-3f);
  // Width is controlled: rows fill the group minus the horizontal padding.
  EXPECT_NEAR(rows[0]->rect().width, 780, 1e-3f);
}

TEST_F(UiLayoutTest, ForcedRebuildAfterASizeChangeMovesLaterRowsAtOnce) {
  Build();
  harness().Step(1);
  // The credits button unfolds: 800 x 100 -> 800 x 300, then re-lays out its group.
  rows[0]->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 300);
  // Without this call the new height would be laid out only by a later frame; here the positions
  // are read straight away.
  LayoutRebuilder::ForceRebuildLayoutImmediate(group);
  EXPECT_NEAR(TopOffset(rows[1]), 20 + 300 + 5, 1e-3f);
  // 560 in all: the unfolded row, two rows of 100, two gaps and the padding.
  EXPECT_NEAR(group->rect().height, 20 + 300 + 200 + 10 + 30, 1e-3f);
  // Folding again restores the first layout.
  rows[0]->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 100);
  // Runs the group's vertical passes by hand. The calculation has to come first because the
  // placement uses the sizes it gathers.
  group->GetComponent<VerticalLayoutGroup>()->CalculateLayoutInputVertical();
  group->GetComponent<VerticalLayoutGroup>()->SetLayoutVertical();
  EXPECT_NEAR(TopOffset(rows[1]), 125, 1e-3f);
}

TEST_F(UiLayoutTest, SizeChangeIsLaidOutByTheNextFrameWithoutARebuildCall) {
  Build();
  harness().Step(1);
  rows[1]->SetSizeDelta({800, 250});
  harness().Step(1);
  // The third row's top is at 380, after the first row, the enlarged second row and two gaps.
  EXPECT_NEAR(TopOffset(rows[2]), 20 + 100 + 5 + 250 + 5, 1e-3f);
  EXPECT_NEAR(group->rect().height, 20 + 450 + 10 + 30, 1e-3f);
}

TEST_F(UiLayoutTest, InactiveAndIgnoringChildrenTakeNoRoom) {
  Build();
  rows[0]->gameObject()->SetActive(false);
  auto* le = rows[1]->gameObject()->AddComponent<LayoutElement>();
  // The row stays active and keeps its rect, but the group neither places it nor counts it.
  le->ignoreLayout_ = true;
  harness().Step(1);
  EXPECT_NEAR(TopOffset(rows[2]), 20, 1e-3f);
  // One row is left, so there is no spacing: 20 + 100 + 30 = 150.
  EXPECT_NEAR(group->rect().height, 20 + 100 + 30, 1e-3f);
}

TEST_F(UiLayoutTest, ControlledHeightsFollowPreferredAndFlexibleSizes) {
  Canvas* canvas = MakeCanvas();
  RectTransform* g = MakeRect(canvas->transform(), "G", {0, 0}, {200, 400});
  auto* vlg = g->gameObject()->AddComponent<VerticalLayoutGroup>();
  // With forced expansion off, spare height goes only to children that ask for it through a
  // flexible size.
  vlg->childForceExpandHeight = false;
  RectTransform* a = MakeRect(g->transform(), "A", {0, 0}, {10, 10});
  RectTransform* b = MakeRect(g->transform(), "B", {0, 0}, {10, 10});
  auto* la = a->gameObject()->AddComponent<LayoutElement>();
  la->preferredHeight_ = 100;
  auto* lb = b->gameObject()->AddComponent<LayoutElement>();
  lb->preferredHeight_ = 50;
  lb->flexibleHeight_ = 1;  // takes the 250 left over
  LayoutRebuilder::ForceRebuildLayoutImmediate(g);
  EXPECT_NEAR(a->rect().height, 100, 1e-3f);
  // The group is 400 high and the preferred heights add up to 150. B is the only flexible child,
  // so it gets 50 + 250 = 300.
  EXPECT_NEAR(b->rect().height, 300, 1e-3f);
}

TEST_F(UiLayoutTest, FitterFollowsTextPreferredSize) {
  Canvas* canvas = MakeCanvas();
  RectTransform* rt = MakeRect(canvas->transform(), "Label", {0, 0}, {10, 10});
  auto* t = rt->gameObject()->AddComponent<Text>();
  t->SetFontSize(40);
  t->SetText("Hello");
  auto* fit = rt->gameObject()->AddComponent<ContentSizeFitter>();
  fit->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
  fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  // The fitter sits on the label itself, so the rebuild starts at that rect and needs no layout
  // group above it.
  LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
  float w1 = rt->rect().width;
  EXPECT_NEAR(w1, t->preferredWidth(), 1e-3f);
  // Guards against a width that matches only because both sides are still tiny or zero.
  EXPECT_GT(w1, 40.f);
  EXPECT_NEAR(rt->rect().height, t->resolvedFont()->LineHeight(40), 1e-3f);
  t->SetText("Hello, world");
  LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
  // The text grows from 5 to 12 characters. The factor 1.8 leaves room for glyphs of different
  // widths while still ruling out a stale size.
  EXPECT_GT(rt->rect().width, w1 * 1.8f);
}

}  // namespace
}  // namespace uitest
