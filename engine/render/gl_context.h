// The one OpenGL 3.3 core context of the process, shared by the renderer and the UI toolkit.
//
// Decisions:
// - One context per process, created on the platform's SDL window (Platform::nativeWindow()).
//   With no window (headless runs, tests) it is made on a hidden offscreen SDL window, which
//   works with SDL_VIDEODRIVER=offscreen and Mesa llvmpipe without an X server; everything is
//   then drawn into framebuffer objects, never into the default framebuffer.
// - Init is idempotent: the first caller decides the window; later calls only report readiness.
//   The context holds its own reference on SDL's video subsystem, so a platform shutting SDL
//   video down does not take a hidden-window context with it.
// - Shutdown destroys the context; GL objects made under it are then dead (every holder checks
//   the context generation and remakes them under the next context).
// - GL entry points come from epoxy, which resolves them per context (GLX or EGL) on its own.
#pragma once

namespace engine {

class GlContext {
 public:
  // GL 3.3 core on the given SDL_Window* (from Platform::nativeWindow()), or on a hidden
  // offscreen SDL window when null. Returns false (and logs why) when no context can be made.
  static bool Init(void* sdlWindow);
  static bool ready();
  static void MakeCurrent();
  static void Shutdown();

  // The SDL_Window* the context lives on (the platform's, or the hidden one); null before Init.
  static void* window();
  // True when the context was made on the hidden window: there is no visible default framebuffer.
  static bool offscreen();
  // Drawable size of the window the context is on, in pixels.
  static void drawableSize(int& w, int& h);
};

}  // namespace engine
