// The event system driven by scripted pointers through the harness: raycast order, pointer
// events up the tree, drags, custom raycasters and the widgets built on them.
#include <gmock/gmock.h>

#include <cmath>

#include "engine/platform/input.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;

// Records every pointer event it receives as "<object>:<event>#<pointer>@x,y".
class Recorder : public Behaviour,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
 public:
  // Borrowed, not owned. Put dereferences it without a check, so it has to be set before the first
  // event arrives. Recorders that share one log also show the order of events between objects.
  std::vector<std::string>* log = nullptr;
  void Put(const char* what, const PointerEventData& e) {
    // Rounding to whole pixels keeps the expected strings exact, for example
    // "Button:down#0@600,960".
    log->push_back(name() + ":" + what + "#" + std::to_string(e.pointerId) + "@" +
                   std::to_string(std::lround(e.position.x)) + "," + std::to_string(std::lround(e.position.y)));
  }
  void OnPointerDown(PointerEventData& e) override { Put("down", e); }
  void OnPointerUp(PointerEventData& e) override { Put("up", e); }
  void OnPointerClick(PointerEventData& e) override { Put("click", e); }
  void OnBeginDrag(PointerEventData& e) override { Put("begin", e); }
  void OnDrag(PointerEventData& e) override { Put("drag", e); }
  void OnEndDrag(PointerEventData& e) override { Put("end", e); }
};

// Claims the whole screen, as the game's full-screen touch input does.
class FullScreenRaycaster : public BaseRaycaster, public IPointerDownHandler, public IPointerUpHandler {
 public:
  std::vector<std::string>* log = nullptr;
  // Adds a hit for any position without testing one. The index is the number of hits already in
  // the list, so with two hits found earlier this one gets index 2.
  void Raycast(PointerEventData& e, std::vector<RaycastResult>& out) override {
    RaycastResult r;
    r.gameObject = gameObject();
    r.module = this;
    r.index = float(out.size());
    r.screenPosition = e.position;
    out.push_back(r);
  }
  void OnPointerDown(PointerEventData& e) override { log->push_back("screen:down#" + std::to_string(e.pointerId)); }
  void OnPointerUp(PointerEventData& e) override { log->push_back("screen:up#" + std::to_string(e.pointerId)); }
};

// Sees every pointer every frame and never reports a hit.
class Watcher : public BaseRaycaster {
 public:
  // Copied field by field during the raycast, so the record keeps the state of that moment even if
  // the event data changes later in the frame.
  struct Seen {
    int id;
    bool pressed, eligible;
  };
  std::vector<Seen> seen;
  void Raycast(PointerEventData& e, std::vector<RaycastResult>&) override {
    seen.push_back({e.pointerId, e.pressed, e.eligibleForClick});
  }
};

class UiEventTest : public UiTest {
 protected:
  // A 200 x 100 image at (x, y) from the screen centre, with a recorder.
  RectTransform* Box(Transform* parent, const std::string& name, Vec2 pos, Vec2 size = {200, 100}, bool record = true) {
    RectTransform* rt = MakeRect(parent, name, pos, size);
    rt->gameObject()->AddComponent<Image>();
    // With record false the image can still be hit but has no handler of its own, which is what
    // the bubbling test needs.
    if (record) rt->gameObject()->AddComponent<Recorder>()->log = &log;
    return rt;
  }
  // Press and release go into separate frames. Both have been dispatched when this returns, so
  // callers can look at the log or a widget right away.
  void Tap(Vec2 px) {
    Down(px);
    harness().Step(1);
    Up(px);
    harness().Step(1);
  }
  std::vector<std::string> log;
};

TEST_F(UiEventTest, ClickReachesTheTopmostOfOverlappingGraphics) {
  Canvas* c = MakeCanvas();
  RectTransform* button = Box(c->transform(), "Button", {0, 0});
  Box(c->transform(), "Panel", {50, 0});  // later sibling: drawn over the button's right part
  harness().Step(1);
  Tap({600, 960});  // inside both (button 440..640, panel 490..690)
  EXPECT_THAT(log, ElementsAre("Panel:down#0@600,960", "Panel:up#0@600,960", "Panel:click#0@600,960"));
  log.clear();
  // x 460 is left of the panel's edge at 490 and inside the button, which starts at 440.
  Tap({460, 960});  // only the button
  EXPECT_THAT(log, ElementsAre("Button:down#0@460,960", "Button:up#0@460,960", "Button:click#0@460,960"));
  // Reordering the siblings puts the button on top.
  log.clear();
  button->transform()->SetAsLastSibling();
  harness().Step(1);
  Tap({600, 960});
  // Calling front() on an empty vector is undefined, so the test has to stop here if nothing was
  // logged.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "Button:down#0@600,960");
}

TEST_F(UiEventTest, NonTargetsAndBlockingGroupsLetClicksThrough) {
  Canvas* c = MakeCanvas();
  Box(c->transform(), "Button", {0, 0});
  RectTransform* panel = Box(c->transform(), "Panel", {0, 0});
  // The panel covers the button exactly and is the later sibling, so it would take the tap if it
  // were still a raycast target.
  panel->GetComponent<Image>()->raycastTarget = false;
  harness().Step(1);
  Tap({540, 960});
  // A full tap logs down, up and click in that order, so index 2 is the click.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "Button:click#0@540,960");

  log.clear();
  panel->GetComponent<Image>()->raycastTarget = true;
  auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
  // The image is a raycast target again at this point, so only the group can be letting the tap
  // through to the button.
  group->blocksRaycasts = false;
  Tap({540, 960});
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "Button:click#0@540,960");

  log.clear();
  group->blocksRaycasts = true;
  // Flipping the one flag back makes the panel take the tap, with no extra frame between the
  // change and the press.
  Tap({540, 960});
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "Panel:click#0@540,960");
}

TEST_F(UiEventTest, EventsGoToTheNearestHandlerUpTheTree) {
  Canvas* c = MakeCanvas();
  RectTransform* parent = Box(c->transform(), "Parent", {0, 0}, {400, 400});
  // Icon: an image without handlers inside the parent: the parent handles its clicks.
  Box(parent->transform(), "Icon", {0, 0}, {50, 50}, false);
  harness().Step(1);
  // The point lies inside both the 50 px icon and its 400 px parent. The icon is hit, and since it
  // has no handlers the events climb to the parent, which logs each of them once.
  Tap({540, 960});
  EXPECT_THAT(log, ElementsAre("Parent:down#0@540,960", "Parent:up#0@540,960", "Parent:click#0@540,960"));
}

TEST_F(UiEventTest, ReleasingOutsideThePressedObjectIsNoClick) {
  Canvas* c = MakeCanvas();
  Box(c->transform(), "A", {-300, 0});
  Box(c->transform(), "B", {300, 0});
  harness().Step(1);
  // The screen centre is (540, 960), so A spans x 140..340 and B spans 740..940. The press lands
  // in A and the release in B.
  Down({240, 960});
  harness().Step(1);
  Up({840, 960});
  harness().Step(1);
  // The up event goes to the object that was pressed, carrying the release position. B gets
  // nothing, because a release alone does not address the object under it.
  EXPECT_THAT(log, ElementsAre("A:down#0@240,960", "A:up#0@840,960"));
}

TEST_F(UiEventTest, DragSequenceWithPointerIdAndPositions) {
  Canvas* c = MakeCanvas();
  Box(c->transform(), "Knob", {0, 0});
  harness().Step(1);
  // The second argument is the pointer id. A value other than the default 0 shows that the id is
  // carried through every event.
  Down({540, 960}, 2);
  harness().Step(1);
  Move({545, 960}, 2);  // within the 10 px threshold: no drag yet
  harness().Step(1);
  // This is about 22 px from the press point (20 across, 10 up), so the drag starts. Begin and the
  // first drag are both sent in this frame with the same position.
  Move({560, 970}, 2);
  harness().Step(1);
  Move({600, 1000}, 2);
  harness().Step(1);
  // Still inside the knob, which spans x 440..640 and y 910..1010. A release outside it would not
  // give the click expected below.
  Up({600, 1000}, 2);
  harness().Step(1);
  // The dragged object is the pressed one, so the press survives the drag and, released still
  // over it, clicks; the drag ends after the click.
  EXPECT_THAT(log,
              ElementsAre("Knob:down#2@540,960", "Knob:begin#2@560,970", "Knob:drag#2@560,970", "Knob:drag#2@600,1000",
                          "Knob:up#2@600,1000", "Knob:click#2@600,1000", "Knob:end#2@600,1000"));
}

TEST_F(UiEventTest, DragOfAParentCancelsTheChildsPress) {
  Canvas* c = MakeCanvas();
  // A scroll-like parent that drags, with a button child that only takes presses and clicks.
  RectTransform* list = MakeRect(c->transform(), "List", {0, 0}, {600, 600});
  list->gameObject()->AddComponent<Image>();
  // Has no begin-drag handler, so a drag shows up in the log as drag and end only. The item below
  // handles no drags, which leaves the list as the nearest drag handler up the tree.
  class DragOnly : public Behaviour, public IDragHandler, public IEndDragHandler {
   public:
    // Has no initial value, so it is assigned directly after AddComponent, before any frame can
    // deliver an event. The same goes for PressOnly's log.
    std::vector<std::string>* log;
    void OnDrag(PointerEventData&) override { log->push_back("List:drag"); }
    void OnEndDrag(PointerEventData&) override { log->push_back("List:end"); }
  };
  list->gameObject()->AddComponent<DragOnly>()->log = &log;
  class PressOnly : public Behaviour,
                    public IPointerDownHandler,
                    public IPointerUpHandler,
                    public IPointerClickHandler {
   public:
    std::vector<std::string>* log;
    void OnPointerDown(PointerEventData&) override { log->push_back("Item:down"); }
    void OnPointerUp(PointerEventData&) override { log->push_back("Item:up"); }
    void OnPointerClick(PointerEventData&) override { log->push_back("Item:click"); }
  };
  RectTransform* item = MakeRect(list->transform(), "Item", {0, 0}, {200, 100});
  item->gameObject()->AddComponent<Image>();
  item->gameObject()->AddComponent<PressOnly>()->log = &log;
  harness().Step(1);
  Down({540, 960});
  harness().Step(1);
  // Moves 40 px, past the 10 px threshold, yet stays inside the item, whose y range is 910..1010.
  // The missing click is therefore caused by the drag and not by a release outside the item.
  Move({540, 1000});
  harness().Step(1);
  Up({540, 1000});
  harness().Step(1);
  // The item gets its up event when the drag begins, before the list's first drag, and not at the
  // real release. The release then only ends the drag.
  EXPECT_THAT(log, ElementsAre("Item:down", "Item:up", "List:drag", "List:end"));
}

TEST_F(UiEventTest, FullScreenRaycasterGetsPressesOutsideTheUiOnly) {
  Canvas* c = MakeCanvas();
  Box(c->transform(), "Button", {0, 0});
  GameObject* screen = world().CreateObject("ScreenInput");
  // The object is created outside the canvas and has no graphic. It takes part in hit testing
  // purely through its own raycaster.
  screen->AddComponent<FullScreenRaycaster>()->log = &log;
  harness().Step(1);
  Tap({100, 100});  // no UI there
  Tap({540, 960});  // the button is in front
  // The raycaster's object handles down and up but not click, so its tap leaves two entries
  // against the button's three. The button's tap leaves no screen entry, so only the front hit is
  // served.
  EXPECT_THAT(log, ElementsAre("screen:down#0", "screen:up#0", "Button:down#0@540,960", "Button:up#0@540,960",
                               "Button:click#0@540,960"));
}

TEST_F(UiEventTest, WatchingRaycasterSeesEveryPointerEveryFrameBeforeThePress) {
  MakeCanvas();
  auto* w = world().CreateObject("Watch")->AddComponent<Watcher>();
  harness().Step(1);
  // Two pointers go down in the same frame, with ids that are not consecutive, so the records have
  // to be matched by id and not by a running count.
  Down({100, 100}, 0);
  Down({900, 100}, 3);
  harness().Step(1);
  harness().Step(1);  // both held, not moving: still raycast (they are pressed)
  Up({100, 100}, 0);
  Up({900, 100}, 3);
  harness().Step(1);
  // Two pointers over three frames (press, held, release) give six records. Pointer 0 comes first
  // in each pair, so its records are 0, 2 and 4. The frame stepped before the presses adds none.
  ASSERT_EQ(w->seen.size(), 6u);
  // Press frame: the raycast sees the state before the press.
  EXPECT_EQ(w->seen[0].id, 0);
  EXPECT_FALSE(w->seen[0].pressed);
  EXPECT_EQ(w->seen[1].id, 3);
  // Held frame: pressed and eligible for a click.
  EXPECT_TRUE(w->seen[2].pressed);
  // The watcher reports no hit and the test puts no graphic on the canvas, so a pressed pointer
  // counts as eligible even with nothing under it.
  EXPECT_TRUE(w->seen[2].eligible);
  // Release frame: still pressed when raycast.
  EXPECT_TRUE(w->seen[4].pressed);
}

TEST_F(UiEventTest, HigherSortingOrderCanvasWinsOverlaps) {
  Canvas* low = MakeCanvas("Low", 5);
  Canvas* high = MakeCanvas("High", 10);
  // Created second but sorted lower: order, not creation, decides.
  Box(high->transform(), "OnHigh", {0, 0});
  Box(low->transform(), "OnLow", {0, 0});
  harness().Step(1);
  Tap({540, 960});
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "OnHigh:down#0@540,960");
  log.clear();
  // 0 is now below the other canvas's 5, so the order flips. The new value already applies to the
  // next press without a frame in between.
  high->sortingOrder = 0;
  Tap({540, 960});
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "OnLow:down#0@540,960");
  // A disabled canvas takes no pointers.
  log.clear();
  // The low canvas would still win with 5 against 0, so the tap reaching the other one comes from
  // the disabling alone.
  low->SetEnabled(false);
  Tap({540, 960});
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "OnHigh:down#0@540,960");
}

TEST_F(UiEventTest, ScaledCanvasHitsWhereItIsDrawn) {
  // The screen size is set before the canvas is made, so its first update already works with the
  // half-size screen.
  harness().controls().SetScreenSize({540, 960});  // half the reference: scale 0.5
  Canvas* c = MakeCanvas();
  // 200 x 100 reference units at the top-left corner, 40 units in.
  RectTransform* rt = MakeRect(c->transform(), "Corner", {40, -40}, {200, 100}, {0, 1}, {0, 1}, {0, 1});
  rt->gameObject()->AddComponent<Image>();
  rt->gameObject()->AddComponent<Recorder>()->log = &log;
  harness().Step(1);
  // At scale 0.5 the 40 unit inset becomes 20 px and the 200 x 100 rect becomes 100 x 50 px. This
  // tap is at (115, 895), 5 px inside both the right and the bottom edge.
  Tap({20 + 95, 960 - 20 - 45});   // inside: x 20..120, y 890..940 in pixels
  Tap({20 + 105, 960 - 20 - 45});  // just right of it
  // One tap leaves three entries, so a count of three means the second tap, at x 125, hit nothing.
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(UiEventTest, PointerHeldWhenInputResetGetsUpWithoutClick) {
  Canvas* c = MakeCanvas();
  Box(c->transform(), "Button", {0, 0});
  harness().Step(1);
  Down({540, 960});
  harness().Step(1);
  // Drops the held pointer without a release being scripted. The next frame has to close the
  // press, or the button would stay pressed for good.
  Input::Reset();
  harness().Step(1);
  // The up event carries the last known position. That position is still over the button, so the
  // missing click is due to the reset.
  EXPECT_THAT(log, ElementsAre("Button:down#0@540,960", "Button:up#0@540,960"));
}

// ---- widgets ----

TEST_F(UiEventTest, ButtonClickListenersAndInteractable) {
  Canvas* c = MakeCanvas();
  RectTransform* rt = MakeRect(c->transform(), "Button", {0, 0}, {200, 100});
  rt->gameObject()->AddComponent<Image>();
  auto* b = rt->gameObject()->AddComponent<Button>();
  int clicks = 0;
  b->onClick.AddListener([&] { ++clicks; });
  harness().Step(1);
  // The tap's two frames are enough for the listener to have run, so the count can be compared at
  // once.
  Tap({540, 960});
  EXPECT_EQ(clicks, 1);
  b->SetInteractable(false);
  Tap({540, 960});
  EXPECT_EQ(clicks, 1);
  // The button's own flag is restored first, so that the group added next is the only thing that
  // can block the tap.
  b->SetInteractable(true);
  // The group sits on the canvas object, not on the button, so this also checks that the flag
  // reaches objects further down the tree.
  auto* g = c->gameObject()->AddComponent<CanvasGroup>();
  g->interactable = false;
  Tap({540, 960});
  EXPECT_EQ(clicks, 1);
  g->interactable = true;
  Tap({540, 960});
  EXPECT_EQ(clicks, 2);
}

TEST_F(UiEventTest, AClickListenerRemovedByAnEarlierOneIsNotCalledByThatClick) {
  Canvas* c = MakeCanvas();
  RectTransform* rt = MakeRect(c->transform(), "Button", {0, 0}, {200, 100});
  rt->gameObject()->AddComponent<Image>();
  auto* b = rt->gameObject()->AddComponent<Button>();
  std::vector<std::string> calls;
  // Declared ahead of the listeners because the first one captures it by reference. The real id is
  // known only when the second AddListener returns, which is before any click can run the first.
  engine::ListenerId second = 0;
  b->onClick.AddListener([&] {
    calls.push_back("first");
    b->onClick.RemoveListener(second);
    // Adding during a call must not extend that call, so this listener is first heard on the next
    // click.
    b->onClick.AddListener([&] { calls.push_back("added"); });
  });
  second = b->onClick.AddListener([&] { calls.push_back("second"); });
  harness().Step(1);
  Tap({540, 960});
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  calls.clear();
  Tap({540, 960});
  // The first listener runs again, removes an id that is already gone and adds one more listener.
  // That newest one waits for a later click, so "added" appears once here.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST_F(UiEventTest, ButtonTintsItsGraphicWhilePressed) {
  Canvas* c = MakeCanvas();
  RectTransform* rt = MakeRect(c->transform(), "Button", {0, 0}, {200, 100});
  auto* img = rt->gameObject()->AddComponent<Image>();
  auto* b = rt->gameObject()->AddComponent<Button>();
  // Without a fade the tint reaches its target within the single frame stepped below. With one,
  // the comparison would see a colour in between.
  b->colors.fadeDuration = 0;
  harness().Step(1);
  Down({540, 960});
  harness().Step(1);
  EXPECT_EQ(b->currentState(), Selectable::State::Pressed);
  EXPECT_NEAR(img->rendererColor().r, b->colors.pressedColor.r, 1e-4f);
  // The pointer is still down here, so this checks that the disabled state takes precedence over
  // the pressed one.
  b->SetInteractable(false);
  harness().Step(1);
  EXPECT_NEAR(img->rendererColor().a, b->colors.disabledColor.a, 1e-4f);
}

TEST_F(UiEventTest, ToggleClicksNotifyButSetWithoutNotifyDoesNot) {
  Canvas* c = MakeCanvas();
  RectTransform* rt = MakeRect(c->transform(), "Toggle", {0, 0}, {100, 100});
  rt->gameObject()->AddComponent<Image>();
  RectTransform* check = MakeRect(rt->transform(), "Check", {0, 0}, {80, 80});
  auto* checkImg = check->gameObject()->AddComponent<Image>();
  // Keeps the check mark out of hit testing, so the tap at the centre lands on the toggle's own
  // image beneath it.
  checkImg->raycastTarget = false;
  auto* t = rt->gameObject()->AddComponent<Toggle>();
  t->graphic = checkImg;
  // With no transition the check mark's alpha jumps straight to 0 or 1, which allows exact
  // comparisons, including one with no frame stepped after the change.
  t->toggleTransition = Toggle::ToggleTransition::None;
  std::vector<bool> changes;
  t->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });
  harness().Step(1);
  // A new toggle starts switched on, so the silent change below is a real change of value.
  EXPECT_TRUE(t->isOn());
  t->SetIsOnWithoutNotify(false);
  EXPECT_FALSE(t->isOn());
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(checkImg->rendererColor().a, 0.f);  // the check mark still follows the value
  Tap({540, 960});
  EXPECT_TRUE(t->isOn());
  EXPECT_EQ(checkImg->rendererColor().a, 1.f);
  t->SetIsOn(false);
  t->SetIsOn(false);  // no change, no event
  // The tap accounts for true and the first SetIsOn(false) for false. The silent change and the
  // repeated call add nothing.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(UiEventTest, ToggleGroupKeepsOneOn) {
  Canvas* c = MakeCanvas();
  auto* group = c->gameObject()->AddComponent<ToggleGroup>();
  Toggle* ts[3];
  for (int i = 0; i < 3; ++i) {
    // The offsets -300, 0 and 300 put the toggles' centres at x 240, 540 and 840 on the 1080 px
    // wide screen.
    RectTransform* rt = MakeRect(c->transform(), "T" + std::to_string(i), {-300.f + 300 * i, 0}, {100, 100});
    rt->gameObject()->AddComponent<Image>();
    ts[i] = rt->gameObject()->AddComponent<Toggle>();
    // Toggles start switched on, so the others are turned off before they join. The group then
    // begins with exactly one on.
    ts[i]->SetIsOnWithoutNotify(i == 0);
    ts[i]->SetGroup(group);
  }
  harness().Step(1);
  // Hits the third toggle. Turning it on has to switch the first one off.
  Tap({840, 960});
  EXPECT_FALSE(ts[0]->isOn());
  EXPECT_TRUE(ts[2]->isOn());
  Tap({840, 960});  // clicking the one that is on cannot switch the group off
  EXPECT_TRUE(ts[2]->isOn());
}

TEST_F(UiEventTest, SliderFollowsPressAndDrag) {
  Canvas* c = MakeCanvas();
  RectTransform* rt = MakeRect(c->transform(), "Slider", {0, 0}, {400, 40});
  rt->gameObject()->AddComponent<Image>();
  // Anchors 0..1 with a zero size delta make the area match the slider's 400 x 40 rect, so fill
  // widths can be read directly as fractions of 400.
  RectTransform* area = MakeRect(rt->transform(), "Fill Area", {0, 0}, {0, 0}, {0, 0}, {1, 1});
  RectTransform* fill = MakeRect(area->transform(), "Fill", {0, 0}, {0, 0}, {0, 0}, {1, 1});
  fill->gameObject()->AddComponent<Image>()->raycastTarget = false;
  auto* s = rt->gameObject()->AddComponent<Slider>();
  s->fillRect = fill;
  s->SetMinValue(-10);
  s->SetMaxValue(10);
  std::vector<float> values;
  s->onValueChanged.AddListener([&](float v) { values.push_back(v); });
  harness().Step(1);
  // Slider spans x 340..740.
  Down({440, 960});
  harness().Step(1);
  // x 440 is 100 px into the 400 px track, a fraction of 0.25, and -10 + 0.25 * 20 = -5. The fill
  // covers the same quarter, 100 px.
  EXPECT_NEAR(s->value(), -5, 1e-3f);
  EXPECT_NEAR(fill->rect().width, 100, 1e-3f);
  // 300 px into the track is 0.75 of the range, so the value becomes 5.
  Move({640, 965});
  harness().Step(1);
  Move({900, 965});  // past the end: clamped
  harness().Step(1);
  Up({900, 965});
  harness().Step(1);
  EXPECT_NEAR(s->value(), 10, 1e-3f);
  // The three notifications are -5, 5 and 10. Releasing at the position of the last move does not
  // change the value and so sends no fourth.
  ASSERT_EQ(values.size(), 3u);
  EXPECT_NEAR(values[1], 5, 1e-3f);
  // 0 is the middle of -10..10, so the fill goes to 200 px although no listener is called.
  s->SetValueWithoutNotify(0);
  EXPECT_EQ(values.size(), 3u);
  EXPECT_NEAR(fill->rect().width, 200, 1e-3f);
  s->SetWholeNumbers(true);
  // 2.6 is rounded to the nearest whole number, not cut down to 2.
  s->SetValue(2.6f);
  EXPECT_EQ(s->value(), 3.f);
}

TEST_F(UiEventTest, InputFieldTypesAndEndsEditOnReturnOrClickElsewhere) {
  Canvas* c = MakeCanvas();
  RectTransform* rt = MakeRect(c->transform(), "Field", {0, 0}, {400, 80});
  rt->gameObject()->AddComponent<Image>();
  RectTransform* label = MakeRect(rt->transform(), "Text", {0, 0}, {0, 0}, {0, 0}, {1, 1});
  auto* text = label->gameObject()->AddComponent<Text>();
  // Keeps the label out of hit testing, so the tap lands on the field's own image.
  text->raycastTarget = false;
  auto* f = rt->gameObject()->AddComponent<InputField>();
  f->textComponent = text;
  f->contentType = InputField::ContentType::DecimalNumber;
  std::vector<std::string> ended;
  f->onEndEdit.AddListener([&](const std::string& s) { ended.push_back(s); });
  // Centred at y 960 - 400 = 560, the point tapped at the end of the test.
  RectTransform* other = MakeRect(c->transform(), "Elsewhere", {0, -400}, {200, 100});
  other->gameObject()->AddComponent<Image>();
  harness().Step(1);

  Tap({540, 960});
  EXPECT_TRUE(f->isFocused());
  // The comma operator makes both calls the loop body, so every key gets two frames before the
  // next one is sent.
  for (const char* k : {"-", "1", "2", "A", ".", "5", "."}) harness().Key(k), harness().Step(2);
  EXPECT_EQ(f->text(), "-12.5");  // letters and a second point are refused
  // While the field is focused the label shows a caret after the text. The caret is not part of
  // text() and is gone once the edit ends.
  EXPECT_EQ(text->text(), "-12.5|");
  harness().Key("Backspace");
  harness().Step(2);
  harness().Key("Return");
  harness().Step(2);
  EXPECT_FALSE(f->isFocused());
  // Backspace removed the 5. The edit ends with the text as it stands, so the trailing point is
  // reported and not trimmed.
  EXPECT_EQ(ended, (std::vector<std::string>{"-12."}));
  EXPECT_EQ(text->text(), "-12.");

  Tap({540, 960});
  // The text from the first edit is kept and the insertion goes to its end, so "-12." becomes
  // "-12.7".
  f->InsertText("7");
  Tap({540, 560});  // pressing another object ends the edit
  EXPECT_EQ(ended, (std::vector<std::string>{"-12.", "-12.7"}));
}

TEST_F(UiEventTest, DropdownOpensAListAndPicksAnOption) {
  Canvas* c = MakeCanvas();
  RectTransform* rt = MakeRect(c->transform(), "Dropdown", {0, 200}, {400, 60});
  rt->gameObject()->AddComponent<Image>();
  RectTransform* label = MakeRect(rt->transform(), "Label", {0, 0}, {0, 0}, {0, 0}, {1, 1});
  auto* caption = label->gameObject()->AddComponent<Text>();
  caption->raycastTarget = false;
  auto* d = rt->gameObject()->AddComponent<Dropdown>();
  d->captionText = caption;
  d->itemHeight = 50;
  d->AddOptions({"Break", "Hit", "Lightning"});
  std::vector<int> picked;
  d->onValueChanged.AddListener([&](int v) { picked.push_back(v); });
  harness().Step(1);
  // Adding options is enough to show the first one in the caption. No listener call is needed for
  // it.
  EXPECT_EQ(caption->text(), "Break");

  // The drop-down is centred at y 960 + 200 = 1160 and is 60 px high, so it covers 1130..1190.
  Tap({540, 1160});
  ASSERT_TRUE(d->IsExpanded());
  harness().Step(1);
  // The list hangs below the drop-down (bottom edge at y 1130): items 50 px each.
  Tap({540, 1130 - 75});  // second item
  // Picking an item closes the list within the same tap. The item is 75 px below the list's top,
  // inside the second 50 px slot, so the index is 1.
  EXPECT_FALSE(d->IsExpanded());
  EXPECT_EQ(d->value(), 1);
  EXPECT_EQ(caption->text(), "Hit");
  EXPECT_EQ(picked, std::vector<int>{1});

  Tap({540, 1160});
  ASSERT_TRUE(d->IsExpanded());
  harness().Step(1);
  // The point is far from both the drop-down and its list, so only something covering the rest of
  // the screen can receive it.
  Tap({100, 100});  // outside: the blocker closes it, nothing picked
  EXPECT_FALSE(d->IsExpanded());
  EXPECT_EQ(picked, std::vector<int>{1});
  // The caption follows the new value while the list of picks stays as it was, so code can set the
  // choice without triggering its own listener.
  d->SetValueWithoutNotify(2);
  EXPECT_EQ(caption->text(), "Lightning");
  EXPECT_EQ(picked, std::vector<int>{1});
}

}  // namespace
}  // namespace uitest
