// Camera framing (the safe area), the shaker and the look-at.
#include "game/gimmicks/camera_framing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/testing/harness.h"

using engine::testing::Harness;
using engine::testing::HarnessOptions;

namespace {

// Plain handles into a rig that the harness's world owns, so they are usable only while that
// harness lives.
struct Rig {
  CameraSafeArea* area;
  engine::Camera* camera;
};

// The camera is a child of the rig, so the tests can read the pull-back directly as its local z,
// unaffected by the rig standing at z = -10. Sensor and focal length are set before the first
// step, because the horizontal field of view is derived from them.
Rig MakeRig(engine::World& w) {
  engine::GameObject* rig = w.CreateObject("Rig");
  rig->transform()->SetPosition({0, 5, -10});
  engine::GameObject* camGo = w.CreateObject("Camera", rig->transform());
  camGo->SetTag("MainCamera");
  auto* cam = camGo->AddComponent<engine::Camera>();
  cam->usePhysicalProperties = true;
  cam->sensorSize = {36, 24};
  cam->focalLength = 50;
  auto* area = rig->AddComponent<CameraSafeArea>();
  area->targetCamera.Reset(cam);
  return {area, cam};
}

// The size goes in through the options, so the area's first update already sees the screen under
// test.
std::unique_ptr<Harness> HarnessOf(int w, int h) {
  HarnessOptions o;
  o.screenSize = {w, h};
  return std::make_unique<Harness>(o);
}

}  // namespace

TEST(CameraSafeAreaTest, ReferenceScreenKeepsTheCameraAndWiderScreensPullItBack) {
  // The expected safe height is the larger of the screen's own height and width x 1920 / 1080, cut
  // to a whole number. 1536 x 2048 needs 2730.67, so 2730, and 1080 x 2400 keeps its 2400 because
  // 1920 is less.
  struct Case {
    int w, h;
    int safeHeight;
    float z;  // -(safeHeight / h - 1) x depth
  };
  // These z values leave out the depth factor, so they hold for a depth of 1. At 1536 x 2048 the
  // ratio 2730 / 2048 is about 1.333 and the camera moves back by 0.333.
  for (Case c : {Case{1080, 1920, 1920, 0.f}, Case{540, 960, 960, 0.f}, Case{1080, 2400, 2400, 0.f},
                 Case{1536, 2048, 2730, -(2730.f / 2048.f - 1.f)}, Case{1200, 1600, 2133, -(2133.f / 1600.f - 1.f)}}) {
    auto h = HarnessOf(c.w, c.h);
    Rig r = MakeRig(h->world());
    h->Step(2);
    EXPECT_EQ(r.area->screenWidth, c.w);
    EXPECT_EQ(r.area->safeWidth, c.w);
    EXPECT_EQ(r.area->safeHeight, c.safeHeight) << c.w << "x" << c.h;
    EXPECT_NEAR(r.camera->transform()->localPosition().z, c.z, 2e-3) << c.w << "x" << c.h;
    // Half of the 36 wide sensor over the focal length of 50 gives 2 x atan(0.36), about 39.6
    // degrees. The screen plays no part, so every case expects the same angle.
    EXPECT_NEAR(r.area->horizontalFOV, 2 * std::atan(18.f / 50.f) * engine::kRad2Deg, 1e-3);
    // The safe frame's height at the depth fits the view exactly after the move.
    float visible = 2 * (r.area->depth - r.camera->transform()->localPosition().z) * std::tan(r.area->Theta());
    // Local z is zero or negative here, so depth - z is the camera's distance to the frame after
    // the move: 1.333 for the 2730 case. Theta is used as half the vertical angle.
    EXPECT_NEAR(visible, 2 * r.area->HeightLength(), 1e-3) << c.w << "x" << c.h;
  }
}

TEST(CameraSafeAreaTest, RecomputesOnlyWhenTheScreenOrDepthChanges) {
  auto h = HarnessOf(1536, 2048);
  Rig r = MakeRig(h->world());
  h->Step(2);
  engine::Vec3 p = r.camera->transform()->localPosition();
  // A z of 5 is a marker the area would not compute for this screen. If it survives the next three
  // frames, no recalculation overwrote it.
  r.camera->transform()->SetLocalPosition({p.x, p.y, 5});
  h->Step(3);
  EXPECT_FLOAT_EQ(r.camera->transform()->localPosition().z, 5);
  EXPECT_FALSE(r.area->isNeedsUpdate);
  // Changing only the depth has to replace the marker, and doubling the depth doubles the
  // pull-back: -2 x 0.333 is about -0.667.
  r.area->depth = 2;
  h->Step(1);
  EXPECT_NEAR(r.camera->transform()->localPosition().z, -2 * (2730.f / 2048.f - 1.f), 2e-3);
  // The depth is still 2, but at this size the safe height equals the screen height, so the factor
  // is 0 and the camera returns to 0 at whatever depth.
  h->controls().SetScreenSize({1080, 1920});  // a rotation back to the reference
  h->Step(2);
  EXPECT_NEAR(r.camera->transform()->localPosition().z, 0, 2e-3);
}

TEST(CameraSafeAreaTest, DegenerateInputsSkipTheUpdateInsteadOfBreakingTheCamera) {
  auto h = HarnessOf(1536, 2048);
  Rig r = MakeRig(h->world());
  h->Step(2);
  const engine::Vec3 good = r.camera->transform()->localPosition();
  // The comparison with the good position is exact, since a skipped update must not write at all.
  // The flag must also be down: a bad input is dropped, not left pending from frame to frame.
  auto expectUntouched = [&](const char* what) {
    engine::Vec3 p = r.camera->transform()->localPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << what;
    EXPECT_EQ(p, good) << what;
    EXPECT_FALSE(r.area->isNeedsUpdate) << what;
  };
  h->controls().SetScreenSize({0, 0});  // minimised
  h->Step(2);
  expectUntouched("zero size");
  // Here the width is valid and new, so only the zero height, a divisor in the pull-back, can be
  // the reason to skip.
  h->controls().SetScreenSize({1400, 0});
  h->Step(2);
  expectUntouched("zero height");
  h->controls().SetScreenSize({1200, 1600});
  // The screen is valid again in this step, which leaves the sensor width as the only cause for
  // leaving the camera alone.
  r.camera->sensorSize = {0.5f, 24};
  h->Step(2);
  expectUntouched("narrow sensor");
  r.camera->sensorSize = {36, 24};
  // The field of view divides by the focal length, so zero would otherwise reach the angle as 18 /
  // 0.
  r.camera->focalLength = 0;
  h->Step(2);
  expectUntouched("zero focal length");
  r.camera->focalLength = 50;
  h->Step(2);
  EXPECT_NEAR(r.camera->transform()->localPosition().z, -(2133.f / 1600.f - 1.f), 2e-3);
  // Without a camera nothing happens at all.
  r.area->targetCamera.Reset();
  h->Step(1);
  EXPECT_FALSE(r.area->isNeedsUpdate);
}

namespace {
// One shaker on an object at (1, 2, 3), a home position with a different value on each axis, so
// that mixed-up axes show. The step in SetUp lets the component start, and nothing assigns its
// target: it takes its own transform.
struct ShakerFixture : ::testing::Test {
  Harness h;
  Shaker* shaker = nullptr;
  engine::Transform* target = nullptr;
  void SetUp() override {
    engine::GameObject* go = h.world().CreateObject("Shake");
    go->transform()->SetLocalPosition({1, 2, 3});
    shaker = go->AddComponent<Shaker>();
    target = go->transform();
    h.Step(1);
  }
};
}  // namespace

TEST_F(ShakerFixture, ASmallerShakeIsIgnoredAndAnEqualOrLargerRestarts) {
  EXPECT_EQ(shaker->targetTransform.get(), target);
  shaker->Shake(0.1f, 0.25f);
  // Two frames bring the timer below 0.1, so the checks that follow can tell a restarted timer
  // from one that kept running.
  h.Step(2);
  shaker->Shake(0.1f, 0.1f);
  EXPECT_FLOAT_EQ(shaker->amount, 0.25f);
  EXPECT_LT(shaker->timer, 0.1f);
  shaker->Shake(0.1f, 0.25f);
  EXPECT_FLOAT_EQ(shaker->timer, 0.1f);
  shaker->Shake(0.1f, 0.3f);
  EXPECT_FLOAT_EQ(shaker->amount, 0.3f);
  // Duration, amount and vibrato each take a zero and a negative value. In the first and third
  // calls the amount of 1 would beat the running 0.3, so accepting either one would show in the
  // amount.
  for (float bad : {0.f, -1.f}) {
    shaker->Shake(bad, 1.f);
    shaker->Shake(0.1f, bad);
    shaker->Shake(0.1f, 1.f, bad);
  }
  EXPECT_FLOAT_EQ(shaker->amount, 0.3f);
}

TEST_F(ShakerFixture, OffsetsStayWithinTheAmountAndTheTargetReturnsHome) {
  shaker->Shake(0.1f, 0.25f);
  float maxOffset = 0;
  for (int i = 0; i < 5; ++i) {
    h.Step(1);
    engine::Vec3 d = target->localPosition() - engine::Vec3(1, 2, 3);
    for (int k = 0; k < 3; ++k) maxOffset = std::max(maxOffset, std::abs(d[k]));
  }
  // Without this lower bound, a shaker that never moved its target would pass the upper one.
  EXPECT_GT(maxOffset, 0.f);
  // The noise term 2n - 1 lies between -1 and 1 and the curve does not exceed 1, so the amount
  // bounds each axis. The small allowance covers rounding from subtracting the home position.
  EXPECT_LE(maxOffset, 0.25f + 1e-5f);
  h.Step(5);
  // The equality is exact, so the end of a shake has to put the home position back without any
  // leftover offset.
  EXPECT_EQ(target->localPosition(), engine::Vec3(1, 2, 3));
  // A later shake starts from wherever the target stands then.
  target->SetLocalPosition({4, 0, 0});
  shaker->Shake();
  h.Step(12);
  EXPECT_EQ(target->localPosition(), engine::Vec3(4, 0, 0));
}

// One frame into a shake, each axis of the target's offset is
// curve(t) * amount * (2 * Perlin(t * vibrato, axis) - 1) with t = 1 - timer / defaultShakeDuration:
// the default length divides, whatever the requested duration, and the default curve runs
// straight from 1 at t = 0 to 0 at t = 1, holding 1 before its start.
TEST_F(ShakerFixture, TheOffsetAfterAFrameFollowsTheCurveAndTheNoiseOverTheDefaultLength) {
  struct Case {
    float defaultDuration, duration, amount, vibrato;
  };
  // The second and third cases ask for half the default length, so t starts at 0.5 and the shake
  // begins at half strength. The last asks for twice the default: t starts at -1 and the curve is
  // still held at 1 after the frame.
  for (Case c : {Case{0.1f, 0.1f, 0.25f, 10.f}, Case{0.1f, 0.05f, 0.5f, 10.f}, Case{0.2f, 0.1f, 0.3f, 4.f},
                 Case{0.1f, 0.2f, 0.5f, 10.f}}) {
    SCOPED_TRACE(testing::Message() << "default " << c.defaultDuration << ", duration " << c.duration);
    // The wait also matters for the amounts: 0.3 in the third case is weaker than the 0.5 before
    // it and would be ignored while that shake was running.
    h.Step(20);  // any earlier shake is over: the target stands at (1, 2, 3) again
    shaker->defaultShakeDuration = c.defaultDuration;
    shaker->Shake(c.duration, c.amount, c.vibrato);
    h.Step(1);
    // Read after the step, so it is the length of the frame that the shaker has just taken off its
    // timer.
    const float dt = static_cast<float>(engine::Time::deltaTime);
    ASSERT_GT(c.duration - dt, 0.f);
    const float t = 1.f - (c.duration - dt) / c.defaultDuration;
    const float curve = t < 0 ? 1.f : 1.f - t;
    engine::Vec3 offset = target->localPosition() - engine::Vec3(1, 2, 3);
    for (int axis = 0; axis < 3; ++axis) {
      float noise = engine::Random::PerlinNoise(t * c.vibrato, static_cast<float>(axis));
      EXPECT_NEAR(offset[axis], curve * c.amount * (2.f * noise - 1.f), 1e-5f) << "axis " << axis;
    }
  }
}

// No camera is handed to the component, so it has to find the main one itself. From the origin
// towards z = -10 the forward axis is (0, 0, -1), and up must stay +y.
TEST(LookAtMainCameraTest, FacesTheMainCameraWithWorldUp) {
  Harness h;
  engine::GameObject* camGo = h.world().CreateObject("Camera");
  camGo->SetTag("MainCamera");
  camGo->AddComponent<engine::Camera>();
  camGo->transform()->SetPosition({0, 0, -10});
  engine::GameObject* head = h.world().CreateObject("Head");
  head->transform()->SetPosition({0, 0, 0});
  head->AddComponent<LookAtMainCamera>();
  h.Step(1);
  engine::Vec3 f = head->transform()->forward();
  EXPECT_NEAR(f.z, -1, 1e-5);
  EXPECT_NEAR(head->transform()->up().y, 1, 1e-5);
}
