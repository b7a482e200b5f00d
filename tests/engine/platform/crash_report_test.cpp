// A fatal signal leaves a crash file with a backtrace, and the next start is told about it once.
#include "engine/platform/crash_report.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Crashes forked children on purpose and checks what the parent finds afterwards. Each scratch
// folder is named after its case and the process id and is emptied first, so files of an earlier
// run can't count as crashes. CrashInChild installs the report and crashes in the child, so the
// test process lives on to ask TakeCrashSinceLastStart for the file and read it. That call
// remembers what it has told, so the order of calls matters.
fs::path ScratchDir(const char* name) {
  fs::path dir = fs::path(::testing::TempDir()) / (std::string(name) + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Runs `crash` in a child that has the report installed; returns how the child ended.
template <class F>
int CrashInChild(const fs::path& dir, F crash) {
  pid_t pid = ::fork();
  if (pid == 0) {
    engine::InstallCrashReport(dir.string());
    // Should crash() return, _exit ends the child with status 0 before it can run the remaining
    // tests, and WIFSIGNALED then fails in the parent.
    crash();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

std::string Read(const std::string& path) {
  std::stringstream ss;
  ss << std::ifstream(path).rdbuf();
  return ss.str();
}

volatile int gDepth = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
// Each call takes at least 4096 bytes of stack, and reading pad[0] after the call rules out a tail
// call that would loop without using any.
int Recurse(int n) {
  volatile char pad[4096];
  pad[0] = static_cast<char>(n);
  gDepth = n;
  return Recurse(n + 1) + pad[0];
}
#pragma GCC diagnostic pop

TEST(CrashReportTest, AFatalSignalWritesABacktraceAndKeepsTheSignalAsExitStatus) {
  struct Case {
    const char* name;
    int signal;
    void (*crash)();
  };
  const Case cases[] = {
      {"raised", SIGSEGV, [] { ::raise(SIGSEGV); }},
      {"abort", SIGABRT, [] { std::abort(); }},
      // Overflowing the stack leaves no stack for an ordinary handler.
      {"overflow", SIGSEGV, [] { (void)Recurse(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = ScratchDir(c.name);
    ASSERT_FALSE(engine::TakeCrashSinceLastStart(dir.string())) << "nothing crashed yet";
    int status = CrashInChild(dir, c.crash);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child must still die of its signal";
    EXPECT_EQ(WTERMSIG(status), c.signal);
    auto crash = engine::TakeCrashSinceLastStart(dir.string());
    ASSERT_TRUE(crash) << "no crash file in " << dir;
    // rfind from position 0 can only match at the start, so this tests the prefix.
    EXPECT_EQ(fs::path(*crash).filename().string().rfind("crash-", 0), 0u);
    std::string text = Read(*crash);
    EXPECT_NE(text.find("signal " + std::to_string(c.signal)), std::string::npos) << text;
    EXPECT_NE(text.find("backtrace"), std::string::npos) << text;
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 3) << "a few frames at least:\n" << text;
    EXPECT_FALSE(engine::TakeCrashSinceLastStart(dir.string())) << "one crash is reported at one start only";
    fs::remove_all(dir);
  }
}

TEST(CrashReportTest, ACrashFromBeforeTheLastStartIsNotReportedAgain) {
  fs::path dir = ScratchDir("old");
  std::ofstream(dir / "crash-100.txt") << "old";
  EXPECT_TRUE(engine::TakeCrashSinceLastStart(dir.string())) << "a first start still tells of a crash it finds";
  EXPECT_FALSE(engine::TakeCrashSinceLastStart(dir.string()));
  // The prefix fits but the ending doesn't, so this new file must not count.
  std::ofstream(dir / "crash-note.log") << "not a crash file";
  EXPECT_FALSE(engine::TakeCrashSinceLastStart(dir.string()));
  fs::remove_all(dir);
}

}  // namespace
