// Materials: a shader by name, named properties, keywords and a render queue.
//
// Decisions:
// - A material starts with every property its shader declares, at the shader's default;
//   HasProperty is true for those and for any property set on it by content or code.
//   Getting an unknown property returns zero (white for colours), as the game's quiet-failure
//   rules want, never throws.
// - Render queue -1 means "the shader's". Queues above 2500 are transparent: drawn after the
//   opaque ones and sorted back to front.
// - Per-renderer instances are copies (Material(const Material&)) made by Renderer::material();
//   the renderer owns them and they die with it (or when the game drops its last handle).
// - Content JSON: {"shader": "Lit", "renderQueue": 2000, "keywords": ["_EMISSION"],
//   "properties": {"_BaseColor": [1, 0, 0, 1] | "#FF0000", "_Smoothness": 0.5,
//   "_BaseMap": "Textures/Gum", "_BaseMap_ST": [1, 1, 0, 0], "_ZWrite": {"int": 0}}}.
//   A declared property takes its declared type; an undeclared one is typed by its JSON shape
//   (number -> float, 4 numbers -> vector, "#hex" -> colour, other string -> texture path,
//   {"int": n} / {"color": [...]} / {"vector": [...]} explicit).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/math.h"
#include "engine/render/shader.h"

namespace engine {

class Texture;

struct MaterialProperty {
  PropertyType type = PropertyType::Float;
  Vec4 value{0, 0, 0, 0};
  std::shared_ptr<Texture> texture;
};

class Material : public Asset {
 public:
  explicit Material(std::shared_ptr<Shader> shader = nullptr);
  explicit Material(const std::string& shaderName);
  Material(const Material& other);  // instance copy
  Material& operator=(const Material&) = delete;

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  void SetShader(std::shared_ptr<Shader> s);

  bool HasProperty(const std::string& name) const;
  void SetFloat(const std::string& name, float v);
  void SetInt(const std::string& name, int v);
  void SetColor(const std::string& name, const Color& c);
  void SetVector(const std::string& name, const Vec4& v);
  void SetTexture(const std::string& name, std::shared_ptr<Texture> t);
  void SetTextureScale(const std::string& name, const Vec2& s);
  void SetTextureOffset(const std::string& name, const Vec2& o);
  float GetFloat(const std::string& name) const;
  int GetInt(const std::string& name) const;
  Color GetColor(const std::string& name) const;
  Vec4 GetVector(const std::string& name) const;
  std::shared_ptr<Texture> GetTexture(const std::string& name) const;
  Vec2 GetTextureScale(const std::string& name) const;
  Vec2 GetTextureOffset(const std::string& name) const;

  // "_BaseColor" or "_Color", "_BaseMap" or "_MainTex": whichever the shader uses.
  Color color() const;
  void SetColor(const Color& c);
  std::shared_ptr<Texture> mainTexture() const;
  void SetMainTexture(std::shared_ptr<Texture> t);

  void EnableKeyword(const std::string& k);
  void DisableKeyword(const std::string& k);
  bool IsKeywordEnabled(const std::string& k) const;
  const std::set<std::string>& keywords() const { return keywords_; }

  int renderQueue() const;  // resolved (never -1)
  int rawRenderQueue() const { return renderQueue_; }
  void SetRenderQueue(int q);
  bool transparent() const { return renderQueue() > queue::kOpaqueLast; }

  void CopyPropertiesFrom(const Material& other);
  const std::map<std::string, MaterialProperty>& properties() const { return props_; }

  // Throws ContentError naming `file` and the JSON pointer.
  static std::shared_ptr<Material> FromJson(const Json& j, const std::string& file);

  // Bumped on any change; lets the renderer skip re-uploading unchanged uniforms.
  uint64_t version() const { return version_; }
  // Bit mask of enabled keywords that change the shader's code (index = position in the
  // shader's keyword list).
  uint32_t variantMask() const;

 private:
  MaterialProperty* Slot(const std::string& name, PropertyType t);
  const MaterialProperty* Get(const std::string& name) const;
  void AddDefaults();

  std::shared_ptr<Shader> shader_;
  std::map<std::string, MaterialProperty> props_;
  std::set<std::string> keywords_;
  int renderQueue_ = -1;
  uint64_t version_ = 1;
};

}  // namespace engine
