/*
 * Fits a rectangle to the display's safe area and applies a fade value to whichever component can
 * show it. The fit is polled each frame but touches the layout only on a change; the fade acts
 * when its value is set.
 */
#include "game/ui/hud_widgets.h"

#include <algorithm>

#include "engine/assets/archive.h"
#include "engine/platform/platform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

// Returns min x, min y, max x, max y as screen fractions: y 100 and height 1800 on a 1000x2000
// screen give 0.05 and 0.95. Empty sizes give the full screen, which also avoids dividing by zero.
engine::Vec4 HudSafeArea::Anchors(float x, float y, float w, float h, engine::IVec2 screen) {
  if (screen.x <= 0 || screen.y <= 0 || w <= 0 || h <= 0) return {0, 0, 1, 1};
  const float sw = static_cast<float>(screen.x), sh = static_cast<float>(screen.y);
  return {std::clamp(x / sw, 0.f, 1.f), std::clamp(y / sh, 0.f, 1.f), std::clamp((x + w) / sw, 0.f, 1.f),
          std::clamp((y + h) / sh, 0.f, 1.f)};
}

void HudSafeArea::Apply() {
  engine::Platform* p = engine::Platform::Current();
  engine::Vec4 a{0, 0, 1, 1};
  if (p) {
    engine::SafeArea s = p->safeArea();
    a = Anchors(s.x, s.y, s.width, s.height, p->screenSize());
  }
  if (a == applied_) return;
  applied_ = a;
  engine::RectTransform* rt = engine::EnsureRectTransform(gameObject());
  rt->SetAnchors({a.x, a.y}, {a.z, a.w});
  // Zero offsets make the edges coincide with the anchors.
  rt->SetOffsetMin({0, 0});
  rt->SetOffsetMax({0, 0});
}

void HudSafeArea::OnEnable() { Apply(); }
void HudSafeArea::Update() { Apply(); }

bool HudFade::SetAnimatedFloat(std::string_view name, float value) {
  if (name != "alpha") return false;
  SetAlpha(value);
  return true;
}

// A canvas group takes precedence; otherwise only the graphic's alpha changes and its colour
// stays.
void HudFade::SetAlpha(float a) {
  alpha = std::clamp(a, 0.f, 1.f);
  if (auto* g = GetComponent<engine::CanvasGroup>()) {
    g->alpha = alpha;
  } else if (auto* gr = GetComponent<engine::Graphic>()) {
    engine::Color c = gr->color();
    c.a = alpha;
    gr->SetColor(c);
  }
}

void HudFade::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("alpha", alpha);
}
