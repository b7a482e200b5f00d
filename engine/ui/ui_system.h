// The UI system of one world: keeps the canvases, updates them (scaler, rect placement,
// layout, drawing order) and draws them in one batched pass.
//
// Decisions:
// - A WorldService created by the first canvas. It updates every canvas in a Phase::Input hook
//   before the event system runs (order -100) and again right before drawing. Rect setters
//   place their subtree at once, so the update places a whole canvas again only when the
//   world's structure changed since its last placement (objects made, destroyed, re-parented).
// - Drawing is a render overlay (order 0; stand-in ad and dialog overlays use higher orders):
//   the service attaches itself to the world's RenderSystem as soon as one exists. Draw() can
//   also be called directly with any bound framebuffer (tests, screenshots).
// - One vertex buffer per frame for all canvases; a draw call per texture run. Root canvases
//   in (sorting order, enable order), graphics in hierarchy pre-order; a graphic joins an
//   earlier run of its texture when nothing drawn since overlaps it on screen, so lists of
//   sprite + label rows draw in a few calls instead of two per row.
// - The screen size is the override (tests, headless tools), else the platform's drawable
//   size, else the size of the last draw target, else the 1080 x 1920 reference.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/overlay.h"

namespace engine {

class Canvas;
class Graphic;

class UiSystem : public WorldService {
 public:
  explicit UiSystem(World& world);
  ~UiSystem() override;

  void Register(Canvas* c);
  void Unregister(Canvas* c);
  // Removes a graphic from every canvas's drawing list (it is being disabled).
  void Forget(Graphic* g);
  // Root and nested canvases currently enabled, in enable order.
  const std::vector<Canvas*>& canvases() const { return canvases_; }

  IVec2 screenSize() const;

  // Scaler, placement, layout and drawing order of every canvas.
  void UpdateCanvases();
  // Draws every enabled root canvas into the bound target (needs a current GL context).
  void Draw(const FrameTarget& target);

  // Statistics of the last Draw.
  int lastDrawCalls() const { return drawCalls_; }
  int lastVertexCount() const { return vertexCount_; }

 private:
  void UpdateCanvas(Canvas* c, IVec2 screen);
  void AttachOverlay();
  struct Gl;

  World& world_;
  std::vector<Canvas*> canvases_;
  // The size being drawn into while Draw lays out, so canvases scale to it and not the window.
  IVec2 override_{0, 0};
  IVec2 lastTarget_{0, 0};
  int inputHook_ = 0, renderHook_ = 0;
  int overlayId_ = -1;
  int enableCounter_ = 0;
  int drawCalls_ = 0, vertexCount_ = 0;
  std::unique_ptr<Gl> gl_;
};

}  // namespace engine
