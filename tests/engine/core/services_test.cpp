// Log, random, prefs, folders, math conventions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"

using namespace engine;

// Three entries must arrive: the warning, the exception and the worker's error. The count also
// shows that neither the line logged from inside the listener nor the one after Unsubscribe comes
// back to the subscriber. The text check in the listener makes it log once, for the warning only.
TEST(LogTest, SubscriberGetsKindTextAndStackAndMayLog) {
  std::vector<std::tuple<std::string, bool, LogKind>> got;
  int id = Log::Subscribe([&](const std::string& t, const std::string& st, LogKind k) {
    got.emplace_back(t, !st.empty(), k);
    if (t == "<color=red>hot</color>") Log::Info("nested from listener");
  });
  Log::Warning("<color=red>hot</color>");
  Log::Exception(std::runtime_error("bad"));
  std::thread([] { Log::Error("from worker"); }).join();
  // The worker has been joined, so its message is already logged. A count of 2 here and 3 after
  // FlushPending shows that the message was held back, not late.
  size_t beforeFlush = got.size();
  Log::FlushPending();
  Log::Unsubscribe(id);
  Log::Info("after unsubscribe");
  // An assert, because the checks below index got[0] to got[2].
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(beforeFlush, 2u) << "worker messages wait for the main thread";
  EXPECT_EQ(std::get<0>(got[0]), "<color=red>hot</color>") << "rich text is kept verbatim";
  EXPECT_EQ(std::get<2>(got[0]), LogKind::Warning);
  EXPECT_TRUE(std::get<1>(got[1])) << "exceptions carry a stack trace";
  EXPECT_EQ(std::get<2>(got[1]), LogKind::Exception);
  EXPECT_NE(std::get<0>(got[1]).find("bad"), std::string::npos);
  EXPECT_EQ(std::get<0>(got[2]), "from worker");
}

TEST(RandomTest, StateSwapRestoresTheSequence) {
  Random::InitState(42);
  // Saved before a and b are drawn, so restoring it must replay exactly those two values.
  RandomState saved = Random::state();
  float a = Random::value(), b = Random::value();
  Random::InitState(7);
  // A draw from another seed moves the generator away, so the replay below can only come from the
  // saved state.
  float other = Random::value();
  Random::SetState(saved);
  EXPECT_EQ(Random::value(), a);
  EXPECT_EQ(Random::value(), b);
  EXPECT_NE(other, a);
}

TEST(RandomTest, RangesAndShapes) {
  Random::InitState(1);
  // The bounds checks would also pass if Range(3, 6) gave only 3 and 4; this records that 5, the
  // largest allowed value, does come up.
  bool sawMax = false;
  for (int i = 0; i < 20000; ++i) {
    float v = Random::value();
    ASSERT_GE(v, 0.f);
    ASSERT_LE(v, 1.f);
    int r = Random::Range(3, 6);
    ASSERT_GE(r, 3);
    ASSERT_LT(r, 6) << "int max is exclusive";
    sawMax |= r == 5;
    float f = Random::Range(-2.f, 2.f);
    ASSERT_GE(f, -2.f);
    ASSERT_LE(f, 2.f);
    // The extra 0.0001 leaves room for float rounding in the length of a point on the rim.
    ASSERT_LE(glm::length(Random::insideUnitSphere()), 1.0001f);
    ASSERT_NEAR(glm::length(Random::onUnitSphere()), 1.f, 1e-4f);
    ASSERT_LE(glm::length(Random::insideUnitCircle()), 1.0001f);
    // The fractional steps spread the samples over many noise cells, up to about (2740, 1420) at
    // the last i.
    float n = Random::PerlinNoise(i * 0.137f, i * 0.071f);
    ASSERT_GE(n, 0.f);
    ASSERT_LE(n, 1.f);
  }
  EXPECT_TRUE(sawMax);
  // An empty range and a reversed one both return the first argument.
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 2), 5);
}

namespace {
// The process id keeps test runs going on at the same time off each other's files. Within one
// process the names must differ.
std::string TempFile(const char* name) { return ::testing::TempDir() + name + std::to_string(::getpid()); }
}  // namespace

// LevelIndex 4 is committed, then 9 is written without the final commit. Reopening must give 4 and
// the other saved keys, so an interrupted save costs only the newest changes.
TEST(PrefsTest, SurvivesCrashBetweenWriteAndRename) {
  std::string f = TempFile("prefs_crash");
  // A file left by an earlier run that had the same process id would otherwise be loaded here.
  std::remove(f.c_str());
  Prefs::Open(f);
  Prefs::SetInt("LevelIndex", 4);
  Prefs::SetFloat("volume", 0.5f);
  Prefs::SetString("name", "ガム");
  ASSERT_TRUE(Prefs::Save());
  Prefs::SetInt("LevelIndex", 9);
  ASSERT_TRUE(Prefs::SaveWithoutCommitForTest());  // the process dies here
  // Forgets the values held in memory, among them the 9, so that the reads below show what is on
  // disk.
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

// A float beyond a float's range reads as unset instead of infinity, and a non-finite value is
// never stored, so the store always reads back whole.
TEST(PrefsTest, FloatsOutOfRangeReadAsUnsetAndTheStoreStaysReadable) {
  std::string f = TempFile("prefs_range");
  { std::ofstream(f) << R"({"ints": {"LevelIndex": 4}, "floats": {"Volume": 1e39, "Bgm": 0.5}})"; }
  // 1e39 is above the largest float, about 3.4e38, so Volume is dropped, while Bgm beside it still
  // loads. One bad value must not cost the rest of the file.
  Prefs::Open(f);
  EXPECT_FALSE(Prefs::HasKey("Volume"));
  EXPECT_EQ(Prefs::GetFloat("Volume", 1.f), 1.f);
  EXPECT_EQ(Prefs::GetFloat("Bgm"), 0.5f);
  // Infinity goes to a key that has a value and NaN to one that has none: the first must keep 0.5,
  // the second must stay absent.
  Prefs::SetFloat("Bgm", std::numeric_limits<float>::infinity());
  Prefs::SetFloat("Sfx", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(Prefs::GetFloat("Bgm"), 0.5f) << "the last finite value stays";
  EXPECT_FALSE(Prefs::HasKey("Sfx"));
  ASSERT_TRUE(Prefs::Save());
  Prefs::ResetForTest();
  Prefs::Open(f);
  EXPECT_EQ(Prefs::GetInt("LevelIndex"), 4);
  EXPECT_EQ(Prefs::GetFloat("Bgm"), 0.5f);
  Prefs::ResetForTest();
  std::remove(f.c_str());
}

// The JSON breaks off before its closing braces, so even the complete-looking LevelIndex entry
// must not be taken from it.
TEST(PrefsTest, CorruptFileIsMovedAsideAndStoreStartsEmpty) {
  std::string f = TempFile("prefs_corrupt");
  { std::ofstream(f) << "{\"ints\": {\"LevelIndex\": 3"; }
  // The count covers the whole process and other tests log warnings too, so only the difference is
  // checked.
  int64_t warnings = Log::count(LogKind::Warning);
  Prefs::Open(f);
  EXPECT_FALSE(Prefs::HasKey("LevelIndex"));
  EXPECT_EQ(Log::count(LogKind::Warning), warnings + 1);
  EXPECT_FALSE(std::ifstream(f).good()) << "the bad file was moved aside";
  // After the failed load the store must still accept values and save them.
  Prefs::SetInt("LevelIndex", 1);
  EXPECT_TRUE(Prefs::Save());
  Prefs::ResetForTest();
  std::remove(f.c_str());
}

namespace {
// Sets or unsets environment variables for one scope and puts the old values back after it.
class ScopedEnv {
 public:
  // Only the first Set of a name records the old value. Setting XDG_CONFIG_HOME to /x/conf and
  // then /y/conf still restores what stood there before both. A null value unsets the variable.
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // Copied into a string because a later setenv may invalidate the pointer from getenv.
      // Nullopt keeps "was not set" apart from "was set to an empty string".
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    for (auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Puts back the folders the process had chosen before a test moved them.
struct ScopedFolders {
  // Read when the object is made, so it must be declared before the first SetConfig or SetCache of
  // a test.
  std::string config = Paths::config(), cache = Paths::cache();
  ~ScopedFolders() {
    Paths::SetConfig(config);
    Paths::SetCache(cache);
  }
};
}  // namespace

// settings.json and the cache go where the desktop expects a program's files: the XDG folder when
// it is set, else under HOME, always in a "gumlab" folder of their own.
TEST(PathsTest, ConfigAndCacheFollowTheEnvironment) {
  ScopedFolders folders;
  struct Case {
    const char* config;  // XDG_CONFIG_HOME; null: unset
    const char* cache;   // XDG_CACHE_HOME
    const char* home;
    std::string wantConfig, wantCache;
  };
  // The rows cover plain folders, trailing slashes that must not double, both variables unset,
  // empty ones that count as unset, and two mixed rows showing that each folder is decided by its
  // own variable.
  const Case cases[] = {
      {"/x/conf", "/x/cache", "/home/u", "/x/conf/gumlab", "/x/cache/gumlab"},
      {"/x/conf/", "/x/cache/", "/home/u", "/x/conf/gumlab", "/x/cache/gumlab"},
      {nullptr, nullptr, "/home/u", "/home/u/.config/gumlab", "/home/u/.cache/gumlab"},
      {"", "", "/home/u/", "/home/u/.config/gumlab", "/home/u/.cache/gumlab"},
      {"/x/conf", nullptr, "/home/u", "/x/conf/gumlab", "/home/u/.cache/gumlab"},
      {nullptr, "/x/cache", "/home/u", "/home/u/.config/gumlab", "/x/cache/gumlab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("config ") + (c.config ? c.config : "unset") + ", cache " + (c.cache ? c.cache : "unset") +
                 ", home " + c.home);
    // Made anew for each row, so its destructor restores the real environment before the next row
    // sets its own.
    ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", c.config);
    env.Set("XDG_CACHE_HOME", c.cache);
    env.Set("HOME", c.home);
    // An empty choice leaves the folder to the environment again.
    Paths::SetConfig("");
    Paths::SetCache("");
    EXPECT_EQ(Paths::config(), c.wantConfig);
    EXPECT_EQ(Paths::cache(), c.wantCache);
  }
}

// --config-dir and the like win over the environment, and a folder once chosen stays put for the
// run, so files written early and late land together.
TEST(PathsTest, OverridesWinAndAChosenFolderStaysPut) {
  ScopedFolders folders;
  ScopedEnv env;
  env.Set("XDG_CONFIG_HOME", "/x/conf");
  env.Set("XDG_CACHE_HOME", "/x/cache");
  Paths::SetConfig("/o/settings");
  Paths::SetCache("/o/cache");
  EXPECT_EQ(Paths::config(), "/o/settings");
  EXPECT_EQ(Paths::cache(), "/o/cache");
  // Clearing the override hands the choice back to the environment as it stands now, which is /x.
  // The /y values set further down must not move the folders, since no new SetConfig or SetCache
  // follows them.
  Paths::SetConfig("");
  Paths::SetCache("");
  EXPECT_EQ(Paths::config(), "/x/conf/gumlab");
  EXPECT_EQ(Paths::cache(), "/x/cache/gumlab");
  env.Set("XDG_CONFIG_HOME", "/y/conf");
  env.Set("XDG_CACHE_HOME", "/y/cache");
  EXPECT_EQ(Paths::config(), "/x/conf/gumlab");
  EXPECT_EQ(Paths::cache(), "/x/cache/gumlab");
}

TEST(MathTest, EulerZXYRoundTripAndConventions) {
  for (Vec3 e : {Vec3{10, 20, 30}, Vec3{350, 0, 90}, Vec3{0, 270, 0}, Vec3{45, 135, 225}}) {
    Vec3 back = EulerAngles(Euler(e));
    // The rotations are compared, not the angles, because different angle triples can describe the
    // same rotation.
    Quat a = Euler(e), b = Euler(back);
    EXPECT_LT(AngleBetween(a, b), 0.01f) << e.x << "," << e.y << "," << e.z;
    for (int i = 0; i < 3; ++i) {
      // Angles come back in [0, 360), so a turn of -10 degrees reads as 350.
      EXPECT_GE(back[i], 0.f);
      EXPECT_LT(back[i], 360.f);
    }
  }
  // Left-handed: yaw +90 turns forward into right.
  Vec3 f = Euler({0, 90, 0}) * vec3::forward;
  EXPECT_NEAR(f.x, 1, 1e-5f);
  EXPECT_NEAR(f.z, 0, 1e-5f);
  Quat look = LookRotation({1, 0, 0});
  EXPECT_LT(AngleBetween(look, Euler({0, 90, 0})), 0.01f);
  // A zero direction gives no way to look, so the result is the identity. Likewise a vector of
  // length 1e-6 counts as zero and is not blown up to length 1.
  EXPECT_EQ(LookRotation({0, 0, 0}), QuatIdentity());
  EXPECT_EQ(Normalized({1e-6f, 0, 0}), Vec3(0));
  EXPECT_EQ(RoundToInt(59.94f), 60);
  // Ties go to the even neighbour: 60.5 gives 60 and 61.5 gives 62, where rounding half up would
  // give 61 and 62.
  EXPECT_EQ(RoundToInt(60.5f), 60);
  EXPECT_EQ(RoundToInt(61.5f), 62);
  EXPECT_EQ(RoundToInt(-0.5f), 0);
}
