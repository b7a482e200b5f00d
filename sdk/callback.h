// Callback lists of the SDK stand-ins, the shape phone SDKs give their events: add a handler,
// get a token back, remove it by token.
//
// Decisions:
// - Built on engine::Signal: a handler removed during the dispatch is not called any more in
//   that dispatch (the game's "first banner loaded" handler removes itself and must run once),
//   one added is first called by the next dispatch. Connect gives a subscriber a handle that
//   removes its handler when the subscriber goes.
// - Every stand-in invokes its callbacks on the main thread only.
#pragma once

#include <cstddef>

#include "engine/core/signal.h"

namespace sdk {

template <class... A>
class Callback : public engine::Signal<A...> {
 public:
  size_t size() const { return static_cast<size_t>(this->Count()); }
};

}  // namespace sdk
