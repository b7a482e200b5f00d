// The frame pipeline: quality tiers (render size, MSAA), post effects, overlays, screenshots,
// and the headless rule.
#include <epoxy/gl.h>
#include <stb_image.h>

#include "engine/assets/resources.h"
#include "engine/core/paths.h"
#include "render_fixture.h"

namespace engine::rendertest {
namespace {

// Draws small scenes through the render system and judges the pixels that come back, covering
// quality settings, post effects, overlays, screenshots and frames without a display. A test
// changes a setting, calls Render() to refresh the stored frame and then samples it; until the
// next Render() the samples show the old picture. Quality and render settings are static, so the
// tests depend on the fixture putting them back to known values first. The JSON and volume tests
// read objects directly and draw nothing.
class PipelineTest : public RenderFixture {
 protected:
  // A white triangle-edged quad turned 30 degrees on black: its edges show anti-aliasing.
  void EdgeScene() {
    MakeCamera({0, 0, -5}, Vec3(0), colors::black);
    // The turn matters: edges that run along pixel rows and columns could leave no partly covered
    // pixels, even with several samples.
    MakeMesh(PrimitiveType::Quad, {0, 0, 0}, Mat("Unlit", colors::white), {0, 0, 30}, Vec3(2));
  }
  // Counts pixels that are neither nearly black nor nearly white. The scene has only those two
  // colours, so anything in between is a blended edge. It reads the frame kept by the last
  // Render().
  int PartialPixels() const {
    int n = 0;
    for (int y = 0; y < size_.y; ++y)
      for (int x = 0; x < size_.x; ++x) {
        int v = At(x, y).r;
        if (v > 12 && v < 243) ++n;
      }
    return n;
  }
  // Replaces the whole tier list with one tier and makes it active, so earlier changes made
  // through active() are lost.
  static void SetTier(int msaa, float scale) {
    QualitySettings::SetTiers({{"T", 1024, msaa, 1, 40.f, scale, true}}, 0);
  }
};

TEST_F(PipelineTest, MsaaSmoothsEdgesAndSwitchesAtRunTime) {
  EdgeScene();
  SetTier(1, 1.f);
  Render();
  EXPECT_EQ(PartialPixels(), 0) << "one sample per pixel: every pixel is in or out";
  // active() gives access to the tier in use, so the new sample count applies from the next
  // Render() without setting the tiers again.
  QualitySettings::active().msaa = 4;
  Render();
  Save("msaa4");
  int four = PartialPixels();
  EXPECT_GT(four, 40);
  QualitySettings::active().msaa = 2;
  Render();
  int two = PartialPixels();
  // With two samples a pixel can only be half covered, against three in-between levels with four
  // samples, so the bound is lower here.
  EXPECT_GT(two, 20);
  QualitySettings::active().msaa = 3;  // not a valid count: one sample
  Render();
  EXPECT_EQ(PartialPixels(), 0);
}

TEST_F(PipelineTest, RenderScaleShrinksTheSceneTargetButNeverTheOutput) {
  EdgeScene();
  SetTier(1, 0.5f);
  // 160 x 240 times 0.5 gives 80 x 120. The size follows from the settings, so it can be checked
  // before anything is drawn.
  EXPECT_EQ(rs_->renderSize(), IVec2(80, 120));
  Render();
  EXPECT_EQ(size_, screen_) << "the window-size target is untouched";
  EXPECT_GT(PartialPixels(), 20) << "the half-size image is scaled up with filtering";
  // Index 1 selects the second tier, whose scale of 1 brings back the full size.
  QualitySettings::SetTiers({{"Low", 512, 1, 1, 40.f, 0.5f, true}, {"High", 2048, 4, 2, 80.f, 1.f, true}}, 1);
  EXPECT_EQ(rs_->renderSize(), screen_);
  QualitySettings::SetRenderResolution({100, 150});
  // A fixed resolution wins over the tier's scale, which would give 160 x 240 here.
  EXPECT_EQ(rs_->renderSize(), IVec2(100, 150));
  Render();
  EXPECT_EQ(size_, screen_);
  // The fixed size is taken back because QualitySettings is static and outlives this test.
  QualitySettings::SetRenderResolution({0, 0});
}

TEST_F(PipelineTest, QualityTiersLoadFromContentJson) {
  // Tier A leaves out several keys that tier B sets, so loading has to accept partial entries.
  Json j = Json::parse(R"({"tiers": [{"name": "A", "shadowResolution": 512, "msaa": 2},
                                     {"name": "B", "shadowResolution": 4096, "msaa": 4, "shadowCascades": 2,
                                      "shadowDistance": 256, "renderScale": 0.75}], "active": 1})");
  QualitySettings::LoadJson(j, "Settings/Quality.json");
  ASSERT_EQ(QualitySettings::tiers().size(), 2u);
  EXPECT_EQ(QualitySettings::activeIndex(), 1);
  EXPECT_EQ(QualitySettings::active().shadowCascades, 2);
  EXPECT_FLOAT_EQ(QualitySettings::active().renderScale, 0.75f);
  try {
    QualitySettings::LoadJson(Json::parse(R"({"tiers": [{"msaa": "four"}]})"), "Settings/Quality.json");
    FAIL() << "a string sample count must be rejected";
  } catch (const ContentError& e) {
    // The message must name both the file and the path of the bad value inside it, so that a
    // content author can find it.
    EXPECT_NE(std::string(e.what()).find("Settings/Quality.json"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("/tiers/0/msaa"), std::string::npos) << e.what();
  }
}

// Adds a camera on black and an empty post profile to the fixture. The render system and the test
// share the same profile, so effects added or edited through it take effect at the next Render().
class PostTest : public RenderFixture {
 protected:
  void SetUp() override {
    // The base has to run first: it creates the world and the render system used by the lines
    // below.
    RenderFixture::SetUp();
    cam = MakeCamera({0, 0, -5}, Vec3(0), colors::black);
    profile = std::make_shared<PostProfile>();
    rs_->SetPostProfile(profile);
  }
  Camera* cam = nullptr;
  std::shared_ptr<PostProfile> profile;
};

TEST_F(PostTest, VignetteDarkensTheCornersOnlyWhileActive) {
  // At scale 20 the quad fills the whole view, so the corners are white until the vignette darkens
  // them.
  MakeMesh(PrimitiveType::Quad, {0, 0, 0}, Mat("Unlit", colors::white), Vec3(0), Vec3(20));
  auto& v = profile->GetOrAdd<Vignette>();
  v.intensity = 0.5f;
  v.smoothness = 0.4f;
  v.active = false;
  Render();
  EXPECT_GT(At(1, 1).lum(), 250);
  v.active = true;
  Render();
  Save("vignette");
  EXPECT_LT(At(1, 1).lum(), 150) << Str(At(1, 1));
  EXPECT_GT(AtFrac(0.5f, 0.5f).lum(), 245) << "the centre keeps its colour";
  // The vignette stays active, so a bright corner now can only come from the camera's own switch.
  cam->renderPostProcessing = false;
  Render();
  EXPECT_GT(At(1, 1).lum(), 250) << "a camera without post processing skips the profile";
}

TEST_F(PostTest, ColourGradingDesaturatesAndExposes) {
  MakeMesh(PrimitiveType::Quad, {0, 0, 0}, Mat("Unlit", {0.5f, 0.1f, 0.1f, 1}), Vec3(0), Vec3(20));
  auto& g = profile->GetOrAdd<ColorAdjustments>();
  g.saturation = -100;
  Render();
  Rgba c = AtFrac(0.5f, 0.5f);
  EXPECT_LE(std::abs(c.r - c.g), 2) << Str(c);
  EXPECT_LE(std::abs(c.g - c.b), 2) << Str(c);
  g.saturation = 0;
  g.postExposure = 1;  // one stop: twice as bright
  Render();
  c = AtFrac(0.5f, 0.5f);
  EXPECT_NEAR(c.r, 255, 2);
  // One stop doubles each channel: green goes from 0.1 to 0.2, which is 51 of 255, and red from
  // 0.5 to 1.0, which is 255.
  EXPECT_NEAR(c.g, 51, 3);
  g.active = false;
  Render();
  EXPECT_NEAR(AtFrac(0.5f, 0.5f).r, 128, 2);
}

TEST_F(PostTest, BloomSpillsBrightLightAroundItself) {
  auto glow = Mat("Unlit", {1, 1, 1, 1});
  MakeMesh(PrimitiveType::Quad, {0, 0, 0}, glow, Vec3(0), Vec3(0.4f));
  auto& b = profile->GetOrAdd<Bloom>();
  b.threshold = 0.5f;
  b.intensity = 2.f;
  b.active = false;
  // The quad reaches 0.2 from its centre, so 0.35 is 0.15 outside it. The frame without bloom
  // shows that this pixel is dark by itself, so light seen there later comes from the bloom.
  Vec3 edge = cam->WorldToScreenPoint({0.35f, 0, 0});  // just outside the quad
  Render();
  EXPECT_LT(At(int(edge.x), int(edge.y)).lum(), 3);
  b.active = true;
  Render();
  Save("bloom");
  EXPECT_GT(At(int(edge.x), int(edge.y)).lum(), 7) << Str(At(int(edge.x), int(edge.y)));
  EXPECT_LT(At(2, 2).lum(), 3) << "far corners stay dark";
}

TEST_F(PostTest, HighestPriorityVolumeProvidesTheProfile) {
  // The profile set in SetUp() is dropped first, so that the volumes decide which one is used.
  rs_->SetPostProfile(nullptr);
  auto low = std::make_shared<PostProfile>(), high = std::make_shared<PostProfile>();
  auto* v1 = world().CreateObject("Volume A")->AddComponent<PostVolume>();
  v1->profile = low;
  auto* v2 = world().CreateObject("Volume B")->AddComponent<PostVolume>();
  v2->profile = high;
  v2->priority = 5;
  EXPECT_EQ(rs_->postProfile(), high);
  v2->SetEnabled(false);
  EXPECT_EQ(rs_->postProfile(), low);
  // A weight of 0 rules a volume out even while it is enabled. The other volume is already
  // disabled, so no profile remains.
  v1->weight = 0;
  EXPECT_EQ(rs_->postProfile(), nullptr);
}

TEST_F(PostTest, ProfileRoundTripsThroughJsonAndRejectsUnknownEffects) {
  auto p = PostProfile::FromJson(Json::parse(R"({"effects": [
      {"type": "Bloom", "threshold": 0.8, "intensity": 1.5},
      {"type": "Vignette", "active": false, "intensity": 0.25},
      {"type": "ColorAdjustments", "saturation": 20, "colorFilter": "#FF8080"}]})"),
                                 "Post/Main.json");
  ASSERT_EQ(p->effects.size(), 3u);
  EXPECT_FLOAT_EQ(p->Get<Bloom>()->intensity, 1.5f);
  EXPECT_FALSE(p->Get<Vignette>()->active);
  // The hex pair 80 is 128, so green is 128 / 255, about 0.502, with no colour space conversion on
  // loading.
  EXPECT_NEAR(p->Get<ColorAdjustments>()->colorFilter.g, 128 / 255.f, 1e-3f);
  auto copy = p->Clone();
  EXPECT_FLOAT_EQ(copy->Get<Bloom>()->threshold, 0.8f);
  copy->Get<Bloom>()->threshold = 0.1f;
  EXPECT_FLOAT_EQ(p->Get<Bloom>()->threshold, 0.8f) << "a clone is independent";
  EXPECT_THROW(PostProfile::FromJson(Json::parse(R"({"effects": [{"type": "Fog"}]})"), "Post/Main.json"), ContentError);
}

TEST_F(PipelineTest, OverlaysDrawInOrderAtWindowResolutionAfterTheScene) {
  MakeCamera({0, 0, -5}, Vec3(0), colors::blue);
  SetTier(1, 0.5f);
  std::vector<int> order;
  auto fill = [&](int id, float r, float g, float b, int y0) {
    // The returned function runs later, during Render(), when the arguments of this call are gone,
    // so it keeps copies of them. Only order is shared by reference.
    return [&, id, r, g, b, y0](const FrameTarget& t) {
      order.push_back(id);
      // The scene is drawn at 80 x 120 here because of the scale of 0.5, yet the overlays must get
      // the full window size.
      EXPECT_EQ(t.size, IVec2(160, 240));
      glEnable(GL_SCISSOR_TEST);
      // glClear respects the scissor box, so this fills only the rows from y0 up to the top. The
      // test is switched off afterwards so that later drawing is not cut.
      glScissor(0, y0, t.size.x, t.size.y - y0);
      glClearColor(r, g, b, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glDisable(GL_SCISSOR_TEST);
    };
  };
  // The first argument sets the order. Red is added first but has the higher number, so drawing in
  // order of adding would fail the test.
  int top = rs_->AddOverlay(10, fill(2, 1, 0, 0, 120));  // red over the top half
  rs_->AddOverlay(1, fill(1, 0, 1, 0, 60));              // green, drawn first, partly covered
  Render();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // Row 200 is covered by both overlays, row 90 only by the green one from 60 up, and row 10 by
  // neither.
  EXPECT_TRUE(Near(At(10, 200), {255, 0, 0}, 1));
  EXPECT_TRUE(Near(At(10, 90), {0, 255, 0}, 1));
  EXPECT_TRUE(Near(At(10, 10), {0, 0, 255}, 1)) << "the scene shows below the overlays";
  rs_->RemoveOverlay(top);
  order.clear();
  Render();
  EXPECT_EQ(order, (std::vector<int>{1}));
  EXPECT_TRUE(Near(At(10, 200), {0, 255, 0}, 1));
}

TEST_F(PipelineTest, ScreenshotIsAPngWithTheTopRowFirst) {
  MakeCamera({0, 0, -5}, Vec3(0), colors::black);
  MakeMesh(PrimitiveType::Quad, {0, 2.5f, 0}, Mat("Unlit", colors::red), Vec3(0), Vec3(4, 2, 1));
  // There is no Render() before this, so taking the screenshot has to produce the frame itself.
  std::string path = Save("orientation");
  int w = 0, h = 0, n = 0;
  // The last argument asks for 4 channels whatever the file holds, which the steps of 4 bytes in
  // px rely on.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 240);
  // Row 0 is the top of the image here, while At() counts rows from the bottom.
  auto px = [&](int x, int y) {
    return Rgba{data[(y * w + x) * 4], data[(y * w + x) * 4 + 1], data[(y * w + x) * 4 + 2], 255};
  };
  EXPECT_TRUE(Near(px(80, 5), {255, 0, 0}, 2)) << "the quad is above the camera: top of the image";
  EXPECT_TRUE(Near(px(80, 235), {0, 0, 0}, 2));
  stbi_image_free(data);
  EXPECT_FALSE(rs_->SaveScreenshot("/nonexistent-dir/x.png"));
}

// A small level put together the way content does: sky, a lit floor and blocks with shadows,
// a gum link between two blocks, a spark burst, MSAA and post effects. Each part is checked
// where it must show.
TEST_F(PipelineTest, ComposedLevelShowsEveryPart) {
  QualitySettings::SetTiers({{"High", 2048, 4, 2, 40.f, 1.f, true}}, 0);
  Camera* cam = MakeCamera({0, 4, -9}, {18, 0, 0});
  cam->clearFlags = CameraClearFlags::Skybox;
  auto sky = std::make_shared<Material>(std::string("Sky"));
  RenderSettings::skybox = sky;
  MakeSun({50, 150, 0}, 1.f, LightShadows::Soft);  // shadows fall towards the camera
  auto floor = Mat("Lit", {0.6f, 0.62f, 0.58f, 1});
  MakeMesh(PrimitiveType::Plane, {0, 0, 0}, floor);
  auto blockMat = Mat("Lit", {0.3f, 0.55f, 0.9f, 1});
  MakeMesh(PrimitiveType::Cube, {-2, 0.5f, 0}, blockMat);
  MakeMesh(PrimitiveType::Cube, {2, 0.5f, 1}, blockMat, {0, 30, 0});
  MakeMesh(PrimitiveType::Sphere, {0, 0.6f, 2}, Mat("Lit", {0.9f, 0.4f, 0.3f, 1}), Vec3(0), Vec3(1.2f));
  auto* gum = world().CreateObject("ElasticLink_0")->AddComponent<LineRenderer>();
  // The blocks are 1 high and stand on the floor, so a height of 1.0 runs the gum between the
  // centres of their tops.
  gum->SetPositions({{-2, 1.0f, 0}, {2, 1.0f, 1}});
  gum->SetWidth(0.25f);
  gum->numCapVertices = 4;
  gum->textureMode = LineTextureMode::Tile;
  auto gumMat = std::make_shared<Material>(std::string("GumLine"));
  // The content folder has to be set before the texture below is loaded by its relative name.
  Paths::SetContent(GUMLAB_CONTENT);
  gumMat->SetTexture("_BaseMap", Resources::Load<Texture2D>("Textures/Gum"));
  gum->SetSharedMaterial(gumMat);
  auto* sparks = world().CreateObject("Sparks")->AddComponent<ParticleSystem>();
  sparks->transform()->SetPosition({0, 2.5f, 1});
  sparks->main.playOnAwake = false;
  sparks->main.startSize = 0.2f;
  sparks->main.startSpeed = 0;
  sparks->main.startColor = {1, 0.9f, 0.4f, 1};
  sparks->shape.shapeType = ParticleShapeType::Sphere;
  sparks->shape.radius = 0.6f;
  sparks->SetSharedMaterial(std::make_shared<Material>(std::string("Particle")));
  // The sparks are emitted by hand and have no speed, so they stay within the sphere and are there
  // in the single frame drawn.
  sparks->Emit(60);
  auto profile = std::make_shared<PostProfile>();
  profile->GetOrAdd<Vignette>().intensity = 0.25f;
  profile->GetOrAdd<Bloom>().threshold = 0.95f;
  rs_->SetPostProfile(profile);
  Render();
  Save("composed_level");
  // Finds the pixel that shows a world point. The depth is ignored, so the point must lie in front
  // of the camera with nothing before it.
  auto at = [&](Vec3 w) {
    Vec3 s = cam->WorldToScreenPoint(w);
    return At(int(s.x), int(s.y));
  };
  Rgba skyTop = AtFrac(0.5f, 0.97f);
  EXPECT_GT(skyTop.b, skyTop.r + 30) << Str(skyTop);
  // The point is the average of the gum's two ends: (-2, 1, 0) and (2, 1, 1) give (0, 1, 0.5).
  Rgba mid = at({0, 1.0f, 0.5f});  // the gum's middle
  EXPECT_GT(mid.r, mid.g + 40) << "pink gum " << Str(mid);
  EXPECT_GT(at({0, 2.5f, 1}).lum(), 150) << "sparks";
  // The sun moves the shadow of the left block's top by about (0.42, -0.73), so it covers x from
  // -2.08 to -1.08 and z from -1.23 to -0.23. The first point lies in it, and the second is on
  // open floor.
  EXPECT_LT(at({-1.4f, 0, -0.8f}).lum() + 40, at({-4, 0, -2}).lum()) << "a block's shadow on the floor";
  EXPECT_GT(rs_->stats().shadowDrawCalls, 0);
}

TEST_F(PipelineTest, HeadlessFramesRenderNothingUnlessAsked) {
  MakeCamera({0, 0, -5});
  h_->Step(3);
  EXPECT_EQ(rs_->framesRendered(), 0);
  EXPECT_TRUE(rs_->headless());
  rs_->SetAlwaysRender(true);
  h_->Step(2);
  // Only the last two steps count: the three earlier ones are not made up for once rendering is
  // turned on.
  EXPECT_EQ(rs_->framesRendered(), 2);
}

}  // namespace
}  // namespace engine::rendertest
