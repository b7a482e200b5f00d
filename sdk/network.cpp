/*
 * Answers which kind of network is present by asking its sources in turn inside Reachability and
 * stopping at the first with an opinion. The debug override lives in one process-wide atomic int,
 * so every world shares it; SetDebugOverride and CycleDebugOverride write it, and Reachability
 * reads it afresh on each call. InstallDebugKey only ties the cycling to a key press in one
 * world's Input phase.
 */
#include "sdk/network.h"

#include <atomic>

#include "engine/core/log.h"
#include "engine/platform/device_facts.h"
#include "engine/platform/input.h"
#include "sdk/settings.h"

namespace sdk {

namespace {
// -1 none, 0 offline, 1 online; read from any thread.
std::atomic<int> g_debug{-1};
}  // namespace

std::string_view ToString(engine::Reachability r) {
  switch (r) {
    case engine::Reachability::NotReachable:
      return "NotReachable";
    case engine::Reachability::ViaCarrierDataNetwork:
      return "ViaCarrierDataNetwork";
    case engine::Reachability::ViaLocalAreaNetwork:
      return "ViaLocalAreaNetwork";
  }
  return "NotReachable";
}

engine::Reachability Network::Reachability() {
  int d = g_debug.load();
  if (d >= 0) return d ? engine::Reachability::ViaLocalAreaNetwork : engine::Reachability::NotReachable;
  switch (Settings::Current().reachability()) {
    case ReachabilityOverride::Online:
      return engine::Reachability::ViaLocalAreaNetwork;
    case ReachabilityOverride::Offline:
      return engine::Reachability::NotReachable;
    case ReachabilityOverride::Host:
      break;
  }
  if (engine::Platform* p = engine::Platform::Current()) return p->internetReachability();
  return engine::HostReachability();
}

void Network::SetDebugOverride(std::optional<bool> online) { g_debug = online ? (*online ? 1 : 0) : -1; }

std::optional<bool> Network::debugOverride() {
  int d = g_debug.load();
  if (d < 0) return std::nullopt;
  return d == 1;
}

void Network::CycleDebugOverride() {
  int d = g_debug.load();
  // Steps -1 to 0, 0 to 1 and 1 back to -1, so three presses return to the start.
  int next = d < 0 ? 0 : d == 0 ? 1 : -1;
  g_debug = next;
  const char* what = next < 0 ? "as the host reports" : next == 0 ? "forced offline" : "forced online";
  // Reachability() runs after the store, so the logged state already reflects the new override.
  engine::Log::Info(std::string("[sdk.network] debug override: ") + what + " (now " +
                    std::string(ToString(Reachability())) + ")");
}

int Network::InstallDebugKey(engine::World& world, std::string key) {
  return world.AddHook(engine::Phase::Input, 10, [key = std::move(key)] {
    if (engine::Input::GetKeyDown(key)) CycleDebugOverride();
  });
}

}  // namespace sdk
