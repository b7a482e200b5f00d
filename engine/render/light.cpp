/*
 * Registers lights with the world's render system while they are enabled, holds the scene-wide
 * lighting defaults, and lets a sky component lend its material to the camera on the same object
 * for as long as it is enabled.
 */
#include "engine/render/light.h"

#include "engine/assets/archive.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_system.h"

namespace engine {

Vec3 Light::direction() const { return transform()->forward(); }

void Light::OnEnable() { world()->Service<RenderSystem>().Add(this); }
void Light::OnDisable() {
  // Unlike enabling, this tolerates a world without a render system, where there is nothing to
  // unregister from.
  if (auto* rs = world()->FindService<RenderSystem>()) rs->Remove(this);
}

void Light::Serialize(Archive& ar) {
  Component::Serialize(ar);
  ar.EnumField("lightType", type, {"Directional"});  // "type" names the component
  ar.Field("color", color);
  ar.Field("intensity", intensity);
  ar.EnumField("shadows", shadows, {"None", "Hard", "Soft"});
  ar.Field("shadowStrength", shadowStrength);
  ar.Field("shadowBias", shadowBias);
  ar.Field("shadowNormalBias", shadowNormalBias);
  ar.Field("cullingMask", cullingMask);
}

// Repeats the initial values in the header, so a changed default has to be changed in both places.
void RenderSettings::Reset() {
  skybox.reset();
  sun.Reset();
  ambientMode = AmbientMode::Trilight;
  ambientSkyColor = {0.45f, 0.5f, 0.6f, 1};
  ambientEquatorColor = {0.35f, 0.35f, 0.38f, 1};
  ambientGroundColor = {0.2f, 0.18f, 0.16f, 1};
  ambientLight = {0.35f, 0.35f, 0.38f, 1};
  ambientIntensity = 1.f;
}

void Skybox::OnEnable() {
  if (auto* c = GetComponent<Camera>()) c->skyboxOverride = material;
}
void Skybox::OnDisable() {
  if (auto* c = GetComponent<Camera>())
    if (c->skyboxOverride == material) c->skyboxOverride.reset();
}
void Skybox::Serialize(Archive& ar) {
  Component::Serialize(ar);
  ar.Field("material", material);
}

}  // namespace engine
