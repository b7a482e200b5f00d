/*
 * Works out how canvases are scaled, sorted and grouped, and leaves layout to UiSystem, with which
 * a canvas registers while enabled. CanvasScaler turns the screen size into a scale factor and
 * stores it on the root canvas beside it. Nested canvases look up the hierarchy for their root to
 * get a sorting order. GroupStateOf and UiScreenMatrix make similar upward walks, to combine group
 * effects and to map an object's local space to screen pixels.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/assets/archive.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

// ---- Canvas ----

void Canvas::SetScaleFactor(float s) {
  // Written as !(s > 0) so that NaN is caught along with zero and negatives; the root canvas's
  // rect is the screen size divided by this factor.
  if (!(s > 0)) s = 1;
  scaleFactor_ = s;
}

bool Canvas::isRootCanvas() const {
  GameObject* p = gameObject()->parentObject();
  return !p || !p->GetComponentInParent<Canvas>(true);
}

Canvas* Canvas::rootCanvas() const {
  Canvas* root = const_cast<Canvas*>(this);
  // There is no stop at the first match: the last canvas found on the way up is the outermost.
  // With none above, the canvas is its own root.
  for (GameObject* g = gameObject()->parentObject(); g; g = g->parentObject())
    if (auto* c = g->GetComponent<Canvas>()) root = c;
  return root;
}

RectTransform* Canvas::rectTransform() const { return EnsureRectTransform(gameObject()); }

int Canvas::effectiveSortingOrder() const {
  if (isRootCanvas() || overrideSorting) return sortingOrder;
  return rootCanvas()->sortingOrder;
}

void Canvas::Awake() { EnsureRectTransform(gameObject()); }

void Canvas::OnEnable() {
  if (renderMode != RenderMode::ScreenSpaceOverlay) {
    static bool warned = false;
    if (!warned) Log::Warning("UI: camera and world canvases are drawn as screen overlays");
    warned = true;
  }
  system_ = &world()->Service<UiSystem>();
  system_->Register(this);
}

void Canvas::OnDisable() {
  if (system_) system_->Unregister(this);
  system_ = nullptr;
  // These are raw pointers, so a disabled canvas must not keep a list that may outlive the
  // graphics in it.
  graphics_.clear();
}

void Canvas::OnDestroy() {
  if (system_) system_->Unregister(this);
  system_ = nullptr;
}

void Canvas::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.EnumField("renderMode", renderMode, {"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"});
  ar.Field("sortingOrder", sortingOrder);
  ar.Field("overrideSorting", overrideSorting);
  ar.Field("pixelPerfect", pixelPerfect);
}

// ---- CanvasScaler ----

float CanvasScaler::ComputeScale(IVec2 screen) const {
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
      return scaleFactor;
    case ScaleMode::ConstantPhysicalSize: {
      float dpi = 0;
      if (auto* p = Platform::Current()) dpi = p->dpi();
      // A screen dpi of 192 with defaultSpriteDPI 96 gives 2; an unknown dpi of 0 uses the
      // fallback.
      if (!(dpi > 0)) dpi = fallbackScreenDPI;
      return dpi / (defaultSpriteDPI > 0 ? defaultSpriteDPI : 96.f);
    }
    case ScaleMode::ScaleWithScreenSize:
      break;
  }
  // Guards the divisions below and log2, which is minus infinity at 0.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  float sx = screen.x / referenceResolution.x, sy = screen.y / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(sx, sy);
    case ScreenMatchMode::Shrink:
      return std::max(sx, sy);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // Interpolating in log space keeps the match symmetric: half-way between a 2x wider and a
  // 2x taller screen is 1, not 1.25.
  float w = std::clamp(matchWidthOrHeight, 0.f, 1.f);
  // w = 0 yields sx and w = 1 yields sy. With sx = 1, sy = 4 and w = 0.5 the logs are 0 and 2, so
  // the result is 2^1 = 2.
  float lw = std::log2(sx), lh = std::log2(sy);
  return std::pow(2.f, lw + (lh - lw) * w);
}

void CanvasScaler::Handle(IVec2 screen) {
  auto* c = GetComponent<Canvas>();
  if (!c || !c->isRootCanvas()) return;
  c->SetScaleFactor(ComputeScale(screen));
  c->SetReferencePixelsPerUnit(referencePixelsPerUnit);
}

void CanvasScaler::OnEnable() {
  if (auto* s = world()->FindService<UiSystem>()) s->UpdateCanvases();
}

void CanvasScaler::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.EnumField("uiScaleMode", uiScaleMode, {"ConstantPixelSize", "ScaleWithScreenSize", "ConstantPhysicalSize"});
  ar.Field("referenceResolution", referenceResolution);
  ar.EnumField("screenMatchMode", screenMatchMode, {"MatchWidthOrHeight", "Expand", "Shrink"});
  ar.Field("matchWidthOrHeight", matchWidthOrHeight);
  ar.Field("scaleFactor", scaleFactor);
  ar.Field("referencePixelsPerUnit", referencePixelsPerUnit);
  ar.Field("fallbackScreenDPI", fallbackScreenDPI);
  ar.Field("defaultSpriteDPI", defaultSpriteDPI);
}

// ---- CanvasGroup ----

void CanvasGroup::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("alpha", alpha);
  ar.Field("interactable", interactable);
  ar.Field("blocksRaycasts", blocksRaycasts);
  ar.Field("ignoreParentGroups", ignoreParentGroups);
}

GroupState GroupStateOf(const GameObject* go) {
  GroupState s;
  for (const GameObject* g = go; g; g = g->parentObject()) {
    bool stop = false;
    for (auto& c : g->components()) {
      auto* cg = dynamic_cast<CanvasGroup*>(c.get());
      if (!cg || !cg->enabled()) continue;
      s.alpha *= cg->alpha;
      s.interactable = s.interactable && cg->interactable;
      s.blocksRaycasts = s.blocksRaycasts && cg->blocksRaycasts;
      // Only noted here, so that other groups on the same object still count before the walk ends.
      if (cg->ignoreParentGroups) stop = true;
    }
    if (stop) break;
    // Groups do not reach across the root canvas.
    if (auto* cv = g->GetComponent<Canvas>(); cv && cv->isRootCanvas()) break;
  }
  return s;
}

Mat4 UiScreenMatrix(const Transform* t) {
  const Mat4& world = t->localToWorldMatrix();
  // Find the root canvas; if it has parents of its own, undo their placement.
  Canvas* root = nullptr;
  for (GameObject* g = t->gameObject(); g; g = g->parentObject())
    if (auto* c = g->GetComponent<Canvas>()) root = c;
  if (!root || !root->transform()->parent()) return world;
  Transform* rt = root->transform();
  // inverse(root world) * world is the object's placement relative to the canvas, and canvasLocal
  // puts back the canvas's own placement without its parents. With unit scales, a parent at x =
  // 100, the canvas at local x = 270 and a child at 10, world x is 380 and the result 280.
  Mat4 canvasLocal = TRS(rt->localPosition(), rt->localRotation(), rt->localScale());
  return canvasLocal * glm::inverse(rt->localToWorldMatrix()) * world;
}

}  // namespace engine
