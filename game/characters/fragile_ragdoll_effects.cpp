// FragileRagdoll's material effects: joint glow from stress, dead colours, and the fade-out
// after death that ends with the enemy's removal.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/characters/fragile_ragdoll.h"
#include "game/characters/local_fragile_ragdoll.h"

namespace {

constexpr float kGlowFactor = 0.03f;
// Taken off per second: a full glow of 0.03 is gone in about 0.18 seconds.
constexpr float kGlowFallOff = 0.17f;
constexpr float kDeadBlueLimit = 0.1f;
constexpr int kSrcAlpha = 5;
constexpr int kOneMinusSrcAlpha = 10;
constexpr int kTransparentQueue = 3000;

bool NameHasJoint(const std::string& name) {
  std::string n = name;
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return n.find("joint") != std::string::npos;
}

// Hue comes out in 0..1, not degrees. For (0.8, 0.4, 0) the spread is 0.8, so saturation is 1,
// value 0.8 and hue 0.5 / 6, about 0.083. Greys have no hue and get 0; black also avoids the
// division by its zero maximum.
void RgbToHsv(const engine::Color& c, float& h, float& s, float& v) {
  const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  const float d = mx - mn;
  v = mx;
  s = mx > 0 ? d / mx : 0;
  if (d <= 0) {
    h = 0;
    return;
  }
  if (mx == c.r)
    h = (c.g - c.b) / d;
  else if (mx == c.g)
    h = 2 + (c.b - c.r) / d;
  else
    h = 4 + (c.r - c.g) / d;
  h /= 6;
  // Reds with more blue than green come out negative and are wrapped round to the top of the
  // range.
  if (h < 0) h += 1;
}

// Values above 1 stay above 1 (an over-bright colour keeps its brightness).
engine::Color HsvToRgb(float h, float s, float v) {
  const float k = h * 6;
  // The remainder brings a hue of exactly 1 back to sector 0, the same red as hue 0. Every case
  // returns alpha 1, so the caller's alpha is not carried through.
  const int i = static_cast<int>(std::floor(k)) % 6;
  const float f = k - std::floor(k);
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0:
      return {v, t, p, 1};
    case 1:
      return {q, v, p, 1};
    case 2:
      return {p, v, t, 1};
    case 3:
      return {p, q, v, 1};
    case 4:
      return {t, p, v, 1};
    default:
      return {v, p, q, 1};
  }
}

// Holds a material's look at the start of the fade. The reference is weak, so each use must lock
// it and skip a material that is gone.
struct FadingMaterial {
  std::weak_ptr<engine::Material> material;
  engine::Color start;
  bool usesBase = true;
  float opacity = 1;
};

// Red, green and blue come from the stored start; only alpha changes. A material with neither
// colour property is left alone.
void SetFadeColor(engine::Material& m, const FadingMaterial& f, float alpha) {
  const engine::Color c(f.start.r, f.start.g, f.start.b, alpha);
  if (f.usesBase && m.HasProperty("_BaseColor"))
    m.SetColor("_BaseColor", c);
  else if (m.HasProperty("_Color"))
    m.SetColor("_Color", c);
}

void ScaleColor(engine::Material& m, const char* name, float k) {
  if (!m.HasProperty(name)) return;
  const engine::Color c = m.GetColor(name);
  m.SetColor(name, engine::Color(c.r * k, c.g * k, c.b * k, c.a * k));
}

void FadeStep(engine::Material& m, const FadingMaterial& f, float k) {
  // Alpha is worked out from the start value, not the last frame's: from 0.8, a k of 0.25 gives
  // 0.6.
  SetFadeColor(m, f, f.start.a * (1 - k));
  if (m.HasProperty("_Opacity")) m.SetFloat("_Opacity", f.opacity * (1 - k));
  // These two scale the colour the material has now, so the steps multiply: k of 0.25 and then 0.5
  // leaves 0.75 * 0.5 = 0.375 of it.
  ScaleColor(m, "_SpecColor", 1 - k);
  ScaleColor(m, "_EmissionColor", 1 - k);
}

// Sets the end values outright, so the result does not depend on how many steps ran, even if there
// were none.
void FadeEnd(engine::Material& m, const FadingMaterial& f) {
  SetFadeColor(m, f, 0);
  if (m.HasProperty("_Opacity")) m.SetFloat("_Opacity", 0);
  if (m.HasProperty("_SpecColor")) m.SetColor("_SpecColor", engine::Color(0, 0, 0, 1));
  if (m.HasProperty("_EmissionColor")) m.SetColor("_EmissionColor", engine::Color(0, 0, 0, 1));
}

// The material must not be null. It may be read after MakeTransparent, which changes neither the
// colours nor "_Opacity".
FadingMaterial StartOf(const std::shared_ptr<engine::Material>& m) {
  FadingMaterial f;
  f.material = m;
  if (m->HasProperty("_BaseColor")) {
    f.start = m->GetColor("_BaseColor");
  } else if (m->HasProperty("_Color")) {
    f.start = m->GetColor("_Color");
    f.usesBase = false;
  } else {
    f.start = engine::Color(1, 1, 1, 1);
  }
  f.opacity = m->HasProperty("_Opacity") ? m->GetFloat("_Opacity") : 1.f;
  return f;
}

}  // namespace

// A joint piece's glowing materials are its renderer's own, in order, up to the first that is
// missing or has no "_BurnProgress".
void FragileRagdoll::FindGlowMaterials() {
  // One slot per part, empty where there is nothing to glow, keeps the indices equal to those of
  // parts. It must run before UpdateJointGlow and again if parts changes size.
  glowMaterials.assign(parts.size(), {});
  for (size_t i = 0; i < parts.size(); ++i) {
    JointRelationships* rel = parts[i].Relationships.get();
    if (!rel) continue;
    for (auto& renderer : rel->renderers) {
      if (!renderer || !NameHasJoint(renderer->name())) continue;
      for (auto& m : renderer->materials()) {
        if (!m || !m->HasProperty("_BurnProgress")) break;
        glowMaterials[i].push_back(m);
      }
    }
  }
}

void FragileRagdoll::UpdateJointGlow(size_t partIndex, float ratio) {
  // The index is not checked. While the figure lives, the glow follows the ratio directly, 0.03 at
  // ratio 1; after death the ratio is ignored and the glow sinks to 0, unless a burn was applied.
  for (const std::weak_ptr<engine::Material>& slot : glowMaterials[partIndex]) {
    std::shared_ptr<engine::Material> m = slot.lock();
    if (!m) continue;
    if (IsAlive)
      m->SetFloat("_BurnProgress", ratio * kGlowFactor);
    else if (!hasApplyBurn)
      m->SetFloat("_BurnProgress",
                  std::max(0.f, m->GetFloat("_BurnProgress") - engine::Time::deltaTime * kGlowFallOff));
  }
}

void FragileRagdoll::ApplyDeadColor(engine::Material* m) const {
  if (!m || !m->HasProperty("_BaseColor")) {
    engine::Log::Info("materialがnullか_BaseColorプロパティがありません");
    if (!m) return;
  }
  engine::Color c = m->HasProperty("_BaseColor") ? m->GetColor("_BaseColor") : engine::Color(0, 0, 0, 0);
  float h = 0, s = 0, v = 0;
  RgbToHsv(c, h, s, v);
  // Only colours with blue below 0.1 are dulled; others keep their colour and lose just the
  // emission. With both factors at 0.5, (0.8, 0.4, 0) becomes (0.4, 0.3, 0.2).
  if (c.b < kDeadBlueLimit) c = HsvToRgb(h, s * deadSaturation, v * deadValue);
  m->SetColor("_BaseColor", c);
  m->SetColor("_Emission", engine::Color(0, 0, 0, 1));
}

// Handles more than one set of shader property names; the HasProperty tests skip those a material
// lacks. Blending is by source alpha, and depth writing is turned off so that what lies behind a
// fading piece can show through.
void FragileRagdoll::MakeTransparent(engine::Material* m) {
  if (!m) return;
  if (m->HasProperty("_Surface")) m->SetFloat("_Surface", 1);
  if (m->HasProperty("_Blend")) m->SetFloat("_Blend", 0);
  if (m->HasProperty("_AlphaClip")) m->SetFloat("_AlphaClip", 0);
  if (m->HasProperty("_ZWriteControl")) m->SetFloat("_ZWriteControl", 1);
  m->EnableKeyword("_SURFACE_TYPE_TRANSPARENT");
  m->DisableKeyword("_ALPHATEST_ON");
  if (m->HasProperty("_Mode")) m->SetFloat("_Mode", 2);
  m->SetInt("_SrcBlend", kSrcAlpha);
  m->SetInt("_DstBlend", kOneMinusSrcAlpha);
  if (m->HasProperty("_ZWrite")) m->SetInt("_ZWrite", 0);
  m->DisableKeyword("_ALPHAPREMULTIPLY_ON");
  m->SetRenderQueue(kTransparentQueue);
}

void FragileRagdoll::StartFadeOut(float delaySeconds, float durationSeconds) {
  // An inactive figure starts no routine, so this call does not lead to its removal either.
  if (!gameObject()->activeInHierarchy()) return;
  engine::StartRoutine(this, CoFadeOut(delaySeconds, durationSeconds));
}

engine::Routine FragileRagdoll::CoFadeOut(float delay, float duration) {
  if (delay > 0) co_await engine::WaitSeconds{delay};
  // Collected after the delay, so the fade works on the materials the pieces have at that moment.
  std::vector<std::shared_ptr<engine::Material>> collected;
  for (PartData& part : parts) {
    if (!part.Relationships) continue;
    for (auto& m : part.Relationships->Materials())
      if (m && std::find(collected.begin(), collected.end(), m) == collected.end()) collected.push_back(m);
  }
  std::vector<FadingMaterial> fading;
  fading.reserve(collected.size());
  for (auto& m : collected) {
    MakeTransparent(m.get());
    fading.push_back(StartOf(m));
  }
  collected.clear();  // the fade holds no material alive: a renderer that goes takes its own
  // A figure with nothing to fade still leaves when its fade would have ended.
  float t = 0;
  // A duration of zero or less skips the loop, and with it the division by duration; the figure
  // then goes straight to the end values and removal.
  while (t < duration) {
    t += engine::Time::deltaTime;
    const float k = std::clamp(t / duration, 0.f, 1.f);
    for (const FadingMaterial& f : fading)
      if (auto m = f.material.lock()) FadeStep(*m, f, k);
    co_await engine::NextFrame{};
  }
  for (const FadingMaterial& f : fading)
    if (auto m = f.material.lock()) FadeEnd(*m, f);
  RemoveEnemy();
}

// The enemy is the outermost object marked as this ragdoll's root: a copy wrapped in another
// object (its spawner marks the wrapper) goes whole.
void FragileRagdoll::RemoveEnemy() {
  engine::GameObject* enemy = gameObject();
  for (engine::Transform* t = transform(); t; t = t->parent()) {
    auto* marker = t->gameObject()->GetComponent<FragileRagdollParent>();
    // The walk goes on to the top and each match replaces the last, so the outermost wins. A
    // marker naming no ragdoll counts as a match; one naming another ragdoll does not. With no
    // match, only this object is destroyed.
    if (marker && (marker->FragileRagdoll() == this || !marker->FragileRagdoll())) enemy = t->gameObject();
  }
  engine::World::Current()->Destroy(enemy);
}
