// Stand-in of an attribution tracker SDK: start with an app token and options, a first-session
// delay, the attribution callback, token events and ad-revenue records.
//
// Decisions:
// - Records go to <data dir>/tracker.jsonl, one JSON object per line: "start", "session",
//   "event", "ad_revenue", "attribution". Tokens and ad unit ids are secrets: a record names
//   the setting that holds the value ("TrackerLevelStartEventToken", "InterstitialAdUnitId"),
//   or "<redacted>" for a value the settings do not know. Nothing else of a key is written.
// - The app token must look like one (12 lower-case letters and digits); otherwise Start
//   logs an error (without the value) and the tracker stays off. Event tokens must be 1 to 64
//   letters and digits. Calls before Start are dropped with a warning.
// - With the first-session delay on, the session and everything tracked meanwhile wait in
//   memory until EndFirstSessionDelay, then go out in order.
// - The attribution is the record in settings ("tracker.attribution"); it arrives
//   "tracker.attributionDelaySeconds" of unscaled world time after the first session, or never
//   (no record, or a negative delay). Without needsCost the cost fields are cleared, as a real
//   tracker sends them only when asked. Arrival calls onAttributionChanged and every pending
//   RequestAttribution callback; a request made after arrival is answered on the next frame.
//   Callbacks run on the main thread (the service's Input-phase hook).
// - The log level works as on a phone: Suppress is honoured only with allowSuppressLogLevel,
//   otherwise it reads as Error (errors still reach the log).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "sdk/settings.h"

namespace sdk {

namespace detail {
class SdkLog;
class JsonLines;
}  // namespace detail

enum class TrackerEnvironment { Sandbox, Production };
enum class TrackerLogLevel { Verbose, Debug, Info, Warn, Error, Suppress };

struct Attribution {
  std::string trackerToken, trackerName, network, campaign, adgroup, creative, clickLabel;
  std::string adid, costType, costCurrency, fbInstallReferrer;
  std::optional<double> costAmount;
};

struct TrackerConfig {
  std::string appToken;
  TrackerEnvironment environment = TrackerEnvironment::Sandbox;
  TrackerLogLevel logLevel = TrackerLogLevel::Info;
  bool allowSuppressLogLevel = false;
  bool needsCost = false;
  bool delayFirstSession = false;
  int attConsentWaitingSeconds = 0;
  std::function<void(const Attribution&)> onAttributionChanged;
};

struct TrackerEvent {
  std::string token;
  std::optional<double> revenue;
  std::string currency;
  std::vector<std::pair<std::string, std::string>> callbackParameters;
  std::vector<std::pair<std::string, std::string>> partnerParameters;
};

// Revenue sources the tracker knows.
namespace ad_revenue_sources {
inline constexpr std::string_view kMediation = "mediation_sdk";
}

struct AdRevenue {
  std::string source;
  double amount = 0;
  std::string currency = "USD";
  std::string network;
  std::string adUnit;
  std::string placement;
};

class AttributionTracker final : public engine::WorldService {
 public:
  explicit AttributionTracker(engine::World& world);
  ~AttributionTracker() override;

  // Once per run; a second call is ignored with a warning.
  void Start(TrackerConfig config);
  bool started() const { return started_; }
  bool firstSessionDelayed() const { return delayed_; }
  void EndFirstSessionDelay();

  void TrackEvent(const TrackerEvent& event);
  void TrackAdRevenue(const AdRevenue& revenue);
  // Answers with the attribution once there is one (main thread).
  void RequestAttribution(std::function<void(const Attribution&)> callback);
  const std::optional<Attribution>& attribution() const { return attribution_; }

  std::string filePath() const;
  int64_t recordsWritten() const;

 private:
  void Tick();
  void Emit(nlohmann::ordered_json record);
  void SendSession();
  std::string TokenLabel(const std::string& value) const;
  void Info(std::string_view t) const;
  void Warn(std::string_view t) const;
  void Error(std::string_view t) const;

  engine::World& world_;
  std::shared_ptr<const Settings> settings_;
  std::unique_ptr<detail::SdkLog> log_;
  std::unique_ptr<detail::JsonLines> file_;
  int hook_ = 0;
  TrackerConfig config_;
  bool started_ = false, enabled_ = false, delayed_ = false, sessionSent_ = false;
  std::vector<nlohmann::ordered_json> waiting_;
  std::optional<double> attributionDueAt_;
  std::optional<Attribution> attribution_;
  std::vector<std::function<void(const Attribution&)>> pendingRequests_;
  std::vector<std::function<void(const Attribution&)>> answerNextFrame_;
};

}  // namespace sdk
