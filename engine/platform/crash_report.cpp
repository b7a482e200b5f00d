/*
 * Writes a backtrace file when a fatal signal arrives and finds such files again at the next
 * start. InstallCrashReport prepares the folder path, the alternate stack and the unwinder, then
 * hooks the signals; OnFatalSignal works from that prepared state. TakeCrashSinceLastStart
 * compares the crash files in the folder with the list saved by the previous call, then replaces
 * the list.
 */
#include "engine/platform/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace engine {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
constexpr std::size_t kPathMax = 4096;
constexpr int kMaxFrames = 64;

// Written at install time, read by the handler: no allocation once a signal arrives.
std::array<char, kPathMax> gFolder{};
// The kernel keeps the address of this memory, so it must not be resized once registered.
std::vector<char> gAltStack;

void Write(int fd, const char* text) { (void)!::write(fd, text, std::strlen(text)); }

// Decimal digits of v into out (at least 1 digit); returns the end.
char* WriteNumber(char* out, unsigned long long v) {
  // A 64-bit value has at most 20 digits. They come out lowest first and are copied in reverse.
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

void OnFatalSignal(int sig) {
  // The suffix needs at most 32 bytes: 7 for "/crash-", 20 digits, and 5 for ".txt" with its
  // terminator.
  char path[kPathMax + 64];
  std::size_t len = std::strlen(gFolder.data());
  std::memcpy(path, gFolder.data(), len);
  char* end = path + len;
  std::memcpy(end, "/crash-", 7);
  end = WriteNumber(end + 7, static_cast<unsigned long long>(std::time(nullptr)));
  std::memcpy(end, ".txt", 5);
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    char line[64] = "gumlab crashed on signal ";
    char* e = WriteNumber(line + std::strlen(line), static_cast<unsigned long long>(sig));
    *e = '\0';
    Write(fd, line);
    Write(fd, " (");
    // sigabbrev_np gives the name without "SIG", such as "SEGV", or null for an unknown signal.
    Write(fd, sigabbrev_np(sig) ? sigabbrev_np(sig) : "?");
    Write(fd, ")\nbacktrace, innermost first:\n");
    void* frames[kMaxFrames];
    int n = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, n, fd);
    ::close(fd);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void InstallCrashReport(const std::string& folder) {
  // A longer folder name is cut to 4095 bytes, leaving room for the terminator.
  std::size_t n = std::min(folder.size(), gFolder.size() - 1);
  std::memcpy(gFolder.data(), folder.data(), n);
  gFolder[n] = '\0';
  // backtrace() loads its unwinder on first use, which allocates: do it now, not in the handler.
  void* warm[1];
  (void)::backtrace(warm, 1);
  // Skipped on later calls, which only change the folder and set the same handlers again.
  if (gAltStack.empty()) {
    gAltStack.resize(std::max<std::size_t>(SIGSTKSZ, 64 * 1024));
    stack_t ss{};
    ss.ss_sp = gAltStack.data();
    ss.ss_size = gAltStack.size();
    ::sigaltstack(&ss, nullptr);
  }
  struct sigaction sa {};
  sa.sa_handler = OnFatalSignal;
  // SA_ONSTACK selects the alternate stack. SA_RESETHAND restores the default action on entry, so
  // a repeat of the signal inside the handler ends the process instead of looping.
  sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
}

// All new crash files are marked as seen, but only the one with the latest time is returned. A
// folder that can't be listed gives no result.
std::optional<std::string> TakeCrashSinceLastStart(const std::string& folder) {
  namespace fs = std::filesystem;
  fs::path stamp = fs::path(folder) / ".last-start";
  // Must be read before the stamp is opened for writing below, which empties it.
  std::set<std::string> seen;
  {
    std::ifstream in(stamp);
    for (std::string line; std::getline(in, line);) seen.insert(line);
  }
  std::error_code ec;
  std::vector<std::string> crashes;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file(ec) && name.rfind("crash-", 0) == 0 && entry.path().extension() == ".txt")
      crashes.push_back(name);
  }
  std::optional<std::string> newest;
  std::time_t newestTime = 0;
  std::ofstream out(stamp, std::ios::trunc);
  for (const std::string& name : crashes) {
    out << name << "\n";
    if (seen.count(name)) continue;
    // Skips the 6 characters of "crash-"; parsing stops at the dot, so "crash-1700000000.txt"
    // gives 1700000000.
    std::time_t t = std::strtoll(name.c_str() + 6, nullptr, 10);
    if (!newest || t > newestTime) {
      newest = (fs::path(folder) / name).string();
      newestTime = t;
    }
  }
  return newest;
}

}  // namespace engine
