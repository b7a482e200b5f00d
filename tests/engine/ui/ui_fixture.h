// Shared set-up for the UI tests: a harness world with a screen of a chosen size, a root
// canvas scaled against the 1080 x 1920 reference, and builders for rect children.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/assets/resources.h"
#include "engine/core/paths.h"
#include "engine/testing/harness.h"
#include "engine/ui/ui.h"

namespace uitest {

using namespace engine;

inline engine::testing::HarnessOptions Screen(int w, int h) {
  engine::testing::HarnessOptions o;
  o.screenSize = {w, h};
  return o;
}

class UiTest : public ::testing::Test {
 protected:
  explicit UiTest(IVec2 screen = {1080, 1920}) : h_(Screen(screen.x, screen.y)) {
    Paths::SetContent(GUMLAB_CONTENT);
    RegisterUiComponents();
  }

  World& world() { return h_.world(); }
  engine::testing::Harness& harness() { return h_; }

  Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0, float match = 0.f) {
    GameObject* go = world().CreateObject(name);
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    auto* s = go->AddComponent<CanvasScaler>();
    s->matchWidthOrHeight = match;
    go->AddComponent<GraphicRaycaster>();
    world().Service<UiSystem>().UpdateCanvases();
    return c;
  }

  // A child rect; anchors default to the centre.
  RectTransform* MakeRect(Transform* parent, const std::string& name, Vec2 pos, Vec2 size,
                          Vec2 anchorMin = {0.5f, 0.5f}, Vec2 anchorMax = {0.5f, 0.5f}, Vec2 pivot = {0.5f, 0.5f}) {
    GameObject* go = world().CreateObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
  }

  // Pointer input at a pixel position for the next frame.
  void Down(Vec2 px, int id = 0) { h_.Down(Fraction(px), id, id != 0); }
  void Move(Vec2 px, int id = 0) { h_.Move(Fraction(px), id); }
  void Up(Vec2 px, int id = 0) { h_.Up(Fraction(px), id); }
  Vec2 Fraction(Vec2 px) {
    IVec2 s = h_.platform().screenSize();
    return {px.x / s.x, px.y / s.y};
  }
  // Screen-pixel centre of a rect.
  static Vec2 Centre(RectTransform* rt) {
    Vec3 c[4];
    rt->GetWorldCorners(c);
    return {(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
  }

  engine::testing::Harness h_;
};

}  // namespace uitest
