// The listener a linked body learns through that it has been linked.
#pragma once

namespace engine {
class Rigidbody;
}

class ILinkListener {
 public:
  virtual ~ILinkListener() = default;
  // self: the listener's own body that was just linked; other: the body at the far end.
  virtual void HandleLinked(engine::Rigidbody* self, engine::Rigidbody* other) = 0;
};
