/*
 * Converts post-processing settings to and from JSON and registers volumes with the render system.
 * FromJson lets MakeEffect pick a class from each entry's type and hands the entry to that
 * effect's Serialize; ToJson runs the same Serialize in write mode. A PostVolume joins the
 * RenderSystem in OnEnable and leaves it in OnDisable.
 */
#include "engine/render/post_effects.h"

#include <fmt/format.h>

#include "engine/assets/archive.h"
#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace engine {

void PostEffect::Serialize(Archive& ar) { ar.Field("active", active); }

void Bloom::Serialize(Archive& ar) {
  PostEffect::Serialize(ar);
  ar.Field("threshold", threshold);
  ar.Field("intensity", intensity);
  ar.Field("scatter", scatter);
  ar.Field("tint", tint);
}

void Vignette::Serialize(Archive& ar) {
  PostEffect::Serialize(ar);
  ar.Field("color", color);
  ar.Field("center", center);
  ar.Field("intensity", intensity);
  ar.Field("smoothness", smoothness);
  ar.Field("rounded", rounded);
}

void ColorAdjustments::Serialize(Archive& ar) {
  PostEffect::Serialize(ar);
  ar.Field("postExposure", postExposure);
  ar.Field("contrast", contrast);
  ar.Field("saturation", saturation);
  ar.Field("hueShift", hueShift);
  ar.Field("colorFilter", colorFilter);
}

namespace {
// Two type names lead to ColorAdjustments. An unknown one gives null, which FromJson turns into an
// error naming the entry.
std::shared_ptr<PostEffect> MakeEffect(const std::string& type) {
  if (type == "Bloom") return std::make_shared<Bloom>();
  if (type == "Vignette") return std::make_shared<Vignette>();
  if (type == "ColorAdjustments" || type == "ColorGrading") return std::make_shared<ColorAdjustments>();
  return nullptr;
}
}  // namespace

std::shared_ptr<PostProfile> PostProfile::FromJson(const Json& j, const std::string& file) {
  if (!j.is_object() || !j.contains("effects") || !j["effects"].is_array())
    throw ContentError(file + ": /effects: expected an array of effects");
  auto p = std::make_shared<PostProfile>();
  // A copy, because j is const and the archive is given a mutable node.
  Json effects = j["effects"];
  for (size_t i = 0; i < effects.size(); ++i) {
    // Gives errors a path into the file: the third entry is /effects/2. The first bad entry
    // throws, so no partial profile is returned.
    std::string ptr = "/effects/" + std::to_string(i);
    Json& e = effects[i];
    if (!e.is_object() || !e.contains("type") || !e["type"].is_string())
      throw ContentError(
          fmt::format("{}: {}/type: expected \"Bloom\", \"Vignette\" or \"ColorAdjustments\"", file, ptr));
    auto fx = MakeEffect(e["type"].get<std::string>());
    if (!fx)
      throw ContentError(
          fmt::format("{}: {}/type: unknown effect \"{}\" (expected Bloom, Vignette or ColorAdjustments)", file, ptr,
                      e["type"].get<std::string>()));
    Archive ar(Archive::Mode::Read, e, file, ptr, nullptr);
    fx->Serialize(ar);
    p->effects.push_back(std::move(fx));
  }
  return p;
}

Json PostProfile::ToJson() const {
  Json j;
  j["effects"] = Json::array();
  for (auto& e : effects) {
    Json x;
    // name() has to be a type MakeEffect accepts, or Clone would throw on its own output.
    x["type"] = e->name();
    Archive ar(Archive::Mode::Write, x, "", "", nullptr);
    e->Serialize(ar);
    j["effects"].push_back(x);
  }
  return j;
}

// A deep copy by way of JSON: the effects are new objects, and a field left out of Serialize falls
// back to its default.
std::shared_ptr<PostProfile> PostProfile::Clone() const { return FromJson(ToJson(), name()); }

void PostVolume::OnEnable() { world()->Service<RenderSystem>().Add(this); }
void PostVolume::OnDisable() {
  // With no render system left there is no list to leave.
  if (auto* rs = world()->FindService<RenderSystem>()) rs->Remove(this);
}
void PostVolume::Serialize(Archive& ar) {
  Component::Serialize(ar);
  ar.Field("profile", profile);
  ar.Field("priority", priority);
  ar.Field("weight", weight);
}

}  // namespace engine
