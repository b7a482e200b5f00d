// The playable-ad runtime stand-in: logs both calls and opens only a configured web address.
#include "sdk/playable_runtime.h"

#include "engine/core/world.h"
#include "engine/testing/harness.h"
#include "sdk_fixture.h"

namespace sdktest {
namespace {

// Asks the runtime to open its install page under various configured addresses, with a recording
// opener in place of a real one. A request is counted and logged even when the address is refused;
// pagesOpened rises only when a page was opened. A second test sets no opener and shows that a
// headless run logs the address and opens nothing.
struct Case {
  const char* name;
  const char* url;
  bool opened;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PlayableTest : public SdkTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PlayableTest, InstallRequestOpensOnlyAConfiguredWebAddress) {
  WriteSettings(BaseSettings({{"playable", {{"installUrl", GetParam().url}}}}));
  // A bare world is enough, as the request is handled within the call and no frame is stepped.
  engine::World world;
  auto& rt = world.Service<sdk::PlayableRuntime>();
  std::vector<std::string> opened;
  // Returning true reports the page as opened, which is what lets pagesOpened reach 1.
  rt.SetOpener([&](const std::string& u) {
    opened.push_back(u);
    return true;
  });
  rt.OpenInstallPage();
  EXPECT_EQ(rt.installRequests(), 1);
  EXPECT_EQ(opened.size(), GetParam().opened ? 1u : 0u);
  if (GetParam().opened) {
    EXPECT_EQ(opened[0], GetParam().url);
  }
  EXPECT_EQ(rt.pagesOpened(), GetParam().opened ? 1 : 0);
  EXPECT_NE(AllLogText().find("[sdk.playable] install page requested"), std::string::npos);
}

// The last row has an accepted scheme but a space in its path, so the scheme alone does not
// decide.
INSTANTIATE_TEST_SUITE_P(Urls, PlayableTest,
                         ::testing::Values(Case{"None", "", false}, Case{"Https", "https://example.com/gumlab", true},
                                           Case{"Http", "http://example.com/gumlab", true},
                                           Case{"FileScheme", "file:///etc/passwd", false},
                                           Case{"ScriptScheme", "javascript:alert(1)", false},
                                           Case{"SpaceInside", "https://example.com/a b", false}),
                         [](const auto& info) { return std::string(info.param.name); });

class PlayableHeadlessTest : public SdkTest {};

TEST_F(PlayableHeadlessTest, HeadlessRunOnlyLogsWhatItWouldOpenAndGameEndIsLogged) {
  WriteSettings(BaseSettings({{"playable", {{"installUrl", "https://example.com/gumlab"}}}}));
  engine::testing::Harness h;
  auto& rt = h.world().Service<sdk::PlayableRuntime>();
  rt.OpenInstallPage();
  rt.GameEnded();
  // Called twice to show that repeats are counted, not merged into one.
  rt.GameEnded();
  EXPECT_EQ(rt.pagesOpened(), 0);
  EXPECT_EQ(rt.gameEndedCalls(), 2);
  EXPECT_NE(AllLogText().find("headless: would open https://example.com/gumlab"), std::string::npos);
  EXPECT_NE(AllLogText().find("[sdk.playable] game ended"), std::string::npos);
}

}  // namespace
}  // namespace sdktest
