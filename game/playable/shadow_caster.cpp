/*
 * Feeds the receiving shaders from a shadow camera through shader globals. Start pushes the shadow
 * settings, chooses between the single texture and the double buffer, and hooks the camera. After
 * each shadow render the hook publishes the finished texture and the camera's matrix, while Update
 * turns the camera off when the shadow is too faint.
 */
#include "game/playable/shadow_caster.h"

#include <string>

#include "engine/assets/archive.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "game/playable/double_buffer.h"

namespace Utilities {

void ShadowCaster::SetRotation(const engine::Vec3& eulerDegrees) {
  if (Camera()) Camera()->transform()->SetEulerAngles(eulerDegrees);
}

void ShadowCaster::SetShadowAmount(float shadowAmount) {
  _shadowAmount = shadowAmount;
  engine::Shader::SetGlobalFloat("_ShadowAmount", _shadowAmount);
}

std::shared_ptr<engine::Texture> ShadowCaster::CasterTexture() const {
  // The debug texture takes precedence over both rendered sources.
  if (_isDebug && _uvTexture) return _uvTexture;
  if (usesDoubleBuffer_) return _doubleBuffer->Read();
  return shadowRenderTexture_;
}

void ShadowCaster::Start() {
  engine::Shader::SetGlobalColor("_ShadowColor", _shadowColor);
  engine::Shader::SetGlobalFloat("_ShadowAmount", _shadowAmount);
  engine::Shader::SetGlobalFloat("_ShadowAreaFade", _shadowAreaFade);
  int w = static_cast<int>(shadowRenderTextureSize.x), h = static_cast<int>(shadowRenderTextureSize.y);
  if (w > 0 && h > 0) shadowRenderTexture_ = std::make_shared<engine::RenderTexture>(w, h, 16);
  usesDoubleBuffer_ = false;
  if (_enabledDoubleBuffer) {
    // DoubleBuffer becomes valid in its own Awake, so that has to have run before this test.
    if (_doubleBuffer && _doubleBuffer->IsValid())
      usesDoubleBuffer_ = true;
    else
      engine::Log::Warning(
          "ShadowCaster: double buffering is on but there is no usable double buffer; "
          "using the single shadow texture");
  }
  if (engine::Camera* cam = Camera()) {
    cam->targetTexture = usesDoubleBuffer_ ? _doubleBuffer->Write() : shadowRenderTexture_;
    // The hook captures this, so OnDestroy must remove it before the component goes away.
    hook_ = cam->AddPostRenderHook([this](engine::Camera&) { AfterShadowRender(); });
  } else {
    engine::Log::Warning("ShadowCaster: no shadow camera set");
  }
  engine::Shader::SetGlobalFloat(kPlayableRuntimeGlobal, 0);
  engine::Log::Info(std::string(kPlayableRuntimeGlobal) + ": 0");
}

void ShadowCaster::Update() {
  if (engine::Camera* cam = Camera()) cam->SetEnabled(_shadowAmount > 0.01f);
}

void ShadowCaster::AfterShadowRender() {
  engine::Camera* cam = Camera();
  if (!cam) return;
  if (usesDoubleBuffer_ && _doubleBuffer) {
    // The swap has to come before Write and CasterTexture: with write index 0 it becomes 1, so the
    // camera goes on to texture 1 and the receivers read texture 0, which was just finished.
    _doubleBuffer->Swap();
    cam->targetTexture = _doubleBuffer->Write();
  }
  engine::Shader::SetGlobalTexture("_ShadowCasterTexture", CasterTexture());
  // OpenGL renders into a texture with the same projection convention as onto the screen.
  engine::Mat4 m = cam->projectionMatrix() * cam->worldToCameraMatrix();
  // The matrix goes out as four vectors, which the receiver shader puts together again as the
  // columns of a mat4, so the order 0 to 3 must match there.
  for (int c = 0; c < 4; ++c)
    engine::Shader::SetGlobalVector("_ShadowCasterMatrixViewProjection_" + std::to_string(c), m[c]);
}

void ShadowCaster::OnDestroy() {
  if (hook_ && _shadowCasterCamera) _shadowCasterCamera->RemovePostRenderHook(hook_);
  hook_ = 0;
}

void ShadowCaster::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("shadowCasterCamera", _shadowCasterCamera);
  ar.Field("shadowRenderTextureSize", shadowRenderTextureSize);
  ar.Field("doubleBuffer", _doubleBuffer);
  ar.Field("enabledDoubleBuffer", _enabledDoubleBuffer);
  ar.Field("shadowColor", _shadowColor);
  ar.Field("shadowAmount", _shadowAmount);
  ar.Field("shadowAreaFade", _shadowAreaFade);
  ar.Field("uvTexture", _uvTexture);
  ar.Field("isDebug", _isDebug);
}

}  // namespace Utilities
