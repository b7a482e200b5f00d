// Reachability: the debug override over the settings over the platform, and the debug key.
#include "sdk/network.h"

#include "engine/testing/harness.h"
#include "sdk_fixture.h"

namespace sdktest {
namespace {

using engine::Reachability;
using sdk::Network;

// Runs the reachability lookup over a table in which the sources often disagree, so a row shows
// which one decided, then presses a debug key to walk the override through its states. The
// override is not tied to a world, so the fixture clears it before and after each test. Settings
// are written before the harness exists, the platform's answer set after, since the platform is
// reached through it.
struct Case {
  const char* name;
  const char* setting;        // "host", "online", "offline"
  std::optional<bool> debug;  // the debug override
  int platformOverride;       // -1: the headless platform's own answer (reachable)
  Reachability expected;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class NetworkTest : public SdkTest, public ::testing::WithParamInterface<Case> {};

TEST_P(NetworkTest, TheFirstSourceThatSaysSomethingWins) {
  WriteSettings(BaseSettings({{"network", {{"reachability", GetParam().setting}}}}));
  engine::testing::Harness h;
  if (GetParam().platformOverride >= 0) h.platform().OverrideReachability(GetParam().platformOverride);
  Network::SetDebugOverride(GetParam().debug);
  EXPECT_EQ(Network::Reachability(), GetParam().expected);
  EXPECT_EQ(Network::IsReachable(), GetParam().expected != Reachability::NotReachable);
}

// In DebugOnline the settings say offline and the platform answers 0, yet the override of true
// still gives a local network.
INSTANTIATE_TEST_SUITE_P(
    Sources, NetworkTest,
    ::testing::Values(Case{"HeadlessPlatform", "host", std::nullopt, -1, Reachability::ViaLocalAreaNetwork},
                      Case{"PlatformOffline", "host", std::nullopt, 0, Reachability::NotReachable},
                      Case{"SettingsOffline", "offline", std::nullopt, -1, Reachability::NotReachable},
                      Case{"SettingsOnline", "online", std::nullopt, 0, Reachability::ViaLocalAreaNetwork},
                      Case{"DebugOffline", "online", false, -1, Reachability::NotReachable},
                      Case{"DebugOnline", "offline", true, 0, Reachability::ViaLocalAreaNetwork}),
    [](const auto& info) { return std::string(info.param.name); });

class NetworkKeyTest : public SdkTest {};

TEST_F(NetworkKeyTest, DebugKeyCyclesOfflineOnlineHost) {
  WriteSettings(BaseSettings());
  engine::testing::Harness h;
  h.platform().OverrideReachability(0);  // the "host" is offline here
  Network::InstallDebugKey(h.world(), "F8");
  std::vector<std::optional<bool>> seen;
  // The override starts empty, so three presses give false, true and empty again, a full cycle.
  for (int i = 0; i < 3; ++i) {
    h.Key("F8");
    h.Step(2);
    seen.push_back(Network::debugOverride());
  }
  EXPECT_EQ(seen, (std::vector<std::optional<bool>>{false, true, std::nullopt}));
  // With the override empty again, the unreachable platform decides, not the true left by the
  // second press.
  EXPECT_FALSE(Network::IsReachable());
  int infos = 0;
  for (auto& l : logLines_) infos += l.find("[sdk.network] debug override") != std::string::npos;
  EXPECT_EQ(infos, 3);
}

}  // namespace
}  // namespace sdktest
