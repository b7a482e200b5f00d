/*
 * Makes the link components creatable by name and adds a run-report entry that counts the live
 * links.
 */
#include "engine/assets/registry.h"
#include "engine/core/report.h"
#include "engine/core/world.h"
#include "game/links/links.h"

void RegisterGameLinksComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<GumManager>("GumManager");
  ComponentRegistry::Register<SpringManager>("SpringManager");
  ComponentRegistry::Register<GumEvent>("GumEvent");
  ComponentRegistry::Register<CuttingEvent>("CuttingEvent");
  ComponentRegistry::Register<ReleaseByLink>("ReleaseByLink");
  ComponentRegistry::Register<GumPoint>("GumPoint");
  ComponentRegistry::Register<LinkManager>("LinkManager");
  engine::RunReport::Provide("liveLinks", []() -> nlohmann::ordered_json {
    engine::World* w = engine::World::Current();
    // Without a current world the entry is null, which keeps it distinct from a real count of 0.
    if (!w) return nullptr;
    int n = 0;
    // Managers are summed: two with 2 and 3 links report 5.
    for (auto* g : w->FindObjectsOfType<GumManager>()) n += g->liveLinkCount();
    return n;
  });
}
