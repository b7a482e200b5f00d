// The figures as the player sees them, drawn by the real renderer on offscreen software GL: each
// look standing in Idle1, seen from the front, from the side and close to the face. The pictures
// are written to the test temp dir (or $GUMLAB_SCREENSHOT_DIR) for a look.
//
// What keeps a figure a cartoon character rather than a stack of capsules is checked through
// what each piece adds to the picture (the frame drawn with and without it): a head that is a
// big part of the figure's height, eyes, brows and a mouth that show on the face instead of
// sinking into the head or under the hair, and hair that stands out from the front and the side.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/clip.h"
#include "engine/assets/template.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"
#include "tests/game/characters/character_fixture.h"

using engine::Vec3;

namespace {

constexpr engine::IVec2 kSize{960, 640};

// The pixels where two frames differ, with their box (rows bottom first).
struct Difference {
  int count = 0, minY = kSize.y, maxY = -1;
  int height() const { return maxY < 0 ? 0 : maxY - minY + 1; }
};

Difference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  Difference d;
  for (size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4) {
    const int delta = std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
    if (delta < 24) continue;
    const int y = static_cast<int>(i / 4) / kSize.x;
    ++d.count;
    d.minY = std::min(d.minY, y);
    d.maxY = std::max(d.maxY, y);
  }
  return d;
}

class FigureViews : public chartest::CharacterWorld, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    CharacterWorld::SetUp();
    ASSERT_TRUE(engine::GlContext::Init(nullptr)) << "no GL context: the pictures are this test's evidence";
    engine::GameObject* sun = Make("Directional Light");
    sun->transform()->SetEulerAngles({45, -35, 0});
    sun->AddComponent<engine::Light>()->shadows = engine::LightShadows::None;
    engine::GameObject* camGo = Make("Main Camera");
    camGo->SetTag("MainCamera");
    camera = camGo->AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.58f, 0.78f, 0.96f, 1};
    camera->SetFieldOfView(44);
    rs = &world().Service<engine::RenderSystem>();
    rs->SetOutputSize(kSize);

    auto t = engine::Resources::Load<engine::Template>("Prefabs/Characters/Humanoid_" + std::string(GetParam()));
    ASSERT_TRUE(t);
    figure = engine::InstantiateOrThrow(t);
    auto idle = engine::Resources::Load<engine::AnimationClip>("Animations/Humanoid/Idle1");
    ASSERT_TRUE(idle);
    figure->transform()->Find("Rig")->gameObject()->GetComponent<engine::Animator>()->Play(idle);
    // Eyes wide open: the looping blink would close them in some frames.
    face = figure->transform()->Find("Rig/Pelvis/Chest/Head/Face")->gameObject();
    face->GetComponent<engine::Animator>()->SetEnabled(false);
    h->Step(30);
    face->GetComponent<Eyes>()->openProgress = 1;
    // The ragdoll shows hair only on every other play of a level; the views show the look's first.
    engine::Transform* hairs = figure->transform()->Find("HeadWrapper/Hairs");
    ASSERT_TRUE(hairs && hairs->childCount() > 0);
    hairs->GetChild(0)->gameObject()->SetActive(true);
    h->Step();
  }

  // The figure faces the camera at yaw 180 and shows its left side at yaw 90.
  void View(float yaw, Vec3 cameraAt) {
    figure->transform()->SetEulerAngles({0, yaw, 0});
    camera->transform()->SetPosition(cameraAt);
    camera->transform()->SetEulerAngles({cameraAt.y > 1.4f ? 0.f : 3.f, 0, 0});
    h->Step();
  }
  std::vector<uint8_t> Frame() {
    std::vector<uint8_t> px;
    engine::IVec2 size;
    EXPECT_TRUE(rs->RenderFrame(false));
    EXPECT_TRUE(rs->ReadPixels(px, size));
    EXPECT_TRUE(size == kSize);
    return px;
  }
  void Save(const std::string& view) {
    const char* dir = std::getenv("GUMLAB_SCREENSHOT_DIR");
    std::string file =
        std::string(dir ? dir : ::testing::TempDir().c_str()) + "/figure_" + GetParam() + "_" + view + ".png";
    ASSERT_TRUE(rs->SaveScreenshot(file));
    std::cout << "figure screenshot: " << file << "\n";
  }
  // Renderers at and below `path` (under the figure) that are drawn.
  std::vector<engine::Renderer*> Drawn(const std::string& path) {
    engine::Transform* t = figure->transform()->Find(path);
    EXPECT_TRUE(t) << path;
    std::vector<engine::Renderer*> out;
    if (!t || !t->gameObject()->activeInHierarchy()) return out;
    for (auto* r : t->gameObject()->GetComponentsInChildren<engine::Renderer>())
      if (r->enabled()) out.push_back(r);
    return out;
  }
  // What the pieces at these paths add to the frame: drawn with them, then without.
  Difference WhatTheyAdd(const std::vector<std::string>& paths) {
    std::vector<engine::Renderer*> pieces;
    for (const auto& p : paths)
      for (auto* r : Drawn(p)) pieces.push_back(r);
    EXPECT_FALSE(pieces.empty());
    const std::vector<uint8_t> with = Frame();
    for (auto* r : pieces) r->SetEnabled(false);
    const std::vector<uint8_t> without = Frame();
    for (auto* r : pieces) r->SetEnabled(true);
    return Compare(with, without);
  }
  std::string Hair() {
    engine::Transform* hairs = figure->transform()->Find("HeadWrapper/Hairs");
    for (int i = 0; hairs && i < hairs->childCount(); ++i)
      if (hairs->GetChild(i)->gameObject()->activeSelf())
        return "HeadWrapper/Hairs/" + hairs->GetChild(i)->gameObject()->name();
    ADD_FAILURE() << "no hair";
    return "HeadWrapper";
  }

  engine::Camera* camera = nullptr;
  engine::RenderSystem* rs = nullptr;
  engine::GameObject* figure = nullptr;
  engine::GameObject* face = nullptr;
};

TEST_P(FigureViews, FromTheFrontTheHeadIsABigPartOfTheFigureAndTheHairShows) {
  View(180, {0, 1.1f, -3.6f});
  Save("front");
  const Difference whole = WhatTheyAdd({"Meshes", "Rig", "HeadWrapper"});
  const Difference head = WhatTheyAdd({"Meshes/Head", "Rig/Pelvis/Chest/Head", "HeadWrapper"});
  std::cout << GetParam() << ": figure " << whole.height() << " px high, head " << head.height() << "\n";
  ASSERT_GT(whole.height(), kSize.y / 2);
  // A grown-up's head (with hair) is about an eighth of their height; these are cartoons,
  // drawn at a quarter to a third.
  EXPECT_GT(head.height(), whole.height() / 5);
  const Difference hair = WhatTheyAdd({Hair()});
  std::cout << GetParam() << ": hair " << hair.count << " px\n";
  EXPECT_GT(hair.count, 700) << "even a mohawk's crest shows from the front";
}

TEST_P(FigureViews, FromTheSideTheHairStandsOutAndTheFaceShows) {
  View(90, {0, 1.1f, -3.6f});
  Save("side");
  const Difference hair = WhatTheyAdd({Hair()}), face = WhatTheyAdd({"Rig/Pelvis/Chest/Head/Face"});
  std::cout << GetParam() << ": hair " << hair.count << " px, face " << face.count << " px\n";
  EXPECT_GT(hair.count, 1500);
  EXPECT_GT(face.count, 300) << "eyes and mouth in profile";
}

// Close to the face every feature adds its own pixels: none sinks into the head or hides under
// the hair. (Brows half under a hairline add some 700 px here, whole ones over 1300.)
TEST_P(FigureViews, CloseUpEveryFeatureOfTheFaceShows) {
  View(180, {0, 1.62f, -1.6f});
  Save("face");
  struct Feature {
    const char* path;
    int minPixels;
  };
  const Feature features[] = {
      {"Pop/Eye_L/Eyeball", 4000}, {"Pop/Eye_R/Eyeball", 4000}, {"Brow_L", 1100}, {"Brow_R", 1100}, {"Mouth", 1500}};
  for (const Feature& f : features) {
    const Difference d = WhatTheyAdd({std::string("Rig/Pelvis/Chest/Head/Face/") + f.path});
    std::cout << GetParam() << " " << f.path << ": " << d.count << " px\n";
    EXPECT_GT(d.count, f.minPixels) << f.path;
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, FigureViews, ::testing::Values("Brawler", "Clerk", "Punk"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
