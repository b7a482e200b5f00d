/*
 * Checks how coroutines run against a World's frames. StartRoutine runs a body at once up to its
 * first wait, and w.Frame then resumes the routines whose wait is over. Frames last a fixed 1/60
 * s, so the end of a wait can be checked as an exact frame number. A routine ends by returning, by
 * throwing, through its handle, or with its host when that is deactivated or destroyed. The bodies
 * report through pointers to counters and traces in the test, which must live as long as the
 * routine can still write to them.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

using namespace engine;

namespace {
struct Host : Behaviour {};

struct Routines : ::testing::Test {
  // Time is static and shared by the tests, so each one begins by resetting it.
  void SetUp() override { Time::Reset(); }
};

Routine WaitThenMark(float s, int* doneFrame) {
  co_await WaitSeconds{s};
  *doneFrame = static_cast<int>(Time::frameCount);
}
}  // namespace

TEST_F(Routines, ScaledWaitNeverSameFrameAndStopsAtScaleZero) {
  struct Case {
    float scale;
    float seconds;
    // Half a second at scale 1 is 30 frames after frame 1, so 31. At scale 0.1 a frame adds 1/600
    // s, so 0.1 s takes 60 frames and ends in 61. The -1 means the wait never ended: at scale 0
    // even a wait of zero seconds does not finish.
    int expectFrame;
  };
  // 60 fps frames. Frame 1 starts the wait.
  for (Case c : {Case{1.f, 0.f, 2}, Case{1.f, 0.5f, 31}, Case{0.1f, 0.1f, 61}, Case{0.f, 0.f, -1}}) {
    World w;
    Time::Reset();
    Time::timeScale = c.scale;
    auto* h = w.CreateObject("h")->AddComponent<Host>();
    int done = -1;
    // Starting from a hook puts the start inside frame 1, so a zero wait that ended in its own
    // frame would show as 1 instead of 2.
    w.AddHook(Phase::Input, 0, [&] {
      if (w.frameCount() == 1) StartRoutine(h, WaitThenMark(c.seconds, &done));
    });
    for (int i = 0; i < 120; ++i) w.Frame(1.f / 60.f);
    EXPECT_EQ(done, c.expectFrame) << "scale " << c.scale << " wait " << c.seconds;
  }
}

TEST_F(Routines, RealtimeWaitRunsAtScaleZero) {
  World w;
  Time::timeScale = 0;
  auto* h = w.CreateObject("h")->AddComponent<Host>();
  int done = -1;
  // The pointer is passed as a parameter because parameters are copied into the coroutine's frame,
  // while captures would stay in this temporary lambda and be gone after the statement.
  StartRoutine(h, [](int* d) -> Routine {
    co_await WaitRealtime{0.25f};
    *d = static_cast<int>(Time::frameCount);
  }(&done));
  for (int i = 0; i < 30; ++i) w.Frame(1.f / 60.f);
  // The wait starts before frame 1, so 0.25 s is over after 15 whole frames, in frame 15.
  EXPECT_EQ(done, 15);
}

TEST_F(Routines, NestedRoutineRunsToItsEndAndRethrows) {
  World w;
  auto* h = w.CreateObject("h")->AddComponent<Host>();
  std::vector<std::string> trace;
  auto child = [](std::vector<std::string>* t, bool fail) -> Routine {
    t->push_back("child start");
    co_await NextFrame{};
    if (fail) throw std::runtime_error("child failed");
    t->push_back("child end");
  };
  // Capturing by reference works here because the named lambda outlives both runs.
  auto parent = [&](bool fail) -> Routine {
    trace.push_back("parent start");
    try {
      // The child starts inside this co_await without waiting for a frame, and an exception it
      // throws later comes out here, in the parent's try block.
      co_await child(&trace, fail);
      trace.push_back("parent after child");
    } catch (const std::runtime_error& e) {
      trace.push_back(std::string("caught ") + e.what());
    }
  };
  StartRoutine(h, parent(false));
  EXPECT_EQ(trace, (std::vector<std::string>{"parent start", "child start"}));
  w.Frame(1.f / 60.f);
  EXPECT_EQ(trace.back(), "parent after child");
  trace.clear();
  StartRoutine(h, parent(true));
  w.Frame(1.f / 60.f);
  EXPECT_EQ(trace.back(), "caught child failed");
}

TEST_F(Routines, StopsWithHostAndLogsEscapingException) {
  World w;
  auto* go = w.CreateObject("h");
  auto* h = go->AddComponent<Host>();
  int ticks = 0;
  auto loop = [](int* n) -> Routine {
    for (;;) {
      ++*n;
      co_await NextFrame{};
    }
  };
  auto handle = StartRoutine(h, loop(&ticks));
  w.Frame(1.f / 60.f);
  // One tick comes from the start itself and one from the frame.
  EXPECT_EQ(ticks, 2);
  go->SetActive(false);
  EXPECT_FALSE(w.routines().IsRunning(handle));
  w.Frame(1.f / 60.f);
  EXPECT_EQ(ticks, 2);

  go->SetActive(true);
  int64_t before = Log::count(LogKind::Exception);
  StartRoutine(h, []() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("boom");
  }());
  w.Frame(1.f / 60.f);
  EXPECT_EQ(Log::count(LogKind::Exception), before + 1);
  // Zero also shows that activating the host again did not bring back the loop stopped earlier.
  EXPECT_EQ(w.routines().count(), 0u);
}

TEST_F(Routines, PostedWorkRunsOnMainThreadNextFrame) {
  World w;
  std::thread::id ran;
  std::thread t([&] { w.Post([&] { ran = std::this_thread::get_id(); }); });
  t.join();
  // The worker has already finished, yet nothing has run: Post only queues the work, and the next
  // Frame runs it on the thread that calls Frame.
  EXPECT_EQ(ran, std::thread::id());
  w.Frame(1.f / 60.f);
  EXPECT_EQ(ran, std::this_thread::get_id());
}

// A routine destroyed while it waits on a condition releases what the condition captured exactly
// once (the named-wait form that routine.h asks for).
TEST_F(Routines, StoppedWhileWaitingOnAConditionReleasesItOnce) {
  World w;
  auto* go = w.CreateObject("h");
  auto* h = go->AddComponent<Host>();
  auto token = std::make_shared<int>(7);
  // The token is moved into the routine, so this pointer expires only when the routine's parameter
  // and the condition's copy are both gone. The value stays 7, so the condition never comes true
  // and only destroying the host can end the wait.
  std::weak_ptr<int> watch = token;
  StartRoutine(h, [](std::shared_ptr<int> t) -> Routine {
    WaitUntil zero{[t] { return *t == 0; }};
    co_await std::move(zero);
  }(std::move(token)));
  w.Frame(1.f / 60.f);
  EXPECT_FALSE(watch.expired());
  w.Destroy(go);
  w.Frame(1.f / 60.f);
  EXPECT_TRUE(watch.expired());
}

namespace {
// Records when a routine's frame is destroyed, so a test sees its locals unwound.
struct Unwinds {
  std::vector<std::string>* trace;
  const char* name;
  ~Unwinds() { trace->push_back(std::string(name) + " unwound"); }
};

Routine TickForever(std::vector<std::string>* trace, const char* name, int* ticks) {
  // The guard is a local of an endless loop, so its destructor runs only when the coroutine's
  // frame is destroyed.
  Unwinds guard{trace, name};
  for (;;) {
    ++*ticks;
    co_await NextFrame{};
  }
}
}  // namespace

// The handle names one routine: stopping it ends that one at once and no other, on the same
// host or without one, and an old or empty handle stops nothing.
TEST_F(Routines, StoppingThroughTheHandleEndsOnlyThatRoutineAtOnce) {
  std::vector<std::string> trace;  // outlives the world, which unwinds what still runs
  int a = 0, b = 0, loose = 0;
  World w;
  auto* h = w.CreateObject("h")->AddComponent<Host>();
  RoutineHandle ha = StartRoutine(h, TickForever(&trace, "a", &a));
  RoutineHandle hb = StartRoutine(h, TickForever(&trace, "b", &b));
  RoutineHandle hf = StartRoutine(nullptr, TickForever(&trace, "loose", &loose));
  ASSERT_TRUE(ha && hb && hf);
  w.Frame(1.f / 60.f);
  StopRoutine(ha);
  EXPECT_EQ(trace, (std::vector<std::string>{"a unwound"})) << "stopped means destroyed now, not next frame";
  EXPECT_FALSE(w.routines().IsRunning(ha));
  EXPECT_TRUE(w.routines().IsRunning(hb));
  // The routine is already gone; a second stop must not unwind it again or hit another routine.
  StopRoutine(ha);
  StopRoutine(RoutineHandle{});
  w.Frame(1.f / 60.f);
  w.Frame(1.f / 60.f);
  // The start counts as one tick: a got one more from the single frame before its stop, while b
  // and loose got three from three frames.
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(loose, 4);
  StopRoutine(hf);
  w.Frame(1.f / 60.f);
  EXPECT_EQ(loose, 4) << "a routine without a host stops through its handle too";
  EXPECT_EQ(b, 5);
  EXPECT_EQ(trace, (std::vector<std::string>{"a unwound", "loose unwound"}));
  EXPECT_EQ(w.routines().count(), 1u);
}

// A routine may stop itself: it goes on to its next wait and is destroyed there, never while
// its own code is still on the stack, and never resumes.
TEST_F(Routines, ARoutineStoppingItselfEndsAtItsNextWait) {
  std::vector<std::string> trace;
  // Declared before the world, as the routine reads it through a pointer while the world runs it.
  RoutineHandle self;
  World w;
  auto* h = w.CreateObject("h")->AddComponent<Host>();
  auto body = [](std::vector<std::string>* t, RoutineHandle* me) -> Routine {
    Unwinds guard{t, "self"};
    // This wait is needed before the handle is read: the body first runs inside StartRoutine,
    // before its result is assigned to self.
    co_await NextFrame{};
    StopRoutine(*me);
    t->push_back("after the stop");
    co_await NextFrame{};
    t->push_back("resumed");
  };
  self = StartRoutine(h, body(&trace, &self));
  w.Frame(1.f / 60.f);
  // The order shows that the code after the stop still ran and that the unwinding came at the
  // second wait, within the same frame.
  EXPECT_EQ(trace, (std::vector<std::string>{"after the stop", "self unwound"}));
  EXPECT_FALSE(w.routines().IsRunning(self));
  w.Frame(1.f / 60.f);
  EXPECT_EQ(trace.size(), 2u);
  EXPECT_EQ(w.routines().count(), 0u);
}
