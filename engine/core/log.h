// Logging on spdlog: console (stderr) and a log file in the data dir.
//
// Decisions:
// - Messages are kept verbatim (rich-text tags such as <color=red> included); sinks do not parse.
// - Subscribers receive (text, stack trace or "", kind) on the main thread. A message logged on
//   another thread is queued and delivered at the next World::Post drain via FlushPending().
// - A subscriber may log itself; that nested message reaches sinks and later subscribers' queue
//   but not the subscriber chain again (no recursion).
// - Exceptions carry a stack trace (execinfo backtrace, one frame per line) unless given one.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogKind { Info, Warning, Error, Exception };

class Log {
 public:
  using Listener = std::function<void(const std::string& text, const std::string& stack, LogKind)>;

  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Exception(std::string_view text, std::string_view stack = {});
  static void Exception(const std::exception& e);
  template <class... A>
  static void Infof(fmt::format_string<A...> f, A&&... a) {
    Info(fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void Warningf(fmt::format_string<A...> f, A&&... a) {
    Warning(fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void Errorf(fmt::format_string<A...> f, A&&... a) {
    Error(fmt::format(f, std::forward<A>(a)...));
  }

  // Returns an id for Unsubscribe.
  static int Subscribe(Listener l);
  static void Unsubscribe(int id);

  // "trace", "debug", "info", "warn", "error", "off".
  static void SetLevel(std::string_view level);
  // Adds a file sink. The last three runs' logs are kept: an existing file moves to <name>.1.<ext>
  // and that one to <name>.2.<ext>. Safe to call again with another path.
  static void OpenFile(const std::string& path);
  static void CloseFile();
  // Delivers messages logged on other threads to subscribers (main thread).
  static void FlushPending();

  // Counters for run reports.
  static int64_t count(LogKind k);
  static const std::vector<std::string>& first(LogKind k);  // first 10 messages of a kind
  static void ResetCounters();

  static std::string CaptureStackTrace(int skip = 1);
};

}  // namespace engine
