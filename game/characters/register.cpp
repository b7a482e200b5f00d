/*
 * Makes the character components and the eye shader known to the engine.
 * RegisterGameCharactersComponents is the entry point: it ties each component class to a string
 * name, then calls RegisterEyeShader, which pairs the GLSL text with a list of default property
 * values. It has to run before anything looks up one of these names.
 */
#include "engine/assets/registry.h"
#include "engine/render/shader.h"
#include "game/characters/characters.h"

namespace {

// The eye faces +Z with its UVs projected from the front, so the pupil is a disc about the UV
// centre; the head's pupil parameter scales it (1 wide awake, 0 none), tears wet the lower half.
const char* kEyeFragment = R"GLSL(
uniform vec4 _BaseColor;
uniform sampler2D _BaseMap;
uniform vec4 _PupilColor;
uniform vec4 _IrisColor;
uniform float _PupilSize;
uniform float _ThresholdProgress;
uniform vec4 _TearColor;
uniform float _TearyProgress;
uniform vec4 _SpecColor;
uniform float _Smoothness;
void main() {
  vec4 base = texture(_BaseMap, vUV) * _BaseColor * vColor;
  float r = length(vUV - vec2(0.5)) * 2.0;
  float size = _PupilSize * clamp(_ThresholdProgress, 0.0, 1.0);
  float iris = 1.0 - smoothstep(size * 1.45 - 0.02, size * 1.45 + 0.02, r);
  float pupil = 1.0 - smoothstep(size - 0.02, size + 0.02, r);
  vec3 albedo = mix(base.rgb, _IrisColor.rgb, iris * _IrisColor.a);
  albedo = mix(albedo, _PupilColor.rgb, pupil);
  float tear = clamp(_TearyProgress, 0.0, 1.0) * smoothstep(0.55, 0.1, vUV.y);
  albedo = mix(albedo, _TearColor.rgb, tear * _TearColor.a);
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 col = Lighting(albedo, n, _SpecColor.rgb * (1.0 + 2.0 * tear), clamp(_Smoothness + tear * 0.3, 0.0, 1.0), vWorldPos);
  fragColor = vec4(col, 1.0);
}
)GLSL";

// The property names repeat the uniform names in kEyeFragment letter for letter, so a uniform
// renamed there must be renamed here too.
void RegisterEyeShader() {
  using engine::PropertyType;
  using engine::ShaderProperty;
  auto F = [](const char* n, float v) { return ShaderProperty{n, PropertyType::Float, engine::Vec4(v, 0, 0, 0)}; };
  auto C = [](const char* n, engine::Vec4 v) { return ShaderProperty{n, PropertyType::Color, v}; };
  auto I = [](const char* n, int v) { return ShaderProperty{n, PropertyType::Int, engine::Vec4(float(v), 0, 0, 0)}; };
  engine::ShaderSource s;
  s.name = kCharacterEyeShader;
  // The text uses vUV, vColor, vNormal, vWorldPos, fragColor and Lighting without declaring them,
  // so it cannot be compiled alone; the engine has to supply them.
  s.fragment = kEyeFragment;
  s.lit = true;
  ShaderProperty map{"_BaseMap", PropertyType::Texture, engine::Vec4(0)};
  // With _PupilSize 0.38 and _ThresholdProgress 1, the pupil is solid up to r = 0.36 and gone at
  // 0.40, while the iris edge lies around 0.38 * 1.45 = 0.551. The fragment text does not read
  // _BaseMap_ST, the two blend entries, _ZWrite or _Cull.
  s.properties = {C("_BaseColor", {1, 1, 1, 1}),
                  map,
                  ShaderProperty{"_BaseMap_ST", PropertyType::Vector, engine::Vec4(1, 1, 0, 0)},
                  C("_PupilColor", {0.04f, 0.04f, 0.06f, 1}),
                  C("_IrisColor", {0.25f, 0.45f, 0.8f, 1}),
                  F("_PupilSize", 0.38f),
                  F("_ThresholdProgress", 1),
                  C("_TearColor", {0.55f, 0.78f, 1, 0.85f}),
                  F("_TearyProgress", 0),
                  C("_SpecColor", {0.5f, 0.5f, 0.5f, 1}),
                  F("_Smoothness", 0.8f),
                  I("_SrcBlend", 1),
                  I("_DstBlend", 0),
                  I("_ZWrite", 1),
                  I("_Cull", 2)};
  engine::Shader::Register(std::move(s));
}

}  // namespace

void RegisterGameCharactersComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<DamageSource>("DamageSource");
  ComponentRegistry::Register<HPModule>("HPModule");
  ComponentRegistry::Register<JointRelationships>("JointRelationships");
  ComponentRegistry::Register<JointBreakEvent>("JointBreakEvent");
  ComponentRegistry::Register<HeadActor>("HeadActor");
  ComponentRegistry::Register<LookAtEmitter>("LookAtEmitter");
  ComponentRegistry::Register<Eyes>("Eyes");
  ComponentRegistry::Register<AnimationPlayer>("AnimationPlayer");
  ComponentRegistry::Register<NPC>("NPC");
  ComponentRegistry::Register<FragileRagdoll>("FragileRagdoll");
  ComponentRegistry::Register<HairManager>("HairManager");
  ComponentRegistry::Register<LocalFragileRagdoll>("LocalFragileRagdoll");
  ComponentRegistry::Register<FragileRagdollParent>("FragileRagdollParent");
  ComponentRegistry::Register<EnemySpawnManager>("EnemySpawnManager");
  // The registered name leaves out the namespace, so it must stay unique among the components of
  // all namespaces.
  ComponentRegistry::Register<Moldwork::LocalKumiteLevel>("LocalKumiteLevel");
  RegisterEyeShader();
}
