// Device facts: refresh rate, dpi, language and reachability rules, and the headless platform
// that exposes them as settings.
#include "engine/platform/device_facts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>

#include "engine/core/math.h"
#include "engine/core/time.h"

namespace engine {
namespace {

// Checks the rules that turn raw device values into usable ones, then the headless platform that
// serves such values to the game. The first group calls free functions with fixed inputs: cpuinfo
// text, locale codes and routing tables are passed in as strings, so the results don't depend on
// the host, apart from the hardware reading and the preference folder. The second group uses a
// fixture that sets values through HeadlessControls and reads them back through Platform. Unusable
// input gives a fallback value instead of an error.
TEST(DeviceFactsTest, RefreshRateFromWholeHertzFallsBackTo60) {
  struct Case {
    int hz;
    uint32_t num;
  };
  for (Case c : {Case{0, 60}, Case{-1, 60}, Case{59, 59}, Case{60, 60}, Case{120, 120}, Case{144, 144}}) {
    RefreshRate r = RefreshRateFromHz(c.hz);
    EXPECT_EQ(r.numerator, c.num) << c.hz;
    EXPECT_EQ(r.denominator, 1u) << c.hz;
  }
  // A zero on either side makes the fraction unusable: {0, 1} comes back with numerator 60 and
  // {60, 0} with denominator 1, so dividing the two stays defined.
  EXPECT_EQ(NormalizedRefreshRate({0, 1}).numerator, 60u);
  EXPECT_EQ(NormalizedRefreshRate({60, 0}).denominator, 1u);
  RefreshRate ntsc = NormalizedRefreshRate({60000, 1001});
  EXPECT_EQ(ntsc.numerator, 60000u);
  EXPECT_EQ(ntsc.denominator, 1001u);
}

TEST(DeviceFactsTest, ProcessorFrequencyIsTheFastestCoreOfCpuinfo) {
  // Cores report different clocks; a kernel that lists none (many ARM ones) leaves it unknown.
  const std::string twoCores =
      "processor\t: 0\ncpu MHz\t\t: 1200.500\ncache size\t: 512 KB\n\n"
      "processor\t: 1\ncpu MHz\t\t: 2899.999\nflags\t\t: fpu\n";
  // The second core wins with 2899.999, and the fraction is cut off rather than rounded, which
  // gives 2899 and not 2900.
  EXPECT_EQ(ProcessorMhzFromCpuinfo(twoCores), 2899);
  EXPECT_EQ(ProcessorMhzFromCpuinfo("processor\t: 0\nBogoMIPS\t: 48.00\n"), -1);
  // A line that is there but holds no number counts as unknown, just like a missing one.
  EXPECT_EQ(ProcessorMhzFromCpuinfo("cpu MHz\t\t: unknown\n"), -1);
  EXPECT_EQ(ProcessorMhzFromCpuinfo(""), -1);
  const HostHardware host = ReadHostHardware();
  EXPECT_GT(host.processorCount, 0);
  EXPECT_GT(host.systemMemoryMb, 0);
}

TEST(DeviceFactsTest, DpiFallsBackTo160) {
  EXPECT_EQ(DpiOrDefault(0), 160.f);
  EXPECT_EQ(DpiOrDefault(-3), 160.f);
  // NaN compares false with everything, so a plain "zero or less" check would let it through;
  // infinity on the next line passes such a check too.
  EXPECT_EQ(DpiOrDefault(std::nanf("")), 160.f);
  EXPECT_EQ(DpiOrDefault(std::numeric_limits<float>::infinity()), 160.f);
  EXPECT_EQ(DpiOrDefault(96.5f), 96.5f);
}

TEST(DeviceFactsTest, LanguageNames) {
  struct Case {
    const char* lang;
    const char* country;
    const char* name;
  };
  // For Chinese a script code outweighs the region: Hans-HK is simplified and Hant-CN traditional,
  // while a bare zh is simplified. Case doesn't matter, and the first argument may hold a whole
  // locale such as fr_CA.UTF-8.
  for (Case c :
       {Case{"en", "US", "English"}, Case{"ja", "", "Japanese"}, Case{"JA", "JP", "Japanese"},
        Case{"zh", "CN", "ChineseSimplified"}, Case{"zh", "", "ChineseSimplified"},
        Case{"zh", "TW", "ChineseTraditional"}, Case{"zh", "Hant", "ChineseTraditional"},
        Case{"zh", "Hans-HK", "ChineseSimplified"}, Case{"zh", "Hant-CN", "ChineseTraditional"},
        Case{"pt", "BR", "Portuguese"}, Case{"nb", "NO", "Norwegian"}, Case{"ko", "KR", "Korean"},
        Case{"fr_CA.UTF-8", "", "French"}, Case{"zh_TW.UTF-8", "", "ChineseTraditional"}, Case{"de-AT", "", "German"},
        Case{"C", "", "Unknown"}, Case{"xx", "", "Unknown"}, Case{"", "", "Unknown"}}) {
    EXPECT_EQ(LanguageName(c.lang, c.country), c.name) << c.lang << "/" << c.country;
  }
}

// The heading row of Linux's /proc/net/route. In the rows that the tests add below it, a default
// route has all zeros as destination and mask, and the lowest bit of Flags says that the route is
// up.
constexpr const char* kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(DeviceFactsTest, ReachableWhenAnInterfaceThatIsUpHasADefaultRoute) {
  const std::string table = std::string(kRouteHeader) +
                            "wlan0\t0000A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
                            "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n";
  std::set<std::string> up = {"wlan0"};
  // Captures the set by reference, so clearing it below takes the interface down without a new
  // callback.
  auto isUp = [&](const std::string& i) { return up.count(i) > 0; };
  EXPECT_EQ(ReachabilityFromRouteTable(table, isUp), Reachability::ViaLocalAreaNetwork);
  up.clear();  // cable out: the route may linger, the interface is down
  EXPECT_EQ(ReachabilityFromRouteTable(table, isUp), Reachability::NotReachable);
}

TEST(DeviceFactsTest, NotReachableWithoutAUsableDefaultRoute) {
  // With each interface reported as up, only the rows of the table can lead to NotReachable.
  auto allUp = [](const std::string&) { return true; };
  EXPECT_EQ(ReachabilityFromRouteTable(kRouteHeader, allUp), Reachability::NotReachable);
  // Only a local subnet.
  EXPECT_EQ(ReachabilityFromRouteTable(
                std::string(kRouteHeader) + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", allUp),
            Reachability::NotReachable);
  // A default route whose flags say it is not up, and one on loopback.
  EXPECT_EQ(ReachabilityFromRouteTable(std::string(kRouteHeader) +
                                           "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
                                           "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
                                       allUp),
            Reachability::NotReachable);
  // Garbage never throws.
  EXPECT_EQ(ReachabilityFromRouteTable("\n\nnot a table\n", allUp), Reachability::NotReachable);
}

TEST(DeviceFactsTest, PrefPathIsTheGumlabFolderOfXdgDataHome) {
  // Point XDG_DATA_HOME at a scratch folder: the test must not create folders in a real home.
  namespace fs = std::filesystem;
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer from getenv. From here on, old only
  // tells whether the variable was set at all, so an unset one is removed again instead of being
  // left empty.
  std::string saved = old ? old : "";
  fs::path dir = fs::temp_directory_path() / ("gumlab_pref_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  std::string p = SdlPrefPath();
  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  // Checked only after the environment is restored, so a failure here can't leak the scratch
  // folder into later tests. The expected path has no slash at its end.
  EXPECT_EQ(p, (dir / "gumlab").string());
  EXPECT_TRUE(fs::is_directory(dir / "gumlab"));
  fs::remove_all(dir);
}

// Holds one headless platform through two interfaces: platform is the side the game reads,
// controls the side that changes what it reads.
class HeadlessPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = CreateHeadlessPlatform(PlatformOptions{});
    controls = dynamic_cast<HeadlessControls*>(platform.get());
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests can use
    // controls without checking for null.
    ASSERT_NE(controls, nullptr);
  }
  std::unique_ptr<Platform> platform;
  // Points into the object that platform owns, so it must not be deleted or outlive it.
  HeadlessControls* controls = nullptr;
};

TEST_F(HeadlessPlatformTest, Defaults) {
  EXPECT_TRUE(platform->headless());
  EXPECT_EQ(platform->nativeWindow(), nullptr);
  EXPECT_EQ(platform->screenSize(), IVec2(540, 960));
  EXPECT_EQ(platform->dpi(), 160.f);
  EXPECT_EQ(platform->refreshRate().numerator, 60u);
  EXPECT_EQ(platform->refreshRate().denominator, 1u);
  EXPECT_EQ(platform->systemLanguage(), "English");
  EXPECT_EQ(platform->internetReachability(), Reachability::ViaLocalAreaNetwork);
  EXPECT_TRUE(platform->PollEvents());
}

TEST_F(HeadlessPlatformTest, RefreshRateOf5994KeepsItsFractionAndRoundsTo60) {
  controls->SetRefreshRate({60000, 1001});
  RefreshRate r = platform->refreshRate();
  EXPECT_EQ(r.numerator, 60000u);
  EXPECT_EQ(r.denominator, 1001u);
  // 60000 / 1001 is about 59.9401, within 0.001 of 59.94.
  EXPECT_NEAR(r.value(), 59.94, 1e-3);
  EXPECT_EQ(RoundToInt(static_cast<float>(r.value())), 60);  // the game's target frame rate rule
  controls->SetRefreshRate({0, 1});
  EXPECT_EQ(platform->refreshRate().numerator, 60u);
  EXPECT_EQ(platform->refreshRate().value(), 60.0);
}

TEST_F(HeadlessPlatformTest, SafeAreaFollowsTheScreenUntilSet) {
  controls->SetScreenSize({1080, 1920});
  SafeArea a = platform->safeArea();
  EXPECT_EQ(a.width, 1080.f);
  EXPECT_EQ(a.height, 1920.f);
  // Once set, the area no longer follows the screen and isn't clamped to it: y 100 plus height
  // 1720 ends at 1820, beyond the 1280 pixels of the next screen size.
  controls->SetSafeArea({0, 100, 1080, 1720});
  controls->SetScreenSize({720, 1280});
  EXPECT_EQ(platform->safeArea().y, 100.f);
  EXPECT_EQ(platform->safeArea().height, 1720.f);
  EXPECT_EQ(platform->screenSize(), IVec2(720, 1280));
}

TEST_F(HeadlessPlatformTest, SettingsAndOverrides) {
  controls->SetDpi(440);
  controls->SetLanguage("Japanese");
  EXPECT_EQ(platform->dpi(), 440.f);
  EXPECT_EQ(platform->systemLanguage(), "Japanese");
  // Zero goes back to the default of 160; it doesn't keep the 440 set before.
  controls->SetDpi(0);
  EXPECT_EQ(platform->dpi(), 160.f);
  platform->OverrideReachability(int(Reachability::NotReachable));
  EXPECT_EQ(platform->internetReachability(), Reachability::NotReachable);
  platform->OverrideReachability(int(Reachability::ViaCarrierDataNetwork));
  EXPECT_EQ(platform->internetReachability(), Reachability::ViaCarrierDataNetwork);
}

TEST_F(HeadlessPlatformTest, FixedFrameTimeDrivesTheWallClock) {
  controls->SetFrameTime(0.025f);
  // Each call moves the clock on by the fixed time, so 40 calls of 0.025 make 1.0 second without
  // any waiting.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(platform->FrameTime(), 0.025f);
  EXPECT_NEAR(Time::realtimeSinceStartup, 1.0, 1e-6);
}

}  // namespace
}  // namespace engine
