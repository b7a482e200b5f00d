// Canvases, the reference-resolution scaler and canvas groups.
//
// Decisions:
// - Every canvas is a screen-space overlay: drawn after the 3D scene in the window's pixels.
//   Camera and world render modes are accepted from content and drawn the same way (the game's
//   canvases are all full-screen HUDs), with one warning.
// - A root canvas covers the screen: its rect is screen size / scale factor, its Transform is
//   placed at the screen centre with the scale factor as local scale. A canvas below another
//   canvas is part of its parent's tree: its enabled flag hides its subtree; it is drawn in
//   hierarchy order unless overrideSorting gives it its own sorting order.
// - Root canvases draw by sorting order, then by the order they were enabled (renderOrder).
// - The scaler (CanvasScaler) runs whenever the canvas is updated (each frame before input
//   and before drawing, and when it is enabled), so a window resize or a changed reference
//   takes effect in the same frame.
// - CanvasGroup alpha multiplies down the tree (ignoreParentGroups stops it); interactable
//   and blocksRaycasts are "and"-ed the same way.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "engine/ui/ui_types.h"

namespace engine {

class Graphic;
class RectTransform;
class UiSystem;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas final : public Behaviour {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  bool overrideSorting = false;
  bool pixelPerfect = false;

  float scaleFactor() const { return scaleFactor_; }
  // Set by the CanvasScaler; code may set it on a canvas without a scaler.
  void SetScaleFactor(float s);
  float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
  void SetReferencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v; }

  bool isRootCanvas() const;
  Canvas* rootCanvas() const;
  // Position of this root canvas in the drawing order (valid after an update).
  int renderOrder() const { return renderOrder_; }
  RectTransform* rectTransform() const;
  // Sorting order that decides drawing and raycast priority (the root's unless overridden).
  int effectiveSortingOrder() const;

  // Graphics drawn by this canvas last update, in drawing order (nested canvases without
  // overrideSorting included). Graphic::depth() is the index in this list.
  const std::vector<Graphic*>& graphics() const { return graphics_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "Canvas"; }

 private:
  friend class UiSystem;
  float scaleFactor_ = 1.f;
  float referencePixelsPerUnit_ = 100.f;
  int renderOrder_ = 0;
  int enableSerial_ = 0;
  uint64_t placedAtStructure_ = 0;  // the world's structure version at the last full placement
  std::vector<Graphic*> graphics_;
  UiSystem* system_ = nullptr;
};

class CanvasScaler final : public Behaviour {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1080, 1920};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0.f;  // 0 = width, 1 = height
  float scaleFactor = 1.f;         // ConstantPixelSize
  float referencePixelsPerUnit = 100.f;
  float fallbackScreenDPI = 96.f;
  float defaultSpriteDPI = 96.f;

  // The scale factor for a screen of this size (pixels).
  float ComputeScale(IVec2 screen) const;
  void Handle(IVec2 screen);

  void OnEnable() override;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "CanvasScaler"; }
};

class CanvasGroup final : public Behaviour {
 public:
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "CanvasGroup"; }
};

// Effects of the canvas groups above (and on) an object, up to its canvas.
struct GroupState {
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
};
GroupState GroupStateOf(const GameObject* go);

// Matrix from a UI object's local space to screen pixels (origin bottom-left): the Transform's
// world matrix, corrected for a root canvas whose own parents are not at the origin.
Mat4 UiScreenMatrix(const Transform* t);

}  // namespace engine
