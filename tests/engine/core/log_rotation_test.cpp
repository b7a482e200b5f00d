// Each start keeps the two logs before it, so the run that crashed is still there to read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace {

namespace fs = std::filesystem;

// A file that is missing reads as an empty string, so a lost log fails the searches for its run's
// text.
std::string Read(const fs::path& p) {
  std::stringstream ss;
  ss << std::ifstream(p).rdbuf();
  return ss.str();
}

TEST(LogRotationTest, EachOpenKeepsTheLastThreeRunsLogs) {
  // The process id keeps test processes running at the same time out of each other's folder;
  // remove_all clears what an earlier process with the same id left.
  fs::path dir = fs::path(::testing::TempDir()) / ("logs_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path log = dir / "gumlab.log";
  // Four runs are one more than the logs kept, so run 1 has to drop out while run 3 moves to
  // gumlab.1.log and run 2 to gumlab.2.log.
  for (int run = 1; run <= 4; ++run) {
    engine::Log::OpenFile(log.string());
    engine::Log::Info("run " + std::to_string(run));
    engine::Log::CloseFile();
  }
  EXPECT_NE(Read(log).find("run 4"), std::string::npos);
  EXPECT_EQ(Read(log).find("run 3"), std::string::npos) << "a start begins a file of its own";
  EXPECT_NE(Read(dir / "gumlab.1.log").find("run 3"), std::string::npos);
  EXPECT_NE(Read(dir / "gumlab.2.log").find("run 2"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "gumlab.3.log")) << "three logs in all";
  fs::remove_all(dir);
}

}  // namespace
