/*
 * Writes tracker records (start, session, events, ad revenue, attribution) to a JSON-lines file
 * and answers requests for the configured attribution. Start must come first; it enables tracking
 * if the app token is well formed, and sends the first session unless that is delayed until
 * EndFirstSessionDelay. Records pass through Emit, which keeps them in waiting_ until SendSession
 * has written the session line. SendSession also sets the time at which Tick, run every frame,
 * delivers the attribution to the file, the change callback and the pending requests.
 */
#include "sdk/attribution_tracker.h"

#include <fmt/format.h>

#include "engine/core/paths.h"
#include "sdk/internal/support.h"

namespace sdk {

namespace {

bool IsAppToken(std::string_view t) {
  if (t.size() != 12) return false;
  for (char c : t)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Looser than the app token: 1 to 64 letters of either case or digits.
bool IsEventToken(std::string_view t) {
  if (t.empty() || t.size() > 64) return false;
  for (char c : t)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::string_view EnvironmentName(TrackerEnvironment e) {
  return e == TrackerEnvironment::Production ? "production" : "sandbox";
}

nlohmann::ordered_json ToJson(const Attribution& a) {
  nlohmann::ordered_json j = {{"trackerToken", a.trackerToken}, {"trackerName", a.trackerName},
                              {"network", a.network},           {"campaign", a.campaign},
                              {"adgroup", a.adgroup},           {"creative", a.creative},
                              {"clickLabel", a.clickLabel},     {"adid", a.adid},
                              {"costType", a.costType}};
  // The key is written even without an amount, as null, so attribution records have the same set
  // of keys.
  if (a.costAmount)
    j["costAmount"] = *a.costAmount;
  else
    j["costAmount"] = nullptr;
  j["costCurrency"] = a.costCurrency;
  j["fbInstallReferrer"] = a.fbInstallReferrer;
  return j;
}

}  // namespace

AttributionTracker::AttributionTracker(engine::World& world)
    : world_(world),
      settings_(Settings::Shared()),
      log_(std::make_unique<detail::SdkLog>("tracker", settings_)),
      file_(std::make_unique<detail::JsonLines>(engine::Paths::Join(engine::Paths::data(), "tracker.jsonl"), settings_,
                                                "tracker")) {
  // The hook captures this, so the destructor has to remove it.
  hook_ = world_.AddHook(engine::Phase::Input, 1000, [this] { Tick(); });
}

AttributionTracker::~AttributionTracker() { world_.RemoveHook(hook_); }

std::string AttributionTracker::filePath() const { return file_->path(); }
int64_t AttributionTracker::recordsWritten() const { return file_->lines(); }

// These comparisons rely on the log levels being declared from most to least talkative. Error
// tests for Suppress alone, so it prints at every other level.
void AttributionTracker::Info(std::string_view t) const {
  if (config_.logLevel <= TrackerLogLevel::Info) log_->Info(t);
}
void AttributionTracker::Warn(std::string_view t) const {
  if (config_.logLevel <= TrackerLogLevel::Warn) log_->Warning(t);
}
void AttributionTracker::Error(std::string_view t) const {
  if (config_.logLevel != TrackerLogLevel::Suppress) log_->Error(t);
}

// Gives the name settings hold for a secret, or a fixed marker if there is none, so the app token,
// event tokens and ad unit ids are not written out themselves.
std::string AttributionTracker::TokenLabel(const std::string& value) const {
  if (auto name = settings_->SecretName(value)) return *name;
  return std::string(kRedacted);
}

void AttributionTracker::Start(TrackerConfig config) {
  if (started_) {
    Warn("Start called again; the tracker is already started");
    return;
  }
  // Set before the token is checked, so a Start with a bad token cannot be repeated: later calls
  // only warn.
  started_ = true;
  // Done before config is stored, so that the token error below is still logged when Suppress was
  // asked for without permission.
  if (config.logLevel == TrackerLogLevel::Suppress && !config.allowSuppressLogLevel)
    config.logLevel = TrackerLogLevel::Error;
  config_ = std::move(config);
  if (!IsAppToken(config_.appToken)) {
    Error("the app token is not a valid token (12 lower-case letters and digits); the tracker stays off");
    return;
  }
  enabled_ = true;
  delayed_ = config_.delayFirstSession;
  // Emitted ahead of SendSession, which makes the order in the file start, session, then whatever
  // waited.
  Emit({{"kind", "start"},
        {"appToken", TokenLabel(config_.appToken)},
        {"environment", EnvironmentName(config_.environment)},
        {"needsCost", config_.needsCost},
        {"firstSessionDelay", config_.delayFirstSession},
        {"consentWaitingSeconds", config_.attConsentWaitingSeconds}});
  Info(fmt::format("started ({}{})", EnvironmentName(config_.environment), delayed_ ? ", first session delayed" : ""));
  if (!delayed_) SendSession();
}

void AttributionTracker::EndFirstSessionDelay() {
  if (!enabled_) return;
  if (!delayed_) {
    Info("EndFirstSessionDelay: the first session is not delayed");
    return;
  }
  delayed_ = false;
  Info("first-session delay ended");
  SendSession();
}

void AttributionTracker::SendSession() {
  sessionSent_ = true;
  file_->Append({{"ts", detail::UtcStamp()}, {"run", detail::RunId()}, {"kind", "session"}});
  // Waiting records follow the session line in the order they were tracked.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& r : waiting) file_->Append(std::move(r));
  const auto& ts = settings_->tracker();
  // The delay counts from the session, not from Start: a session sent at 12 s with a delay of 3
  // makes the attribution due at 15 s. A negative delay, or no configured attribution, leaves the
  // due time unset, and pending requests then stay unanswered.
  if (ts.attribution && ts.attributionDelaySeconds >= 0)
    attributionDueAt_ = world_.unscaledTime() + ts.attributionDelaySeconds;
}

void AttributionTracker::Emit(nlohmann::ordered_json record) {
  // Stamped on entry, so a record that waits keeps its own time, which can be earlier than that of
  // the session line above it.
  nlohmann::ordered_json line = {{"ts", detail::UtcStamp()}, {"run", detail::RunId()}};
  for (auto it = record.begin(); it != record.end(); ++it) line[it.key()] = it.value();
  // "start" goes out at once; everything else waits for the first session.
  if (!sessionSent_ && line["kind"] != "start") {
    waiting_.push_back(std::move(line));
    return;
  }
  file_->Append(std::move(line));
}

void AttributionTracker::TrackEvent(const TrackerEvent& event) {
  if (!started_) {
    // Goes straight to log_ because no log level has been configured before Start.
    log_->Warning("TrackEvent before Start: dropped");
    return;
  }
  // Silent, since Start has already logged why the tracker is off.
  if (!enabled_) return;
  if (!IsEventToken(event.token)) {
    Error("TrackEvent: the event token is not a valid token; dropped");
    return;
  }
  nlohmann::ordered_json r = {{"kind", "event"}, {"token", TokenLabel(event.token)}};
  // The currency is recorded only together with a revenue.
  if (event.revenue) {
    r["revenue"] = *event.revenue;
    r["currency"] = event.currency;
  }
  if (!event.callbackParameters.empty()) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (auto& [k, v] : event.callbackParameters) p[k] = v;
    r["callbackParameters"] = std::move(p);
  }
  if (!event.partnerParameters.empty()) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (auto& [k, v] : event.partnerParameters) p[k] = v;
    r["partnerParameters"] = std::move(p);
  }
  Emit(std::move(r));
}

// An empty ad unit is written as empty text and skips TokenLabel, which would otherwise label it
// like an id. A missing source drops the whole record.
void AttributionTracker::TrackAdRevenue(const AdRevenue& revenue) {
  if (!started_) {
    log_->Warning("TrackAdRevenue before Start: dropped");
    return;
  }
  if (!enabled_) return;
  if (revenue.source.empty()) {
    Error("TrackAdRevenue: no revenue source; dropped");
    return;
  }
  Emit({{"kind", "ad_revenue"},
        {"source", revenue.source},
        {"amount", revenue.amount},
        {"currency", revenue.currency},
        {"network", revenue.network},
        {"adUnit", revenue.adUnit.empty() ? std::string() : TokenLabel(revenue.adUnit)},
        {"placement", revenue.placement}});
}

// The callback does not run inside this call: a known attribution is passed on at the next Tick,
// and otherwise the request waits for it to arrive.
void AttributionTracker::RequestAttribution(std::function<void(const Attribution&)> callback) {
  if (!callback) return;
  if (!enabled_) {
    Warn("RequestAttribution: the tracker is not running; no answer will come");
    return;
  }
  Info("attribution requested");
  if (attribution_)
    answerNextFrame_.push_back(std::move(callback));
  else
    pendingRequests_.push_back(std::move(callback));
}

void AttributionTracker::Tick() {
  if (!answerNextFrame_.empty()) {
    // Moved out first, so a callback that requests again is queued for the following Tick and does
    // not change the list being walked.
    auto answers = std::move(answerNextFrame_);
    answerNextFrame_.clear();
    for (auto& cb : answers) cb(*attribution_);
  }
  if (!attributionDueAt_ || world_.unscaledTime() + 1e-9 < *attributionDueAt_) return;
  // Cleared so that the attribution is delivered once.
  attributionDueAt_.reset();
  // The dereference holds because SendSession sets a due time only when settings contain an
  // attribution.
  const AttributionRecord& s = *settings_->tracker().attribution;
  // Filled by position, and nearly all members are strings, so a swapped pair would compile
  // unnoticed; keep to the member order of Attribution.
  Attribution a{s.trackerToken, s.trackerName, s.network,  s.campaign,     s.adgroup,           s.creative,
                s.clickLabel,   s.adid,        s.costType, s.costCurrency, s.fbInstallReferrer, s.costAmount};
  if (!config_.needsCost) {
    a.costType.clear();
    a.costCurrency.clear();
    a.costAmount.reset();
  }
  // Stored before any callback runs: a request made from inside one of the pending callbacks would
  // otherwise join pendingRequests_, which is not drained again.
  attribution_ = a;
  Emit({{"kind", "attribution"}, {"attribution", ToJson(a)}});
  Info("attribution received");
  if (config_.onAttributionChanged) config_.onAttributionChanged(a);
  auto pending = std::move(pendingRequests_);
  pendingRequests_.clear();
  for (auto& cb : pending) cb(a);
}

}  // namespace sdk
