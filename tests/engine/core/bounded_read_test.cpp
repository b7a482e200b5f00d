// Whole reads of replaceable files: only regular files within the size limit are read; a FIFO or
// a device is refused at once, and a missing file is told apart from one that cannot be read.
#include "engine/core/bounded_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

class BoundedReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) / ("bounded_read_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const char* name, const std::string& bytes) {
    std::string p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::filesystem::path dir_;
};

TEST_F(BoundedReadTest, ReadsARegularFileUpToItsLimit) {
  std::string bytes = std::string("{\"a\":1}\n") + '\0' + "\xff";
  BoundedRead r = ReadRegularFile(Write("exact", bytes), bytes.size());
  EXPECT_EQ(r.outcome, ReadOutcome::Read);
  EXPECT_EQ(r.bytes, bytes);
  BoundedRead empty = ReadRegularFile(Write("empty", ""), 0);
  EXPECT_EQ(empty.outcome, ReadOutcome::Read);
  EXPECT_TRUE(empty.bytes.empty());
  EXPECT_EQ(ReadRegularFile((dir_ / "absent").string(), 10).outcome, ReadOutcome::Missing);
}

TEST_F(BoundedReadTest, RefusesWhatIsNoBoundedRegularFile) {
  std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    uint64_t limit;
    const char* why;
  };
  const Case cases[] = {
      {fifo, 1024, "not a regular file"},  // a blocking read would wait for a writer forever
      {"/dev/zero", 1024, "not a regular file"},
      {dir_.string(), 1024, "not a regular file"},
      {Write("big", std::string(1025, 'x')), 1024, "larger than 1024 bytes"},
      {Write("huge", std::string(2 * 1024 * 1024 + 1, 'x')), 2 * 1024 * 1024, "larger than 2 MiB"},
  };
  for (const Case& c : cases) {
    BoundedRead r = ReadRegularFile(c.path, c.limit);
    EXPECT_EQ(r.outcome, ReadOutcome::Refused) << c.path;
    EXPECT_NE(r.why.find(c.why), std::string::npos) << c.path << ": " << r.why;
    EXPECT_TRUE(r.bytes.empty()) << c.path;
  }
  if (::geteuid() != 0) {  // root reads a file whatever its mode says
    std::string locked = Write("locked", "{}");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    BoundedRead r = ReadRegularFile(locked, 1024);
    EXPECT_EQ(r.outcome, ReadOutcome::Refused);
    EXPECT_NE(r.why.find("cannot open"), std::string::npos) << r.why;
  }
}

}  // namespace
