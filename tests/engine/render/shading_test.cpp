// The Lit shader's extra terms read back as pixels - rim, specular highlight, opacity - and
// shader globals of every value kind reaching a shader that reads them.
#include <algorithm>
#include <cmath>
#include <functional>

#include "render_fixture.h"

namespace engine::rendertest {
namespace {

class ShadingTest : public RenderFixture {
 protected:
  // No ambient: whatever shows on an unlit surface comes from the term under test.
  void DarkWorld() {
    RenderSettings::ambientMode = AmbientMode::Flat;
    RenderSettings::ambientLight = colors::black;
  }
  static int Channel(const Rgba& c, int i) { return i == 0 ? c.r : i == 1 ? c.g : c.b; }
};

// The pixel's own view ray against the true sphere: where the shaded surface point is and
// which way it faces, independent of how the mesh approximates it.
struct SphereHit {
  Vec3 point{0}, normal{0};
};
bool HitSphere(const Camera& cam, Vec2 screen, Vec3 centre, float radius, SphereHit& out) {
  Ray r = cam.ScreenPointToRay({screen.x, screen.y, 0});
  Vec3 d = glm::normalize(r.direction), oc = r.origin - centre;
  float b = glm::dot(oc, d), c = glm::dot(oc, oc) - radius * radius, disc = b * b - c;
  if (disc < 0) return false;
  float t = -b - std::sqrt(disc);
  out.point = r.origin + d * t;
  out.normal = glm::normalize(out.point - centre);
  return true;
}

// A rim is a glow that grows as the surface turns away from the viewer: nothing where a
// sphere faces the camera, the rim colour at its silhouette. Under an orthographic camera
// every pixel looks along the same direction, so only the surface's turn from that counts.
TEST_F(ShadingTest, RimLightsTheSilhouetteInItsColourAndLeavesTheFacingCentreDark) {
  struct Case {
    const char* name;
    bool ortho;
    Color rim;  // alpha is the rim's strength
    float power;
  };
  const Case cases[] = {
      {"red_perspective", false, {1, 0, 0, 1}, 2},
      {"cyan_half_strength", false, {0, 1, 1, 0.5f}, 1},
      {"white_orthographic", true, {1, 1, 1, 1}, 1},
      {"default_off", false, {1, 1, 1, 0}, 3},
  };
  DarkWorld();
  Camera* cam = MakeCamera({0, 0, -3}, Vec3(0), colors::black);
  const Vec3 centre(0);
  const float radius = 1;
  auto m = Mat("Lit", {0.5f, 0.5f, 0.5f, 1});  // no light: the albedo never shows
  MakeMesh(PrimitiveType::Sphere, centre, m, Vec3(0), Vec3(2 * radius));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    cam->orthographic = k.ortho;
    cam->orthographicSize = 1.5f;
    // Close in when orthographic, so a view vector taken from the camera's position would be
    // far off the view direction across the sphere.
    cam->transform()->SetPosition({0, 0, k.ortho ? -1.5f : -3.f});
    m->SetColor("_RimColor", k.rim);
    m->SetFloat("_RimPower", k.power);
    Render();
    Save(std::string("rim_") + k.name);
    Vec3 viewDir = cam->transform()->forward();
    // Points turned 0, 35 and 55 degrees from the camera, along the sphere's horizontal.
    Rgba samples[3];
    const float angles[] = {0, 35, 55};
    for (int i = 0; i < 3; ++i) {
      float a = glm::radians(angles[i]);
      Vec3 s = cam->WorldToScreenPoint(centre + Vec3(std::sin(a), 0, -std::cos(a)) * radius);
      int px = int(s.x), py = int(s.y);
      samples[i] = At(px, py);
      SphereHit hit;
      ASSERT_TRUE(HitSphere(*cam, {px + 0.5f, py + 0.5f}, centre, radius, hit)) << angles[i];
      Vec3 v = k.ortho ? -viewDir : glm::normalize(cam->transform()->position() - hit.point);
      float rim = std::pow(1.f - std::clamp(glm::dot(hit.normal, v), 0.f, 1.f), k.power) * k.rim.a;
      Rgba want{int(std::lround(k.rim.r * rim * 255)), int(std::lround(k.rim.g * rim * 255)),
                int(std::lround(k.rim.b * rim * 255))};
      EXPECT_TRUE(Near(samples[i], want, 8)) << angles[i] << " degrees: " << Str(samples[i]) << " want " << Str(want);
    }
    auto peak = [](const Rgba& c) { return std::max({c.r, c.g, c.b}); };
    if (k.rim.a > 0) {
      EXPECT_LT(peak(samples[0]), 6) << "the facing centre " << Str(samples[0]);
      EXPECT_GT(peak(samples[2]), peak(samples[0]) + 50) << "the edge " << Str(samples[2]);
    } else {
      EXPECT_LT(peak(samples[2]), 4) << "no rim by default " << Str(samples[2]);
    }
  }
}

// A white highlight sits where the surface mirrors the light into the camera (its normal
// halfway between the two), not where it faces the light; a black one leaves plain diffuse.
TEST_F(ShadingTest, SpecularHighlightAppearsWhereTheLightReflectsIntoTheCameraInItsColour) {
  DarkWorld();
  Camera* cam = MakeCamera({0, 0, -4}, Vec3(0), colors::black);
  Light* sun = MakeSun({35, -40, 0});  // from the upper right, in front of the sphere
  const Vec3 centre(0);
  const float radius = 1;
  auto m = Mat("Lit", {0.3f, 0.3f, 0.3f, 1});
  MakeMesh(PrimitiveType::Sphere, centre, m, Vec3(0), Vec3(2 * radius));
  Vec3 toLight = -sun->direction(), camPos = cam->transform()->position();
  Vec3 n = glm::normalize(toLight + glm::normalize(camPos - centre));
  for (int i = 0; i < 8; ++i) n = glm::normalize(toLight + glm::normalize(camPos - (centre + n * radius)));
  Vec3 mirror = cam->WorldToScreenPoint(centre + n * radius);
  Vec3 facing = cam->WorldToScreenPoint(centre + toLight * radius);
  ASSERT_GT(glm::length(Vec2(mirror) - Vec2(facing)), 8.f) << "the scene must tell the two points apart";

  m->SetColor("_SpecColor", colors::black);
  Render();
  Save("specular_black");
  const std::vector<uint8_t> plain = px_;
  int maxLum = 0;
  for (int y = 0; y < size_.y; ++y)
    for (int x = 0; x < size_.x; ++x) maxLum = std::max(maxLum, At(x, y).lum());
  EXPECT_LE(maxLum, 0.3f * 255 + 3) << "no more than the lit albedo anywhere";
  Rgba base = At(int(mirror.x), int(mirror.y));

  const Color speculars[] = {colors::white, {1, 0, 0, 1}, {0, 0, 1, 1}};
  for (const Color& specular : speculars) {
    m->SetColor("_SpecColor", specular);
    Render();
    if (&specular == &speculars[0]) Save("specular_white");
    Rgba at = At(int(mirror.x), int(mirror.y));
    SCOPED_TRACE(Str(at) + " over " + Str(base));
    const float channels[3] = {specular.r, specular.g, specular.b};
    for (int c = 0; c < 3; ++c) {
      if (channels[c] > 0)
        EXPECT_GT(Channel(at, c), Channel(base, c) + 120) << "channel " << c;
      else
        EXPECT_NEAR(Channel(at, c), Channel(base, c), 3) << "channel " << c;
    }
    // The spot's centre: the middle of the pixels the highlight brightened most.
    float sx = 0, sy = 0;
    int count = 0;
    for (int y = 0; y < size_.y; ++y)
      for (int x = 0; x < size_.x; ++x) {
        const uint8_t* p = &plain[(size_t(y) * size_.x + x) * 4];
        Rgba now = At(x, y);
        int gain = std::max({now.r - p[0], now.g - p[1], now.b - p[2]});
        if (gain > 150) sx += x + 0.5f, sy += y + 0.5f, ++count;
      }
    ASSERT_GT(count, 0);
    Vec2 spot(sx / count, sy / count);
    EXPECT_LT(glm::length(spot - Vec2(mirror)), 3.f)
        << "spot at " << spot.x << "," << spot.y << ", mirror point " << mirror.x << "," << mirror.y;
  }
}

// _Opacity scales the surface's alpha, so a half-opaque blue sheet over red shows them mixed
// half and half - the same whether blending straight or premultiplied alpha.
TEST_F(ShadingTest, OpacityBlendsTheBackgroundThroughALitTransparentSurface) {
  struct Case {
    const char* name;
    float opacity, baseAlpha;
    bool premultiplied;
  };
  const Case cases[] = {
      {"half", 0.5f, 1, false},
      {"half_premultiplied", 0.5f, 1, true},
      {"half_of_half_alpha", 0.5f, 0.5f, false},
      {"opaque", 1, 1, false},
  };
  MakeCamera({0, 0, -5});
  MakeSun({0, 0, 0});  // straight along +Z: the sheet's front is fully lit
  DarkWorld();
  auto m = Mat("Lit", colors::blue);
  m->SetColor("_SpecColor", colors::black);
  m->SetFloat("_Surface", 1);
  m->EnableKeyword("_SURFACE_TYPE_TRANSPARENT");
  m->SetInt("_ZWrite", 0);
  m->SetRenderQueue(queue::Transparent);
  MakeMesh(PrimitiveType::Quad, {0, 0, 1}, m, Vec3(0), Vec3(2));
  MakeMesh(PrimitiveType::Quad, {0, 0, 2}, Mat("Unlit", colors::red), Vec3(0), Vec3(4));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    m->SetColor("_BaseColor", {0, 0, 1, k.baseAlpha});
    m->SetFloat("_Opacity", k.opacity);
    if (k.premultiplied)
      m->EnableKeyword("_ALPHAPREMULTIPLY_ON");
    else
      m->DisableKeyword("_ALPHAPREMULTIPLY_ON");
    m->SetInt("_SrcBlend", k.premultiplied ? 1 : 5);
    m->SetInt("_DstBlend", 10);
    Render();
    if (k.premultiplied) Save("opacity_premultiplied");
    Rgba c = AtFrac(0.5f, 0.5f);
    float alpha = k.opacity * k.baseAlpha;
    EXPECT_NEAR(c.b / 255.f, alpha, 0.02f) << "the sheet's share " << Str(c);
    EXPECT_NEAR(c.r / 255.f, 1 - alpha, 0.02f) << "the background's share " << Str(c);
    EXPECT_LE(c.g, 2) << Str(c);
  }
}

// A global reaches a uniform the shader reads but its material does not carry; the built-in
// shaders declare every uniform they read as a material property, so each case brings its own
// small shader. Changing the global between frames shows at once, and a value set on the
// material wins over it from then on.
TEST_F(ShadingTest, GlobalsOfEveryKindReachAShaderThatReadsThem) {
  struct Case {
    const char* name;
    const char* fragment;
    std::function<void(float)> setGlobal;
    std::function<void(Material&, float)> setOwn;
    std::function<Color(float)> expect;  // the colour drawn for a value k
  };
  auto ramp = [](float k) {
    auto t = std::make_shared<Texture2D>(1, 1, Color(k, 0.5f, 1 - k, 1));
    t->Apply();
    return t;
  };
  const Case cases[] = {
      {"Float", "uniform float _GlobalLevel;\nvoid main() { fragColor = vec4(_GlobalLevel, 0.0, 0.0, 1.0); }\n",
       [](float k) { Shader::SetGlobalFloat("_GlobalLevel", k); },
       [](Material& m, float k) { m.SetFloat("_GlobalLevel", k); }, [](float k) { return Color(k, 0, 0, 1); }},
      {"Int",
       "uniform int _GlobalSteps;\nvoid main() { fragColor = vec4(0.0, float(_GlobalSteps) / 4.0, 0.0, 1.0); }\n",
       [](float k) { Shader::SetGlobalInt("_GlobalSteps", int(std::lround(k * 4))); },
       [](Material& m, float k) { m.SetInt("_GlobalSteps", int(std::lround(k * 4))); },
       [](float k) { return Color(0, k, 0, 1); }},
      {"Vector", "uniform vec4 _GlobalWind;\nvoid main() { fragColor = vec4(_GlobalWind.yzw, 1.0); }\n",
       [](float k) {
         Shader::SetGlobalVector("_GlobalWind", {0.9f, k, 1 - k, 0.5f});
       },
       [](Material& m, float k) {
         m.SetVector("_GlobalWind", {0.9f, k, 1 - k, 0.5f});
       },
       [](float k) { return Color(k, 1 - k, 0.5f, 1); }},
      {"Texture", "uniform sampler2D _GlobalRamp;\nvoid main() { fragColor = texture(_GlobalRamp, vUV); }\n",
       [&](float k) { Shader::SetGlobalTexture("_GlobalRamp", ramp(k)); },
       [&](Material& m, float k) { m.SetTexture("_GlobalRamp", ramp(k)); },
       [](float k) { return Color(k, 0.5f, 1 - k, 1); }},
  };
  MakeCamera({0, 0, -3}, Vec3(0), colors::black);
  MeshRenderer* r = MakeMesh(PrimitiveType::Quad, {0, 0, 0}, Mat("Unlit", colors::black), Vec3(0), Vec3(2));
  auto drawn = [&](float k, const Case& c) {
    Color e = c.expect(k);
    Rgba want{int(std::lround(e.r * 255)), int(std::lround(e.g * 255)), int(std::lround(e.b * 255))};
    Render();
    Rgba got = AtFrac(0.5f, 0.5f);
    return ::testing::AssertionResult(Near(got, want, 2)) << Str(got) << " want " << Str(want);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShaderSource src;
    src.name = std::string("Test/Global") + c.name;
    src.fragment = c.fragment;
    Shader::Register(src);
    auto m = std::make_shared<Material>(Shader::Find(src.name));
    r->SetSharedMaterial(m);
    c.setGlobal(0.25f);
    EXPECT_TRUE(drawn(0.25f, c));
    c.setGlobal(0.75f);
    EXPECT_TRUE(drawn(0.75f, c)) << "a changed global shows in the next frame";
    c.setOwn(*m, 1.f);
    EXPECT_TRUE(drawn(1.f, c)) << "the material's own value wins";
    c.setGlobal(0.25f);
    EXPECT_TRUE(drawn(1.f, c)) << "and keeps winning";
  }
}

}  // namespace
}  // namespace engine::rendertest
