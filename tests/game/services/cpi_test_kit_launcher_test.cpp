// The CPI test kit's launcher: a scene without a kit gets exactly one, from the prefab, as a root
// object so that it lives for the whole run; a scene that already has one (wherever it sits) gets
// no second, which would send every tracker event twice.
#include "services_test_support.h"

namespace servicestest {
namespace {

using Corvel::HyperCasual::CpiTestKitLauncher;

class CpiTestKitLauncherTest : public ServicesTest {};

TEST_F(CpiTestKitLauncherTest, AddsOneRootKitOnlyWhenTheSceneHasNone) {
  for (bool sceneHasKit : {false, true}) {
    SCOPED_TRACE(sceneHasKit ? "the scene has a kit" : "the scene has no kit");
    Restart();
    engine::World& w = h->world();
    // Nested, as the service prefab holds it: the launcher must search the whole scene.
    engine::GameObject* services = w.CreateObject("SystemServices");
    CpiTestKit* existing =
        sceneHasKit ? w.CreateObject("CpiTestKit", services->transform())->AddComponent<CpiTestKit>() : nullptr;
    w.CreateObject("Launcher", services->transform())->AddComponent<CpiTestKitLauncher>();
    h->Step(3);

    std::vector<CpiTestKit*> kits = w.FindObjectsOfType<CpiTestKit>(true);
    ASSERT_EQ(kits.size(), 1u);
    if (existing) {
      EXPECT_EQ(kits[0], existing);
      continue;
    }
    EXPECT_EQ(kits[0]->transform()->parent(), nullptr) << "not under the launcher, whose object may go";
    EXPECT_EQ(kits[0]->gameObject()->name(), "CpiTestKit");
    EXPECT_EQ(kits[0]->tracker.get(), kits[0]->GetComponent<TrackerWrapper>()) << "the prefab's own tracker";
    EXPECT_NE(kits[0]->tracker.get(), nullptr);
  }
}

}  // namespace
}  // namespace servicestest
