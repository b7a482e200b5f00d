/*
 * Holds the process-wide layer collision matrix, default gravity and a change counter, fills them
 * from a JSON document, and reads physics materials. LoadFromContent parses the settings file and
 * passes it to Apply, which checks everything into local copies and only then stores them. Each
 * write to the matrix or gravity raises the revision, so a caller that remembers the last number
 * can tell that its derived data is stale. The rest combines the surface values of two materials
 * and registers the component types and the material loader.
 */
#include <array>
#include <fstream>
#include <sstream>

#include "engine/assets/archive.h"
#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/physics/physics.h"

namespace engine {

namespace {

// Bit b of rows[a] is set when layers a and b collide. Writers keep the matrix symmetric, so
// reading one row is enough.
struct Matrix {
  std::array<uint32_t, 32> rows;
  Vec3 gravity{0, -9.81f, 0};
  uint64_t revision = 1;
  // All bits set: every layer collides with every layer, itself included, until a pair is ignored.
  Matrix() { rows.fill(~0u); }
};

// Built on first use, so it is ready even when called during static initialisation.
Matrix& M() {
  static Matrix m;
  return m;
}

const std::vector<const char*> kCombineNames{"Average", "Minimum", "Multiply", "Maximum"};

}  // namespace

bool PhysicsSettings::GetIgnoreLayerCollision(int a, int b) {
  // An out-of-range layer counts as not ignored here, while CollisionMask gives it an empty mask.
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
  return !((M().rows[a] >> b) & 1u);
}

void PhysicsSettings::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) {
    Log::Error("IgnoreLayerCollision: layer out of range");
    return;
  }
  auto& r = M().rows;
  // Both rows change together to keep the symmetry: ignoring 3 and 5 clears bit 5 of row 3 and bit
  // 3 of row 5.
  if (ignore) {
    r[a] &= ~(1u << b);
    r[b] &= ~(1u << a);
  } else {
    r[a] |= 1u << b;
    r[b] |= 1u << a;
  }
  // Raised even when the pair already had the requested state.
  ++M().revision;
}

uint32_t PhysicsSettings::CollisionMask(int layer) { return layer >= 0 && layer < 32 ? M().rows[layer] : 0u; }
Vec3 PhysicsSettings::defaultGravity() { return M().gravity; }
uint64_t PhysicsSettings::revision() { return M().revision; }

// Covers the matrix and gravity only; layer names and Physics::queriesHitTriggers keep their
// values.
void PhysicsSettings::ResetDefaults() {
  M().rows.fill(~0u);
  M().gravity = Vec3(0, -9.81f, 0);
  ++M().revision;
}

// Absent keys differ in effect: without "collisions" the matrix returns to all-collide, while
// layer names, gravity and queriesHitTriggers keep their current values. Throws ContentError
// naming the file and the JSON pointer of the bad value.
void PhysicsSettings::Apply(const Json& doc, const std::string& file) {
  // Always throws, so the code after each check can rely on the checked shape.
  auto fail = [&](const std::string& ptr, const std::string& what) {
    throw ContentError(file + ": " + ptr + ": expected " + what);
  };
  if (!doc.is_object()) fail("", "an object");
  std::array<std::string, 32> names;
  if (auto it = doc.find("layers"); it != doc.end()) {
    if (!it->is_array() || it->size() != 32) fail("/layers", "an array of 32 layer names");
    for (size_t i = 0; i < 32; ++i) {
      if (!(*it)[i].is_string()) fail("/layers/" + std::to_string(i), "a string");
      names[i] = (*it)[i].get<std::string>();
    }
    if (names[0] != "Default") fail("/layers/0", "\"Default\"");
  } else {
    for (int i = 0; i < 32; ++i) names[i] = Layers::LayerToName(i);
  }
  // Turns a layer name into its index, or -2 for "*". Names come from this document when it lists
  // layers, so a pair can use a layer that is introduced in the same file. Unnamed layers can't be
  // matched, and of two equal names the lower index wins. The last return is never reached,
  // because fail throws.
  auto layerOf = [&](const Json& j, const std::string& ptr) -> int {
    if (!j.is_string()) fail(ptr, "a layer name or \"*\"");
    std::string n = j.get<std::string>();
    if (n == "*") return -2;
    for (int i = 0; i < 32; ++i)
      if (!names[i].empty() && names[i] == n) return i;
    fail(ptr, "a named layer (\"" + n + "\" is not one)");
    return -1;
  };
  std::array<uint32_t, 32> rows;
  rows.fill(~0u);
  // Writes each selected pair in both directions, with -2 selecting all 32 layers. For example
  // set(0, -2, false) clears the whole of row 0 and bit 0 of every other row.
  auto set = [&](int a, int b, bool on) {
    for (int i = 0; i < 32; ++i) {
      if (a != -2 && i != a) continue;
      for (int k = 0; k < 32; ++k) {
        if (b != -2 && k != b) continue;
        if (on)
          rows[i] |= 1u << k, rows[k] |= 1u << i;
        else
          rows[i] &= ~(1u << k), rows[k] &= ~(1u << i);
      }
    }
  };
  if (auto it = doc.find("collisions"); it != doc.end()) {
    if (!it->is_object()) fail("/collisions", "an object");
    // The order matters: "allow" runs second, so it can make exceptions to a broad "ignore".
    // Ignoring ["*", "*"] and then allowing ["Default", "Default"] leaves just that one pair
    // colliding.
    for (const char* key : {"ignore", "allow"}) {
      auto list = it->find(key);
      if (list == it->end()) continue;
      std::string base = std::string("/collisions/") + key;
      if (!list->is_array()) fail(base, "an array of [layer, layer] pairs");
      for (size_t i = 0; i < list->size(); ++i) {
        const Json& pair = (*list)[i];
        std::string ptr = base + "/" + std::to_string(i);
        if (!pair.is_array() || pair.size() != 2) fail(ptr, "a pair [layer, layer]");
        set(layerOf(pair[0], ptr + "/0"), layerOf(pair[1], ptr + "/1"), std::string(key) == "allow");
      }
    }
  }
  Vec3 g = M().gravity;
  if (auto it = doc.find("gravity"); it != doc.end()) {
    if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() || !(*it)[2].is_number())
      fail("/gravity", "[x, y, z] numbers");
    g = Vec3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
  }
  if (auto it = doc.find("queriesHitTriggers"); it != doc.end()) {
    if (!it->is_boolean()) fail("/queriesHitTriggers", "true or false");
    Physics::queriesHitTriggers = it->get<bool>();
  }
  // Nothing is applied before the whole document checked out.
  for (int i = 0; i < 32; ++i) Layers::SetName(i, names[i]);
  M().rows = rows;
  M().gravity = g;
  ++M().revision;
}

// A missing file only logs a warning and leaves the settings as they are; malformed JSON or a bad
// value throws ContentError.
void PhysicsSettings::LoadFromContent() {
  std::string file = Paths::Join(Paths::content(), "Settings/Physics.json");
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Log::Warning("physics settings not found: " + file);
    return;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  Json doc;
  try {
    doc = Json::parse(ss.str());
  } catch (const std::exception& e) {
    throw ContentError(file + ": " + e.what());
  }
  Apply(doc, file);
}

// ------------------------------------------------------------------------------ materials

void PhysicMaterial::Serialize(Archive& ar) {
  ar.Field("dynamicFriction", dynamicFriction);
  ar.Field("staticFriction", staticFriction);
  ar.Field("bounciness", bounciness);
  ar.EnumField("frictionCombine", frictionCombine, kCombineNames);
  ar.EnumField("bounceCombine", bounceCombine, kCombineNames);
}

// The archive reads from a private copy because the caller's document is const. Range checks come
// after Serialize, once the fields hold their final values.
std::shared_ptr<PhysicMaterial> PhysicMaterial::FromJson(const Json& j, const std::string& file) {
  auto m = std::make_shared<PhysicMaterial>();
  if (!j.is_object()) throw ContentError(file + ": : expected an object");
  Json copy = j;
  Archive ar(Archive::Mode::Read, copy, file, "", nullptr);
  m->Serialize(ar);
  if (m->bounciness < 0 || m->bounciness > 1) throw ContentError(file + ": /bounciness: expected a number in [0, 1]");
  if (m->dynamicFriction < 0) throw ContentError(file + ": /dynamicFriction: expected a number >= 0");
  return m;
}

// When the two materials ask for different modes, the one with the larger enum value wins, so
// swapping the materials doesn't change the result. For 0.5 and 0.8: Average 0.65, Minimum 0.5,
// Multiply 0.4, Maximum 0.8.
float PhysicMaterial::Combine(float a, PhysicMaterialCombine ma, float b, PhysicMaterialCombine mb) {
  switch (std::max(ma, mb)) {
    case PhysicMaterialCombine::Average:
      return 0.5f * (a + b);
    case PhysicMaterialCombine::Minimum:
      return std::min(a, b);
    case PhysicMaterialCombine::Multiply:
      return a * b;
    case PhysicMaterialCombine::Maximum:
      return std::max(a, b);
  }
  // Reached only with a mode outside the four enumerators.
  return 0.5f * (a + b);
}

// ------------------------------------------------------------------------------ registration

void RegisterPhysicsComponents() {
  ComponentRegistry::Register<Rigidbody>("Rigidbody");
  ComponentRegistry::Register<BoxCollider>("BoxCollider");
  ComponentRegistry::Register<SphereCollider>("SphereCollider");
  ComponentRegistry::Register<CapsuleCollider>("CapsuleCollider");
  ComponentRegistry::Register<MeshCollider>("MeshCollider");
  ComponentRegistry::Register<FixedJoint>("FixedJoint");
  ComponentRegistry::Register<HingeJoint>("HingeJoint");
  ComponentRegistry::Register<CharacterJoint>("CharacterJoint");
  ComponentRegistry::Register<ConfigurableJoint>("ConfigurableJoint");
  ComponentRegistry::Register<SpringJoint>("SpringJoint");
  Resources::RegisterLoader<PhysicMaterial>({"json"}, [](const LoadSource& src) -> std::shared_ptr<Asset> {
    return PhysicMaterial::FromJson(ParseJsonFile(src.file, src.bytes), src.file);
  });
}

}  // namespace engine
