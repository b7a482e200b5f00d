// Crash reports: a fatal signal writes a backtrace to crash-<unix time>.txt in a folder, and the
// next start can tell that the run before it crashed.
//
// Decisions:
// - The handler uses only async-signal-safe calls (open, write, backtrace_symbols_fd) on memory
//   prepared at install time, runs on its own stack so a stack overflow is reported too, then
//   restores the default action and re-raises, so the exit status and core dumps stay as they were.
// - "The last run crashed" means a crash file that the previous start did not see: each start
//   lists the crash files it found in .last-start, so a crash is reported once, not at every
//   start, whatever the file system's clock granularity.
#pragma once

#include <optional>
#include <string>

namespace engine {

// Installs the handler for SIGSEGV, SIGABRT, SIGFPE, SIGILL and SIGBUS; reports go to `folder`.
// Calling it again moves the reports to another folder.
void InstallCrashReport(const std::string& folder);

// The crash file of a crash since the previous call in `folder` (by any process), if there was one;
// marks this start so the same crash is not reported again.
std::optional<std::string> TakeCrashSinceLastStart(const std::string& folder);

}  // namespace engine
