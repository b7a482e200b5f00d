// Stand-in of an app-analytics back end SDK: an asynchronous dependency check, events with
// typed parameters, user properties.
//
// Decisions:
// - Records go to <data dir>/analytics.jsonl, one JSON object per line, flushed per line:
//   {"ts", "run", "kind": "event", "name", "params": {name: value}} and
//   {"ts", "run", "kind": "user_property", "name", "value"}. Parameter types stay visible:
//   strings are JSON strings, doubles always carry a decimal point (2.0), integers never do.
// - The dependency check runs on a worker thread (it really opens the file for appending, then
//   reports the status configured in settings) and posts its completion to the main thread
//   with World::Post, so status changes and the completion callback happen in step 4 of a frame.
//   A second call while a check runs returns the same check. The destructor stops and joins
//   the worker; a check cut short posts nothing.
// - The configured check time ("analytics.checkSeconds") counts in the world's unscaled frame
//   time, not the wall clock: in a window they are the same, and a headless run (which runs
//   frames faster than real time) sees the back end become ready after the same frames every
//   time instead of never, when the run is shorter than the wall-clock delay.
// - Events and properties logged before the check ends are held (as the phone SDK does); an
//   Available result writes them in order, any other result drops them, and so does every
//   later call. Dummy mode (settings "analytics.dummy", or SetCollectionEnabled(false)) drops
//   everything.
// - Names follow the usual back-end rules (letters, digits, '_', starting with a letter; event
//   and parameter names up to 40 characters, user-property names up to 24); a call with an
//   invalid name is dropped with a warning. At most 25 parameters per event. String values are
//   cut to 100 characters (user properties to 36), counted in UTF-8 characters.
// - A parameter name given twice keeps its last value (the record is a JSON object).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/world.h"
#include "sdk/settings.h"

namespace sdk {

namespace detail {
class SdkLog;
class JsonLines;
}  // namespace detail

enum class DependencyStatus {
  Available,
  Missing,
  Disabled,
  Outdated,
  Updating,
  PermissionDenied,
  Other,
};
std::string_view ToString(DependencyStatus s);
std::optional<DependencyStatus> DependencyStatusFromString(std::string_view s);

// The back end's standard event and parameter names.
namespace analytics_names {
inline constexpr std::string_view kEventAppOpen = "app_open";
inline constexpr std::string_view kEventLevelStart = "level_start";
inline constexpr std::string_view kEventLevelEnd = "level_end";
inline constexpr std::string_view kParameterIndex = "index";
inline constexpr std::string_view kParameterLevelName = "level_name";
}  // namespace analytics_names

class AnalyticsParameter {
 public:
  using Value = std::variant<std::string, double, int64_t>;
  AnalyticsParameter(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {}
  AnalyticsParameter(std::string name, const char* value)
      : name_(std::move(name)), value_(std::string(value ? value : "")) {}
  AnalyticsParameter(std::string name, double value) : name_(std::move(name)), value_(value) {}
  AnalyticsParameter(std::string name, int64_t value) : name_(std::move(name)), value_(value) {}
  // Any other integer is an int64 parameter (bool is not a number here: it does not compile).
  template <class I,
            class = std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, int64_t>>>
  AnalyticsParameter(std::string name, I value) : name_(std::move(name)), value_(static_cast<int64_t>(value)) {}

  const std::string& name() const { return name_; }
  const Value& value() const { return value_; }

 private:
  std::string name_;
  Value value_;
};

// The dependency check: awaitable in routines (co_await check) and pollable.
class DependencyCheck final : public engine::AsyncOperation {
 public:
  bool isDone() const override { return done_; }
  // Valid once done.
  DependencyStatus status() const { return status_; }

 private:
  friend class AnalyticsBackend;
  bool done_ = false;
  DependencyStatus status_ = DependencyStatus::Other;
  std::vector<std::function<void(DependencyStatus)>> callbacks_;
};

// The "run" id of analytics.jsonl and tracker.jsonl is random per process unless a seed is given
// first: runs with the same seed (--seed) and input then write the same records.
void SeedRunId(int seed);

class AnalyticsBackend final : public engine::WorldService {
 public:
  explicit AnalyticsBackend(engine::World& world);
  ~AnalyticsBackend() override;

  // Starts the check on a worker thread; `onDone` runs on the main thread when it ends.
  std::shared_ptr<DependencyCheck> CheckDependenciesAsync(std::function<void(DependencyStatus)> onDone = {});
  // True once a check ended Available.
  bool available() const { return available_; }
  bool checkRunning() const { return check_ && !check_->isDone(); }

  void SetCollectionEnabled(bool enabled);
  bool collectionEnabled() const { return collectionEnabled_; }

  void LogEvent(std::string_view name);
  void LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters);
  void SetUserProperty(std::string_view name, std::string_view value);

  std::string filePath() const;
  int64_t recordsWritten() const;
  int64_t recordsDropped() const { return dropped_; }
  int64_t recordsHeld() const { return static_cast<int64_t>(held_.size()); }

 private:
  struct Record;
  void Submit(Record r);
  void Write(const Record& r);
  void Finish(DependencyStatus status, double seconds);
  void Worker(std::string path, std::string configuredStatus);
  // Finishes once checkSeconds of frame time have passed since the check began.
  void FinishWhenDue(DependencyStatus status, double seconds);

  engine::World& world_;
  std::shared_ptr<const Settings> settings_;
  std::unique_ptr<detail::SdkLog> log_;
  std::unique_ptr<detail::JsonLines> file_;
  std::shared_ptr<DependencyCheck> check_;
  bool available_ = false;
  bool failed_ = false;  // a check ended with another status: everything is dropped
  bool collectionEnabled_ = true;
  std::deque<std::shared_ptr<Record>> held_;
  int64_t dropped_ = 0;

  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  double checkStartedAt_ = 0;  // world unscaled time
  double checkSeconds_ = 0;
  int dueHook_ = 0;
};

}  // namespace sdk
