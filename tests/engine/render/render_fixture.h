// Shared fixture of the render tests: a harness world with a render system on an offscreen
// GL context, helpers to build scenes and to read back the rendered frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/archive.h"
#include "engine/render/render.h"
#include "engine/testing/harness.h"

namespace engine::rendertest {

// Gives the render tests a world to draw in and pixels to look at. SetUp() resets the static
// settings, builds a harness and takes the render system from its world; the Make helpers then
// fill the scene. Render() draws one frame and copies it into px_ and size_, and At() and AtFrac()
// read that copy as Rgba values from 0 to 255, with row 0 at the bottom. Near() and Str() compare
// and print those values.
struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
  // The weights add up to 10000, so white gives 255. The division drops the fraction: pure red is
  // 542130 / 10000 = 54.
  int lum() const { return (r * 2126 + g * 7152 + b * 722) / 10000; }
};

class RenderFixture : public ::testing::Test {
 protected:
  // Runs once before the first SetUp(), because the variables must be in place when the GL context
  // is created.
  static void SetUpTestSuite() {
    // Software GL without a display, unless the caller chose otherwise.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  }
  void SetUp() override {
    RegisterRenderComponents();
    // These settings are static and would carry over from the test before. One tier with one
    // sample and a scale of 1 gives hard edges and a frame as large as the screen.
    QualitySettings::ResetDefaults();
    QualitySettings::SetTiers({{"Test", 1024, 1, 1, 40.f, 1.f, true}}, 0);
    RenderSettings::Reset();
    Shader::ClearGlobals();
    testing::HarnessOptions o;
    o.screenSize = screen_;
    h_ = std::make_unique<testing::Harness>(o);
    rs_ = &h_->world().Service<RenderSystem>();
    ASSERT_TRUE(GlContext::Init(nullptr));
  }
  void TearDown() override {
    // The render system belongs to the harness world, so the pointer is cleared before the harness
    // goes.
    rs_ = nullptr;
    h_.reset();
    RenderSettings::Reset();
  }

  World& world() { return h_->world(); }

  // Every camera made here gets the main tag; a test that wants another kind must change the tag
  // itself.
  Camera* MakeCamera(Vec3 pos, Vec3 euler = Vec3(0), Color bg = Color(0.1f, 0.1f, 0.3f, 1)) {
    GameObject* go = world().CreateObject("Main Camera");
    go->SetTag("MainCamera");
    go->transform()->SetPosition(pos);
    go->transform()->SetEulerAngles(euler);
    Camera* c = go->AddComponent<Camera>();
    c->clearFlags = CameraClearFlags::SolidColor;
    c->backgroundColor = bg;
    c->fieldOfView();
    return c;
  }
  Light* MakeSun(Vec3 euler, float intensity = 1.f, LightShadows s = LightShadows::None) {
    GameObject* go = world().CreateObject("Sun");
    go->transform()->SetEulerAngles(euler);
    Light* l = go->AddComponent<Light>();
    l->intensity = intensity;
    l->shadows = s;
    return l;
  }
  MeshRenderer* MakeMesh(PrimitiveType t, Vec3 pos, std::shared_ptr<Material> m, Vec3 euler = Vec3(0),
                         Vec3 scale = Vec3(1)) {
    GameObject* go = world().CreateObject("Mesh");
    go->transform()->SetPosition(pos);
    go->transform()->SetEulerAngles(euler);
    go->transform()->SetLocalScale(scale);
    go->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(t);
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(std::move(m));
    return r;
  }
  static std::shared_ptr<Material> Mat(const char* shader, Color c) {
    auto m = std::make_shared<Material>(std::string(shader));
    m->SetColor(c);
    return m;
  }

  // Renders the frame and keeps its pixels.
  void Render() {
    ASSERT_TRUE(rs_->RenderFrame(false));
    ASSERT_TRUE(rs_->ReadPixels(px_, size_));
  }
  Rgba At(int x, int y) const {
    // Clamping lets a point projected exactly onto the right edge, x = 160, read the last column,
    // 159. A frame must have been rendered before, or there is no pixel to read.
    x = std::clamp(x, 0, size_.x - 1);
    y = std::clamp(y, 0, size_.y - 1);
    const uint8_t* p = &px_[(size_t(y) * size_.x + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // On a 160 x 240 frame (0.5, 0.97) reads pixel (80, 232); a fraction of 1 is clamped to the last
  // pixel.
  Rgba AtFrac(float fx, float fy) const { return At(int(fx * size_.x), int(fy * size_.y)); }
  // Writes the frame as PNG into the test's temp dir (for a look) and returns the path.
  std::string Save(const std::string& name) {
    std::string path = ::testing::TempDir() + "render_" + name + ".png";
    EXPECT_TRUE(rs_->SaveScreenshot(path));
    return path;
  }

  IVec2 screen_{160, 240};
  std::unique_ptr<testing::Harness> h_;
  RenderSystem* rs_ = nullptr;
  std::vector<uint8_t> px_;
  IVec2 size_{0, 0};
};

// Each colour channel must be within the tolerance by itself, and alpha is not compared.
inline bool Near(const Rgba& a, const Rgba& b, int tol) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
inline std::string Str(const Rgba& c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

}  // namespace engine::rendertest
