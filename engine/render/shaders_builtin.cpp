// The built-in shaders. Each supplies a fragment stage; the common vertex stage and the
// preludes live in program.cpp. Property defaults here are what a new material starts with.
#include <string>
#include <vector>

#include "engine/render/shader.h"

namespace engine {
namespace {

ShaderProperty F(const char* n, float v) { return {n, PropertyType::Float, Vec4(v, 0, 0, 0)}; }
// The integer travels as a float in x, which is exact for the small codes and switches used here.
ShaderProperty I(const char* n, int v) { return {n, PropertyType::Int, Vec4(float(v), 0, 0, 0)}; }
ShaderProperty C(const char* n, Vec4 v) { return {n, PropertyType::Color, v}; }
ShaderProperty V(const char* n, Vec4 v) { return {n, PropertyType::Vector, v}; }
ShaderProperty T(const char* n, const char* def = "white") {
  ShaderProperty p{n, PropertyType::Texture, Vec4(0)};
  p.defaultTexture = def;
  return p;
}

// Blend and surface switches every material-driven shader understands.
void AddStateProps(std::vector<ShaderProperty>& p, int src, int dst, int zwrite, int cull) {
  // These defaults repeat the srcBlend, dstBlend, zWrite and cull fields of the same ShaderSource.
  // Change both together, or a material that takes the property and one that falls back to the
  // field will be drawn differently.
  p.push_back(I("_SrcBlend", src));
  p.push_back(I("_DstBlend", dst));
  p.push_back(I("_ZWrite", zwrite));
  p.push_back(I("_Cull", cull));
}

// The alpha test runs first, so discarded fragments skip the lighting. Burn darkens the albedo
// quickly: 0.1 leaves 60 percent, and from 0.2125 on the cap of 0.85 leaves 15 percent. The burn
// also adds light of its own, at 0.5 with the default glow of 20 ten times _BurnColor. _Emission
// is added in both variants, _EmissionColor only under _EMISSION. The rim is scaled by the alpha
// of _RimColor, so alpha 0 turns it off. Premultiplying happens only in the transparent variant
// and scales emission and rim as well.
const char* kLit = R"GLSL(
uniform vec4 _BaseColor;
uniform sampler2D _BaseMap;
uniform vec4 _EmissionColor;
uniform vec4 _Emission;
uniform sampler2D _EmissionMap;
uniform vec4 _SpecColor;
uniform float _Smoothness;
uniform float _Opacity;
uniform float _Cutoff;
uniform float _BurnProgress;
uniform vec4 _BurnColor;
uniform float _BurnGlow;
uniform vec4 _RimColor;
uniform float _RimPower;
void main() {
  vec4 base = texture(_BaseMap, vUV) * _BaseColor * vColor;
  float alpha = base.a * _Opacity;
#ifdef _ALPHATEST_ON
  if (alpha < _Cutoff) discard;
#endif
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float burn = clamp(_BurnProgress, 0.0, 1.0);
  vec3 albedo = base.rgb * (1.0 - min(burn * 4.0, 0.85));
  vec3 col = Lighting(albedo, n, _SpecColor.rgb, _Smoothness, vWorldPos);
  vec3 emission = _Emission.rgb + _BurnColor.rgb * burn * _BurnGlow;
#ifdef _EMISSION
  emission += _EmissionColor.rgb * texture(_EmissionMap, vUV).rgb;
#endif
  // The same view direction Lighting uses: an orthographic camera looks along its forward
  // everywhere, and a close one would otherwise ring every object with rim.
  vec3 v = normalize(_WorldSpaceCameraPos - vWorldPos);
  if (_CameraForward.w > 0.5) v = -_CameraForward.xyz;
  float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), _RimPower) * _RimColor.a;
  col += emission + _RimColor.rgb * rim;
#ifdef _SURFACE_TYPE_TRANSPARENT
#ifdef _ALPHAPREMULTIPLY_ON
  col *= alpha;
#endif
  fragColor = vec4(col, alpha);
#else
  fragColor = vec4(col, 1.0);
#endif
}
)GLSL";

// Alpha is written out even when the material is opaque; with the default factors One and Zero it
// lands in the target unchanged and does not affect the colour.
const char* kUnlit = R"GLSL(
uniform vec4 _BaseColor;
uniform sampler2D _BaseMap;
uniform float _Cutoff;
void main() {
  vec4 c = texture(_BaseMap, vUV) * _BaseColor * vColor;
#ifdef _ALPHATEST_ON
  if (c.a < _Cutoff) discard;
#endif
  fragColor = c;
}
)GLSL";

// The gum: a tiled texture along the line, a soft tube shading across it, and a tint.
const char* kGumLine = R"GLSL(
uniform vec4 _BaseColor;
uniform sampler2D _BaseMap;
uniform vec4 _EmissionColor;
uniform float _Shade;
uniform float _Cutoff;
void main() {
  vec4 c = texture(_BaseMap, vUV) * _BaseColor * vColor;
#ifdef _ALPHATEST_ON
  if (c.a < _Cutoff) discard;
#endif
  float across = vSide * 2.0 - 1.0;
  float tube = mix(1.0, sqrt(max(0.0, 1.0 - across * across)), _Shade);
  fragColor = vec4(c.rgb * tube + _EmissionColor.rgb, c.a);
}
)GLSL";

// Colour is multiplied by alpha here because One / One blending ignores the source alpha. With
// alpha 0.5 and intensity 1 half of the colour is added to what is behind.
const char* kAdditive = R"GLSL(
uniform vec4 _TintColor;
uniform sampler2D _BaseMap;
uniform float _Intensity;
void main() {
  vec4 c = texture(_BaseMap, vUV) * _TintColor * vColor;
  fragColor = vec4(c.rgb * c.a * _Intensity, 1.0);
}
)GLSL";

// _ADDITIVE changes only the code, not the blend state. It outputs alpha 1, which under SrcAlpha /
// OneMinusSrcAlpha replaces what is behind, so a material that wants to add light must also set
// the blend factors to 1 and 1.
const char* kParticle = R"GLSL(
uniform vec4 _BaseColor;
uniform sampler2D _BaseMap;
void main() {
  vec4 c = texture(_BaseMap, vUV) * _BaseColor * vColor;
#ifdef _ADDITIVE
  fragColor = vec4(c.rgb * c.a, 1.0);
#else
  fragColor = c;
#endif
}
)GLSL";

// Under _UI_ALPHA8 the texture's red channel is taken as coverage and the colour becomes white, so
// the tint alone gives the colour, as for one-channel glyph images. The uniforms are _Color and
// _MainTex here, not _BaseColor and _BaseMap.
const char* kUi = R"GLSL(
uniform vec4 _Color;
uniform sampler2D _MainTex;
void main() {
  vec4 t = texture(_MainTex, vUV);
#ifdef _UI_ALPHA8
  t = vec4(1.0, 1.0, 1.0, t.r);
#endif
  fragColor = t * _Color * vColor;
}
)GLSL";

// Eyes: a lit sclera with a pupil disc whose size is the threshold, and tears that wet and
// tint the lower half.
const char* kEye = R"GLSL(
uniform vec4 _BaseColor;
uniform sampler2D _BaseMap;
uniform vec4 _PupilColor;
uniform float _PupilThreshold;
uniform float _PupilSoftness;
uniform vec4 _TearColor;
uniform float _TearAmount;
uniform vec4 _SpecColor;
uniform float _Smoothness;
void main() {
  vec4 base = texture(_BaseMap, vUV) * _BaseColor * vColor;
  float r = length(vUV - vec2(0.5)) * 2.0;
  float pupil = 1.0 - smoothstep(_PupilThreshold - _PupilSoftness, _PupilThreshold + _PupilSoftness, r);
  vec3 albedo = mix(base.rgb, _PupilColor.rgb, pupil * _PupilColor.a);
  float tear = clamp(_TearAmount, 0.0, 1.0) * smoothstep(0.6, 0.0, vUV.y);
  albedo = mix(albedo, _TearColor.rgb, tear * _TearColor.a);
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 col = Lighting(albedo, n, _SpecColor.rgb * (1.0 + 2.0 * tear), clamp(_Smoothness + tear * 0.3, 0.0, 1.0), vWorldPos);
  fragColor = vec4(col, 1.0);
}
)GLSL";

// aPos.xy is already in clip space, so no model or view transform applies. Each corner is
// unprojected at the near and the far plane and the difference is the view direction, which holds
// for perspective and orthographic cameras alike. vDir is left unnormalized so that it
// interpolates linearly; the fragment stage normalizes it. With z = w = 1 the sky lies at the far
// end of the depth range.
const char* kSkyVertex = R"GLSL(
layout(location = 0) in vec3 aPos;
uniform mat4 _InvViewProj;
out vec3 vDir;
void main() {
  vec4 n = _InvViewProj * vec4(aPos.xy, -1.0, 1.0);
  vec4 f = _InvViewProj * vec4(aPos.xy, 1.0, 1.0);
  vDir = f.xyz / f.w - n.xyz / n.w;
  gl_Position = vec4(aPos.xy, 1.0, 1.0);
}
)GLSL";

// Declares its own input and output to match kSkyVertex. In the gradient at most one of up and
// down is above zero, so the two mixes do not disturb each other. An exponent below 1 leaves the
// horizon colour quickly: at d.y = 0.25 the default 0.6 already gives about 0.44 of the top
// colour. Keep the exponent above 0, since pow(0, 0) is undefined. The cubemap variant turns the
// direction about the y axis by _Rotation degrees before the lookup.
const char* kSky = R"GLSL(
in vec3 vDir;
out vec4 fragColor;
uniform vec4 _SkyTopColor;
uniform vec4 _SkyHorizonColor;
uniform vec4 _SkyBottomColor;
uniform float _SkyExponent;
uniform samplerCube _Cube;
uniform vec4 _Tint;
uniform float _Exposure;
uniform float _Rotation;
void main() {
  vec3 d = normalize(vDir);
#ifdef _SKY_CUBEMAP
  float a = radians(_Rotation);
  vec3 r = vec3(d.x * cos(a) - d.z * sin(a), d.y, d.x * sin(a) + d.z * cos(a));
  fragColor = vec4(texture(_Cube, r).rgb * _Tint.rgb * _Exposure, 1.0);
#else
  float up = pow(clamp(d.y, 0.0, 1.0), _SkyExponent);
  float down = pow(clamp(-d.y, 0.0, 1.0), _SkyExponent);
  vec3 c = mix(_SkyHorizonColor.rgb, _SkyTopColor.rgb, up);
  c = mix(c, _SkyBottomColor.rgb, down);
  fragColor = vec4(c, 1.0);
#endif
}
)GLSL";

}  // namespace

// Builds a new list on each call, one scoped block per shader. A property must carry the exact
// name of its GLSL uniform, and a keyword the exact name tested by #ifdef; a mismatch is not
// reported here.
std::vector<ShaderSource> BuiltinShaderSources() {
  std::vector<ShaderSource> out;
  {
    ShaderSource s;
    s.name = "Lit";
    s.fragment = kLit;
    // Set for the shaders whose fragment calls Lighting, here and in "Eye", because that function
    // needs the light uniforms.
    s.lit = true;
    // The defaults are neutral: white base, black emission, no burn and a rim with alpha 0, so a
    // new material shows only its lit texture. _Surface, _Blend, _AlphaClip and _ZWriteControl
    // have no uniform in kLit; its variants are chosen by the keywords below.
    s.properties = {C("_BaseColor", {1, 1, 1, 1}),
                    T("_BaseMap"),
                    V("_BaseMap_ST", {1, 1, 0, 0}),
                    C("_EmissionColor", {0, 0, 0, 1}),
                    C("_Emission", {0, 0, 0, 1}),
                    T("_EmissionMap"),
                    C("_SpecColor", {0.2f, 0.2f, 0.2f, 1}),
                    F("_Smoothness", 0.5f),
                    F("_Opacity", 1),
                    F("_Cutoff", 0.5f),
                    F("_BurnProgress", 0),
                    C("_BurnColor", {1, 0.35f, 0.05f, 1}),
                    F("_BurnGlow", 20),
                    C("_RimColor", {1, 1, 1, 0}),
                    F("_RimPower", 3),
                    F("_Surface", 0),
                    F("_Blend", 0),
                    F("_AlphaClip", 0),
                    F("_ZWriteControl", 0)};
    AddStateProps(s.properties, 1, 0, 1, 2);
    // _ALPHAPREMULTIPLY_ON has an effect only together with _SURFACE_TYPE_TRANSPARENT, as its
    // #ifdef is nested inside that one.
    s.keywords = {"_EMISSION", "_ALPHATEST_ON", "_SURFACE_TYPE_TRANSPARENT", "_ALPHAPREMULTIPLY_ON"};
    out.push_back(std::move(s));
  }
  {
    ShaderSource s;
    s.name = "Unlit";
    s.fragment = kUnlit;
    s.properties = {C("_BaseColor", {1, 1, 1, 1}), T("_BaseMap"), V("_BaseMap_ST", {1, 1, 0, 0}), F("_Cutoff", 0.5f),
                    F("_Surface", 0)};
    AddStateProps(s.properties, 1, 0, 1, 2);
    s.keywords = {"_ALPHATEST_ON"};
    out.push_back(std::move(s));
  }
  {
    ShaderSource s;
    s.name = "GumLine";
    s.fragment = kGumLine;
    // _Shade sets how dark the edges of the line get: at vSide 0 or 1 the tube term is 0, so 0.35
    // leaves 65 percent of the colour, while the middle at 0.5 keeps all of it.
    s.properties = {C("_BaseColor", {1, 1, 1, 1}),     T("_BaseMap"),      V("_BaseMap_ST", {1, 1, 0, 0}),
                    C("_EmissionColor", {0, 0, 0, 1}), F("_Shade", 0.35f), F("_Cutoff", 0.5f)};
    AddStateProps(s.properties, 1, 0, 1, 0);
    s.keywords = {"_ALPHATEST_ON"};
    // Both faces are drawn, so the strip stays visible whichever way its winding turns.
    s.cull = 0;
    out.push_back(std::move(s));
  }
  {
    ShaderSource s;
    s.name = "Additive";
    s.fragment = kAdditive;
    s.properties = {C("_TintColor", {1, 1, 1, 1}), T("_BaseMap"), V("_BaseMap_ST", {1, 1, 0, 0}), F("_Intensity", 1)};
    AddStateProps(s.properties, 1, 1, 0, 0);
    // 3000 lies above kOpaqueLast (2500), which places this shader among those drawn back to front
    // after the opaque ones.
    s.queue = queue::Transparent;
    s.srcBlend = 1, s.dstBlend = 1, s.zWrite = false, s.cull = 0;
    out.push_back(std::move(s));
  }
  {
    ShaderSource s;
    s.name = "Particle";
    s.fragment = kParticle;
    // The default texture is "particle" instead of "white", so the code that resolves
    // defaultTexture has to know this name too.
    s.properties = {C("_BaseColor", {1, 1, 1, 1}), T("_BaseMap", "particle"), V("_BaseMap_ST", {1, 1, 0, 0})};
    // 5 and 10 are SrcAlpha and OneMinusSrcAlpha: alpha 0.25 shows a quarter of the particle over
    // three quarters of the background. Depth is not written, so overlapping particles do not cut
    // each other out.
    AddStateProps(s.properties, 5, 10, 0, 0);
    s.keywords = {"_ADDITIVE"};
    s.queue = queue::Transparent;
    s.srcBlend = 5, s.dstBlend = 10, s.zWrite = false, s.cull = 0;
    out.push_back(std::move(s));
  }
  {
    ShaderSource s;
    s.name = "UI";
    s.fragment = kUi;
    s.properties = {C("_Color", {1, 1, 1, 1}), T("_MainTex"), V("_MainTex_ST", {1, 1, 0, 0})};
    AddStateProps(s.properties, 5, 10, 0, 0);
    s.keywords = {"_UI_ALPHA8"};
    s.queue = queue::Transparent;
    s.srcBlend = 5, s.dstBlend = 10, s.zWrite = false, s.cull = 0;
    out.push_back(std::move(s));
  }
  {
    ShaderSource s;
    s.name = "Eye";
    s.fragment = kEye;
    s.lit = true;
    // The pupil radius is measured so that 1 is the middle of a UV edge. With 0.35 and 0.02 the
    // pupil is solid up to 0.33 and gone from 0.37 on. Keep _PupilSoftness above 0, because
    // smoothstep is undefined when its two edges are equal.
    s.properties = {C("_BaseColor", {1, 1, 1, 1}),
                    T("_BaseMap"),
                    V("_BaseMap_ST", {1, 1, 0, 0}),
                    C("_PupilColor", {0.05f, 0.05f, 0.05f, 1}),
                    F("_PupilThreshold", 0.35f),
                    F("_PupilSoftness", 0.02f),
                    C("_TearColor", {0.55f, 0.75f, 1, 1}),
                    F("_TearAmount", 0),
                    C("_SpecColor", {0.3f, 0.3f, 0.3f, 1}),
                    F("_Smoothness", 0.7f)};
    AddStateProps(s.properties, 1, 0, 1, 2);
    out.push_back(std::move(s));
  }
  {
    ShaderSource s;
    s.name = "Sky";
    s.vertex = kSkyVertex;
    s.fragment = kSky;
    s.properties = {C("_SkyTopColor", {0.25f, 0.45f, 0.8f, 1}),
                    C("_SkyHorizonColor", {0.75f, 0.82f, 0.9f, 1}),
                    C("_SkyBottomColor", {0.35f, 0.33f, 0.3f, 1}),
                    F("_SkyExponent", 0.6f),
                    T("_Cube", "black"),
                    C("_Tint", {1, 1, 1, 1}),
                    F("_Exposure", 1),
                    F("_Rotation", 0)};
    // Without this keyword the gradient colours are used, and _Cube, _Tint, _Exposure and
    // _Rotation have no effect.
    s.keywords = {"_SKY_CUBEMAP"};
    // The lowest queue sorts the sky before the geometry, and without depth writes it cannot hide
    // what follows. No state properties are declared here, so the fields alone describe its render
    // state.
    s.queue = queue::Background;
    s.zWrite = false, s.cull = 0;
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace engine
