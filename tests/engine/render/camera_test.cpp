// Camera maths: projections, screen <-> world mapping, the physical sensor fit, main camera.
#include "render_fixture.h"

namespace engine::rendertest {
namespace {

// Checks the camera against numbers worked out by hand for the fixture's 160 x 240 screen, whose
// centre is (80, 120). Most tests place a camera and call its mapping methods without drawing; the
// clip plane and render order tests draw frames and read pixels back. Each test starts in a new
// harness world, which the main camera test relies on when it first expects no main camera at all.
class CameraTest : public RenderFixture {};

TEST_F(CameraTest, ScreenAndWorldPointsRoundTrip) {
  Camera* cam = MakeCamera({1, 2, -3}, {10, 20, 0});
  // The points are the centre, the two opposite corners and one off-centre pixel, at depths from
  // 0.5 to 10. The depth must not be 0: with a perspective camera every pixel then maps to the
  // camera's own position and cannot be mapped back.
  for (Vec3 s : {Vec3(80, 120, 5), Vec3(0, 0, 1), Vec3(160, 240, 10), Vec3(33, 200, 0.5f)}) {
    Vec3 w = cam->ScreenToWorldPoint(s);
    Vec3 back = cam->WorldToScreenPoint(w);
    EXPECT_NEAR(back.x, s.x, 1e-2f);
    EXPECT_NEAR(back.y, s.y, 1e-2f);
    EXPECT_NEAR(back.z, s.z, 1e-3f) << "z is the distance along the camera's forward axis";
  }
  // The screen centre looks straight down the camera's forward axis.
  Ray r = cam->ScreenPointToRay({80, 120, 0});
  EXPECT_NEAR(glm::dot(r.direction, cam->transform()->forward()), 1.f, 1e-5f);
  // Projecting the offset onto the forward axis gives the ray's start depth, so rays begin on the
  // near plane and not at the camera's position.
  EXPECT_NEAR(glm::dot(r.origin - cam->transform()->position(), cam->transform()->forward()), cam->nearClipPlane,
              1e-4f);
  // A ray through a pixel passes through that pixel's world points at every depth.
  Ray q = cam->ScreenPointToRay({20, 30, 0});
  Vec3 far = cam->ScreenToWorldPoint({20, 30, 50});
  // The cross product of two unit vectors has the sine of their angle as its length, so a value
  // near 0 means the far point lies on the ray.
  EXPECT_LT(glm::length(glm::cross(Normalized(far - q.origin), q.direction)), 1e-4f);
}

TEST_F(CameraTest, ScreenOriginIsBottomLeftAndRightIsPlusX) {
  Camera* cam = MakeCamera({0, 0, -10});
  Vec3 right = cam->WorldToScreenPoint({1, 0, 0});
  Vec3 up = cam->WorldToScreenPoint({0, 1, 0});
  EXPECT_GT(right.x, 80);
  EXPECT_NEAR(right.y, 120, 1e-3f);
  EXPECT_GT(up.y, 120);
  EXPECT_NEAR(cam->WorldToScreenPoint({0, 0, 0}).z, 10.f, 1e-4f);
  EXPECT_LT(cam->WorldToScreenPoint({0, 0, -20}).z, 0.f) << "behind the camera: negative depth";
}

TEST_F(CameraTest, PhysicalSensorIsFittedHorizontally) {
  Camera* cam = MakeCamera({0, 0, 0});
  cam->usePhysicalProperties = true;
  cam->sensorSize = {36, 24};
  cam->focalLength = 50;
  // Half the sensor width over the focal length is 18 / 50 = 0.36, a full horizontal angle of
  // about 39.6 degrees.
  float hfov = 2.f * std::atan(18.f / 50.f);
  // Portrait 160 x 240: the sensor's width spans the screen's width.
  EXPECT_NEAR(cam->horizontalFieldOfView(), hfov * kRad2Deg, 1e-3f);
  // The vertical tangent is the horizontal one divided by the aspect: 0.36 / (160 / 240) = 0.54,
  // about 56.7 degrees. The sensor's height of 24 plays no part.
  EXPECT_NEAR(cam->fieldOfView(), 2.f * std::atan(std::tan(hfov / 2) / (160.f / 240.f)) * kRad2Deg, 1e-3f);
  // A point at the horizontal half angle lands on the right edge.
  Vec3 edge = cam->WorldToScreenPoint({std::tan(hfov / 2) * 10.f, 0, 10});
  EXPECT_NEAR(edge.x, 160.f, 0.05f);
  // Wider screens keep the width: the vertical angle shrinks.
  rs_->SetOutputSize({480, 240});
  EXPECT_NEAR(cam->horizontalFieldOfView(), hfov * kRad2Deg, 1e-3f);
  // The aspect is now 480 / 240 = 2, so the vertical tangent is 0.36 / 2 = 0.18, about 20.4
  // degrees.
  EXPECT_NEAR(cam->fieldOfView(), 2.f * std::atan(std::tan(hfov / 2) / 2.f) * kRad2Deg, 1e-3f);
  // Setting a field of view on a physical camera moves the focal length to match.
  rs_->SetOutputSize({0, 0});
  cam->SetFieldOfView(60);
  EXPECT_NEAR(cam->fieldOfView(), 60.f, 1e-3f);
}

TEST_F(CameraTest, OrthographicCameraMapsItsHalfHeightToTheScreenEdge) {
  Camera* cam = MakeCamera({0, 0, -10});
  cam->orthographic = true;
  cam->orthographicSize = 3;
  EXPECT_NEAR(cam->WorldToScreenPoint({0, 3, 5}).y, 240.f, 1e-2f);
  // The half width is 3 * 160 / 240 = 2, so x = 2 lands on the right edge at 160. The two points
  // lie 15 and 60 in front of the camera, which must make no difference without perspective.
  EXPECT_NEAR(cam->WorldToScreenPoint({2, 0, 50}).x, 80.f + 80.f * 2.f / (3.f * 160.f / 240.f), 1e-2f);
  Ray r = cam->ScreenPointToRay({0, 0, 0});
  // The corner pixel is used because a perspective ray would tilt there, while an orthographic one
  // stays parallel to the forward axis.
  EXPECT_NEAR(r.direction.z, 1.f, 1e-5f);
}

TEST_F(CameraTest, ClipPlanesCutGeometryOff) {
  Camera* cam = MakeCamera({0, 0, -5}, Vec3(0), colors::black);
  auto m = std::make_shared<Material>(std::string("Unlit"));
  GameObject* q = world().CreateObject("Quad");
  q->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(PrimitiveType::Quad);
  q->AddComponent<MeshRenderer>()->SetSharedMaterial(m);
  Render();
  EXPECT_EQ(AtFrac(0.5f, 0.5f).r, 255);
  // The quad is 5 units from the camera, so a far plane at 4.5 leaves it out. The far plane then
  // goes back to 100 so that only the near plane at 5.5 can hide the quad.
  cam->farClipPlane = 4.5f;
  Render();
  EXPECT_EQ(AtFrac(0.5f, 0.5f).r, 0) << "beyond the far plane";
  cam->farClipPlane = 100;
  cam->nearClipPlane = 5.5f;
  Render();
  EXPECT_EQ(AtFrac(0.5f, 0.5f).r, 0) << "in front of the near plane";
}

TEST_F(CameraTest, ViewportRectScalesPixelSize) {
  Camera* cam = MakeCamera({0, 0, -10});
  cam->rect = {0.5f, 0, 0.5f, 1};
  EXPECT_EQ(cam->pixelWidth(), 80);
  EXPECT_EQ(cam->pixelHeight(), 240);
  // The rect covers the right half of the screen, pixels 80 to 160, so a point straight ahead
  // lands at 80 + 80 / 2 = 120: screen points count from the whole screen's corner, not the
  // viewport's.
  EXPECT_NEAR(cam->WorldToScreenPoint({0, 0, 0}).x, 120.f, 1e-3f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* other = MakeCamera({0, 0, 0});
  // MakeCamera() tags each camera as main, so the tag has to be taken off to get an ordinary one.
  other->gameObject()->SetTag("Untagged");
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* a = MakeCamera({0, 0, 0});
  Camera* b = MakeCamera({0, 0, 0});
  EXPECT_EQ(Camera::main(), a);
  a->SetEnabled(false);
  EXPECT_EQ(Camera::main(), b);
  b->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  a->SetEnabled(true);
  EXPECT_EQ(Camera::main(), a);
  // Three cameras exist, but b's object is inactive. The untagged camera counts, since the tag
  // matters only for main().
  EXPECT_EQ(Camera::allCameras().size(), 2u);
}

TEST_F(CameraTest, CamerasRenderByDepthAndPostRenderHooksRunAfterEach) {
  std::vector<std::string> order;
  // The late camera is created first, so creation order and depth order disagree and only sorting
  // by depth gives the expected result. Its red background would show in the centre if it cleared
  // colour too.
  Camera* late = MakeCamera({0, 0, -5}, Vec3(0), colors::red);
  late->depth = 2;
  late->clearFlags = CameraClearFlags::Depth;  // draws over the earlier camera's picture
  Camera* early = MakeCamera({0, 0, -5}, Vec3(0), colors::blue);
  early->depth = -1;
  late->AddPostRenderHook([&](Camera&) { order.push_back("late"); });
  int id = early->AddPostRenderHook([&](Camera&) { order.push_back("early"); });
  Render();
  EXPECT_EQ(order, (std::vector<std::string>{"early", "late"}));
  EXPECT_TRUE(Near(AtFrac(0.5f, 0.5f), {0, 0, 255}, 1)) << "the late camera cleared depth only";
  early->RemovePostRenderHook(id);
  order.clear();
  Render();
  EXPECT_EQ(order, (std::vector<std::string>{"late"}));
}

}  // namespace
}  // namespace engine::rendertest
