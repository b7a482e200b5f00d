/*
 * Adapts render quality to the measured frame rate and turns off costly effects on weak devices.
 * Three knobs, render dpi, MSAA and shadow cascades, live in the save record. TryChangeResolution
 * takes an average frame time, scores one step down, staying, and one step up, and draws one at
 * random by weight; TryApplyResolution then passes a change to ApplyResolution and stores it.
 * LocalQualitySettings is separate and compares hardware figures with thresholds.
 */
#include "game/services/resolution.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/assets/archive.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/device_facts.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/post_effects.h"
#include "engine/render/quality.h"
#include "game/core/main_system.h"
#include "game/core/utils.h"
#include "game/services/save_record.h"

namespace Corvel::HyperCasual {

namespace {

const char* BoolText(bool b) { return b ? "True" : "False"; }

// Ceiling that ignores float noise below 1e-4 pixel.
int CeilPixels(double x) { return static_cast<int>(std::ceil(x - 1e-4)); }

}  // namespace

// ApplyResolution, UpResolution and CalcResoScore share this density, so the ceiling for dpi steps
// and the scale computed from them agree.
float ResolutionControl::PhysicalDpi(const ResolutionView& v) { return engine::DpiOrDefault(v.screen.dpi); }

// ---------------------------------------------------------------- apply

float ResolutionControl::ApplyResolution(const ResolutionView& v, float dpi, int msaa, bool shadowCascadeEnabled) {
  // Turns a wanted dpi into a scale of the native size: 1080x2400 at 400 physical dpi with a dpi
  // of 200 gives 0.5, so 540x1200. The return value is the dpi really reached, which differs from
  // the request when the minimum side or the cap at native size steps in.
  const ResolutionSettings& settings = v.settings;
  double W = v.screen.width, H = v.screen.height;
  if (W <= 0 || H <= 0) {
    engine::IVec2 screen = Moldwork::Utils::ScreenSize();
    W = screen.x;
    H = screen.y;
  }
  const double physicalDpi = PhysicalDpi(v);

  // 1. (diagonal / physical dpi x dpi / diagonal, as the tuning was made; the diagonal cancels)
  const double diagonal = std::sqrt(W * W + H * H);
  double scale = diagonal / physicalDpi * double(dpi) / diagonal;
  double w = scale * W, h = scale * H;
  // 2. The shorter side never goes below minVmin.
  const double shorterNative = std::min(W, H);
  // With minVmin 720 the 540 above is too small, so the scale becomes 720 / 1080 and the size
  // 720x1600. The shorter side is assigned directly so that rounding cannot move it off minVmin.
  if (std::min(w, h) < settings.minVmin) {
    scale = settings.minVmin / shorterNative;
    w = W <= H ? double(settings.minVmin) : scale * W;
    h = W <= H ? scale * H : double(settings.minVmin);
  }
  // 3.
  const double size = std::max(w, h);
  // Rendering does not exceed native pixels: a 480-pixel side with minVmin 720 would give 1.5 and
  // is cut to 1. The size used for the tier choice was taken before this cap.
  scale = std::min(scale, 1.0);

  // 4. The tier whose shadow map is the smallest one above the render size.
  if (settings.urpAssets.empty()) throw std::runtime_error(fmt::format("解像度がありえない: {}", size));
  // The tiers are installed on the first call; later calls edit the list that QualitySettings
  // holds.
  if (!tiersInstalled_) {
    engine::QualitySettings::SetTiers(settings.urpAssets, engine::QualitySettings::activeIndex());
    tiersInstalled_ = true;
  }
  std::vector<engine::QualityTier>& tiers = engine::QualitySettings::tiers();
  // The comparison is strict: with shadow maps of 1024, 2048 and 4096, a size of 1600 takes 2048,
  // while a size of 2048 takes 4096.
  int index = -1;
  for (int i = 0; i < static_cast<int>(tiers.size()); ++i) {
    if (tiers[i].shadowResolution > size && (index < 0 || tiers[i].shadowResolution < tiers[index].shadowResolution))
      index = i;
  }
  // When no shadow map is larger than the render size, the largest one is used. index stays -1 so
  // that the log shows this case.
  int chosen = index;
  if (chosen < 0) {
    chosen = 0;
    for (int i = 1; i < static_cast<int>(tiers.size()); ++i)
      if (tiers[i].shadowResolution > tiers[chosen].shadowResolution) chosen = i;
  }
  engine::QualityTier& tier = tiers[chosen];

  // 5.
  const int samples = (msaa == 1 || msaa == 2 || msaa == 4) ? msaa : 1;
  tier.msaa = samples;
  tier.shadowCascades = shadowCascadeEnabled ? 2 : 1;
  tier.shadowDistance =
      v.shadowDistanceOverride > 0 ? v.shadowDistanceOverride : settings.GetShadowDistance(shadowCascadeEnabled);

  // 6.
  const int width = RoundUp4(CeilPixels(scale * W));
  const int height = RoundUp4(CeilPixels(scale * H));

  // 7.
  engine::Log::Info(
      fmt::format("SetReso: {}x{} physicalDpi={} settingDpi={} {}x{} scale={} shadow={} msaa={} index={} cascadeS={}",
                  width, height, static_cast<float>(physicalDpi), dpi, static_cast<float>(W), static_cast<float>(H),
                  static_cast<float>(scale), tier.shadowResolution, samples, index, BoolText(shadowCascadeEnabled)));

  // 8. The offscreen target only; the window stays as it is.
  engine::QualitySettings::SetRenderResolution({width, height});
  // The reduction is already in the render resolution, so a tier scale other than 1 would apply a
  // second one. The tier is activated after its fields are set.
  tier.renderScale = 1;
  engine::QualitySettings::SetActive(chosen);

  // 9.
  return static_cast<float>(physicalDpi * scale);
}

// ---------------------------------------------------------------- steps and scores

void ResolutionControl::UpResolution(const ResolutionView& v, float& dpi, int& msaa, bool& cascade) {
  // Climbs one step in a fixed order: dpi by 10% up to the physical density, then MSAA 1, 2, 4,
  // then cascades if the settings allow them. With 400 physical dpi, 380 goes to 400 rather than
  // 418. At the top nothing changes, which TryChangeResolution uses to detect the end.
  const float physicalDpi = PhysicalDpi(v);
  if (dpi < physicalDpi)
    dpi = std::min(dpi * 1.1f, physicalDpi);
  else if (msaa < 4)
    msaa *= 2;
  else if (!cascade && v.settings.shadowCascadeEnabled)
    cascade = true;
}

// Gives things up in the reverse order of UpResolution: cascades, then MSAA, then dpi. The dpi has
// no lower limit here; ApplyResolution enforces the minimum through minVmin.
void ResolutionControl::DownResolution(const ResolutionView&, float& dpi, int& msaa, bool& cascade) {
  if (cascade)
    cascade = false;
  else if (msaa > 1)
    msaa /= 2;
  else
    dpi /= 1.1f;
}

// Puts the three knobs on one scale measured in dpi. With an MSAA power of 0.5, 200 dpi at 4
// samples scores 2 * 200 = 400, and cascades multiply that by their factor.
double ResolutionControl::CalcDpiScore(const ResolutionView& v, float dpi, int msaa, bool shadowCascaded) {
  const ResolutionSettings& r = v.settings;
  return std::pow(double(msaa), double(r.resoScoreMsaaPower)) * double(dpi) *
         (shadowCascaded ? double(r.resoScoreCascadeFactor) : 1.0);
}

// Weighs smoothness against sharpness: the share of the maximum frame rate times the relative dpi
// score raised to resolutionPremium. Half the maximum rate at a relative score of 1 gives 0.5.
double ResolutionControl::CalcResoScore(const ResolutionView& v, double fps, float dpi, int msaa, bool shadowCascaded,
                                        double maxFps) {
  return (fps / maxFps) *
         std::pow(CalcDpiScore(v, dpi, msaa, shadowCascaded) / PhysicalDpi(v), double(v.settings.resolutionPremium));
}

// ---------------------------------------------------------------- measurement

void ResolutionControl::TryChangeResolution(const ResolutionView& v, double avgFrameTime, bool downOnly) {
  // 1.
  if (!(avgFrameTime > 0) || !std::isfinite(avgFrameTime)) return;
  SaveData& d = v.record.Edit();
  const ResolutionSettings& r = v.settings;
  // 2.
  const double maxFps = engine::CurrentRefreshRateHz();
  // The average frame time is in milliseconds: 20 gives 50 fps. Zero, negative, NaN and infinite
  // values were turned away above.
  const double fps = 1000.0 / avgFrameTime;
  // 3.
  const Knobs C{d.urpDpi, d.msaa, d.shadowCascadeEnabled};
  Knobs D = C, U = C;
  DownResolution(v, D.dpi, D.msaa, D.shadowCascadeEnabled);
  UpResolution(v, U.dpi, U.msaa, U.shadowCascadeEnabled);
  // An unchanged up step means the top is reached; leaving it in the draw would count the current
  // setting twice.
  if (U == C) downOnly = true;
  // 4.
  if (d.prevFps <= 0) d.prevFps = static_cast<float>(maxFps);
  // On the first measurement the missing previous values are filled in, so the comparison below
  // has a baseline.
  if (d.prevUrpDpi <= 0) d.prevUrpDpi = d.urpDpi;
  // 5.
  const double sC = CalcDpiScore(v, C.dpi, C.msaa, C.shadowCascadeEnabled);
  const double sP = CalcDpiScore(v, d.prevUrpDpi, d.prevMsaa, d.prevShadowCascadeEnabled);
  // Running estimate of the fps change per score point. With an update rate of 0.2 and an old
  // value of -0.05, a drop from 60 to 50 fps while the score rose from 200 to 300 gives 0.8 *
  // -0.05 + 0.2 * -0.1 = -0.06. A sample is taken only after a rise in score, which also rules out
  // a zero divisor; otherwise the old value just decays.
  double learned = (1.0 - r.fpsResoRatioUpdate) * d.dFpsPerReso;
  if (sC > sP) learned += r.fpsResoRatioUpdate * (fps - d.prevFps) / (sC - sP);
  d.dFpsPerReso = static_cast<float>(learned);
  // Capped at 0 so that noise cannot predict a faster game from a heavier setting.
  const double slope = std::min(double(d.dFpsPerReso), 0.0);
  // 6.
  const double fpsD = std::max(0.0, fps + slope * (CalcDpiScore(v, D.dpi, D.msaa, D.shadowCascadeEnabled) - sC));
  const double fpsU = std::max(0.0, fps + slope * (CalcDpiScore(v, U.dpi, U.msaa, U.shadowCascadeEnabled) - sC));
  // 7.
  const double power = r.resoScorePower;
  // A larger resoScorePower widens the gaps between the weights, so the draw favours the best
  // candidate more strongly.
  const double wD = std::pow(CalcResoScore(v, fpsD, D.dpi, D.msaa, D.shadowCascadeEnabled, maxFps), power);
  const double wC = std::pow(CalcResoScore(v, fps, C.dpi, C.msaa, C.shadowCascadeEnabled, maxFps), power);
  const double wU =
      downOnly ? 0.0 : std::pow(CalcResoScore(v, fpsU, U.dpi, U.msaa, U.shadowCascadeEnabled, maxFps), power);
  const double total = wD + wC + wU;
  // 8.
  double downThreshold, stayThreshold;
  // Weights become cumulative limits: 1, 2 and 1 give 0.25 and 0.75, so a draw of 0.5 stays. If
  // the total is zero or not finite, the allowed choices get equal shares instead.
  if (total > 0 && std::isfinite(total)) {
    downThreshold = wD / total;
    stayThreshold = (wD + wC) / total;
  } else if (downOnly) {
    downThreshold = 0.5;
    stayThreshold = 1.0;
  } else {
    downThreshold = 1.0 / 3.0;
    stayThreshold = 2.0 / 3.0;
  }
  // 9.
  const double draw = engine::Random::value();
  const Knobs chosen = draw < downThreshold ? D : draw < stayThreshold ? C : U;
  // 10.
  d.prevFps = static_cast<float>(fps);
  // The setting just measured becomes the next baseline. It is written before TryApplyResolution
  // so that the save made there includes it.
  d.prevUrpDpi = C.dpi;
  d.prevMsaa = C.msaa;
  d.prevShadowCascadeEnabled = C.shadowCascadeEnabled;
  // 11.
  TryApplyResolution(v, chosen.dpi, chosen.msaa, chosen.shadowCascadeEnabled, fps);
}

// Does nothing when all three knobs match the record, which avoids a needless resolution switch
// and save.
void ResolutionControl::TryApplyResolution(const ResolutionView& v, float newDpi, int newMsaa, bool newCascade,
                                           double fps) {
  SaveData& d = v.record.Edit();
  if (newDpi == d.urpDpi && newMsaa == d.msaa && newCascade == d.shadowCascadeEnabled) return;
  const float oldDpi = d.urpDpi;
  const int oldMsaa = d.msaa;
  const bool oldCascade = d.shadowCascadeEnabled;
  // The record keeps the dpi actually reached, not the one asked for, so the next step starts from
  // what is on screen. The old values were copied first because the log line needs them after this
  // overwrite.
  d.urpDpi = ApplyResolution(v, newDpi, newMsaa, newCascade);
  engine::Log::Info(fmt::format("TryApplyResolution: fps={0:.2f} dpi: {1} -> {2} aa: {3} -> {4} shadow: {5} -> {6}",
                                fps, oldDpi, d.urpDpi, oldMsaa, newMsaa, BoolText(oldCascade), BoolText(newCascade)));
  d.msaa = newMsaa;
  d.shadowCascadeEnabled = newCascade;
  v.record.Save();
}

// ---------------------------------------------------------------- shadow distance

void ResolutionControl::UpdateShadowDistance(const ResolutionView& v) {
  // Refreshes the active tier's shadow distance without changing the resolution. As in
  // ApplyResolution, a positive override wins over the settings, and SetActive follows the edit.
  engine::QualityTier& tier = engine::QualitySettings::active();
  tier.shadowDistance = v.shadowDistanceOverride > 0
                            ? v.shadowDistanceOverride
                            : v.settings.GetShadowDistance(v.record.data().shadowCascadeEnabled);
  engine::QualitySettings::SetActive(engine::QualitySettings::activeIndex());
}

// ---------------------------------------------------------------- low-end devices

DeviceFigures DeviceFigures::Read() {
  // Fills in the processor and system memory figures; the graphics memory and shader level keep
  // the defaults of DeviceFigures.
  const engine::HostHardware host = engine::ReadHostHardware();
  DeviceFigures f;
  f.processorFrequency = host.processorFrequencyMhz;
  f.processorCount = host.processorCount;
  f.systemMemorySize = host.systemMemoryMb;
  return f;
}

void LocalQualitySettings::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("cpuFrequencyThreshold", cpuFrequencyThreshold);
  ar.Field("cpuCoresThreshold", cpuCoresThreshold);
  ar.Field("memorySizeThreshold", memorySizeThreshold);
  ar.Field("graphicsMemorySizeThreshold", graphicsMemorySizeThreshold);
  ar.Field("graphicsShaderLevelThreshold", graphicsShaderLevelThreshold);
}

bool LocalQualitySettings::IsLowEnd(const DeviceFigures& f) const {
  // A negative figure counts as unknown and does not mark the device as weak: with a threshold of
  // 4, a value of 3 is below, while 4 and -1 are not. One figure below its threshold is enough.
  auto below = [](int value, int threshold) { return value >= 0 && value < threshold; };
  return below(f.processorFrequency, cpuFrequencyThreshold) || below(f.processorCount, cpuCoresThreshold) ||
         below(f.systemMemorySize, memorySizeThreshold) || below(f.graphicsMemorySize, graphicsMemorySizeThreshold) ||
         below(f.graphicsShaderLevel, graphicsShaderLevelThreshold);
}

void LocalQualitySettings::Setup() {
  if (IsLowEnd(DeviceFigures::Read())) ApplyLowQualitySettings();
}

// Needs the main system to exist already, otherwise nothing is changed. The volume, light and
// camera are each optional, and nothing in this class switches the effects back on.
void LocalQualitySettings::ApplyLowQualitySettings() {
  Moldwork::MainSystem* main = Moldwork::MainSystem::Singleton();
  if (!main) return;
  if (main->volume) main->volume->SetEnabled(false);
  if (engine::Light* light = main->MainLight()) light->shadows = engine::LightShadows::None;
  if (engine::Camera* camera = main->MainCamera()) {
    camera->allowHDR = false;
    camera->renderPostProcessing = false;
  }
}

}  // namespace Corvel::HyperCasual
