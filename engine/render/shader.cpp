// Shader registry and globals. The built-in sources are in shaders_builtin.cpp.
#include "engine/render/shader.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/render/texture.h"

namespace engine {

// Called by R() when it first fills the registry. The names it returns become the keys of byName,
// so the alias targets and the "Unlit" fallback depend on them.
std::vector<ShaderSource> BuiltinShaderSources();  // shaders_builtin.cpp

namespace {

// byName is keyed by the shader's own name, without the "Engine/" prefix. aliases maps a foreign
// name to such a key and is followed for one step only, so an alias must not point at another
// alias.
struct Registry {
  std::unordered_map<std::string, std::shared_ptr<Shader>> byName;
  std::unordered_map<std::string, std::string> aliases;
  bool builtins = false;
};
Registry& R() {
  static Registry r;
  if (!r.builtins) {
    r.builtins = true;
    for (auto& s : BuiltinShaderSources()) {
      // Copied first because the next line moves s, and its name with it, into the Shader.
      std::string n = s.name;
      r.byName[n] = std::make_shared<Shader>(std::move(s));
    }
    r.aliases = {{"Standard", "Lit"},
                 {"Universal Render Pipeline/Lit", "Lit"},
                 {"Universal Render Pipeline/Simple Lit", "Lit"},
                 {"Universal Render Pipeline/Unlit", "Unlit"},
                 {"Universal Render Pipeline/Particles/Unlit", "Particle"},
                 {"Particles/Standard Unlit", "Particle"},
                 {"Particles/Additive", "Additive"},
                 {"Sprites/Default", "UI"},
                 {"UI/Default", "UI"},
                 {"Skybox/Procedural", "Sky"},
                 {"Skybox/Cubemap", "Sky"}};
  }
  return r;
}

struct Globals {
  std::map<std::string, Shader::Global> values;
  // Starts at 1, so a reader that remembers 0 sees a difference on its first comparison.
  uint64_t version = 1;
};
Globals& G() {
  static Globals g;
  return g;
}

// Creates or reuses the entry and bumps the version even if the caller then stores the same value.
// isMatrix is cleared so that a name once set as a matrix can become a plain value again; the old
// value, matrix and texture stay until they are overwritten.
Shader::Global& GlobalSlot(const std::string& name, PropertyType t) {
  auto& g = G();
  ++g.version;
  auto& v = g.values[name];
  v.type = t;
  v.isMatrix = false;
  return v;
}

}  // namespace

Shader::Shader(ShaderSource src) : src_(std::move(src)) {}

const ShaderProperty* Shader::FindProperty(const std::string& name) const {
  for (auto& p : src_.properties)
    if (p.name == name) return &p;
  return nullptr;
}

bool Shader::HasKeyword(const std::string& k) const {
  return std::find(src_.keywords.begin(), src_.keywords.end(), k) != src_.keywords.end();
}

// The alias is tried on the full name, before "Engine/" is stripped: "Standard" becomes "Lit", and
// "Engine/Lit" loses 7 characters and becomes "Lit". An alias therefore wins over a shader
// registered under the same name.
std::shared_ptr<Shader> Shader::Find(const std::string& name) {
  auto& r = R();
  std::string n = name;
  if (auto a = r.aliases.find(n); a != r.aliases.end()) n = a->second;
  if (n.rfind("Engine/", 0) == 0) n = n.substr(7);
  auto it = r.byName.find(n);
  return it == r.byName.end() ? nullptr : it->second;
}

std::shared_ptr<Shader> Shader::FindOrDefault(const std::string& name) {
  if (auto s = Find(name)) return s;
  Log::Warningf("Shader \"{}\" not found, using Unlit", name);
  return Find("Unlit");
}

// R() loads the built-ins before the assignment, so a registration under a built-in name replaces
// it. Holders of the earlier shared_ptr keep the old shader.
void Shader::Register(ShaderSource src) {
  std::string n = src.name;
  R().byName[n] = std::make_shared<Shader>(std::move(src));
}

std::vector<std::string> Shader::Names() {
  std::vector<std::string> out;
  for (auto& [k, v] : R().byName) out.push_back(k);
  std::sort(out.begin(), out.end());
  return out;
}

void Shader::SetGlobalFloat(const std::string& n, float v) {
  GlobalSlot(n, PropertyType::Float).value = Vec4(v, 0, 0, 0);
}
void Shader::SetGlobalInt(const std::string& n, int v) {
  GlobalSlot(n, PropertyType::Int).value = Vec4(float(v), 0, 0, 0);
}
void Shader::SetGlobalColor(const std::string& n, const Color& c) {
  GlobalSlot(n, PropertyType::Color).value = c.vec();
}
void Shader::SetGlobalVector(const std::string& n, const Vec4& v) { GlobalSlot(n, PropertyType::Vector).value = v; }
void Shader::SetGlobalMatrix(const std::string& n, const Mat4& m) {
  auto& s = GlobalSlot(n, PropertyType::Vector);
  // Must follow GlobalSlot, which resets the flag.
  s.isMatrix = true;
  s.matrix = m;
}
void Shader::SetGlobalTexture(const std::string& n, std::shared_ptr<Texture> t) {
  GlobalSlot(n, PropertyType::Texture).texture = std::move(t);
}
float Shader::GetGlobalFloat(const std::string& n) {
  auto it = G().values.find(n);
  return it == G().values.end() ? 0.f : it->second.value.x;
}
Vec4 Shader::GetGlobalVector(const std::string& n) {
  auto it = G().values.find(n);
  return it == G().values.end() ? Vec4(0) : it->second.value;
}
Color Shader::GetGlobalColor(const std::string& n) {
  Vec4 v = GetGlobalVector(n);
  return {v.x, v.y, v.z, v.w};
}
std::shared_ptr<Texture> Shader::GetGlobalTexture(const std::string& n) {
  auto it = G().values.find(n);
  return it == G().values.end() ? nullptr : it->second.texture;
}
// The version goes up instead of back to its start, so a reader comparing versions notices the
// clearing.
void Shader::ClearGlobals() {
  G().values.clear();
  ++G().version;
}
const std::map<std::string, Shader::Global>& Shader::globals() { return G().values; }
uint64_t Shader::globalsVersion() { return G().version; }

}  // namespace engine
