// Lights and the scene's lighting settings (ambient, sky).
//
// Decisions:
// - Directional lights only (up to 4 light the scene); the main light - RenderSettings::sun if
//   set, else the brightest enabled directional light - is the one that casts a shadow map.
// - The shadow map is fitted each frame to the rendering camera's view up to the shadow
//   distance, with 1 or 2 cascades (second split at 25 % of the distance), and sampled with
//   hardware 2 x 2 PCF. Resolution, cascades and distance come from the active quality tier.
// - Ambient is a three-colour (sky / equator / ground) hemisphere term, or flat.
#pragma once

#include <memory>

#include "engine/core/object.h"

namespace engine {

class Material;

enum class LightType { Directional };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color = colors::white;
  float intensity = 1.f;
  LightShadows shadows = LightShadows::Soft;
  float shadowStrength = 1.f;
  float shadowBias = 0.05f;       // world units along the light
  float shadowNormalBias = 0.4f;  // texels along the surface normal
  uint32_t cullingMask = 0xffffffffu;

  // Direction the light travels (its transform's forward).
  Vec3 direction() const;

  void OnEnable() override;
  void OnDisable() override;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "Light"; }
};

enum class AmbientMode { Trilight, Flat };

struct RenderSettings {
  static inline std::shared_ptr<Material> skybox;  // null: cameras clear to their colour
  static inline Ref<Light> sun;
  static inline AmbientMode ambientMode = AmbientMode::Trilight;
  static inline Color ambientSkyColor{0.45f, 0.5f, 0.6f, 1};
  static inline Color ambientEquatorColor{0.35f, 0.35f, 0.38f, 1};
  static inline Color ambientGroundColor{0.2f, 0.18f, 0.16f, 1};
  static inline Color ambientLight{0.35f, 0.35f, 0.38f, 1};  // flat mode
  static inline float ambientIntensity = 1.f;
  static void Reset();
};

// Per-camera sky material (overrides RenderSettings::skybox for the camera on its object).
class Skybox : public Component {
 public:
  std::shared_ptr<Material> material;
  void OnEnable() override;
  void OnDisable() override;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "Skybox"; }
};

}  // namespace engine
