// The test harness: fixed dt with one fixed step per frame, input in the frame it names, the
// trace, and the harness leaving global state as it found it.
#include "engine/testing/harness.h"

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/platform/input.h"

namespace engine::testing {
namespace {

// Records what it sees, with the frame number, in the harness trace.
class Recorder : public Behaviour {
 public:
  // Counts the fixed steps since the last Update, which stores the count and clears it. Entry i of
  // fixedPerFrame therefore belongs to frame i + 1, provided that the component is there from the
  // first frame.
  int fixedSteps = 0;
  std::vector<int> fixedPerFrame;
  void Start() override { Trace("start@" + std::to_string(Time::frameCount)); }
  void FixedUpdate() override { ++fixedSteps; }
  void Update() override {
    fixedPerFrame.push_back(fixedSteps);
    fixedSteps = 0;
    const auto f = std::to_string(Time::frameCount);
    if (Input::GetMouseButtonDown(0)) {
      // Pixel positions are cut to whole numbers to keep the trace text exact.
      Vec2 p = Input::mousePosition();
      Trace("down@" + f + "(" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + ")");
    }
    if (Input::GetMouseButtonUp(0)) Trace("up@" + f);
    if (Input::GetKeyDown("Right")) Trace("right-down@" + f);
    if (Input::GetKeyUp("Right")) Trace("right-up@" + f);
    // The pointer is null while no such finger is known, so it is tested before its flag is read.
    if (const PointerState* p = Input::pointer(1); p && p->wentDown) Trace("finger1@" + f);
  }
};

TEST(HarnessTest, EveryFrameHoldsExactlyOneFixedStep) {
  Harness h;
  auto* r = h.world().CreateObject("r")->AddComponent<Recorder>();
  EXPECT_EQ(Time::fixedDeltaTime, h.dt());
  h.Step(600);
  EXPECT_EQ(h.frame(), 600);
  EXPECT_EQ(Time::frameCount, 600);
  ASSERT_EQ(r->fixedPerFrame.size(), 600u);
  for (size_t i = 0; i < r->fixedPerFrame.size(); ++i) ASSERT_EQ(r->fixedPerFrame[i], 1) << "frame " << i + 1;
  // 600 frames make 10 seconds, so the default dt is 1/60. The scaled game time gets a wider
  // tolerance than the real time.
  EXPECT_NEAR(Time::realtimeSinceStartup, 10.0, 1e-4);
  EXPECT_NEAR(Time::time, 10.0, 1e-3);
}

TEST(HarnessTest, OtherDtStillOneStepPerFrame) {
  HarnessOptions o;
  o.dt = 1.f / 50.f;
  Harness h(o);
  auto* r = h.world().CreateObject("r")->AddComponent<Recorder>();
  h.Step(100);
  for (int n : r->fixedPerFrame) ASSERT_EQ(n, 1);
  // The fixed step follows the dt of the options; a step left at 1/60 would give some frames of
  // 0.02 two steps.
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime, 0.02f);
}

TEST(HarnessTest, ScriptedInputArrivesInTheFrameItNames) {
  Harness h;
  h.world().CreateObject("r")->AddComponent<Recorder>();
  h.Play(
      "{\"frame\": 3, \"event\": \"down\", \"x\": 0.5, \"y\": 0.25}\n"
      "{\"frame\": 5, \"event\": \"up\", \"x\": 0.5, \"y\": 0.25}\n"
      "{\"frame\": 5, \"event\": \"key\", \"key\": \"Right\"}\n"
      "{\"frame\": 6, \"event\": \"down\", \"x\": 0.1, \"y\": 0.1, \"pointer\": 1}\n");
  h.Step(8);
  // Positions are fractions of the 540 x 960 screen: 0.5 * 540 = 270 and 0.25 * 960 = 240. The
  // single key event yields both right-down@5 and right-up@6.
  EXPECT_EQ(h.Joined(), "start@1 down@3(270,240) up@5 right-down@5 right-up@6 finger1@6");
}

TEST(HarnessTest, InlineInputGoesToTheNextFrame) {
  Harness h;
  h.world().CreateObject("r")->AddComponent<Recorder>();
  h.Step(2);
  // Two frames have run, so this press and the key land in frame 3, and the Up after that step
  // lands in frame 4.
  h.Down({0.0f, 1.0f});
  h.Key("Right");
  h.Step();
  h.Up({0.0f, 1.0f});
  h.Step(2);
  InputScriptEvent e;
  e.frame = 9;
  e.kind = InputScriptEvent::Kind::Down;
  e.pointer = 1;
  e.touch = true;
  h.At(e);
  // Runs frames 6 to 10, so the event that At placed in frame 9 falls inside.
  h.Step(5);
  EXPECT_EQ(h.Joined(), "start@1 down@3(0,960) right-down@3 up@4 right-up@4 finger1@9");
}

TEST(HarnessTest, MalformedInlineScriptAddsNothing) {
  Harness h;
  h.world().CreateObject("r")->AddComponent<Recorder>();
  try {
    h.Play(
        "{\"frame\": 2, \"event\": \"down\", \"x\": 0.5, \"y\": 0.5}\n"
        "{\"frame\": 4, \"event\": \"up\", \"x\": 0.5}\n");
    FAIL();
  } catch (const InputScriptError& e) {
    EXPECT_EQ(e.line(), 2);
  }
  // Runs past frames 2 and 4, so the valid first line would show in the trace had it been kept.
  h.Step(5);
  EXPECT_EQ(h.Joined(), "start@1");
}

TEST(HarnessTest, InstallsItsPlatformAndWorldAndRestoresThem) {
  Platform* before = Platform::Current();
  {
    HarnessOptions o;
    o.screenSize = {1080, 1920};
    o.refreshRate = {60000, 1001};
    Harness h(o);
    EXPECT_EQ(Platform::Current(), &h.platform());
    EXPECT_EQ(World::Current(), &h.world());
    EXPECT_TRUE(h.platform().headless());
    EXPECT_EQ(h.platform().screenSize(), IVec2(1080, 1920));
    EXPECT_EQ(h.platform().refreshRate().denominator, 1001u);
    // Half of 1080 x 1920.
    EXPECT_EQ(h.Pixels({0.5f, 0.5f}), Vec2(540, 960));
    EXPECT_EQ(Harness::Current(), &h);
    // The held key and the changed time scale are left as they are on purpose: the checks after
    // the block show that the harness's destructor resets both.
    h.KeyDown("A");
    h.Step();
    EXPECT_TRUE(Input::GetKey("A"));
    Time::timeScale = 0.5f;
  }
  EXPECT_EQ(Platform::Current(), before);
  EXPECT_EQ(Harness::Current(), nullptr);
  EXPECT_FALSE(Input::GetKey("A"));
  EXPECT_EQ(Time::timeScale, 1.f);
  Trace("nobody listens");  // no harness: a no-op, not a crash
}

TEST(HarnessTest, BeforeFrameSeesThatFramesInput) {
  Harness h;
  bool sawDown = false;
  h.beforeFrame = [&] { sawDown = sawDown || Input::GetMouseButtonDown(0); };
  h.Down({0.5f, 0.5f});
  h.Step();
  EXPECT_TRUE(sawDown);
}

TEST(HarnessTest, StepUntilStopsWhenTheConditionHolds) {
  Harness h;
  // The limit counts frames from the call, not from the start: the second call begins at frame 7,
  // gives up after 3 more and ends at 10.
  EXPECT_TRUE(h.StepUntil([&] { return Time::frameCount == 7; }, 100));
  EXPECT_EQ(h.frame(), 7);
  EXPECT_FALSE(h.StepUntil([] { return false; }, 3));
  EXPECT_EQ(h.frame(), 10);
}

}  // namespace
}  // namespace engine::testing
