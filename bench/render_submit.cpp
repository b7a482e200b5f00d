// Draw submission cost of a busy scene: 500 mesh renderers (5 shared materials, cubes and
// spheres), 64 two-point lines and 2000 particles in 4 systems, one camera with a shadow map.
// Measures RenderSystem::RenderFrame on the CPU: collection, culling, sorting and GL calls.
// The GPU side (here Mesa llvmpipe) is kept out: glFinish runs outside the timed region, and
// the output is small (64 x 96) so rasterisation stays negligible; a second run at the
// game's 540 x 960 shows the total with raster work for comparison.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "engine/render/render.h"
#include "engine/testing/harness.h"

namespace {

using namespace engine;

struct Scene {
  std::unique_ptr<testing::Harness> h;
  RenderSystem* rs = nullptr;
  std::vector<LineRenderer*> lines;

  explicit Scene(IVec2 output) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    RegisterRenderComponents();
    QualitySettings::SetTiers({{"Bench", 1024, 1, 1, 40.f, 1.f, true}}, 0);
    testing::HarnessOptions o;
    o.screenSize = output;
    h = std::make_unique<testing::Harness>(o);
    World& w = h->world();
    rs = &w.Service<RenderSystem>();
    GlContext::Init(nullptr);
    GameObject* cam = w.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 12, -30});
    cam->transform()->SetEulerAngles({20, 0, 0});
    cam->AddComponent<Camera>()->farClipPlane = 200;
    GameObject* sun = w.CreateObject("Sun");
    sun->transform()->SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>()->shadows = LightShadows::Hard;
    std::vector<std::shared_ptr<Material>> mats;
    for (int i = 0; i < 5; ++i) {
      auto m = std::make_shared<Material>(std::string("Lit"));
      m->SetColor(Color(0.2f + 0.15f * i, 0.5f, 0.9f - 0.15f * i, 1));
      mats.push_back(m);
    }
    for (int i = 0; i < 500; ++i) {
      GameObject* go = w.CreateObject("Block");
      go->transform()->SetPosition({float(i % 25) * 1.6f - 20.f, float((i / 25) % 4) * 1.2f, float(i / 100) * 3.f});
      go->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(i % 3 ? PrimitiveType::Cube : PrimitiveType::Sphere);
      go->AddComponent<MeshRenderer>()->SetSharedMaterial(mats[i % 5]);
    }
    auto gum = std::make_shared<Material>(std::string("GumLine"));
    for (int i = 0; i < 64; ++i) {
      auto* l = w.CreateObject("Link")->AddComponent<LineRenderer>();
      l->SetWidth(0.2f);
      l->numCapVertices = 4;
      l->textureMode = LineTextureMode::Tile;
      l->SetSharedMaterial(gum);
      lines.push_back(l);
    }
    auto dot = std::make_shared<Material>(std::string("Particle"));
    for (int s = 0; s < 4; ++s) {
      GameObject* go = w.CreateObject("Sparks");
      go->transform()->SetPosition({float(s) * 8.f - 12.f, 5, 2});
      auto* ps = go->AddComponent<ParticleSystem>();
      ps->main.playOnAwake = false;
      ps->main.maxParticles = 500;
      ps->main.startLifetime = 1000;
      ps->main.startSize = 0.3f;
      ps->shape.shapeType = ParticleShapeType::Sphere;
      ps->shape.radius = 3;
      ps->SetSharedMaterial(dot);
      ps->Emit(500);
    }
    MoveLines(0);
    rs->RenderFrame(false);  // compile programs, upload meshes
    glFinish();
  }
  // Links stretch every frame, as the game's do: their ribbons are rebuilt each frame.
  void MoveLines(int frame) {
    for (size_t i = 0; i < lines.size(); ++i) {
      float a = float(i) * 0.1f + frame * 0.01f;
      lines[i]->SetPositions({{-15.f + float(i) * 0.5f, 0.5f, 0}, {-15.f + float(i) * 0.5f + std::sin(a), 4.f, 6.f}});
    }
  }
};

void Submit(benchmark::State& state, IVec2 output) {
  Scene scene(output);
  int frame = 0;
  double collect = 0, draw = 0;
  for (auto _ : state) {
    scene.MoveLines(++frame);
    scene.rs->RenderFrame(false);
    state.PauseTiming();
    glFinish();
    collect += scene.rs->stats().collectMs;
    draw += scene.rs->stats().drawMs;
    state.ResumeTiming();
  }
  const RenderStats& s = scene.rs->stats();
  double n = double(std::max<int64_t>(1, state.iterations()));
  // Engine-side share: building the draw lists. The draw loop is mostly the driver's time.
  state.counters["collect_ms"] = collect / n;
  state.counters["draw_ms"] = draw / n;
  state.counters["draws"] = s.drawCalls;
  state.counters["shadowDraws"] = s.shadowDrawCalls;
  state.counters["culled"] = s.culled;
}

void BM_RenderSubmit_64x96(benchmark::State& state) { Submit(state, {64, 96}); }
void BM_RenderSubmit_540x960(benchmark::State& state) { Submit(state, {540, 960}); }
BENCHMARK(BM_RenderSubmit_64x96)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RenderSubmit_540x960)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
