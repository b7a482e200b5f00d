// The game's listener lists: a parameterised event that components expose as a property
// (`OnComplete`, `OnUpdate`, pool hooks) and that owners invoke.
//
// Decisions:
// - Built on engine::Signal, whose rule holds here: a listener removed while the event runs is
//   not called, one added is first called by the next invocation, and a listener may destroy
//   the sender's owner.
// - Listeners are std::function and cannot be compared, so AddListener returns an id that
//   RemoveListener takes; `operator+=` exists for the common add-and-forget case, and Connect
//   (from Signal) for a subscriber that holds its subscription until it is destroyed.
#pragma once

#include <utility>

#include "engine/core/signal.h"

namespace Moldwork {

template <class... A>
class Event : public engine::Signal<A...> {
 public:
  using Listener = typename engine::Signal<A...>::Fn;
  using Id = engine::ListenerId;

  Id AddListener(Listener f) { return this->Add(std::move(f)); }
  Id operator+=(Listener f) { return AddListener(std::move(f)); }
  void RemoveListener(Id id) { this->Remove(id); }
  void RemoveAllListeners() { this->Clear(); }
};

}  // namespace Moldwork
