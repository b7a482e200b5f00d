// Input's frame state machine: merging within a frame, pointers from mouse and fingers, keys.
#include "engine/platform/input.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Feeds Input by hand, with no window behind it, and checks what a game would read back. A test
// opens a frame with BeginFrame, sends pointer or key events, then queries the result. The next
// BeginFrame clears the one-frame facts (went down, went up, delta) and drops pointers that are no
// longer held. This state is static and shared by the whole process, so the fixture resets it on
// both sides of a test to keep a held pointer or key from leaking into the next one.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }
};

TEST_F(InputTest, DownAndUpInOneFrameReportBothAndDropThePointerNextFrame) {
  Input::BeginFrame();
  Input::PointerDown(0, {10, 20});
  Input::PointerMove(0, {12, 25});
  Input::PointerUp(0, {15, 30});
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  // Held state ends with the release, but the entry itself stays listed until the next BeginFrame,
  // so its final position can still be read.
  EXPECT_FALSE(Input::GetMouseButton(0));
  ASSERT_EQ(Input::pointers().size(), 1u);
  EXPECT_EQ(Input::pointers()[0].position, Vec2(15, 30));
  // Move and release add up: (2, 5) + (3, 5) = (5, 10).
  EXPECT_EQ(Input::pointers()[0].delta, Vec2(5, 10));  // measured from the press point
  EXPECT_EQ(Input::mousePosition(), Vec2(15, 30));

  Input::BeginFrame();
  EXPECT_TRUE(Input::pointers().empty());
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(15, 30));  // the last primary position stays
}

TEST_F(InputTest, AFloodOfPressesIsCappedAndTheDroppedOnesLeaveNoTrace) {
  Input::BeginFrame();
  // Ids rise from 0, so the kept ones are 0 to kMaxPointers - 1 and the rest are refused.
  for (int id = 0; id < 50000; ++id) Input::PointerDown(id, {float(id), 1});
  ASSERT_EQ(Input::pointers().size(), Input::kMaxPointers);
  EXPECT_EQ(Input::pointers().back().id, int(Input::kMaxPointers) - 1) << "the first presses are the ones kept";
  // The press of 40000 was refused, so its move and release must find nothing and must not create
  // an entry.
  Input::PointerMove(40000, {1, 1});
  Input::PointerUp(40000, {1, 1});
  EXPECT_EQ(Input::pointer(40000), nullptr);
  Input::PointerUp(3, {3, 1});
  // This drops pointer 3, released just above, and so makes room for one more press.
  Input::BeginFrame();
  Input::PointerDown(40000, {5, 5});
  EXPECT_NE(Input::pointer(40000), nullptr) << "a released slot takes the next press";
}

TEST_F(InputTest, HeldPointerReportsDownOnceAndDeltaPerFrame) {
  Input::BeginFrame();
  Input::PointerDown(0, {100, 100});
  // The press belongs to the frame before, so wentDown is cleared here while pressed survives.
  Input::BeginFrame();
  Input::PointerMove(0, {110, 100});
  Input::PointerMove(0, {120, 90});
  const PointerState* p = Input::pointer(0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->pressed);
  EXPECT_FALSE(p->wentDown);
  // Moves within a frame add up: (10, 0) + (10, -10) = (20, -10).
  EXPECT_EQ(p->delta, Vec2(20, -10));
  Input::BeginFrame();
  p = Input::pointer(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->delta, Vec2(0, 0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  Input::PointerUp(0, {120, 90});
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
}

TEST_F(InputTest, RepeatedDownIsNotASecondPressAndStrayUpIsIgnored) {
  Input::BeginFrame();
  Input::PointerUp(0, {1, 1});  // nothing down
  EXPECT_TRUE(Input::pointers().empty());
  Input::PointerDown(0, {5, 5});
  Input::BeginFrame();
  Input::PointerDown(0, {6, 6});  // already held: a move, not a press
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::pointer(0)->position, Vec2(6, 6));
  Input::PointerUp(0, {6, 6});
  // The pointer is already up but still listed; a second release must not drag it to (7, 7).
  Input::PointerUp(0, {7, 7});
  EXPECT_EQ(Input::pointer(0)->position, Vec2(6, 6));
}

TEST_F(InputTest, ReleaseAndPressAgainInOneFrameKeepsThePointerHeld) {
  Input::BeginFrame();
  Input::PointerDown(0, {5, 5});
  Input::BeginFrame();
  Input::PointerUp(0, {5, 5});
  // Both edges are now set for this frame, and the later event decides whether the button counts
  // as held.
  Input::PointerDown(0, {50, 50});
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetMouseButton(0));  // not dropped: it is held again
}

TEST_F(InputTest, HoverMovesThePrimaryPositionWithoutMakingAPointer) {
  Input::BeginFrame();
  Input::PointerMove(0, {30, 40});
  Input::PointerMove(3, {1, 1});  // a finger that is not down does not exist
  EXPECT_TRUE(Input::pointers().empty());
  EXPECT_EQ(Input::mousePosition(), Vec2(30, 40));
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, MouseAndFingersArePointersSortedByIdAndFingersAreTouches) {
  Input::BeginFrame();
  // Pressed in the order 2, 0, 1, so the sorted result cannot come from arrival order.
  Input::PointerDown(2, {200, 200}, true);
  Input::PointerDown(0, {10, 10}, false);
  Input::PointerDown(1, {100, 100}, true);
  ASSERT_EQ(Input::pointers().size(), 3u);
  EXPECT_EQ(Input::pointers()[0].id, 0);
  EXPECT_EQ(Input::pointers()[1].id, 1);
  EXPECT_EQ(Input::pointers()[2].id, 2);
  EXPECT_EQ(Input::touchCount(), 2);  // the mouse is no finger
  // Touch indices skip the mouse: with pointers 0, 1 and 2 listed, touch 0 is pointer 1 and touch
  // 1 is pointer 2.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::mousePosition(), Vec2(10, 10));  // fingers other than 0 leave it alone

  Input::BeginFrame();
  Input::PointerMove(1, {105, 100});
  Input::PointerUp(2, {200, 200});
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(5, 0));
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::touchCount(), 2);  // an ending finger counts in its last frame

  // Finger 2 ended last frame and is dropped here; finger 1 gets no event and so turns Stationary.
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(Input::GetTouch(5).phase, TouchPhase::Canceled);  // no such touch
}

TEST_F(InputTest, FirstFingerIsThePrimaryPointer) {
  Input::BeginFrame();
  Input::PointerDown(0, {50, 60}, true);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::mousePosition(), Vec2(50, 60));
}

TEST_F(InputTest, TapInsideOneFrameReadsEndedSoNoTouchStaysOpen) {
  Input::BeginFrame();
  Input::PointerDown(1, {5, 5}, true);
  Input::PointerUp(1, {5, 5});
  // A touch has one phase, so the end wins over the start. Began would promise an end that never
  // comes, as the pointer is gone next frame; the press still shows in wentDown.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::pointer(1)->wentDown);
}

TEST_F(InputTest, KeysWentDownWentUpAndHeld) {
  Input::BeginFrame();
  Input::KeyDown("Right");
  EXPECT_TRUE(Input::GetKeyDown("Right"));
  EXPECT_TRUE(Input::GetKey("right"));  // names compare without case
  EXPECT_TRUE(Input::anyKeyDown());
  Input::KeyDown("Right");  // key repeat is no new press
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyDown("Right"));
  EXPECT_TRUE(Input::GetKey("Right"));
  EXPECT_FALSE(Input::anyKeyDown());
  // The hold ends at once, while the up edge lasts until the next BeginFrame.
  Input::KeyUp("Right");
  EXPECT_TRUE(Input::GetKeyUp("Right"));
  EXPECT_FALSE(Input::GetKey("Right"));
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyUp("Right"));

  // Down and up within one frame: both reported.
  Input::KeyDown("Space");
  Input::KeyUp("Space");
  EXPECT_TRUE(Input::GetKeyDown("Space"));
  EXPECT_TRUE(Input::GetKeyUp("Space"));
  EXPECT_FALSE(Input::GetKey("Space"));
  Input::KeyUp("Left");  // never down
  EXPECT_FALSE(Input::GetKeyUp("Left"));
}

TEST_F(InputTest, AnyKeyDownCountsAPrimaryPress) {
  Input::BeginFrame();
  // Finger 1 is not the primary pointer, so its press does not count; the press of pointer 0 below
  // does.
  Input::PointerDown(1, {1, 1}, true);
  EXPECT_FALSE(Input::anyKeyDown());
  Input::PointerDown(0, {1, 1});
  EXPECT_TRUE(Input::anyKeyDown());
}

}  // namespace
}  // namespace engine
