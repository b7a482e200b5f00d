// Every window shape shows the whole 1080 x 1920 reference frame, and the ad banner never covers
// the play area: Level_008 (goals in both bottom corners) in the main scene, rendered offscreen
// at a landscape window, a squarish tablet and a tall phone.
//
// The reference frame is what the main camera sees of the play plane (z = 0) on a 1080 x 1920
// screen: its four screen corners cast onto the plane. On another screen each of those points,
// each corner of the play area (the floor's top up to the HUD line, the level art's width) and
// each goal zone must project inside the screen, and the play area and goals above the banner.
// The rendered frame must show both goal stars, gold, above the banner; each case writes its frame as
// framing_WxH.png into the test's temp folder for a look.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>

#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_system.h"
#include "engine/ui/rect_transform.h"
#include "game/gimmicks/goal_zone.h"
#include "tests/game/levels/level_play.h"

using namespace engine;
using levels::LevelSession;

namespace {

constexpr int kLevel8 = 7;
// The level art's frame (tools/levels/make_levels.py).
constexpr float kArtHalfWidth = 4.6f, kFloorTop = -7.5f, kHudLine = 8.5f;
// The banner is built once the ads are up and its first ad has loaded (about a second).
constexpr int kBannerFrames = 150;

// Where a ray through the camera meets the play plane z = 0.
std::optional<Vec3> OnPlayPlane(const Ray& r) {
  if (std::abs(r.direction.z) < 1e-6f) return std::nullopt;
  float t = -r.origin.z / r.direction.z;
  if (t <= 0) return std::nullopt;
  return r.GetPoint(t);
}

std::vector<Vec3> ReferenceFrameOnPlane() {
  LevelSession s(kLevel8, {1080, 1920});
  EXPECT_TRUE(s.WaitForLevel());
  s.harness().Step(2);
  Camera* cam = Camera::main();
  std::vector<Vec3> out;
  if (!cam) return out;
  for (Vec2 c : {Vec2(0, 0), Vec2(1080, 0), Vec2(0, 1920), Vec2(1080, 1920)})
    if (auto p = OnPlayPlane(cam->ScreenPointToRay(Vec3(c, 0)))) out.push_back(*p);
  return out;
}

// The banner's top edge in screen pixels from the bottom (0 when no banner is up).
float BannerTop(World& world) {
  GameObject* banner = world.Find("Banner");
  auto* rt = banner ? banner->GetComponent<RectTransform>() : nullptr;
  if (!rt) return 0;
  Vec3 corners[4];
  rt->GetWorldCorners(corners);
  return std::max(corners[1].y, corners[2].y);
}

// Gold pixels (a goal star's colour) in the square of half-size `r` around (cx, cy).
int GoldPixels(const std::vector<uint8_t>& rgba, IVec2 size, float cx, float cy, float r) {
  int n = 0;
  for (int y = std::max(0, static_cast<int>(cy - r)); y < std::min(size.y, static_cast<int>(cy + r)); ++y)
    for (int x = std::max(0, static_cast<int>(cx - r)); x < std::min(size.x, static_cast<int>(cx + r)); ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * size.x + x) * 4];
      if (p[0] > 220 && p[1] > 170 && p[1] < 235 && p[2] < 110) ++n;
    }
  return n;
}

class Framing : public ::testing::TestWithParam<IVec2> {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    reference_ = ReferenceFrameOnPlane();
  }
  static inline std::vector<Vec3> reference_;
};

TEST_P(Framing, ShowsTheReferenceFrameAndKeepsThePlayAreaClearOfTheBanner) {
  const IVec2 screen = GetParam();
  ASSERT_EQ(reference_.size(), 4u) << "the reference camera does not see the play plane";
  LevelSession s(kLevel8, screen);
  ASSERT_TRUE(s.WaitForLevel());
  s.harness().Step(kBannerFrames);
  World& world = s.harness().world();
  Camera* cam = Camera::main();
  ASSERT_TRUE(cam);
  const float bannerTop = BannerTop(world);
  ASSERT_GT(bannerTop, 0.f) << "no banner is up: the test would not see it cover anything";

  auto onScreen = [&](Vec3 world, float bottom, const std::string& what) {
    Vec3 p = cam->WorldToScreenPoint(world);
    EXPECT_TRUE(p.z > 0 && p.x >= -0.5f && p.x <= screen.x + 0.5f && p.y >= bottom - 0.5f && p.y <= screen.y + 0.5f)
        << what << " at (" << world.x << ", " << world.y << ") is drawn at (" << p.x << ", " << p.y << ") on "
        << screen.x << " x " << screen.y << (bottom > 0 ? fmt::format(", banner up to {}", bottom) : "");
  };
  for (Vec3 p : reference_) onScreen(p, 0, "the reference frame's corner");
  for (float x : {-kArtHalfWidth, kArtHalfWidth})
    for (float y : {kFloorTop, kHudLine}) onScreen(Vec3(x, y, 0), bannerTop, "the play area's corner");
  auto goals = world.FindObjectsOfType<GoalZone>();
  ASSERT_EQ(goals.size(), 2u);
  for (GoalZone* g : goals) {
    Bounds b = g->GetComponent<Collider>()->bounds();
    for (float x : {b.min().x, b.max().x})
      for (float y : {b.min().y, b.max().y}) onScreen(Vec3(x, y, 0), bannerTop, g->gameObject()->name() + "'s corner");
  }

  ASSERT_TRUE(GlContext::Init(nullptr));
  auto& rs = world.Service<RenderSystem>();
  ASSERT_TRUE(rs.RenderFrame(false));
  std::vector<uint8_t> rgba;
  IVec2 size;
  ASSERT_TRUE(rs.ReadPixels(rgba, size));
  ASSERT_EQ(size, screen);
  EXPECT_TRUE(rs.SaveScreenshot(::testing::TempDir() + fmt::format("framing_{}x{}.png", screen.x, screen.y)));
  // Each goal's star is drawn, gold, where it stands: on the screen and not under the banner.
  for (const char* name : {"GoalLeftStar", "GoalRightStar"}) {
    GameObject* star = world.Find(name);
    ASSERT_TRUE(star) << name;
    Vec3 at = star->transform()->position();
    Vec3 p = cam->WorldToScreenPoint(at);
    float r = glm::length(Vec2(cam->WorldToScreenPoint(at + Vec3(0.6f, 0, 0)) - p));
    int gold = GoldPixels(rgba, size, p.x, p.y, r);
    std::printf("%d x %d: %s at (%.0f, %.0f), %d gold pixels within %.0f px; banner up to %.0f px\n", screen.x,
                screen.y, name, p.x, p.y, gold, r, bannerTop);
    EXPECT_GT(p.y - r, bannerTop) << name << " is under the banner";
    EXPECT_GT(static_cast<float>(gold), 0.1f * r * r) << name << " is not drawn";
  }
  EXPECT_EQ(s.errors(), 0) << s.errorLines().front();
}

INSTANTIATE_TEST_SUITE_P(Screens, Framing, ::testing::Values(IVec2(1280, 720), IVec2(768, 1024), IVec2(1080, 2400)),
                         [](const auto& info) { return fmt::format("{}x{}", info.param.x, info.param.y); });

}  // namespace
