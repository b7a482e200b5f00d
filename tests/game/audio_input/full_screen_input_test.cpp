// The full-screen touch input and its main-system wrapper.
#include "game/audio_input/full_screen_input.h"

#include <gtest/gtest.h>

#include "engine/testing/harness.h"
#include "engine/ui/ui.h"
#include "game/audio_input/input_handler_wrapper.h"

using engine::testing::Harness;
using engine::testing::HarnessOptions;
using Moldwork::InputHandlerWrapper;

namespace {

// Sets the screen size in pixels for as long as the returned harness lives.
std::unique_ptr<Harness> HarnessOf(int w, int h) {
  HarnessOptions o;
  o.screenSize = {w, h};
  return std::make_unique<Harness>(o);
}

// A pointer event with just an id and a pixel position.
engine::PointerEventData At(int id, float x, float y) {
  engine::PointerEventData e;
  e.pointerId = id;
  e.position = {x, y};
  return e;
}
}  // namespace

TEST(FullScreenInputTest, NormalisesByTheShorterSide) {
  // The harness is not used by name but has to stay alive: NormalizePointer is static and gets no
  // screen size from its caller.
  auto h = HarnessOf(1080, 1920);
  engine::Vec2 n = Corvel::FullScreenInputHandler::NormalizePointer({540, 960});
  EXPECT_NEAR(n.x, 0.5f, 1e-5);
  // 960 / 1080 = 0.8889. Dividing both axes by the width keeps their proportions, so y can exceed
  // 1 on a tall screen.
  EXPECT_NEAR(n.y, 0.8889f, 1e-4);
}

TEST(FullScreenInputTest, TwoFingersAndTheMainPointer) {
  auto h = HarnessOf(1080, 1920);
  auto* input = h->world().CreateObject("Input")->AddComponent<Corvel::FullScreenInputHandler>();
  h->Step(1);
  std::vector<engine::RaycastResult> hits;
  auto a = At(1, 100, 200), b = At(2, 800, 900);
  // The raycast is what makes a pointer known and moves it, so it comes before the press.
  input->Raycast(a, hits);
  input->Raycast(b, hits);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1].index, 1.f);
  EXPECT_EQ(hits[0].gameObject.get(), input->gameObject());
  input->OnPointerDown(a);
  input->OnPointerDown(b);
  EXPECT_TRUE(input->MainPointer().Down());
  // The main pointer follows the latest press, here finger 2.
  EXPECT_EQ(input->MainPointer().ScreenPosition(), engine::Vec2(800, 900));
  b.position = {850, 950};
  input->Raycast(b, hits);
  // Measured from the press at (800, 900).
  EXPECT_EQ(input->GetPointer(2)->DownScreenPositionDelta(), engine::Vec2(50, 50));
  input->OnPointerUp(a);
  // Releasing finger 1 lifts the main pointer although finger 2 is still down.
  EXPECT_FALSE(input->MainPointer().Down());
  EXPECT_FALSE(input->GetPointer(1)->Down());
  EXPECT_TRUE(input->GetPointer(2)->Down());
  // A released pointer stays listed; a release alone does not remove it.
  EXPECT_EQ(input->GetPointers().size(), 2u);
}

TEST(FullScreenInputTest, OutsideTheScreenNothingIsHitOrUpdated) {
  auto h = HarnessOf(1080, 1920);
  auto* input = h->world().CreateObject("Input")->AddComponent<Corvel::FullScreenInputHandler>();
  std::vector<engine::RaycastResult> hits;
  // One miss per side. The upper bounds are exclusive: 1080 and 1920 are already outside.
  for (auto e : {At(3, -1, 10), At(3, 10, -1), At(3, 1080, 10), At(3, 10, 1920)}) input->Raycast(e, hits);
  EXPECT_TRUE(hits.empty());
  EXPECT_EQ(input->GetPointer(3), nullptr);
  EXPECT_EQ(input->MainPointer().ScreenPosition(), engine::Vec2(0, 0));
  EXPECT_EQ(input->MainPointer().Id(), Corvel::FullScreenInputHandler::MAIN_POINTER_ID);
}

TEST(FullScreenInputTest, PointersNoRaycastSawAreDroppedInTheLateUpdate) {
  auto h = HarnessOf(1080, 1920);
  engine::GameObject* go = h->world().CreateObject("Input");
  auto* input = go->AddComponent<Corvel::FullScreenInputHandler>();
  auto* wrapper = go->AddComponent<InputHandlerWrapper>();
  wrapper->inputHandler.Reset(input);
  // Through the event system: a press anywhere reaches the handler.
  h->Down({0.5f, 0.5f});
  h->Step(1);
  EXPECT_TRUE(wrapper->IsPointerDown());
  EXPECT_NEAR(wrapper->ScreenPosition().x, 540, 1);
  EXPECT_NEAR(wrapper->NormalizedScreenPosition().y, 960.f / 1080.f, 1e-3);
  h->Step(3);
  EXPECT_TRUE(wrapper->IsPointerDown());  // held: raycast every frame
  // A pointer that vanished without a release (focus loss) is dropped.
  engine::PointerEventData ghost = At(7, 10, 10);
  std::vector<engine::RaycastResult> hits;
  input->Raycast(ghost, hits);
  input->OnPointerDown(ghost);
  h->Step(2);
  EXPECT_EQ(input->GetPointer(7), nullptr);
  // The ghost was the latest press and so held the main pointer. Dropping it lifts that pointer,
  // though the first finger was not released.
  EXPECT_FALSE(wrapper->IsPointerDown());
}
