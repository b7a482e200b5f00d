#include "game/core/async.h"

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/testing/harness.h"

using namespace Moldwork;
using engine::testing::Harness;

namespace {

struct AsyncFixture : ::testing::Test {
  Harness h;
  CoroutioneManager* manager = nullptr;
  void SetUp() override { manager = h.world().CreateObject("Coroutines")->AddComponent<CoroutioneManager>(); }
};

// Counts its destructions, so a test can see a Task's locals unwind.
struct Sentinel {
  int* count;
  ~Sentinel() { ++*count; }
};

Task DelayAndRecord(int ms, CancellationToken token, int64_t* resumedFrame, std::string* outcome) {
  try {
    Awaitable wait = Promise::Delay(ms, token);
    co_await wait;
    *resumedFrame = engine::Time::frameCount;
    *outcome = "done";
  } catch (const OperationCanceledException&) {
    *resumedFrame = engine::Time::frameCount;
    *outcome = "cancelled";
  }
}

}  // namespace

TEST_F(AsyncFixture, DelayResumesAfterItsGameTimeAndNeverInTheSameFrame) {
  struct Case {
    int ms;
    float scale;
    int64_t expectFrame;  // started in frame 1, 60 fps
  };
  for (Case c : {Case{0, 1, 2}, Case{1, 1, 2}, Case{16, 1, 2}, Case{17, 1, 3}, Case{500, 1, 31}, Case{100, 0.1f, 61}}) {
    engine::Time::timeScale = c.scale;
    int64_t resumed = -1;
    std::string outcome;
    const int64_t startFrame = h.frame() + 1;
    int hook = h.world().AddHook(engine::Phase::Input, 0, [&] {
      if (h.frame() == startFrame) DelayAndRecord(c.ms, {}, &resumed, &outcome);
    });
    h.Step(80);
    h.world().RemoveHook(hook);
    EXPECT_EQ(outcome, "done") << c.ms;
    EXPECT_EQ(resumed - startFrame + 1, c.expectFrame) << "ms " << c.ms << " scale " << c.scale;
  }
}

TEST_F(AsyncFixture, DelayDoesNotCompleteWhileTimeStandsStill) {
  int64_t resumed = -1;
  std::string outcome;
  engine::Time::timeScale = 0;
  DelayAndRecord(16, {}, &resumed, &outcome);
  h.Step(120);
  EXPECT_EQ(outcome, "");
  engine::Time::timeScale = 1;
  h.Step(2);
  EXPECT_EQ(outcome, "done");
}

TEST_F(AsyncFixture, TokenCancelledBeforeTheFirstStepRunsNothingOfTheRoutine) {
  CancellationTokenSource cts;
  cts.Cancel();
  bool ran = false;
  auto routine = [](bool* r) -> engine::Routine {
    *r = true;
    co_await engine::NextFrame{};
  };
  Awaitable a = Promise::GetAwaiter(routine(&ran), cts.Token());
  EXPECT_TRUE(a->IsCompleted);
  EXPECT_TRUE(a->IsCanceled);
  EXPECT_FALSE(ran);
  EXPECT_THROW(a->GetResult(), OperationCanceledException);
}

TEST_F(AsyncFixture, CancellationIsNoticedWhenThePendingWaitEndsNotBefore) {
  CancellationTokenSource cts;
  int64_t resumed = -1;
  std::string outcome;
  DelayAndRecord(1500, cts.Token(), &resumed, &outcome);  // started in frame 0 (outside a frame)
  h.Step(10);
  cts.Cancel();
  h.Step(60);
  EXPECT_EQ(outcome, "");  // the wait is not cut short
  h.Step(40);
  EXPECT_EQ(outcome, "cancelled");
  EXPECT_EQ(resumed, 90);
}

TEST_F(AsyncFixture, ACancelledRoutineIsNotResumedAgainAndItsLocalsUnwind) {
  // Five one-frame steps; the token is cancelled after `cancelAfter` of them have run.
  for (int cancelAfter : {0, 1, 3}) {
    CancellationTokenSource cts;
    int steps = 0, unwound = 0;
    auto routine = [](int* n, int* u) -> engine::Routine {
      Sentinel s{u};
      for (int i = 0; i < 5; ++i) {
        co_await engine::NextFrame{};
        ++*n;
      }
    };
    Awaitable a = Promise::GetAwaiter(routine(&steps, &unwound), cts.Token());
    h.Step(cancelAfter);
    cts.Cancel();
    EXPECT_FALSE(a->IsCompleted) << cancelAfter;
    h.Step();  // the next resumption sees the token
    EXPECT_TRUE(a->IsCanceled) << cancelAfter;
    h.Step(10);
    EXPECT_EQ(steps, cancelAfter);
    EXPECT_EQ(unwound, 1) << cancelAfter;
  }
}

TEST_F(AsyncFixture, ARoutineTheWrappedOneAwaitsStopsAtItsNextStepToo) {
  // Outer awaits a three-step nested routine, which awaits a two-step one; cancelled after
  // `cancelAfter` frames. Nothing at any depth runs after the cancel, and the timing of the
  // steps before it is the one the routines have when awaited directly.
  auto deepest = [](std::vector<std::string>* t) -> engine::Routine {
    for (int i = 0; i < 2; ++i) {
      co_await engine::NextFrame{};
      t->push_back("deepest " + std::to_string(i));
    }
  };
  auto nested = [&deepest](std::vector<std::string>* t) -> engine::Routine {
    co_await engine::NextFrame{};
    t->push_back("nested 0");
    engine::Routine d = deepest(t);
    co_await d;
    t->push_back("nested after deepest");
    co_await engine::NextFrame{};
    t->push_back("nested 1");
  };
  auto outer = [&nested](std::vector<std::string>* t) -> engine::Routine {
    engine::Routine inner = nested(t);
    co_await inner;
    t->push_back("outer after nested");
  };
  const std::vector<std::string> all{"nested 0", "deepest 0",         "deepest 1", "nested after deepest",
                                     "nested 1", "outer after nested"};
  // Frame by frame: what has run after that many frames when nothing cancels.
  const size_t ranBy[] = {0, 1, 2, 4};
  for (int cancelAfter = 0; cancelAfter <= 3; ++cancelAfter) {
    CancellationTokenSource cts;
    std::vector<std::string> trace;
    Awaitable a = Promise::GetAwaiter(outer(&trace), cts.Token());
    h.Step(cancelAfter);
    const std::vector<std::string> before(all.begin(), all.begin() + static_cast<long>(ranBy[cancelAfter]));
    EXPECT_EQ(trace, before) << cancelAfter;
    cts.Cancel();
    h.Step(6);
    EXPECT_EQ(trace, before) << cancelAfter;
    EXPECT_TRUE(a->IsCanceled) << cancelAfter;
  }
  // Not cancelled, the same routines run to the end in the same frames.
  std::vector<std::string> trace;
  Awaitable a = Promise::GetAwaiter(outer(&trace), CancellationToken::None());
  h.Step(3);
  EXPECT_EQ(trace.size(), 4u);
  h.Step();
  EXPECT_EQ(trace, all);
  EXPECT_TRUE(a->IsCompleted);
  EXPECT_FALSE(a->IsCanceled);
}

TEST_F(AsyncFixture, ATokenCancelledByTheLastStepStillCompletesTheAwait) {
  // The token is looked at before a step; a routine that ends has nothing left to stop.
  CancellationTokenSource cts;
  auto routine = [](CancellationTokenSource* c) -> engine::Routine {
    co_await engine::NextFrame{};
    c->Cancel();
  };
  Awaitable a = Promise::GetAwaiter(routine(&cts), cts.Token());
  h.Step(2);
  EXPECT_TRUE(a->IsCompleted);
  EXPECT_FALSE(a->IsCanceled);
}

TEST_F(AsyncFixture, AwaitedTaskRethrowsItsErrorAndCompletesItsAwaiter) {
  auto inner = [](bool fail) -> Task {
    Awaitable wait = Promise::Delay(1);
    co_await wait;
    if (fail) throw std::runtime_error("inner failed");
  };
  std::vector<std::string> trace;
  auto outer = [&](bool fail) -> Task {
    try {
      Task t = inner(fail);
      co_await t;
      trace.push_back("after inner");
    } catch (const std::runtime_error& e) {
      trace.push_back(e.what());
    }
  };
  Task ok = outer(false);
  Task bad = outer(true);
  EXPECT_FALSE(ok.IsCompleted());
  h.Step(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"after inner", "inner failed"}));
  EXPECT_TRUE(ok.IsCompleted());
  EXPECT_TRUE(bad.IsCompleted());
}

TEST_F(AsyncFixture, DestroyingTheHostEndsAwaitingTasksWithoutRunningMoreOfThem) {
  int unwound = 0;
  bool continued = false;
  Awaitable watched;
  auto task = [&]() -> Task {
    Sentinel s{&unwound};
    Awaitable wait = Promise::Delay(1000);
    watched = wait;
    co_await wait;
    continued = true;
  };
  Task t = task();
  h.Step(5);
  engine::Destroy(manager->gameObject());
  h.Step(120);
  EXPECT_FALSE(continued);
  EXPECT_EQ(unwound, 1);
  EXPECT_TRUE(t.IsCompleted());
  // Every other holder let go exactly once: only this test's handle is left.
  EXPECT_TRUE(watched->IsCanceled);
  EXPECT_EQ(watched.use_count(), 1);
  EXPECT_EQ(CoroutioneManager::Singleton(), nullptr);
}

TEST_F(AsyncFixture, ContinuationRunsInsideTheRoutineStepOfItsFrame) {
  // A plain callback continuation sees the same frame as the wrapper that completed it.
  Awaitable a = Promise::Delay(16);
  int64_t frame = -1;
  a->OnCompleted([&] { frame = engine::Time::frameCount; });
  h.Step(3);
  EXPECT_EQ(frame, 1);
  // Registering on a completed awaitable invokes at once.
  bool now = false;
  a->OnCompleted([&] { now = true; });
  EXPECT_TRUE(now);
}

TEST_F(AsyncFixture, UnloadUnusedAssetsAwaitsTheEngineOperation) {
  int64_t resumed = -1;
  auto task = [&]() -> Task {
    Awaitable wait = Promise::UnloadUnusedAssetsAsync();
    co_await wait;
    resumed = engine::Time::frameCount;
  };
  task();
  h.Step(3);
  EXPECT_GE(resumed, 1);
}

TEST(AsyncNoManager, WithoutAManagerRoutinesRunOnTheCurrentWorld) {
  Harness h;
  int64_t resumed = -1;
  std::string outcome;
  DelayAndRecord(16, {}, &resumed, &outcome);
  h.Step(2);
  EXPECT_EQ(outcome, "done");
}
