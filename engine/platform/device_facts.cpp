/*
 * Turns raw system reports into device facts, with a fixed fallback wherever a report is missing
 * or unusable. The parsing functions take plain text or numbers, and ReachabilityFromRouteTable
 * also takes a callback for the interface state. HostReachability and ReadHostHardware are thin
 * wrappers that read the Linux /proc and /sys files and pass the text on. CurrentRefreshRateHz
 * asks the active platform, and SdlPrefPath asks SDL.
 */
#include "engine/platform/device_facts.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

namespace engine {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast matters: std::tolower is undefined for negative values, which a plain char can hold.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct LanguageEntry {
  const char* code;
  const char* name;
};
// Codes are lower case to match the lowered input. Several may share a name, as the older "iw" and
// "in" do with "he" and "id". Chinese is absent because LanguageName decides it by region.
constexpr LanguageEntry kLanguages[] = {
    {"af", "Afrikaans"},     {"ar", "Arabic"},        {"eu", "Basque"},        {"be", "Belarusian"},
    {"bg", "Bulgarian"},     {"ca", "Catalan"},       {"cs", "Czech"},         {"da", "Danish"},
    {"nl", "Dutch"},         {"en", "English"},       {"et", "Estonian"},      {"fo", "Faroese"},
    {"fi", "Finnish"},       {"fr", "French"},        {"de", "German"},        {"el", "Greek"},
    {"he", "Hebrew"},        {"iw", "Hebrew"},        {"hu", "Hungarian"},     {"is", "Icelandic"},
    {"id", "Indonesian"},    {"in", "Indonesian"},    {"it", "Italian"},       {"ja", "Japanese"},
    {"ko", "Korean"},        {"lv", "Latvian"},       {"lt", "Lithuanian"},    {"no", "Norwegian"},
    {"nb", "Norwegian"},     {"nn", "Norwegian"},     {"pl", "Polish"},        {"pt", "Portuguese"},
    {"ro", "Romanian"},      {"ru", "Russian"},       {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"},
    {"bs", "SerboCroatian"}, {"sh", "SerboCroatian"}, {"sk", "Slovak"},        {"sl", "Slovenian"},
    {"es", "Spanish"},       {"sv", "Swedish"},       {"th", "Thai"},          {"tr", "Turkish"},
    {"uk", "Ukrainian"},     {"vi", "Vietnamese"},    {"hi", "Hindi"},         {"ms", "Malay"},
};

// Reads to the end of the stream rather than by file size, since /proc files report a size of 0.
// `out` is untouched when the file can't be opened.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream f(path);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace

RefreshRate RefreshRateFromHz(int hz) {
  if (hz <= 0) return RefreshRate{60, 1};
  return RefreshRate{static_cast<uint32_t>(hz), 1};
}

RefreshRate NormalizedRefreshRate(RefreshRate r) {
  if (r.numerator == 0 || r.denominator == 0) return RefreshRate{60, 1};
  return r;
}

double CurrentRefreshRateHz() {
  Platform* p = Platform::Current();
  double hz = p ? p->refreshRate().value() : 60.0;
  // A platform can still report 0 or a non-finite rate, so callers get a value they can divide by.
  return hz > 0 && std::isfinite(hz) ? hz : 60.0;
}

float DpiOrDefault(float dpi) { return std::isfinite(dpi) && dpi > 0 ? dpi : kDefaultDpi; }

// Everything is compared in lower case. "en_US.UTF-8" is cut at the underscore into "en" and
// "us.utf-8", and the region is then trimmed to "us".
std::string LanguageName(std::string_view language, std::string_view country) {
  std::string lang = Lower(language);
  // "en_US.UTF-8" or "pt-BR" given whole: keep the language part only.
  std::string region = Lower(country);
  if (auto cut = lang.find_first_of("_-.@"); cut != std::string::npos) {
    // A country passed separately wins over one inside `language`. After '.' or '@' comes an
    // encoding or modifier, not a region.
    if (region.empty() && lang[cut] != '.' && lang[cut] != '@') {
      region = lang.substr(cut + 1);
      if (auto end = region.find_first_of(".@"); end != std::string::npos) region.resize(end);
    }
    lang.resize(cut);
  }
  if (lang.empty()) return "Unknown";
  if (lang == "zh") {
    // The region part may be a script, a country or both ("Hant", "TW", "Hant-TW"); Hans wins.
    bool traditional = false;
    std::string token;
    // Runs one step past the end so that the last token is checked too: "hant-tw" yields "hant"
    // and then "tw".
    for (size_t i = 0; i <= region.size(); ++i) {
      if (i < region.size() && region[i] != '-' && region[i] != '_') {
        token += region[i];
        continue;
      }
      // Returns at once, while the traditional tokens only set a flag, so "tw-hans" is still
      // simplified.
      if (token == "hans") return "ChineseSimplified";
      if (token == "hant" || token == "tw" || token == "hk" || token == "mo") traditional = true;
      token.clear();
    }
    return traditional ? "ChineseTraditional" : "ChineseSimplified";
  }
  for (const auto& e : kLanguages)
    if (lang == e.code) return e.name;
  return "Unknown";
}

// Looks for the first usable default route and stops there; a route whose interface is down
// doesn't end the search. Lines with fewer than eight columns are skipped.
Reachability ReachabilityFromRouteTable(std::string_view routeTable,
                                        const std::function<bool(const std::string&)>& interfaceUp) {
  std::istringstream in{std::string(routeTable)};
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (header) {  // "Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT"
      header = false;
      continue;
    }
    std::istringstream cols(line);
    std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
    if (!(cols >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
    // A default route has both destination and mask zero, written as eight hex digits. Loopback
    // never counts as a network.
    if (iface == "lo" || dest != "00000000" || mask != "00000000") continue;
    // The flags column is hexadecimal: "0003" has bit 0 set, so the route is up.
    unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
    if (!(f & 0x1)) continue;  // RTF_UP
    if (interfaceUp(iface)) return Reachability::ViaLocalAreaNetwork;
  }
  return Reachability::NotReachable;
}

Reachability HostReachability() {
  std::string table;
  if (!ReadFile("/proc/net/route", table)) return Reachability::NotReachable;
  return ReachabilityFromRouteTable(table, [](const std::string& iface) {
    std::string flags;
    // The name becomes part of a path below, and a slash would point it at a different file.
    if (iface.find('/') != std::string::npos) return false;
    if (!ReadFile("/sys/class/net/" + iface + "/flags", flags)) return true;  // no sysfs: trust the route
    return (std::strtoul(flags.c_str(), nullptr, 16) & 0x1) != 0;             // IFF_UP
  });
}

int ProcessorMhzFromCpuinfo(std::string_view cpuinfo) {
  std::istringstream in{std::string(cpuinfo)};
  std::string line;
  double best = -1;
  while (std::getline(in, line)) {
    // A typical line is "cpu MHz : 2400.123", which gives 2400. There is one per logical
    // processor, hence the maximum.
    if (line.rfind("cpu MHz", 0) != 0) continue;
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    try {
      // std::stod throws on text that isn't a number; such a line is skipped and the others still
      // count.
      best = std::max(best, std::stod(line.substr(colon + 1)));
    } catch (...) {
    }
  }
  return best > 0 ? static_cast<int>(best) : -1;
}

HostHardware ReadHostHardware() {
  HostHardware h;
  std::string cpuinfo;
  if (ReadFile("/proc/cpuinfo", cpuinfo)) h.processorFrequencyMhz = ProcessorMhzFromCpuinfo(cpuinfo);
  // The standard allows 0 here for "unknown", in which case the field stays at -1.
  unsigned cores = std::thread::hardware_concurrency();
  if (cores > 0) h.processorCount = static_cast<int>(cores);
  // sysconf returns -1 on failure. The product is taken as long long: 4194304 pages of 4096 bytes
  // give 16384 MB.
  long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0)
    h.systemMemoryMb = static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
  return h;
}

std::string SdlPrefPath() {
  char* p = SDL_GetPrefPath("", "gumlab");
  if (!p) return {};
  std::string s(p);
  // SDL allocated the string, so SDL must free it, after the copy is made.
  SDL_free(p);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace engine
