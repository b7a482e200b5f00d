// Automatic resolution and quality. The system service owns three knobs, kept in the save
// record: the render dpi, the MSAA sample count and shadow cascades. At start-up the stored
// values are applied; after every level (and once inside a long level) the average frame time
// is measured and a randomised step down, stay or up is drawn, weighted by a score that trades
// frame rate against sharpness and learns what each step of quality costs on this device.
// LocalQualitySettings can switch a weak device to reduced effects from its hardware figures.
//
// Decisions:
// - "Setting the screen resolution" is the engine's render resolution: the offscreen scene
//   target takes the computed size and the tier's sample count; the window is never resized
//   and never made full screen.
// - The tiers are the resolution settings' urpAssets. They are installed as the engine's
//   quality tiers on the first apply and edited in place after that, so edits others make to
//   the active tier (the main system's renderer data) survive later applies.
// - Sizes are computed in double precision and their ceilings taken with a 1e-4 pixel
//   tolerance, so float noise in a scale of exactly two thirds never adds four pixels.
// - A physical dpi that is 0, negative or not finite counts as the platform default dpi, and a refresh rate of 0 counts
// as 60 Hz (engine::CurrentRefreshRateHz), so no
//   scale or frame-rate score becomes NaN or infinite.
// - A predicted frame rate below zero counts as zero: a negative score raised to the even
//   default power would otherwise get the largest weight of all.
// - The engine's pipeline has no copy of the opaque colour texture, so the per-level option
//   for it has nothing to switch; the game always passes false anyway.
// - LocalQualitySettings reads the host's processor and memory figures (engine::ReadHostHardware);
//   the graphics memory and shader level of a desktop GL driver are not known and are never
//   counted as low.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/object.h"
#include "game/core/interfaces.h"
#include "game/services/save_data.h"
#include "game/services/service_parts.h"

namespace Corvel::HyperCasual {

class ResolutionControl : public engine::Behaviour, public IResolutionControl {
 public:
  struct Knobs {
    float dpi = 0;
    int msaa = 1;
    bool shadowCascadeEnabled = false;
    bool operator==(const Knobs&) const = default;
  };

  float ApplyResolution(const ResolutionView& view, float dpi, int msaa, bool shadowCascadeEnabled) override;
  void TryChangeResolution(const ResolutionView& view, double avgFrameTime, bool downOnly) override;
  void TryApplyResolution(const ResolutionView& view, float newDpi, int newMsaa, bool newShadowCascadeEnabled,
                          double fps) override;
  void UpdateShadowDistance(const ResolutionView& view) override;
  void SetOpaqueTextureThisLevelOnly(bool enabled) override {}

  static void UpResolution(const ResolutionView& view, float& dpi, int& msaa, bool& shadowCascadeEnabled);
  static void DownResolution(const ResolutionView& view, float& dpi, int& msaa, bool& shadowCascadeEnabled);
  static double CalcDpiScore(const ResolutionView& view, float dpi, int msaa, bool shadowCascaded);
  static double CalcResoScore(const ResolutionView& view, double fps, float dpi, int msaa, bool shadowCascaded,
                              double maxFps);
  static int RoundUp4(int x) { return (x + 3) / 4 * 4; }

  // The physical dpi the computations use (see the decisions above).
  static float PhysicalDpi(const ResolutionView& view);

  const char* TypeName() const override { return "ResolutionControl"; }

 private:
  bool tiersInstalled_ = false;
};

// Hardware figures that decide a weak device.
struct DeviceFigures {
  int processorFrequency = -1;  // MHz; -1 unknown
  int processorCount = -1;
  int systemMemorySize = -1;    // MB
  int graphicsMemorySize = -1;  // MB
  int graphicsShaderLevel = -1;
  static DeviceFigures Read();
};

class LocalQualitySettings : public engine::Behaviour, public Moldwork::ISystemLateSetup {
 public:
  int cpuFrequencyThreshold = 1500;
  int cpuCoresThreshold = 4;
  int memorySizeThreshold = 2048;
  int graphicsMemorySizeThreshold = 512;
  int graphicsShaderLevelThreshold = 35;

  void HandleLateSetup() override {}
  void Setup();
  // True when one known figure is below its threshold.
  bool IsLowEnd(const DeviceFigures& figures) const;
  void ApplyLowQualitySettings();

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "LocalQualitySettings"; }
};

}  // namespace Corvel::HyperCasual
