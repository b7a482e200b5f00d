// The humanoid skeleton drawn as its colliders (capsules, a box, a sphere) in three clips at
// mid-time, rendered with the real renderer on offscreen software GL. The picture is written
// to the test temp dir (or $GUMLAB_SCREENSHOT_DIR) for a look; the checks read its pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/humanoid.h"
#include "engine/anim/skeleton.h"
#include "engine/render/render.h"
#include "fixture.h"

using namespace engine;
namespace hum = engine::humanoid;

namespace {

std::shared_ptr<Material> Colour(const Color& c) {
  auto m = std::make_shared<Material>(std::string("Lit"));
  m->SetColor(c);
  return m;
}

// One collider shape as a primitive under its bone.
void AddShape(Transform* bone, const SkeletonBone& b, const std::shared_ptr<Material>& mat) {
  const SkeletonCollider& c = b.collider;
  GameObject* g = bone->world()->CreateObject(b.name + "Shape", bone);
  g->transform()->SetLocalPosition(c.center);
  PrimitiveType type = PrimitiveType::Capsule;
  Vec3 scale(1);
  if (c.type == "sphere") {
    type = PrimitiveType::Sphere;
    scale = Vec3(2 * c.radius);
  } else if (c.type == "box") {
    type = PrimitiveType::Cube;
    scale = c.size;
  } else {
    // The primitive capsule is 2 m tip to tip and 1 m across, along Y.
    scale = Vec3(2 * c.radius, c.height / 2, 2 * c.radius);
    if (c.direction == 0) g->transform()->SetLocalRotation(AngleAxis(90, vec3::forward));
    if (c.direction == 2) g->transform()->SetLocalRotation(AngleAxis(90, vec3::right));
  }
  g->transform()->SetLocalScale(scale);
  g->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(type);
  g->AddComponent<MeshRenderer>()->SetSharedMaterial(mat);
}

struct Box {
  int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1, count = 0;
  int width() const { return maxX - minX; }
  int height() const { return maxY - minY; }
};

}  // namespace

class SkeletonRender : public anim_test::AnimWorld {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    AnimWorld::SetUp();
    RegisterRenderComponents();
    ASSERT_TRUE(GlContext::Init(nullptr)) << "no GL context: the screenshot is this test's evidence";
  }
};

TEST_F(SkeletonRender, ThreeClipsAtMidTime) {
  auto skeleton = Resources::Load<SkeletonDefinition>(std::string(hum::kSkeletonResource));
  ASSERT_TRUE(skeleton);
  auto left = Colour({0.85f, 0.25f, 0.2f, 1}), right = Colour({0.2f, 0.35f, 0.85f, 1}),
       middle = Colour({0.8f, 0.8f, 0.75f, 1});

  // Walk from the side, jumping jacks from the front, praying from the side.
  struct Figure {
    const char* clip;
    float x, yaw;
  };
  const Figure figures[] = {{"Walk", -1.5f, -90}, {"JumpingJacks", 0, 180}, {"Praying", 1.5f, -90}};
  for (const auto& f : figures) {
    GameObject* root = Make(f.clip);
    root->transform()->SetPosition({f.x, 0, 0});
    root->transform()->SetRotation(AngleAxis(f.yaw, vec3::up));
    skeleton->Build(root->transform());
    for (auto& b : skeleton->bones) {
      const auto& mat = b.name.ends_with("_L") ? left : b.name.ends_with("_R") ? right : middle;
      AddShape(root->transform()->Find(b.path), b, mat);
    }
    auto* animator = root->AddComponent<Animator>();
    auto clip = Resources::Load<AnimationClip>(std::string(hum::kClipFolder) + f.clip);
    ASSERT_TRUE(clip);
    animator->Play(clip);
    animator->SetTime(clip->length * 0.5f);
  }
  GameObject* camGo = Make("Main Camera");
  camGo->SetTag("MainCamera");
  camGo->transform()->SetPosition({0, 1.0f, -5.2f});
  auto* cam = camGo->AddComponent<Camera>();
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = {0.12f, 0.12f, 0.14f, 1};
  cam->SetFieldOfView(40);
  GameObject* sun = Make("Sun");
  sun->transform()->SetEulerAngles({40, 30, 0});
  sun->AddComponent<Light>()->shadows = LightShadows::None;

  auto& rs = world->Service<RenderSystem>();
  rs.SetOutputSize({600, 400});
  const char* dir = std::getenv("GUMLAB_SCREENSHOT_DIR");
  std::string file = std::string(dir ? dir : ::testing::TempDir().c_str()) + "/anim_skeleton_mid_time.png";
  ASSERT_TRUE(rs.SaveScreenshot(file));  // renders the frame
  std::cout << "skeleton screenshot: " << file << "\n";
  std::vector<uint8_t> px;
  IVec2 size;
  ASSERT_TRUE(rs.ReadPixels(px, size));  // the same frame

  // Figure pixels: anything clearly brighter than the background, split into thirds.
  Box boxes[3];
  for (int y = 0; y < size.y; ++y)
    for (int x = 0; x < size.x; ++x) {
      const uint8_t* p = &px[(size_t(y) * size.x + x) * 4];
      if (p[0] + p[1] + p[2] < 3 * 60) continue;
      Box& b = boxes[std::min(2, x * 3 / size.x)];
      b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
      b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
      ++b.count;
    }
  for (const auto& b : boxes) {
    std::cout << "figure box x " << b.minX << ".." << b.maxX << " y " << b.minY << ".." << b.maxY << "\n";
    ASSERT_GT(b.count, 500) << "a figure is missing";
  }
  // The camera looks along +Z, so the figure placed at -X appears on the left of the picture.
  const Box &walk = boxes[0], &jacks = boxes[1], &pray = boxes[2];
  // Jumping jacks at mid-time have the arms straight up: hands well above the walker's head.
  EXPECT_GT(jacks.maxY, walk.maxY + size.y / 20);
  EXPECT_GT(jacks.height(), walk.height() * 1.15f);
  // Kneeling and bowing: clearly lower than the walker.
  EXPECT_LT(pray.maxY, walk.maxY - size.y / 10);
  // Everybody stands on the same floor (rows are bottom first).
  EXPECT_NEAR(walk.minY, pray.minY, size.y / 20);
}
