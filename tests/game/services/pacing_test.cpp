// Interstitial pacing: the timer against the interval, a forced interstitial, an ad that is not
// loaded, the store review taking one interstitial's place, the master volume around an ad;
// and, with the real main system running fixture levels, the unlock level and the kumite level
// inserted at the third attempt.
#include "game/audio_input/sound_manager.h"
#include "service_parts_test_support.h"
#include "tests/game/core/game_test_support.h"

namespace servicepartstest {
namespace {

class PacingTest : public ServicePartsTest {
 protected:
  void SetUp() override {
    ServicePartsTest::SetUp();
    WriteSettings(BaseSettings(QuickAds({{"review", {{"requestSeconds", 0.1}, {"dialogSeconds", 0.2}}}})));
  }
  int AdsShown() const { return CountLog("[sdk.ads] showing a interstitial ad"); }
};

TEST_F(PacingTest, TheTimerPacesAndIntervalZeroForces) {
  PartsScene s = Start();
  ASSERT_TRUE(StepUntilInterstitialReady(s));
  // Below the interval: nothing, not even an attempt.
  s.service->interstitialTimer = 29.5f;
  ASSERT_TRUE(RunInterstitial(s, 30));
  EXPECT_EQ(AdsShown(), 0);
  EXPECT_EQ(s.service->InterstitialCount(), 0);
  EXPECT_FALSE(s.service->LastInterstitialShown);
  EXPECT_GE(s.service->InterstitialTimer(), 29.5f);  // not reset
  // At the interval: one ad, the timer restarts.
  s.service->interstitialTimer = 30.f;
  ASSERT_TRUE(RunInterstitial(s, 30));
  EXPECT_EQ(AdsShown(), 1);
  EXPECT_EQ(s.service->InterstitialCount(), 1);
  EXPECT_TRUE(s.service->LastInterstitialShown);
  EXPECT_TRUE(s.wrapper->InterstitialLastShown());
  EXPECT_LT(s.service->InterstitialTimer(), 0.1f);
  // Interval 0 shows one right after another.
  ASSERT_TRUE(StepUntilInterstitialReady(s));
  ASSERT_LT(s.service->InterstitialTimer(), 30.f);
  ASSERT_TRUE(RunInterstitial(s, 0));
  EXPECT_EQ(AdsShown(), 2);
  EXPECT_EQ(s.service->InterstitialCount(), 2);
  // The play-time and interstitial clocks stood still while the ads played.
  EXPECT_LT(s.service->saveData().totalPlayTime, h->frame() * h->dt() - 1.5);
}

TEST_F(PacingTest, AnAdStillLoadingLeavesTheTimerRunningForTheNextLevelEnd) {
  PartsScene s = Start();
  s.service->interstitialTimer = 40.f;
  ASSERT_FALSE(s.ads->InterstitialReady());
  ASSERT_TRUE(RunInterstitial(s, 30));
  EXPECT_EQ(AdsShown(), 0);
  EXPECT_EQ(s.service->InterstitialCount(), 1);  // the attempt counts
  EXPECT_FALSE(s.service->LastInterstitialShown);
  EXPECT_EQ(QueuedOrSent(s.service, "qz_interstitial_not_ready"), 1);
  EXPECT_GE(s.service->InterstitialTimer(), 40.f);
  ASSERT_TRUE(StepUntilInterstitialReady(s));
  ASSERT_TRUE(RunInterstitial(s, 30));
  EXPECT_EQ(AdsShown(), 1);
  EXPECT_TRUE(s.service->LastInterstitialShown);
  EXPECT_LT(s.service->InterstitialTimer(), 0.1f);
}

TEST_F(PacingTest, TheStoreReviewTakesOneInterstitialsPlaceOnce) {
  PartsScene s = Start();
  ASSERT_TRUE(StepUntilInterstitialReady(s));
  // 1199 s of play: no review, the interstitial shows.
  s.service->Record().Edit().totalPlayTime = 1199;
  s.service->interstitialTimer = 31;
  ASSERT_TRUE(RunInterstitial(s, 30));
  EXPECT_EQ(AdsShown(), 1);
  EXPECT_FALSE(s.service->saveData().reviewRequested);
  EXPECT_EQ(CountLog("StoreReview:"), 0);

  // 1200 s or more: the review instead, even though the timer would allow an ad.
  ASSERT_TRUE(StepUntilInterstitialReady(s));
  s.service->Record().Edit().totalPlayTime = 1200;
  s.service->interstitialTimer = 31;
  const int count = s.service->InterstitialCount();
  ASSERT_TRUE(RunInterstitial(s, 30));
  EXPECT_EQ(AdsShown(), 1);
  EXPECT_EQ(s.service->InterstitialCount(), count);
  EXPECT_FALSE(s.service->LastInterstitialShown);
  EXPECT_GE(s.service->InterstitialTimer(), 31.f);  // neither compared nor reset
  EXPECT_TRUE(s.service->saveData().reviewRequested);
  EXPECT_EQ(StoredRecord()["reviewRequested"], true);
  EXPECT_EQ(QueuedOrSent(s.service, "qz_store_review"), 1);
  EXPECT_EQ(CountLog("StoreReview: 1200 >= 1200"), 1);
  EXPECT_EQ(CountLog("CoAndroidReview: RequestReviewFlow()"), 1);
  EXPECT_EQ(CountLog("CoAndroidReview: LauncheReviewFlow()"), 1);
  EXPECT_EQ(CountLog("CoAndroidReview end : NoError"), 1);

  // The next level end shows the interstitial again, and the review never comes back.
  ASSERT_TRUE(RunInterstitial(s, 30));
  EXPECT_EQ(AdsShown(), 2);
  EXPECT_TRUE(s.service->LastInterstitialShown);
  s.service->Record().Edit().totalPlayTime = 5000;
  s.service->interstitialTimer = 31;
  ASSERT_TRUE(StepUntilInterstitialReady(s));
  ASSERT_TRUE(RunInterstitial(s, 30));
  EXPECT_EQ(AdsShown(), 3);
  EXPECT_EQ(QueuedOrSent(s.service, "qz_store_review"), 1);
}

TEST_F(PacingTest, AFailedReviewIsLoggedAndStillCountsAsDone) {
  WriteSettings(
      BaseSettings(QuickAds({{"review", {{"requestSeconds", 0.1}, {"requestError", "ServiceUnavailable"}}}})));
  PartsScene s = Start();
  s.service->Record().Edit().totalPlayTime = 1300;
  ASSERT_TRUE(RunInterstitial(s, 30));
  EXPECT_EQ(CountLog("RequestReviewFlow Error: ServiceUnavailable", engine::LogKind::Error), 1);
  EXPECT_EQ(CountLog("CoAndroidReview end"), 0);
  EXPECT_TRUE(s.service->saveData().reviewRequested);
  EXPECT_EQ(QueuedOrSent(s.service, "qz_store_review"), 1);
}

TEST_F(PacingTest, TheMasterVolumeIsSilencedDuringTheAdAndRestoredAfter) {
  PartsScene s = Start(/*withSound=*/true);
  ASSERT_NE(s.sound, nullptr);
  ASSERT_TRUE(StepUntilInterstitialReady(s));
  s.sound->MasterVolume(-6.f);
  s.service->interstitialTimer = 30;
  Moldwork::Awaitable a = s.wrapper->CoTryShowInterstitial(30);
  ASSERT_TRUE(h->StepUntil([&] { return Sdk().fullScreenAdShowing(); }, 10));
  h->Step(45);  // past the 0.5 s fade, still inside the 1 s ad
  ASSERT_TRUE(Sdk().fullScreenAdShowing());
  EXPECT_LE(s.sound->MasterVolume(), s.sound->SilenceThresholdDb() + 0.01f);
  ASSERT_TRUE(h->StepUntil([&] { return a->IsCompleted; }, 120));
  h->Step(40);
  EXPECT_NEAR(s.sound->MasterVolume(), -6.f, 1e-3f);
}

// ---------------------------------------------------------------- with the main system

class PacingGameTest : public PacingTest {
 protected:
  // The service layer under a main system that plays the game-core fixture levels.
  void BuildGame(int unlockLevel) {
    MakeHarness();
    game.Build(h->world(), "", /*withServices=*/false);
    s.Build(h->world(), game.root->transform());  // templates come from the real content
    engine::Paths::SetContent(std::string(GUMLAB_TEST_DATA) + "/content");
    gametest::RegisterFixtures();
    Moldwork::EventEmitter::Singleton().Clear();
    Moldwork::MainSystem::isInSlowMotion = false;
    game.main->levelMasterData = engine::Resources::Load<Moldwork::LevelMasterData>("GameCore/LevelList");
    game.main->kumiteData = engine::Resources::Load<Moldwork::KumiteData>("GameCore/KumiteList");
    game.main->unlockInterstitialLevelIndex = unlockLevel;
    game.main->abTestManager.Reset(s.ab);
    h->Step();
    ASSERT_TRUE(h->StepUntil([&] { return game.Level() != nullptr; }, 10));
    ASSERT_TRUE(StepUntilInterstitialReady(s));
  }
  void TearDown() override {
    h.reset();
    Moldwork::EventEmitter::Singleton().Clear();
    PacingTest::TearDown();
  }
  // Completes the current level and waits for the next one to be in.
  void EndLevel(float timer) {
    const int index = game.main->CurrentLevelIndex;
    const int kumite = game.main->kumiteIndex;
    ASSERT_TRUE(StepUntilInterstitialReady(s));
    s.service->interstitialTimer = timer;
    game.KillAll();
    ASSERT_TRUE(h->StepUntil(
        [&] {
          return (game.main->CurrentLevelIndex != index || game.main->kumiteIndex != kumite) && game.Level() &&
                 !game.main->isBlockRestart;
        },
        600));
  }
  gametest::MainScene game;
  PartsScene s;
};

TEST_F(PacingGameTest, NoInterstitialBeforeTheUnlockLevelOneForcedAtItThenTheTimer) {
  BuildGame(/*unlockLevel=*/3);
  struct Step {
    float timer;
    int adsAfter;
  };
  const Step steps[] = {
      {100, 0}, {100, 0}, {100, 0},  // levels 0-2: never asked, whatever the timer
      {0, 1},                        // level 3: forced (interval 0)
      {12, 1},                       // level 4: 12 s of play is not enough
      {30, 2},                       // level 5: 30 s is
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("level " + std::to_string(i));
    ASSERT_EQ(game.main->CurrentLevelIndex, i);
    EndLevel(steps[i].timer);
    EXPECT_EQ(AdsShown(), steps[i].adsAfter);
  }
  EXPECT_EQ(s.service->InterstitialCount(), 2);
  EXPECT_EQ(game.main->kumiteIndex, 0);
}

TEST_F(PacingGameTest, KumiteOnInsertsAKumiteLevelAtTheThirdAttempt) {
  BuildGame(/*unlockLevel=*/0);
  s.kumite->Assign("On");
  struct Step {
    int countBefore;
    std::string next;
    int kumiteIndex;
  };
  const Step steps[] = {
      {0, "Level_B", 0},
      {1, "Level_C", 0},
      {2, "Kumite_A", 1},  // InterstitialCount 2: the special stage is announced and inserted
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.next);
    EXPECT_EQ(s.service->InterstitialCount(), st.countBefore);
    EndLevel(100);
    EXPECT_EQ(game.LevelName(), st.next);
    EXPECT_EQ(game.main->kumiteIndex, st.kumiteIndex);
    EXPECT_EQ(s.service->InterstitialCount(), st.countBefore + 1);
  }
  EXPECT_EQ(AdsShown(), 3);  // the kumite decision does not skip the interstitial
  EXPECT_EQ(game.main->CurrentLevelIndex, 2);
}

}  // namespace
}  // namespace servicepartstest
