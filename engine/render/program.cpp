// Program compilation, variant cache and uniform upload.
//
// Every material-driven shader gets the same vertex stage: VK_MESH / VK_SKINNED / VK_LINE /
// VK_PARTICLE pick how a vertex becomes a world position, so any material works on any
// renderer kind. The fragment prelude declares the varyings and the lighting helpers.
#include "engine/render/internal/program.h"

#include <map>
#include <tuple>

#include "engine/core/log.h"
#include "engine/render/gl_context.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

// Vertex stage for shaders that bring none of their own. GetProgram puts the #version line and the
// defines in front, so the text must not carry a #version. A bone takes three texels that hold the
// rows of its matrix: bone 2 reads texels 6, 7 and 8, and transpose turns the rows into the
// columns GLSL expects. The skinned branch does not use _ObjectToWorld, so bone matrices must lead
// straight to world space. The instanced mat4 at location 8 fills locations 8 to 11.
const char* kCommonVertex = R"GLSL(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aBoneIdx;
layout(location = 5) in vec4 aBoneW;
layout(location = 6) in vec4 aExtra;
layout(location = 7) in vec2 aCorner;
#ifdef VK_INSTANCED
layout(location = 8) in mat4 aModel;
#endif
uniform mat4 _ObjectToWorld;
uniform mat3 _NormalMatrix;
uniform mat4 _MatrixVP;
uniform vec3 _WorldSpaceCameraPos;
uniform vec4 _CameraForward;  // xyz forward, w 1 when orthographic
uniform vec3 _CameraRight;
uniform vec3 _CameraUp;
uniform vec4 _MainST;
#ifdef VK_SKINNED
uniform samplerBuffer _BoneMatrices;
mat4 BoneMatrix(float fi) {
  int i = int(fi + 0.5) * 3;
  return transpose(mat4(texelFetch(_BoneMatrices, i), texelFetch(_BoneMatrices, i + 1),
                        texelFetch(_BoneMatrices, i + 2), vec4(0.0, 0.0, 0.0, 1.0)));
}
#endif
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out float vSide;
void main() {
  vec3 wp;
  vec3 n;
  vec2 uv = aUV;
  vSide = 0.5;
#if defined(VK_SKINNED)
  mat4 skin = BoneMatrix(aBoneIdx.x) * aBoneW.x + BoneMatrix(aBoneIdx.y) * aBoneW.y +
              BoneMatrix(aBoneIdx.z) * aBoneW.z + BoneMatrix(aBoneIdx.w) * aBoneW.w;
  wp = (skin * vec4(aPos, 1.0)).xyz;
  n = mat3(skin) * aNormal;
#elif defined(VK_LINE)
  vec3 c = (_ObjectToWorld * vec4(aPos, 1.0)).xyz;
  vec3 t = mat3(_ObjectToWorld) * aNormal;
  t = length(t) > 1e-6 ? normalize(t) : vec3(1.0, 0.0, 0.0);
  vec3 toCam = _CameraForward.w > 0.5 ? -_CameraForward.xyz : normalize(_WorldSpaceCameraPos - c);
  vec3 s = cross(t, toCam);
  s = length(s) > 1e-6 ? normalize(s) : _CameraUp;
  wp = c + (s * aExtra.x + t * aExtra.y) * aExtra.z;
  n = toCam;
  vSide = aExtra.w;
#elif defined(VK_PARTICLE)
  float cs = cos(aExtra.y), sn = sin(aExtra.y);
  vec2 k = vec2(aCorner.x * cs - aCorner.y * sn, aCorner.x * sn + aCorner.y * cs) * aExtra.x;
  wp = aPos + _CameraRight * k.x + _CameraUp * k.y;
  n = -_CameraForward.xyz;
  uv = aCorner + vec2(0.5);
#elif defined(VK_INSTANCED)
  wp = (aModel * vec4(aPos, 1.0)).xyz;
  n = mat3(aModel) * aNormal;  // only uniformly scaled instances are batched
#else
  wp = (_ObjectToWorld * vec4(aPos, 1.0)).xyz;
  n = _NormalMatrix * aNormal;
#endif
  vWorldPos = wp;
  vNormal = n;
  vUV = uv * _MainST.xy + _MainST.zw;
  vColor = aColor;
  gl_Position = _MatrixVP * vec4(wp, 1.0);
}
)GLSL";

// Put before the fragment source of shaders that use the common vertex stage. Lighting shadows
// only light 0, so the main light must be first in the arrays. A point past the shadow distance or
// outside its atlas tile counts as lit, and four taps half a texel apart are averaged otherwise.
// Smoothness 0 gives a highlight exponent of 2, smoothness 1 gives 2048. Ambient and Lighting
// expect n to be unit length.
const char* kFragmentPrelude = R"GLSL(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in float vSide;
out vec4 fragColor;
uniform vec3 _WorldSpaceCameraPos;
uniform vec4 _CameraForward;
uniform vec4 _Time;
uniform int _LightCount;
uniform vec4 _LightDir[4];    // towards the light
uniform vec4 _LightColor[4];  // colour x intensity
uniform vec4 _AmbientSky;
uniform vec4 _AmbientEquator;
uniform vec4 _AmbientGround;
uniform int _ReceiveShadows;
#ifdef SHADOWS
uniform sampler2DShadow _ShadowMap;
uniform mat4 _ShadowMatrix0;
uniform mat4 _ShadowMatrix1;
uniform vec4 _ShadowParams;  // strength, split depth, shadow distance, normal bias (world)
uniform vec4 _ShadowRect0;   // atlas tile (min xy, max xy) in uv
uniform vec4 _ShadowRect1;
uniform vec2 _ShadowMapTexel;
float SampleShadow(mat4 m, vec4 rect, vec3 wp) {
  vec4 p = m * vec4(wp, 1.0);
  vec3 q = p.xyz / p.w;
  if (q.z >= 1.0 || q.x < rect.x || q.y < rect.y || q.x > rect.z || q.y > rect.w) return 1.0;
  vec2 o = _ShadowMapTexel * 0.5;
  float s = texture(_ShadowMap, vec3(q.xy + vec2(-o.x, -o.y), q.z));
  s += texture(_ShadowMap, vec3(q.xy + vec2(o.x, -o.y), q.z));
  s += texture(_ShadowMap, vec3(q.xy + vec2(-o.x, o.y), q.z));
  s += texture(_ShadowMap, vec3(q.xy + vec2(o.x, o.y), q.z));
  return s * 0.25;
}
float ShadowAttenuation(vec3 wp, vec3 n) {
  if (_ReceiveShadows == 0) return 1.0;
  float depth = dot(wp - _WorldSpaceCameraPos, _CameraForward.xyz);
  if (depth > _ShadowParams.z) return 1.0;
  vec3 p = wp + n * _ShadowParams.w;
  float lit;
#ifdef SHADOW_CASCADES_2
  if (depth > _ShadowParams.y) lit = SampleShadow(_ShadowMatrix1, _ShadowRect1, p);
  else lit = SampleShadow(_ShadowMatrix0, _ShadowRect0, p);
#else
  lit = SampleShadow(_ShadowMatrix0, _ShadowRect0, p);
#endif
  return mix(1.0, lit, _ShadowParams.x);
}
#else
float ShadowAttenuation(vec3 wp, vec3 n) { return 1.0; }
#endif
vec3 Ambient(vec3 n) {
  float y = n.y;
  vec3 a = y > 0.0 ? mix(_AmbientEquator.rgb, _AmbientSky.rgb, y) : mix(_AmbientEquator.rgb, _AmbientGround.rgb, -y);
  return a;
}
vec3 Lighting(vec3 albedo, vec3 n, vec3 highlightColor, float smoothness, vec3 wp) {
  vec3 v = normalize(_WorldSpaceCameraPos - wp);
  if (_CameraForward.w > 0.5) v = -_CameraForward.xyz;
  vec3 col = albedo * Ambient(n);
  float shininess = exp2(10.0 * smoothness + 1.0);
  for (int i = 0; i < _LightCount; ++i) {
    vec3 l = _LightDir[i].xyz;
    float ndl = max(dot(n, l), 0.0);
    float atten = i == 0 ? ShadowAttenuation(wp, n) : 1.0;
    vec3 h = normalize(l + v);
    float hl = ndl > 0.0 ? pow(max(dot(n, h), 0.0), shininess) * (shininess + 8.0) / 25.0 : 0.0;
    col += (albedo * ndl + highlightColor * hl * ndl) * _LightColor[i].rgb * atten;
  }
  return col;
}
)GLSL";

// The shadow framebuffer has no colour attachment, so the constant written here goes nowhere and
// only depth is kept.
const char* kShadowFragment = R"GLSL(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)GLSL";

// Grows with each successful link and is not reset when the cache is emptied, so a program made
// after a context change has a new serial even if GL hands out the same name again.
uint64_t gSerial = 0;

// Identity of one compiled variant. The shader counts by address, not by name or source text.
struct Key {
  const Shader* s;
  uint32_t mask;
  VertexKind kind;
  PassKind pass;
  int shadow;
  bool operator<(const Key& o) const {
    return std::tie(s, mask, kind, pass, shadow) < std::tie(o.s, o.mask, o.kind, o.pass, o.shadow);
  }
};
// Both maps also hold null pointers: an entry with a null program records a build that failed and
// is not tried again while the entry stays.
struct Cache {
  uint32_t gen = 0;
  std::map<Key, std::unique_ptr<Program>> programs;
  std::map<std::string, std::unique_ptr<Program>> raw;
};
// Access to the cache goes through here so that a context change is noticed before a stale program
// can be returned. Pointers handed out earlier die with the entries, so callers fetch a program
// again instead of keeping it across a context change.
Cache& C() {
  static Cache c;
  if (c.gen != gl::Generation()) {
    // A new context: every old program name is dead.
    c.programs.clear();
    // The entries are dropped without deleting the GL programs, since the same numbers may by now
    // name live objects of the new context.
    c.raw.clear();
    c.gen = gl::Generation();
  }
  return c;
}

// Names the renderer fills itself, which BindMaterial must leave alone. A sampler missing from
// this list would be treated as a material texture: _ShadowMap, for one, would have the white
// default bound over the shadow map. Names are compared without an array suffix.
bool IsBuiltinUniform(const std::string& n) {
  static const char* names[] = {
      "_ObjectToWorld", "_NormalMatrix", "_MatrixVP",       "_MatrixV",       "_WorldSpaceCameraPos", "_CameraForward",
      "_CameraRight",   "_CameraUp",     "_MainST",         "_Time",          "_LightCount",          "_LightDir",
      "_LightColor",    "_AmbientSky",   "_AmbientEquator", "_AmbientGround", "_ReceiveShadows",      "_ShadowMatrix0",
      "_ShadowMatrix1", "_ShadowParams", "_ShadowRect0",    "_ShadowRect1",   "_ShadowMapTexel",      "_ShadowMap",
      "_BoneMatrices",  "_InvViewProj"};
  for (auto* b : names)
    if (n == b) return true;
  return false;
}

// Returns 0 after logging the driver's message, which is cut to the buffer's 4096 bytes. The
// caller owns the returned shader object.
GLuint Compile(GLenum type, const std::string& src, const std::string& label) {
  GLuint sh = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(sh, 1, &p, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[4096];
    glGetShaderInfoLog(sh, sizeof log, nullptr, log);
    Log::Errorf("Shader {} ({}) failed to compile: {}", label, type == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}

// Builds a program and records its active uniforms, so later code needs no lookups in GL by name.
// Returns null on any failure with the GL objects released. On success the new program is left as
// the current one.
std::unique_ptr<Program> Link(const std::string& vs, const std::string& fs, const std::string& label) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, label);
  // A failed vertex stage skips the fragment stage, so one broken shader logs one error.
  GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fs, label) : 0;
  if (!v || !f) {
    if (v) glDeleteShader(v);
    return nullptr;
  }
  GLuint id = glCreateProgram();
  glAttachShader(id, v);
  glAttachShader(id, f);
  // Takes effect only at the next link, so it has to come before glLinkProgram.
  glBindFragDataLocation(id, 0, "fragColor");
  glLinkProgram(id);
  // Attached shaders are only marked for deletion here; GL frees them together with the program,
  // or at once if they are no longer attached.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[4096];
    glGetProgramInfoLog(id, sizeof log, nullptr, log);
    Log::Errorf("Shader {} failed to link: {}", label, log);
    glDeleteProgram(id);
    return nullptr;
  }
  auto p = std::make_unique<Program>();
  p->id = id;
  p->gen = gl::Generation();
  p->serial = ++gSerial;
  // glUniform1i below acts on the current program, so it must be this one.
  glUseProgram(id);
  GLint count = 0;
  glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
  int unit = 0;
  for (GLint i = 0; i < count; ++i) {
    char name[256];
    GLsizei len = 0;
    UniformInfo u;
    glGetActiveUniform(id, GLuint(i), sizeof name, &len, &u.size, &u.type, name);
    std::string n(name, len);
    // GL reports an array as "_LightDir[0]". It is stored as "_LightDir" so that lookups and the
    // built-in test match, while the location is still asked for with the full name.
    if (auto b = n.find('['); b != std::string::npos) n = n.substr(0, b);
    u.name = n;
    u.builtin = IsBuiltinUniform(n);
    u.location = glGetUniformLocation(id, name);
    switch (u.type) {
      case GL_SAMPLER_2D:
      case GL_SAMPLER_CUBE:
      case GL_SAMPLER_2D_SHADOW:
      case GL_SAMPLER_BUFFER:
        // Each sampler gets its own unit for the life of the program: the first one reported gets
        // 0, the next 1. Left alone they would all point at unit 0, and GL rejects a draw in which
        // samplers of different types share a unit.
        u.unit = unit++;
        glUniform1i(u.location, u.unit);
        break;
      default:
        break;
    }
    // The size before push_back is the index the new element will have.
    p->index[n] = int(p->uniforms.size());
    p->uniforms.push_back(u);
  }
  // A uniform the shader lacks, or that the driver removed as unused, gives -1, which the upload
  // code tests for or GL ignores.
  auto loc = [&](const char* n) {
    auto* u = p->Find(n);
    return u ? u->location : -1;
  };
  p->uObjectToWorld = loc("_ObjectToWorld");
  p->uNormalMatrix = loc("_NormalMatrix");
  p->uMatrixVP = loc("_MatrixVP");
  p->uMatrixV = loc("_MatrixV");
  p->uCameraPos = loc("_WorldSpaceCameraPos");
  p->uCameraForward = loc("_CameraForward");
  p->uCameraRight = loc("_CameraRight");
  p->uCameraUp = loc("_CameraUp");
  p->uMainST = loc("_MainST");
  p->uTime = loc("_Time");
  p->uLightCount = loc("_LightCount");
  p->uLightDir = loc("_LightDir");
  p->uLightColor = loc("_LightColor");
  p->uAmbientSky = loc("_AmbientSky");
  p->uAmbientEquator = loc("_AmbientEquator");
  p->uAmbientGround = loc("_AmbientGround");
  p->uReceiveShadows = loc("_ReceiveShadows");
  p->uShadowMatrix0 = loc("_ShadowMatrix0");
  p->uShadowMatrix1 = loc("_ShadowMatrix1");
  p->uShadowParams = loc("_ShadowParams");
  p->uShadowRect0 = loc("_ShadowRect0");
  p->uShadowRect1 = loc("_ShadowRect1");
  p->uShadowMapTexel = loc("_ShadowMapTexel");
  p->uInvViewProj = loc("_InvViewProj");
  // Samplers are needed by texture unit, not by location, because the renderer only binds textures
  // to them later.
  if (auto* u = p->Find("_ShadowMap")) p->unitShadowMap = u->unit;
  if (auto* u = p->Find("_BoneMatrices")) p->unitBones = u->unit;
  return p;
}

void UploadValue(const UniformInfo& u, const Vec4& v) {
  switch (u.type) {
    case GL_FLOAT:
      glUniform1f(u.location, v.x);
      break;
    case GL_FLOAT_VEC2:
      glUniform2f(u.location, v.x, v.y);
      break;
    case GL_FLOAT_VEC3:
      glUniform3f(u.location, v.x, v.y, v.z);
      break;
    case GL_FLOAT_VEC4:
      glUniform4f(u.location, v.x, v.y, v.z, v.w);
      break;
    case GL_INT:
    case GL_BOOL:
      glUniform1i(u.location, int(v.x));
      break;
    default:
      break;
  }
}

}  // namespace

// Finds or builds the variant for this key. shadowMode is 0 for no shadows, 1 for one cascade and
// 2 for two. Returns null if the build failed, now or earlier. The cache owns the result.
Program* GetProgram(const Shader& shader, uint32_t mask, VertexKind kind, PassKind pass, int shadowMode) {
  auto& c = C();
  Key k{&shader, mask, kind, pass, shadowMode};
  auto it = c.programs.find(k);
  if (it != c.programs.end()) return it->second.get();
  const auto& src = shader.source();
  // GLSL wants #version before anything else, so the defines follow it and the shader text comes
  // last.
  std::string defs = "#version 330 core\n";
  // Bit i of the mask switches on keyword i: mask 5 defines keywords 0 and 2.
  for (size_t i = 0; i < src.keywords.size(); ++i)
    if (mask & (1u << i)) defs += "#define " + src.keywords[i] + " 1\n";
  switch (kind) {
    case VertexKind::Mesh:
      defs += "#define VK_MESH 1\n";
      break;
    case VertexKind::Skinned:
      defs += "#define VK_SKINNED 1\n";
      break;
    case VertexKind::Line:
      defs += "#define VK_LINE 1\n";
      break;
    case VertexKind::Particle:
      defs += "#define VK_PARTICLE 1\n";
      break;
    case VertexKind::MeshInstanced:
      // Both names are defined, so shader code that tests VK_MESH treats an instanced mesh as a
      // mesh.
      defs += "#define VK_MESH 1\n#define VK_INSTANCED 1\n";
      break;
    case VertexKind::Sky:
      break;
  }
  // The shadow mode is part of the key even where it adds no define, so callers pass 0 for unlit
  // shaders to avoid building the same program twice.
  if (shadowMode > 0 && pass == PassKind::Color && src.lit) {
    defs += "#define SHADOWS 1\n";
    if (shadowMode > 1) defs += "#define SHADOW_CASCADES_2 1\n";
  }
  // A shader with its own vertex stage also goes without the fragment prelude, and must then
  // declare its varyings and output itself. For shadow casters the vertex stage stays and only the
  // fragment stage is replaced.
  std::string vs = defs + (src.vertex.empty() ? kCommonVertex : src.vertex);
  std::string fs = defs + (pass == PassKind::ShadowCaster
                               ? std::string(kShadowFragment)
                               : (src.vertex.empty() ? std::string(kFragmentPrelude) : std::string()) + src.fragment);
  auto p = Link(vs, fs, src.name);
  Program* raw = p.get();
  if (p) {
    p->shader = &shader;
    if (p->Find("_BaseMap"))
      p->mainTextureName = "_BaseMap";
    else if (p->Find("_MainTex"))
      p->mainTextureName = "_MainTex";
  }
  c.programs[k] = std::move(p);  // a failure is cached too, so it is logged once
  return raw;
}

// The name alone is the key: a second call with the same name returns the first program whatever
// sources it passes. The sources must carry their own #version line.
Program* GetRawProgram(const std::string& name, const std::string& vs, const std::string& fs) {
  auto& c = C();
  auto it = c.raw.find(name);
  if (it != c.raw.end()) return it->second.get();
  auto p = Link(vs, fs, name);
  Program* raw = p.get();
  c.raw[name] = std::move(p);
  return raw;
}

// Pointers returned by GetProgram and GetRawProgram are invalid after this.
void ClearPrograms() {
  auto& c = C();
  for (auto& [k, p] : c.programs)
    if (p) gl::DeleteProgram(p->id, p->gen);
  for (auto& [k, p] : c.raw)
    if (p) gl::DeleteProgram(p->id, p->gen);
  c.programs.clear();
  c.raw.clear();
}

// Makes the next BindMaterial on each program upload its values again. Materials are recognised by
// address, so a new one at a dead one's address could otherwise pass for it.
void ForgetBoundMaterials() {
  auto& c = C();
  for (auto& [k, p] : c.programs)
    if (p) p->lastMaterial = nullptr;
}

// Names other than "black", "bump" and "particle", the empty one included, give white. The
// textures are shared and owned here.
Texture* DefaultTexture(const std::string& name) {
  static std::shared_ptr<Texture2D> white = Texture2D::White(), black = Texture2D::Black(),
                                    bump = Texture2D::NormalFlat(), particle;
  if (name == "black") return black.get();
  if (name == "bump") return bump.get();
  if (name == "particle") {
    if (!particle) {
      // A soft round dot, so a particle material without a texture still looks like one.
      particle = std::make_shared<Texture2D>(32, 32, colors::white);
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          // Distance is measured from pixel centres, with 1 at the middle of an edge: x = 0 gives
          // -0.96875 and x = 16 gives 0.03125.
          float dx = (x + 0.5f) / 16.f - 1.f, dy = (y + 0.5f) / 16.f - 1.f;
          float a = std::clamp(1.f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
          // Smoothstep of the falloff: a = 0.5 stays 0.5 and a = 0.25 drops to about 0.16, which
          // softens both the rim and the centre.
          particle->SetPixel(x, y, Color(1, 1, 1, a * a * (3 - 2 * a)));
        }
      particle->Apply();
    }
    return particle.get();
  }
  return white.get();
}

// A texture of the wrong kind, such as a cubemap for a 2D sampler, counts as missing. A missing 2D
// texture is replaced by the named default; a missing cubemap binds 0.
void BindTexture(int unit, Texture* t, const std::string& fallback, bool cube) {
  GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  GLuint name = 0;
  // glName may upload (on the scratch unit) - before this unit is selected.
  if (t && t->isCube() == cube) name = t->glName();
  if (!name && !cube) name = DefaultTexture(fallback)->glName();
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(target, name);
}

// The program must be current, as the uniform calls act on it. A value comes from the material's
// property if there is one, else from the shader globals.
void BindMaterial(Program& p, const Material& m) {
  uint64_t gv = Shader::globalsVersion();
  // Uniform values are skipped when current; textures are always bound (units are shared).
  bool upload = !(p.lastMaterial == &m && p.lastMaterialVersion == m.version() && p.lastGlobals == gv);
  const auto& props = m.properties();
  const auto& globals = Shader::globals();
  const Shader* sh = m.shader().get();
  for (const auto& u : p.uniforms) {
    if (u.builtin) continue;
    auto it = props.find(u.name);
    const MaterialProperty* mp = it == props.end() ? nullptr : &it->second;
    const Shader::Global* g = nullptr;
    if (!mp) {
      auto git = globals.find(u.name);
      if (git != globals.end()) g = &git->second;
    }
    if (u.unit >= 0) {
      bool cube = u.type == GL_SAMPLER_CUBE;
      Texture* t = mp ? mp->texture.get() : (g ? g->texture.get() : nullptr);
      std::string fallback = "white";
      if (sh)
        if (auto* d = sh->FindProperty(u.name)) fallback = d->defaultTexture;
      BindTexture(u.unit, t, fallback, cube);
      continue;
    }
    if (!upload) continue;
    if (mp) {
      UploadValue(u, mp->value);
    } else if (g) {
      // Only globals can carry a matrix; material properties go through UploadValue as four
      // floats.
      if (g->isMatrix && u.type == GL_FLOAT_MAT4)
        glUniformMatrix4fv(u.location, 1, GL_FALSE, &g->matrix[0][0]);
      else
        UploadValue(u, g->value);
    }
  }
  if (p.uMainST >= 0 && upload) {
    // Scale 1 and offset 0 unless the material has the main texture's "_ST" property. With (2, 2,
    // 0.5, 0) a u of 1 becomes 2.5.
    Vec4 st(1, 1, 0, 0);
    if (!p.mainTextureName.empty()) {
      auto it = props.find(p.mainTextureName + "_ST");
      if (it != props.end()) st = it->second.value;
    }
    glUniform4f(p.uMainST, st.x, st.y, st.z, st.w);
  }
  p.lastMaterial = &m;
  p.lastMaterialVersion = m.version();
  p.lastGlobals = gv;
}

// Codes outside 0..10 act as GL_ONE.
GLenum BlendFactor(int code) {
  switch (code) {
    case 0:
      return GL_ZERO;
    case 1:
      return GL_ONE;
    case 2:
      return GL_DST_COLOR;
    case 3:
      return GL_SRC_COLOR;
    case 4:
      return GL_ONE_MINUS_DST_COLOR;
    case 5:
      return GL_SRC_ALPHA;
    case 6:
      return GL_ONE_MINUS_SRC_COLOR;
    case 7:
      return GL_DST_ALPHA;
    case 8:
      return GL_ONE_MINUS_DST_ALPHA;
    case 9:
      return GL_SRC_ALPHA_SATURATE;
    case 10:
      return GL_ONE_MINUS_SRC_ALPHA;
    default:
      return GL_ONE;
  }
}

// Issues only the GL calls whose state differs from what was last applied. Code that changes these
// states directly must call Reset afterwards, or a later Apply may skip a call it needs.
void GlState::Apply(int s, int d, bool zw, bool zt, int cullCode) {
  // Source times one plus target times zero is a plain overwrite, so blending is switched off for
  // that pair.
  bool blendOn = !(s == 1 && d == 0);
  if (blend != int(blendOn)) {
    blendOn ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    blend = blendOn;
  }
  // The factors are left alone while blending is off, so the remembered pair still matches GL when
  // it comes back on.
  if (blendOn && (src != s || dst != d)) {
    glBlendFunc(BlendFactor(s), BlendFactor(d));
    src = s, dst = d;
  }
  if (zwrite != int(zw)) {
    glDepthMask(zw ? GL_TRUE : GL_FALSE);
    zwrite = zw;
  }
  if (ztest != int(zt)) {
    zt ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    ztest = zt;
  }
  // 0 draws both sides, 1 drops front faces and other codes drop back faces.
  if (cull != cullCode) {
    if (cullCode == 0)
      glDisable(GL_CULL_FACE);
    else {
      glEnable(GL_CULL_FACE);
      glCullFace(cullCode == 1 ? GL_FRONT : GL_BACK);
    }
    cull = cullCode;
  }
}

}  // namespace engine
