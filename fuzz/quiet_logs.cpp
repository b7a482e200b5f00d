/*
 * A function-local static switches the log off on the first call only.
 */
#include "engine/core/log.h"
#include "fuzz/fuzz.h"

namespace gumlab::fuzz {

void QuietLogs() {
  static const bool once = [] {
    engine::Log::SetLevel("off");
    return true;
  }();
  (void)once;
}

}  // namespace gumlab::fuzz
