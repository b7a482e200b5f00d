// Content templates: a JSON document instantiated with every component the game registers, in a
// headless world, as a level load does.
#include <nlohmann/json.hpp>

#include "app/modules.h"
#include "engine/assets/asset.h"
#include "engine/assets/template.h"
#include "engine/core/paths.h"
#include "engine/core/world.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gumlab::fuzz::QuietLogs();
  static const bool registered = [] {
    engine::Paths::SetContent(GUMLAB_CONTENT_DIR);
    gumlab::RegisterEverything();
    return true;
  }();
  (void)registered;
  auto doc = engine::Json::parse(gumlab::fuzz::AsText(data, size), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return 0;
  auto t = std::make_shared<engine::Template>();
  t->doc = std::move(doc);
  t->file = "fuzz.json";
  engine::World world;
  try {
    engine::InstantiateOrThrow(t);
  } catch (const engine::ContentError&) {
  }
  world.Clear();
  return 0;
}
