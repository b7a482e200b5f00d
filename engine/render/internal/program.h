// GL programs made from a Shader, a keyword variant, a vertex kind and a pass; uniform upload.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/internal/gl.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"

namespace engine {

// MeshInstanced: a mesh drawn many times with per-instance model matrices (attributes 8-11).
enum class VertexKind : uint8_t { Mesh, Skinned, Line, Particle, Sky, MeshInstanced };
enum class PassKind : uint8_t { Color, ShadowCaster };

struct UniformInfo {
  std::string name;
  GLint location = -1;
  GLenum type = 0;
  GLint size = 1;
  int unit = -1;         // texture unit for samplers
  bool builtin = false;  // set by the renderer, not by materials
};

struct Program {
  GLuint id = 0;
  uint32_t gen = 0;
  uint64_t serial = 0;
  const Shader* shader = nullptr;
  std::vector<UniformInfo> uniforms;
  std::unordered_map<std::string, int> index;  // name -> uniforms[]
  // Well-known locations (-1 when unused).
  GLint uObjectToWorld = -1, uNormalMatrix = -1, uMatrixVP = -1, uMatrixV = -1, uCameraPos = -1, uCameraForward = -1,
        uCameraRight = -1, uCameraUp = -1, uMainST = -1, uTime = -1, uLightCount = -1, uLightDir = -1, uLightColor = -1,
        uAmbientSky = -1, uAmbientEquator = -1, uAmbientGround = -1, uReceiveShadows = -1, uShadowMatrix0 = -1,
        uShadowMatrix1 = -1, uShadowParams = -1, uShadowRect0 = -1, uShadowRect1 = -1, uInvViewProj = -1,
        uShadowMapTexel = -1;
  int unitShadowMap = -1, unitBones = -1;
  // State of what was uploaded last (skip redundant uploads).
  const Material* lastMaterial = nullptr;
  uint64_t lastMaterialVersion = 0;
  uint64_t lastGlobals = 0;
  uint64_t cameraStamp = 0;
  std::string mainTextureName;  // "_BaseMap" / "_MainTex" / ""
  const UniformInfo* Find(const std::string& n) const {
    auto it = index.find(n);
    return it == index.end() ? nullptr : &uniforms[it->second];
  }
};

// Cached per (shader, variant, kind, pass, shadow mode). Null when compilation failed (logged once).
Program* GetProgram(const Shader& shader, uint32_t variantMask, VertexKind kind, PassKind pass, int shadowMode);
// A program from full sources (post effects), cached by name.
Program* GetRawProgram(const std::string& name, const std::string& vs, const std::string& fs);
void ClearPrograms();
// Forgets which material each program last had (before each camera).
void ForgetBoundMaterials();

// Uploads the material's properties (and globals for the rest) and binds its textures.
void BindMaterial(Program& p, const Material& m);
// Binds a texture (or the named default) to a unit.
void BindTexture(int unit, Texture* t, const std::string& fallback, bool cube);
Texture* DefaultTexture(const std::string& name);  // "white", "black", "bump", "particle"

// Cached GL state: only calls GL when something changes.
struct GlState {
  int src = -1, dst = -1, zwrite = -1, ztest = -1, cull = -1, blend = -1;
  void Reset() { *this = GlState{}; }
  void Apply(int srcCode, int dstCode, bool zWrite, bool zTest, int cullCode);
};
GLenum BlendFactor(int code);

}  // namespace engine
