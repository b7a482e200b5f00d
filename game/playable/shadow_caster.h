// A projected-texture shadow for renderers without real-time shadow maps: a camera looking
// along the light renders the shadow casters into a texture, and the shadow-receiving shaders
// project that texture onto the scene through the camera's view-projection, set as shader
// globals after every render of the shadow camera.
//
// Decisions:
// - With double buffering the camera writes one texture while the receivers read the one
//   finished last frame. Double buffering on without a usable buffer is refused with a
//   warning and the single texture is used instead.
// - The single texture is made at run time from shadowRenderTextureSize.
// - The camera renders only while the shadow is visible (amount above 0.01).
// - The receivers are surfaces drawn with kReceiverShader; the shadow camera should see only
//   the casters (its culling mask), or the receivers shadow themselves.
// - "_PlayableRuntime" tells the shaders whether they run inside the playable runtime; a
//   desktop build is not inside one, so it is 0.
#pragma once

#include <memory>

#include "engine/core/object.h"

namespace engine {
class Camera;
class RenderTexture;
class Texture;
class Texture2D;
}  // namespace engine

namespace PlayableUtilities {
class DoubleBuffer;
}

namespace Utilities {

class ShadowCaster : public engine::Behaviour {
 public:
  static constexpr const char* kPlayableRuntimeGlobal = "_PlayableRuntime";
  // The lit shader that receives the projected shadow (surfaces of the playable scene).
  static constexpr const char* kReceiverShader = "Playable/ShadowReceiver";

  engine::Ref<engine::Camera> _shadowCasterCamera;
  engine::Vec2 shadowRenderTextureSize{512, 512};
  engine::Ref<PlayableUtilities::DoubleBuffer> _doubleBuffer;
  bool _enabledDoubleBuffer = false;
  engine::Color _shadowColor{0, 0, 0, 1};
  float _shadowAmount = 0.5f;
  float _shadowAreaFade = 0.05f;
  std::shared_ptr<engine::Texture2D> _uvTexture;
  bool _isDebug = false;

  engine::Camera* Camera() const { return _shadowCasterCamera.get(); }
  void SetRotation(const engine::Vec3& eulerDegrees);
  void SetShadowAmount(float shadowAmount);
  // Whether the camera writes into the double buffer (false after a refusal).
  bool UsesDoubleBuffer() const { return usesDoubleBuffer_; }
  const std::shared_ptr<engine::RenderTexture>& ShadowRenderTexture() const { return shadowRenderTexture_; }
  // The texture the receivers read now.
  std::shared_ptr<engine::Texture> CasterTexture() const;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "ShadowCaster"; }

  // After the shadow camera has rendered (public for tests).
  void AfterShadowRender();

 private:
  std::shared_ptr<engine::RenderTexture> shadowRenderTexture_;
  bool usesDoubleBuffer_ = false;
  int hook_ = 0;
};

// Registers the receiving shader (RegisterGamePlayableComponents calls it).
void RegisterShadowReceiverShader();

}  // namespace Utilities
