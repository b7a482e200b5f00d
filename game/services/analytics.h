// Analytics of the service layer: one front (Analytics) that every producer queues events on,
// the app-analytics back end behind it (AnalyticsBackendWrapper), and the attribution tracker
// (TrackerWrapper, a component of the CPI test kit) with its install attribution, token events
// and ad revenue.
//
// Decisions:
// - String parameters are cut to their first 99 characters counted in UTF-8 code points, never
//   in bytes, so Japanese text is never split inside a character.
// - An event's parameter list "null" and "empty" behave the same (the event goes out without
//   parameters), so one std::vector serves both.
// - The back end's dependency check finishes on the main thread (the SDK posts it); the wrapper
//   keeps its Initializing / Ready state in a block the completion holds weakly, so a wrapper
//   dropped while the check runs is simply not told.
// - A back-end parameter that cannot be made (unknown type, no name) is left out of the event
//   rather than sent as a hole.
// - Tracker callbacks hold the wrapper by a weak handle: a tracker answering after the kit is
//   gone changes nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "game/services/ad_keys.h"
#include "sdk/analytics_backend.h"
#include "sdk/attribution_tracker.h"

namespace Corvel::HyperCasual {

class TrackerWrapper;
class AnalyticsBackendWrapper;

class Analytics {
 public:
  enum class EventType { AppOpen = 0, LevelStart = 1, LevelEnd = 2, Custom = 3 };
  enum class ParamType { LevelName = 0, Index = 1, Custom = 2 };
  enum class ValueType { Int = 0, Float = 1, String = 2 };

  // Longest string parameter, in characters.
  static constexpr size_t MAX_STRING_PARAM_LENGTH = 99;
  // The first `maxChars` UTF-8 characters of `s`.
  static std::string CutToCharacters(std::string_view s, size_t maxChars);

  struct Param {
    Analytics::ParamType Type = Analytics::ParamType::Custom;
    Analytics::ValueType ValueType = Analytics::ValueType::Int;
    std::string CustomName;
    int64_t IntValue = 0;
    double FloatValue = 0;
    std::string StringValue;

    Param(Analytics::ParamType type, int64_t value);
    Param(Analytics::ParamType type, double value);
    Param(Analytics::ParamType type, std::string_view value);
    Param(Analytics::ParamType type, const char* value);
    Param(std::string customName, int64_t value);
    Param(std::string customName, double value);
    Param(std::string customName, std::string_view value);
    Param(std::string customName, const std::string& value) : Param(std::move(customName), std::string_view(value)) {}
    Param(std::string customName, const char* value);
    // Any other integer is a 64-bit one; floats are doubles.
    template <class I, class = std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                                                !std::is_same_v<I, int64_t>>>
    Param(std::string customName, I value) : Param(std::move(customName), static_cast<int64_t>(value)) {}
    template <class I, class = std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                                                !std::is_same_v<I, int64_t>>>
    Param(Analytics::ParamType type, I value) : Param(type, static_cast<int64_t>(value)) {}
    // A single-precision value is sent as the double that prints shortest (0.6666667, not
    // 0.6666666865348816), so the files read as the value the game held.
    Param(std::string customName, float value);
    Param(Analytics::ParamType type, float value);
  };

  struct Event {
    Analytics::EventType Type = Analytics::EventType::Custom;
    std::optional<std::string> CustomName;  // only for Custom
    std::vector<Param> Parameters;
  };

  struct UserProperty {
    std::vector<std::pair<std::string, std::string>> Pairs;
  };

  explicit Analytics(engine::Ref<TrackerWrapper> tracker);

  void AddEvent(EventType eventType, const std::string& customEventName, std::vector<Param> parameters);
  void AddEvent(EventType eventType, std::vector<Param> parameters);
  void AddEvent(const std::string& customEventName, std::vector<Param> parameters = {});
  void AddErrorEvent(const std::string& message);
  void AddRevenueEvent(const std::string& userPlacement, double revenue, const std::string& networkName,
                       const std::string& adUnitId, const std::string& sdkPlacement);
  void SetUserProperty(std::vector<std::pair<std::string, std::string>> properties);
  void SetAnalyticsBackend(std::shared_ptr<AnalyticsBackendWrapper> backend);
  void ManualUpdate() { TrySend(); }
  void TrySend();

  std::deque<Event> eventQueue;
  std::optional<UserProperty> userProperty;
  bool userPropertySent = false;
  engine::Ref<TrackerWrapper> tracker;
  std::shared_ptr<AnalyticsBackendWrapper> analyticsBackend;

 private:
  void SendUserProperty();
};

// The app-analytics back end (the SDK stand-in of the current world).
class AnalyticsBackendWrapper {
 public:
  explicit AnalyticsBackendWrapper(bool isDummy);

  bool Initializing() const { return state_->Initializing; }
  bool Ready() const { return state_->Ready; }

  void SendEvent(const Analytics::Event& data);
  void SendUserProperty(const Analytics::UserProperty& data);
  static std::optional<sdk::AnalyticsParameter> CreateBackendParameter(const Analytics::Param& src);

 private:
  struct State {
    bool Initializing = false;
    bool Ready = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  sdk::AnalyticsBackend* backend_ = nullptr;
};

struct AttributionInfo {
  std::string AdId;
  std::string Network;
  std::string AdGroup;
  std::string Campaign;
  std::string Creative;
  std::string ClickLabel;
  std::string TrackerName;
  std::string TrackerToken;
  std::string CostType;
  std::optional<double> CostAmount;
  std::string CostCurrency;
  std::string FbInstallReferrer;

  // "[AttributeionInfo]\n" and one "\t<field>: <value>\n" line per field, in field order.
  std::string ToString() const;
};

// The attribution tracker, owned by the CPI test kit.
class TrackerWrapper : public engine::Behaviour {
 public:
  std::shared_ptr<Corvel::AdKeys> adKeys;

  const std::optional<AttributionInfo>& Attribution() const { return attribution_; }

  // Once, from the kit's EnsureStarted.
  void ManualStart();
  // Tracks an event with this token; a null or empty token sends nothing.
  void SendEvent(const std::optional<std::string>& token);
  void SendEvent(const sdk::TrackerEvent& ev);
  void CheckNewAttStatus();
  void OnAdSdkInitialized();
  void SendAdRevenueEvent(double revenue, const std::string& networkName, const std::string& adUnitId,
                          const std::string& placement);
  void OnUpdateEngagement();
  void OnLevelStart();
  void OnLevelEnd(bool justLooped);
  void OnAttributionChanged(const sdk::Attribution& attribution);

  const char* TypeName() const override { return "TrackerWrapper"; }

 private:
  sdk::AttributionTracker* Tracker() const;
  std::optional<AttributionInfo> attribution_;
};

// Browser builds carry no tracker: the same level hooks, doing nothing.
class BrowserAnalyticsWrapper {
 public:
  void OnLevelStart() {}
  void OnLevelEnd() {}
  void OnLevelLoop() {}
  void OnUpdateEngagament() {}
};

}  // namespace Corvel::HyperCasual
