/*
 * Sends each message to the spdlog sinks at once, then counts it and passes it to subscribers. The
 * public logging calls meet in Emit, which on the main thread goes straight on to Deliver and on
 * other threads queues the message until FlushPending runs on the main thread. One shared LogState
 * holds the logger, listeners, queue and counters. Its mutex is not recursive, so no listener runs
 * while it is held.
 */
#include "engine/core/log.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

namespace {

struct Pending {
  std::string text, stack;
  LogKind kind;
};

struct LogState {
  std::mutex mutex;
  std::shared_ptr<spdlog::logger> logger;
  std::shared_ptr<spdlog::sinks::rotating_file_sink_mt> file;
  std::vector<std::pair<int, Log::Listener>> listeners;
  int nextId = 1;
  std::vector<Pending> pending;
  // The thread that first touches the log becomes the main thread, so the first call has to come
  // from there.
  std::thread::id mainThread = std::this_thread::get_id();
  std::array<int64_t, 4> counts{};
  std::array<std::vector<std::string>, 4> first;
};

LogState& S() {
  static LogState* s = [] {
    auto* st = new LogState();  // never destroyed: logging may happen during static teardown
    auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    st->logger = std::make_shared<spdlog::logger>("gumlab", console);
    st->logger->set_pattern("%H:%M:%S.%e %^%l%$ %v");
    st->logger->set_level(spdlog::level::info);
    if (const char* lvl = std::getenv("GUMLAB_LOG_LEVEL")) st->logger->set_level(spdlog::level::from_str(lvl));
    st->logger->flush_on(spdlog::level::info);  // the file holds everything up to a crash
    return st;
  }();
  return *s;
}

thread_local bool t_dispatching = false;

// Calls listeners from a copy taken under the lock, so a listener may log, subscribe or
// unsubscribe without deadlock. One removed during a delivery still gets the message in progress.
void Deliver(const std::string& text, const std::string& stack, LogKind kind) {
  auto& s = S();
  std::vector<Log::Listener> copy;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto& l : s.listeners) copy.push_back(l.second);
  }
  t_dispatching = true;
  for (auto& l : copy) {
    try {
      l(text, stack, kind);
    } catch (...) {
      // A listener that throws must not take logging down with it.
    }
  }
  t_dispatching = false;
}

void Emit(LogKind kind, std::string_view text, std::string_view stack) {
  auto& s = S();
  std::string t(text);
  std::string st(stack);
  // The logger's level filters only this output; a message below it is still counted and
  // delivered.
  switch (kind) {
    case LogKind::Info:
      s.logger->info("{}", t);
      break;
    case LogKind::Warning:
      s.logger->warn("{}", t);
      break;
    case LogKind::Error:
      s.logger->error("{}", t);
      break;
    case LogKind::Exception:
      if (st.empty())
        s.logger->error("{}", t);
      else
        s.logger->error("{}\n{}", t, st);
      break;
  }
  bool onMain;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto k = static_cast<size_t>(kind);
    ++s.counts[k];
    if (s.first[k].size() < 10) s.first[k].push_back(t);
    onMain = std::this_thread::get_id() == s.mainThread;
    if (!onMain) {
      s.pending.push_back({t, st, kind});
      return;
    }
  }
  // A listener's own messages reach the sinks but not the listeners again: no recursion.
  if (t_dispatching) return;
  Deliver(t, st, kind);
}

}  // namespace

void Log::Info(std::string_view t) { Emit(LogKind::Info, t, {}); }
void Log::Warning(std::string_view t) { Emit(LogKind::Warning, t, {}); }
void Log::Error(std::string_view t) { Emit(LogKind::Error, t, {}); }
void Log::Exception(std::string_view t, std::string_view stack) {
  if (stack.empty()) {
    // Skipping two frames drops CaptureStackTrace and this function, so the trace begins at the
    // caller.
    std::string st = CaptureStackTrace(2);
    Emit(LogKind::Exception, t, st);
  } else {
    Emit(LogKind::Exception, t, stack);
  }
}
void Log::Exception(const std::exception& e) {
  int status = 0;
  // std::exception is polymorphic, so typeid gives the object's actual class, which demangling
  // makes readable.
  char* dem = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  std::string type = status == 0 && dem ? dem : typeid(e).name();
  std::free(dem);
  Exception(type + ": " + e.what(), CaptureStackTrace(2));
}

int Log::Subscribe(Listener l) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.listeners.emplace_back(s.nextId, std::move(l));
  return s.nextId++;
}
void Log::Unsubscribe(int id) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::erase_if(s.listeners, [id](auto& p) { return p.first == id; });
}

void Log::SetLevel(std::string_view level) { S().logger->set_level(spdlog::level::from_str(std::string(level))); }

void Log::OpenFile(const std::string& path) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto& sinks = s.logger->sinks();
  // The previous file sink goes first, so a second call switches files instead of writing to both.
  if (s.file) std::erase(sinks, s.file);
  try {
    // The run before a crash or a bug report is the one worth reading: each start moves the old
    // logs along (gumlab.log -> gumlab.1.log -> gumlab.2.log) instead of truncating.
    constexpr std::size_t kMaxBytes = 8 * 1024 * 1024;
    constexpr std::size_t kOlderLogs = 2;
    s.file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, kMaxBytes, kOlderLogs, true);
    s.file->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
    sinks.push_back(s.file);
  } catch (const std::exception& e) {
    s.file.reset();
    // Writes to the logger directly because Emit would lock the mutex already held here.
    s.logger->warn("cannot open log file {}: {}", path, e.what());
  }
}

void Log::CloseFile() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.file) {
    s.file->flush();
    std::erase(s.logger->sinks(), s.file);
    s.file.reset();
  }
}

// Takes the whole queue in one swap and delivers after unlocking, in the order queued. Messages
// queued meanwhile wait for the next call, and a call from another thread leaves the queue
// untouched.
void Log::FlushPending() {
  auto& s = S();
  std::vector<Pending> p;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (std::this_thread::get_id() != s.mainThread) return;
    p.swap(s.pending);
  }
  for (auto& m : p) Deliver(m.text, m.stack, m.kind);
}

int64_t Log::count(LogKind k) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.counts[static_cast<size_t>(k)];
}
const std::vector<std::string>& Log::first(LogKind k) { return S().first[static_cast<size_t>(k)]; }
void Log::ResetCounters() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.counts = {};
  for (auto& f : s.first) f.clear();
}

// Formats up to 64 frames, one per line, leaving out the innermost skip frames. If the symbols
// can't be obtained, syms is null, the loop does not run and the result is empty.
std::string Log::CaptureStackTrace(int skip) {
  void* frames[64];
  int n = backtrace(frames, 64);
  char** syms = backtrace_symbols(frames, n);
  std::string out;
  for (int i = skip; i < n && syms; ++i) {
    std::string line = syms[i];
    // "binary(mangled+0x12) [addr]" -> demangle the symbol part when present.
    auto open = line.find('('), plus = line.find('+', open);
    // For "app(main+0x1d)", open is 3 and plus is 8, so the name is the 4 characters from index 4.
    // The last test rejects "app(+0x1d)", which has no name, and leaves that line as it is.
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
      std::string mangled = line.substr(open + 1, plus - open - 1);
      int status = 0;
      char* dem = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
      if (status == 0 && dem)
        line = dem;
      else
        line = mangled;
      std::free(dem);
    }
    out += line;
    out += '\n';
  }
  std::free(syms);
  return out;
}

}  // namespace engine
