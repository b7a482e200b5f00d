/*
 * Loads skeleton definitions from JSON, builds object trees from them, and splits joint rotations
 * into angles that can be tested against a bone's limits. FromJson accepts a parent only if it was
 * listed earlier, so each parentIndex points backwards and Build can create the tree in a single
 * pass. Bad input throws with the file and JSON pointer, so a caller never receives a half-read
 * definition.
 */
#include "engine/anim/skeleton.h"

#include <cmath>

#include "engine/assets/archive.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// Fills n consecutive floats from an array of exactly n numbers; callers pass the address of a
// vector's first component.
void Floats(const Json& j, float* out, size_t n, const std::string& file, const std::string& ptr, const char* what) {
  if (!j.is_array() || j.size() != n) ThrowExpected(file, ptr, what, j);
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) ThrowExpected(file, ptr + "/" + std::to_string(i), "a number", j[i]);
    out[i] = j[i].get<float>();
  }
}

float WrapDegrees(float a) {
  // fmod keeps the sign, so the two tests bring the result into (-180, 180]: 270 becomes -90, and
  // -180 becomes 180.
  a = std::fmod(a, 360.f);
  if (a > 180.f) a -= 360.f;
  if (a <= -180.f) a += 360.f;
  return a;
}

}  // namespace

// Swing-twist split: the rotation relative to rest is taken as swing * twist, with the twist about
// Y and the swing about an axis in the XZ plane. Angles are in degrees.
JointAngles DecomposeJointRotation(const Quat& rest, const Quat& local) {
  Quat r = glm::normalize(glm::inverse(rest) * local);
  // q and -q are the same rotation; w >= 0 selects the one that turns at most 180 degrees.
  if (r.w < 0) r = -r;
  JointAngles a;
  float tl = std::sqrt(r.w * r.w + r.y * r.y);
  Quat twist(1, 0, 0, 0);
  // Both w and y vanish for a half turn about an axis in the XZ plane. The twist is then
  // undefined, so it stays identity and the whole turn counts as swing.
  if (tl > 1e-6f) {
    // Dropping x and z and renormalising leaves the turn about Y. For a pure 90 degree turn w = y
    // = 0.7071, so tl = 1 and twistY = 90.
    twist = Quat(r.w / tl, 0, r.y / tl, 0);
    a.twistY = WrapDegrees(2.f * std::atan2(twist.y, twist.w) * kRad2Deg);
  }
  // Removing the twist from the right cancels the y component, so x and z hold the whole swing
  // axis.
  Quat swing = r * glm::inverse(twist);
  if (swing.w < 0) swing = -swing;
  float s = std::sqrt(swing.x * swing.x + swing.z * swing.z);
  // Near zero swing the axis has no direction and the division by s would blow up.
  if (s > 1e-7f) {
    // The angle is shared out along the unit axis (x, z) / s: 60 degrees about X gives swingX = 60
    // and swingZ = 0, while 60 degrees about the diagonal gives about 42.4 each.
    float angle = 2.f * std::atan2(s, std::clamp(swing.w, -1.f, 1.f)) * kRad2Deg;
    a.swingX = angle * swing.x / s;
    a.swingZ = angle * swing.z / s;
  }
  return a;
}

bool BoneLimits::Contains(const JointAngles& a, float slack) const {
  // x is the low end and y the high end, both inclusive. Slack widens each end in degrees: [-30,
  // 45] with slack 2 accepts 46.5 and rejects 47.5.
  auto in = [slack](float v, const Vec2& r) { return v >= r.x - slack && v <= r.y + slack; };
  return in(a.swingX, swingX) && in(a.twistY, twistY) && in(a.swingZ, swingZ);
}

std::shared_ptr<SkeletonDefinition> SkeletonDefinition::FromJson(const Json& j, const std::string& file) {
  if (!j.is_object()) ThrowExpected(file, "", "a skeleton object", j);
  auto bonesIt = j.find("bones");
  if (bonesIt == j.end() || !bonesIt->is_array() || bonesIt->empty())
    ThrowExpected(file, "/bones", "a non-empty array of bones", bonesIt == j.end() ? Json() : *bonesIt);
  auto def = std::make_shared<SkeletonDefinition>();
  for (size_t i = 0; i < bonesIt->size(); ++i) {
    const Json& b = (*bonesIt)[i];
    std::string p = "/bones/" + std::to_string(i);
    if (!b.is_object()) ThrowExpected(file, p, "a bone object", b);
    SkeletonBone bone;
    auto str = [&](const char* key, std::string& out, bool required) {
      auto it = b.find(key);
      if (it == b.end()) {
        if (required) ThrowExpected(file, p, std::string("a bone with \"") + key + "\"", b);
        return;
      }
      if (!it->is_string()) ThrowExpected(file, p + "/" + key, "a string", *it);
      out = it->get<std::string>();
    };
    str("name", bone.name, true);
    str("path", bone.path, true);
    str("parent", bone.parent, false);
    str("body", bone.body, false);
    // IndexOf sees only the bones already stored, so this catches repeats. Names must be unique
    // because parents are looked up by name.
    if (def->IndexOf(bone.name) >= 0) ThrowExpected(file, p + "/name", "a bone name not used before", b["name"]);
    if (!bone.parent.empty()) {
      // The current bone is not stored yet, so naming itself or a later bone fails here, which
      // also rules out cycles.
      bone.parentIndex = def->IndexOf(bone.parent);
      if (bone.parentIndex < 0) ThrowExpected(file, p + "/parent", "the name of a bone listed earlier", b["parent"]);
      // The path must agree with the hierarchy: "Head" under "Pelvis/Chest" has to be
      // "Pelvis/Chest/Head".
      if (bone.path != def->bones[static_cast<size_t>(bone.parentIndex)].path + "/" + bone.name)
        ThrowExpected(file, p + "/path", "the parent's path + \"/\" + the bone's name", b["path"]);
    } else if (bone.path != bone.name) {
      ThrowExpected(file, p + "/path", "the root's name", b["path"]);
    }
    if (auto it = b.find("position"); it != b.end())
      Floats(*it, &bone.position.x, 3, file, p + "/position", "[x, y, z]");
    if (auto it = b.find("rotation"); it != b.end()) {
      float q[4];
      Floats(*it, q, 4, file, p + "/rotation", "[x, y, z, w]");
      // The file stores x, y, z, w, while the constructor takes w first.
      bone.rotation = glm::normalize(Quat(q[3], q[0], q[1], q[2]));
    }
    if (auto it = b.find("part"); it != b.end()) {
      if (!it->is_boolean()) ThrowExpected(file, p + "/part", "a boolean", *it);
      bone.part = it->get<bool>();
    }
    // Has to follow the reading of "part": a part is its own body, any other bone rides on its
    // parent. Hand_L under LowerArm_L, not a part, gets LowerArm_L.
    if (bone.body.empty()) bone.body = bone.part ? bone.name : bone.parent;
    if (auto it = b.find("mass"); it != b.end()) {
      if (!it->is_number()) ThrowExpected(file, p + "/mass", "a number", *it);
      bone.mass = it->get<float>();
    }
    if (auto it = b.find("collider"); it != b.end()) {
      const Json& c = *it;
      std::string cp = p + "/collider";
      if (!c.is_object()) ThrowExpected(file, cp, "a collider object", c);
      // Set even for an empty object; members left out keep the collider's defaults.
      bone.hasCollider = true;
      if (auto t = c.find("type"); t != c.end()) {
        if (!t->is_string()) ThrowExpected(file, cp + "/type", "a string", *t);
        bone.collider.type = t->get<std::string>();
        if (bone.collider.type != "capsule" && bone.collider.type != "sphere" && bone.collider.type != "box")
          ThrowExpected(file, cp + "/type", "\"capsule\", \"sphere\" or \"box\"", *t);
      }
      if (auto t = c.find("center"); t != c.end())
        Floats(*t, &bone.collider.center.x, 3, file, cp + "/center", "[x, y, z]");
      if (auto t = c.find("size"); t != c.end()) Floats(*t, &bone.collider.size.x, 3, file, cp + "/size", "[x, y, z]");
      auto num = [&](const char* key, float& out) {
        auto t = c.find(key);
        if (t == c.end()) return;
        if (!t->is_number() || t->get<float>() < 0) ThrowExpected(file, cp + "/" + key, "a length (>= 0)", *t);
        out = t->get<float>();
      };
      num("radius", bone.collider.radius);
      num("height", bone.collider.height);
      if (auto t = c.find("direction"); t != c.end()) {
        if (!t->is_number_integer() || t->get<int>() < 0 || t->get<int>() > 2)
          ThrowExpected(file, cp + "/direction", "0, 1 or 2", *t);
        bone.collider.direction = t->get<int>();
      }
    }
    if (auto it = b.find("limits"); it != b.end()) {
      const Json& l = *it;
      std::string lp = p + "/limits";
      if (!l.is_object()) ThrowExpected(file, lp, "a limits object", l);
      bone.hasLimits = true;
      // Unlike the collider members, all three ranges are required once "limits" is present. Equal
      // ends are allowed.
      auto range = [&](const char* key, Vec2& out) {
        auto r = l.find(key);
        if (r == l.end()) ThrowExpected(file, lp, std::string("limits with \"") + key + "\"", l);
        Floats(*r, &out.x, 2, file, lp + "/" + key, "[low, high] in degrees");
        if (out.x > out.y) ThrowExpected(file, lp + "/" + key, "low <= high", *r);
      };
      range("swingX", bone.limits.swingX);
      range("twistY", bone.limits.twistY);
      range("swingZ", bone.limits.swingZ);
    }
    def->bones.push_back(std::move(bone));
  }
  if (!def->bones.front().parent.empty())
    ThrowExpected(file, "/bones/0/parent", "the root first (\"parent\": \"\")", (*bonesIt)[0]);
  return def;
}

// The pointer refers into `bones`, so adding or removing bones can invalidate it. An unknown name
// gives null.
const SkeletonBone* SkeletonDefinition::Find(std::string_view name) const {
  for (auto& b : bones)
    if (b.name == name) return &b;
  return nullptr;
}

const SkeletonBone* SkeletonDefinition::FindByPath(std::string_view path) const {
  for (auto& b : bones)
    if (b.path == path) return &b;
  return nullptr;
}

int SkeletonDefinition::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int>(i);
  return -1;
}

float SkeletonDefinition::totalMass() const {
  float m = 0;
  for (auto& b : bones) m += b.mass;
  return m;
}

GameObject* SkeletonDefinition::Build(Transform* root) const {
  // Without a root the objects go into the current world, and bones without a parent are created
  // with a null parent.
  World* w = root ? root->world() : World::Current();
  std::vector<GameObject*> made;
  made.reserve(bones.size());
  for (auto& b : bones) {
    // `made` runs parallel to `bones`, so the parent's object already exists when its index is
    // used. This depends on parents preceding their children.
    Transform* parent = b.parentIndex >= 0 ? made[static_cast<size_t>(b.parentIndex)]->transform() : root;
    GameObject* g = w->CreateObject(b.name, parent);
    g->transform()->SetLocalPosition(b.position);
    g->transform()->SetLocalRotation(b.rotation);
    made.push_back(g);
  }
  // The first bone's object stands for the tree; a definition without bones gives null.
  return made.empty() ? nullptr : made.front();
}

}  // namespace engine
