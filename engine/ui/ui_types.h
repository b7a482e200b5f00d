// Small value types shared by the UI toolkit: rectangles, anchors, offsets and UI events.
//
// Decisions:
// - UiEvent<A...> is the engine's Signal under the names widget code uses; a listener removed
//   while the event runs is not called, one added is first called by the next event, and a
//   listener may destroy the sender.
// - Listeners are code-only: scene wiring of buttons is done by the game's components in code,
//   which keeps templates free of method names.
#pragma once

#include <cstddef>
#include <utility>

#include "engine/core/math.h"
#include "engine/core/signal.h"

namespace engine {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  Rect() = default;
  Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  // Min edges inclusive, max edges exclusive (a point on the shared edge of two tiles hits one).
  bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  bool operator==(const Rect&) const = default;
};

// Nine anchor points; the integer order (row-major from the top) is what content and layout
// alignment maths use.
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
  template <class Ar>
  void Serialize(Ar& ar) {
    ar.Field("left", left);
    ar.Field("right", right);
    ar.Field("top", top);
    ar.Field("bottom", bottom);
  }
};

template <class... A>
class UiEvent : public Signal<A...> {
 public:
  using Fn = typename Signal<A...>::Fn;

  ListenerId AddListener(Fn f) { return this->Add(std::move(f)); }
  void RemoveListener(ListenerId id) { this->Remove(id); }
  void RemoveAllListeners() { this->Clear(); }
  size_t listenerCount() const { return static_cast<size_t>(this->Count()); }
};

}  // namespace engine
