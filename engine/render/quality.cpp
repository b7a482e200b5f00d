/*
 * Holds one process-wide set of quality tiers, the index of the active one and a render
 * resolution, and turns a window size into the size the scene is drawn at. Writers keep the tier
 * list non-empty and the index within it, while active() checks both again because tiers() hands
 * out the list for free editing.
 */
#include "engine/render/quality.h"

#include <cmath>

#include "engine/assets/archive.h"

namespace engine {
namespace {
struct State {
  std::vector<QualityTier> tiers;
  int active = 0;
  IVec2 resolution{0, 0};
  State() { Defaults(); }
  void Defaults() {
    tiers = {{"Low", 1024, 1, 1, 64.f, 1.f, true},
             {"Medium", 2048, 2, 1, 64.f, 1.f, true},
             {"High", 4096, 4, 2, 256.f, 1.f, true}};
    active = 1;
  }
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void QualityTier::Serialize(Archive& ar) {
  ar.Field("name", name);
  ar.Field("shadowResolution", shadowResolution);
  ar.Field("msaa", msaa);
  ar.Field("shadowCascades", shadowCascades);
  ar.Field("shadowDistance", shadowDistance);
  ar.Field("renderScale", renderScale);
  ar.Field("shadows", shadows);
}

std::vector<QualityTier>& QualitySettings::tiers() { return S().tiers; }

void QualitySettings::SetTiers(std::vector<QualityTier> t, int active) {
  S().tiers = std::move(t);
  if (S().tiers.empty()) S().tiers.push_back({});
  SetActive(active);
}

int QualitySettings::activeIndex() { return S().active; }
// Needs at least one tier, since the upper bound would otherwise be -1.
void QualitySettings::SetActive(int i) { S().active = std::clamp(i, 0, int(S().tiers.size()) - 1); }
QualityTier& QualitySettings::active() {
  if (S().tiers.empty()) S().tiers.push_back({});
  return S().tiers[std::clamp(S().active, 0, int(S().tiers.size()) - 1)];
}

void QualitySettings::LoadJson(const Json& j, const std::string& file) {
  // The archive takes a Json it can refer to, so it reads a copy of the const input.
  Json copy = j;
  Archive ar(Archive::Mode::Read, copy, file, "", nullptr);
  std::vector<QualityTier> t;
  int active = 0;
  ar.Field("tiers", t);
  ar.Field("active", active);
  // Thrown before SetTiers, so the current tiers survive.
  if (t.empty()) throw ContentError(file + ": /tiers: expected at least one quality tier");
  SetTiers(std::move(t), active);
}

void QualitySettings::ResetDefaults() {
  S().Defaults();
  S().resolution = {0, 0};
}

void QualitySettings::SetRenderResolution(IVec2 size) { S().resolution = glm::max(size, IVec2(0)); }
IVec2 QualitySettings::renderResolution() { return S().resolution; }

IVec2 QualitySettings::RenderSizeFor(IVec2 output) {
  // Both sides must be positive, or the window size is used.
  IVec2 base = S().resolution.x > 0 && S().resolution.y > 0 ? S().resolution : output;
  float s = std::clamp(active().renderScale, 0.05f, 4.f);
  // 540 x 960 at scale 0.5 gives 270 x 480.
  return glm::max(IVec2(1), IVec2(int(std::lround(base.x * s)), int(std::lround(base.y * s))));
}

int QualitySettings::SanitizedMsaa(int s) { return s == 2 || s == 4 ? s : 1; }

}  // namespace engine
