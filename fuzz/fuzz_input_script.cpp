// Input scripts (--input): one JSON object per line.
#include "engine/platform/input_script.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gumlab::fuzz::QuietLogs();
  try {
    engine::InputScript script = engine::InputScript::Parse(gumlab::fuzz::AsText(data, size), "fuzz.jsonl");
    // What a run does with a script: find its end and replay its events in order.
    (void)script.lastFrame();
    int64_t previous = 0;
    for (const auto& e : script.events()) {
      if (e.frame < previous) __builtin_trap();
      previous = e.frame;
    }
  } catch (const engine::InputScriptError&) {
  }
  return 0;
}
