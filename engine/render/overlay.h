// What an overlay (a UI canvas, a developer HUD, an ad stand-in) draws into.
//
// Overlays run after every camera and post effect, in ascending order, into the full
// window-resolution target: that is, after the scene has been resolved and scaled up from the
// render size, so UI stays sharp whatever the quality tier's render scale is.
// The framebuffer is bound and the viewport set to (0, 0, size) when draw is called; depth
// testing is off and premultiplied-free alpha blending (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) is on.
// Screen pixels, origin bottom-left, as everywhere in the engine.
#pragma once

#include <functional>

#include "engine/core/math.h"

namespace engine {

struct FrameTarget {
  unsigned fbo = 0;  // GL framebuffer name (0 only when drawing straight to a visible window)
  IVec2 size{0, 0};  // pixels
};

using OverlayFn = std::function<void(const FrameTarget&)>;

}  // namespace engine
