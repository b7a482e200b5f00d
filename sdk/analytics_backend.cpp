/*
 * Validates events and user properties, turns each accepted call into one JSON record, and decides
 * whether that record is written, held or dropped. LogEvent and SetUserProperty build the records
 * and hand them to Submit, which goes by the outcome of the last finished dependency check. A
 * check starts in CheckDependenciesAsync, probes the file in Worker on its own thread, returns to
 * the main thread through FinishWhenDue and ends in Finish, which settles the held records. The
 * mutex guards stopping_; the held queue and the status flags are touched outside it and belong to
 * the main thread.
 */
#include "sdk/analytics_backend.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>

#include "engine/core/paths.h"
#include "sdk/internal/support.h"

namespace sdk {

namespace {
constexpr size_t kMaxEventName = 40;
constexpr size_t kMaxParamName = 40;
constexpr size_t kMaxParams = 25;
constexpr size_t kMaxStringValue = 100;
constexpr size_t kMaxPropertyName = 24;
constexpr size_t kMaxPropertyValue = 36;
// Bounds the queue while no check has succeeded: Submit discards the oldest record at the limit,
// so the 1001st held record pushes out the first.
constexpr size_t kMaxHeld = 1000;

// Read in both directions, so a new status needs a row here; without one it prints as Other and
// cannot be chosen in settings.
constexpr std::pair<DependencyStatus, std::string_view> kStatusNames[] = {
    {DependencyStatus::Available, "Available"}, {DependencyStatus::Missing, "Missing"},
    {DependencyStatus::Disabled, "Disabled"},   {DependencyStatus::Outdated, "Outdated"},
    {DependencyStatus::Updating, "Updating"},   {DependencyStatus::PermissionDenied, "PermissionDenied"},
    {DependencyStatus::Other, "Other"},
};
}  // namespace

std::string_view ToString(DependencyStatus s) {
  for (auto& [v, n] : kStatusNames)
    if (v == s) return n;
  return "Other";
}

std::optional<DependencyStatus> DependencyStatusFromString(std::string_view s) {
  for (auto& [v, n] : kStatusNames)
    if (n == s) return v;
  return std::nullopt;
}

// The implicit members of a JSON value are flagged as throwing by the checker, but they do not.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct AnalyticsBackend::Record {
  // Keys keep their insertion order, so each line of the file begins with ts, run and kind.
  nlohmann::ordered_json json;
};

AnalyticsBackend::AnalyticsBackend(engine::World& world)
    : world_(world),
      settings_(Settings::Shared()),
      log_(std::make_unique<detail::SdkLog>("analytics", settings_)),
      file_(std::make_unique<detail::JsonLines>(engine::Paths::Join(engine::Paths::data(), "analytics.jsonl"),
                                                settings_, "analytics")) {
  if (settings_->analytics().dummy) {
    collectionEnabled_ = false;
    log_->Info("dummy mode (settings): every event and property is dropped");
  }
}

// The join has to finish before the members go away, because Worker uses mutex_ and world_, and
// destroying a joinable std::thread terminates the process. The lock is released before joining,
// since Worker takes it too.
AnalyticsBackend::~AnalyticsBackend() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  if (dueHook_) world_.RemoveHook(dueHook_);
}

std::string AnalyticsBackend::filePath() const { return file_->path(); }
int64_t AnalyticsBackend::recordsWritten() const { return file_->lines(); }

std::shared_ptr<DependencyCheck> AnalyticsBackend::CheckDependenciesAsync(
    std::function<void(DependencyStatus)> onDone) {
  if (check_ && !check_->isDone()) {
    if (onDone) check_->callbacks_.push_back(std::move(onDone));
    return check_;
  }
  // Assigning a new thread to a joinable std::thread would terminate the process.
  if (worker_.joinable()) worker_.join();  // the previous check has posted its result already
  check_ = std::make_shared<DependencyCheck>();
  if (onDone) check_->callbacks_.push_back(std::move(onDone));
  checkStartedAt_ = world_.unscaledTime();
  checkSeconds_ = settings_->analytics().checkSeconds;
  // Path and status are passed by value, so the worker reads no state that the main thread shares.
  worker_ = std::thread(&AnalyticsBackend::Worker, this, file_->path(), settings_->analytics().checkStatus);
  return check_;
}

void AnalyticsBackend::Worker(std::string path, std::string configuredStatus) {
  auto start = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
  }
  // What the check really depends on here: a data folder that takes appended records.
  DependencyStatus status;
  auto slash = path.rfind('/');
  bool dirOk = slash == std::string::npos || engine::Paths::EnsureDir(path.substr(0, slash));
  // Append mode creates a missing file and leaves existing records untouched.
  std::FILE* f = dirOk ? std::fopen(path.c_str(), "ab") : nullptr;
  if (!f) {
    status = DependencyStatus::PermissionDenied;
  } else {
    std::fclose(f);
    auto configured = DependencyStatusFromString(configuredStatus);
    status = configured ? *configured : DependencyStatus::Other;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bool unknownStatus = f && !DependencyStatusFromString(configuredStatus);
  // Held across the Post: the destructor sets stopping_ under the same mutex, so it either comes
  // first and nothing is posted, or waits until the post is made.
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return;
  world_.Post([this, status, seconds, unknownStatus, configuredStatus] {
    if (unknownStatus)
      log_->Warning("settings analytics.checkStatus \"" + configuredStatus +
                    "\" is not a status; the check reports Other");
    FinishWhenDue(status, seconds);
  });
}

void AnalyticsBackend::FinishWhenDue(DependencyStatus status, double seconds) {
  // The small tolerance keeps rounding from costing an extra frame. With a start at 10.0 and
  // checkSeconds_ of 0.5, the check is due in the first frame at 10.5 or later.
  auto due = [this] { return world_.unscaledTime() - checkStartedAt_ + 1e-9 >= checkSeconds_; };
  if (due()) {
    // Reports the longer of the two times: a probe of 0.01 s with checkSeconds_ of 2 is logged as
    // 2.00 s.
    Finish(status, std::max(seconds, checkSeconds_));
    return;
  }
  dueHook_ = world_.AddHook(engine::Phase::Input, 1001, [this, status, seconds, due] {
    if (!due()) return;
    world_.RemoveHook(dueHook_);
    // Zero tells the destructor that there is no hook left to remove.
    dueHook_ = 0;
    Finish(status, std::max(seconds, checkSeconds_));
  });
}

void AnalyticsBackend::Finish(DependencyStatus status, double seconds) {
  available_ = status == DependencyStatus::Available;
  failed_ = !available_;
  log_->Info(fmt::format("dependency check: {} after {:.2f} s", ToString(status), seconds));
  if (available_) {
    // Held records are written before the callbacks run, so an event logged from a callback lands
    // after them in the file.
    auto held = std::move(held_);
    held_.clear();
    for (auto& r : held) Write(*r);
  } else {
    if (!held_.empty())
      log_->Warning(fmt::format("{} held records dropped: the back end is not available", held_.size()));
    dropped_ += static_cast<int64_t>(held_.size());
    held_.clear();
  }
  // A callback may start another check, which replaces check_; the local pointer keeps this one
  // alive. done_ is set before the callbacks so that such a call starts a new check instead of
  // joining this one.
  auto check = check_;
  check->status_ = status;
  check->done_ = true;
  auto callbacks = std::move(check->callbacks_);
  check->callbacks_.clear();
  for (auto& cb : callbacks) cb(status);
}

void AnalyticsBackend::SetCollectionEnabled(bool enabled) {
  if (settings_->analytics().dummy && enabled) {
    log_->Info("collection stays off: dummy mode is set in settings");
    return;
  }
  collectionEnabled_ = enabled;
}

// failed_ is changed only by Finish, so after a failed check records go on being dropped while a
// repeat check runs, until that one ends Available.
void AnalyticsBackend::Submit(Record r) {
  if (!collectionEnabled_ || failed_) {
    ++dropped_;
    return;
  }
  if (!available_) {
    if (held_.size() >= kMaxHeld) {
      held_.pop_front();
      ++dropped_;
    }
    held_.push_back(std::make_shared<Record>(std::move(r)));
    return;
  }
  Write(r);
}

void AnalyticsBackend::Write(const Record& r) {
  if (!file_->Append(r.json)) ++dropped_;
}

void AnalyticsBackend::LogEvent(std::string_view name) { LogEvent(name, {}); }

void AnalyticsBackend::LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters) {
  if (!detail::IsIdentifier(name, kMaxEventName)) {
    log_->Warning("event dropped: its name \"" + std::string(name) + "\" is not a valid event name");
    ++dropped_;
    return;
  }
  // Starts as an object so that an event without parameters is written with {} and not null.
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  size_t count = 0;
  for (auto& p : parameters) {
    if (!detail::IsIdentifier(p.name(), kMaxParamName)) {
      log_->Warning("event " + std::string(name) + ": parameter \"" + p.name() + "\" dropped: not a valid name");
      continue;
    }
    if (count == kMaxParams) {
      log_->Warning(fmt::format("event {}: parameters past the {}th dropped", name, kMaxParams));
      break;
    }
    // Counts accepted parameters: one with an invalid name uses up no place, but a repeated name
    // does, even though it adds no key.
    ++count;
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::string>) {
            bool cut = false;
            params[p.name()] = detail::CutUtf8(v, kMaxStringValue, &cut);
            if (cut) log_->Warning("event " + std::string(name) + ": parameter " + p.name() + " cut to 100 characters");
          } else if constexpr (std::is_same_v<V, double>) {
            params[p.name()] = v;
          } else {
            params[p.name()] = static_cast<int64_t>(v);
          }
        },
        p.value());
  }
  Record r;
  // The time stamp is taken here, before Submit, so a held record keeps the time of its call, not
  // of its writing.
  r.json = {{"ts", detail::UtcStamp()},
            {"run", detail::RunId()},
            {"kind", "event"},
            {"name", std::string(name)},
            {"params", std::move(params)}};
  Submit(std::move(r));
}

void AnalyticsBackend::SetUserProperty(std::string_view name, std::string_view value) {
  if (!detail::IsIdentifier(name, kMaxPropertyName)) {
    log_->Warning("user property dropped: \"" + std::string(name) + "\" is not a valid property name");
    ++dropped_;
    return;
  }
  bool cut = false;
  std::string v = detail::CutUtf8(value, kMaxPropertyValue, &cut);
  if (cut) log_->Warning("user property " + std::string(name) + " cut to 36 characters");
  Record r;
  r.json = {{"ts", detail::UtcStamp()},
            {"run", detail::RunId()},
            {"kind", "user_property"},
            {"name", std::string(name)},
            {"value", std::move(v)}};
  Submit(std::move(r));
}

}  // namespace sdk
