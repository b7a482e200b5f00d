/*
 * Turns the progress numbers of an eye rig into lid rotations, eyeball rotations, shader values
 * and a layer scale, once per frame. Start records a material under each eyeball's instance ID and
 * Update looks it up there to write the pupil and tear values, so an eyeball added to the list
 * after Start turns but gets no shader values. The progress fields may be set at any time; the
 * next Update applies them.
 */
#include "game/characters/eyes.h"

#include <algorithm>
#include <string>

#include "engine/assets/archive.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/core/utils.h"

using engine::Vec3;

namespace {
// Longer than a short string: made once instead of on every frame's write.
const std::string kThresholdProgress = Eyes::THRESHOLD_PROGRESS_NAME;
const std::string kTearyProgress = Eyes::TEARY_PROGRESS_NAME;
}  // namespace

void Eyes::Start() {
  eyeballMaterials.clear();
  for (auto& eyeball : eyeballs) {
    if (!eyeball) continue;
    auto* r = eyeball->GetComponentInChildren<engine::Renderer>();
    // An eyeball without a renderer or shared material gets no entry; Update still turns it.
    if (!r || !r->sharedMaterial()) continue;
    eyeballMaterials[eyeball->GetInstanceID()] = r->material();
  }
}

void Eyes::TurnLids(const std::vector<engine::Ref<engine::GameObject>>& lids, const Vec3& open, const Vec3& close,
                    float c) {
  // Mixes the Euler angles axis by axis, c = 0 being closed and c = 1 open: with a close x of 40
  // and an open x of 0, c = 0.25 gives 30.
  for (auto& lid : lids)
    if (lid) lid->transform()->SetLocalRotation(engine::Euler(close + (open - close) * c));
}

void Eyes::Update() {
  float o = IsNeedsOverrideOpenProgress ? OpenOverridenProgress : openProgress;
  float c = std::clamp(o, 0.f, 1.f);
  TurnLids(topEyelids, topEyelidsOpenRotation, topEyelidsCloseRotation, c);
  TurnLids(bottomEyelids, bottomEyelidsOpenRotation, bottomEyelidsCloseRotation, c);
  // A progress of 0 lands on 0.5, halfway between the minimum and maximum rotation; values beyond
  // -1 and 1 stop at the ends.
  float u = std::clamp(Moldwork::Utils::Remap(eyeballsXProgress, -1.f, 1.f, 0.f, 1.f), 0.f, 1.f);
  float v = std::clamp(Moldwork::Utils::Remap(eyeballsYProgress, -1.f, 1.f, 0.f, 1.f), 0.f, 1.f);
  const engine::Vec2& mn = eyeballsMinRotation;
  const engine::Vec2& mx = eyeballsMaxRotation;
  // The vertical progress turns about x and the horizontal one about y, hence the crossed
  // components.
  engine::Quat look = engine::Euler(Vec3(mn.y + v * (mx.y - mn.y), mn.x + u * (mx.x - mn.x), 0));
  for (auto& eyeball : eyeballs) {
    if (!eyeball) continue;
    eyeball->transform()->SetLocalRotation(look);
    auto it = eyeballMaterials.find(eyeball->GetInstanceID());
    if (it == eyeballMaterials.end() || !it->second) continue;
    it->second->SetFloat(kThresholdProgress, pupilsProgress);
    it->second->SetFloat(kTearyProgress, tearyProgress);
  }
  if (jumpingLayer) {
    float z = jumpingMinScale + (jumpingMaxScale - jumpingMinScale) * std::clamp(jumpingProgress, 0.f, 1.f);
    jumpingLayer->transform()->SetLocalScale(Vec3(1, 1, z));
  }
}

std::shared_ptr<engine::Material> Eyes::EyeballMaterial(const engine::GameObject* eyeball) const {
  if (!eyeball) return nullptr;
  auto it = eyeballMaterials.find(eyeball->GetInstanceID());
  return it == eyeballMaterials.end() ? nullptr : it->second;
}

bool Eyes::SetAnimatedFloat(std::string_view name, float value) {
  // The value is stored unclamped; Update clamps it, and ignores it while the override is on.
  if (name != "openProgress") return false;
  openProgress = value;
  return true;
}

void Eyes::OnDestroy() { eyeballMaterials.clear(); }

void Eyes::Serialize(engine::Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("topEyelids", topEyelids);
  ar.Field("bottomEyelids", bottomEyelids);
  ar.Field("eyeballs", eyeballs);
  ar.Field("jumpingLayer", jumpingLayer);
  ar.Field("topEyelidsOpenRotation", topEyelidsOpenRotation);
  ar.Field("topEyelidsCloseRotation", topEyelidsCloseRotation);
  ar.Field("bottomEyelidsOpenRotation", bottomEyelidsOpenRotation);
  ar.Field("bottomEyelidsCloseRotation", bottomEyelidsCloseRotation);
  ar.Field("eyeballsMinRotation", eyeballsMinRotation);
  ar.Field("eyeballsMaxRotation", eyeballsMaxRotation);
  ar.Field("jumpingMinScale", jumpingMinScale);
  ar.Field("jumpingMaxScale", jumpingMaxScale);
  ar.Field("openProgress", openProgress);
}
