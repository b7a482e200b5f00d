// GL context creation on SDL. See gl_context.h for the decisions.
#include "engine/render/gl_context.h"

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/render/internal/gl.h"

namespace engine {
namespace {

// The one context and what must be undone for it. The own flags record which resources Init
// acquired; generation outlives Shutdown, so object ids from an earlier context can be told apart.
struct State {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool ownWindow = false;
  bool ownVideo = false;
  uint32_t generation = 0;
};
State& S() {
  static State s;
  return s;
}

}  // namespace

namespace gl {
uint32_t Generation() { return S().generation; }

// Deletes only when the id belongs to the live context. A texture made in generation 1 must not be
// deleted in generation 2, where the same number may name another object. The id is zeroed in
// every case, which makes a second call harmless.
#define GUMLAB_GL_DELETE(fn, glfn)                                       \
  void fn(GLuint& id, uint32_t gen) {                                    \
    if (id && GlContext::ready() && gen == S().generation) glfn(1, &id); \
    id = 0;                                                              \
  }
GUMLAB_GL_DELETE(DeleteBuffer, glDeleteBuffers)
GUMLAB_GL_DELETE(DeleteVertexArray, glDeleteVertexArrays)
GUMLAB_GL_DELETE(DeleteTexture, glDeleteTextures)
GUMLAB_GL_DELETE(DeleteFramebuffer, glDeleteFramebuffers)
GUMLAB_GL_DELETE(DeleteRenderbuffer, glDeleteRenderbuffers)
#undef GUMLAB_GL_DELETE
void DeleteProgram(GLuint& id, uint32_t gen) {
  // Written out because glDeleteProgram takes the id itself, not a count and an array as the macro
  // passes.
  if (id && GlContext::ready() && gen == S().generation) glDeleteProgram(id);
  id = 0;
}

bool CheckError(const char* where) {
  if (!GlContext::ready()) return false;
  bool any = false;
  // GL can hold several error flags at once, so this reads until none is left; otherwise an old
  // error would be blamed on a later caller.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    Log::Errorf("GL error 0x{:04x} in {}", unsigned(e), where);
    any = true;
  }
  return any;
}
}  // namespace gl

bool GlContext::Init(void* sdlWindow) {
  State& s = S();
  // A second call keeps the existing context and ignores the window it is given.
  if (s.context) return true;
  // Our own reference on SDL video (it is counted): the platform quitting its share must not
  // take the hidden window and the context down with it.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Errorf("GL: cannot start SDL video: {}", SDL_GetError());
    return false;
  }
  s.ownVideo = true;
  // SDL reads these attributes when it creates a window or a context, so they come before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The scene never draws into the default framebuffer (only a blit does), so it needs no depth.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_Window* w = static_cast<SDL_Window*>(sdlWindow);
  if (!w) {
    w = SDL_CreateWindow("gumlab-offscreen", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!w) {
      Log::Errorf("GL: cannot create the offscreen window: {}", SDL_GetError());
      if (s.ownVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO), s.ownVideo = false;
      return false;
    }
    s.ownWindow = true;
  }
  SDL_GLContext ctx = SDL_GL_CreateContext(w);
  if (!ctx) {
    Log::Errorf("GL: cannot create a 3.3 core context: {}", SDL_GetError());
    // Undoes only what this call acquired, window before video; a window passed in is left to its
    // owner.
    if (s.ownWindow) SDL_DestroyWindow(w), s.ownWindow = false;
    if (s.ownVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO), s.ownVideo = false;
    return false;
  }
  s.window = w;
  s.context = ctx;
  // The first context is generation 1, so ids recorded with 0 do not match it.
  s.generation++;
  SDL_GL_MakeCurrent(w, ctx);
  // Vsync only matters for a visible window; frame pacing is the platform's business.
  if (!s.ownWindow) SDL_GL_SetSwapInterval(1);
  Log::Infof("GL: {} / {} / {}", reinterpret_cast<const char*>(glGetString(GL_VENDOR)),
             reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
             reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  return true;
}

bool GlContext::ready() { return S().context != nullptr; }

void GlContext::MakeCurrent() {
  State& s = S();
  if (s.context) SDL_GL_MakeCurrent(s.window, s.context);
}

void GlContext::Shutdown() {
  State& s = S();
  if (!s.context) return;
  // The context is detached and deleted before its window goes, and video is released last because
  // both depend on it.
  SDL_GL_MakeCurrent(s.window, nullptr);
  SDL_GL_DeleteContext(s.context);
  s.context = nullptr;
  if (s.ownWindow) SDL_DestroyWindow(s.window);
  s.window = nullptr;
  s.ownWindow = false;
  if (s.ownVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  s.ownVideo = false;
}

void* GlContext::window() { return S().window; }
bool GlContext::offscreen() { return S().ownWindow; }
void GlContext::drawableSize(int& w, int& h) {
  // Both sizes stay 0 before Init and after Shutdown.
  w = h = 0;
  if (S().window) SDL_GL_GetDrawableSize(S().window, &w, &h);
}

}  // namespace engine
