/*
 * Lays out the canvases and draws them over the rendered frame in as few draw calls as the
 * stacking order allows. UpdateCanvases runs in the Input phase and again inside Draw; it sizes
 * each root canvas to the screen, runs layout and fills the graphics lists in drawing order. Draw
 * then moves the vertices of those lists to screen pixels on the CPU, gathers them into runs by
 * texture and uploads one shared vertex and index buffer. Canvases and graphics are held as raw
 * pointers, so they have to be removed through Unregister and Forget before they go away.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/render/gl_context.h"
#include "engine/render/internal/gl.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

// Positions arrive in pixels with the origin at the bottom left; on a screen 1080 wide, x = 540
// maps to 0 in clip space.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = texture(uTex, vUv) * vColor; }
)";

// Has to stay in step with the attribute pointers set in Gl::Ensure, which take their offsets and
// stride from this struct.
struct GpuVertex {
  float x, y, u, v;
  uint8_t r, g, b, a;
};

// Tints above 1 saturate instead of wrapping round; 0.5 gives 128.
uint8_t ToByte(float f) { return uint8_t(std::lround(std::clamp(f, 0.f, 1.f) * 255.f)); }

// A failed compile is only logged here; the link step in Ensure then fails and returns false.
GLuint Compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Errorf("UI shader: {}", log);
  }
  return s;
}

}  // namespace

// Holds the GL objects together with gen, the context generation they were created in. verts and
// indices live here so their capacity is reused from frame to frame.
struct UiSystem::Gl {
  uint32_t gen = 0;
  GLuint program = 0, vao = 0, vbo = 0, ibo = 0, white = 0;
  GLint uScreen = -1, uTex = -1;
  std::vector<GpuVertex> verts;
  std::vector<uint32_t> indices;

  ~Gl() { Release(); }
  void Release() {
    gl::DeleteProgram(program, gen);
    gl::DeleteVertexArray(vao, gen);
    gl::DeleteBuffer(vbo, gen);
    gl::DeleteBuffer(ibo, gen);
    gl::DeleteTexture(white, gen);
  }
  bool Ensure() {
    if (program && gen == gl::Generation()) return true;
    if (program) {  // context was remade: the old names are gone
      // The names are zeroed, not deleted: in the new context the same numbers may already belong
      // to other objects.
      program = vao = vbo = ibo = white = 0;
    }
    gen = gl::Generation();
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The shaders are still attached, so GL only flags them and frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      Log::Error("UI shader: link failed");
      return false;
    }
    uScreen = glGetUniformLocation(program, "uScreen");
    uTex = glGetUniformLocation(program, "uTex");
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The index buffer binding and the attribute pointers are recorded in the vertex array, so it
    // must be bound first.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), (void*)offsetof(GpuVertex, x));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), (void*)offsetof(GpuVertex, u));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex), (void*)offsetof(GpuVertex, r));
    glBindVertexArray(0);
    // Bound for parts without a texture: sampling white leaves the vertex colour unchanged, so one
    // shader serves both cases.
    uint8_t px[4] = {255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
  }
};

UiSystem::UiSystem(World& world) : world_(world), gl_(std::make_unique<Gl>()) {
  inputHook_ = world.AddHook(Phase::Input, -100, [this] { UpdateCanvases(); });
  // Attach to the renderer as soon as the world has one (it may be made after the UI).
  renderHook_ = world.AddHook(Phase::Render, -1000000, [this] { AttachOverlay(); });
  AttachOverlay();
}

// The hooks and the overlay callback capture this, so they must go first. The render system is
// looked up again because it may already be gone.
UiSystem::~UiSystem() {
  world_.RemoveHook(inputHook_);
  world_.RemoveHook(renderHook_);
  if (overlayId_ >= 0)
    if (auto* rs = world_.FindService<RenderSystem>()) rs->RemoveOverlay(overlayId_);
  for (Canvas* c : canvases_) c->system_ = nullptr;
}

// A negative overlayId_ means not attached yet, so the call repeated from the Render hook costs
// nothing once it has succeeded.
void UiSystem::AttachOverlay() {
  if (overlayId_ >= 0) return;
  auto* rs = world_.FindService<RenderSystem>();
  if (!rs) return;
  overlayId_ = rs->AddOverlay(0, [this](const FrameTarget& t) { Draw(t); });
}

// Registering twice has no effect. The serial breaks ties between equal sorting orders, and a root
// canvas is laid out at once, without waiting for the next Input phase.
void UiSystem::Register(Canvas* c) {
  if (std::find(canvases_.begin(), canvases_.end(), c) != canvases_.end()) return;
  c->enableSerial_ = ++enableCounter_;
  canvases_.push_back(c);
  UpdateCanvas(c, screenSize());
}

void UiSystem::Unregister(Canvas* c) { std::erase(canvases_, c); }

// Searches every registered canvas, since a graphic may be listed by a nested canvas that
// overrides sorting and not by its root.
void UiSystem::Forget(Graphic* g) {
  for (Canvas* c : canvases_) std::erase(c->graphics_, g);
}

// The order of preference is the override Draw sets around its layout pass, the platform's screen,
// the last target drawn into, and a fixed portrait size.
IVec2 UiSystem::screenSize() const {
  if (override_.x > 0 && override_.y > 0) return override_;
  if (auto* p = Platform::Current()) {
    IVec2 s = p->screenSize();
    if (s.x > 0 && s.y > 0) return s;
  }
  if (lastTarget_.x > 0 && lastTarget_.y > 0) return lastTarget_;
  return {1080, 1920};
}

void UiSystem::UpdateCanvases() {
  IVec2 screen = screenSize();
  // Copy: layout code may enable or disable canvases.
  auto list = canvases_;
  // Sorting orders 0, 5, 0 with serials 1, 2, 3 give render orders 0, 2, 1.
  std::stable_sort(list.begin(), list.end(), [](Canvas* a, Canvas* b) {
    if (a->effectiveSortingOrder() != b->effectiveSortingOrder())
      return a->effectiveSortingOrder() < b->effectiveSortingOrder();
    return a->enableSerial_ < b->enableSerial_;
  });
  int order = 0;
  for (Canvas* c : list) {
    // Layout of an earlier canvas may have destroyed this one since the list was copied.
    if (!Alive(c)) continue;
    c->renderOrder_ = order++;
    if (c->isRootCanvas()) UpdateCanvas(c, screen);
  }
}

void UiSystem::UpdateCanvas(Canvas* c, IVec2 screen) {
  if (!c->isRootCanvas()) return;
  // The scaler has to run first, because it may change the scale factor read on the next line.
  if (auto* scaler = c->GetComponent<CanvasScaler>(); scaler && scaler->enabled()) scaler->Handle(screen);
  // On a 1080 x 1920 screen with s = 2 the canvas is 540 x 960 units, centred at (540, 960) and
  // scaled by 2, so it covers the screen exactly.
  float s = c->scaleFactor();
  RectTransform* rt = c->rectTransform();
  // The root canvas covers the screen: pivot at the centre of the screen, size in canvas units.
  Vec2 size{screen.x / s, screen.y / s};
  // Each setter places the subtree at once, so values are compared first and an unchanged canvas
  // skips that work.
  if (rt->anchorMin() != Vec2(0, 0) || rt->anchorMax() != Vec2(0, 0)) rt->SetAnchors({0, 0}, {0, 0});
  if (rt->pivot() != Vec2(0.5f, 0.5f)) rt->SetPivot({0.5f, 0.5f});
  Vec2 centre{screen.x * 0.5f, screen.y * 0.5f};
  if (rt->sizeDelta() != size) rt->SetSizeDelta(size);
  if (rt->anchoredPosition() != centre) rt->SetAnchoredPosition(centre);
  Vec3 sc = c->transform()->localScale();
  if (sc != Vec3(s, s, s)) c->transform()->SetLocalScale({s, s, s});
  if (c->transform()->localRotation() != QuatIdentity()) c->transform()->SetLocalRotation(QuatIdentity());
  // Setters place their own subtree at once. What they cannot see is an object made, destroyed,
  // re-parented or given a rect transform, so the whole canvas is placed again only after one.
  if (uint64_t now = world_.structureVersion(); c->placedAtStructure_ != now) {
    rt->SyncSubtree();
    c->placedAtStructure_ = now;
  }
  // Comes after the canvas has its size and before the graphics are collected, so the lists
  // reflect whatever layout has switched on or off.
  LayoutRebuilder::ForceRebuildLayoutImmediate(rt);

  // Drawing order: pre-order, skipping inactive objects and disabled nested canvases.
  // Nested canvases with overrideSorting collect their own graphics. Canvas-group alpha is
  // accumulated on the way down, so drawing needs no walk up the tree per graphic.
  std::vector<Graphic*> found;  // scratch, emptied before recursing
  std::function<void(GameObject*, Canvas*, float)> visit = [&](GameObject* g, Canvas* owner, float alpha) {
    if (!g->activeInHierarchy()) return;
    found.clear();
    for (auto& comp : g->components()) {
      Component* cp = comp.get();
      if (auto* gr = dynamic_cast<Graphic*>(cp)) {
        if (gr->isActiveAndEnabled()) found.push_back(gr);
      } else if (auto* cg = dynamic_cast<CanvasGroup*>(cp)) {
        // A group of 0.5 inside another of 0.5 gives 0.25, or 0.5 if the inner one ignores its
        // parents. alpha is passed by value, so siblings are not affected.
        if (cg->enabled()) alpha = cg->ignoreParentGroups ? cg->alpha : alpha * cg->alpha;
      } else if (auto* nested = dynamic_cast<Canvas*>(cp); nested && g != c->gameObject()) {
        if (!nested->enabled()) {
          // A disabled nested canvas hides its own object's graphics as well as everything below
          // it.
          found.clear();
          return;
        }
        if (nested->overrideSorting) {
          for (Graphic* old : nested->graphics_) old->depth_ = -1;
          nested->graphics_.clear();
          owner = nested;
        }
      }
    }
    // Graphics are listed only after all components have been seen, so a canvas or group on the
    // same object applies whatever the component order.
    for (Graphic* gr : found) {
      gr->depth_ = int(owner->graphics_.size());
      gr->groupAlpha_ = alpha;
      owner->graphics_.push_back(gr);
    }
    found.clear();
    // Children follow their parent in the list and are therefore drawn on top of it.
    for (Transform* ch : g->transform()->children()) visit(ch->gameObject(), owner, alpha);
  };
  // Depth -1 marks a graphic as unlisted; those still visible get a new depth during the visit.
  for (Graphic* g : c->graphics_) g->depth_ = -1;
  c->graphics_.clear();
  visit(c->gameObject(), c, 1.f);
}

void UiSystem::Draw(const FrameTarget& target) {
  drawCalls_ = 0;
  vertexCount_ = 0;
  if (target.size.x <= 0 || target.size.y <= 0 || !GlContext::ready()) return;
  lastTarget_ = target.size;
  // Lay out for the size actually drawn into.
  override_ = target.size;
  UpdateCanvases();
  // Cleared again so that the Input-phase layout goes back to the platform's screen size.
  override_ = {0, 0};
  if (!gl_->Ensure()) return;

  // Canvases to draw: enabled roots and overriding nested ones, by sorting order.
  std::vector<Canvas*> list;
  for (Canvas* c : canvases_) {
    if (!c->isActiveAndEnabled()) continue;
    // Nested canvases that do not override sorting are left out, as their graphics already sit in
    // an outer canvas's list.
    if (c->isRootCanvas() || c->overrideSorting) list.push_back(c);
  }
  std::stable_sort(list.begin(), list.end(), [](Canvas* a, Canvas* b) {
    if (a->effectiveSortingOrder() != b->effectiveSortingOrder())
      return a->effectiveSortingOrder() < b->effectiveSortingOrder();
    return a->renderOrder() < b->renderOrder();
  });

  // Batching: a part may join an earlier run of the same texture when nothing drawn in the
  // runs after that one overlaps it, so moving it earlier cannot change what is on top.
  // Runs keep a conservative screen box of everything they hold.
  struct Run {
    GLuint tex;
    Vec2 mn, mx;
    std::vector<uint32_t> indices;
  };
  std::vector<Run> runs;
  // Strict comparisons: boxes that merely share an edge do not overlap.
  auto overlaps = [](const Run& r, Vec2 mn, Vec2 mx) {
    return mn.x < r.mx.x && r.mn.x < mx.x && mn.y < r.mx.y && r.mn.y < mx.y;
  };
  auto& verts = gl_->verts;
  auto& idx = gl_->indices;
  verts.clear();
  idx.clear();
  for (Canvas* c : list) {
    // Screen correction of the root canvas (identity unless the canvas has parents).
    Canvas* root = c->rootCanvas();
    // With local matrix L and parent matrix P, L * inverse(P * L) equals inverse(P), which cancels
    // the ancestors and leaves pixel coordinates.
    Mat4 fix(1.f);
    if (Transform* rt = root->transform(); rt->parent())
      fix = TRS(rt->localPosition(), rt->localRotation(), rt->localScale()) * glm::inverse(rt->localToWorldMatrix());
    for (Graphic* g : c->graphics()) {
      if (!Alive(g)) continue;
      Color rc = g->rendererColor();
      float alpha = g->groupAlpha_ * rc.a;
      // Fully transparent graphics add no vertices, which includes the check graphic of a toggle
      // that is off.
      if (alpha <= 0) continue;
      Mat4 m = fix * g->transform()->localToWorldMatrix();
      for (const MeshPart& part : g->mesh()) {
        if (part.mesh.indices().empty()) continue;
        GLuint tex = part.texture ? part.texture->glName() : 0;
        if (!tex) tex = gl_->white;
        uint32_t base = uint32_t(verts.size());
        Vec2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
        for (const UiVertex& v : part.mesh.vertices()) {
          // Transforming here lets parts with different transforms share one draw call.
          Vec4 p = m * Vec4(v.position, 0, 1);
          mn = glm::min(mn, Vec2(p.x, p.y));
          mx = glm::max(mx, Vec2(p.x, p.y));
          verts.push_back({p.x, p.y, v.uv.x, v.uv.y, ToByte(v.color.r * rc.r), ToByte(v.color.g * rc.g),
                           ToByte(v.color.b * rc.b), ToByte(v.color.a * alpha)});
        }
        Run* target = nullptr;
        // Walks back from the newest run. With runs A (texture 1) and B (texture 2), a new part
        // with texture 1 joins A if it clears B's box; if it overlaps B it starts a third run, or
        // it would end up underneath B.
        for (size_t k = runs.size(); k-- > 0;) {
          if (runs[k].tex == tex) {
            target = &runs[k];
            break;
          }
          if (overlaps(runs[k], mn, mx)) break;
        }
        if (!target) {
          runs.push_back({tex, mn, mx, {}});
          target = &runs.back();
        }
        // The grown box may cover empty space; that can only cost a merge, never change what is on
        // top.
        target->mn = glm::min(target->mn, mn);
        target->mx = glm::max(target->mx, mx);
        for (uint32_t i : part.mesh.indices()) target->indices.push_back(base + i);
      }
    }
  }
  if (runs.empty()) return;
  struct Range {
    GLuint tex;
    size_t first, count;
  };
  std::vector<Range> ranges;
  for (const Run& r : runs) {
    // Runs of 6 and 12 indices become ranges (0, 6) and (6, 12); the second is drawn from byte
    // offset 24.
    ranges.push_back({r.tex, idx.size(), r.indices.size()});
    idx.insert(idx.end(), r.indices.begin(), r.indices.end());
  }

  // Other rendering shares this context, so the state the UI depends on is set on every draw.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  // Alpha has its own factors so the target accumulates coverage: 0.5 over an empty target stores
  // 0.5, where the colour factors would store 0.25.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(gl_->program);
  glUniform2f(gl_->uScreen, float(target.size.x), float(target.size.y));
  glUniform1i(gl_->uTex, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(gl_->vao);
  glBindBuffer(GL_ARRAY_BUFFER, gl_->vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(GpuVertex)), verts.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl_->ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(), GL_STREAM_DRAW);
  for (const Range& r : ranges) {
    glBindTexture(GL_TEXTURE_2D, r.tex);
    glDrawElements(GL_TRIANGLES, GLsizei(r.count), GL_UNSIGNED_INT, (void*)(r.first * sizeof(uint32_t)));
  }
  // Unbound so that a later index buffer binding elsewhere does not alter this vertex array.
  glBindVertexArray(0);
  glUseProgram(0);
  drawCalls_ = int(ranges.size());
  vertexCount_ = int(verts.size());
  gl::CheckError("UI draw");
}

}  // namespace engine
