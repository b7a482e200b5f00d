// Shared parts of the platforms: the process's current platform and the defaults that both
// variants start from (see platform.h and device_facts.h for the rules).
#include "engine/platform/platform.h"

#include <algorithm>

#include "engine/platform/device_facts.h"

namespace engine {
namespace {
Platform* g_platform = nullptr;
}

Platform* Platform::Current() { return g_platform; }
void Platform::SetCurrent(Platform* p) { g_platform = p; }

SafeArea Platform::safeArea() const {
  IVec2 s = screenSize();
  return SafeArea{0, 0, float(s.x), float(s.y)};
}

std::string Platform::systemLanguage() const { return "English"; }

Reachability Platform::internetReachability() const {
  if (reachabilityOverride_ >= 0)
    return static_cast<Reachability>(std::min(reachabilityOverride_, int(Reachability::ViaLocalAreaNetwork)));
  return HostReachability();
}

}  // namespace engine
