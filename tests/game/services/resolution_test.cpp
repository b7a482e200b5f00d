// Resolution and quality: the render sizes of the tuning's worked examples, the tier choice,
// the window left alone, the measured step down / stay / up, the draw's odds, the level-start
// and in-level measurement points, and the mends for a display reporting 0 Hz or 0 dpi.
#include <cmath>

#include "engine/platform/device_facts.h"
#include "engine/render/render_system.h"
#include "service_parts_test_support.h"

namespace servicepartstest {
namespace {

using Knobs = ResolutionControl::Knobs;

class ResolutionTest : public ServicePartsTest {
 protected:
  // The service on a 1080 x 1920 screen at 400 dpi (a phone's figures).
  PartsScene StartPhone(float dpi = 400, engine::RefreshRate hz = {60, 1}) {
    MakeHarness({.screenSize = {1080, 1920}, .refreshRate = hz});
    h->controls().SetDpi(dpi);
    return Start();
  }
  static Knobs KnobsOf(const SystemService* s) {
    return {s->saveData().urpDpi, s->saveData().msaa, s->saveData().shadowCascadeEnabled};
  }
  // The knobs, and an empty history (or, with `historyFps`, one measured at these knobs, which
  // leaves nothing to learn).
  static void SetKnobs(SystemService* s, Knobs k, float historyFps = 0) {
    s->Record().Edit().urpDpi = k.dpi;
    s->Record().Edit().msaa = k.msaa;
    s->Record().Edit().shadowCascadeEnabled = k.shadowCascadeEnabled;
    s->Record().Edit().prevFps = historyFps;
    s->Record().Edit().prevUrpDpi = historyFps > 0 ? k.dpi : 0;
    s->Record().Edit().prevMsaa = historyFps > 0 ? k.msaa : 0;
    s->Record().Edit().prevShadowCascadeEnabled = historyFps > 0 && k.shadowCascadeEnabled;
    s->Record().Edit().dFpsPerReso = 0;
  }
  // How often each candidate wins over n measurements from the same state.
  struct Odds {
    int down = 0, stay = 0, up = 0;
  };
  Odds Draw(const PartsScene& s, Knobs start, double avgFrameTime, bool downOnly, int n, bool flatHistory = false) {
    Odds o;
    for (int i = 0; i < n; ++i) {
      SetKnobs(s.service, start, flatHistory ? static_cast<float>(1000.0 / avgFrameTime) : 0.f);
      s.service->TryChangeResolution(avgFrameTime, downOnly);
      Knobs after = KnobsOf(s.service);
      Knobs down = start, up = start;
      ResolutionControl::DownResolution(s.service->View(), down.dpi, down.msaa, down.shadowCascadeEnabled);
      ResolutionControl::UpResolution(s.service->View(), up.dpi, up.msaa, up.shadowCascadeEnabled);
      if (after == start)
        ++o.stay;
      else if (after == down)
        ++o.down;
      else if (after == up)
        ++o.up;
      else
        ADD_FAILURE() << "a step that is neither down, stay nor up";
    }
    return o;
  }
};

TEST_F(ResolutionTest, WorkedExamplesGiveTheirRenderSizes) {
  struct Case {
    int W, H;
    float physicalDpi, dpi;
    engine::IVec2 render;
    float effectiveDpi;
    int tier;  // index into Low 1024, Medium 2048, High 4096
  };
  const Case cases[] = {
      {1080, 2340, 400, 250, {676, 1464}, 250.f, 1},           // scale 0.625, ceilings 675 / 1463 raised to 4s
      {720, 1280, 320, 150, {480, 856}, 640.f / 3.f, 0},       // the short side raised to 480: scale 2/3
      {1080, 1920, 400, 500, {1080, 1920}, 400.f, 2},          // above the physical dpi: native, physical dpi
      {540, 960, 0, 250, {540, 960}, engine::kDefaultDpi, 1},  // 0 dpi reads as the default 160
  };
  PartsScene s = StartPhone();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " dpi " + std::to_string(c.dpi));
    s.service->physicalWidth = c.W;
    s.service->physicalHeight = c.H;
    s.service->physicalDpi = c.physicalDpi;
    const float effective = s.service->ApplyResolution(c.dpi, 1, false);
    EXPECT_NEAR(effective, c.effectiveDpi, 1e-3f);
    EXPECT_TRUE(std::isfinite(effective));
    EXPECT_EQ(engine::QualitySettings::renderResolution(), c.render);
    EXPECT_EQ(engine::QualitySettings::activeIndex(), c.tier);
    EXPECT_EQ(engine::QualitySettings::active().renderScale, 1.f);
  }
  EXPECT_EQ(CountLog("SetReso: 676x1464 physicalDpi=400 settingDpi=250 1080x2340 scale=0.625 shadow=2048 msaa=1 "
                     "index=1 cascadeS=False"),
            1);
}

TEST_F(ResolutionTest, SampleCountCascadesAndShadowDistanceGoOnTheChosenTier) {
  PartsScene s = StartPhone();
  s.service->ApplyResolution(250, 3, false);  // 3 samples are not a setting
  EXPECT_EQ(engine::QualitySettings::active().msaa, 1);
  EXPECT_EQ(engine::QualitySettings::active().shadowCascades, 1);
  EXPECT_EQ(engine::QualitySettings::active().shadowDistance, 64.f);
  s.service->ApplyResolution(250, 4, true);
  EXPECT_EQ(engine::QualitySettings::active().msaa, 4);
  EXPECT_EQ(engine::QualitySettings::active().shadowCascades, 2);
  EXPECT_EQ(engine::QualitySettings::active().shadowDistance, 256.f);
  s.service->SetShadowDistanceOverride(100);
  EXPECT_EQ(engine::QualitySettings::active().shadowDistance, 100.f);
  s.service->ApplyResolution(250, 4, true);
  EXPECT_EQ(engine::QualitySettings::active().shadowDistance, 100.f);
  s.service->ClearShadowDistanceOverride();
  EXPECT_EQ(engine::QualitySettings::active().shadowDistance, 64.f);  // the stored record has no cascades
}

TEST_F(ResolutionTest, ARenderSizeAboveEveryTierTakesTheLargestAndNoTierIsAnError) {
  PartsScene s = StartPhone();
  s.service->resolutionSettings.urpAssets = {{"A", 1024, 1, 1, 64.f, 1.f, true}, {"B", 512, 1, 1, 64.f, 1.f, true}};
  ResolutionControl fresh;  // installs the new tiers on its first apply
  fresh.ApplyResolution(s.service->View(), 400, 1, false);
  EXPECT_EQ(engine::QualitySettings::activeIndex(), 0);
  EXPECT_EQ(CountLog("shadow=1024 msaa=1 index=-1"), 1);

  s.service->resolutionSettings.urpAssets.clear();
  ResolutionControl none;
  try {
    none.ApplyResolution(s.service->View(), 250, 1, false);
    FAIL() << "no tier must be an error";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("解像度がありえない: ", 0), 0u) << e.what();
  }
}

TEST_F(ResolutionTest, OnlyTheOffscreenTargetChangesNeverTheWindow) {
  PartsScene s = StartPhone();
  auto& render = h->world().Service<engine::RenderSystem>();
  const engine::IVec2 window = h->platform().screenSize();
  EXPECT_EQ(render.outputSize(), window);
  EXPECT_EQ(render.renderSize(), engine::IVec2(676, 1200));  // applied at start: 250 of 400 dpi
  s.service->ApplyResolution(200, 2, false);
  EXPECT_EQ(render.renderSize(), engine::IVec2(540, 960));
  EXPECT_EQ(render.outputSize(), window);
  EXPECT_EQ(h->platform().screenSize(), window);
  EXPECT_EQ(engine::QualitySettings::active().msaa, 2);
}

TEST_F(ResolutionTest, StartUpAppliesTheStoredKnobsAndStoresTheEffectiveDpi) {
  MakeHarness({.screenSize = {1080, 1920}});
  h->controls().SetDpi(400);
  Start();
  auto record = StoredRecord();
  record["urpDpi"] = 500;
  record["msaa"] = 4;
  engine::Prefs::SetString(SystemService::SAVE_DATA_KEY, record.dump());
  engine::Prefs::Save();
  Restart({.screenSize = {1080, 1920}});
  h->controls().SetDpi(400);
  PartsScene s = Start();
  EXPECT_EQ(engine::QualitySettings::renderResolution(), engine::IVec2(1080, 1920));
  EXPECT_EQ(engine::QualitySettings::active().msaa, 4);
  EXPECT_EQ(s.service->saveData().urpDpi, 400.f);
  EXPECT_EQ(StoredRecord()["urpDpi"], 400);
}

TEST_F(ResolutionTest, SlowFramesStepTheResolutionDown) {
  engine::Random::InitState(7);
  PartsScene s = StartPhone();
  ASSERT_EQ(KnobsOf(s.service), (Knobs{250, 1, false}));
  s.service->TryChangeResolution(100.0, false);  // 10 fps on a 60 Hz display
  EXPECT_NEAR(s.service->saveData().urpDpi, 250.f / 1.1f, 1e-3f);
  EXPECT_EQ(s.service->saveData().msaa, 1);
  // The learned slope: half of (10 - 60) over the score gained since the (empty) history.
  EXPECT_NEAR(s.service->saveData().dFpsPerReso, 0.5 * (10.0 - 60.0) / 250.0, 1e-6);
  EXPECT_NEAR(s.service->saveData().prevFps, 10.f, 1e-4f);
  EXPECT_EQ(s.service->saveData().prevUrpDpi, 250.f);
  EXPECT_EQ(engine::QualitySettings::renderResolution(), engine::IVec2(616, 1092));
  EXPECT_EQ(CountLog("TryApplyResolution: fps=10.00 dpi: 250 -> 227.27"), 1);
  EXPECT_NEAR(StoredRecord()["urpDpi"].get<double>(), 250.0 / 1.1, 1e-3);
}

TEST_F(ResolutionTest, FullFrameRateAtNativeDpiStepsTheSamplesUp) {
  engine::Random::InitState(5);  // the step is drawn: a fixed seed keeps the test repeatable
  PartsScene s = StartPhone();
  SetKnobs(s.service, {400, 1, false});
  s.service->TryChangeResolution(1000.0 / 60.0, false);
  EXPECT_EQ(KnobsOf(s.service), (Knobs{400, 2, false}));
  EXPECT_EQ(engine::QualitySettings::active().msaa, 2);
}

TEST_F(ResolutionTest, DownOnlyNeverStepsUp) {
  engine::Random::InitState(3);
  PartsScene s = StartPhone();
  Odds o = Draw(s, {400, 1, false}, 1000.0 / 60.0, /*downOnly=*/true, 200);
  EXPECT_EQ(o.up, 0);
  // At full frame rate staying scores above stepping down, which still wins now and then.
  EXPECT_GT(o.stay, 3 * o.down);
  EXPECT_GT(o.down, 0);
}

TEST_F(ResolutionTest, WithEveryWeightZeroDownAndStayAreEquallyLikely) {
  engine::Random::InitState(11);
  PartsScene s = StartPhone();
  // A frame rate so low that every score to the 64th power is 0, and nothing learned that
  // would predict better for another step.
  Odds downOnly = Draw(s, {250, 2, false}, 1e12, true, 300, true);
  EXPECT_EQ(downOnly.up, 0);
  EXPECT_NEAR(downOnly.down, 150, 45);
  EXPECT_NEAR(downOnly.stay, 150, 45);
  Odds all = Draw(s, {250, 2, false}, 1e12, false, 300, true);
  EXPECT_NEAR(all.down, 100, 40);
  EXPECT_NEAR(all.stay, 100, 40);
  EXPECT_NEAR(all.up, 100, 40);
}

TEST_F(ResolutionTest, AtTheTopWithoutCascadesEveryCallIsDownOnly) {
  engine::Random::InitState(5);
  PartsScene s = StartPhone();
  ASSERT_FALSE(s.service->resolutionSettings.shadowCascadeEnabled);
  Knobs top{400, 4, false};
  Knobs up = top;
  ResolutionControl::UpResolution(s.service->View(), up.dpi, up.msaa, up.shadowCascadeEnabled);
  ASSERT_EQ(up, top);
  // Zero weights split 1/2 : 1/2 (down-only), not 1/3 : 1/3 : 1/3.
  Odds o = Draw(s, top, 1e12, /*downOnly=*/false, 300, true);
  EXPECT_EQ(o.up, 0);
  EXPECT_NEAR(o.down, 150, 45);
  EXPECT_NEAR(o.stay, 150, 45);
  // With cascades allowed, up means cascades on.
  s.service->resolutionSettings.shadowCascadeEnabled = true;
  ResolutionControl::UpResolution(s.service->View(), up.dpi, up.msaa, up.shadowCascadeEnabled);
  EXPECT_EQ(up, (Knobs{400, 4, true}));
  Knobs down = up;
  ResolutionControl::DownResolution(s.service->View(), down.dpi, down.msaa, down.shadowCascadeEnabled);
  EXPECT_EQ(down, top);
}

TEST_F(ResolutionTest, ADisplayReportingZeroHertzMeasuresAsSixty) {
  engine::Random::InitState(7);
  PartsScene s = StartPhone(400, {0, 1});
  EXPECT_EQ(engine::Time::targetFrameRate, 60);
  s.service->TryChangeResolution(100.0, false);
  EXPECT_NEAR(s.service->saveData().dFpsPerReso, 0.5 * (10.0 - 60.0) / 250.0, 1e-6);
  EXPECT_NEAR(s.service->saveData().urpDpi, 250.f / 1.1f, 1e-3f);
  EXPECT_TRUE(std::isfinite(s.service->saveData().prevFps));
}

TEST_F(ResolutionTest, ADisplayReportingZeroDpiRendersAtTheDefaultDpi) {
  PartsScene s = StartPhone(/*dpi=*/0);
  EXPECT_EQ(s.service->physicalDpi, engine::kDefaultDpi);
  // 250 dpi of a 160 dpi display: native size, effective dpi 160.
  EXPECT_EQ(engine::QualitySettings::renderResolution(), engine::IVec2(1080, 1920));
  EXPECT_EQ(s.service->saveData().urpDpi, engine::kDefaultDpi);
  s.service->TryChangeResolution(50.0, false);
  EXPECT_TRUE(std::isfinite(s.service->saveData().urpDpi));
  EXPECT_TRUE(std::isfinite(s.service->saveData().dFpsPerReso));
}

TEST_F(ResolutionTest, UnchangedKnobsAreNeitherLoggedNorSaved) {
  PartsScene s = StartPhone();
  const double stored = StoredRecord()["totalPlayTime"].get<double>();
  s.service->Record().Edit().totalPlayTime = stored + 100;  // would show up in a save
  s.service->TryApplyResolution(250, 1, false, 30);
  EXPECT_EQ(CountLog("TryApplyResolution"), 0);
  EXPECT_EQ(StoredRecord()["totalPlayTime"].get<double>(), stored);
  ASSERT_TRUE(std::isfinite(stored));
}

TEST_F(ResolutionTest, TheLevelStartMeasuresTheWholePreviousLevel) {
  engine::Random::InitState(7);
  PartsScene s = StartPhone();
  // Shorter than the threshold: no measurement.
  s.service->levelTime = 7.5f;
  s.service->levelFrames = 75;
  s.service->OnLevelStart(true, false);
  EXPECT_EQ(s.service->saveData().prevFps, 0.f);
  EXPECT_EQ(s.service->saveData().urpDpi, 250.f);
  // Ten seconds at 10 fps: measured at the next level start, and stepped down.
  s.service->levelTime = 10;
  s.service->levelFrames = 100;
  s.service->OnLevelStart(true, false);
  EXPECT_NEAR(s.service->saveData().prevFps, 10.f, 1e-3f);
  EXPECT_NEAR(s.service->saveData().urpDpi, 250.f / 1.1f, 1e-3f);
}

TEST_F(ResolutionTest, ALevelCrossingTheThresholdIsMeasuredOnceWhileRunning) {
  PartsScene s = StartPhone();
  s.service->OnLevelStart(false, false);
  h->Step(8 * 60 - 2);
  EXPECT_EQ(s.service->saveData().prevFps, 0.f);
  h->Step(4);
  EXPECT_NEAR(s.service->saveData().prevFps, 60.f, 0.5f);
  s.service->Record().Edit().prevFps = -1;  // marks a second measurement
  h->Step(120);
  EXPECT_EQ(s.service->saveData().prevFps, -1.f);
}

TEST(LocalQualitySettingsTest, OneKnownFigureBelowItsThresholdMakesADeviceLowEnd) {
  Corvel::HyperCasual::LocalQualitySettings q;
  using F = Corvel::HyperCasual::DeviceFigures;
  EXPECT_FALSE(q.IsLowEnd(F{2400, 8, 8192, -1, -1}));  // unknown graphics figures never count
  EXPECT_TRUE(q.IsLowEnd(F{1400, 8, 8192, -1, -1}));
  EXPECT_TRUE(q.IsLowEnd(F{2400, 2, 8192, -1, -1}));
  EXPECT_TRUE(q.IsLowEnd(F{2400, 8, 1024, -1, -1}));
  EXPECT_TRUE(q.IsLowEnd(F{2400, 8, 8192, 256, -1}));
  EXPECT_TRUE(q.IsLowEnd(F{2400, 8, 8192, 1024, 30}));
  EXPECT_FALSE(q.IsLowEnd(F{}));
  const F host = F::Read();
  EXPECT_GT(host.processorCount, 0);
  EXPECT_GT(host.systemMemorySize, 0);
}

}  // namespace
}  // namespace servicepartstest
