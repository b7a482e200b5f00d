// Preferences: a crash between write and rename keeps the old store; an unparsable file is moved
// aside; a bad value costs only its key; a store that exists but cannot be read is never overwritten.
#include "engine/core/prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/core/log.h"

using namespace engine;

namespace {
std::string TempFile(const char* name) { return ::testing::TempDir() + name + std::to_string(::getpid()); }
}  // namespace

TEST(PrefsTest, SurvivesCrashBetweenWriteAndRename) {
  std::string f = TempFile("prefs_crash");
  std::remove(f.c_str());
  Prefs::Open(f);
  Prefs::SetInt("LevelIndex", 4);
  Prefs::SetFloat("volume", 0.5f);
  Prefs::SetString("name", "ガム");
  ASSERT_TRUE(Prefs::Save());
  Prefs::SetInt("LevelIndex", 9);
  ASSERT_TRUE(Prefs::SaveWithoutCommitForTest());  // the process dies here
  Prefs::ResetForTest();
  Prefs::Open(f);
  EXPECT_EQ(Prefs::GetInt("LevelIndex"), 4);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), 0.5f);
  EXPECT_EQ(Prefs::GetString("name"), "ガム");
  EXPECT_EQ(Prefs::GetInt("volume", -1), -1) << "typed: a float key is not an int";
  Prefs::DeleteKey("name");
  EXPECT_FALSE(Prefs::HasKey("name"));
  ASSERT_TRUE(Prefs::Save());
  Prefs::ResetForTest();
  std::remove(f.c_str());
}

TEST(PrefsTest, CorruptFileIsMovedAsideAndStoreStartsEmpty) {
  std::string f = TempFile("prefs_corrupt");
  { std::ofstream(f) << "{\"ints\": {\"LevelIndex\": 3"; }
  int64_t warnings = Log::count(LogKind::Warning);
  Prefs::Open(f);
  EXPECT_FALSE(Prefs::HasKey("LevelIndex"));
  EXPECT_EQ(Log::count(LogKind::Warning), warnings + 1);
  EXPECT_FALSE(std::ifstream(f).good()) << "the bad file was moved aside";
  Prefs::SetInt("LevelIndex", 1);
  EXPECT_TRUE(Prefs::Save());
  Prefs::ResetForTest();
  std::remove(f.c_str());
}

namespace {
std::string ReadAll(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

// One value a key's type cannot hold costs that key only: the others, LevelIndex among them, are
// read, and the next save writes nothing that the following start would refuse.
TEST(PrefsTest, AValueItsTypeCannotHoldDropsOnlyThatKey) {
  struct Case {
    const char* name;
    const char* file;
    const char* dropped;
  };
  const Case cases[] = {
      {"float beyond float range", R"({"ints":{"LevelIndex":5},"floats":{"volume":1e39,"pitch":0.5}})", "volume"},
      {"float written as null", R"({"ints":{"LevelIndex":5},"floats":{"volume":null,"pitch":0.5}})", "volume"},
      {"int beyond 32 bits", R"({"ints":{"LevelIndex":5,"volume":4294967296},"floats":{"pitch":0.5}})", "volume"},
      {"negative int beyond 32 bits", R"({"ints":{"LevelIndex":5,"volume":-2147483649},"floats":{"pitch":0.5}})",
       "volume"},
      {"int that is a float", R"({"ints":{"LevelIndex":5,"volume":1.5},"floats":{"pitch":0.5}})", "volume"},
      {"string that is a number", R"({"ints":{"LevelIndex":5},"strings":{"volume":3},"floats":{"pitch":0.5}})",
       "volume"},
      {"group that is no object", R"({"ints":{"LevelIndex":5},"floats":{"pitch":0.5},"strings":["volume"]})",
       "strings"},
  };
  for (const Case& c : cases) {
    std::string f = TempFile("prefs_typed");
    { std::ofstream(f, std::ios::binary) << c.file; }
    int64_t warnings = Log::count(LogKind::Warning);
    Prefs::Open(f);
    EXPECT_EQ(Prefs::GetInt("LevelIndex"), 5) << c.name;
    EXPECT_FLOAT_EQ(Prefs::GetFloat("pitch"), 0.5f) << c.name;
    EXPECT_FALSE(Prefs::HasKey("volume")) << c.name;
    EXPECT_EQ(Log::count(LogKind::Warning), warnings + 1) << c.name << ": one warning naming " << c.dropped;
    EXPECT_TRUE(std::ifstream(f).good()) << c.name << ": the file is not moved aside";
    ASSERT_TRUE(Prefs::Save()) << c.name;
    EXPECT_EQ(ReadAll(f).find("null"), std::string::npos) << c.name;
    Prefs::ResetForTest();
    Prefs::Open(f);
    EXPECT_EQ(Prefs::GetInt("LevelIndex"), 5) << c.name << ": the written store reads back";
    Prefs::ResetForTest();
    std::remove(f.c_str());
  }
}

// A store that exists but cannot be read is no first start: the run plays on defaults and never
// overwrites the player's file (a FIFO in its place neither hangs the start nor is written).
TEST(PrefsTest, AStoreThatCannotBeReadIsLeftAsItIs) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  const std::string stored = R"({"ints":{"LevelIndex":12}})";
  const Case cases[] = {
      {"fifo", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
      {"folder", [](const std::string& f) { ASSERT_EQ(::mkdir(f.c_str(), 0700), 0); }},
      {"too large",
       [](const std::string& f) {
         std::ofstream out(f, std::ios::binary);
         out << R"({"strings":{"pad":")" << std::string(17u * 1024 * 1024, 'x') << R"("}})";
       }},
      {"no permission",
       [&](const std::string& f) {
         std::ofstream(f, std::ios::binary) << stored;
         ASSERT_EQ(::chmod(f.c_str(), 0), 0);
       }},
  };
  for (const Case& c : cases) {
    const bool locked = std::string(c.name) == "no permission";
    if (locked && ::geteuid() == 0) continue;  // root reads a file whatever its mode says
    std::string f = TempFile("prefs_kept");
    std::filesystem::remove_all(f);
    c.make(f);
    auto before = std::filesystem::status(f).type();
    int64_t warnings = Log::count(LogKind::Warning);
    Prefs::Open(f);
    EXPECT_FALSE(Prefs::HasKey("LevelIndex")) << c.name;
    EXPECT_EQ(Log::count(LogKind::Warning), warnings + 1) << c.name;
    Prefs::SetInt("LevelIndex", 1);
    EXPECT_FALSE(Prefs::Save()) << c.name;
    EXPECT_FALSE(Prefs::Save()) << c.name;
    EXPECT_EQ(Log::count(LogKind::Warning), warnings + 2) << c.name << ": the refusal is said once";
    EXPECT_EQ(std::filesystem::status(f).type(), before) << c.name;
    if (locked) {
      ::chmod(f.c_str(), 0600);
      EXPECT_EQ(ReadAll(f), stored) << c.name << ": the player's store is untouched";
    }
    Prefs::ResetForTest();
    std::filesystem::remove_all(f);
  }
}
