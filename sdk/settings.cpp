/*
 * Turns the settings JSON into a Settings object and keeps one shared copy for the process.
 * FromFile reads the text and FromText walks it section by section through a Reader, which writes
 * a field only when its value is acceptable and otherwise records a problem and leaves the
 * default. Keys found on the way are also registered with AddSecret, and that list is what
 * IsSecret, SecretName and Scrub search. Shared loads the copy on first use, and Reload swaps in a
 * new one without touching the old object.
 */
#include "sdk/settings.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/paths.h"

namespace sdk {

using nlohmann::json;

// An empty secret stays empty, so redacted output still tells "set" from "empty"; an absent one in
// the overload below also gives "".
std::string Redact(std::string_view secret) { return secret.empty() ? std::string() : std::string(kRedacted); }
std::string Redact(const std::optional<std::string>& secret) {
  return secret ? Redact(std::string_view(*secret)) : std::string();
}

namespace {

// Counted in bytes. Replacing very short values would also hit ordinary text: a secret "12" would
// blank part of every number containing it.
constexpr size_t kMinScrubLength = 4;

// Reads typed fields and reports wrong types by JSON pointer. Never echoes a value: the file
// holds secrets, and a message that quotes "what it found" would leak them.
class Reader {
 public:
  // Only references are kept, so the file name and the problem list must outlive the Reader.
  // FromText meets this by declaring the Settings that owns the list first.
  Reader(const std::string& file, std::vector<std::string>& problems) : file_(file), problems_(problems) {}

  void Problem(const std::string& pointer, const std::string& what) {
    std::string msg = file_ + ": " + (pointer.empty() ? "/" : pointer) + ": " + what;
    engine::Log::Error(msg);
    problems_.push_back(std::move(msg));
  }
  void Note(const std::string& pointer, const std::string& what) {
    std::string msg = file_ + ": " + pointer + ": " + what;
    engine::Log::Warning(msg);
    problems_.push_back(std::move(msg));
  }

  // The member `key` of `parent` when it is an object; null when absent or (reported) not one.
  const json* Object(const json* parent, const char* key, const std::string& at) {
    // A null parent is accepted, so a lookup inside a missing section needs no check of its own
    // and reports nothing.
    if (!parent || !parent->is_object()) return nullptr;
    auto it = parent->find(key);
    if (it == parent->end() || it->is_null()) return nullptr;
    if (!it->is_object()) {
      Problem(at, "expected an object; its settings keep their defaults");
      return nullptr;
    }
    return &*it;
  }

  void Number(const json* o, const char* key, const std::string& at, double& out, double lo, double hi) {
    const json* v = Find(o, key);
    if (!v) return;
    if (!v->is_number()) return Problem(at + "/" + key, "expected a number; using the default");
    double d = v->get<double>();
    // Written as a negated "inside" test so that a NaN would be refused too. On refusal `out`
    // keeps the value the caller put there, which is how defaults survive.
    if (!(d >= lo && d <= hi)) return Problem(at + "/" + key, Range(lo, hi));
    out = d;
  }
  void Int(const json* o, const char* key, const std::string& at, int& out, int lo, int hi) {
    const json* v = Find(o, key);
    if (!v) return;
    // A JSON 3.0 is stored as a floating-point number, so it is reported here even though its
    // value is whole.
    if (!v->is_number_integer()) return Problem(at + "/" + key, "expected an integer; using the default");
    // Compared as 64 bits before narrowing, so 4294967297 is out of range instead of turning into
    // 1. An unsigned value above the int64 maximum comes out negative here, and the lower bounds
    // in use, 0 and 1, refuse it.
    int64_t d = v->get<int64_t>();
    if (d < lo || d > hi) return Problem(at + "/" + key, Range(lo, hi));
    out = static_cast<int>(d);
  }
  void UInt64(const json* o, const char* key, const std::string& at, uint64_t& out) {
    const json* v = Find(o, key);
    if (!v) return;
    // The parser stores non-negative integers as unsigned, so the second half catches -1 and the
    // like. An integer too big for 64 bits, such as 18446744073709551616, is parsed as a
    // floating-point number and fails the first half.
    if (!v->is_number_integer() || (v->is_number_integer() && !v->is_number_unsigned() && v->get<int64_t>() < 0))
      return Problem(at + "/" + key, "expected a non-negative integer; using the default");
    out = v->get<uint64_t>();
  }
  void Bool(const json* o, const char* key, const std::string& at, bool& out) {
    const json* v = Find(o, key);
    if (!v) return;
    if (!v->is_boolean()) return Problem(at + "/" + key, "expected true or false; using the default");
    out = v->get<bool>();
  }
  void String(const json* o, const char* key, const std::string& at, std::string& out) {
    const json* v = Find(o, key);
    if (!v) return;
    if (!v->is_string()) return Problem(at + "/" + key, "expected a string; using the default");
    out = v->get<std::string>();
  }
  // A secret or a key: null and absent are "not set", "" is "set to empty".
  std::optional<std::string> OptString(const json* o, const char* key, const std::string& at) {
    if (!o || !o->is_object()) return std::nullopt;
    auto it = o->find(key);
    if (it == o->end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) {
      Problem(at + "/" + key, "expected a string or null; the key stays absent");
      return std::nullopt;
    }
    return it->get<std::string>();
  }
  // Taking the table as an array reference lets the compiler deduce N, so adding a name to a table
  // needs no change here. Matching is exact and case-sensitive: "Load" is reported where "load" is
  // accepted.
  template <class E, size_t N>
  void Enum(const json* o, const char* key, const std::string& at, E& out,
            const std::pair<const char*, E> (&names)[N]) {
    const json* v = Find(o, key);
    if (!v) return;
    std::string choices;
    // Built before the type check because both messages list the choices. They name what is
    // allowed and not what was found, in keeping with the no-echo rule.
    for (auto& n : names) choices += std::string(choices.empty() ? "" : ", ") + "\"" + n.first + "\"";
    if (!v->is_string()) return Problem(at + "/" + key, "expected one of " + choices + "; using the default");
    std::string s = v->get<std::string>();
    for (auto& n : names)
      if (s == n.first) {
        out = n.second;
        return;
      }
    Problem(at + "/" + key, "expected one of " + choices + "; using the default");
  }

 private:
  // Folds null into absent, so writing null for a setting picks its default without a report.
  static const json* Find(const json* o, const char* key) {
    if (!o || !o->is_object()) return nullptr;
    auto it = o->find(key);
    if (it == o->end() || it->is_null()) return nullptr;
    return &*it;
  }
  static std::string Range(double lo, double hi) {
    std::ostringstream s;
    s << "expected a value in [" << lo << ", " << hi << "]; using the default";
    return s.str();
  }
  const std::string& file_;
  std::vector<std::string>& problems_;
};

constexpr std::pair<const char*, AdFailureMode> kFailureNames[] = {
    {"none", AdFailureMode::None}, {"load", AdFailureMode::Load}, {"display", AdFailureMode::Display}};
constexpr std::pair<const char*, AdInitMode> kInitNames[] = {
    {"succeed", AdInitMode::Succeed}, {"never", AdInitMode::Never}, {"fail", AdInitMode::Fail}};
constexpr std::pair<const char*, ReachabilityOverride> kReachNames[] = {{"host", ReachabilityOverride::Host},
                                                                        {"online", ReachabilityOverride::Online},
                                                                        {"offline", ReachabilityOverride::Offline}};

// Each field stands alone: with "fillRate" 1.5 and "latencySeconds" 2, the first is reported and
// keeps the default already in `u`, while the second is applied.
void ReadUnit(Reader& r, const json* ads, const char* key, AdUnitBehaviour& u) {
  std::string at = std::string("/ads/") + key;
  const json* o = r.Object(ads, key, at);
  if (!o) return;
  r.Number(o, "fillRate", at, u.fillRate, 0, 1);
  r.Number(o, "latencySeconds", at, u.latencySeconds, 0, 3600);
  r.Enum(o, "failure", at, u.failure, kFailureNames);
  r.Number(o, "durationSeconds", at, u.durationSeconds, 0, 3600);
  r.Bool(o, "neverReportsClosed", at, u.neverReportsClosed);
  r.Number(o, "revenue", at, u.revenue, 0, 1000);
  r.String(o, "networkName", at, u.networkName);
  r.Number(o, "refreshSeconds", at, u.refreshSeconds, 1, 3600);
}

struct SharedState {
  std::mutex mutex;
  std::shared_ptr<const Settings> current;
};
// A function-local static is built on first use and its construction is thread-safe, so settings
// can be asked for even while other globals are still being initialised.
SharedState& State() {
  static SharedState s;
  return s;
}

}  // namespace

std::string Settings::FilePath() { return engine::Paths::Join(engine::Paths::config(), "settings.json"); }

std::shared_ptr<const Settings> Settings::Shared() {
  auto& s = State();
  // Held across the file read so that threads racing for the first load get the same object. The
  // mutex is not recursive: nothing reached from FromFile may call Shared or Reload.
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.current) s.current = std::make_shared<const Settings>(FromFile(FilePath()));
  return s.current;
}

void Settings::Reload() {
  // Parsed before the lock is taken, so callers of Shared do not wait on the file. Code that kept
  // a pointer from an earlier Shared, as PlayableRuntime does in its constructor, goes on seeing
  // the old values until it asks again.
  auto fresh = std::make_shared<const Settings>(FromFile(FilePath()));
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.current = std::move(fresh);
}

Settings Settings::FromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened is a normal case, logged as information and not listed among the
  // problems.
  if (!in) {
    engine::Log::Info("settings: no " + path + "; SDK keys absent, SDK behaviour at its defaults");
    Settings s;
    s.fileName_ = path;
    return s;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  Settings s = FromText(ss.str(), path);
  // Set once the file could be opened, even if its text then failed to parse; the problem list
  // tells whether the content was usable.
  s.fromFile_ = true;
  return s;
}

// Does not throw for malformed JSON. The result is usable in every case: a root that cannot be
// read leaves all defaults and one recorded problem, and a bad field costs only that field.
Settings Settings::FromText(std::string_view text, const std::string& fileName) {
  Settings s;
  s.fileName_ = fileName;
  Reader r(fileName, s.problems_);
  json root;
  try {
    root = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    // The parser's own message quotes the text it stopped at, which may be a key: give the
    // byte offset only.
    r.Problem("", "not valid JSON (near byte " + std::to_string(e.byte) +
                      "); SDK keys absent, SDK behaviour at its defaults");
    return s;
  } catch (const json::exception&) {
    // A number beyond a double (1e400) fails as out_of_range, after the syntax was fine.
    r.Problem("", "holds a number too large to read; SDK keys absent, SDK behaviour at its defaults");
    return s;
  }
  if (!root.is_object()) {
    r.Problem("", "expected an object; SDK keys absent, SDK behaviour at its defaults");
    return s;
  }

  if (const json* sets = r.Object(&root, "adKeys", "/adKeys")) {
    for (auto it = sets->begin(); it != sets->end(); ++it) {
      std::string at = "/adKeys/" + it.key();
      if (!it->is_object()) {
        r.Problem(at, "expected an object of keys; this key set is ignored");
        continue;
      }
      const json* o = &*it;
      AdKeyValues k;
      // OptString keeps unset and empty apart: null or a missing member gives nullopt, while ""
      // gives an empty string. A wrong type is reported and counts as unset.
      k.interstitialAdUnitId = r.OptString(o, "InterstitialAdUnitId", at);
      k.rewardedAdUnitId = r.OptString(o, "RewardedAdUnitId", at);
      k.bannerAdUnitId = r.OptString(o, "BannerAdUnitId", at);
      k.trackerAppToken = r.OptString(o, "TrackerAppToken", at);
      k.trackerEngagementEventToken = r.OptString(o, "TrackerEngagementEventToken", at);
      k.trackerLevelEndEventToken = r.OptString(o, "TrackerLevelEndEventToken", at);
      k.trackerLevelLoopEventToken = r.OptString(o, "TrackerLevelLoopEventToken", at);
      k.trackerLevelStartEventToken = r.OptString(o, "TrackerLevelStartEventToken", at);
      k.trackerSessionStartEventToken = r.OptString(o, "TrackerSessionStartEventToken", at);
      // Must come before `k` is moved into keySets_ below, which leaves its strings unspecified.
      // The registered name is the field and not the key set, so the same field in two sets shares
      // one name. A key field added above needs a line here too, or its value will not be
      // scrubbed.
      s.AddSecret("InterstitialAdUnitId", k.interstitialAdUnitId);
      s.AddSecret("RewardedAdUnitId", k.rewardedAdUnitId);
      s.AddSecret("BannerAdUnitId", k.bannerAdUnitId);
      s.AddSecret("TrackerAppToken", k.trackerAppToken);
      s.AddSecret("TrackerEngagementEventToken", k.trackerEngagementEventToken);
      s.AddSecret("TrackerLevelEndEventToken", k.trackerLevelEndEventToken);
      s.AddSecret("TrackerLevelLoopEventToken", k.trackerLevelLoopEventToken);
      s.AddSecret("TrackerLevelStartEventToken", k.trackerLevelStartEventToken);
      s.AddSecret("TrackerSessionStartEventToken", k.trackerSessionStartEventToken);
      s.keySets_.emplace(it.key(), std::move(k));
    }
  }
  if (const json* keys = r.Object(&root, "sdkKeys", "/sdkKeys")) {
    for (auto it = keys->begin(); it != keys->end(); ++it) {
      auto v = r.OptString(keys, it.key().c_str(), "/sdkKeys");
      // Null or non-string members are dropped, but an empty string is stored: sdkKey then returns
      // "" instead of nullopt, while AddSecret ignores it.
      if (!v) continue;
      s.AddSecret("sdkKeys." + it.key(), v);
      s.sdkKeys_.emplace(it.key(), *v);
    }
  }
  if (const json* debug = r.Object(&root, "debug", "/debug")) {
    s.tapCode_ = r.OptString(debug, "tapCodePassword", "/debug");
    s.AddSecret("tapCodePassword", s.tapCode_);
    r.Bool(debug, "reloadLevelOnChange", "/debug", s.reloadLevelOnChange_);
    r.Bool(debug, "kumite", "/debug", s.kumite_);
  }
  if (const json* net = r.Object(&root, "network", "/network")) {
    r.Enum(net, "reachability", "/network", s.reachability_, kReachNames);
    if (net->contains("noConnectionToleranceSeconds") && !net->at("noConnectionToleranceSeconds").is_null()) {
      // -1 lies outside the accepted range and so marks "nothing was read". For example 90000
      // exceeds 86400, is reported and leaves -1, so the tolerance is not assigned; 0 is accepted
      // and assigned.
      int seconds = -1;
      r.Int(net, "noConnectionToleranceSeconds", "/network", seconds, 0, 86400);
      if (seconds >= 0) s.noConnectionTolerance_ = seconds;
    }
  }

  if (const json* ads = r.Object(&root, "ads", "/ads")) {
    AdSettings& a = s.ads_;
    if (const json* init = r.Object(ads, "initialize", "/ads/initialize")) {
      r.Enum(init, "mode", "/ads/initialize", a.initMode, kInitNames);
      r.Int(init, "frames", "/ads/initialize", a.initFrames, 0, 1000000);
    }
    r.String(ads, "countryCode", "/ads", a.countryCode);
    r.UInt64(ads, "seed", "/ads", a.seed);
    r.Number(ads, "debuggerSeconds", "/ads", a.debuggerSeconds, 0, 3600);
    r.String(ads, "rewardLabel", "/ads", a.rewardLabel);
    r.Int(ads, "rewardAmount", "/ads", a.rewardAmount, 0, 1000000);
    ReadUnit(r, ads, "interstitial", a.interstitial);
    ReadUnit(r, ads, "rewarded", a.rewarded);
    ReadUnit(r, ads, "banner", a.banner);
  }
  if (const json* an = r.Object(&root, "analytics", "/analytics")) {
    r.Number(an, "checkSeconds", "/analytics", s.analytics_.checkSeconds, 0, 60);
    r.String(an, "checkStatus", "/analytics", s.analytics_.checkStatus);
    r.Bool(an, "dummy", "/analytics", s.analytics_.dummy);
  }
  if (const json* tr = r.Object(&root, "tracker", "/tracker")) {
    // The lower bound lets negative delays through on purpose, since they mean the attribution
    // never arrives. -1 is accepted; -2 is reported and the default stays.
    r.Number(tr, "attributionDelaySeconds", "/tracker", s.tracker_.attributionDelaySeconds, -1, 86400);
    if (const json* at = r.Object(tr, "attribution", "/tracker/attribution")) {
      AttributionRecord a;
      const std::string p = "/tracker/attribution";
      r.String(at, "trackerToken", p, a.trackerToken);
      r.String(at, "trackerName", p, a.trackerName);
      r.String(at, "network", p, a.network);
      r.String(at, "campaign", p, a.campaign);
      r.String(at, "adgroup", p, a.adgroup);
      r.String(at, "creative", p, a.creative);
      r.String(at, "clickLabel", p, a.clickLabel);
      r.String(at, "adid", p, a.adid);
      r.String(at, "costType", p, a.costType);
      r.String(at, "costCurrency", p, a.costCurrency);
      r.String(at, "fbInstallReferrer", p, a.fbInstallReferrer);
      if (at->contains("costAmount") && !(*at)["costAmount"].is_null()) {
        double c = 0;
        r.Number(at, "costAmount", p, c, -1e12, 1e12);
        a.costAmount = c;
      }
      // Assigned whenever the object is present, even as {}, so an empty record still counts as an
      // attribution whose fields hold their defaults.
      s.tracker_.attribution = std::move(a);
    }
  }
  if (const json* rv = r.Object(&root, "review", "/review")) {
    r.Number(rv, "requestSeconds", "/review", s.review_.requestSeconds, 0, 600);
    r.String(rv, "requestError", "/review", s.review_.requestError);
    r.String(rv, "launchError", "/review", s.review_.launchError);
    r.Number(rv, "dialogSeconds", "/review", s.review_.dialogSeconds, 0, 600);
  }
  if (const json* vb = r.Object(&root, "vibration", "/vibration")) {
    r.Bool(vb, "controllers", "/vibration", s.vibration_.controllers);
    r.Int(vb, "defaultMilliseconds", "/vibration", s.vibration_.defaultMilliseconds, 1, 10000);
    r.Number(vb, "lowStrength", "/vibration", s.vibration_.lowStrength, 0, 1);
    r.Number(vb, "highStrength", "/vibration", s.vibration_.highStrength, 0, 1);
  }
  if (const json* pl = r.Object(&root, "playable", "/playable"))
    r.String(pl, "installUrl", "/playable", s.playable_.installUrl);

  // Runs after the sections above have registered their secrets, so one pass covers them all. Only
  // the name goes into the note: a value "abc" is reported under its setting's name and never
  // quoted.
  for (auto& [value, name] : s.secrets_)
    if (value.size() < kMinScrubLength)
      r.Note(name, "shorter than 4 characters: it cannot be scrubbed out of free text; keep it out of logs by hand");
  return s;
}

void Settings::AddSecret(const std::string& name, const std::optional<std::string>& value) {
  if (!value || value->empty()) return;
  // Values are unique in the list. When one value is used for two settings, the first one
  // registered gives the name SecretName reports.
  for (auto& s : secrets_)
    if (s.first == *value) return;
  secrets_.emplace_back(*value, name);
  // Longest first, so Scrub replaces a secret before any shorter one contained in it. With "abcd"
  // and "abcdefgh" the other way round, the text "abcdefgh" would become the marker followed by
  // "efgh", exposing the tail. The stable sort keeps registration order among equal lengths.
  std::stable_sort(secrets_.begin(), secrets_.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

std::optional<AdKeyValues> Settings::adKeySet(std::string_view name) const {
  // Looking up by string_view without building a std::string requires keySets_ to support
  // heterogeneous lookup; keep that if its type changes. The same holds for sdkKeys_.
  auto it = keySets_.find(name);
  if (it == keySets_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> Settings::adKeySetNames() const {
  std::vector<std::string> out;
  for (auto& [k, v] : keySets_) out.push_back(k);
  return out;
}

std::optional<std::string> Settings::sdkKey(std::string_view sdk) const {
  auto it = sdkKeys_.find(sdk);
  if (it == sdkKeys_.end()) return std::nullopt;
  return it->second;
}

// Matches the whole value only, unlike Scrub, which searches inside text. It also recognises
// secrets shorter than kMinScrubLength, which Scrub passes over.
bool Settings::IsSecret(std::string_view value) const {
  if (value.empty()) return false;
  for (auto& s : secrets_)
    if (s.first == value) return true;
  return false;
}

// Lets a caller write the setting's name in place of its value. An unknown or empty value gives
// nullopt, and the caller has to choose what to write then.
std::optional<std::string> Settings::SecretName(std::string_view value) const {
  if (value.empty()) return std::nullopt;
  for (auto& s : secrets_)
    if (s.first == value) return s.second;
  return std::nullopt;
}

std::string Settings::Scrub(std::string_view text) const {
  std::string out(text);
  // Relies on the longest-first order AddSecret maintains. The comparison is by exact bytes, so a
  // secret in another letter case or an encoded form is left as it is.
  for (auto& [secret, name] : secrets_) {
    if (secret.size() < kMinScrubLength) continue;
    size_t pos = 0;
    while ((pos = out.find(secret, pos)) != std::string::npos) {
      out.replace(pos, secret.size(), kRedacted);
      // Continues behind the marker just written, so this pass does not search its own output; a
      // secret that occurs inside the marker would otherwise match for ever. For "abcd" in
      // "x=abcd;" the match is at 2 and the search resumes at 2 plus the marker's length, on the
      // ";".
      pos += kRedacted.size();
    }
  }
  return out;
}

}  // namespace sdk
