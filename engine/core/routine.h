// Routines: C++20 coroutines stepped by the frame loop.
//
// A routine is a function returning Routine that co_awaits waits:
//   co_await NextFrame{};            resumes next frame
//   co_await WaitSeconds{0.5f};      scaled time; never in the frame it starts, never at scale 0
//   co_await WaitRealtime{0.5f};     unscaled time (the world's frame clock)
//   co_await WaitUntil{[&]{...}};    condition polled once per frame
//   co_await WaitWhile{[&]{...}};
//   co_await someOperation;          std::shared_ptr<AsyncOperation> (asset loads, unloads)
//   co_await OtherRoutine();         nested: runs at once until its first wait, parent resumes
//                                    when it ends; its exception is rethrown in the parent.
// Started with StartRoutine on a host behaviour: runs synchronously to its first wait, then is
// resumed in step 4 of each frame whose wait is ready. It is destroyed (locals unwound, no
// further code runs) when stopped, when its host is destroyed or its object deactivated.
// An escaping exception ends the routine and is logged as an exception.
//
// GCC 12 (Debian 12's compiler) destroys the wrong objects when a coroutine suspended inside a
// co_await expression that holds a temporary with a non-trivial destructor is destroyed (seen
// with a lambda capturing a shared_ptr by value). Lambdas that capture only pointers and
// references are safe inline; anything else goes into a named wait first:
//   WaitUntil ready{[token] { return token->done; }};
//   co_await std::move(ready);
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Behaviour;
class GameObject;
class Routine;
struct ControlBlock;

// Something that finishes later (asset load, unload, scene op).
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool isDone() const = 0;
  virtual float progress() const { return isDone() ? 1.f : 0.f; }
};

// A wait instruction: polled once per frame after it was set.
class Wait {
 public:
  virtual ~Wait() = default;
  virtual bool Ready() = 0;
  // The nested routine this wait steps, when it is one.
  virtual Routine* nested() { return nullptr; }
};

class Routine {
 public:
  struct promise_type {
    std::unique_ptr<Wait> wait;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  ~Routine() { Reset(); }

  bool valid() const { return bool(h_); }
  bool done() const { return !h_ || h_.done(); }
  // Resumes if the current wait is ready. Returns true when the routine has finished.
  bool Step();
  // Rethrows an exception that ended the routine (once).
  void RethrowIfFailed();
  // For a wrapper that decides before each resumption, at any depth, whether the routine may go
  // on (a cancellable await): the routine this one is suspended on by `co_await OtherRoutine()`
  // (null otherwise), whether its own wait is over (polls it once; true without one), and a
  // resumption that does not poll the wait again.
  Routine* awaited() const { return h_ && !h_.done() && h_.promise().wait ? h_.promise().wait->nested() : nullptr; }
  bool ready() { return done() || !h_.promise().wait || h_.promise().wait->Ready(); }
  bool Resume();
  void Reset() {
    if (h_) {
      h_.destroy();
      h_ = {};
    }
  }

  // Awaiting a routine nests it.
  bool await_ready() noexcept { return false; }
  template <class P>
  bool await_suspend(std::coroutine_handle<P> parent);
  void await_resume() { RethrowIfFailed(); }

 private:
  Handle h_;
};

// Installs `w` as the wait of the suspending routine.
template <class W>
struct WaitAwaiter {
  std::unique_ptr<Wait> w;
  bool await_ready() noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().wait = std::move(w); }
  void await_resume() noexcept {}
};

struct NextFrame {
  auto operator co_await() const;
};
struct WaitSeconds {
  float seconds;
  auto operator co_await() const;
};
struct WaitRealtime {
  float seconds;
  auto operator co_await() const;
};
struct WaitUntil {
  std::function<bool()> pred;
  auto operator co_await() const;
};
struct WaitWhile {
  std::function<bool()> pred;
  auto operator co_await() const;
};

namespace detail {
int64_t CurrentFrame();
double ScaledNow();
double UnscaledNow();
float TimeScaleNow();

class NextFrameWait final : public Wait {
 public:
  NextFrameWait() : frame_(CurrentFrame()) {}
  bool Ready() override { return CurrentFrame() > frame_; }

 private:
  int64_t frame_;
};
class ScaledWait final : public Wait {
 public:
  explicit ScaledWait(double s) : frame_(CurrentFrame()), start_(ScaledNow()), s_(s) {}
  bool Ready() override { return CurrentFrame() > frame_ && TimeScaleNow() > 0 && ScaledNow() - start_ >= s_ - 1e-9; }

 private:
  int64_t frame_;
  double start_, s_;
};
class RealtimeWait final : public Wait {
 public:
  explicit RealtimeWait(double s) : frame_(CurrentFrame()), start_(UnscaledNow()), s_(s) {}
  bool Ready() override { return CurrentFrame() > frame_ && UnscaledNow() - start_ >= s_ - 1e-9; }

 private:
  int64_t frame_;
  double start_, s_;
};
class PredicateWait final : public Wait {
 public:
  PredicateWait(std::function<bool()> p, bool until) : p_(std::move(p)), until_(until) {}
  bool Ready() override { return p_() == until_; }

 private:
  std::function<bool()> p_;
  bool until_;
};
class OperationWait final : public Wait {
 public:
  explicit OperationWait(std::shared_ptr<AsyncOperation> op) : op_(std::move(op)) {}
  bool Ready() override { return !op_ || op_->isDone(); }

 private:
  std::shared_ptr<AsyncOperation> op_;
};
class ChildWait final : public Wait {
 public:
  explicit ChildWait(Routine* child) : child_(child) {}
  bool Ready() override { return child_->Step(); }
  Routine* nested() override { return child_; }

 private:
  Routine* child_;
};
}  // namespace detail

// A game-time wait held by value, for code that times itself without a routine (one started
// at every joint break would reach the heap each time): Ready() holds from the frame on which a
// WaitSeconds of the same length, begun at the same moment, would end.
using GameTimeWait = detail::ScaledWait;

inline auto NextFrame::operator co_await() const {
  return WaitAwaiter<NextFrame>{std::make_unique<detail::NextFrameWait>()};
}
inline auto WaitSeconds::operator co_await() const {
  return WaitAwaiter<WaitSeconds>{std::make_unique<detail::ScaledWait>(seconds)};
}
inline auto WaitRealtime::operator co_await() const {
  return WaitAwaiter<WaitRealtime>{std::make_unique<detail::RealtimeWait>(seconds)};
}
inline auto WaitUntil::operator co_await() const {
  return WaitAwaiter<WaitUntil>{std::make_unique<detail::PredicateWait>(pred, true)};
}
inline auto WaitWhile::operator co_await() const {
  return WaitAwaiter<WaitWhile>{std::make_unique<detail::PredicateWait>(pred, false)};
}
template <class Op, class = std::enable_if_t<std::is_base_of_v<AsyncOperation, Op>>>
inline auto operator co_await(std::shared_ptr<Op> op) {
  return WaitAwaiter<AsyncOperation>{std::make_unique<detail::OperationWait>(std::move(op))};
}

template <class P>
bool Routine::await_suspend(std::coroutine_handle<P> parent) {
  // Run the child at once; only suspend the parent if the child is still running.
  if (Step()) return false;
  parent.promise().wait = std::make_unique<detail::ChildWait>(this);
  return true;
}

struct RoutineHandle {
  int64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

// Owned by the World; steps every running routine once per frame.
class RoutineRunner {
 public:
  RoutineRunner();
  ~RoutineRunner();
  // host may be null: the routine then lives until stopped or the world ends.
  RoutineHandle Start(Behaviour* host, Routine r);
  void Stop(RoutineHandle h);
  void StopAll(const Behaviour* host);
  // Stops routines hosted by any behaviour of this object (deactivation, destruction).
  void StopAllOn(const GameObject* go);
  bool IsRunning(RoutineHandle h) const;
  void Tick();
  void Clear();
  size_t count() const { return entries_.size(); }

 private:
  struct Entry {
    int64_t id;
    Behaviour* host;
    std::shared_ptr<ControlBlock> hostBlock;
    Routine routine;
    bool stopped = false;
    bool running = false;
  };
  void Sweep();
  bool FinishIfDone(Entry& e);
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<int64_t> tickIds_;  // Tick's walk list, kept for its storage
  int64_t nextId_ = 1;
};

// Convenience on the current world.
RoutineHandle StartRoutine(Behaviour* host, Routine r);
void StopRoutine(RoutineHandle h);

}  // namespace engine
