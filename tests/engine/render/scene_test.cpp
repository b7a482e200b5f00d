// Scene rendering read back from the offscreen target: lighting, depth order, transparency,
// lines, sky, shadows, skinning.
#include <array>
#include <cmath>
#include <iomanip>

#include "render_fixture.h"

namespace engine::rendertest {
namespace {

// Builds small scenes in code, renders them offscreen and checks the result by reading pixels
// back. Each test sets up a camera, then any lights, meshes, lines, skins or particles it needs,
// calls Render(), and compares pixels near known world or screen points with expected colours.
// Pixel reads see the last rendered frame, so any change to the scene, a material or a global
// needs another Render() before it can be checked. RenderSettings, QualitySettings::active() and
// shader globals are shared statics that tests write directly, while ShadowTest keeps its common
// scene in Build().
class SceneTest : public RenderFixture {
 protected:
  // Projects the point and truncates to a pixel. Depth is ignored, so the colour is that of
  // whatever is frontmost there, and the point must lie on screen.
  Rgba AtWorld(const Camera* cam, Vec3 p) const {
    Vec3 s = cam->WorldToScreenPoint(p);
    return At(int(s.x), int(s.y));
  }
  // Pixels of one colour in the last frame: how many, and their centre in screen pixels.
  struct Blob {
    int count = 0;
    Vec2 centre{0, 0};
  };
  // Scans the whole frame, adding up pixel centres (hence the half-pixel offsets) and dividing by
  // the count. Separate patches of the same colour merge into one blob, so each object sought
  // needs a colour of its own.
  Blob Find(Rgba colour, int tol = 30) const {
    Blob b;
    for (int y = 0; y < size_.y; ++y)
      for (int x = 0; x < size_.x; ++x)
        if (Near(At(x, y), colour, tol)) ++b.count, b.centre += Vec2(x + 0.5f, y + 0.5f);
    // With no match the centre stays at 0,0 instead of dividing by zero; count tells the two cases
    // apart.
    if (b.count) b.centre /= float(b.count);
    return b;
  }
  // Lit pixels down the screen column through a world point: a line's thickness there.
  int ColumnCoverage(const Camera* cam, Vec3 p) const {
    // Counts whatever is not near black in the full column, so it needs a black clear colour and
    // nothing else crossing that column.
    int x = int(cam->WorldToScreenPoint(p).x), n = 0;
    for (int y = 0; y < size_.y; ++y) n += !Near(At(x, y), {0, 0, 0}, 10);
    return n;
  }
};

TEST_F(SceneTest, LitCubeFacesTheLightBrighterThanTheOthers) {
  MakeCamera({0, 0, -4});
  // Light travels down and towards +Z+X: the top and the -X / -Z faces are lit.
  MakeSun({50, 30, 0});
  RenderSettings::ambientMode = AmbientMode::Flat;
  RenderSettings::ambientLight = {0.1f, 0.1f, 0.1f, 1};
  MakeMesh(PrimitiveType::Cube, {0, 0, 0}, Mat("Lit", {0.8f, 0.8f, 0.8f, 1}), {25, 35, 0});
  Render();
  Save("lit_cube");
  // A corner pixel the cube does not reach, so it holds the clear colour: 0.1, 0.1, 0.3 scaled by
  // 255 gives about 26, 26, 77.
  Rgba bg = At(2, 2);
  EXPECT_TRUE(Near(bg, {26, 26, 77}, 2)) << Str(bg);
  // Centre of the screen is the cube, not the background.
  Rgba mid = AtFrac(0.5f, 0.5f);
  EXPECT_FALSE(Near(mid, bg, 10)) << Str(mid);
  // The face turned towards the camera (its -Z side) also faces the light; the face on the
  // right (+X side, turned away from a light that travels towards +X) gets ambient only.
  Rgba front = AtFrac(0.45f, 0.55f);
  Rgba right = AtFrac(0.6f, 0.45f);
  EXPECT_GT(front.lum(), right.lum() + 40) << "front " << Str(front) << " right " << Str(right);
  // Ambient alone: 0.8 albedo times 0.1 ambient times 255 is about 20.
  EXPECT_TRUE(Near(right, {20, 20, 20}, 12)) << Str(right);
  EXPECT_GT(rs_->stats().drawCalls, 0);
}

// Builds a material that the tests below expect to mix by alpha: blue at alpha 0.5 over red should
// read 128, 0, 128.
std::shared_ptr<Material> Transparent(const char* shader, Color c) {
  auto m = std::make_shared<Material>(std::string(shader));
  m->SetColor(c);
  m->SetInt("_SrcBlend", 5);
  m->SetInt("_DstBlend", 10);
  // With depth writes off, this surface cannot hide anything drawn after it at a greater depth.
  m->SetInt("_ZWrite", 0);
  m->SetRenderQueue(queue::Transparent);
  return m;
}

TEST_F(SceneTest, NearerOpaqueHidesFartherWhateverTheCreationOrder) {
  MakeCamera({0, 0, -5});
  MakeMesh(PrimitiveType::Quad, {0, 0, 1}, Mat("Unlit", colors::green), Vec3(0), Vec3(3));
  // Created last and also covering the centre, so plain creation order without a depth test would
  // leave red on top.
  MakeMesh(PrimitiveType::Quad, {0, 0, 2}, Mat("Unlit", colors::red), Vec3(0), Vec3(4));
  Render();
  EXPECT_TRUE(Near(AtFrac(0.5f, 0.5f), {0, 255, 0}, 2)) << Str(AtFrac(0.5f, 0.5f));
}

TEST_F(SceneTest, TransparentObjectBlendsOverTheOpaqueOneBehindIt) {
  MakeCamera({0, 0, -5});
  // Created first, so only the queue puts it after the opaque quad.
  MakeMesh(PrimitiveType::Quad, {-1, 0, 1}, Transparent("Unlit", {0, 0, 1, 0.5f}), Vec3(0), Vec3(2));
  MakeMesh(PrimitiveType::Quad, {0, 0, 2}, Mat("Unlit", colors::red), Vec3(0), Vec3(4));
  Render();
  Save("transparent");
  // The blue quad spans x -2 to 0, so its right edge falls at mid-screen. Twenty pixels left of
  // that shows blue over red, twenty pixels right shows bare red.
  Rgba left = At(screen_.x / 2 - 20, screen_.y / 2);
  Rgba right = At(screen_.x / 2 + 20, screen_.y / 2);
  EXPECT_TRUE(Near(left, {128, 0, 128}, 3)) << Str(left);
  EXPECT_TRUE(Near(right, {255, 0, 0}, 2)) << Str(right);
}

// The order matters to the result: red, blue, green gives 64, 128, 64, while drawing the nearer
// green before the blue would give 64, 64, 128. The near quad is created first, so creation order
// would fail.
TEST_F(SceneTest, TransparentObjectsDrawBackToFront) {
  MakeCamera({0, 0, -5});
  MakeMesh(PrimitiveType::Quad, {0, 0, 1}, Transparent("Unlit", {0, 1, 0, 0.5f}), Vec3(0), Vec3(2));  // near
  MakeMesh(PrimitiveType::Quad, {0, 0, 1.5f}, Transparent("Unlit", {0, 0, 1, 0.5f}), Vec3(0), Vec3(2));
  MakeMesh(PrimitiveType::Quad, {0, 0, 2}, Mat("Unlit", colors::red), Vec3(0), Vec3(4));
  Render();
  // red, then blue over it, then green over both.
  EXPECT_TRUE(Near(AtFrac(0.5f, 0.5f), {64, 128, 64}, 3)) << Str(AtFrac(0.5f, 0.5f));
}

TEST_F(SceneTest, LitMaterialMadeTransparentTheWayTheRagdollFadeDoes) {
  MakeCamera({0, 0, -5});
  MakeSun({0, 0, 0});  // straight along +Z: the quad's front gets full light
  RenderSettings::ambientMode = AmbientMode::Flat;
  RenderSettings::ambientLight = colors::black;
  auto m = Mat("Lit", {0, 0, 1, 0.5f});
  // A highlight would add light on top of the blend and spoil the exact half-and-half colour.
  m->SetColor("_SpecColor", colors::black);
  // The fade's switches, as content and code set them.
  m->SetFloat("_Surface", 1);
  m->SetFloat("_Blend", 0);
  m->EnableKeyword("_SURFACE_TYPE_TRANSPARENT");
  m->DisableKeyword("_ALPHATEST_ON");
  m->SetInt("_SrcBlend", 5);
  m->SetInt("_DstBlend", 10);
  m->SetInt("_ZWrite", 0);
  m->SetRenderQueue(3000);
  // Created before the red quad behind it, so the render queue has to put it second.
  MakeMesh(PrimitiveType::Quad, {0, 0, 1}, m, Vec3(0), Vec3(2));
  MakeMesh(PrimitiveType::Quad, {0, 0, 2}, Mat("Unlit", colors::red), Vec3(0), Vec3(4));
  Render();
  EXPECT_TRUE(Near(AtFrac(0.5f, 0.5f), {128, 0, 128}, 4)) << Str(AtFrac(0.5f, 0.5f));
  // Edits the material already in use; the next frame must pick up the new alpha. At alpha 0 the
  // blue adds nothing and the red shows at full strength.
  m->SetColor("_BaseColor", {0, 0, 1, 0});  // faded out
  Render();
  EXPECT_TRUE(Near(AtFrac(0.5f, 0.5f), {255, 0, 0}, 3)) << Str(AtFrac(0.5f, 0.5f));
}

// Two texels, red then white, repeated: along a tiled line each world unit shows both.
std::shared_ptr<Texture2D> Stripes() {
  auto t = std::make_shared<Texture2D>(2, 1);
  t->SetPixel(0, 0, colors::red);
  t->SetPixel(1, 0, colors::white);
  // Point sampling without mipmaps keeps each texel pure; filtering would mix red and white into
  // pinks that fail the tight tolerances.
  t->filterMode = FilterMode::Point;
  t->mipmaps = false;
  t->Apply();
  return t;
}

TEST_F(SceneTest, TexturedLineBetweenTwoPointsTilesAlongItsLength) {
  Camera* cam = MakeCamera({0, 0, -5}, Vec3(0), colors::black);
  GameObject* go = world().CreateObject("Gum");
  auto* line = go->AddComponent<LineRenderer>();
  line->SetPositions({{-1, 0, 0}, {1, 0, 0}});
  line->SetWidth(0.3f);
  line->textureMode = LineTextureMode::Tile;
  auto m = std::make_shared<Material>(std::string("GumLine"));
  m->SetFloat("_Shade", 0);
  m->SetTexture("_BaseMap", Stripes());
  line->SetSharedMaterial(m);
  Render();
  Save("line_tiled");
  // Reads the current frame at each call, so the same helper serves every Render() below.
  auto colourAt = [&](float x, float y) {
    Vec3 s = cam->WorldToScreenPoint({x, y, 0});
    return At(int(s.x), int(s.y));
  };
  struct Case {
    float x;
    Rgba want;
  };
  // The texture coordinate counts world units from the start at x = -1. So x = -0.75 is 0.25
  // along, in the red half; x = -0.25 is 0.75, in the white half; x = 0.25 is 1.25, which wraps
  // round to red again.
  for (Case c : {Case{-0.75f, {255, 0, 0}}, Case{-0.25f, {255, 255, 255}}, Case{0.25f, {255, 0, 0}},
                 Case{0.75f, {255, 255, 255}}}) {
    EXPECT_TRUE(Near(colourAt(c.x, 0), c.want, 3)) << "x " << c.x << " got " << Str(colourAt(c.x, 0));
  }
  // Outside the width, and past the ends (no caps): background.
  EXPECT_TRUE(Near(colourAt(0.25f, 0.3f), {0, 0, 0}, 2));
  EXPECT_TRUE(Near(colourAt(1.1f, 0), {0, 0, 0}, 2));

  // Per-instance tiling doubles the rate: red, white every half unit.
  line->textureScale = {2, 1};
  Render();
  // x = -0.875 is 0.125 along, doubled to 0.25: red. x = -0.625 is 0.375 along, doubled to 0.75:
  // white.
  EXPECT_TRUE(Near(colourAt(-0.875f, 0), {255, 0, 0}, 3)) << Str(colourAt(-0.875f, 0));
  EXPECT_TRUE(Near(colourAt(-0.625f, 0), {255, 255, 255}, 3)) << Str(colourAt(-0.625f, 0));

  // Cap vertices round the ends off beyond the end points.
  line->numCapVertices = 6;
  Render();
  Save("line_caps");
  EXPECT_FALSE(Near(colourAt(1.1f, 0), {0, 0, 0}, 20)) << Str(colourAt(1.1f, 0));
  // The cap has radius 0.15 about x = 1. At x = 1.1 it is about 0.11 high, so 0.14 lies outside
  // it, but a square end would cover that point.
  EXPECT_TRUE(Near(colourAt(1.1f, 0.14f), {0, 0, 0}, 20)) << "the cap is round, not square";
}

TEST_F(SceneTest, LineFacesTheCameraFromAnyAngle) {
  // The pitch is the angle whose tangent is 4/3, so the camera looks straight at the origin from 5
  // units away.
  Camera* cam = MakeCamera({0, 4, -3}, {53.13f, 0, 0}, colors::black);
  auto* line = world().CreateObject("Line")->AddComponent<LineRenderer>();
  line->SetPositions({{-1, 0, 0}, {1, 0, 0}});
  line->SetWidth(0.2f);
  line->SetSharedMaterial(Mat("Unlit", colors::green));
  Render();
  Vec3 s = cam->WorldToScreenPoint({0, 0, 0});
  EXPECT_TRUE(Near(At(int(s.x), int(s.y)), {0, 255, 0}, 2));
  // Its full width shows on screen: the ribbon is not edge-on to this camera.
  Vec3 up = cam->WorldToScreenPoint(Vec3(0, 0, 0) + cam->transform()->up() * 0.08f);
  // The probe sits 0.08 up from the middle, inside the half width of 0.1. A ribbon fixed in the XY
  // plane would be foreshortened to about 0.06 here and miss it.
  EXPECT_TRUE(Near(At(int(up.x), int(up.y)), {0, 255, 0}, 2));
  // Colours run from the start colour to the end colour along the line.
  line->startColor = colors::red;
  line->endColor = colors::blue;
  // White leaves the line's own colours untinted; the green material would cancel both red and
  // blue.
  line->SetSharedMaterial(Mat("Unlit", colors::white));
  Render();
  // These points are 5% in from each end, so the expected mix is about 242 of one colour and 13 of
  // the other.
  Vec3 a = cam->WorldToScreenPoint({-0.9f, 0, 0}), b = cam->WorldToScreenPoint({0.9f, 0, 0});
  Rgba ca = At(int(a.x), int(a.y)), cb = At(int(b.x), int(b.y));
  EXPECT_GT(ca.r, 220) << Str(ca);
  EXPECT_LT(ca.b, 35) << Str(ca);
  EXPECT_GT(cb.b, 220) << Str(cb);
  EXPECT_LT(cb.r, 35) << Str(cb);
}

TEST_F(SceneTest, LineThicknessRunsFromStartWidthToEndWidth) {
  Camera* cam = MakeCamera({0, 0, -5}, Vec3(0), colors::black);
  auto* line = world().CreateObject("Line")->AddComponent<LineRenderer>();
  line->SetPositions({{-1.5f, 0, 0}, {1.5f, 0, 0}});
  line->SetSharedMaterial(Mat("Unlit", colors::green));
  struct Case {
    float start, end, multiplier;
  };
  for (Case c : {Case{0.2f, 0.8f, 1}, Case{0.8f, 0.2f, 1}, Case{0.15f, 0.3f, 2}}) {
    line->startWidth = c.start;
    line->endWidth = c.end;
    line->widthMultiplier = c.multiplier;
    Render();
    // The outer samples stay 0.3 short of the ends, clear of the line's end edges.
    for (float x : {-1.2f, 0.f, 1.2f}) {
      float t = (x + 1.5f) / 3.f;
      // Width is interpolated first and then multiplied. For 0.2 to 0.8 at x = -1.2, t is 0.1 and
      // the width 0.26; the last case runs from 0.3 to 0.6 after its multiplier of 2.
      float width = (c.start + (c.end - c.start) * t) * c.multiplier;
      // Projecting the top and bottom edges turns the world width into pixels. Screen y grows
      // upwards, so top minus bottom is positive.
      float want = cam->WorldToScreenPoint({x, width / 2, 0}).y - cam->WorldToScreenPoint({x, -width / 2, 0}).y;
      EXPECT_NEAR(ColumnCoverage(cam, {x, 0, 0}), want, 1.5f)
          << std::setprecision(3) << "widths " << c.start << ".." << c.end << " x" << c.multiplier << " at x " << x;
    }
  }
}

TEST_F(SceneTest, CornerVerticesRoundTheOuterSideOfABend) {
  Camera* cam = MakeCamera({0, 0, -5}, Vec3(0), colors::black);
  auto* line = world().CreateObject("Line")->AddComponent<LineRenderer>();
  // Heading +X, then a 120 degree left turn at the origin; the outer side is below right, and
  // the bend mirrors about the -30 degree ray.
  line->SetPositions({{-1.5f, 0, 0}, {0, 0, 0}, {-0.75f, 1.299f, 0}});
  line->SetWidth(1.f);
  line->SetSharedMaterial(Mat("Unlit", colors::green));
  // Angles run anticlockwise from +X about the origin, which is the bend itself.
  auto polar = [](float deg, float r) {
    return Vec3(r * std::cos(glm::radians(deg)), r * std::sin(glm::radians(deg)), 0);
  };
  struct Probe {
    const char* where;
    Vec3 p;
    // Expected coverage without corner vertices, and with one or more of them.
    bool plain, rounded;
  };
  // The half width is 0.5, so probes at 0.4 fall within a round corner and the one at 0.6 just
  // beyond it. A full mitre on a 120 degree turn would reach 0.5 / cos 60 = 1 and light that last
  // probe.
  const Probe probes[] = {
      {"where the first edge meets the bend", polar(-90, 0.4f), false, true},
      {"where the second edge meets the bend", polar(30, 0.4f), false, true},
      {"inside the bend", polar(-30, 0.4f), true, true},
      {"where a mitre would reach", polar(-30, 0.6f), false, false},
      {"on the inner side", polar(150, 0.4f), true, true},
  };
  for (int corners : {0, 1, 6}) {
    line->numCornerVertices = corners;
    Render();
    Save("line_corner_" + std::to_string(corners));
    for (const Probe& pr : probes) {
      // One corner vertex must already fill the same probes as six.
      bool lit = corners > 0 ? pr.rounded : pr.plain;
      Rgba got = AtWorld(cam, pr.p);
      EXPECT_TRUE(Near(got, lit ? Rgba{0, 255, 0} : Rgba{0, 0, 0}, 2))
          << pr.where << " should be " << (lit ? "lit" : "empty") << " with " << corners << " corner vertices, got "
          << Str(got);
    }
  }
}

TEST_F(SceneTest, RepeatedMeshesDrawInstancedAndLookTheSame) {
  MakeCamera({0, 0, -8});
  MakeSun({40, 30, 0});
  auto shared = Mat("Lit", {0.7f, 0.6f, 0.5f, 1});
  std::vector<MeshRenderer*> cubes;
  // Three columns by two rows, each cube turned differently, so a wrong per-instance transform or
  // normal would change the picture. Scales stay uniform, which the batching relies on.
  for (int i = 0; i < 6; ++i)
    cubes.push_back(MakeMesh(PrimitiveType::Cube, {-2.f + 2.f * (i % 3), i < 3 ? 1.5f : -1.5f, 0}, shared,
                             {10.f * i, 30.f * i, 5.f * i}));
  Render();
  Save("instanced");
  EXPECT_EQ(rs_->stats().drawCalls, 1) << "six cubes with one material: one instanced draw";
  // A copy is needed because the next Render() replaces the pixels.
  std::vector<uint8_t> batched = px_;
  // The same scene drawn one cube at a time (a material each) must look the same.
  for (auto* c : cubes) c->SetSharedMaterial(Mat("Lit", {0.7f, 0.6f, 0.5f, 1}));
  Render();
  EXPECT_EQ(rs_->stats().drawCalls, 6);
  int differing = 0;
  for (size_t i = 0; i < px_.size(); ++i) differing += std::abs(int(px_[i]) - int(batched[i])) > 2;
  EXPECT_EQ(differing, 0);
  // A stretched cube is never batched: its normals need the full inverse.
  cubes[0]->transform()->SetLocalScale({1, 2, 1});
  // The first two cubes share a material again, so the stretch alone keeps them apart; if they
  // were batched, the count would drop to 5.
  cubes[1]->SetSharedMaterial(cubes[0]->sharedMaterial());
  Render();
  EXPECT_EQ(rs_->stats().drawCalls, 6);
}

TEST_F(SceneTest, CubemapSkyShowsTheFaceInViewDirection) {
  Camera* cam = MakeCamera({0, 0, 0});
  cam->clearFlags = CameraClearFlags::Skybox;
  auto cube = std::make_shared<Cubemap>();
  // One colour per face lets a single pixel tell which face was sampled: index 4 for +Z, 0 for +X
  // and 2 for straight up.
  Color faces[6] = {colors::red, colors::green, colors::blue, colors::yellow, colors::white, colors::black};
  for (int i = 0; i < 6; ++i) cube->faces[i] = std::make_shared<Texture2D>(8, 8, faces[i]);
  auto sky = std::make_shared<Material>(std::string("Sky"));
  sky->EnableKeyword("_SKY_CUBEMAP");
  sky->SetTexture("_Cube", cube);
  RenderSettings::skybox = sky;
  Render();
  EXPECT_TRUE(Near(AtFrac(0.5f, 0.5f), {255, 255, 255}, 2)) << Str(AtFrac(0.5f, 0.5f));
  cam->transform()->SetEulerAngles({0, 90, 0});  // looking along +X
  Render();
  EXPECT_TRUE(Near(AtFrac(0.5f, 0.5f), {255, 0, 0}, 2)) << Str(AtFrac(0.5f, 0.5f));
  cam->transform()->SetEulerAngles({-90, 0, 0});  // looking up
  Render();
  EXPECT_TRUE(Near(AtFrac(0.5f, 0.5f), {0, 0, 255}, 2)) << Str(AtFrac(0.5f, 0.5f));
}

TEST_F(SceneTest, GradientSkyFillsWhatNothingCovers) {
  Camera* cam = MakeCamera({0, 0, 0});
  cam->clearFlags = CameraClearFlags::Skybox;
  auto sky = std::make_shared<Material>(std::string("Sky"));
  sky->SetColor("_SkyTopColor", colors::blue);
  sky->SetColor("_SkyHorizonColor", colors::white);
  sky->SetColor("_SkyBottomColor", colors::red);
  sky->SetFloat("_SkyExponent", 1);
  RenderSettings::skybox = sky;
  MakeMesh(PrimitiveType::Quad, {0, 0, 3}, Mat("Unlit", colors::green), Vec3(0), Vec3(0.5f));
  Render();
  Save("sky");
  // The camera is level, so the horizon crosses the middle row. It is read near the left edge
  // because the green quad covers the centre.
  Rgba top = AtFrac(0.5f, 0.98f), bottom = AtFrac(0.5f, 0.02f), horizon = AtFrac(0.1f, 0.5f);
  // From white towards blue, the blue channel stays full while red falls, so the gap grows with
  // height. The view does not reach straight up, so pure blue is not expected.
  EXPECT_GT(top.b, top.r + 80) << Str(top);
  EXPECT_GT(bottom.r, bottom.b + 80) << Str(bottom);
  EXPECT_TRUE(Near(horizon, {255, 255, 255}, 12)) << Str(horizon);
  EXPECT_TRUE(Near(AtFrac(0.5f, 0.5f), {0, 255, 0}, 2)) << "the sky stays behind geometry";
}

// Fixture for a cube floating above a plane under a vertical sun. Build() must run before the
// members or LumAt() are used, and it leaves rendering to the test so that settings can be changed
// first.
class ShadowTest : public RenderFixture {
 protected:
  void Build() {
    // Pitched 45 degrees from equal height and distance, so the view centres on the origin, about
    // 8.5 units away.
    cam = MakeCamera({0, 6, -6}, {45, 0, 0});
    // Light goes straight down, so the shadow is the cube's own footprint, half a unit each way
    // from the origin.
    sun = MakeSun({90, 0, 0}, 1.f, LightShadows::Hard);
    RenderSettings::ambientMode = AmbientMode::Flat;
    RenderSettings::ambientLight = {0.2f, 0.2f, 0.2f, 1};
    auto white = Mat("Lit", colors::white);
    // Without a highlight the plane's brightness is just sun plus ambient.
    white->SetColor("_SpecColor", colors::black);
    plane = MakeMesh(PrimitiveType::Plane, {0, 0, 0}, white);
    cube = MakeMesh(PrimitiveType::Cube, {0, 1, 0}, white);
  }
  // The point must be visible from the camera, or the luminance belongs to whatever covers it.
  int LumAt(Vec3 w) {
    Vec3 s = cam->WorldToScreenPoint(w);
    return At(int(s.x), int(s.y)).lum();
  }
  Camera* cam = nullptr;
  Light* sun = nullptr;
  MeshRenderer *plane = nullptr, *cube = nullptr;
};

TEST_F(ShadowTest, CubeCastsAShadowOnThePlaneBelowIt) {
  Build();
  Render();
  Save("shadow");
  // The first point is under the cube yet still in view: the line from it to the camera leaves the
  // footprint at a height of about 0.21, below the cube's underside at 0.5. The second is well
  // clear of the shadow.
  int shaded = LumAt({0, 0, -0.3f}), lit = LumAt({1.5f, 0, -0.3f});
  EXPECT_GT(lit, 200);
  // In shadow only ambient is left, 0.2 times 255 or about 51, while the lit plane is close to
  // full white.
  EXPECT_LT(shaded, 70) << "shadowed " << shaded << " lit " << lit;
}

TEST_F(ShadowTest, CastAndReceiveFlagsTurnTheShadowOff) {
  Build();
  cube->SetCastShadows(false);
  Render();
  EXPECT_GT(LumAt({0, 0, -0.3f}), 200);
  // Each switch is put back before the next is tried, so every frame has exactly one reason for
  // the missing shadow.
  cube->SetCastShadows(true);
  plane->receiveShadows = false;
  Render();
  EXPECT_GT(LumAt({0, 0, -0.3f}), 200);
  plane->receiveShadows = true;
  sun->shadows = LightShadows::None;
  Render();
  EXPECT_GT(LumAt({0, 0, -0.3f}), 200);
}

TEST_F(ShadowTest, NothingIsShadowedBeyondTheShadowDistance) {
  Build();
  QualitySettings::active().shadowDistance = 5;  // the shadow lies about 8.5 m away
  Render();
  EXPECT_GT(LumAt({0, 0, -0.3f}), 200);
  // The quality setting still says 5, so a returning shadow proves the camera's own value was
  // used.
  cam->shadowDistance = 20;  // a camera may ask for more
  Render();
  EXPECT_LT(LumAt({0, 0, -0.3f}), 70);
}

TEST_F(ShadowTest, TwoCascadesStillShadowNearAndFar) {
  QualitySettings::active().shadowCascades = 2;
  Build();
  // A second cube far away falls in the second cascade.
  MakeMesh(PrimitiveType::Cube, {0, 1, 12}, plane->sharedMaterial(), Vec3(0), Vec3(1));
  MakeMesh(PrimitiveType::Plane, {0, 0, 12}, plane->sharedMaterial());
  Render();
  Save("shadow_cascades");
  EXPECT_LT(LumAt({0, 0, -0.3f}), 70);
  // This point is about 18.7 units from the camera, against 8.3 for the first. The sideways sample
  // below shows that the far plane is lit where no cube stands above it.
  EXPECT_LT(LumAt({0, 0, 11.7f}), 90);
  EXPECT_GT(LumAt({2.5f, 0, 11.7f}), 200);
}

TEST_F(SceneTest, SkinnedMeshFollowsItsBones) {
  Camera* cam = MakeCamera({0, 0, -6}, Vec3(0), colors::black);
  GameObject* root = world().CreateObject("Body");
  GameObject* b0 = world().CreateObject("Hips", root->transform());
  GameObject* b1 = world().CreateObject("Head", root->transform());
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = {{-0.5f, -1, 0}, {-0.5f, 1, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}};
  mesh->SetTriangles({0, 1, 2, 0, 2, 3});
  mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  BoneWeight low, high;
  low.weight = {1, 0, 0, 0};
  high.index = {1, 0, 0, 0};
  high.weight = {1, 0, 0, 0};
  mesh->boneWeights = {low, high, high, low};
  // Identity bind poses fit because both bones rest at the origin; a bone's later movement then
  // applies directly to its vertices.
  mesh->bindposes = {Mat4(1.f), Mat4(1.f)};
  auto* skin = root->AddComponent<SkinnedMeshRenderer>();
  skin->sharedMesh = mesh;
  // The order here is what the indices in the bone weights refer to, and it must match bindposes.
  skin->bones = {Ref<Transform>(b0->transform()), Ref<Transform>(b1->transform())};
  skin->rootBone = b0->transform();
  skin->SetSharedMaterial(Mat("Unlit", colors::green));
  auto lit = [&](float x, float y) {
    Vec3 s = cam->WorldToScreenPoint({x, y, 0});
    return !Near(At(int(s.x), int(s.y)), {0, 0, 0}, 10);
  };
  Render();
  EXPECT_TRUE(lit(0, 0.9f));
  EXPECT_FALSE(lit(1.5f, 0.9f));
  // Only the top edge follows, so the quad shears. At y = 0.9 the shift is 95% of 1.5, covering x
  // from about 0.93 to 1.93, which clears x = 0 and includes 1.5.
  b1->transform()->SetLocalPosition({1.5f, 0, 0});
  Render();
  Save("skinned");
  EXPECT_FALSE(lit(0, 0.9f));
  EXPECT_TRUE(lit(1.5f, 0.9f));
  EXPECT_TRUE(lit(0, -0.9f)) << "the bottom stays with the first bone";
  // The same skinning asked for one vertex: the top left corner goes from x = -0.5 to 1.
  Vec3 top = skin->SkinVertex(1);
  EXPECT_NEAR(top.x, 1.0f, 1e-5f);
  EXPECT_NEAR(top.y, 1.0f, 1e-5f);
}

TEST_F(SceneTest, SkinnedVerticesBlendUpToFourWeightedBones) {
  Camera* cam = MakeCamera({0, 0, -6}, Vec3(0), colors::black);
  GameObject* root = world().CreateObject("Body");
  // Bone 0 stays put; every other bone moves its own way, so each weight slot shows.
  const Vec3 moves[4] = {Vec3(0), {1.2f, 0, 0}, {0, 1.2f, 0}, {0.8f, 0.8f, 0}};
  std::vector<Ref<Transform>> bones;
  for (int i = 0; i < 4; ++i) {
    GameObject* b = world().CreateObject("Bone" + std::to_string(i), root->transform());
    bones.push_back(Ref<Transform>(b->transform()));
  }
  // Each case is a small square whose corners all carry the same weights, so the square moves
  // by the weighted blend of the bones' moves. Weights are given unnormalised where it matters.
  struct Case {
    const char* what;
    // Centre of the square before skinning.
    Vec3 rest;
    std::array<int, 4> index;
    std::array<float, 4> weight;
    // Expected offset, worked out by hand from the bone moves.
    Vec3 move;
    // Distinct per case, since Find() tells the squares apart by colour.
    Color colour;
  };
  // Weights are divided by their sum. In the second case bone 1 has 1 of 4 parts, so x moves 1.2 /
  // 4 = 0.3. In the last the sum is 10: x is 0.1 * 0.8 + 0.3 * 1.2 = 0.44 and y is 0.1 * 0.8 + 0.2
  // * 1.2 = 0.32.
  const Case cases[] = {
      {"half still, half moved", {-1.2f, -2.2f, 0}, {0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.6f, 0, 0}, colors::red},
      {"1:3, moved bone first", {0.6f, -2.2f, 0}, {1, 0, 0, 0}, {1, 3, 0, 0}, {0.3f, 0, 0}, colors::green},
      {"four quarters", {-1.2f, 0.4f, 0}, {0, 1, 2, 3}, {0.25f, 0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0}, colors::blue},
      {"four unequal, bones reversed", {0.6f, 0.4f, 0}, {3, 2, 1, 0}, {1, 2, 3, 4}, {0.44f, 0.32f, 0}, colors::white},
  };
  const float half = 0.2f;
  std::vector<SkinnedMeshRenderer*> skins;
  for (const Case& c : cases) {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {c.rest + Vec3(-half, -half, 0), c.rest + Vec3(-half, half, 0), c.rest + Vec3(half, half, 0),
                      c.rest + Vec3(half, -half, 0)};
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    BoneWeight w;
    w.index = c.index;
    w.weight = c.weight;
    mesh->boneWeights.assign(4, w);
    mesh->bindposes.assign(4, Mat4(1.f));
    auto* skin = world().CreateObject(c.what, root->transform())->AddComponent<SkinnedMeshRenderer>();
    skin->sharedMesh = mesh;
    skin->bones = bones;
    skin->rootBone = root->transform();
    skin->SetSharedMaterial(Mat("Unlit", c.colour));
    skins.push_back(skin);
  }
  // All four skins share these bones, so moving them once poses every square.
  for (int i = 0; i < 4; ++i) bones[i]->SetLocalPosition(moves[i]);
  Render();
  Save("skinned_blend");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Vec3 at = c.rest + c.move;
    // The camera faces the squares head on, so each projects to an upright rectangle given by two
    // opposite corners.
    Vec3 lo = cam->WorldToScreenPoint(at - Vec3(half, half, 0)), hi = cam->WorldToScreenPoint(at + Vec3(half, half, 0));
    Blob b = Find({int(c.colour.r * 255), int(c.colour.g * 255), int(c.colour.b * 255)});
    // Where it landed, and still its own size: blending moves, it never scales.
    EXPECT_NEAR(b.centre.x, (lo.x + hi.x) / 2, 1.f) << c.what;
    EXPECT_NEAR(b.centre.y, (lo.y + hi.y) / 2, 1.f) << c.what;
    float area = (hi.x - lo.x) * (hi.y - lo.y);
    // The squares must not overlap after moving, or the covered one would lose pixels here.
    EXPECT_NEAR(b.count, area, area * 0.15f) << c.what;
    // Vertex 2 is the top right corner, hence half is added on both axes.
    Vec3 corner = skins[i]->SkinVertex(2);
    EXPECT_NEAR(corner.x, at.x + half, 1e-4f) << c.what << " (CPU)";
    EXPECT_NEAR(corner.y, at.y + half, 1e-4f) << c.what << " (CPU)";
  }
}

TEST_F(SceneTest, CameraRendersIntoATextureThatAnotherCameraShows) {
  Camera* main = MakeCamera({0, 0, -3}, Vec3(0), colors::black);
  Camera* side = MakeCamera({10, 0, -3}, Vec3(0), colors::green);
  side->gameObject()->SetTag("Untagged");
  // A lower depth than the main camera's, so the texture is filled before the main camera draws it
  // in the same frame.
  side->depth = -1;
  auto rt = std::make_shared<RenderTexture>(64, 64);
  side->targetTexture = rt;
  // Placed ten units aside, in front of the side camera but out of the main camera's view; red at
  // mid-screen can therefore come only through the texture.
  MakeMesh(PrimitiveType::Cube, {10, 0, 0}, Mat("Unlit", colors::red));
  auto screen = Mat("Unlit", colors::white);
  screen->SetTexture("_BaseMap", rt);
  MakeMesh(PrimitiveType::Quad, {0, 0, 0}, screen, Vec3(0), Vec3(2));
  EXPECT_EQ(Camera::main(), main);
  Render();
  Save("render_texture");
  EXPECT_TRUE(Near(AtFrac(0.5f, 0.5f), {255, 0, 0}, 3)) << Str(AtFrac(0.5f, 0.5f));
  // The corner misses the cube and keeps the side camera's green clear colour, while the centre
  // shows the cube.
  Color corner = rt->ReadPixel(1, 1), centre = rt->ReadPixel(32, 32);
  EXPECT_NEAR(corner.g, 1.f, 0.02f);
  EXPECT_NEAR(centre.r, 1.f, 0.02f);
  // A camera with a target reports the target's size, not the screen's.
  EXPECT_EQ(side->pixelWidth(), 64);
}

TEST_F(SceneTest, ShaderGlobalsReachShadersUnlessTheMaterialSetsThem) {
  ShaderSource src;
  src.name = "Test/GlobalTint";
  // The shader writes the uniform out unchanged, so the pixel is the value it received.
  src.fragment = "uniform vec4 _GlobalTint;\nvoid main() { fragColor = _GlobalTint; }\n";
  Shader::Register(src);
  MakeCamera({0, 0, -3}, Vec3(0), colors::black);
  auto m = std::make_shared<Material>(Shader::Find("Test/GlobalTint"));
  MakeMesh(PrimitiveType::Quad, {0, 0, 0}, m, Vec3(0), Vec3(2));
  Shader::SetGlobalColor("_GlobalTint", colors::green);
  Render();
  EXPECT_TRUE(Near(AtFrac(0.5f, 0.5f), {0, 255, 0}, 2));
  Shader::SetGlobalColor("_GlobalTint", colors::blue);
  Render();
  EXPECT_TRUE(Near(AtFrac(0.5f, 0.5f), {0, 0, 255}, 2));
  // The global is still blue at this point, so red shows that the material's value takes
  // precedence.
  m->SetColor("_GlobalTint", colors::red);
  Render();
  EXPECT_TRUE(Near(AtFrac(0.5f, 0.5f), {255, 0, 0}, 2));
}

TEST_F(SceneTest, EyePupilGrowsWithItsThresholdAndTearsTintTheLowerHalf) {
  Camera* cam = MakeCamera({0, 0, -3}, Vec3(0), colors::black);
  MakeSun({0, 0, 0});
  auto eye = Mat("Eye", colors::white);
  eye->SetFloat("_PupilThreshold", 0.3f);
  // A highlight could brighten the dark pupil that the test looks for.
  eye->SetColor("_SpecColor", colors::black);
  MakeMesh(PrimitiveType::Quad, {0, 0, 0}, eye, Vec3(0), Vec3(2));
  auto lumAt = [&](float x, float y) {
    Vec3 s = cam->WorldToScreenPoint({x, y, 0});
    return At(int(s.x), int(s.y)).lum();
  };
  Render();
  EXPECT_LT(lumAt(0, 0), 40) << "pupil in the middle";
  EXPECT_GT(lumAt(0.5f, 0), 180) << "white outside the pupil";
  // The same spot, halfway from the centre to the quad's edge, must turn from white to dark as the
  // pupil grows past it.
  eye->SetFloat("_PupilThreshold", 0.7f);
  Render();
  EXPECT_LT(lumAt(0.5f, 0), 40) << "a larger threshold, a larger pupil";
  // Shrinks the pupil well away from the two tear samples.
  eye->SetFloat("_PupilThreshold", 0.1f);
  eye->SetFloat("_TearAmount", 1);
  Render();
  // Mirrored above and below the middle, so the samples differ only in height.
  Vec3 low = cam->WorldToScreenPoint({0.8f, -0.8f, 0}), high = cam->WorldToScreenPoint({0.8f, 0.8f, 0});
  Rgba l = At(int(low.x), int(low.y)), hi = At(int(high.x), int(high.y));
  EXPECT_GT(l.b - l.r, 40) << "tears tint the lower half " << Str(l);
  EXPECT_LT(std::abs(hi.b - hi.r), 10) << Str(hi);
}

TEST_F(SceneTest, EmissionBurnAndAdditiveBrightenWhatTheyCover) {
  MakeCamera({0, 0, -3}, Vec3(0), Color(0.2f, 0.2f, 0.2f, 1));
  RenderSettings::ambientMode = AmbientMode::Flat;
  RenderSettings::ambientLight = colors::black;
  auto lit = Mat("Lit", {0.5f, 0.5f, 0.5f, 1});  // no light: black unless it emits
  MakeMesh(PrimitiveType::Quad, {-1, 0, 0}, lit, Vec3(0), Vec3(0.8f));
  auto add = std::make_shared<Material>(std::string("Additive"));
  add->SetColor("_TintColor", {0.5f, 0, 0, 1});
  MakeMesh(PrimitiveType::Quad, {1, 0, 0}, add, Vec3(0), Vec3(0.8f));
  Render();
  EXPECT_LT(AtFrac(0.2f, 0.5f).lum(), 3);
  // The grey background is 0.2 * 255 = 51, and the red tint adds 0.5 * 255, about 128, to that
  // channel alone.
  EXPECT_TRUE(Near(AtFrac(0.8f, 0.5f), {51 + 128, 51, 51}, 3)) << "additive adds to the grey behind it";
  lit->SetColor("_EmissionColor", {0, 1, 0, 1});
  Render();
  EXPECT_LT(AtFrac(0.2f, 0.5f).g, 3) << "emission colour needs the _EMISSION keyword";
  // The colour is already set, so the keyword is the one change between this frame and the last.
  lit->EnableKeyword("_EMISSION");
  Render();
  EXPECT_GT(AtFrac(0.2f, 0.5f).g, 250);
  // Turned off again so that any glow below comes from the burn value.
  lit->DisableKeyword("_EMISSION");
  lit->SetFloat("_BurnProgress", 0.03f);  // a joint under full stress glows
  Render();
  Rgba glow = AtFrac(0.2f, 0.5f);
  EXPECT_GT(glow.r, 100) << Str(glow);
  EXPECT_GT(glow.r, glow.b + 60) << Str(glow);
}

TEST_F(SceneTest, ParticlesDrawAsBillboards) {
  MakeCamera({0, 0, -5}, Vec3(0), colors::black);
  GameObject* go = world().CreateObject("Sparks");
  // A quad fixed to the object's axes would be turned edge-on by this and leave the centre black.
  go->transform()->SetEulerAngles({0, 90, 0});  // billboards face the camera anyway
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->main.startSpeed = 0;
  ps->main.startSize = 1;
  // With automatic emission off, the first frame must be empty; with no speed and no shape,
  // emitted particles sit at the object's origin, in the centre of the view.
  ps->emission.enabled = false;
  ps->shape.enabled = false;
  auto m = std::make_shared<Material>(std::string("Particle"));
  m->SetTexture("_BaseMap", Texture2D::White());
  ps->SetSharedMaterial(m);
  Render();
  EXPECT_TRUE(Near(AtFrac(0.5f, 0.5f), {0, 0, 0}, 2)) << "nothing emitted yet";
  ps->Emit(3);
  Render();
  EXPECT_TRUE(Near(AtFrac(0.5f, 0.5f), {255, 255, 255}, 2)) << Str(AtFrac(0.5f, 0.5f));
}

}  // namespace
}  // namespace engine::rendertest
