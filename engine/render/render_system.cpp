/*
 * Draws a world's frame in fixed steps: each active camera collects its visible items, renders a
 * shadow map for the main light and draws opaque items, sky and transparent items into a shared
 * scene target or its own texture. The scene is then resolved, run through bloom and a composite
 * pass into the output target, covered by overlays and copied to the window. RenderContext keeps
 * GL objects and reusable lists between frames, and FrameState carries what one frame's passes
 * share. GL names are stored with the context generation that made them, so a lost context leads
 * to rebuilding. A cache of blend, depth and cull state spares GL calls and is reset wherever
 * outside code may have changed them.
 */
#include "engine/render/render_system.h"

#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/gl_context.h"
#include "engine/render/internal/draw.h"
#include "engine/render/internal/program.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/post_effects.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace engine {

namespace {

// Derives the texture coordinate from the clip position, so (-1, -1) maps to 0 and the oversized
// triangle's corner at 3 maps to 2. Inside the screen that leaves exactly 0..1.
const char* kFullscreenVS = R"GLSL(#version 330 core
layout(location = 0) in vec3 aPos;
out vec2 vUV;
void main() {
  vUV = aPos.xy * 0.5 + 0.5;
  gl_Position = vec4(aPos.xy, 0.0, 1.0);
}
)GLSL";

// Bright pass with a soft knee around the threshold. At 0.9 the knee is 0.45: brightness up to
// 0.45 gives nothing, 0.9 keeps about an eighth of the colour, and from 1.35 on the plain
// difference from the threshold takes over. The small constants avoid dividing by zero for black
// pixels or a zero threshold.
const char* kPrefilterFS = R"GLSL(#version 330 core
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D _Src;
uniform vec2 _Texel;
uniform float _Threshold;
void main() {
  vec3 c = texture(_Src, vUV + _Texel * vec2(-0.5, -0.5)).rgb + texture(_Src, vUV + _Texel * vec2(0.5, -0.5)).rgb +
           texture(_Src, vUV + _Texel * vec2(-0.5, 0.5)).rgb + texture(_Src, vUV + _Texel * vec2(0.5, 0.5)).rgb;
  c *= 0.25;
  float br = max(c.r, max(c.g, c.b));
  float knee = _Threshold * 0.5;
  float soft = clamp(br - _Threshold + knee, 0.0, 2.0 * knee);
  soft = soft * soft / (4.0 * knee + 1e-4);
  float contrib = max(soft, br - _Threshold) / max(br, 1e-4);
  fragColor = vec4(c * contrib, 1.0);
}
)GLSL";

// With an even-sized source each target pixel centre lies on a corner between source texels, and
// so do the four taps one texel away. Linear filtering then makes each tap an average of 2 x 2
// texels, 16 in all.
const char* kDownFS = R"GLSL(#version 330 core
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D _Src;
uniform vec2 _Texel;
void main() {
  vec3 c = texture(_Src, vUV + _Texel * vec2(-1.0, -1.0)).rgb + texture(_Src, vUV + _Texel * vec2(1.0, -1.0)).rgb +
           texture(_Src, vUV + _Texel * vec2(-1.0, 1.0)).rgb + texture(_Src, vUV + _Texel * vec2(1.0, 1.0)).rgb;
  fragColor = vec4(c * 0.25, 1.0);
}
)GLSL";

// A 3 x 3 tent filter: centre weight 4, sides 2, corners 1, which adds up to the 16 it divides by.
const char* kUpFS = R"GLSL(#version 330 core
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D _Src;
uniform vec2 _Texel;
void main() {
  vec3 c = texture(_Src, vUV).rgb * 4.0;
  c += (texture(_Src, vUV + _Texel * vec2(-1.0, 0.0)).rgb + texture(_Src, vUV + _Texel * vec2(1.0, 0.0)).rgb +
        texture(_Src, vUV + _Texel * vec2(0.0, -1.0)).rgb + texture(_Src, vUV + _Texel * vec2(0.0, 1.0)).rgb) * 2.0;
  c += texture(_Src, vUV + _Texel * vec2(-1.0, -1.0)).rgb + texture(_Src, vUV + _Texel * vec2(1.0, -1.0)).rgb +
       texture(_Src, vUV + _Texel * vec2(-1.0, 1.0)).rgb + texture(_Src, vUV + _Texel * vec2(1.0, 1.0)).rgb;
  fragColor = vec4(c / 16.0, 1.0);
}
)GLSL";

// The order matters: bloom is added first so that grading and vignette affect it too. Contrast
// pivots on 0.5, so a factor of 1.5 moves 0.7 to 0.8. Hue turns the two colour axes of YIQ and
// leaves brightness alone. For the vignette, intensity 0.3 at the middle of an edge gives a
// distance of 0.45, and with smoothness 0.3 the picture keeps about 71% there.
const char* kCompositeFS = R"GLSL(#version 330 core
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D _SceneTex;
uniform sampler2D _BloomTex;
uniform float _BloomIntensity;
uniform vec4 _BloomTint;
uniform float _Grading;
uniform float _Exposure;
uniform float _Contrast;
uniform float _Saturation;
uniform float _HueShift;
uniform vec4 _ColorFilter;
uniform float _VignetteIntensity;
uniform float _VignetteSmoothness;
uniform float _VignetteRounded;
uniform vec2 _VignetteCenter;
uniform vec4 _VignetteColor;
uniform float _Aspect;
void main() {
  vec3 c = texture(_SceneTex, vUV).rgb;
  if (_BloomIntensity > 0.0) c += texture(_BloomTex, vUV).rgb * _BloomIntensity * _BloomTint.rgb;
  if (_Grading > 0.5) {
    c *= _Exposure;
    c *= _ColorFilter.rgb;
    c = (c - 0.5) * _Contrast + 0.5;
    if (_HueShift != 0.0) {
      const mat3 toYIQ = mat3(0.299, 0.596, 0.211, 0.587, -0.274, -0.523, 0.114, -0.322, 0.312);
      const mat3 toRGB = mat3(1.0, 1.0, 1.0, 0.956, -0.272, -1.106, 0.621, -0.647, 1.703);
      vec3 yiq = toYIQ * c;
      float cs = cos(_HueShift), sn = sin(_HueShift);
      yiq.yz = vec2(yiq.y * cs - yiq.z * sn, yiq.y * sn + yiq.z * cs);
      c = toRGB * yiq;
    }
    float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = max(mix(vec3(l), c, _Saturation), 0.0);
  }
  if (_VignetteIntensity > 0.0) {
    vec2 d = abs(vUV - _VignetteCenter) * _VignetteIntensity * 3.0;
    d.x *= mix(1.0, _Aspect, _VignetteRounded);
    float f = pow(clamp(1.0 - dot(d, d), 0.0, 1.0), max(_VignetteSmoothness * 5.0, 0.01));
    c *= mix(_VignetteColor.rgb, vec3(1.0), f);
  }
  fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)GLSL";

// A framebuffer with its attachments. Colour lives in tex when samples is 1 and in rb when
// multisampled, so only a single-sample target can be read as a texture. There is no destructor;
// the owner calls Release.
struct ColorTarget {
  GLuint fbo = 0, tex = 0, rb = 0, depth = 0;
  IVec2 size{0, 0};
  int samples = 1;
  bool hdr = false;
  uint32_t gen = 0;
  void Release() {
    gl::DeleteFramebuffer(fbo, gen);
    gl::DeleteTexture(tex, gen);
    gl::DeleteRenderbuffer(rb, gen);
    gl::DeleteRenderbuffer(depth, gen);
    // A zero size matches no request, so the next Ensure builds the target again.
    size = {0, 0};
  }
  // samples > 1: multisample renderbuffers; else a texture (and optional depth).
  bool Ensure(IVec2 s, int smp, bool useHdr, bool withDepth) {
    if (fbo && gen == gl::Generation() && size == s && samples == smp && hdr == useHdr) return true;
    // Names from a dead context are forgotten, not deleted, because the current context may use
    // the same numbers for other objects.
    if (gen != gl::Generation()) fbo = tex = rb = depth = 0;
    Release();
    gen = gl::Generation();
    size = s, samples = smp, hdr = useHdr;
    // Half floats keep values above 1 for bloom and exposure to work with; 8 bits would clip them.
    GLenum fmt = useHdr ? GL_RGBA16F : GL_RGBA8;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (smp > 1) {
      glGenRenderbuffers(1, &rb);
      glBindRenderbuffer(GL_RENDERBUFFER, rb);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, smp, fmt, s.x, s.y);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    } else {
      glGenTextures(1, &tex);
      // Binding on the scratch unit leaves the textures on the units used for drawing undisturbed.
      gl::ScratchUnit();
      glBindTexture(GL_TEXTURE_2D, tex);
      glTexImage2D(GL_TEXTURE_2D, 0, fmt, s.x, s.y, 0, GL_RGBA, useHdr ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      // The blur taps reach past the border; clamping repeats the edge pixel there instead of
      // wrapping round to the opposite side.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    }
    if (withDepth) {
      glGenRenderbuffers(1, &depth);
      glBindRenderbuffer(GL_RENDERBUFFER, depth);
      // Attachments of one framebuffer must agree in sample count, or it is incomplete.
      if (smp > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, smp, GL_DEPTH24_STENCIL8, s.x, s.y);
      else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, s.x, s.y);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    GLenum st = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (st != GL_FRAMEBUFFER_COMPLETE) {
      Log::Errorf("Render target {}x{} ({} samples) incomplete: 0x{:x}", s.x, s.y, smp, unsigned(st));
      return false;
    }
    return true;
  }
};

// Programs outlive render systems (one cache per context), so the stamp that tells a program
// its camera uniforms are current must be unique across all of them.
uint64_t gCameraStamp = 0;

// Shadow data for the camera being drawn. matrix takes a world position to atlas coordinates and
// depth, rect bounds the tile that may be sampled. The other members mean nothing while enabled is
// false.
struct ShadowInfo {
  bool enabled = false;
  int cascades = 1;
  Mat4 matrix[2]{Mat4(1.f), Mat4(1.f)};
  Vec4 rect[2]{Vec4(0, 0, 1, 1), Vec4(0, 0, 1, 1)};
  Vec4 params{0};
  Vec2 texel{0};
};

}  // namespace

// Lists live here so that their storage is reused from frame to frame. order, runs and instances
// serve the shadow pass first and the colour passes after it, so the shadow draws must be finished
// before SortForColor fills order again.
struct RenderContext {
  GlState state;
  ColorTarget output, scene, resolve;
  std::vector<ColorTarget> bloom;
  GLuint shadowFbo = 0, shadowTex = 0;
  IVec2 shadowSize{0, 0};
  uint32_t shadowGen = 0;
  GLuint quadVao = 0, quadVbo = 0;
  uint32_t quadGen = 0;
  uint64_t frame = 0;
  uint64_t cameraStamp = 0;  // from gCameraStamp: programs are shared by every render system
  ShadowInfo shadow;
  std::vector<Light*> frameLights;
  DrawList list, casters;
  std::vector<uint32_t> order;
  // Runs of opaque draws that share mesh, range and material become one instanced draw.
  struct Run {
    size_t begin, end;
    size_t instance;
  };
  std::vector<Run> runs;
  std::vector<Mat4> instances;
  GLuint instanceVbo = 0;
  uint32_t instanceGen = 0;

  // Uploads `instances` and returns the buffer.
  GLuint UploadInstances() {
    // A buffer name from an older context is dropped and a new one made.
    if (instanceVbo && instanceGen != gl::Generation()) instanceVbo = 0;
    if (!instanceVbo) {
      instanceGen = gl::Generation();
      glGenBuffers(1, &instanceVbo);
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Respecifies the whole buffer for each batch, so earlier draws that still read the old
    // contents need not be waited for.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(Mat4)), instances.data(), GL_STREAM_DRAW);
    return instanceVbo;
  }
  // Points attributes 8-11 of the bound VAO at instance `first`.
  void BindInstanceAttribs(size_t first) {
    // glVertexAttribPointer records the buffer bound at that moment, so the instance buffer must
    // be bound before the loop.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // A mat4 attribute takes four vec4 slots. For first = 2 the columns start at bytes 128, 144,
    // 160 and 176.
    for (int k = 0; k < 4; ++k) {
      glEnableVertexAttribArray(8 + k);
      glVertexAttribPointer(8 + k, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                            reinterpret_cast<void*>(intptr_t(first * sizeof(Mat4) + k * sizeof(Vec4))));
      // The matrix advances once per instance instead of once per vertex.
      glVertexAttribDivisor(8 + k, 1);
    }
  }
  // Groups [begin, end) of `idx` (already sorted so equal keys are adjacent) into runs.
  template <class Same>
  void MakeRuns(const std::vector<DrawItem>& items, const uint32_t* idx, size_t begin, size_t end, Same same) {
    // Items A A A B C C give runs [0, 3), [3, 4) and [4, 6) and five matrices: single items add
    // none, since they are drawn with the uniform instead. Each run's first matrix is at its
    // instance index, here 0 for A and 3 for C. Overwrites the runs and matrices of the previous
    // call.
    runs.clear();
    instances.clear();
    size_t i = begin;
    while (i < end) {
      size_t j = i + 1;
      const DrawItem& a = items[idx[i]];
      // Items that are instanced already or have no index buffer do not fit the indexed instanced
      // draw, and the instanced vertex code transforms normals by the model matrix itself, which
      // is right only for uniform scale.
      bool batchable = a.kind == VertexKind::Mesh && a.geo.instances == 0 && a.geo.indexed && a.uniformScale;
      if (batchable)
        while (j < end && same(a, items[idx[j]])) ++j;
      Run r{i, j, instances.size()};
      if (j - i > 1)
        for (size_t k = i; k < j; ++k) instances.push_back(items[idx[k]].model);
      runs.push_back(r);
      i = j;
    }
  }

  // Each delete passes the generation its object was made in, next to the name.
  ~RenderContext() {
    gl::DeleteBuffer(instanceVbo, instanceGen);
    output.Release();
    scene.Release();
    resolve.Release();
    for (auto& b : bloom) b.Release();
    gl::DeleteFramebuffer(shadowFbo, shadowGen);
    gl::DeleteTexture(shadowTex, shadowGen);
    gl::DeleteVertexArray(quadVao, quadGen);
    gl::DeleteBuffer(quadVbo, quadGen);
  }

  void Fullscreen() {
    // Both names go together, as the vertex array refers to the buffer.
    if (quadVao && quadGen != gl::Generation()) quadVao = quadVbo = 0;
    if (!quadVao) {
      quadGen = gl::Generation();
      glGenVertexArrays(1, &quadVao);
      glGenBuffers(1, &quadVbo);
      glBindVertexArray(quadVao);
      glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
      // One triangle larger than the screen covers it without a diagonal seam. Its corners run
      // counter-clockwise while front faces are clockwise here, so culling must be off when it is
      // drawn.
      float tri[] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
      glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    }
    glBindVertexArray(quadVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }

  bool EnsureShadowMap(IVec2 size) {
    // The map is kept while context and size stay the same, so cameras that use the same atlas
    // size share it one after another.
    if (shadowFbo && shadowGen == gl::Generation() && shadowSize == size) return true;
    if (shadowGen != gl::Generation()) shadowFbo = shadowTex = 0;
    gl::DeleteFramebuffer(shadowFbo, shadowGen);
    gl::DeleteTexture(shadowTex, shadowGen);
    shadowGen = gl::Generation();
    shadowSize = size;
    glGenTextures(1, &shadowTex);
    gl::ScratchUnit();
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size.x, size.y, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    // Together with the compare mode below, linear filtering makes one lookup blend the results of
    // four depth tests.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes the texture usable as a sampler2DShadow: a lookup returns 1, lit, where the tested
    // depth is at most the stored one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    // With no colour attachment, drawing and reading colour must be switched off for the
    // framebuffer to count as complete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
};

// ---- registration -----------------------------------------------------------------------

RenderSystem::RenderSystem(World& world) : world_(world), ctx_(std::make_unique<RenderContext>()) {
  hooks_.push_back(world_.AddHook(Phase::Render, 0, [this] { OnRender(); }));
  // After the physics step (order 0) so particle rays see this step's bodies.
  hooks_.push_back(world_.AddHook(Phase::Physics, 1000, [this] { OnParticles(); }));
  // With a window at hand the context is made now; otherwise EnsureGl makes it at the first frame.
  if (Platform* p = Platform::Current())
    if (void* w = p->nativeWindow()) GlContext::Init(w);
}

RenderSystem::~RenderSystem() {
  // The hooks capture this, so they must go before the object does.
  for (int h : hooks_) world_.RemoveHook(h);
  // A renderer may outlive the system, and a leftover index would point into a list that is gone.
  for (auto* r : renderers_) r->systemIndex = -1;
}

RenderSystem* RenderSystem::Of(World* w) { return w ? &w->Service<RenderSystem>() : nullptr; }

void RenderSystem::Add(Renderer* r) {
  // The index is believed only if the slot really holds this renderer, which makes a second Add
  // harmless to the list.
  if (r->systemIndex >= 0 && r->systemIndex < int(renderers_.size()) && renderers_[r->systemIndex] == r) return;
  r->systemIndex = int(renderers_.size());
  renderers_.push_back(r);
}
void RenderSystem::Remove(Renderer* r) {
  int i = r->systemIndex;
  if (i < 0 || i >= int(renderers_.size()) || renderers_[i] != r) return;
  // The last renderer fills the gap, so removal takes constant time but changes the list order.
  renderers_[i] = renderers_.back();
  renderers_[i]->systemIndex = i;
  renderers_.pop_back();
  // Must come last: when r is itself the last element, the line that updates the moved renderer
  // has just given it an index again.
  r->systemIndex = -1;
}
// Keeps the order of enabling and ignores duplicates. That order settles ties between cameras,
// lights and volumes.
template <class T>
static void AddOnce(std::vector<T*>& v, T* x) {
  if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}
template <class T>
static void RemoveKeepOrder(std::vector<T*>& v, T* x) {
  // Later elements move down without changing places, so the ties settled by enable order stay as
  // they were.
  v.erase(std::remove(v.begin(), v.end(), x), v.end());
}
void RenderSystem::Add(Camera* c) { AddOnce(cameras_, c); }
void RenderSystem::Remove(Camera* c) { RemoveKeepOrder(cameras_, c); }
void RenderSystem::Add(Light* l) { AddOnce(lights_, l); }
void RenderSystem::Remove(Light* l) { RemoveKeepOrder(lights_, l); }
void RenderSystem::Add(PostVolume* v) { AddOnce(volumes_, v); }
void RenderSystem::Remove(PostVolume* v) { RemoveKeepOrder(volumes_, v); }
void RenderSystem::AddParticles(ParticleSystem* p) { AddOnce(particles_, p); }
void RenderSystem::RemoveParticles(ParticleSystem* p) { RemoveKeepOrder(particles_, p); }

int RenderSystem::AddOverlay(int order, std::function<void(const FrameTarget&)> draw) {
  Overlay o{nextOverlay_++, order, std::move(draw)};
  // Finds the place after all overlays of the same order, so equal ones draw in the order they
  // were added: a new 10 among 0, 10, 20 goes just before 20.
  auto it = std::upper_bound(overlays_.begin(), overlays_.end(), order,
                             [](int ord, const Overlay& x) { return ord < x.order; });
  int id = o.id;
  overlays_.insert(it, std::move(o));
  return id;
}
void RenderSystem::RemoveOverlay(int id) {
  std::erase_if(overlays_, [id](const Overlay& o) { return o.id == id; });
}

// The first match in enable order, whatever its depth. Null when no enabled camera has the tag.
Camera* RenderSystem::mainCamera() const {
  for (auto* c : cameras_)
    if (c->isActiveAndEnabled() && c->CompareTag("MainCamera")) return c;
  return nullptr;
}

Light* RenderSystem::mainLight() const {
  // A sun set in the render settings wins even over brighter lights, provided it is enabled.
  // Otherwise the brightest enabled light is used, the earliest one on a tie because the
  // comparison is strict.
  if (Light* s = RenderSettings::sun.get())
    if (s->isActiveAndEnabled()) return s;
  Light* best = nullptr;
  for (auto* l : lights_)
    if (l->isActiveAndEnabled() && (!best || l->intensity > best->intensity)) best = l;
  return best;
}

std::shared_ptr<PostProfile> RenderSystem::postProfile() const {
  // The override beats the volumes whatever their priority. Among volumes a tie goes to the one
  // enabled first, and weight acts only as an on/off switch: profiles are not blended.
  if (profileOverride_) return profileOverride_;
  PostVolume* best = nullptr;
  for (auto* v : volumes_)
    if (v->isActiveAndEnabled() && v->profile && v->weight > 0 && (!best || v->priority > best->priority)) best = v;
  return best ? best->profile : nullptr;
}

const ParticleRayTest& RenderSystem::particleRayTest() const { return rayTest_ ? rayTest_ : ParticleSystem::rayTest(); }

bool RenderSystem::headless() const {
  Platform* p = Platform::Current();
  return !p || !p->nativeWindow();
}

IVec2 RenderSystem::outputSize() const {
  // Sources in order of precedence: the override, the window's drawable, the platform's screen
  // size, then a fixed portrait size. Each is used only if both sides are positive, so callers may
  // divide by the result.
  if (outputOverride_.x > 0 && outputOverride_.y > 0) return outputOverride_;
  if (GlContext::ready() && !GlContext::offscreen()) {
    int w, h;
    GlContext::drawableSize(w, h);
    if (w > 0 && h > 0) return {w, h};
  }
  if (Platform* p = Platform::Current()) {
    IVec2 s = p->screenSize();
    if (s.x > 0 && s.y > 0) return s;
  }
  return {540, 960};
}

IVec2 RenderSystem::renderSize() const { return QualitySettings::RenderSizeFor(outputSize()); }

bool RenderSystem::EnsureGl() {
  // Lets frames be drawn with no platform or window at all: Init then receives null. False means
  // there is no context and nothing may be drawn.
  if (!GlContext::ready()) {
    Platform* p = Platform::Current();
    if (!GlContext::Init(p ? p->nativeWindow() : nullptr)) return false;
  }
  GlContext::MakeCurrent();
  return true;
}

// ---- per frame --------------------------------------------------------------------------

void RenderSystem::OnParticles() {
  if (particles_.empty()) return;
  // A copy, since steps may add or remove systems; kept for its storage.
  std::vector<ParticleSystem*>& list = particleWalk_;
  list = particles_;
  // One time step for the whole walk, so all systems advance equally.
  float dt = Time::deltaTime;
  // Liveness of the component itself: ParticleSystem::IsAlive (live particles) hides the
  // object's, and a system whose last particle died at its hit must still report that hit.
  auto exists = [](ParticleSystem* p) { return Alive(static_cast<Object*>(p)) && p->isActiveAndEnabled(); };
  // Every system steps before any collision is reported, so callbacks see all particles at the
  // same moment. The test is repeated for each system because an earlier step or callback may have
  // destroyed or disabled it.
  for (auto* p : list)
    if (exists(p)) p->Step(dt);
  for (auto* p : list)
    if (exists(p)) p->DispatchCollisions();
}

void RenderSystem::OnRender() {
  // Without a window the regular frame is skipped unless asked for; a direct call to RenderFrame
  // still draws.
  if (headless() && !alwaysRender_) return;
  RenderFrame(true);
}

namespace {

// Fills the uniforms that stay the same for all draws of one camera. The program must be current.
// UseColorProgram calls it once per program and camera, guided by the camera stamp.
void UploadCamera(Program& p, const CameraState& cs, const ShadowInfo& sh, const std::vector<Light*>& lights) {
  glUniformMatrix4fv(p.uMatrixVP, 1, GL_FALSE, &cs.viewProj[0][0]);
  if (p.uMatrixV >= 0) glUniformMatrix4fv(p.uMatrixV, 1, GL_FALSE, &cs.view[0][0]);
  if (p.uCameraPos >= 0) glUniform3f(p.uCameraPos, cs.position.x, cs.position.y, cs.position.z);
  if (p.uCameraForward >= 0)
    glUniform4f(p.uCameraForward, cs.forward.x, cs.forward.y, cs.forward.z, cs.ortho ? 1.f : 0.f);
  if (p.uCameraRight >= 0) glUniform3f(p.uCameraRight, cs.right.x, cs.right.y, cs.right.z);
  if (p.uCameraUp >= 0) glUniform3f(p.uCameraUp, cs.up.x, cs.up.y, cs.up.z);
  if (p.uTime >= 0) {
    float t = float(Time::time);
    // The same clock at four speeds: 10 seconds give 0.5, 10, 20 and 30.
    glUniform4f(p.uTime, t / 20.f, t, t * 2.f, t * 3.f);
  }
  if (p.uLightCount >= 0) {
    // The shader arrays hold four lights; unused entries stay zero and the count keeps the loop
    // away from them.
    int n = std::min<int>(4, int(lights.size()));
    Vec4 dirs[4]{}, cols[4]{};
    for (int i = 0; i < n; ++i) {
      // Lights store the direction they shine in, while the shader wants the one towards the
      // light.
      Vec3 d = -lights[i]->direction();
      dirs[i] = Vec4(d, 0.f);
      Color c = lights[i]->color;
      cols[i] = Vec4(c.r, c.g, c.b, 1.f) * lights[i]->intensity;
    }
    glUniform1i(p.uLightCount, n);
    if (p.uLightDir >= 0) glUniform4fv(p.uLightDir, 4, &dirs[0].x);
    if (p.uLightColor >= 0) glUniform4fv(p.uLightColor, 4, &cols[0].x);
  }
  if (p.uAmbientSky >= 0) {
    float k = RenderSettings::ambientIntensity;
    // Flat mode sends one colour in all three slots, so the shader's blend by normal gives the
    // same result everywhere and needs no variant.
    bool flat = RenderSettings::ambientMode == AmbientMode::Flat;
    Color s = flat ? RenderSettings::ambientLight : RenderSettings::ambientSkyColor;
    Color e = flat ? RenderSettings::ambientLight : RenderSettings::ambientEquatorColor;
    Color g = flat ? RenderSettings::ambientLight : RenderSettings::ambientGroundColor;
    glUniform4f(p.uAmbientSky, s.r * k, s.g * k, s.b * k, 1);
    if (p.uAmbientEquator >= 0) glUniform4f(p.uAmbientEquator, e.r * k, e.g * k, e.b * k, 1);
    if (p.uAmbientGround >= 0) glUniform4f(p.uAmbientGround, g.r * k, g.g * k, g.b * k, 1);
  }
  // Only programs built with SHADOWS have this matrix, and the second cascade's uniforms exist
  // only with two cascades.
  if (sh.enabled && p.uShadowMatrix0 >= 0) {
    glUniformMatrix4fv(p.uShadowMatrix0, 1, GL_FALSE, &sh.matrix[0][0][0]);
    if (p.uShadowMatrix1 >= 0) glUniformMatrix4fv(p.uShadowMatrix1, 1, GL_FALSE, &sh.matrix[1][0][0]);
    glUniform4fv(p.uShadowParams, 1, &sh.params.x);
    glUniform4fv(p.uShadowRect0, 1, &sh.rect[0].x);
    if (p.uShadowRect1 >= 0) glUniform4fv(p.uShadowRect1, 1, &sh.rect[1].x);
    glUniform2f(p.uShadowMapTexel, sh.texel.x, sh.texel.y);
  }
}

// Reads a whole number from a material property kept as floats. Rounding keeps 0.9999 from
// becoming 0. A missing property, or one that is a texture, gives the fallback.
int MatInt(const Material& m, const char* name, int fallback) {
  auto it = m.properties().find(name);
  if (it == m.properties().end() || it->second.type == PropertyType::Texture) return fallback;
  return int(std::lround(it->second.value.x));
}

CameraState MakeCameraState(Camera& cam, uint64_t frame) {
  CameraState cs;
  cs.camera = &cam;
  cs.view = cam.worldToCameraMatrix();
  cs.proj = cam.projectionMatrix();
  cs.viewProj = cs.proj * cs.view;
  Transform* t = cam.transform();
  cs.position = t->position();
  cs.forward = t->forward();
  cs.right = t->right();
  cs.up = t->up();
  cs.ortho = cam.orthographic;
  cs.frame = frame;
  // The culling planes are taken from the combined matrix, so a state whose matrix changes needs
  // this call again, as in CollectCasters.
  cs.SetPlanes(cs.viewProj);
  return cs;
}

}  // namespace

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }
}  // namespace

// What the passes of one frame share.
struct FrameState {
  IVec2 out{0, 0};    // window-resolution output
  IVec2 rsize{0, 0};  // scene target
  int samples = 1;
  bool hdr = false;
  // The multisampled scene target, or the resolve target directly when there is one sample.
  GLuint sceneFbo = 0;
  const QualityTier* tier = nullptr;
  std::vector<Camera*> cams;      // active, by depth, ties in enable order
  Camera* firstScreen = nullptr;  // the first camera without a target texture
  Light* sun = nullptr;
  Shader* shadowShader = nullptr;  // casters draw depth only, with the plain unlit program
  // The program in use and the material bound to it, so a draw can skip binding them again.
  Program* current = nullptr;
  const Material* boundMaterial = nullptr;
};

namespace {

// One shadow cascade's light volume: an orthographic box around the camera slice's bounding
// sphere, snapped to whole shadow texels so the map does not shimmer as the camera moves.
struct CascadeFit {
  Mat4 lightVP{1.f};
  float zn = 0, zf = 0;
  float texelWorld = 0;
};

CascadeFit FitCascade(Camera& cam, const CameraState& cs, const Mat4& lightView, float n0, float f0, float shadowDist,
                      int tile) {
  Mat4 sliceProj = cam.orthographic ? OrthographicLH(cam.orthographicSize, cam.aspect(), n0, f0)
                                    : PerspectiveLH(cam.fieldOfView(), cam.aspect(), n0, f0);
  // Takes the corners of the clip cube back to world space, which gives the eight corners of this
  // slice of the view.
  Mat4 inv = glm::inverse(sliceProj * cs.view);
  Vec3 corners[8];
  Vec3 centre(0);
  for (int k = 0; k < 8; ++k) {
    // The three bits of k pick the signs: k = 5 is (1, -1, 1).
    Vec4 p = inv * Vec4(k & 1 ? 1.f : -1.f, k & 2 ? 1.f : -1.f, k & 4 ? 1.f : -1.f, 1.f);
    corners[k] = Vec3(p) / p.w;
    centre += corners[k];
  }
  centre /= 8.f;
  float radius = 0;
  // A sphere keeps its size when the camera turns, so the area a shadow texel covers stays
  // constant. A box fitted to the corners would change with each turn.
  for (auto& k : corners) radius = std::max(radius, glm::length(k - centre));
  // Rounds up to sixteenths, 10.03 to 10.0625, so that tiny float differences between frames do
  // not alter the texel size.
  radius = std::ceil(radius * 16.f) / 16.f;
  Vec3 lc = Vec3(lightView * Vec4(centre, 1.f));
  CascadeFit fit;
  fit.texelWorld = 2.f * radius / tile;
  // Moves the centre to a whole multiple of the texel. With radius 16 and a tile of 1024 a texel
  // is 0.03125, so 5.04 becomes 5.03125.
  lc.x = std::floor(lc.x / fit.texelWorld) * fit.texelWorld;
  lc.y = std::floor(lc.y / fit.texelWorld) * fit.texelWorld;
  // Stretches the box towards the light to catch casters outside the view whose shadows fall into
  // it. A distance of 64 adds 148 units.
  float back = shadowDist * 2.f + 20.f;
  fit.zn = lc.z - radius - back;
  fit.zf = lc.z + radius;
  Mat4 ortho = glm::orthoLH_NO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, fit.zn, fit.zf);
  fit.lightVP = ortho * lightView;
  return fit;
}

// Lookup matrix: NDC -> cascade ci's tile of the atlas, depth shifted by the bias.
Mat4 CascadeLookup(const CascadeFit& fit, float shadowBias, int ci, int tile, IVec2 atlas) {
  // The bias is given in world units and divided by the depth range: 0.05 over 200 units is
  // 0.00025. Taking it off the looked-up depth moves the receiver nearer the light, so a surface
  // does not shadow itself.
  float bias = shadowBias / std::max(fit.zf - fit.zn, 1e-3f);
  float sx = float(tile) / atlas.x, sy = float(tile) / atlas.y;
  float ox = float(ci * tile) / atlas.x;
  // Scales -1..1 into the tile and shifts it there. For the second of two 1024 tiles in a 2048
  // wide atlas, x runs from 0.5 to 1.
  Mat4 toTile(1.f);
  toTile[0][0] = 0.5f * sx;
  toTile[1][1] = 0.5f * sy;
  toTile[2][2] = 0.5f;
  toTile[3] = Vec4(ox + 0.5f * sx, 0.5f * sy, 0.5f - bias, 1.f);
  return toTile * fit.lightVP;
}

// Orders c.list for drawing: opaque queues by state (queue, shader, material, geometry) so
// equal draws are adjacent, then transparent queues back to front. Returns the opaque count.
size_t SortForColor(RenderContext& c) {
  auto& items = c.list.items;
  c.order.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) c.order[i] = uint32_t(i);
  // Items are sorted through their indices, so the items stay in place. The split comes first
  // because the two halves need opposite orders.
  auto opaqueEnd = std::stable_partition(c.order.begin(), c.order.end(),
                                         [&](uint32_t i) { return items[i].queue <= queue::kOpaqueLast; });
  std::sort(c.order.begin(), opaqueEnd, [&](uint32_t a, uint32_t b) {
    const DrawItem &x = items[a], &y = items[b];
    if (x.queue != y.queue) return x.queue < y.queue;
    // Pointers are compared only to bring equal ones together; which shader comes first has no
    // meaning. MakeRuns depends on this grouping, since it joins neighbours only.
    const Shader* sx = x.material->shader().get();
    const Shader* sy = y.material->shader().get();
    if (sx != sy) return sx < sy;
    if (x.material != y.material) return x.material < y.material;
    if (x.geo.vao != y.geo.vao) return x.geo.vao < y.geo.vao;
    if (x.geo.first != y.geo.first) return x.geo.first < y.geo.first;
    // Among otherwise equal items the near ones go first, so that they can hide pixels of those
    // behind.
    return x.depth < y.depth;
  });
  // Queue and sorting order outrank distance. The sort is stable so that items at equal depth keep
  // their collection order and do not swap from frame to frame.
  std::stable_sort(opaqueEnd, c.order.end(), [&](uint32_t a, uint32_t b) {
    const DrawItem &x = items[a], &y = items[b];
    if (x.queue != y.queue) return x.queue < y.queue;
    if (x.sortingOrder != y.sortingOrder) return x.sortingOrder < y.sortingOrder;
    return x.depth > y.depth;
  });
  return size_t(opaqueEnd - c.order.begin());
}

// The camera's viewport in pixels of its target, from its normalised rect.
glm::ivec4 CameraViewport(const Camera& cam, IVec2 target) {
  Vec4 r = cam.rect;
  // A rect of (0.5, 0, 0.5, 1) on 1080 x 1920 gives x 540, width 540 and full height. Width and
  // height are at least 1 even for a tiny rect.
  return {int(std::lround(r.x * target.x)), int(std::lround(r.y * target.y)),
          std::max(1, int(std::lround(r.z * target.x))), std::max(1, int(std::lround(r.w * target.y)))};
}

// Downsamples the resolved scene into the bloom chain and blurs it back up. Returns the
// bloom texture, or 0 when its programs are missing.
GLuint BloomPass(RenderContext& c, const FrameState& f, const Bloom& bloom) {
  Program* pre = GetRawProgram("bloom-prefilter", kFullscreenVS, kPrefilterFS);
  Program* down = GetRawProgram("bloom-down", kFullscreenVS, kDownFS);
  Program* up = GetRawProgram("bloom-up", kFullscreenVS, kUpFS);
  if (!pre || !down || !up) return 0;
  std::vector<IVec2> sizes;
  // Starts at half size and halves until the shorter side is 8 or less, with six levels at most.
  // 540 x 960 gives 270 x 480, 135 x 240, 67 x 120, 33 x 60, 16 x 30 and 8 x 15.
  IVec2 s = glm::max(f.rsize / 2, IVec2(1));
  while (sizes.size() < 6) {
    sizes.push_back(s);
    if (std::min(s.x, s.y) <= 8) break;
    s = glm::max(s / 2, IVec2(1));
  }
  c.bloom.resize(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) c.bloom[i].Ensure(sizes[i], 1, f.hdr, false);
  // Draws src into dst with one of the three programs. Each has a single sampler, which Link put
  // on unit 0, so the source is bound there. The texel size is that of the source, because the
  // taps are spaced in source pixels.
  auto pass = [&](Program* p, GLuint src, IVec2 srcSize, ColorTarget& dst) {
    glBindFramebuffer(GL_FRAMEBUFFER, dst.fbo);
    glViewport(0, 0, dst.size.x, dst.size.y);
    glUseProgram(p->id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, src);
    if (auto* u = p->Find("_Texel")) glUniform2f(u->location, 1.f / srcSize.x, 1.f / srcSize.y);
    if (auto* u = p->Find("_Threshold")) glUniform1f(u->location, bloom.threshold);
    c.Fullscreen();
  };
  pass(pre, c.resolve.tex, f.rsize, c.bloom[0]);
  for (size_t i = 1; i < c.bloom.size(); ++i) pass(down, c.bloom[i - 1].tex, c.bloom[i - 1].size, c.bloom[i]);
  // Upsample: each level becomes a mix of itself and the blurred level below.
  glEnable(GL_BLEND);
  // The result is new times scatter plus old times one minus scatter: at 0.7, 70% comes from the
  // blurrier level. The clamp keeps some of both at either end of the range.
  glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
  glBlendColor(0, 0, 0, std::clamp(bloom.scatter, 0.05f, 0.95f));
  // Runs from the smallest level up, as each target still holds its downsampled image and becomes
  // the source of the next step.
  for (size_t i = c.bloom.size() - 1; i > 0; --i) pass(up, c.bloom[i].tex, c.bloom[i].size, c.bloom[i - 1]);
  // These direct calls bypass the GlState cache, which has blending recorded as off, so it must be
  // off again on leaving.
  glDisable(GL_BLEND);
  return c.bloom[0].tex;
}

// The post effects in use this frame; an effect that would change nothing is left out.
struct PostEffects {
  Bloom* bloom = nullptr;
  Vignette* vignette = nullptr;
  ColorAdjustments* grade = nullptr;
  GLuint bloomTex = 0;
};

// Scene (and bloom) through grading and vignette into the window-resolution output.
void CompositePass(RenderContext& c, const FrameState& f, const PostEffects& fx) {
  Program* comp = GetRawProgram("composite", kFullscreenVS, kCompositeFS);
  glBindFramebuffer(GL_FRAMEBUFFER, c.output.fbo);
  glViewport(0, 0, f.out.x, f.out.y);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Without the program the output stays black, and overlays can still be drawn on it.
  if (!comp) return;
  glUseProgram(comp->id);
  auto set1 = [&](const char* n, float v) {
    if (auto* u = comp->Find(n)) glUniform1f(u->location, v);
  };
  auto set4 = [&](const char* n, Vec4 v) {
    if (auto* u = comp->Find(n)) glUniform4f(u->location, v.x, v.y, v.z, v.w);
  };
  if (auto* u = comp->Find("_SceneTex")) {
    glActiveTexture(GL_TEXTURE0 + u->unit);
    glBindTexture(GL_TEXTURE_2D, c.resolve.tex);
  }
  if (auto* u = comp->Find("_BloomTex")) {
    glActiveTexture(GL_TEXTURE0 + u->unit);
    // The sampler gets a real texture even without bloom; intensity 0 then keeps the shader from
    // reading it.
    glBindTexture(GL_TEXTURE_2D, fx.bloomTex ? fx.bloomTex : c.resolve.tex);
  }
  // bloomTex is set only where bloom is not null, so testing the texture is enough before reading
  // the effect.
  set1("_BloomIntensity", fx.bloomTex ? fx.bloom->intensity : 0.f);
  set4("_BloomTint", fx.bloom ? fx.bloom->tint.vec() : Vec4(1));
  set1("_Grading", fx.grade ? 1.f : 0.f);
  if (const ColorAdjustments* grade = fx.grade) {
    // One stop doubles the light: 1 gives a factor of 2, -1 gives 0.5.
    set1("_Exposure", std::exp2(grade->postExposure));
    // Maps -100..100 to 0..2 with 1 as no change; saturation below works alike.
    set1("_Contrast", 1.f + grade->contrast / 100.f);
    set1("_Saturation", 1.f + grade->saturation / 100.f);
    set1("_HueShift", grade->hueShift * kDeg2Rad);
    set4("_ColorFilter", grade->colorFilter.vec());
  }
  set1("_VignetteIntensity", fx.vignette ? fx.vignette->intensity : 0.f);
  if (const Vignette* vig = fx.vignette) {
    set1("_VignetteSmoothness", vig->smoothness);
    set1("_VignetteRounded", vig->rounded ? 1.f : 0.f);
    set4("_VignetteColor", vig->color.vec());
    if (auto* u = comp->Find("_VignetteCenter")) glUniform2f(u->location, vig->center.x, vig->center.y);
  }
  set1("_Aspect", float(f.out.x) / float(f.out.y));
  c.Fullscreen();
}

}  // namespace

// Draws one complete frame and returns false if there is no context or a target could not be made.
// With present false the result stays in the output target, where ReadPixels finds it.
bool RenderSystem::RenderFrame(bool present) {
  if (!EnsureGl()) return false;
  auto tFrame = Clock::now();
  FrameState f;
  if (!BeginFrame(f)) return false;
  for (Camera* cam : f.cams) RenderCamera(f, *cam);
  PostPass(f);
  UiPass(f);
  if (present) PresentPass(f);
  // Leaves nothing of the renderer's bound for GL code that runs outside the frame.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindVertexArray(0);
  glUseProgram(0);
  gl::CheckError("RenderFrame");
  // Time spent on the CPU issuing the frame; the GPU may still be working on it.
  stats_.totalMs = Ms(tFrame, Clock::now());
  return true;
}

bool RenderSystem::BeginFrame(FrameState& f) {
  RenderContext& c = *ctx_;
  // Other code may have touched GL since the last frame, so the cached state cannot be relied on.
  c.state.Reset();
  stats_ = {};
  f.out = outputSize();
  f.rsize = renderSize();
  f.tier = &QualitySettings::active();
  GLint maxSamples = 4;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // The tier asks for 1, 2 or 4 samples and the driver's limit caps it.
  f.samples = std::min(QualitySettings::SanitizedMsaa(f.tier->msaa), std::max(1, int(maxSamples)));

  for (auto* cam : cameras_)
    if (cam->isActiveAndEnabled()) f.cams.push_back(cam);
  // A stable sort keeps cameras of equal depth in enable order.
  std::stable_sort(f.cams.begin(), f.cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  for (auto* cam : f.cams)
    if (!cam->targetTexture) {
      f.firstScreen = cam;
      break;
    }
  // Screen cameras share one scene target, so the first of them decides its format for all.
  f.hdr = f.firstScreen ? f.firstScreen->allowHDR : false;

  // The output has depth and stencil of its own for overlays, which draw after the scene's depth
  // is out of reach.
  if (!c.output.Ensure(f.out, 1, false, true)) return false;
  if (f.samples > 1) {
    if (!c.scene.Ensure(f.rsize, f.samples, f.hdr, true)) return false;
    if (!c.resolve.Ensure(f.rsize, 1, f.hdr, false)) return false;
  } else {
    c.scene.Release();
    if (!c.resolve.Ensure(f.rsize, 1, f.hdr, true)) return false;
  }
  f.sceneFbo = f.samples > 1 ? c.scene.fbo : c.resolve.fbo;

  ++c.frame;
  ++framesRendered_;
  Renderer::SetRenderedFrame(c.frame);
  // Front faces are clockwise, which gives meaning to the cull codes in GlState::Apply.
  glFrontFace(GL_CW);
  // Lets a fragment pass at exactly the stored depth, including one at the cleared far value of 1.
  glDepthFunc(GL_LEQUAL);
  // glClear obeys the scissor box, so one left on would clear only part of the target.
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, f.sceneFbo);
  glViewport(0, 0, f.rsize.x, f.rsize.y);
  glClearColor(0, 0, 0, 1);
  // glClear leaves depth alone while depth writes are off.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Lights of this frame, main light first.
  c.frameLights.clear();
  // The main light goes first because the shader applies the shadow map to light 0 only. Up to
  // three others follow in enable order.
  f.sun = mainLight();
  if (f.sun) c.frameLights.push_back(f.sun);
  for (auto* l : lights_)
    if (l != f.sun && l->isActiveAndEnabled() && c.frameLights.size() < 4) c.frameLights.push_back(l);
  f.shadowShader = Shader::Find("Unlit").get();
  return true;
}

// Draws one camera from start to end. Cameras run one after another and reuse the same lists and
// shadow map, so nothing from the previous one may be needed any more.
void RenderSystem::RenderCamera(FrameState& f, Camera& cam) {
  RenderContext& c = *ctx_;
  GLuint fbo = f.sceneFbo;
  IVec2 target = f.rsize;
  if (cam.targetTexture) {
    fbo = cam.targetTexture->framebuffer();
    target = cam.targetTexture->size();
    // A target texture without a framebuffer skips this camera and leaves the others to draw.
    if (!fbo) return;
  }
  ++stats_.cameras;
  CameraState cs = MakeCameraState(cam, c.frame);
  CollectPass(cam, cs);
  // The shadow pass binds its own framebuffer and viewport, so it runs before the camera's target
  // is bound. It also uses the order list that SortForColor fills next.
  ShadowPass(f, cam, cs);

  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  ClearCamera(cam, target);
  // A new stamp makes each program upload this camera's uniforms at its first use.
  c.cameraStamp = ++gCameraStamp;
  // A program's "last material" is trusted only within one camera: materials may die and
  // their addresses be reused between frames.
  ForgetBoundMaterials();
  // The shadow pass left its caster program here. Clearing it sends the first colour draw through
  // the full set-up, camera uniforms included.
  f.current = nullptr;
  f.boundMaterial = nullptr;

  auto tSort = Clock::now();
  size_t opaqueCount = SortForColor(c);
  auto tDraw = Clock::now();
  stats_.collectMs += Ms(tSort, tDraw);
  OpaquePass(f, cs, opaqueCount);
  // Sky comes after the opaque items so that covered pixels are not shaded twice, and before the
  // transparent ones, which blend with it.
  SkyPass(f, cam, cs);
  TransparentPass(f, cs, opaqueCount);
  glBindVertexArray(0);
  stats_.drawMs += Ms(tDraw, Clock::now());
  // Callbacks may change GL state directly, hence the reset after them.
  cam.RunPostRender();
  c.state.Reset();
}

void RenderSystem::CollectPass(Camera& cam, const CameraState& cs) {
  RenderContext& c = *ctx_;
  auto tCollect = Clock::now();
  c.list.items.clear();
  c.list.culled = 0;
  // Points at RenderCamera's local state, so it is good only until that call returns.
  c.list.cam = &cs;
  for (Renderer* r : renderers_) {
    // The mask holds one bit per layer; & 31 keeps the shift within its 32 bits.
    if (!((cam.cullingMask >> (r->gameObject()->layer() & 31)) & 1u)) continue;
    r->Collect(c.list, cs);
  }
  stats_.culled += c.list.culled;
  stats_.collectMs += Ms(tCollect, Clock::now());
}

// ---- shadow pass ------------------------------------------------------------------------

// The main light's shadow map, fitted to this camera: one or two cascades side by side.
void RenderSystem::ShadowPass(FrameState& f, Camera& cam, const CameraState& cs) {
  RenderContext& c = *ctx_;
  const QualityTier& tier = *f.tier;
  Light* sun = f.sun;
  // Cleared before the early returns, so a camera without shadows does not inherit the previous
  // camera's.
  c.shadow = {};
  // A positive distance on the camera overrides the tier's. Nothing is drawn past the far plane,
  // so it is the limit.
  float shadowDist = cam.shadowDistance > 0 ? cam.shadowDistance : tier.shadowDistance;
  shadowDist = std::min(shadowDist, cam.farClipPlane);
  if (!sun || sun->shadows == LightShadows::None || !tier.shadows || !(shadowDist > cam.nearClipPlane)) return;
  int res = std::clamp(tier.shadowResolution, 64, 8192);
  int cascades = std::clamp(tier.shadowCascades, 1, 2);
  // Two cascades halve the tile: a resolution of 4096 gives a 4096 x 2048 atlas with two tiles of
  // 2048.
  IVec2 atlas = cascades == 2 ? IVec2(res, res / 2) : IVec2(res, res);
  int tile = cascades == 2 ? res / 2 : res;
  if (!c.EnsureShadowMap(atlas)) return;
  c.shadow.enabled = true;
  c.shadow.cascades = cascades;
  c.shadow.texel = Vec2(1.f / atlas.x, 1.f / atlas.y);
  glBindFramebuffer(GL_FRAMEBUFFER, c.shadowFbo);
  glViewport(0, 0, atlas.x, atlas.y);
  // Depth writes must be on for the clear below to work.
  c.state.Apply(1, 0, true, true, 0);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes stored depths back, more on steep slopes, so that lit surfaces do not shadow
  // themselves.
  glPolygonOffset(1.5f, 2.f);
  // The up vector must not be nearly parallel to the light, so one that shines almost straight up
  // or down uses forward.
  Quat lrot = LookRotation(sun->direction(), std::abs(sun->direction().y) > 0.99f ? vec3::forward : vec3::up);
  // The light view sits at the world origin, not at the camera, so the texel grid FitCascade snaps
  // to stays fixed in the world.
  Mat4 lightView = glm::inverse(TRS(Vec3(0), lrot, Vec3(1)));
  // The near cascade covers the first quarter: 16 of 64 units. With one cascade the split equals
  // the full distance, so the first range covers it all.
  float split = cascades == 2 ? shadowDist * 0.25f : shadowDist;
  float ranges[3] = {cam.nearClipPlane, split, shadowDist};
  float texelWorld0 = 0;
  for (int ci = 0; ci < cascades; ++ci) {
    CascadeFit fit = FitCascade(cam, cs, lightView, ranges[ci], ranges[ci + 1], shadowDist, tile);
    if (ci == 0) texelWorld0 = fit.texelWorld;
    // Collected anew per cascade, since each light volume touches different renderers.
    CollectCasters(*sun, cs, fit.lightVP);
    auto tShadowDraw = Clock::now();
    glViewport(ci * tile, 0, tile, tile);
    DrawCasters(f, fit.lightVP);
    stats_.drawMs += Ms(tShadowDraw, Clock::now());
    c.shadow.matrix[ci] = CascadeLookup(fit, sun->shadowBias, ci, tile, atlas);
    float sx = float(tile) / atlas.x, sy = float(tile) / atlas.y;
    float ox = float(ci * tile) / atlas.x;
    // Holds lookups back from the tile's edge, so the filter taps do not pick up depths from the
    // neighbouring cascade.
    float inset = 1.f / atlas.x;
    c.shadow.rect[ci] = Vec4(ox + inset, inset, ox + sx - inset, sy - inset);
  }
  // Left on, the offset would shift the depths of the colour passes too.
  glDisable(GL_POLYGON_OFFSET_FILL);
  // The normal offset is scaled by the world size of a texel in the first cascade, so coarser maps
  // get a larger push. The shader uses this one value for both cascades.
  c.shadow.params = Vec4(sun->shadowStrength, split, shadowDist, sun->shadowNormalBias * texelWorld0);
}

// Casters: every renderer the light volume touches, seen or not by the camera.
void RenderSystem::CollectCasters(Light& sun, const CameraState& cs, const Mat4& lightVP) {
  RenderContext& c = *ctx_;
  // A copy of the camera's state with the light's matrix and planes, so culling follows the light
  // volume while position and axes remain the camera's.
  CameraState lcs = cs;
  lcs.viewProj = lightVP;
  lcs.shadowPass = true;
  lcs.SetPlanes(lightVP);
  auto tCasters = Clock::now();
  c.casters.items.clear();
  for (Renderer* r : renderers_) {
    if (!r->castShadows()) continue;
    if (!((sun.cullingMask >> (r->gameObject()->layer() & 31)) & 1u)) continue;
    r->Collect(c.casters, lcs);
  }
  stats_.collectMs += Ms(tCasters, Clock::now());
}

// Casters sorted by geometry, so repeated meshes become instanced draws.
void RenderSystem::DrawCasters(FrameState& f, const Mat4& lightVP) {
  RenderContext& c = *ctx_;
  auto& items = c.casters.items;
  // Drops items that must not cast, and transparent ones, which would otherwise throw solid
  // shadows.
  std::erase_if(items, [](const DrawItem& d) { return !d.castShadows || d.material->transparent(); });
  c.order.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) c.order[i] = uint32_t(i);
  // Material plays no part in the order, since only depth is drawn. Meshes that differ only in
  // material can therefore share one instanced draw.
  std::sort(c.order.begin(), c.order.end(), [&](uint32_t a, uint32_t b) {
    const DrawItem &x = items[a], &y = items[b];
    if (x.kind != y.kind) return x.kind < y.kind;
    if (x.geo.vao != y.geo.vao) return x.geo.vao < y.geo.vao;
    return x.geo.first < y.geo.first;
  });
  c.MakeRuns(items, c.order.data(), 0, c.order.size(), [](const DrawItem& a, const DrawItem& b) {
    return b.uniformScale && b.kind == a.kind && b.geo.vao == a.geo.vao && b.geo.first == a.geo.first &&
           b.geo.count == a.geo.count;
  });
  if (!c.instances.empty()) c.UploadInstances();
  for (const auto& run : c.runs) {
    const DrawItem& d = items[c.order[run.begin]];
    bool inst = run.end - run.begin > 1;
    Program* p = GetProgram(*f.shadowShader, 0, inst ? VertexKind::MeshInstanced : d.kind, PassKind::ShadowCaster, 0);
    if (!p) continue;
    if (p != f.current) {
      glUseProgram(p->id);
      f.current = p;
      f.boundMaterial = nullptr;
    }
    // Sent for each draw because the program may still be current from the previous cascade, with
    // that cascade's matrix in it.
    glUniformMatrix4fv(p->uMatrixVP, 1, GL_FALSE, &lightVP[0][0]);
    if (!inst && p->uObjectToWorld >= 0) glUniformMatrix4fv(p->uObjectToWorld, 1, GL_FALSE, &d.model[0][0]);
    if (p->unitBones >= 0 && d.boneTexture) {
      glActiveTexture(GL_TEXTURE0 + p->unitBones);
      glBindTexture(GL_TEXTURE_BUFFER, d.boneTexture);
    }
    glBindVertexArray(d.geo.vao);
    if (inst) {
      c.BindInstanceAttribs(run.instance);
      // The offset is in bytes and indices are 32 bits wide: first index 36 starts at byte 144.
      glDrawElementsInstanced(d.geo.primitive, d.geo.count, GL_UNSIGNED_INT,
                              reinterpret_cast<void*>(intptr_t(d.geo.first * 4)), GLsizei(run.end - run.begin));
    } else if (d.geo.indexed) {
      glDrawElements(d.geo.primitive, d.geo.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(intptr_t(d.geo.first * 4)));
    } else {
      glDrawArrays(d.geo.primitive, d.geo.first, d.geo.count);
    }
    ++stats_.shadowDrawCalls;
  }
}

// ---- colour passes ----------------------------------------------------------------------

void RenderSystem::ClearCamera(Camera& cam, IVec2 target) {
  glm::ivec4 vp = CameraViewport(cam, target);
  glViewport(vp.x, vp.y, vp.z, vp.w);
  if (cam.clearFlags == CameraClearFlags::Nothing) return;
  // glClear takes no notice of the viewport, so the scissor box keeps a split-screen camera from
  // wiping its neighbour's part.
  glEnable(GL_SCISSOR_TEST);
  glScissor(vp.x, vp.y, vp.z, vp.w);
  GLbitfield bits = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  if (cam.clearFlags == CameraClearFlags::SolidColor || cam.clearFlags == CameraClearFlags::Skybox) {
    Color bg = cam.backgroundColor;
    // A target texture keeps the background's alpha so that it can be see-through when used later;
    // the screen is opaque.
    glClearColor(bg.r, bg.g, bg.b, cam.targetTexture ? bg.a : 1.f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  // Goes through the state cache to turn depth writes on, which the depth clear needs.
  ctx_->state.Apply(1, 0, true, true, 0);
  glClear(bits);
  glDisable(GL_SCISSOR_TEST);
}

// Opaque draws in state order; runs of the same mesh range and material are one instanced draw.
void RenderSystem::OpaquePass(FrameState& f, const CameraState& cs, size_t opaqueCount) {
  RenderContext& c = *ctx_;
  const auto& items = c.list.items;
  // Only items that agree in everything set per draw can merge, as a run is drawn with its first
  // item's material and shadow flag.
  c.MakeRuns(items, c.order.data(), 0, opaqueCount, [](const DrawItem& a, const DrawItem& b) {
    return b.uniformScale && b.material == a.material && b.kind == a.kind && b.geo.vao == a.geo.vao &&
           b.geo.first == a.geo.first && b.geo.count == a.geo.count && b.receiveShadows == a.receiveShadows &&
           !b.shadowsOnly && !a.shadowsOnly;
  });
  if (!c.instances.empty()) c.UploadInstances();
  for (const auto& run : c.runs) DrawColorItem(f, cs, items[c.order[run.begin]], run.end - run.begin, run.instance);
}

// The sky fills what the opaque draws left, behind everything (depth test, no depth write).
void RenderSystem::SkyPass(FrameState& f, Camera& cam, const CameraState& cs) {
  std::shared_ptr<Material> sky = cam.skyboxOverride ? cam.skyboxOverride : RenderSettings::skybox;
  if (cam.clearFlags != CameraClearFlags::Skybox || !sky || !sky->shader()) return;
  Program* p = GetProgram(*sky->shader(), sky->variantMask(), VertexKind::Sky, PassKind::Color, 0);
  if (!p) return;
  glUseProgram(p->id);
  f.current = p;
  f.boundMaterial = nullptr;
  // Forces a full upload of the sky material's values.
  p->lastMaterial = nullptr;
  BindMaterial(*p, *sky);
  // Lets the sky shader turn a screen position back into a direction in the world.
  Mat4 invVP = glm::inverse(cs.viewProj);
  if (p->uInvViewProj >= 0) glUniformMatrix4fv(p->uInvViewProj, 1, GL_FALSE, &invVP[0][0]);
  ctx_->state.Apply(1, 0, false, true, 0);
  ctx_->Fullscreen();
  ++stats_.drawCalls;
}

// Transparent draws one by one, back to front.
void RenderSystem::TransparentPass(FrameState& f, const CameraState& cs, size_t opaqueCount) {
  RenderContext& c = *ctx_;
  // Joining equal items here would break the back-to-front order that blending relies on.
  for (size_t i = opaqueCount; i < c.order.size(); ++i) DrawColorItem(f, cs, c.list.items[c.order[i]], 1, 0);
}

// count > 1: an instanced draw of `count` items whose matrices start at instance `first`.
void RenderSystem::DrawColorItem(FrameState& f, const CameraState& cs, const DrawItem& d, size_t count, size_t first) {
  // Items that exist only for their shadow were drawn in the shadow pass.
  if (d.shadowsOnly) return;
  bool inst = count > 1;
  Program* p = UseColorProgram(f, cs, d, inst);
  if (!p) return;
  glBindVertexArray(d.geo.vao);
  if (inst) {
    ctx_->BindInstanceAttribs(first);
    glDrawElementsInstanced(d.geo.primitive, d.geo.count, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(intptr_t(d.geo.first * 4)), GLsizei(count));
    stats_.triangles += int64_t(d.geo.count / 3) * int64_t(count);
    ++stats_.drawCalls;
    return;
  }
  if (d.geo.instances > 0)
    glDrawArraysInstanced(d.geo.primitive, d.geo.first, d.geo.count, d.geo.instances);
  else if (d.geo.indexed)
    glDrawElements(d.geo.primitive, d.geo.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(intptr_t(d.geo.first * 4)));
  else
    glDrawArrays(d.geo.primitive, d.geo.first, d.geo.count);
  ++stats_.drawCalls;
  if (d.geo.primitive == GL_TRIANGLES)
    stats_.triangles += d.geo.count / 3 * std::max(1, d.geo.instances);
  else
    stats_.triangles += 2 * std::max(1, d.geo.instances);
}

// Binds the program, camera uniforms, material, blend / depth / cull state and the item's own
// uniforms for a colour draw. Null when the item's shader has no program.
Program* RenderSystem::UseColorProgram(FrameState& f, const CameraState& cs, const DrawItem& d, bool inst) {
  RenderContext& c = *ctx_;
  Material& m = *d.material;
  const Shader* sh = m.shader().get();
  if (!sh) return nullptr;
  int shadowMode = c.shadow.enabled ? c.shadow.cascades : 0;
  // Unlit shaders ask for mode 0, so they do not get a separate but equal program for each shadow
  // setting.
  Program* p = GetProgram(*sh, m.variantMask(), inst ? VertexKind::MeshInstanced : d.kind, PassKind::Color,
                          sh->source().lit ? shadowMode : 0);
  if (!p) return nullptr;
  if (p != f.current) {
    glUseProgram(p->id);
    f.current = p;
    f.boundMaterial = nullptr;
    // Uniform values stay with a program, so switching back to it under the same camera needs no
    // second upload.
    if (p->cameraStamp != c.cameraStamp) {
      UploadCamera(*p, cs, c.shadow, c.frameLights);
      p->cameraStamp = c.cameraStamp;
    }
    // Texture units are shared, so another program may have bound something else there; the map is
    // bound again at each switch.
    if (p->unitShadowMap >= 0) {
      glActiveTexture(GL_TEXTURE0 + p->unitShadowMap);
      glBindTexture(GL_TEXTURE_2D, c.shadow.enabled ? c.shadowTex : 0);
    }
  }
  // The version test catches a material edited since its last upload even though it is still the
  // bound one.
  if (f.boundMaterial != &m || p->lastMaterialVersion != m.version()) {
    BindMaterial(*p, m);
    f.boundMaterial = &m;
  }
  const auto& src = sh->source();
  // Lines and particles are built to face the camera, so their two sides need no telling apart and
  // culling is off.
  int cull = d.kind == VertexKind::Line || d.kind == VertexKind::Particle ? 0 : MatInt(m, "_Cull", src.cull);
  // The material's own properties override the shader's blend and depth settings. The depth test
  // is always on for colour draws.
  c.state.Apply(MatInt(m, "_SrcBlend", src.srcBlend), MatInt(m, "_DstBlend", src.dstBlend),
                MatInt(m, "_ZWrite", src.zWrite ? 1 : 0) != 0, true, cull);
  if (!inst && p->uObjectToWorld >= 0) glUniformMatrix4fv(p->uObjectToWorld, 1, GL_FALSE, &d.model[0][0]);
  if (!inst && p->uNormalMatrix >= 0) {
    // The inverse transpose keeps normals at right angles to surfaces under uneven scale:
    // stretched by 2 along x, a normal's x part is halved, not doubled.
    Mat3 nm = glm::transpose(glm::inverse(Mat3(d.model)));
    glUniformMatrix3fv(p->uNormalMatrix, 1, GL_FALSE, &nm[0][0]);
  }
  if (p->uReceiveShadows >= 0) glUniform1i(p->uReceiveShadows, d.receiveShadows ? 1 : 0);
  if (p->unitBones >= 0 && d.boneTexture) {
    glActiveTexture(GL_TEXTURE0 + p->unitBones);
    glBindTexture(GL_TEXTURE_BUFFER, d.boneTexture);
  }
  return p;
}

// ---- post, UI overlays, window copy -----------------------------------------------------

// Resolves the MSAA scene, then bloom, grading and vignette with the scale into the
// window-resolution output.
void RenderSystem::PostPass(FrameState& f) {
  RenderContext& c = *ctx_;
  if (f.samples > 1) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, c.scene.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.resolve.fbo);
    // A multisample resolve needs equal source and target sizes, so scaling to the window is left
    // to the composite pass.
    glBlitFramebuffer(0, 0, f.rsize.x, f.rsize.y, 0, 0, f.rsize.x, f.rsize.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  // Full-screen passes need culling and the depth test off, or the triangle could be dropped.
  c.state.Apply(1, 0, false, false, 0);
  // The first screen camera's flag decides for the whole image, since all screen cameras share it.
  std::shared_ptr<PostProfile> profile = f.firstScreen && f.firstScreen->renderPostProcessing ? postProfile() : nullptr;
  PostEffects fx;
  if (profile) {
    fx.bloom = profile->Get<Bloom>();
    fx.vignette = profile->Get<Vignette>();
    fx.grade = profile->Get<ColorAdjustments>();
  }
  // Dropping an effect without influence here spares the whole blur chain, not just the final
  // addition.
  if (fx.bloom && (!fx.bloom->active || fx.bloom->intensity <= 0)) fx.bloom = nullptr;
  if (fx.vignette && (!fx.vignette->active || fx.vignette->intensity <= 0)) fx.vignette = nullptr;
  if (fx.grade && !fx.grade->active) fx.grade = nullptr;
  // A result of 0 simply means that the composite runs without bloom.
  if (fx.bloom) fx.bloomTex = BloomPass(c, f, *fx.bloom);
  CompositePass(c, f, fx);
}

// Overlays (the UI first) at window resolution, each from a known state.
void RenderSystem::UiPass(FrameState& f) {
  if (overlays_.empty()) return;
  RenderContext& c = *ctx_;
  auto overlays = overlays_;  // an overlay may add or remove overlays
  for (auto& o : overlays) {
    // Set up again for each overlay, because the one before may have changed any of it.
    glBindFramebuffer(GL_FRAMEBUFFER, c.output.fbo);
    glViewport(0, 0, f.out.x, f.out.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    o.draw(FrameTarget{c.output.fbo, f.out});
  }
  // The GL calls above and in the overlays went past the state cache, so what it remembers is
  // void.
  c.state.Reset();
  f.current = nullptr;
}

// Copies the output to the window, scaled to its drawable; offscreen runs keep it for ReadPixels.
void RenderSystem::PresentPass(FrameState& f) {
  if (GlContext::offscreen() || !GlContext::window()) return;
  int w, h;
  GlContext::drawableSize(w, h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, ctx_->output.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Stretches the image to the drawable if the two sizes differ, as they do with an output
  // override, hence the linear filter.
  glBlitFramebuffer(0, 0, f.out.x, f.out.y, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

bool RenderSystem::ReadPixels(std::vector<uint8_t>& rgba, IVec2& size) {
  // A target made in an older context has lost its contents, so it counts as absent.
  if (!GlContext::ready() || !ctx_->output.fbo || ctx_->output.gen != gl::Generation()) return false;
  size = ctx_->output.size;
  // size_t comes first so that the product is not computed in int.
  rgba.resize(size_t(size.x) * size.y * 4);
  // Rows arrive bottom first, as GL stores them; SaveScreenshot turns them round.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, ctx_->output.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return true;
}

bool RenderSystem::SaveScreenshot(const std::string& png) {
  // Renders a frame of its own without presenting, so the window keeps its image and a headless
  // run works too.
  if (!RenderFrame(false)) {
    Log::Error("Screenshot: no GL context");
    return false;
  }
  std::vector<uint8_t> px;
  IVec2 s;
  if (!ReadPixels(px, s)) return false;
  // PNG rows run top to bottom.
  std::vector<uint8_t> flipped(px.size());
  size_t row = size_t(s.x) * 4;
  // Row 0 of the file is the last row read: with 960 rows it comes from row 959.
  for (int y = 0; y < s.y; ++y) std::memcpy(&flipped[size_t(y) * row], &px[size_t(s.y - 1 - y) * row], row);
  if (!stbi_write_png(png.c_str(), s.x, s.y, 4, flipped.data(), int(row))) {
    Log::Errorf("Screenshot: cannot write {}", png);
    return false;
  }
  Log::Infof("Screenshot {}x{} written to {}", s.x, s.y, png);
  return true;
}

}  // namespace engine
