/*
 * Stores a material's shader, named property values, keywords and render queue, and builds
 * materials from JSON. Setters go through Slot, which creates the property if needed and raises
 * version_, the number that a Program's lastMaterialVersion can be compared with to skip uploads.
 * Defaults declared by the shader are copied in on construction and on shader change, without
 * replacing values already set. FromJson uses the same public setters after checking each value,
 * and throws a ContentError naming the file and the JSON path when the content is malformed.
 */
#include "engine/render/material.h"

#include "engine/assets/archive.h"
#include "engine/assets/resources.h"
#include "engine/core/json_text.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"

namespace engine {

// A null shader means "Lit"; FromJson relies on this when the file names no shader.
Material::Material(std::shared_ptr<Shader> shader) : shader_(shader ? std::move(shader) : Shader::Find("Lit")) {
  AddDefaults();
}

Material::Material(const std::string& shaderName) : shader_(Shader::FindOrDefault(shaderName)) { AddDefaults(); }

// An instance is a new asset of its own (own id, " (Instance)" name), so the base is not copied.
// NOLINTNEXTLINE(bugprone-copy-constructor-init)
Material::Material(const Material& o)
    : Asset(), shader_(o.shader_), props_(o.props_), keywords_(o.keywords_), renderQueue_(o.renderQueue_) {
  // Property values are the instance's own from here on, but the textures they point to are shared
  // with the base.
  SetName(o.name() + " (Instance)");
}

// Fills in only the properties that are missing, so values set earlier survive a change of shader.
// The version rises even if nothing was added, because SetShader relies on it to announce the new
// shader.
void Material::AddDefaults() {
  if (!shader_) return;
  for (auto& p : shader_->source().properties) {
    if (props_.count(p.name)) continue;
    MaterialProperty mp;
    mp.type = p.type;
    mp.value = p.value;
    props_[p.name] = mp;
  }
  ++version_;
}

// Null is ignored and the current shader stays. Properties the new shader does not declare are
// kept as well.
void Material::SetShader(std::shared_ptr<Shader> s) {
  if (!s) return;
  shader_ = std::move(s);
  AddDefaults();
}

// True for a property that is either stored here or merely declared by the shader, so a true
// result does not promise that Get finds a value.
bool Material::HasProperty(const std::string& name) const {
  return props_.count(name) || (shader_ && shader_->FindProperty(name));
}

// Every value setter passes through here, so a write that skips it would leave the version
// unchanged. The version rises even when the same value is set again.
MaterialProperty* Material::Slot(const std::string& name, PropertyType t) {
  ++version_;
  auto& p = props_[name];
  // A texture slot stays a texture; otherwise the last setter decides the type, as the game's
  // content switches "_ZWrite" between float and int freely.
  if (p.type != PropertyType::Texture || t == PropertyType::Texture) p.type = t;
  // Numbers written to a texture slot still land in its value; only the type stays as it was.
  return &p;
}

const MaterialProperty* Material::Get(const std::string& name) const {
  auto it = props_.find(name);
  return it == props_.end() ? nullptr : &it->second;
}

void Material::SetFloat(const std::string& n, float v) { Slot(n, PropertyType::Float)->value = Vec4(v, 0, 0, 0); }
// Integers are kept in the float vector, which is exact up to 2^24; GetInt rounds back to the
// nearest integer.
void Material::SetInt(const std::string& n, int v) { Slot(n, PropertyType::Int)->value = Vec4(float(v), 0, 0, 0); }
void Material::SetColor(const std::string& n, const Color& c) { Slot(n, PropertyType::Color)->value = c.vec(); }
void Material::SetVector(const std::string& n, const Vec4& v) { Slot(n, PropertyType::Vector)->value = v; }
void Material::SetTexture(const std::string& n, std::shared_ptr<Texture> t) {
  Slot(n, PropertyType::Texture)->texture = std::move(t);
}
// Scale and offset share one vector, name + "_ST", as (scale x, scale y, offset x, offset y).
// Setting scale (2, 3) where the offset is (0.5, 0) gives (2, 3, 0.5, 0).
void Material::SetTextureScale(const std::string& n, const Vec2& s) {
  Vec4 st = GetVector(n + "_ST");
  // GetVector returns zeros for a missing property, so the neutral scale 1 and offset 0 are put in
  // its place.
  if (!props_.count(n + "_ST")) st = Vec4(1, 1, 0, 0);
  SetVector(n + "_ST", Vec4(s.x, s.y, st.z, st.w));
}
void Material::SetTextureOffset(const std::string& n, const Vec2& o) {
  Vec4 st = props_.count(n + "_ST") ? GetVector(n + "_ST") : Vec4(1, 1, 0, 0);
  SetVector(n + "_ST", Vec4(st.x, st.y, o.x, o.y));
}
float Material::GetFloat(const std::string& n) const {
  auto* p = Get(n);
  return p ? p->value.x : 0.f;
}
int Material::GetInt(const std::string& n) const {
  auto* p = Get(n);
  return p ? static_cast<int>(std::lround(p->value.x)) : 0;
}
// A missing colour reads as white, whereas missing floats, ints and vectors read as zero.
Color Material::GetColor(const std::string& n) const {
  auto* p = Get(n);
  if (!p) return colors::white;
  return {p->value.x, p->value.y, p->value.z, p->value.w};
}
Vec4 Material::GetVector(const std::string& n) const {
  auto* p = Get(n);
  return p ? p->value : Vec4(0);
}
std::shared_ptr<Texture> Material::GetTexture(const std::string& n) const {
  auto* p = Get(n);
  return p ? p->texture : nullptr;
}
Vec2 Material::GetTextureScale(const std::string& n) const {
  auto* p = Get(n + "_ST");
  return p ? Vec2(p->value.x, p->value.y) : Vec2(1, 1);
}
Vec2 Material::GetTextureOffset(const std::string& n) const {
  auto* p = Get(n + "_ST");
  return p ? Vec2(p->value.z, p->value.w) : Vec2(0, 0);
}

// "_BaseColor" wins when a material has both names; the setter below follows the same order, so
// the two agree on the property.
Color Material::color() const { return HasProperty("_BaseColor") ? GetColor("_BaseColor") : GetColor("_Color"); }
void Material::SetColor(const Color& c) {
  // A material with neither name gets "_BaseColor"; "_Color" is written only when it is the sole
  // one present.
  if (HasProperty("_BaseColor") || !HasProperty("_Color"))
    SetColor("_BaseColor", c);
  else
    SetColor("_Color", c);
}
std::shared_ptr<Texture> Material::mainTexture() const {
  return HasProperty("_BaseMap") ? GetTexture("_BaseMap") : GetTexture("_MainTex");
}
void Material::SetMainTexture(std::shared_ptr<Texture> t) {
  // Same choice as for the colour: "_MainTex" is used only if it exists and "_BaseMap" does not.
  SetTexture(HasProperty("_BaseMap") || !HasProperty("_MainTex") ? "_BaseMap" : "_MainTex", std::move(t));
}

void Material::EnableKeyword(const std::string& k) {
  // insert reports whether the keyword was new, so enabling it twice raises the version once.
  if (keywords_.insert(k).second) ++version_;
}
void Material::DisableKeyword(const std::string& k) {
  if (keywords_.erase(k)) ++version_;
}
bool Material::IsKeywordEnabled(const std::string& k) const { return keywords_.count(k) > 0; }

int Material::renderQueue() const {
  // A negative queue means no override, so setting one returns the material to its shader's queue.
  if (renderQueue_ >= 0) return renderQueue_;
  return shader_ ? shader_->renderQueue() : queue::Geometry;
}
void Material::SetRenderQueue(int q) {
  renderQueue_ = q;
  ++version_;
}

// Properties are merged, and those that only this material has remain; keywords are replaced as a
// whole. The shader and render queue are not touched.
void Material::CopyPropertiesFrom(const Material& o) {
  for (auto& [k, v] : o.props_) props_[k] = v;
  keywords_ = o.keywords_;
  ++version_;
}

// Bit i stands for the i-th keyword in the shader's own list, so masks are comparable only within
// one shader. With the list A, B, C and keywords A and C enabled, the mask is 1 + 4 = 5. Keywords
// the shader does not list, or lists after the 32nd, have no effect.
uint32_t Material::variantMask() const {
  if (!shader_) return 0;
  uint32_t m = 0;
  const auto& kw = shader_->source().keywords;
  for (size_t i = 0; i < kw.size() && i < 32; ++i)
    if (keywords_.count(kw[i])) m |= 1u << i;
  return m;
}

namespace {
// Being noreturn lets callers go on after a failed check as if the value were valid, and lets
// FromJson leave its type unset in the branches that end here.
[[noreturn]] void Bad(const std::string& file, const std::string& ptr, const std::string& expected, const Json& got) {
  throw ContentError(file + ": " + ptr + ": expected " + expected + ", got " + JsonText(got));
}
Vec4 ReadVec4(const Json& j, const std::string& file, const std::string& ptr) {
  if (!j.is_array() || j.size() < 3 || j.size() > 4) Bad(file, ptr, "3 or 4 numbers", j);
  // The fourth component defaults to 1, so [1, 2, 3] reads as (1, 2, 3, 1), an opaque colour when
  // used as one.
  Vec4 v(0, 0, 0, 1);
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) Bad(file, ptr + "/" + std::to_string(i), "a number", j[i]);
    v[int(i)] = j[i].get<float>();
  }
  return v;
}
Vec4 ReadColor(const Json& j, const std::string& file, const std::string& ptr) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    // The length is checked first, so the index and substrings below stay inside the string.
    if (s.size() != 7 && s.size() != 9) Bad(file, ptr, "a colour \"#RRGGBB[AA]\"", j);
    if (s[0] != '#') Bad(file, ptr, "a colour \"#RRGGBB[AA]\"", j);
    auto hex = [&](size_t i) {
      try {
        return std::stoi(s.substr(i, 2), nullptr, 16) / 255.f;
      } catch (...) {
        Bad(file, ptr, "a colour \"#RRGGBB[AA]\"", j);
      }
    };
    // "#FF8000" gives 255/255 = 1, 128/255 = about 0.502, 0, and alpha 1 because no fourth pair is
    // present.
    return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.f};
  }
  return ReadVec4(j, file, ptr);
}
// A path may name a 2D texture or a cubemap, tried in that order. A texture that is not found only
// logs a warning and yields null, while a value of the wrong JSON type throws.
std::shared_ptr<Texture> ReadTexture(const Json& j, const std::string& file, const std::string& ptr) {
  if (j.is_null()) return nullptr;
  if (!j.is_string()) Bad(file, ptr, "a texture resource path or null", j);
  std::string path = j.get<std::string>();
  std::shared_ptr<Texture> t = Resources::Load<Texture2D>(path);
  if (!t) t = Resources::Load<Cubemap>(path);
  if (!t) Log::Warningf("{}: {}: texture \"{}\" not found", file, ptr, path);
  return t;
}
}  // namespace

std::shared_ptr<Material> Material::FromJson(const Json& j, const std::string& file) {
  if (!j.is_object()) Bad(file, "", "a material object", j);
  std::shared_ptr<Shader> shader;
  // The shader comes first because its declarations decide below how untagged values are read. A
  // missing key is fine, but an unknown name is an error rather than a fallback.
  if (auto it = j.find("shader"); it != j.end()) {
    if (!it->is_string()) Bad(file, "/shader", "a shader name", *it);
    shader = Shader::Find(it->get<std::string>());
    if (!shader) throw ContentError(file + ": /shader: unknown shader \"" + it->get<std::string>() + "\"");
  }
  auto m = std::make_shared<Material>(shader);
  if (auto it = j.find("renderQueue"); it != j.end()) {
    if (!it->is_number_integer()) Bad(file, "/renderQueue", "an integer", *it);
    m->SetRenderQueue(it->get<int>());
  }
  if (auto it = j.find("keywords"); it != j.end()) {
    if (!it->is_array()) Bad(file, "/keywords", "an array of keyword names", *it);
    for (size_t i = 0; i < it->size(); ++i) {
      if (!(*it)[i].is_string()) Bad(file, "/keywords/" + std::to_string(i), "a keyword name", (*it)[i]);
      m->EnableKeyword((*it)[i].get<std::string>());
    }
  }
  if (auto it = j.find("properties"); it != j.end()) {
    if (!it->is_object()) Bad(file, "/properties", "an object of properties", *it);
    for (auto& [name, v] : it->items()) {
      std::string ptr = "/properties/" + name;
      // The type comes from an explicit tag such as {"int": 1} if the value is an object, else
      // from the shader's declaration, else from the shape of the JSON value. Names the shader
      // does not declare are therefore accepted too.
      const ShaderProperty* decl = m->shader()->FindProperty(name);
      PropertyType t;
      const Json* val = &v;
      if (v.is_object()) {
        // If an object holds several tags, the first one in this order counts.
        if (v.contains("int"))
          t = PropertyType::Int, val = &v["int"];
        else if (v.contains("float"))
          t = PropertyType::Float, val = &v["float"];
        else if (v.contains("color"))
          t = PropertyType::Color, val = &v["color"];
        else if (v.contains("vector"))
          t = PropertyType::Vector, val = &v["vector"];
        else if (v.contains("texture"))
          t = PropertyType::Texture, val = &v["texture"];
        else
          Bad(file, ptr, "{\"int\"|\"float\"|\"color\"|\"vector\"|\"texture\": value}", v);
      } else if (decl) {
        t = decl->type;
      } else if (v.is_number()) {
        t = PropertyType::Float;
      } else if (v.is_array()) {
        t = PropertyType::Vector;
      } else if (v.is_string()) {
        // Without a declaration, a string starting with "#" is a colour and any other string a
        // texture path.
        t = v.get<std::string>().rfind("#", 0) == 0 ? PropertyType::Color : PropertyType::Texture;
      } else if (v.is_null()) {
        t = PropertyType::Texture;
      } else {
        Bad(file, ptr, "a number, colour, vector or texture path", v);
      }
      switch (t) {
        case PropertyType::Float:
          if (!val->is_number()) Bad(file, ptr, "a number", *val);
          m->SetFloat(name, val->get<float>());
          break;
        case PropertyType::Int:
          if (!val->is_number()) Bad(file, ptr, "an integer", *val);
          // Fractions are accepted and rounded to the nearest integer, so 2.6 is stored as 3.
          m->SetInt(name, static_cast<int>(std::lround(val->get<double>())));
          break;
        case PropertyType::Color: {
          Vec4 c = ReadColor(*val, file, ptr);
          m->SetColor(name, Color(c.x, c.y, c.z, c.w));
          break;
        }
        case PropertyType::Vector:
          m->SetVector(name, ReadVec4(*val, file, ptr));
          break;
        case PropertyType::Texture:
          // A JSON null or a texture that was not found still creates the slot, with a null
          // texture in it.
          m->SetTexture(name, ReadTexture(*val, file, ptr));
          break;
      }
    }
  }
  return m;
}

}  // namespace engine
