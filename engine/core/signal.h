// One listener list for every event of the engine, the SDK stand-ins and the game (UI events,
// the game's events and event bus, SDK callbacks).
//
// Decisions:
// - One rule for changes made while a dispatch runs: a listener removed during a dispatch is not
//   called by it any more; a listener added during a dispatch is first called by the next
//   dispatch that starts. A dispatch started from inside a listener is such a next dispatch, so
//   it calls what was added before it started.
// - The listeners live in a state the signal shares with its running dispatches, so a listener
//   may destroy the signal, or the object that owns it, while it runs: the rest of that dispatch
//   finds every listener removed and ends without touching freed memory.
// - Removal inside a dispatch only marks the entry; entries (and what their callables captured)
//   are freed when the outermost dispatch ends, so a listener can remove itself without
//   destroying the lambda it is running in.
// - Two ways to hold a listener. Add returns an id for owners that keep a number and remove it
//   themselves; Connect returns a Connection that removes the listener when it is destroyed
//   (movable, so a component can hold its subscriptions as members). Ids are unique across all
//   signals, so a stale id, or one handed to the wrong signal, removes nothing.
// - Main thread only: no locking. Only the id counter is atomic, because handing out an id is
//   the one thing that may happen before a worker's result is posted back.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

using ListenerId = int;

namespace detail {
// What a Connection needs of its signal, whatever the signal's arguments.
class SignalCore {
 public:
  virtual ~SignalCore() = default;
  virtual void Remove(ListenerId id) = 0;
  virtual bool Has(ListenerId id) const = 0;

  static ListenerId NextId() {
    static std::atomic<ListenerId> next{0};
    return ++next;
  }
};
}  // namespace detail

// Removes its listener when destroyed. Safe to outlive its signal.
class Connection {
 public:
  Connection() = default;
  Connection(Connection&& o) noexcept : core_(std::move(o.core_)), id_(std::exchange(o.id_, 0)) {}
  Connection& operator=(Connection&& o) noexcept {
    if (this != &o) {
      Disconnect();
      core_ = std::move(o.core_);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Disconnect(); }

  void Disconnect() {
    std::shared_ptr<detail::SignalCore> core = core_.lock();
    core_.reset();
    const ListenerId id = std::exchange(id_, 0);
    if (core) core->Remove(id);
  }
  // Leaves the listener on its signal for the signal's whole life and forgets it.
  ListenerId Release() {
    core_.reset();
    return std::exchange(id_, 0);
  }
  bool connected() const {
    std::shared_ptr<detail::SignalCore> core = core_.lock();
    return core && core->Has(id_);
  }
  ListenerId id() const { return id_; }

 private:
  template <class...>
  friend class Signal;
  Connection(std::weak_ptr<detail::SignalCore> core, ListenerId id) : core_(std::move(core)), id_(id) {}

  std::weak_ptr<detail::SignalCore> core_;
  ListenerId id_ = 0;
};

template <class... A>
class Signal {
 public:
  using Fn = std::function<void(A...)>;

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  Signal(Signal&& o) noexcept : state_(std::move(o.state_)) {}
  Signal& operator=(Signal&& o) noexcept {
    if (this != &o) {
      Clear();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  // Connections and running dispatches may outlive the signal; they find its listeners removed.
  ~Signal() { Clear(); }

  ListenerId Add(Fn fn) {
    if (!state_) state_ = std::make_shared<State>();
    return state_->Add(std::move(fn));
  }
  [[nodiscard]] Connection Connect(Fn fn) {
    const ListenerId id = Add(std::move(fn));
    return Connection(state_, id);
  }
  void Remove(ListenerId id) {
    if (state_) state_->Remove(id);
  }
  void Clear() {
    if (state_) state_->Clear();
  }
  bool Has(ListenerId id) const { return state_ && state_->Has(id); }
  int Count() const { return state_ ? state_->live : 0; }
  bool empty() const { return Count() == 0; }

  // Calls the listeners in the order they were added.
  void Invoke(A... a) const {
    if (!state_ || state_->live == 0) return;
    // Held here, not through `this`: a listener may destroy this signal.
    std::shared_ptr<State> state = state_;
    state->Dispatch(a...);
  }

 private:
  struct Entry {
    ListenerId id;
    Fn fn;
    bool live = true;
  };

  class State final : public detail::SignalCore {
   public:
    // Entries are boxed so that adding during a dispatch never moves the callable that runs.
    std::vector<std::unique_ptr<Entry>> entries;
    int live = 0;
    int depth = 0;
    bool hasRemoved = false;

    ListenerId Add(Fn fn) {
      const ListenerId id = NextId();
      entries.push_back(std::make_unique<Entry>(Entry{id, std::move(fn)}));
      ++live;
      return id;
    }
    void Remove(ListenerId id) override {
      for (auto& e : entries)
        if (e->id == id && e->live) {
          e->live = false;
          --live;
          hasRemoved = true;
        }
      if (depth == 0) Purge();
    }
    void Clear() {
      for (auto& e : entries) e->live = false;
      live = 0;
      hasRemoved = !entries.empty();
      if (depth == 0) Purge();
    }
    bool Has(ListenerId id) const override {
      for (auto& e : entries)
        if (e->id == id) return e->live;
      return false;
    }
    void Dispatch(A&... a) {
      struct Depth {
        State& s;
        explicit Depth(State& st) : s(st) { ++s.depth; }
        ~Depth() {
          if (--s.depth == 0) s.Purge();
        }
      } depthGuard(*this);
      const size_t n = entries.size();
      for (size_t i = 0; i < n; ++i) {
        Entry& e = *entries[i];
        if (e.live) e.fn(a...);
      }
    }

   private:
    void Purge() {
      if (!hasRemoved) return;
      hasRemoved = false;
      // The dead entries are destroyed only after the list is whole again: their captures'
      // destructors may reach back into this signal.
      std::vector<std::unique_ptr<Entry>> dead;
      std::vector<std::unique_ptr<Entry>> kept;
      kept.reserve(entries.size());
      for (auto& e : entries) (e->live ? kept : dead).push_back(std::move(e));
      entries = std::move(kept);
    }
  };

  std::shared_ptr<State> state_;
};

}  // namespace engine
