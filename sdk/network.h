// Stand-in of the phone's network reachability: is there a network, and which kind.
//
// Decisions:
// - Three sources, the first that says something wins: the debug override (the F8 key the app
//   installs, for this run only), the settings ("network.reachability": "host", "online",
//   "offline"), then the platform (its own override; the headless platform reports a network so
//   that headless runs do not depend on the machine), and with no platform the host itself: an
//   interface that is up carrying a default route in /proc/net/route.
// - Like the phone call it stands in for, it says whether a network is there, not whether a
//   server answers. A forced "online" reads as a local-area network.
// - The debug key cycles host -> offline -> online -> host and logs the new state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/world.h"
#include "engine/platform/platform.h"

namespace sdk {

class Network {
 public:
  static engine::Reachability Reachability();
  static bool IsReachable() { return Reachability() != engine::Reachability::NotReachable; }

  // nullopt: no debug override.
  static void SetDebugOverride(std::optional<bool> online);
  static std::optional<bool> debugOverride();
  static void CycleDebugOverride();
  // Cycles the override when `key` (an SDL key name) goes down. Returns the hook id.
  static int InstallDebugKey(engine::World& world, std::string key = "F8");
};

std::string_view ToString(engine::Reachability r);

}  // namespace sdk
