// The renderer of one world: cameras, renderers, lights, post effects and overlays.
//
// Decisions:
// - A WorldService with one Phase::Render hook. Per frame: cameras by depth (a camera with a
//   target texture draws into it, the others into the scene target), each camera's post-render
//   hooks, the post-effect chain with the resolve + scale of the scene target into the
//   window-resolution target, then overlays in order, then a blit to the window when there is
//   one. Swapping buffers is the app's job.
// - The scene target is offscreen at the render size (see quality.h) with the tier's MSAA
//   sample count, so quality changes never touch the window.
// - Headless runs (no native window) render nothing unless asked: SaveScreenshot renders the
//   current frame offscreen, SetAlwaysRender(true) renders every frame (tests, benchmarks).
// - Output (screen) size: SetOutputSize if given, else the window's drawable, else the
//   platform's screen size, else 540 x 960.
// - Draw order inside a camera: opaque queues front to back per state (queue, shader,
//   material), the sky, then transparent queues back to front by bounds-centre view depth
//   (sortingOrder first). Renderers outside the view frustum are skipped.
// - Opaque draws that share mesh range and material (and are uniformly scaled) become one
//   instanced draw with per-instance matrices; shadow casters batch by mesh range alone. So
//   a level of many identical blocks costs a handful of draw calls.
// - Shadows: the main light's map is fitted per camera (see light.h); casters are collected
//   against the light's volume, not the camera's, so off-screen casters still cast.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/overlay.h"
#include "engine/render/particle_system.h"

namespace engine {

class Camera;
class Renderer;
class Light;
class PostVolume;
class PostProfile;
class ParticleSystem;
struct RenderContext;  // internal
struct FrameState;     // internal: what the passes of one frame share
struct CameraState;    // internal
struct DrawItem;       // internal
struct Program;        // internal

struct RenderStats {
  int cameras = 0;
  int drawCalls = 0;
  int shadowDrawCalls = 0;
  int culled = 0;
  int64_t triangles = 0;
  // Wall time of the last frame's phases on the calling thread: building draw lists (collect,
  // cull, sort, dynamic buffer updates) and issuing draws (state, uniforms, draw calls - with a
  // software driver this includes its vertex work).
  double collectMs = 0;
  double drawMs = 0;
  double totalMs = 0;
};

class RenderSystem : public WorldService {
 public:
  explicit RenderSystem(World& world);
  ~RenderSystem() override;

  // Overlays draw after cameras and post effects into the full-window-resolution target,
  // in ascending order (equal orders keep insertion order). Returns an id for RemoveOverlay.
  int AddOverlay(int order, std::function<void(const FrameTarget&)> draw);
  void RemoveOverlay(int id);

  // Renders the current frame (offscreen when headless) and writes it as PNG. False on failure.
  bool SaveScreenshot(const std::string& png);
  // Renders now. present: also copy to the window when there is one. False without GL.
  bool RenderFrame(bool present = true);
  // RGBA8 pixels of the last rendered output, bottom row first.
  bool ReadPixels(std::vector<uint8_t>& rgba, IVec2& size);

  void SetOutputSize(IVec2 s) { outputOverride_ = s; }
  IVec2 outputSize() const;
  IVec2 renderSize() const;  // scene target size for the current output and quality tier
  void SetAlwaysRender(bool on) { alwaysRender_ = on; }
  bool headless() const;

  // Post profile in use: SetPostProfile's, else the highest-priority enabled volume's.
  void SetPostProfile(std::shared_ptr<PostProfile> p) { profileOverride_ = std::move(p); }
  std::shared_ptr<PostProfile> postProfile() const;

  // Particle collisions of this world: this hook, else ParticleSystem::SetRayTest's, else none.
  void SetParticleRayTest(ParticleRayTest fn) { rayTest_ = std::move(fn); }
  const ParticleRayTest& particleRayTest() const;

  const std::vector<Camera*>& cameras() const { return cameras_; }  // in enable order
  Camera* mainCamera() const;
  Light* mainLight() const;
  const RenderStats& stats() const { return stats_; }
  int64_t framesRendered() const { return framesRendered_; }
  World& world() { return world_; }

  // Registration (components call these from OnEnable / OnDisable).
  void Add(Renderer* r);
  void Remove(Renderer* r);
  void Add(Camera* c);
  void Remove(Camera* c);
  void Add(Light* l);
  void Remove(Light* l);
  void Add(PostVolume* v);
  void Remove(PostVolume* v);
  void AddParticles(ParticleSystem* p);
  void RemoveParticles(ParticleSystem* p);

  static RenderSystem* Of(World* w);

 private:
  void OnRender();
  void OnParticles();
  bool EnsureGl();
  // The passes of one frame, in order: BeginFrame (targets, cameras, lights); per camera the
  // collect, shadow, clear, opaque, sky and transparent passes; then post (resolve, bloom,
  // composite), the UI and other overlays, and the copy to the window.
  bool BeginFrame(FrameState& f);
  void RenderCamera(FrameState& f, Camera& cam);
  void CollectPass(Camera& cam, const CameraState& cs);
  void ShadowPass(FrameState& f, Camera& cam, const CameraState& cs);
  void CollectCasters(Light& sun, const CameraState& cs, const Mat4& lightVP);
  void DrawCasters(FrameState& f, const Mat4& lightVP);
  void ClearCamera(Camera& cam, IVec2 target);
  void OpaquePass(FrameState& f, const CameraState& cs, size_t opaqueCount);
  void SkyPass(FrameState& f, Camera& cam, const CameraState& cs);
  void TransparentPass(FrameState& f, const CameraState& cs, size_t opaqueCount);
  void DrawColorItem(FrameState& f, const CameraState& cs, const DrawItem& d, size_t count, size_t first);
  Program* UseColorProgram(FrameState& f, const CameraState& cs, const DrawItem& d, bool inst);
  void PostPass(FrameState& f);
  void UiPass(FrameState& f);
  void PresentPass(FrameState& f);

  World& world_;
  std::vector<int> hooks_;
  std::vector<Renderer*> renderers_;
  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
  std::vector<PostVolume*> volumes_;
  std::vector<ParticleSystem*> particles_;
  std::vector<ParticleSystem*> particleWalk_;  // OnParticles' copy of particles_, kept for its storage
  struct Overlay {
    int id;
    int order;
    std::function<void(const FrameTarget&)> draw;
  };
  std::vector<Overlay> overlays_;
  int nextOverlay_ = 1;
  IVec2 outputOverride_{0, 0};
  bool alwaysRender_ = false;
  std::shared_ptr<PostProfile> profileOverride_;
  ParticleRayTest rayTest_;
  RenderStats stats_;
  int64_t framesRendered_ = 0;
  std::unique_ptr<RenderContext> ctx_;
};

}  // namespace engine
