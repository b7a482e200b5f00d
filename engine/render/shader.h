// Shaders by name, their declared properties, and shader globals.
//
// Decisions:
// - Built-in shaders are embedded GLSL 330 (no loose files to lose): "Lit", "Unlit", "GumLine",
//   "Additive", "Particle", "Sky", "UI", "Eye"; lookups also accept the "Engine/Lit" style and
//   a few common aliases ("Standard", "Universal Render Pipeline/Lit", "Sprites/Default").
//   Unknown names fall back to "Unlit" with a warning, as an unknown shader should not crash a
//   level. More can be registered from code.
// - Every shader shares one vertex stage that knows the renderer kinds (mesh, skinned mesh,
//   line, particle); a shader supplies the fragment stage, its declared properties with
//   defaults, the keywords that change its code, and its default render state and queue.
// - Property names are GLSL uniform names ("_BaseColor"); textures "_X" get "_X_ST"
//   (tiling xy, offset zw) when the shader declares it.
// - Blend factors in "_SrcBlend" / "_DstBlend" use the integer codes the game's content uses:
//   0 Zero, 1 One, 2 DstColor, 3 SrcColor, 4 OneMinusDstColor, 5 SrcAlpha, 6 OneMinusSrcColor,
//   7 DstAlpha, 8 OneMinusDstAlpha, 9 SrcAlphaSaturate, 10 OneMinusSrcAlpha. "_ZWrite" 0/1,
//   "_Cull" 0 off, 1 front, 2 back.
// - Globals (SetGlobal*) are used by every shader that declares a uniform of that name and
//   whose material does not set it itself.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Texture;

enum class PropertyType { Float, Int, Color, Vector, Texture };

struct ShaderProperty {
  std::string name;
  PropertyType type = PropertyType::Float;
  Vec4 value{0, 0, 0, 0};                // float in x, int in x, colour / vector as rgba / xyzw
  std::string defaultTexture = "white";  // "white", "black", "bump" for textures
};

namespace queue {
inline constexpr int Background = 1000, Geometry = 2000, AlphaTest = 2450, Transparent = 3000, Overlay = 4000;
inline constexpr int kOpaqueLast = 2500;  // queues above are drawn back to front
}  // namespace queue

struct ShaderSource {
  std::string name;
  std::string fragment;  // GLSL fragment body (the common prelude is prepended)
  std::string vertex;    // optional own vertex stage (full source); "" = the common one
  std::vector<ShaderProperty> properties;
  std::vector<std::string> keywords;  // keywords that change the code (become #defines)
  int queue = queue::Geometry;
  int srcBlend = 1, dstBlend = 0;  // defaults when the material has no _SrcBlend / _DstBlend
  bool zWrite = true;
  int cull = 2;
  bool lit = false;  // receives light and shadow uniforms
};

class Shader {
 public:
  explicit Shader(ShaderSource src);
  const std::string& name() const { return src_.name; }
  const ShaderSource& source() const { return src_; }
  const ShaderProperty* FindProperty(const std::string& name) const;
  bool HasKeyword(const std::string& k) const;  // keyword changes this shader's code
  int renderQueue() const { return src_.queue; }

  // The registry. Find returns nullptr for unknown names; FindOrDefault falls back to Unlit.
  static std::shared_ptr<Shader> Find(const std::string& name);
  static std::shared_ptr<Shader> FindOrDefault(const std::string& name);
  static void Register(ShaderSource src);
  static std::vector<std::string> Names();

  static void SetGlobalFloat(const std::string& name, float v);
  static void SetGlobalInt(const std::string& name, int v);
  static void SetGlobalColor(const std::string& name, const Color& c);
  static void SetGlobalVector(const std::string& name, const Vec4& v);
  static void SetGlobalMatrix(const std::string& name, const Mat4& m);
  static void SetGlobalTexture(const std::string& name, std::shared_ptr<Texture> t);
  static float GetGlobalFloat(const std::string& name);
  static Vec4 GetGlobalVector(const std::string& name);
  static Color GetGlobalColor(const std::string& name);
  static std::shared_ptr<Texture> GetGlobalTexture(const std::string& name);
  static void ClearGlobals();

  struct Global {
    PropertyType type = PropertyType::Float;
    Vec4 value{0};
    Mat4 matrix{1.f};
    bool isMatrix = false;
    std::shared_ptr<Texture> texture;
  };
  static const std::map<std::string, Global>& globals();
  static uint64_t globalsVersion();

 private:
  ShaderSource src_;
};

}  // namespace engine
