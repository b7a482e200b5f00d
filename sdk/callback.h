// Callback lists of the SDK stand-ins, the shape phone SDKs give their events: add a handler,
// get a token back, remove it by token.
//
// Decisions:
// - Invoke works on a copy, so a handler may add or remove handlers (itself included) while
//   it runs; a handler removed during the dispatch is not called any more in that dispatch
//   (the game's "first banner loaded" handler removes itself and must run once).
// - Every stand-in invokes its callbacks on the main thread only.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace sdk {

template <class... A>
class Callback {
 public:
  using Fn = std::function<void(A...)>;

  int Add(Fn f) {
    int id = next_++;
    entries_.push_back(std::make_shared<Entry>(Entry{id, std::move(f), true}));
    return id;
  }
  void Remove(int id) {
    for (auto& e : entries_)
      if (e->id == id) e->live = false;
    std::erase_if(entries_, [id](const std::shared_ptr<Entry>& e) { return e->id == id; });
  }
  void Clear() {
    for (auto& e : entries_) e->live = false;
    entries_.clear();
  }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  void Invoke(A... a) const {
    auto copy = entries_;
    for (auto& e : copy)
      if (e->live && e->fn) e->fn(a...);
  }

 private:
  struct Entry {
    int id;
    Fn fn;
    bool live;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  int next_ = 1;
};

}  // namespace sdk
