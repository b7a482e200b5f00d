// The game's awaitable waits on top of the engine's frame-stepped routines.
//
// The game writes its long sequences (level loading, the game end, hit stops, the banner) as
// `Task` coroutines that `co_await` an `Awaitable` (a shared `AwaitableEnumerator`). `Promise`
// turns an engine routine into such an awaitable: it runs the routine on the scene's
// `CoroutioneManager` and completes it when the routine ends, or cancels it, and stops the
// routine, when the token was cancelled by the time the routine is next resumed. Continuations
// run inside that routine step, on the main thread.
//
// Decisions:
// - A Task starts at once and runs to its first unfinished await (as an async method does). Its
//   own completion is an Awaitable too, so a Task can be awaited or left to run.
// - Awaiting a cancelled awaitable raises OperationCanceledException in the awaiting Task; any
//   other error inside an awaited Task is rethrown to its awaiter. An error nobody is waiting
//   for is logged once; the game's sequences catch everything themselves.
// - A routine handed to GetAwaiter is advanced one resumption at a time, nested routines it
//   awaits included, and the token is looked at before every resumption: once it is cancelled
//   nothing more of the routine runs (its locals unwind when the wrapper ends). A pending wait is
//   never cut short, and the routine keeps the frame timing it has when awaited directly.
// - When the routine that backs an awaitable is destroyed before it finished (its host object
//   died, the world was cleared), the awaiting Task is destroyed with it: its locals unwind and
//   no further game code runs, as with engine routines. A plain OnCompleted callback is invoked
//   as a cancellation instead.
// - Every co_await operand in the game is a named variable, never a temporary: GCC 12 destroys
//   the temporaries of a co_await expression twice when a suspended coroutine is destroyed
//   (which is how abandoned sequences end), and a twice-released handle corrupts memory.
//   Trivially destructible waits (NextFrame, WaitSeconds, WaitRealtime) are exempt.
// - CoroutioneManager sets Singleton when it wakes (not only at Start), so a behaviour whose
//   Start runs before it in the same frame can already await; without any manager, routines
//   run host-less on the current world.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {
class TimelinePlayer;
}

namespace Moldwork {

class OperationCanceledException : public std::runtime_error {
 public:
  OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
};

class CancellationToken {
 public:
  CancellationToken() = default;  // never cancelled
  bool IsCancellationRequested() const { return state_ && state_->cancelled; }
  bool CanBeCanceled() const { return bool(state_); }
  void ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) throw OperationCanceledException();
  }
  static CancellationToken None() { return {}; }

 private:
  friend class CancellationTokenSource;
  struct State {
    bool cancelled = false;
  };
  std::shared_ptr<State> state_;
};

class CancellationTokenSource {
 public:
  CancellationTokenSource() : state_(std::make_shared<CancellationToken::State>()) {}
  CancellationToken Token() const {
    CancellationToken t;
    t.state_ = state_;
    return t;
  }
  void Cancel() { state_->cancelled = true; }
  bool IsCancellationRequested() const { return state_->cancelled; }

 private:
  std::shared_ptr<CancellationToken::State> state_;
};

// One run of one routine, awaited once.
class AwaitableEnumerator {
 public:
  std::function<void()> continuation;
  bool IsCompleted = false;
  bool IsCanceled = false;

  AwaitableEnumerator& GetAwaiter() { return *this; }
  // Stores the continuation (replacing one) or, when already completed, invokes it at once.
  void OnCompleted(std::function<void()> c);
  // Raises OperationCanceledException when cancelled, the stored error when it failed.
  void GetResult() const;
  void Complete();
  void Cancel();
  // Completes with an error that GetResult rethrows.
  void Fail(std::exception_ptr error);
  // The backing routine is gone: see the header comment.
  void Abandon();
  bool HasError() const { return bool(error_); }

  // Used by the Task awaiter: a continuation that resumes a coroutine, and what to do with
  // that coroutine when the awaitable is abandoned.
  void OnCompletedCoroutine(std::function<void()> resume, std::function<void()> destroy);

 private:
  void RunContinuation();
  std::function<void()> abandon_;
  std::exception_ptr error_;
};

using Awaitable = std::shared_ptr<AwaitableEnumerator>;

// A completed awaitable (for "nothing to wait for").
Awaitable CompletedAwaitable();

// Fire-and-forget game coroutine that can also be awaited.
class Task {
 public:
  struct promise_type;
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    void await_suspend(std::coroutine_handle<promise_type> h) noexcept;
    void await_resume() noexcept {}
  };
  struct promise_type {
    Awaitable result = std::make_shared<AwaitableEnumerator>();
    std::exception_ptr error;
    Task get_return_object() { return Task(result); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
    ~promise_type();
  };

  Task() = default;
  explicit Task(Awaitable a) : result_(std::move(a)) {}
  const Awaitable& GetAwaiter() const { return result_; }
  operator Awaitable() const { return result_; }
  bool IsCompleted() const { return !result_ || result_->IsCompleted; }

 private:
  Awaitable result_;
};

// co_await support inside a Task.
struct AwaitableAwaiter {
  Awaitable a;
  bool await_ready() const noexcept { return !a || a->IsCompleted; }
  void await_suspend(std::coroutine_handle<Task::promise_type> h);
  void await_resume() const {
    if (a) a->GetResult();
  }
};
inline AwaitableAwaiter operator co_await(Awaitable a) { return AwaitableAwaiter{std::move(a)}; }
inline AwaitableAwaiter operator co_await(const Task& t) { return AwaitableAwaiter{t.GetAwaiter()}; }

// The scene component that hosts every awaited routine.
class CoroutioneManager : public engine::Behaviour {
 public:
  static CoroutioneManager* Singleton();

  // Runs `routine` to its end, then invokes `callback` (if any).
  engine::RoutineHandle Run(engine::Routine routine, std::function<void()> callback = {});

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  const char* TypeName() const override { return "CoroutioneManager"; }

 private:
  static engine::Ref<CoroutioneManager>& singletonRef();
};

struct Promise {
  static Awaitable GetAwaiter(engine::Routine enumerator, CancellationToken token = {});
  static Awaitable Delay(int milliseconds, CancellationToken token = {});
  static engine::Routine WaitForSecondsWrapper(int milliseconds);
  static Awaitable UnloadUnusedAssetsAsync(CancellationToken token = {});
  static engine::Routine UnloadUnusedAssetsAsyncWrapper();
  // Starts `director` and completes on the first frame on which it no longer plays.
  static Awaitable PlayAsync(engine::TimelinePlayer* director, CancellationToken token = {});
};

// Waits for an awaitable from inside an engine routine (polled once per frame); a cancelled
// or failed awaitable raises in the routine as it would in a Task.
engine::Routine WaitForAwaitable(Awaitable a);

}  // namespace Moldwork
