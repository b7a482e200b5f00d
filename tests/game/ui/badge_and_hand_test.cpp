// The level-complete badge's pop-in and its rest without animation, the instruction finger's
// cycle (including a zero duration), and a level's onboarding hint placing the finger on its
// bodies' screen positions until the first touch.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera.h"
#include "engine/testing/harness.h"
#include "engine/ui/ui.h"
#include "game/ui/ui.h"

using namespace engine;
using Corvel::HyperCasual::Instruction;
using Corvel::HyperCasual::LevelComplete;
using engine::testing::Harness;

namespace {

// Only x is read, so the size checks below cover one axis and say nothing about y.
float Scale(const Image* i) { return i->transform()->localScale().x; }

// The badge is built in code with its two images as children, and the tests drive it through
// ManualUpdate with time steps of their own choosing.
struct BadgeTest : ::testing::Test {
  Harness h;
  LevelComplete* badge = nullptr;
  Image *main = nullptr, *back = nullptr;
  void SetUp() override {
    GameObject* go = h.world().CreateObject("Badge");
    EnsureRectTransform(go);
    back = h.world().CreateObject("Back", go->transform())->AddComponent<Image>();
    main = h.world().CreateObject("Main", go->transform())->AddComponent<Image>();
    badge = go->AddComponent<LevelComplete>();
    // This has to be off before the first Step: a harness frame that also advanced the animation
    // would shift the exact values the tests compare.
    badge->autoUpdate = false;
    badge->back.Reset(back);
    badge->main.Reset(main);
    h.Step();
  }
};

TEST_F(BadgeTest, PopsInToTheWrittenSizesAfterATenthOfASecond) {
  EXPECT_FALSE(main->enabled());
  badge->Show();
  EXPECT_EQ(Scale(main), 0.f);
  // Ten steps of 0.01 s make 0.1 s, so the expected values are exponentials at rates of 16, 12 and
  // 4 per second: main reaches about 0.798, back 1.2 * 0.699 = 0.839, and back's alpha falls to
  // 0.670.
  for (int i = 0; i < 10; ++i) badge->ManualUpdate(0.01f);
  EXPECT_NEAR(Scale(main), 1 - std::exp(-1.6f), 1e-4f);
  EXPECT_NEAR(Scale(back), 1.2f * (1 - std::exp(-1.2f)), 1e-4f);
  EXPECT_NEAR(back->color().a, std::exp(-0.4f), 1e-4f);
  badge->Hide();
  EXPECT_FALSE(main->enabled());
  EXPECT_FALSE(back->enabled());
}

TEST_F(BadgeTest, TurningTheAnimationOffWhileShowingPutsTheBadgeAtRest) {
  badge->Show();
  badge->ManualUpdate(0.02f);
  // At a rate of 16 per second, 0.02 s gives 1 - exp(-0.32), about 0.27. The assertion makes sure
  // the animation is switched off in mid-flight and not after it has settled.
  ASSERT_LT(Scale(main), 0.5f);
  badge->SetEnableAnimation(false);
  EXPECT_EQ(Scale(main), 1.f);
  EXPECT_FALSE(back->enabled());
  badge->ManualUpdate(0.1f);
  EXPECT_EQ(Scale(main), 1.f);
  badge->Hide();
  badge->Show();  // shown without animation: at rest at once
  EXPECT_EQ(Scale(main), 1.f);
  EXPECT_FALSE(back->enabled());
}

TEST(InstructionTest, FingerCycleAndZeroDuration) {
  struct Case {
    float time, duration, along, alpha;
  };
  // Whole multiples of the duration wrap to the start pose, and 2.5 / 1 and 1 / 2 both land on
  // phase 0.5. A duration of zero or below gives the end pose, fully transparent, whatever the
  // time is.
  const Case cases[] = {
      {0, 1, 0, 1},         {1, 1, 0, 1}, {2, 1, 0, 1}, {0.5f, 1, 0.75f, 0.25f}, {2.5f, 1, 0.75f, 0.25f},
      {1, 2, 0.75f, 0.25f}, {0, 0, 1, 0}, {3, 0, 1, 0}, {1, -1, 1, 0},
  };
  for (const Case& c : cases) {
    // Both start outside the valid range, so a Pose that leaves an output unwritten fails the
    // comparison.
    float along = -1, alpha = -1;
    Instruction::Pose(c.time, c.duration, along, alpha);
    EXPECT_NEAR(along, c.along, 1e-5f) << c.time << " / " << c.duration;
    EXPECT_NEAR(alpha, c.alpha, 1e-5f) << c.time << " / " << c.duration;
    EXPECT_TRUE(std::isfinite(along) && std::isfinite(alpha));
  }
  Harness h;
  GameObject* go = h.world().CreateObject("Finger");
  auto* img = go->AddComponent<Image>();
  auto* finger = go->AddComponent<Instruction>();
  finger->fingerImage.Reset(img);
  finger->start = {0, 0};
  finger->end = {100, 40};
  // The component has to follow the same zero-duration rule as Pose: it rests at the end point
  // with alpha 0.
  finger->moveDuration = 0;
  finger->Show();
  finger->ManualUpdate(0.3f);
  EXPECT_EQ(img->rectTransform()->anchoredPosition(), Vec2(100, 40));
  EXPECT_EQ(img->color().a, 0.f);
  finger->Hide();
  EXPECT_FALSE(finger->Visible());
}

TEST(LevelHintTest, ShowsTheDragOnTheBodiesThenHidesOnTheFirstTouchAndWithItsLevel) {
  Harness h;
  GameObject* camGo = h.world().CreateObject("Main Camera");
  camGo->SetTag("MainCamera");
  camGo->transform()->SetPosition({0, 0, -10});
  camGo->AddComponent<Camera>();
  GameObject* canvasGo = h.world().CreateObject("Canvas");
  canvasGo->AddComponent<Canvas>();
  GameObject* overlay = h.world().CreateObject("Tutorial", canvasGo->transform());
  RectTransform* rt = EnsureRectTransform(overlay);
  // Stretched anchors with no extra size make the overlay cover the canvas, which the pixel
  // comparison further down relies on.
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({1, 1});
  rt->SetSizeDelta({0, 0});
  overlay->AddComponent<CanvasGroup>();
  GameObject* hand = h.world().CreateObject("Hand", overlay->transform());
  hand->AddComponent<Image>();
  auto* tutorial = overlay->AddComponent<TutorialUI>();
  tutorial->hand.Reset(EnsureRectTransform(hand));
  tutorial->Hide();
  GameObject* level = h.world().CreateObject("Level");
  // One end named by a path, as for a body inside a template instance.
  GameObject* group = h.world().CreateObject("Group", level->transform());
  h.world().CreateObject("A", level->transform());  // a namesake outside the group
  GameObject* a = h.world().CreateObject("A", group->transform());
  a->transform()->SetPosition({-2, -1, 0});
  GameObject* b = h.world().CreateObject("B", level->transform());
  b->transform()->SetPosition({2, 3, 0});
  auto* hint = level->AddComponent<LevelHint>();
  hint->fromPath = "Group/A";
  hint->to.Reset(b);
  hint->overlay.Reset(tutorial);
  // The hint does not show at once: ten frames are still too early, and it gets at most 30 more.
  h.Step(10);
  EXPECT_FALSE(tutorial->IsShowing());
  ASSERT_TRUE(h.StepUntil([&] { return hint->Shown(); }, 30));
  // Only fromPath was set, so this shows that the hint resolved the path itself and chose the A
  // inside the group.
  EXPECT_EQ(hint->from.get(), a);
  EXPECT_TRUE(tutorial->IsShowing());
  // WorldToScreenPoint counts pixels from a corner while overlay positions count from the centre,
  // so half of the 540x960 screen is taken off: pixel (270, 480) becomes (0, 0).
  Camera* cam = Camera::main();
  Vec3 sa = cam->WorldToScreenPoint(a->transform()->position());
  Vec3 sb = cam->WorldToScreenPoint(b->transform()->position());
  // Overlay units are screen pixels here (canvas scale 1, centred pivot).
  EXPECT_NEAR(tutorial->from.x, sa.x - 270, 1);
  EXPECT_NEAR(tutorial->from.y, sa.y - 480, 1);
  EXPECT_NEAR(tutorial->to.x, sb.x - 270, 1);
  EXPECT_NEAR(tutorial->to.y, sb.y - 480, 1);
  h.Step(20);
  Vec2 p = tutorial->hand->anchoredPosition();
  EXPECT_GT(p.x, tutorial->from.x);
  EXPECT_LT(p.x, tutorial->to.x);
  h.Down({0.5f, 0.5f});
  h.Step(1);
  EXPECT_FALSE(tutorial->IsShowing());
  h.Up({0.5f, 0.5f});
  // The overlay is shown again by hand, so that its disappearance below can only come from the
  // level being destroyed.
  tutorial->Show();
  h.world().Destroy(level);
  h.Step(1);
  EXPECT_FALSE(tutorial->IsShowing());
}

}  // namespace
