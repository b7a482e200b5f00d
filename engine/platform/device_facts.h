// Device facts as the platforms derive them from what the system reports: the rules live here,
// apart from SDL and the file system, so they can be checked with any input.
//
// Decisions:
// - Refresh rate: the system gives whole hertz; 0 or less (unknown, as virtual displays report)
//   reads as 60/1. A fraction with a zero numerator or denominator is also 60/1.
// - Dpi: 0, negative, NaN or infinite reads as 160 (the density phones call "medium").
// - Language: ISO 639 code (+ optional region or script) to an English language name. Chinese
//   splits by script: Hant, TW, HK, MO -> "ChineseTraditional", other Chinese ->
//   "ChineseSimplified". Codes not in the table, and no locale at all, read as "Unknown".
// - Reachability: the host counts as online when some interface that is up carries a default
//   route (destination 0.0.0.0, route flag up). That says nothing of the far side, but it is
//   what the phone APIs report too: whether a network is there, not whether a server answers.
//   A wired or wireless route is "local area network"; there is no carrier network on a desktop.
// - Hardware: the processor frequency is the highest "cpu MHz" of /proc/cpuinfo (many ARM
//   kernels list none: unknown), the processor count the hardware threads, the memory the
//   physical pages times the page size. A figure the host does not give is -1.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/platform/platform.h"

namespace engine {

RefreshRate RefreshRateFromHz(int hz);
RefreshRate NormalizedRefreshRate(RefreshRate r);
float DpiOrDefault(float dpi);
// The current platform's refresh rate in hertz; 60 without a platform or when it reports none.
double CurrentRefreshRateHz();
inline constexpr float kDefaultDpi = 160.f;

// language: "en", "ja", "zh"...; country: "US", "TW", "Hant"... (may be empty).
std::string LanguageName(std::string_view language, std::string_view country = {});

// routeTable: the text of /proc/net/route. interfaceUp: whether the named interface is up.
Reachability ReachabilityFromRouteTable(std::string_view routeTable,
                                        const std::function<bool(const std::string&)>& interfaceUp);
// The host's state now (reads /proc/net/route and /sys/class/net/<if>/flags).
Reachability HostReachability();

// The host's processor and memory figures.
struct HostHardware {
  int processorFrequencyMhz = -1;
  int processorCount = -1;
  int systemMemoryMb = -1;
};
HostHardware ReadHostHardware();
// cpuinfo: the text of /proc/cpuinfo. The highest "cpu MHz" line, truncated; -1 when none.
int ProcessorMhzFromCpuinfo(std::string_view cpuinfo);

// SDL's per-user data folder for the game ($XDG_DATA_HOME/gumlab, or ~/.local/share/gumlab),
// without a trailing slash; created by SDL. Empty when SDL cannot make it.
std::string SdlPrefPath();

}  // namespace engine
