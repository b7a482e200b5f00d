#include "engine/render/shader.h"
#include "game/playable/shadow_caster.h"

namespace Utilities {

namespace {
// The caster texture holds the casters as the shadow camera saw them over a clear of alpha 0,
// so its alpha is the shadow's coverage. The receiver darkens towards the shadow colour by it,
// fading out towards the texture's edges (_ShadowAreaFade of the width) where the camera's view
// ends.
const char* kReceiverFragment = R"GLSL(
uniform vec4 _BaseColor;
uniform sampler2D _BaseMap;
uniform vec4 _SpecColor;
uniform float _Smoothness;
uniform sampler2D _ShadowCasterTexture;
uniform vec4 _ShadowCasterMatrixViewProjection_0;
uniform vec4 _ShadowCasterMatrixViewProjection_1;
uniform vec4 _ShadowCasterMatrixViewProjection_2;
uniform vec4 _ShadowCasterMatrixViewProjection_3;
uniform vec4 _ShadowColor;
uniform float _ShadowAmount;
uniform float _ShadowAreaFade;
void main() {
  vec4 base = texture(_BaseMap, vUV) * _BaseColor * vColor;
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 col = Lighting(base.rgb, n, _SpecColor.rgb, _Smoothness, vWorldPos);
  mat4 m = mat4(_ShadowCasterMatrixViewProjection_0, _ShadowCasterMatrixViewProjection_1,
                _ShadowCasterMatrixViewProjection_2, _ShadowCasterMatrixViewProjection_3);
  vec4 clip = m * vec4(vWorldPos, 1.0);
  vec2 uv = clip.xy / max(clip.w, 1e-5) * 0.5 + 0.5;
  float fade = max(_ShadowAreaFade, 1e-4);
  float inside = smoothstep(0.0, fade, uv.x) * smoothstep(0.0, fade, 1.0 - uv.x) *
                 smoothstep(0.0, fade, uv.y) * smoothstep(0.0, fade, 1.0 - uv.y);
  float cover = texture(_ShadowCasterTexture, clamp(uv, 0.0, 1.0)).a * inside;
  col = mix(col, col * _ShadowColor.rgb, clamp(cover * _ShadowAmount, 0.0, 1.0));
  fragColor = vec4(col, 1.0);
}
)GLSL";
}  // namespace

void RegisterShadowReceiverShader() {
  using engine::PropertyType;
  using engine::ShaderProperty;
  engine::ShaderSource s;
  s.name = ShadowCaster::kReceiverShader;
  s.fragment = kReceiverFragment;
  s.lit = true;
  s.properties = {ShaderProperty{"_BaseColor", PropertyType::Color, engine::Vec4(1)},
                  ShaderProperty{"_BaseMap", PropertyType::Texture, engine::Vec4(0)},
                  ShaderProperty{"_BaseMap_ST", PropertyType::Vector, engine::Vec4(1, 1, 0, 0)},
                  ShaderProperty{"_SpecColor", PropertyType::Color, engine::Vec4(0.1f, 0.1f, 0.1f, 1)},
                  ShaderProperty{"_Smoothness", PropertyType::Float, engine::Vec4(0.2f, 0, 0, 0)}};
  engine::Shader::Register(std::move(s));
}

}  // namespace Utilities
