// settings.json: the reader never throws; problems are logged and listed.
#include "fuzz/fuzz.h"
#include "sdk/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gumlab::fuzz::QuietLogs();
  sdk::Settings s = sdk::Settings::FromText(gumlab::fuzz::AsText(data, size), "settings.json");
  (void)s.problems();
  return 0;
}
