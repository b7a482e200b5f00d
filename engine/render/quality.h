// Quality tiers and the render resolution.
//
// Decisions:
// - A tier is one set of pipeline settings: shadow-map resolution, MSAA samples (1/2/4),
//   shadow cascades (1/2), shadow distance and render scale. Exactly one is active; the
//   resolution code picks a tier, edits it and activates it at run time.
// - The render size is the render resolution (SetRenderResolution; 0 x 0 = the window's size)
//   times the active tier's render scale. A change never resizes the window: the scene target
//   is remade at the next frame and scaled into the window.
// - Tiers may be loaded from content JSON: {"tiers": [{"name": "Low", "shadowResolution": 1024,
//   "msaa": 1, "shadowCascades": 1, "shadowDistance": 64, "renderScale": 1}], "active": 0}.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/math.h"

namespace engine {

class Archive;

struct QualityTier {
  std::string name = "Default";
  int shadowResolution = 2048;
  int msaa = 1;
  int shadowCascades = 1;
  float shadowDistance = 64.f;
  float renderScale = 1.f;
  bool shadows = true;
  void Serialize(Archive& ar);
};

class QualitySettings {
 public:
  static std::vector<QualityTier>& tiers();
  static void SetTiers(std::vector<QualityTier> t, int active = 0);
  static int activeIndex();
  static void SetActive(int index);  // clamped to the tiers
  static QualityTier& active();      // edits take effect at the next frame
  // Throws ContentError naming `file`.
  static void LoadJson(const Json& j, const std::string& file);
  static void ResetDefaults();  // Low (1024, 1x), Medium (2048, 2x), High (4096, 4x)

  static void SetRenderResolution(IVec2 size);  // 0 x 0: follow the window
  static IVec2 renderResolution();
  // Render size for a window (output) of this size under the active tier.
  static IVec2 RenderSizeFor(IVec2 output);
  static int SanitizedMsaa(int samples);  // 1, 2 or 4
};

}  // namespace engine
