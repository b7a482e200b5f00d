/*
 * Reads animation clips from JSON, samples their keyed tracks and writes the results onto an
 * object tree. FromJson sorts the keys and aligns rotation signs, and the samplers depend on that
 * order. ClipBinding looks up paths and components once, when it is built, so that Apply only
 * samples and writes. Apply expects a time already folded into the clip by LocalTime.
 */
#include "engine/anim/clip.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/anim/animated_float.h"
#include "engine/assets/archive.h"
#include "engine/assets/registry.h"

namespace engine {

namespace {

// Copies one key row into `out`, which must have room for n floats. A wrong length or a non-number
// throws, with `ptr` naming the place in the JSON.
void ReadRow(const Json& row, float* out, size_t n, const std::string& file, const std::string& ptr, const char* what) {
  if (!row.is_array() || row.size() != n) ThrowExpected(file, ptr, what, row);
  for (size_t i = 0; i < n; ++i) {
    if (!row[i].is_number()) ThrowExpected(file, ptr + "/" + std::to_string(i), "a number", row[i]);
    out[i] = row[i].get<float>();
  }
}

// Needs sorted keys and a t after the first key and before the last; the samplers return early
// otherwise, which keeps both `it` and `it - 1` valid. With keys at 0, 1 and 3 and t = 1.5, the
// segment is 1 to 3 and s is 0.25. When keys share a time, t at that time starts from the last of
// them, giving a clean step.
template <class K>
const K* Segment(const std::vector<K>& keys, float t, float& s) {
  // Returns the left key of the segment holding t and the fraction s inside it.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const K& k) { return x < k.time; });
  const K& b = *it;
  const K& a = *(it - 1);
  float dt = b.time - a.time;
  s = dt > 0 ? (t - a.time) / dt : 1.f;
  return &a;
}

}  // namespace

Quat BoneTrack::SampleRotation(float t) const {
  if (rotation.empty()) return QuatIdentity();
  // Written as a negation so that a NaN time also lands on the first key; in Segment it would find
  // no upper key and read past the end.
  if (!(t > rotation.front().time)) return rotation.front().value;
  if (t >= rotation.back().time) return rotation.back().value;
  float s;
  const RotationKey* a = Segment(rotation, t, s);
  return glm::normalize(Slerp(a->value, (a + 1)->value, s));
}

Vec3 BoneTrack::SamplePosition(float t) const {
  if (position.empty()) return Vec3(0);
  if (!(t > position.front().time)) return position.front().value;
  if (t >= position.back().time) return position.back().value;
  float s;
  const PositionKey* a = Segment(position, t, s);
  // Segment keeps s between 0 and 1 here, so no clamp is needed.
  return LerpUnclamped(a->value, (a + 1)->value, s);
}

// Builds a clip or throws at the first malformed entry. A name that is not a string is ignored,
// whereas a wrong type in the other known fields is an error.
std::shared_ptr<AnimationClip> AnimationClip::FromJson(const Json& j, const std::string& file) {
  if (!j.is_object()) ThrowExpected(file, "", "a clip object", j);
  auto clip = std::make_shared<AnimationClip>();
  float lastKey = 0;
  bool hasLength = false;
  if (auto it = j.find("length"); it != j.end()) {
    if (!it->is_number() || it->get<float>() < 0) ThrowExpected(file, "/length", "a length in seconds (>= 0)", *it);
    clip->length = it->get<float>();
    hasLength = true;
  }
  if (auto it = j.find("loop"); it != j.end()) {
    if (!it->is_boolean()) ThrowExpected(file, "/loop", "a boolean", *it);
    clip->loop = it->get<bool>();
  }
  if (auto it = j.find("name"); it != j.end() && it->is_string()) clip->SetName(it->get<std::string>());
  if (auto it = j.find("bones"); it != j.end()) {
    if (!it->is_array()) ThrowExpected(file, "/bones", "an array of bone tracks", *it);
    for (size_t i = 0; i < it->size(); ++i) {
      const Json& b = (*it)[i];
      std::string p = "/bones/" + std::to_string(i);
      if (!b.is_object()) ThrowExpected(file, p, "a bone track object", b);
      BoneTrack track;
      auto path = b.find("path");
      if (path == b.end() || !path->is_string())
        ThrowExpected(file, p + "/path", "a bone path string", path == b.end() ? Json() : *path);
      track.path = path->get<std::string>();
      if (auto r = b.find("rotation"); r != b.end()) {
        if (!r->is_array()) ThrowExpected(file, p + "/rotation", "an array of [t, x, y, z, w]", *r);
        for (size_t k = 0; k < r->size(); ++k) {
          float v[5];
          ReadRow((*r)[k], v, 5, file, p + "/rotation/" + std::to_string(k), "[t, x, y, z, w]");
          // Rows store x, y, z, w after the time, but the constructor takes w first: [0.5, 0, 0,
          // 0, 1] is the identity at 0.5 s.
          Quat q(v[4], v[1], v[2], v[3]);
          // Normalising a quaternion this short would divide by almost zero.
          if (glm::length(q) < 1e-6f)
            ThrowExpected(file, p + "/rotation/" + std::to_string(k), "a non-zero quaternion", (*r)[k]);
          track.rotation.push_back({v[0], glm::normalize(q)});
        }
      }
      if (auto r = b.find("position"); r != b.end()) {
        if (!r->is_array()) ThrowExpected(file, p + "/position", "an array of [t, x, y, z]", *r);
        for (size_t k = 0; k < r->size(); ++k) {
          float v[4];
          ReadRow((*r)[k], v, 4, file, p + "/position/" + std::to_string(k), "[t, x, y, z]");
          track.position.push_back({v[0], Vec3(v[1], v[2], v[3])});
        }
      }
      auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
      // Files may list keys in any order. The stable sort keeps file order for equal times, and it
      // must come before the sign pass below, which compares neighbours in time.
      std::stable_sort(track.rotation.begin(), track.rotation.end(), byTime);
      std::stable_sort(track.position.begin(), track.position.end(), byTime);
      // Keep each pair of neighbouring rotations on the same hemisphere so slerp never flips.
      for (size_t k = 1; k < track.rotation.size(); ++k)
        if (glm::dot(track.rotation[k - 1].value, track.rotation[k].value) < 0)
          track.rotation[k].value = -track.rotation[k].value;
      if (!track.rotation.empty()) lastKey = std::max(lastKey, track.rotation.back().time);
      if (!track.position.empty()) lastKey = std::max(lastKey, track.position.back().time);
      clip->bones.push_back(std::move(track));
    }
  }
  if (auto it = j.find("floats"); it != j.end()) {
    if (!it->is_array()) ThrowExpected(file, "/floats", "an array of float tracks", *it);
    for (size_t i = 0; i < it->size(); ++i) {
      const Json& f = (*it)[i];
      std::string p = "/floats/" + std::to_string(i);
      if (!f.is_object()) ThrowExpected(file, p, "a float track object", f);
      FloatTrack track;
      // Reads one string field. A missing optional field leaves `out` empty, but a value of the
      // wrong type throws even when the field is optional.
      auto str = [&](const char* key, std::string& out, bool required) {
        auto s = f.find(key);
        if (s == f.end()) {
          if (required) ThrowExpected(file, p, std::string("a track with \"") + key + "\"", f);
          return;
        }
        if (!s->is_string()) ThrowExpected(file, p + "/" + key, "a string", *s);
        out = s->get<std::string>();
      };
      str("path", track.path, false);
      str("component", track.component, false);
      str("property", track.property, true);
      auto keys = f.find("keys");
      if (keys == f.end()) ThrowExpected(file, p, "a track with \"keys\"", f);
      track.curve = Curve::ParseKeys(*keys, file, p + "/keys");
      lastKey = std::max(lastKey, track.curve.endTime());
      clip->floats.push_back(std::move(track));
    }
  }
  // A given length wins even if keys lie beyond it. Otherwise the latest key of any track decides:
  // tracks ending at 0.8 and 1.2 give 1.2.
  if (!hasLength) clip->length = lastKey;
  return clip;
}

// Writes the layout FromJson reads, but without the clip's name. Rotations come out normalised and
// sign-aligned, so they can differ from the source file's numbers.
Json AnimationClip::ToJson() const {
  Json j = Json::object();
  j["length"] = length;
  j["loop"] = loop;
  Json bs = Json::array();
  for (auto& b : bones) {
    Json t = Json::object();
    t["path"] = b.path;
    if (!b.rotation.empty()) {
      Json r = Json::array();
      for (auto& k : b.rotation) r.push_back(Json::array({k.time, k.value.x, k.value.y, k.value.z, k.value.w}));
      t["rotation"] = std::move(r);
    }
    if (!b.position.empty()) {
      Json r = Json::array();
      for (auto& k : b.position) r.push_back(Json::array({k.time, k.value.x, k.value.y, k.value.z}));
      t["position"] = std::move(r);
    }
    bs.push_back(std::move(t));
  }
  j["bones"] = std::move(bs);
  if (!floats.empty()) {
    Json fs = Json::array();
    for (auto& f : floats) {
      Json t = Json::object();
      t["path"] = f.path;
      if (!f.component.empty()) t["component"] = f.component;
      t["property"] = f.property;
      t["keys"] = f.curve.KeysToJson();
      fs.push_back(std::move(t));
    }
    j["floats"] = std::move(fs);
  }
  return j;
}

// Folds play time into the clip. With length 2, time 5 gives 1 when looping and 2 when not; a loop
// at exactly 4 gives 0, so its end pose is never sampled on the wrap. Negative and NaN times give
// 0.
float AnimationClip::LocalTime(float t) const {
  if (!(t > 0)) return 0;
  if (length <= 0) return 0;
  if (loop) {
    float w = std::fmod(t, length);
    return w < 0 ? w + length : w;
  }
  return std::min(t, length);
}

// Returns the first match, as a pointer into `bones` that changes to that vector can invalidate.
const BoneTrack* AnimationClip::FindBone(std::string_view path) const {
  for (auto& b : bones)
    if (b.path == path) return &b;
  return nullptr;
}

std::string AnimationClip::Describe() const {
  return fmt::format("{} ({:.2f} s{})", name(), length, loop ? ", loop" : "");
}

// ---------------------------------------------------------------- binding

ClipBinding::ClipBinding(std::shared_ptr<const AnimationClip> clip, Transform* root) : clip_(std::move(clip)) {
  // Without a clip or root the binding stays empty and Apply does nothing.
  if (!clip_ || !root) return;
  bones_.reserve(clip_->bones.size());
  for (auto& b : clip_->bones) {
    Transform* t = root->Find(b.path);
    if (!t) {
      unbound_.push_back(b.path);
      continue;
    }
    // The binding points into the clip's own track list. Holding clip_ keeps the clip alive, but
    // its tracks must not be added or removed while bound.
    bones_.push_back({&b, Ref<Transform>(t)});
    ++boundBones_;
  }
  for (auto& f : clip_->floats) {
    Transform* t = root->Find(f.path);
    // `component` doubles as the bound flag: if it is still empty after the search, the track is
    // listed as unbound.
    FloatBinding fb{&f, {}, nullptr};
    if (t) {
      if (f.component == "Transform") {
        static const std::pair<const char*, Builtin> names[] = {
            {"localPosition.x", Builtin::PosX},      {"localPosition.y", Builtin::PosY},
            {"localPosition.z", Builtin::PosZ},      {"localScale.x", Builtin::ScaleX},
            {"localScale.y", Builtin::ScaleY},       {"localScale.z", Builtin::ScaleZ},
            {"localEulerAngles.x", Builtin::EulerX}, {"localEulerAngles.y", Builtin::EulerY},
            {"localEulerAngles.z", Builtin::EulerZ}};
        for (auto& [n, b] : names)
          if (f.property == n) {
            fb.builtin = b;
            fb.component.Reset(t);
          }
      } else {
        // Asking a component means really setting the float, so the one that accepts already holds
        // the value at time 0 once binding ends.
        float v0 = f.curve.Evaluate(0);
        for (auto& c : t->gameObject()->components()) {
          auto* target = dynamic_cast<AnimatedFloatTarget*>(c.get());
          if (!target) continue;
          // An empty component name lets every animatable component be asked; otherwise either its
          // type name or its registered name may match.
          if (!f.component.empty() && f.component != c->TypeName() && f.component != ComponentRegistry::NameOf(*c))
            continue;
          if (target->SetAnimatedFloat(f.property, v0)) {
            // The interface pointer says nothing about lifetime, so the Ref beside it is what
            // Apply checks before using it.
            fb.target = target;
            fb.component.Reset(c.get());
            break;
          }
        }
      }
    }
    if (!fb.component) {
      unbound_.push_back(f.path + ":" + f.property);
      continue;
    }
    floats_.push_back(fb);
    ++boundFloats_;
  }
}

void ClipBinding::Apply(float t) const {
  for (auto& b : bones_) {
    Transform* tr = b.target.get();
    if (!tr) continue;
    // A track without rotation keys leaves the bone's rotation alone rather than resetting it to
    // identity; positions work the same way.
    if (!b.track->rotation.empty()) tr->SetLocalRotation(b.track->SampleRotation(t));
    if (!b.track->position.empty()) tr->SetLocalPosition(b.track->SamplePosition(t));
  }
  for (auto& f : floats_) {
    Component* c = f.component.get();
    if (!c) continue;
    float v = f.track->curve.Evaluate(t);
    if (f.builtin == Builtin::None) {
      f.target->SetAnimatedFloat(f.track->property, v);
      continue;
    }
    // The cast holds because a builtin is set only together with the Transform itself as
    // component.
    auto* tr = static_cast<Transform*>(c);
    // Relies on Builtin listing None as 0, then position, scale and Euler angles, each in x, y, z
    // order. ScaleY is then 5, and (5 - 1) % 3 = 1 picks y. The range tests below depend on the
    // same order.
    int axis = (static_cast<int>(f.builtin) - 1) % 3;
    if (f.builtin <= Builtin::PosZ) {
      // Each track drives one axis, so the vector is read back first to keep what the other axes
      // hold, including values written by earlier tracks in this pass.
      Vec3 p = tr->localPosition();
      p[axis] = v;
      tr->SetLocalPosition(p);
    } else if (f.builtin <= Builtin::ScaleZ) {
      Vec3 s = tr->localScale();
      s[axis] = v;
      tr->SetLocalScale(s);
    } else {
      Vec3 e = tr->localEulerAngles();
      e[axis] = v;
      tr->SetLocalEulerAngles(e);
    }
  }
}

}  // namespace engine
