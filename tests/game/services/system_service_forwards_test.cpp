// The service's rewarded, resolution and debug entry points reach the parts of the scene (a
// forward to the wrong part, or lost on the way, shows here), and a service without those parts
// takes every call quietly.
#include "engine/render/quality.h"
#include "service_parts_test_support.h"

namespace servicepartstest {
namespace {

using ForwardsTest = ServicePartsTest;

TEST_F(ForwardsTest, OverlayEntriesReachTheOverlays) {
  PartsScene s = Start();
  h->Step(2);
  SystemService* service = s.service;

  service->SetEnableFpsView(true);
  // This check is fatal because the lines after it dereference the view.
  ASSERT_TRUE(s.overlays->fpsView);
  EXPECT_TRUE(s.overlays->fpsView->Visible());
  service->SetEnableFpsView(false);
  EXPECT_FALSE(s.overlays->fpsView->Visible());

  service->ShowDebugMenu();
  ASSERT_TRUE(s.overlays->debugMenu);
  EXPECT_TRUE(s.overlays->debugMenu->Visible());

  // The window must be absent before the call; otherwise the check after it would also pass for a
  // window made during start-up.
  EXPECT_FALSE(s.overlays->noConnectionWindow);
  service->InitNoConnectionWindow(3);
  EXPECT_TRUE(s.overlays->noConnectionWindow);

  service->HideBanner();
  EXPECT_TRUE(s.ads->bannerDisableRequested);

  service->RequestInAppReviewForDebug();
  // Waits at most 600 frames for the closing log line of the review. The exact count after it
  // rules out a second run up to that point.
  EXPECT_TRUE(h->StepUntil([&] { return CountLog("CoAndroidReview end") > 0; }, 600));
  EXPECT_EQ(CountLog("CoAndroidReview end"), 1);
}

TEST_F(ForwardsTest, RewardedAndResolutionEntriesReachPacingAndResolution) {
  PartsScene s = Start();
  ASSERT_TRUE(StepUntilInterstitialReady(s));
  SystemService* service = s.service;

  // Nothing asks for a rewarded ad until LoadRewarded does.
  EXPECT_FALSE(service->RewardedReady());
  service->LoadRewarded();
  ASSERT_TRUE(h->StepUntil([&] { return service->RewardedReady(); }, 300));
  // CoShowRewarded hands back a routine, which the test starts on the service and polls through
  // its handle. The reward flag is read once the routine has ended, when the outcome is settled.
  engine::Routine show = service->CoShowRewarded();
  engine::RoutineHandle run = engine::StartRoutine(service, std::move(show));
  ASSERT_TRUE(h->StepUntil([&] { return !h->world().routines().IsRunning(run); }, 600));
  EXPECT_TRUE(service->LastRewardedReceived());

  // Picks a sample count that differs from the current one (4 becomes 2, 1 or 2 becomes 4), so a
  // request that gets lost cannot pass the check below.
  const int msaa = service->MsaaSamples() == 4 ? 2 : 4;
  service->TryApplyResolution(service->ScreenDpi(), msaa, true, 30.0);
  EXPECT_EQ(service->MsaaSamples(), msaa);
  EXPECT_TRUE(service->ShadowCascaded());
  EXPECT_EQ(StoredRecord()["msaa"], msaa);

  service->SetShadowDistanceOverride(12.f);
  EXPECT_FLOAT_EQ(engine::QualitySettings::active().shadowDistance, 12.f);
  service->ClearShadowDistanceOverride();
  EXPECT_FLOAT_EQ(engine::QualitySettings::active().shadowDistance,
                  service->resolutionSettings.GetShadowDistance(true));
  // The field is written directly here, without the setter, so it is UpdateShadowDistance that has
  // to carry the 20 to the quality settings.
  service->shadowDistanceOverride = 20.f;
  service->UpdateShadowDistance();
  EXPECT_FLOAT_EQ(engine::QualitySettings::active().shadowDistance, 20.f);
}

TEST_F(ForwardsTest, WithoutThePartsEveryEntryIsQuiet) {
  MakeHarness();
  ServiceScene s;  // the service objects only: no ad front, pacing, resolution or overlays
  s.Build(h->world());
  s.wrapper->HandleSetup();
  h->Step(2);
  SystemService* service = s.service;
  // A copy taken before the calls, so the comparisons at the end are against the values from
  // before the request.
  const Corvel::HyperCasual::SaveData record = service->saveData();
  service->ShowDebugMenu();
  service->SetEnableFpsView(true);
  service->InitNoConnectionWindow(3);
  service->ShowMediationDebugger();
  service->ShowCreativeDebugger();
  service->HideBanner();
  service->LoadRewarded();
  // Asks for 50 dpi more than recorded; with no resolution part to take the request, the recorded
  // dpi and msaa must stay as they were.
  service->TryApplyResolution(record.urpDpi + 50, 4, true, 30.0);
  // Even without pacing a routine must come back that can be started, and it has to end by itself
  // within two frames.
  engine::RoutineHandle run = engine::StartRoutine(service, service->CoShowRewarded());
  h->Step(2);
  EXPECT_FALSE(h->world().routines().IsRunning(run));
  EXPECT_EQ(service->saveData().msaa, record.msaa);
  EXPECT_EQ(service->saveData().urpDpi, record.urpDpi);
  EXPECT_EQ(service->canvasTransform.get(), nullptr);
  EXPECT_EQ(CountLog("", engine::LogKind::Error), 0);
  EXPECT_EQ(CountLog("", engine::LogKind::Exception), 0);
}

}  // namespace
}  // namespace servicepartstest
