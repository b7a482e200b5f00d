// The game's listener lists: a parameterised event that components expose as a property
// (`OnComplete`, `OnUpdate`, pool hooks) and that owners invoke.
//
// Decisions:
// - Listeners are std::function and cannot be compared, so AddListener returns an id that
//   RemoveListener takes; `operator+=` exists for the common add-and-forget case.
// - Invoke walks a snapshot and skips listeners removed meanwhile, so a listener may remove
//   itself or others (or destroy the sender's owner) while the event runs. Listeners added
//   during an invocation first run at the next one.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace Moldwork {

template <class... A>
class Event {
 public:
  using Listener = std::function<void(A...)>;
  using Id = int;

  Id AddListener(Listener f) {
    Id id = next_++;
    listeners_.push_back({id, std::move(f)});
    return id;
  }
  Id operator+=(Listener f) { return AddListener(std::move(f)); }
  void RemoveListener(Id id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  int Count() const { return static_cast<int>(listeners_.size()); }
  bool Has(Id id) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [id](const Entry& e) { return e.id == id; });
  }

  void Invoke(A... a) const {
    if (listeners_.empty()) return;
    auto snapshot = listeners_;
    for (auto& e : snapshot)
      if (e.fn && Has(e.id)) e.fn(a...);
  }

 private:
  struct Entry {
    Id id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  Id next_ = 1;
};

}  // namespace Moldwork
