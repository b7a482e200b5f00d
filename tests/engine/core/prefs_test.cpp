// Preferences: a crash between write and rename keeps the old store; an unparsable file is moved aside.
#include "engine/core/prefs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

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
