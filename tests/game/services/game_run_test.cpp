// A start-up run of the game core over the real service template: the main system finds its
// players through the wrappers, the service layer starts in order, levels are played, and the
// output files hold what a person expects: level events in the right order (the level-end
// values taken before the completion presentation), the tracker's level tokens, a readable save
// record, and no key anywhere.
#include "engine/anim/anim.h"
#include "engine/anim/timeline.h"
#include "engine/assets/template.h"
#include "game/gimmicks/gimmicks.h"
#include "game/ui/ui.h"
#include "services_test_support.h"
#include "tests/game/core/game_test_support.h"

namespace servicestest {
namespace {

class GameRunTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    engine::RegisterAnimComponents();
    // The template carries the ad front, so the unlock level (0 here) forces an interstitial.
    // The run is about level events: the ads fill quickly, play briefly and pay nothing, so the
    // ad front writes nothing of its own to analytics while its overlay still holds the level
    // cycle (and the ad units still pass through the SDK for the key scan at the end).
    UseEventTokenKeys();
    nlohmann::json settings = BaseSettings(WithEventTokens());
    settings.merge_patch(
        {{"ads",
          {{"initialize", {{"frames", 2}}},
           {"interstitial", {{"fillRate", 1.0}, {"latencySeconds", 0.2}, {"durationSeconds", 0.5}, {"revenue", 0.0}}},
           {"banner", {{"revenue", 0.0}}}}}});
    WriteSettings(settings);
    engine::Log::OpenFile(DataFile("gumlab.log"));
    MakeHarness();
  }
  void TearDown() override {
    engine::Log::CloseFile();
    ServicesTest::TearDown();
  }

  // Main (core fixture) + the service template from the game's content + the A/B units, and a
  // one-second completion presentation.
  void BuildScene() {
    engine::GameObject* services = engine::InstantiatePath("Corvel/Prefabs/SystemServices");
    ASSERT_NE(services, nullptr);
    buildVersion_ = engine::Resources::Load<engine::TextAsset>(SystemService::BUILD_VERSION_PATH);
    // The levels are the core's fixtures.
    engine::Paths::SetContent(std::string(GUMLAB_TEST_DATA) + "/content");
    gametest::RegisterFixtures();
    scene.Build(h->world(), "GameCore/LevelList", false, true);
    services->transform()->SetParent(scene.root->transform(), false);
    service = services->GetComponentInChildren<SystemService>();
    wrapper = services->GetComponentInChildren<Moldwork::SystemServiceWrapper>();
    ASSERT_TRUE(service && wrapper);
    engine::GameObject* ab = h->world().CreateObject("AbTests", scene.root->transform());
    auto* manager = ab->AddComponent<AbTestManager>();
    auto* table = ab->AddComponent<LevelTableTest>();
    table->items.push_back({LevelTableTest::Names::V12_E, scene.main->levelMasterData});
    auto* kumite = ab->AddComponent<KumiteTest>();
    manager->units.push_back({"LevelTable", engine::Ref<IAbTestUnit>(table)});
    manager->units.push_back({"Kumite", engine::Ref<IAbTestUnit>(kumite)});
    scene.main->abTestManager.Reset(manager);
    wrapper->abTestManager.Reset(manager);

    engine::GameObject* complete = h->world().CreateObject("Complete", scene.root->transform());
    auto* player = complete->AddComponent<engine::TimelinePlayer>();
    auto timeline = std::make_shared<engine::TimelineAsset>();
    timeline->duration = 1.0;
    player->SetAsset(timeline);
    complete->SetActive(false);
    scene.main->completePlayableDirector.Reset(player);
  }

  gametest::MainScene scene;
  SystemService* service = nullptr;
  Moldwork::SystemServiceWrapper* wrapper = nullptr;
  std::shared_ptr<engine::TextAsset> buildVersion_;
};

TEST_F(GameRunTest, ThreeLevelsWriteLevelEventsInOrderAndNoKeyAnywhere) {
  BuildScene();
  h->Step(4);
  ASSERT_EQ(scene.LevelName(), "Level_A");
  // The main system found its players through the service wrapper.
  EXPECT_EQ(scene.main->soundPlayer.get(), static_cast<Moldwork::ISoundPlayer*>(wrapper));
  EXPECT_EQ(scene.main->vibrationPlayer.get(), static_cast<Moldwork::IVibrationPlayer*>(wrapper));
  EXPECT_EQ(scene.main->interstitialPlayer.get(), static_cast<Moldwork::IInterstitialPlayer*>(wrapper));
  EXPECT_EQ(scene.main->interstitialMetrics.get(), static_cast<IInterstitialMetrics*>(wrapper));
  EXPECT_TRUE(service->started());
  // The build number is read at the end of the start routine, after the ad SDK started.
  ASSERT_TRUE(h->StepUntil([&] { return service->analyticsBackend != nullptr; }, 60));
  EXPECT_EQ(service->BuildVersion, std::stoi(buildVersion_->text));

  std::vector<float> levelTimes;
  const std::vector<std::string> expected = {"Level_A", "Level_B", "Level_C"};
  for (int level = 0; level < 3; ++level) {
    ASSERT_EQ(scene.LevelName(), expected[level]);
    h->Step(30 + 15 * level);
    levelTimes.push_back(service->levelTime);
    scene.KillAll();
    // 1 s of presentation, 0.5 s of wait, the forced interstitial after the first level (0.5 s,
    // no play time), then the load of the next level.
    ASSERT_TRUE(h->StepUntil([&] { return scene.LevelName() == expected[(level + 1) % 3]; }, 200));
    h->Step(2);
  }
  // One interstitial, seen, at the unlock level; the later level ends came before 30 s of play.
  EXPECT_EQ(service->InterstitialCount(), 1);
  EXPECT_EQ(CountLog("showing a interstitial ad"), 1);
  ASSERT_TRUE(StepUntilReal([&] { return BackendReady(service); }));
  h->Step(2);

  auto lines = AnalyticsLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0]["kind"], "user_property");
  EXPECT_EQ(lines[0]["name"], "test_group_0");
  EXPECT_EQ(lines[0]["value"], "LevelTable_V12_E");
  EXPECT_EQ(lines[1]["value"], "Kumite_Off");
  EXPECT_EQ(EventNames(lines), (std::vector<std::string>{"qz_first_open", "level_start", "level_end", "level_start",
                                                         "level_end", "level_start", "level_end", "level_start"}));
  auto events = Events(lines);
  for (int level = 0; level < 3; ++level) {
    const auto& start = events[1 + 2 * level]["params"];
    const auto& end = events[2 + 2 * level]["params"];
    const auto& next = events[3 + 2 * level]["params"];
    // The level end is reported before the presentation: its time is the play up to the last kill.
    EXPECT_NEAR(end["level_time"].get<double>(), levelTimes[level], 1e-5) << level;
    EXPECT_NEAR(end["avg_frame_time"].get<double>(), 1.0 / 60.0, 1e-5) << level;
    // The presentation and the wait are play time all the same.
    const double between = next["total_play_time"].get<double>() - start["total_play_time"].get<double>();
    EXPECT_GT(between, end["level_time"].get<double>() + 1.5) << level;
    EXPECT_NEAR(end["total_play_time"].get<double>() - start["total_play_time"].get<double>(),
                end["level_time"].get<double>(), 1e-4)
        << level;
  }

  // The tracker got the level tokens (by setting name), the loop after the last list entry.
  std::vector<std::string> tracked;
  for (auto& l : TrackerLines())
    if (l["kind"] == "event") tracked.push_back(l["token"].get<std::string>());
  EXPECT_EQ(tracked, (std::vector<std::string>{"TrackerLevelStartEventToken", "TrackerLevelEndEventToken",
                                               "TrackerLevelStartEventToken", "TrackerLevelEndEventToken",
                                               "TrackerLevelStartEventToken", "TrackerLevelEndEventToken",
                                               "TrackerLevelLoopEventToken", "TrackerLevelStartEventToken"}));

  // The save record is readable and carries the play time of the last level start.
  auto record = StoredRecord();
  EXPECT_EQ(record["testGroupValues"], nlohmann::ordered_json::array({"LevelTable_V12_E", "Kumite_Off"}));
  EXPECT_NEAR(record["totalPlayTime"].get<double>(), events.back()["params"]["total_play_time"].get<double>(), 1e-4);
  EXPECT_EQ(engine::Prefs::GetInt(Moldwork::MainSystem::LEVEL_INDEX_KEY), 3);

  h.reset();
  engine::Log::CloseFile();
  ExpectNoSecretAnywhere();
}

TEST_F(GameRunTest, SettingsTogglesFromTheGameSurviveARestart) {
  BuildScene();
  h->Step(4);
  EXPECT_TRUE(scene.main->soundPlayer->SoundEnabled());
  scene.main->soundPlayer->HandleToggleSound();
  scene.main->OnToggleVibration();
  EXPECT_EQ(scene.main->PlaySE("Lab/break"), -1);  // sound is off now

  Restart();
  engine::Paths::SetContent(GUMLAB_CONTENT);
  scene = gametest::MainScene{};
  BuildScene();
  h->Step(4);
  EXPECT_FALSE(scene.main->soundPlayer->SoundEnabled());
  EXPECT_FALSE(scene.main->vibrationPlayer->VibrationEnabled());
}

// The main scene carries the service layer: the template under the main system's object, its
// wrapper pointed at the scene's A/B manager.
TEST_F(ServicesTest, TheMainSceneStartsTheServiceLayer) {
  RegisterGameGimmicksComponents();  // the scene's electric colour switch
  RegisterGameUiComponents();
  engine::RegisterAnimComponents();
  MakeHarness();
  auto main = engine::Resources::Load<engine::Template>("Scenes/Main");
  ASSERT_TRUE(main) << "content/Scenes/Main.json";
  engine::GameObject* root = engine::InstantiateOrThrow(main);
  ASSERT_NE(root, nullptr);
  h->Step(3);
  auto* ms = Moldwork::MainSystem::Singleton();
  ASSERT_NE(ms, nullptr);
  auto* wrapper = root->GetComponentInChildren<Moldwork::SystemServiceWrapper>();
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->abTestManager.get(), ms->abTestManager.get());
  EXPECT_EQ(ms->soundPlayer.get(), static_cast<Moldwork::ISoundPlayer*>(wrapper));
  EXPECT_EQ(ms->interstitialMetrics.get(), static_cast<IInterstitialMetrics*>(wrapper));
  ASSERT_TRUE(wrapper->systemService);
  EXPECT_TRUE(wrapper->systemService->started());
  EXPECT_TRUE(wrapper->systemService->SoundManager());
  EXPECT_EQ(StoredRecord()["testGroupAssigned"], true);
  EXPECT_EQ(CountLog("SystemServiceが見つかりません"), 0);
  EXPECT_EQ(CountLog("AbTestManagerが見つかりません"), 0);
}

}  // namespace
}  // namespace servicestest
