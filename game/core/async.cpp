/*
 * Joins Task coroutines, which resume when the thing they await finishes, to engine routines,
 * which advance by frames. Promise::GetAwaiter puts a routine inside Wrapper, has the manager or
 * the world run it, and returns an AwaitableEnumerator in which a waiting Task stores how to
 * resume or destroy itself. The end of the routine settles that awaitable through Complete, Cancel
 * or Fail, and a Wrapper destroyed early calls Abandon. An awaitable settles once; later attempts
 * return without effect.
 */
#include "game/core/async.h"

#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace Moldwork {

// ---------------------------------------------------------------- AwaitableEnumerator

void AwaitableEnumerator::OnCompleted(std::function<void()> c) {
  if (IsCompleted) {
    if (c) c();
    return;
  }
  continuation = std::move(c);
  // A plain callback replaces a coroutine's pair as a whole; a leftover abandon_ would destroy a
  // coroutine that no longer waits here.
  abandon_ = nullptr;
}

void AwaitableEnumerator::OnCompletedCoroutine(std::function<void()> resume, std::function<void()> destroy) {
  if (IsCompleted) {
    if (resume) resume();
    return;
  }
  continuation = std::move(resume);
  abandon_ = std::move(destroy);
}

void AwaitableEnumerator::GetResult() const {
  if (error_) std::rethrow_exception(error_);
  if (IsCanceled) throw OperationCanceledException();
}

void AwaitableEnumerator::RunContinuation() {
  // The continuation may drop the last reference to this object: touch nothing afterwards.
  auto c = std::move(continuation);
  continuation = nullptr;
  // The coroutine is about to resume, so its handle must not remain available for destruction.
  abandon_ = nullptr;
  if (c) c();
}

void AwaitableEnumerator::Complete() {
  if (IsCompleted) return;
  // Set before the continuation runs, because the resumed code may call back into this object and
  // GetResult must find the final state.
  IsCompleted = true;
  RunContinuation();
}

void AwaitableEnumerator::Cancel() {
  if (IsCompleted) return;
  IsCompleted = true;
  IsCanceled = true;
  RunContinuation();
}

void AwaitableEnumerator::Fail(std::exception_ptr error) {
  if (IsCompleted) return;
  error_ = std::move(error);
  IsCompleted = true;
  RunContinuation();
}

void AwaitableEnumerator::Abandon() {
  if (IsCompleted) return;
  IsCompleted = true;
  IsCanceled = true;
  if (abandon_) {
    auto destroy = std::move(abandon_);
    abandon_ = nullptr;
    // The frame is about to be destroyed, and this function would resume it through a dead handle.
    continuation = nullptr;
    destroy();  // may free this object
    return;
  }
  RunContinuation();
}

Awaitable CompletedAwaitable() {
  auto a = std::make_shared<AwaitableEnumerator>();
  a->IsCompleted = true;
  return a;
}

// ---------------------------------------------------------------- Task

namespace {
// The type behind an exception_ptr can only be found by rethrowing it. The pointer must not be
// null.
bool IsCancellation(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const OperationCanceledException&) {
    return true;
  } catch (...) {
  }
  return false;
}

void LogUnobserved(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    engine::Log::Exception(ex);
  } catch (...) {
    engine::Log::Exception("a game task ended with an unknown exception");
  }
}
}  // namespace

// The order matters. Taking result out of the promise first leaves it null, so that h.destroy()
// does not make ~promise_type abandon it. The awaiter is notified last, from locals, since the
// frame no longer exists by then.
void Task::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
  Awaitable result = std::move(h.promise().result);
  std::exception_ptr error = h.promise().error;
  h.destroy();  // locals are already gone; finish the frame before anyone resumes
  if (!result) return;
  if (!error) {
    result->Complete();
  } else if (IsCancellation(error)) {
    result->Cancel();
  } else {
    // Checked before Fail, which moves the continuation away.
    if (!result->continuation) LogUnobserved(error);
    result->Fail(error);
  }
}

Task::promise_type::~promise_type() {
  // Destroyed while suspended: whoever waits on this task is abandoned too.
  if (auto r = std::move(result); r && !r->IsCompleted) r->Abandon();
}

void AwaitableAwaiter::await_suspend(std::coroutine_handle<Task::promise_type> h) {
  // Destroying h runs its ~promise_type, which abandons that Task's own awaitable, so a whole
  // chain of waiting Tasks unwinds from the innermost outwards.
  a->OnCompletedCoroutine([h] { h.resume(); }, [h] { h.destroy(); });
}

// ---------------------------------------------------------------- CoroutioneManager

engine::Ref<CoroutioneManager>& CoroutioneManager::singletonRef() {
  static engine::Ref<CoroutioneManager> instance;
  return instance;
}

CoroutioneManager* CoroutioneManager::Singleton() { return singletonRef().get(); }

void CoroutioneManager::Awake() {
  // The first manager to wake keeps the slot; a later one takes it in Start only if it is empty.
  if (!singletonRef()) singletonRef().Reset(this);
}

void CoroutioneManager::Start() {
  if (!singletonRef()) singletonRef().Reset(this);
}

void CoroutioneManager::OnDestroy() {
  // A second manager that is destroyed must not clear the slot of the registered one.
  if (singletonRef().raw() == this) singletonRef().Reset();
}

namespace {
engine::Routine RunThenCall(engine::Routine r, std::function<void()> cb) {
  co_await r;
  if (cb) cb();
}
}  // namespace

engine::RoutineHandle CoroutioneManager::Run(engine::Routine routine, std::function<void()> callback) {
  if (callback) return engine::StartRoutine(this, RunThenCall(std::move(routine), std::move(callback)));
  return engine::StartRoutine(this, std::move(routine));
}

// ---------------------------------------------------------------- Promise

namespace {
struct AbandonGuard {
  Awaitable a;
  ~AbandonGuard() {
    if (a && !a->IsCompleted) a->Abandon();
  }
};

// Advances `r` as the frame loop would, nested routines included, but looks at the token
// before each resumption at any depth: a pending wait runs out, and then nothing more of the
// routine runs once the token is cancelled. True when `r` has ended or the token stopped it.
bool StepUnlessCancelled(engine::Routine& r, const CancellationToken& token) {
  if (r.done()) return true;
  if (engine::Routine* child = r.awaited()) {
    if (!StepUnlessCancelled(*child, token)) return false;
    // The step reported true but the child has not ended, so the token stopped it, and the parent
    // must not resume either. If the child did end, the parent goes on in this same call.
    if (!child->done()) return true;
  } else if (!r.ready()) {
    return false;
  }
  if (token.IsCancellationRequested()) return true;
  return r.Resume();
}

// Polled once per frame in the wrapper's place, so the wrapped routine keeps the timing it has
// when awaited directly.
class CancellableStep final : public engine::Wait {
 public:
  CancellableStep(engine::Routine* inner, CancellationToken token) : inner_(inner), token_(std::move(token)) {}
  // This check does the work itself: each call may advance the routine, so an extra poll would
  // change its timing.
  bool Ready() override { return StepUnlessCancelled(*inner_, token_); }

 private:
  // Points at Wrapper's parameter, which outlives this wait because the awaiter is local to an
  // inner block.
  engine::Routine* inner_;
  CancellationToken token_;
};

engine::Routine Wrapper(engine::Routine inner, CancellationToken token, Awaitable a) {
  AbandonGuard guard{a};
  // The first step runs directly, so a routine that never waits finishes without a polled wait.
  if (!StepUnlessCancelled(inner, token)) {
    engine::WaitAwaiter<CancellableStep> steps{std::make_unique<CancellableStep>(&inner, token)};
    co_await steps;
  }
  // Stepping is over but the routine has not ended, which leaves cancellation as the reason.
  if (!inner.done()) {
    a->Cancel();
    co_return;
  }
  std::exception_ptr error;
  try {
    inner.RethrowIfFailed();
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    LogUnobserved(error);
    a->Fail(error);
  } else {
    a->Complete();
  }
}
}  // namespace

Awaitable Promise::GetAwaiter(engine::Routine enumerator, CancellationToken token) {
  auto a = std::make_shared<AwaitableEnumerator>();
  engine::Routine w = Wrapper(std::move(enumerator), token, a);
  if (CoroutioneManager* m = CoroutioneManager::Singleton()) {
    m->Run(std::move(w));
  } else if (engine::World::Current()) {
    engine::StartRoutine(nullptr, std::move(w));
  } else {
    // With neither a manager nor a world nothing could step the routine, so the caller gets an
    // awaitable that is already cancelled, and awaiting it throws at once.
    a->Cancel();
  }
  return a;
}

engine::Routine Promise::WaitForSecondsWrapper(int milliseconds) {
  co_await engine::WaitSeconds{static_cast<float>(milliseconds) / 1000.f};
}

Awaitable Promise::Delay(int milliseconds, CancellationToken token) {
  return GetAwaiter(WaitForSecondsWrapper(milliseconds), token);
}

engine::Routine Promise::UnloadUnusedAssetsAsyncWrapper() {
  std::shared_ptr<engine::AsyncOperation> op = engine::Resources::UnloadUnusedAssets();
  co_await op;
}

Awaitable Promise::UnloadUnusedAssetsAsync(CancellationToken token) {
  return GetAwaiter(UnloadUnusedAssetsAsyncWrapper(), token);
}

engine::Routine WaitForAwaitable(Awaitable a) {
  if (a && !a->IsCompleted) {
    // The lambda holds its own reference, so the awaitable stays alive while it is polled.
    engine::WaitUntil done{[a] { return a->IsCompleted; }};
    co_await done;
  }
  if (a) a->GetResult();
}

}  // namespace Moldwork
