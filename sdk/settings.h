// Settings of the phone-SDK stand-ins: the one place for keys, ad unit ids, tracker and event
// tokens, the debug tap-code password, and every behaviour knob of the stand-ins (fill rates,
// latencies, failure modes, delays, reachability override).
//
// Decisions:
// - The file is <config dir>/settings.json (engine::Paths::config()); it is read once, on first
//   use, and again on Reload(). content/Settings/settings.example.json shows every field.
// - Behaviour settings fall back to built-in safe defaults, field by field: a missing field is
//   quiet, a field of the wrong type is an error naming the file and the JSON pointer. Keys never
//   fall back: a missing key stays absent (std::nullopt), which switches its feature off.
// - A key set keeps null and "" apart, because the game's key classes do: a null token and an
//   empty token are both skipped, but they are different configurations.
// - Secrets (every key-set value, the SDK keys, the tap code) are never logged, shown or
//   written: error messages name the pointer, never the value; Redact() turns a secret into a
//   fixed mark; Scrub() replaces every configured secret inside a text, and the stand-ins pass
//   every log line and every string they write to their files through it. Secrets shorter than
//   4 characters cannot be scrubbed out of free text without mangling it, so a warning says so.
// - SecretName() maps a value back to the name of the setting that holds it, so files can say
//   which token an event carried ("TrackerLevelStartEventToken") without carrying the token.
// - Settings are immutable once loaded and shared by shared_ptr: a service keeps the snapshot it
//   started with, and a worker thread may read one safely.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace sdk {

// The replacement text of a secret in logs and files.
inline constexpr std::string_view kRedacted = "<redacted>";

// "" stays "" (an empty key says nothing); any other value becomes kRedacted.
std::string Redact(std::string_view secret);
inline std::string Redact(const std::string& secret) { return Redact(std::string_view(secret)); }
inline std::string Redact(const char* secret) { return Redact(std::string_view(secret ? secret : "")); }
std::string Redact(const std::optional<std::string>& secret);

// One key set of the game (ad unit ids and tracker tokens), in the game's slot order.
struct AdKeyValues {
  std::optional<std::string> interstitialAdUnitId;
  std::optional<std::string> rewardedAdUnitId;
  std::optional<std::string> bannerAdUnitId;
  std::optional<std::string> trackerAppToken;
  std::optional<std::string> trackerEngagementEventToken;
  std::optional<std::string> trackerLevelEndEventToken;
  std::optional<std::string> trackerLevelLoopEventToken;
  std::optional<std::string> trackerLevelStartEventToken;
  std::optional<std::string> trackerSessionStartEventToken;
};

// What a stand-in does when asked to load or show an ad.
enum class AdFailureMode { None, Load, Display };

struct AdUnitBehaviour {
  double fillRate = 1.0;        // chance that a load finds an ad, [0, 1]
  double latencySeconds = 1.0;  // from load request to its callback
  AdFailureMode failure = AdFailureMode::None;
  double durationSeconds = 5.0;     // full-screen: countdown before the close button
  bool neverReportsClosed = false;  // full-screen: the overlay goes, the hidden callback never comes
  double revenue = 0.002;           // USD per impression
  std::string networkName = "Stand-in Network";
  double refreshSeconds = 30.0;  // banner: a new ad this often while it exists
};

enum class AdInitMode { Succeed, Never, Fail };

struct AdSettings {
  AdInitMode initMode = AdInitMode::Succeed;
  int initFrames = 30;  // frames from Initialize to the initialised callback
  std::string countryCode = "US";
  uint64_t seed = 1;             // fill-rate draws
  double debuggerSeconds = 3.0;  // a debugger screen's life when no one can close it
  std::string rewardLabel = "reward";
  int rewardAmount = 1;
  AdUnitBehaviour interstitial;
  AdUnitBehaviour rewarded;
  AdUnitBehaviour banner;
  AdSettings() {
    rewarded.durationSeconds = 15.0;
    banner.latencySeconds = 0.5;
    banner.revenue = 0.0002;
  }
};

struct AnalyticsSettings {
  double checkSeconds = 0.2;              // how long the dependency check takes (worker thread)
  std::string checkStatus = "Available";  // the status the check reports when the disk is fine
  bool dummy = false;                     // drop everything
};

// The attribution the tracker hands out, as a tracker reports it.
struct AttributionRecord {
  std::string trackerToken, trackerName, network, campaign, adgroup, creative, clickLabel;
  std::string adid, costType, costCurrency, fbInstallReferrer;
  std::optional<double> costAmount;
};

struct TrackerSettings {
  std::optional<AttributionRecord> attribution;  // absent: never delivered
  double attributionDelaySeconds = 2.0;          // after the first session; negative: never
};

struct ReviewSettings {
  double requestSeconds = 0.5;
  std::string requestError = "NoError";  // a ReviewErrorCode name
  std::string launchError = "NoError";
  double dialogSeconds = 2.0;  // the dialog's life when no one can press it
};

struct VibrationSettings {
  bool controllers = true;                       // use game-controller rumble
  int defaultMilliseconds = 400;                 // the device's default vibration
  double lowStrength = 0.5, highStrength = 1.0;  // rumble motor strengths, [0, 1]
};

enum class ReachabilityOverride { Host, Online, Offline };

struct PlayableSettings {
  std::string installUrl;  // opened by the install request; empty: only logged
};

class Settings {
 public:
  // The snapshot in use (read from the config dir on first use).
  static std::shared_ptr<const Settings> Shared();
  static const Settings& Current() { return *Shared(); }
  // Re-reads <config>/settings.json (after Paths::SetConfig or an edit).
  static void Reload();
  // The file Reload reads.
  static std::string FilePath();

  // Parses `text` as the settings file `fileName` (used in messages). Never throws: problems
  // are logged and listed in problems().
  static Settings FromText(std::string_view text, const std::string& fileName);
  // A missing file is not an error: every key absent, every behaviour at its default.
  static Settings FromFile(const std::string& path);

  // Key set by the name the game registers it under ("AdKeysCpiTest").
  std::optional<AdKeyValues> adKeySet(std::string_view name) const;
  std::vector<std::string> adKeySetNames() const;
  // SDK keys by SDK ("adMediation").
  std::optional<std::string> sdkKey(std::string_view sdk) const;
  std::optional<std::string> tapCodePassword() const { return tapCode_; }

  const AdSettings& ads() const { return ads_; }
  const AnalyticsSettings& analytics() const { return analytics_; }
  const TrackerSettings& tracker() const { return tracker_; }
  const ReviewSettings& review() const { return review_; }
  const VibrationSettings& vibration() const { return vibration_; }
  const PlayableSettings& playable() const { return playable_; }
  ReachabilityOverride reachability() const { return reachability_; }
  // "network.noConnectionToleranceSeconds": a developer's switch for the offline notice, which
  // the shipped game never starts; absent means the notice stays off.
  std::optional<int> noConnectionToleranceSeconds() const { return noConnectionTolerance_; }
  // "debug.reloadLevelOnChange": a level designer's switch; the game restarts the level it is
  // playing when that level's file changes on disk. Off when absent.
  bool reloadLevelOnChange() const { return reloadLevelOnChange_; }
  // "debug.kumite": a developer's switch that puts the kumite A/B test on its case "On" (special
  // stages after some interstitials, falling figures, death zones); the shipped draw offers only
  // "Off". Off when absent.
  bool kumite() const { return kumite_; }

  // Secrets.
  bool IsSecret(std::string_view value) const;
  std::optional<std::string> SecretName(std::string_view value) const;
  std::string Scrub(std::string_view text) const;

  bool loadedFromFile() const { return fromFile_; }
  const std::string& fileName() const { return fileName_; }
  // Messages of the last parse (already logged).
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  void AddSecret(const std::string& name, const std::optional<std::string>& value);
  std::map<std::string, AdKeyValues, std::less<>> keySets_;
  std::map<std::string, std::string, std::less<>> sdkKeys_;
  std::optional<std::string> tapCode_;
  AdSettings ads_;
  AnalyticsSettings analytics_;
  TrackerSettings tracker_;
  ReviewSettings review_;
  VibrationSettings vibration_;
  PlayableSettings playable_;
  ReachabilityOverride reachability_ = ReachabilityOverride::Host;
  std::optional<int> noConnectionTolerance_;
  bool reloadLevelOnChange_ = false;
  bool kumite_ = false;
  // (value, setting name), longest value first so a secret inside another is scrubbed last.
  std::vector<std::pair<std::string, std::string>> secrets_;
  bool fromFile_ = false;
  std::string fileName_;
  std::vector<std::string> problems_;
};

}  // namespace sdk
