/*
 * Queues gameplay, error and revenue events and passes them to an analytics SDK, and reports
 * sessions, level events, ad revenue and attribution to a separate tracker SDK. AddEvent and
 * SetUserProperty store their data and call TrySend, which keeps everything while the back end is
 * missing or initializing, sends it once ready, and discards events if initialization failed. The
 * back-end wrapper turns queued events into SDK calls and catches their exceptions. Tracker calls
 * bypass the queue, and their level and engagement events need the keys loaded by ManualStart.
 */
#include "game/services/analytics.h"

#include <fmt/format.h>

#include "engine/assets/archive.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace Corvel::HyperCasual {

// ---------------------------------------------------------------- parameters

std::string Analytics::CutToCharacters(std::string_view s, size_t maxChars) {
  // Counts code points, not bytes, so the cut never splits a UTF-8 sequence. With "aéb" and a
  // limit of 2, the bytes at 0 and 1 start characters, byte 2 continues the é, and byte 3 would
  // start a third, so the first three bytes, "aé", are returned.
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // A character starts at every byte that is not a UTF-8 continuation byte.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (chars == maxChars) return std::string(s.substr(0, i));
      ++chars;
    }
  }
  // Reached when the text has at most maxChars characters, including empty text.
  return std::string(s);
}

namespace {
// The string constructors of Param go through here, so an overlong value is shortened before it
// enters the queue.
std::string ParamText(std::string_view v) { return Analytics::CutToCharacters(v, Analytics::MAX_STRING_PARAM_LENGTH); }
}  // namespace

Analytics::Param::Param(Analytics::ParamType type, int64_t value)
    : Type(type), ValueType(Analytics::ValueType::Int), IntValue(value) {}
Analytics::Param::Param(Analytics::ParamType type, double value)
    : Type(type), ValueType(Analytics::ValueType::Float), FloatValue(value) {}
// The text is copied into the parameter, because the event may wait in the queue long after the
// caller's buffer is gone.
Analytics::Param::Param(Analytics::ParamType type, std::string_view value)
    : Type(type), ValueType(Analytics::ValueType::String), StringValue(ParamText(value)) {}
// A null pointer becomes empty text; building a string_view from null is undefined behaviour.
Analytics::Param::Param(Analytics::ParamType type, const char* value)
    : Param(type, std::string_view(value ? value : "")) {}
Analytics::Param::Param(std::string customName, int64_t value)
    : Type(Analytics::ParamType::Custom),
      ValueType(Analytics::ValueType::Int),
      CustomName(std::move(customName)),
      IntValue(value) {}
Analytics::Param::Param(std::string customName, double value)
    : Type(Analytics::ParamType::Custom),
      ValueType(Analytics::ValueType::Float),
      CustomName(std::move(customName)),
      FloatValue(value) {}
Analytics::Param::Param(std::string customName, std::string_view value)
    : Type(Analytics::ParamType::Custom),
      ValueType(Analytics::ValueType::String),
      CustomName(std::move(customName)),
      StringValue(ParamText(value)) {}
Analytics::Param::Param(std::string customName, const char* value)
    : Param(std::move(customName), std::string_view(value ? value : "")) {}
// A float goes through ShortFloat first instead of being widened directly to double, which would
// expose its binary rounding digits.
Analytics::Param::Param(std::string customName, float value)
    : Param(std::move(customName), engine::Archive::ShortFloat(value)) {}
Analytics::Param::Param(Analytics::ParamType type, float value) : Param(type, engine::Archive::ShortFloat(value)) {}

// ---------------------------------------------------------------- the front

Analytics::Analytics(engine::Ref<TrackerWrapper> tracker_) : tracker(std::move(tracker_)) {}

void Analytics::AddEvent(EventType eventType, const std::string& customEventName, std::vector<Param> parameters) {
  Event e;
  e.Type = eventType;
  // The name is kept for Custom events alone; for the other types SendEvent picks the SDK's own
  // name from the type.
  if (eventType == EventType::Custom) e.CustomName = customEventName;
  e.Parameters = std::move(parameters);
  eventQueue.push_back(std::move(e));
  TrySend();
}

// For the built-in types. A Custom event queued this way has no name, and SendEvent drops it.
void Analytics::AddEvent(EventType eventType, std::vector<Param> parameters) {
  Event e;
  e.Type = eventType;
  e.Parameters = std::move(parameters);
  eventQueue.push_back(std::move(e));
  TrySend();
}

void Analytics::AddEvent(const std::string& customEventName, std::vector<Param> parameters) {
  AddEvent(EventType::Custom, customEventName, std::move(parameters));
}

// The message is cut to the string parameter limit like any other text.
void Analytics::AddErrorEvent(const std::string& message) { AddEvent("qz_error", {Param("arg", message)}); }

// Reports one payment along two routes: the queued event carries the game's placement, while the
// tracker gets the SDK's placement, network and ad unit at once. Without a tracker only the event
// is recorded.
void Analytics::AddRevenueEvent(const std::string& userPlacement, double revenue, const std::string& networkName,
                                const std::string& adUnitId, const std::string& sdkPlacement) {
  AddEvent("qz_revenue", {Param("placement", userPlacement), Param("revenue", revenue)});
  if (tracker) tracker->SendAdRevenueEvent(revenue, networkName, adUnitId, sdkPlacement);
}

void Analytics::SetUserProperty(std::vector<std::pair<std::string, std::string>> properties) {
  // Replaces the whole set instead of merging, so if two calls come before the first send, only
  // the pairs of the second go out.
  userProperty = UserProperty{std::move(properties)};
  TrySend();
}

// Sends nothing by itself; events already queued leave at the next TrySend.
void Analytics::SetAnalyticsBackend(std::shared_ptr<AnalyticsBackendWrapper> backend) {
  analyticsBackend = std::move(backend);
}

// Call only with a back end and a property set present, as TrySend checks. The flag is set even
// when the back end is not ready, which matches how events are discarded in that state.
void Analytics::SendUserProperty() {
  if (analyticsBackend->Ready()) analyticsBackend->SendUserProperty(*userProperty);
  userPropertySent = true;
}

void Analytics::TrySend() {
  // While initialization is pending, events stay queued in order. Nothing here waits for it to
  // end: a later call to TrySend finds the flag cleared and drains the queue.
  if (!analyticsBackend || analyticsBackend->Initializing()) return;
  // Properties go before the queue, so they are already set when the waiting events are logged.
  if (!userPropertySent && userProperty) SendUserProperty();
  // A send may log, and a logged exception queues a new event: take events one by one.
  while (!eventQueue.empty()) {
    Event e = std::move(eventQueue.front());
    // The event must leave the queue before it is sent, since a nested AddEvent runs this loop
    // again. With A and B queued and A's send adding E, the nested loop sends B and E, and the
    // outer one then finds the queue empty; were A still at the front, it would be sent twice.
    eventQueue.pop_front();
    if (analyticsBackend->Ready()) analyticsBackend->SendEvent(e);
  }
}

// ---------------------------------------------------------------- back end

AnalyticsBackendWrapper::AnalyticsBackendWrapper(bool isDummy) {
  // A dummy never looks up the SDK or starts the dependency check.
  if (isDummy) return;
  // Set before the check starts, so that a callback arriving during the call can still clear it.
  state_->Initializing = true;
  try {
    engine::World* world = engine::World::Current();
    if (!world) throw std::runtime_error("no world to run the analytics back end in");
    backend_ = &world->Service<sdk::AnalyticsBackend>();
    // The callback holds only a weak pointer to the state, so it does nothing if the wrapper has
    // been destroyed before the check ends.
    std::weak_ptr<State> weak = state_;
    backend_->CheckDependenciesAsync([weak](sdk::DependencyStatus status) {
      auto state = weak.lock();
      if (!state) return;
      engine::Log::Info(fmt::format("AnalyticsBackendWrapper: dependency check ended {:.2f} s after start-up: {}",
                                    engine::Time::realtimeSinceStartup, sdk::ToString(status)));
      // Cleared for every result. When the status is not Available, Ready is left unset and
      // TrySend empties the queue without sending, so it cannot grow without end.
      state->Initializing = false;
      if (status != sdk::DependencyStatus::Available) {
        engine::Log::Error(
            fmt::format("AnalyticsBackendWrapper: the back end is not available ({})", sdk::ToString(status)));
        return;
      }
      state->Ready = true;
    });
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
    // Without this, a failed start would look like one still in progress and events would be held
    // forever.
    state_->Initializing = false;
  }
}

// Maps a parameter to the SDK's form. An empty result makes SendEvent leave out that one parameter
// and still log the event.
std::optional<sdk::AnalyticsParameter> AnalyticsBackendWrapper::CreateBackendParameter(const Analytics::Param& src) {
  std::string name;
  switch (src.Type) {
    case Analytics::ParamType::Custom:
      name = src.CustomName;
      break;
    case Analytics::ParamType::Index:
      name = sdk::analytics_names::kParameterIndex;
      break;
    case Analytics::ParamType::LevelName:
      name = sdk::analytics_names::kParameterLevelName;
      break;
    default:
      return std::nullopt;
  }
  if (name.empty()) return std::nullopt;
  switch (src.ValueType) {
    case Analytics::ValueType::String:
      return sdk::AnalyticsParameter(name, src.StringValue);
    case Analytics::ValueType::Float:
      return sdk::AnalyticsParameter(name, src.FloatValue);
    case Analytics::ValueType::Int:
      return sdk::AnalyticsParameter(name, src.IntValue);
  }
  return std::nullopt;
}

void AnalyticsBackendWrapper::SendEvent(const Analytics::Event& data) {
  if (!backend_) return;
  // The try covers both conversion and logging, so a throwing event is lost alone and TrySend goes
  // on with the next.
  try {
    std::string name;
    switch (data.Type) {
      case Analytics::EventType::AppOpen:
        name = sdk::analytics_names::kEventAppOpen;
        break;
      case Analytics::EventType::LevelStart:
        name = sdk::analytics_names::kEventLevelStart;
        break;
      case Analytics::EventType::LevelEnd:
        name = sdk::analytics_names::kEventLevelEnd;
        break;
      case Analytics::EventType::Custom:
        if (data.CustomName) name = *data.CustomName;
        break;
    }
    // Catches a Custom event with a missing or empty name, and a type outside the cases above.
    if (name.empty()) return;
    if (data.Parameters.empty()) {
      backend_->LogEvent(name);
      return;
    }
    std::vector<sdk::AnalyticsParameter> parameters;
    parameters.reserve(data.Parameters.size());
    for (const auto& p : data.Parameters)
      if (auto bp = CreateBackendParameter(p)) parameters.push_back(std::move(*bp));
    backend_->LogEvent(name, parameters);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

void AnalyticsBackendWrapper::SendUserProperty(const Analytics::UserProperty& data) {
  if (!backend_) return;
  for (const auto& [key, value] : data.Pairs) {
    // The try sits inside the loop, so one rejected pair does not stop the ones after it.
    try {
      backend_->SetUserProperty(key, value);
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    }
  }
}

// ---------------------------------------------------------------- tracker

std::string AttributionInfo::ToString() const {
  std::string s = "[AttributeionInfo]\n";
  auto line = [&s](const char* field, const std::string& value) { s += fmt::format("\t{}: {}\n", field, value); };
  line("AdId", AdId);
  line("Network", Network);
  line("AdGroup", AdGroup);
  line("Campaign", Campaign);
  line("Creative", Creative);
  line("ClickLabel", ClickLabel);
  line("TrackerName", TrackerName);
  line("TrackerToken", TrackerToken);
  line("CostType", CostType);
  // A missing amount prints the same as a cost of zero.
  line("CostAmount", fmt::format("{}", CostAmount.value_or(0.0)));
  line("CostCurrency", CostCurrency);
  line("FbInstallReferrer", FbInstallReferrer);
  return s;
}

// Looked up on each call and null while the component has no world, so callers must test the
// result.
sdk::AttributionTracker* TrackerWrapper::Tracker() const {
  engine::World* w = world();
  return w ? &w->Service<sdk::AttributionTracker>() : nullptr;
}

void TrackerWrapper::ManualStart() {
  // Loaded before the tracker is looked up; the level and engagement methods do nothing until the
  // keys exist.
  adKeys = Corvel::AdKeys::Instantiate();
  sdk::AttributionTracker* tracker = Tracker();
  if (!tracker) return;
  sdk::TrackerConfig config;
  config.appToken = adKeys->TrackerAppToken().value_or("");
  config.environment = sdk::TrackerEnvironment::Production;
  config.allowSuppressLogLevel = true;
  config.needsCost = true;
  // Holds the first session back until OnAdSdkInitialized calls EndFirstSessionDelay.
  config.delayFirstSession = true;
  config.attConsentWaitingSeconds = 60;
  // The handle is tested inside the callback, so an attribution arriving after this component is
  // destroyed is ignored.
  engine::Ref<TrackerWrapper> self(this);
  config.onAttributionChanged = [self](const sdk::Attribution& a) {
    if (self) self->OnAttributionChanged(a);
  };
  tracker->Start(std::move(config));
  SendEvent(adKeys->TrackerSessionStartEventToken());
}

void TrackerWrapper::SendEvent(const std::optional<std::string>& token) {
  // A key set without a token for an event switches that event off.
  if (!token || token->empty()) return;
  sdk::TrackerEvent ev;
  ev.token = *token;
  SendEvent(ev);
}

void TrackerWrapper::SendEvent(const sdk::TrackerEvent& ev) {
  if (sdk::AttributionTracker* tracker = Tracker()) tracker->TrackEvent(ev);
}

void TrackerWrapper::CheckNewAttStatus() {
  sdk::AttributionTracker* tracker = Tracker();
  if (!tracker) return;
  engine::Ref<TrackerWrapper> self(this);
  // The answer goes to the same handler as the change callback, so both update the stored
  // attribution alike.
  tracker->RequestAttribution([self](const sdk::Attribution& a) {
    if (self) self->OnAttributionChanged(a);
  });
  engine::Log::Info("TrackerWrapper.CheckNewAttStatus: the attribution was requested");
}

void TrackerWrapper::OnAdSdkInitialized() {
  // The delay ends first, then the attribution is requested.
  if (sdk::AttributionTracker* tracker = Tracker()) tracker->EndFirstSessionDelay();
  CheckNewAttStatus();
}

void TrackerWrapper::SendAdRevenueEvent(double revenue, const std::string& networkName, const std::string& adUnitId,
                                        const std::string& placement) {
  sdk::AttributionTracker* tracker = Tracker();
  if (!tracker) return;
  sdk::AdRevenue r;
  r.source = sdk::ad_revenue_sources::kMediation;
  r.amount = revenue;
  // The amount is passed on unconverted, so callers must give revenue in US dollars.
  r.currency = "USD";
  r.network = networkName;
  r.adUnit = adUnitId;
  r.placement = placement;
  tracker->TrackAdRevenue(r);
}

void TrackerWrapper::OnUpdateEngagement() {
  if (adKeys) SendEvent(adKeys->TrackerEngagementEventToken());
}

void TrackerWrapper::OnLevelStart() {
  if (adKeys) SendEvent(adKeys->TrackerLevelStartEventToken());
}

void TrackerWrapper::OnLevelEnd(bool justLooped) {
  if (!adKeys) return;
  SendEvent(adKeys->TrackerLevelEndEventToken());
  // A level end that also completes a loop sends two events, the level end first.
  if (justLooped) SendEvent(adKeys->TrackerLevelLoopEventToken());
}

// Builds a fresh record each time, so no value from an earlier attribution survives in the stored
// one.
void TrackerWrapper::OnAttributionChanged(const sdk::Attribution& a) {
  AttributionInfo info;
  info.Network = a.network;
  info.AdGroup = a.adgroup;
  info.Campaign = a.campaign;
  info.Creative = a.creative;
  info.ClickLabel = a.clickLabel;
  info.TrackerName = a.trackerName;
  info.TrackerToken = a.trackerToken;
  info.CostType = a.costType;
  info.CostAmount = a.costAmount;
  info.CostCurrency = a.costCurrency;
  info.FbInstallReferrer = a.fbInstallReferrer;
  attribution_ = info;
  engine::Log::Info(info.ToString());
}

}  // namespace Corvel::HyperCasual
