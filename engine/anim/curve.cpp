/*
 * Evaluates, builds and converts keyframed float curves. The constructor, AddKey and ParseKeys
 * each leave the keys in time order, which the binary searches in Evaluate and AddKey rely on.
 * JSON enters through FromJson, which picks one of the accepted forms and passes key arrays on to
 * ParseKeys. Serialize uses the same route for component fields but writes explicit keys, so a
 * preset or asset reference is saved as the keys it resolved to.
 */
#include "engine/anim/curve.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/archive.h"
#include "engine/assets/resources.h"

namespace engine {

namespace {

// Numbers, or "inf" / "-inf" for step tangents (JSON has no infinity).
bool ReadNumber(const Json& j, float& out) {
  if (j.is_number()) {
    out = j.get<float>();
    return true;
  }
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "inf" || s == "Infinity") {
      out = kInfinity;
      return true;
    }
    if (s == "-inf" || s == "-Infinity") {
      out = -kInfinity;
      return true;
    }
  }
  // `out` is untouched on failure, so the caller can still report the offending JSON.
  return false;
}

Json WriteNumber(float v) {
  if (std::isinf(v)) return v > 0 ? Json("inf") : Json("-inf");
  return v;
}

}  // namespace

Curve::Curve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  // Stable, because keys sharing a time form a jump and their order matters: with keys at 0, 1
  // (A), 1 (B) and 2, Evaluate heads towards A just below 1 and reads B from 1 on.
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
  // A zero-length span would divide by zero below, so it collapses to one key holding the end
  // value.
  if (t0 == t1) return Curve({{t0, v1, 0, 0}});
  // With both tangents equal to the slope the Hermite form reduces to the straight line: (0, 1) to
  // (1, 0) gives s = -1, and t = 0.25 reads 0.75.
  float s = (v1 - v0) / (t1 - t0);
  return Curve({{t0, v0, s, s}, {t1, v1, s, s}});
}

Curve Curve::EaseInOut(float t0, float v0, float t1, float v1) {
  if (t0 == t1) return Curve({{t0, v1, 0, 0}});
  return Curve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

Curve Curve::Constant(float t0, float t1, float v) { return Curve({{t0, v, 0, 0}, {t1, v, 0, 0}}); }

int Curve::AddKey(const Keyframe& k) {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), k.time, [](const Keyframe& a, float t) { return a.time < t; });
  // The match is exact float equality; if several keys share the time, the first of them is
  // replaced.
  if (it != keys_.end() && it->time == k.time) {
    *it = k;
  } else {
    // insert may reallocate and invalidate the old iterator, so the index is taken from the one it
    // returns.
    it = keys_.insert(it, k);
  }
  return static_cast<int>(it - keys_.begin());
}

float Curve::Evaluate(float t) const {
  if (keys_.empty()) return 0;
  if (!(t > keys_.front().time)) return keys_.front().value;  // NaN reads the first key too
  if (t >= keys_.back().time) return keys_.back().value;
  // The two tests above leave t strictly between the first and last key, so the result is neither
  // begin nor end and both `it` and `it - 1` can be read.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const Keyframe& k) { return x < k.time; });
  const Keyframe& b = *it;
  const Keyframe& a = *(it - 1);
  float dt = b.time - a.time;
  if (dt <= 0) return b.value;
  // One infinite tangent facing the segment is enough, and its sign is irrelevant. Left in the sum
  // below, it would give infinity or NaN.
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
  float s = (t - a.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  // Hermite weights over s in [0, 1). Tangents are slopes per second, so they are scaled by dt to
  // fit the unit interval. With flat tangents from 0 to 1, s = 0.25 gives h01 = 0.15625, which is
  // the result.
  float h00 = 2 * s3 - 3 * s2 + 1;
  float h10 = s3 - 2 * s2 + s;
  float h01 = -2 * s3 + 3 * s2;
  float h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

Curve Curve::ParseKeys(const Json& keys, const std::string& file, const std::string& pointer) {
  if (!keys.is_array()) ThrowExpected(file, pointer, "an array of keys", keys);
  // Remembers which tangents were written, since missing ones can be derived only after all keys
  // are read and sorted.
  struct Raw {
    Keyframe k;
    bool hasIn = false, hasOut = false;
  };
  std::vector<Raw> raw;
  raw.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const Json& e = keys[i];
    std::string p = pointer + "/" + std::to_string(i);
    Raw r;
    if (e.is_array()) {
      if (e.size() != 2 && e.size() != 4)
        ThrowExpected(file, p, "[time, value] or [time, value, inTangent, outTangent]", e);
      float* dst[4] = {&r.k.time, &r.k.value, &r.k.inTangent, &r.k.outTangent};
      for (size_t c = 0; c < e.size(); ++c)
        if (!ReadNumber(e[c], *dst[c])) ThrowExpected(file, p + "/" + std::to_string(c), "a number", e[c]);
      // ReadNumber takes "inf" in every column, but in this form only the tangents may be
      // infinite.
      if (std::isinf(r.k.time) || std::isinf(r.k.value)) ThrowExpected(file, p, "a finite time and value", e);
      r.hasIn = r.hasOut = e.size() == 4;
    } else if (e.is_object()) {
      // Returns whether the member was present, which becomes the hasIn / hasOut flag for
      // tangents.
      auto num = [&](const char* name, float& out, bool required) {
        auto it = e.find(name);
        if (it == e.end()) {
          if (required) ThrowExpected(file, p, std::string("a key with \"") + name + "\"", e);
          return false;
        }
        if (!ReadNumber(*it, out)) ThrowExpected(file, p + "/" + name, "a number", *it);
        return true;
      };
      num("time", r.k.time, true);
      num("value", r.k.value, true);
      r.hasIn = num("inTangent", r.k.inTangent, false);
      r.hasOut = num("outTangent", r.k.outTangent, false);
    } else {
      ThrowExpected(file, p, "a key ([time, value, ...] or an object)", e);
    }
    raw.push_back(r);
  }
  // Must precede the slope pass, which treats adjacent indices as neighbours in time.
  std::stable_sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) { return a.k.time < b.k.time; });
  for (size_t i = 0; i < raw.size(); ++i) {
    auto slope = [&](size_t a, size_t b) {
      float dt = raw[b].k.time - raw[a].k.time;
      return dt > 0 ? (raw[b].k.value - raw[a].k.value) / dt : 0.f;
    };
    // An end key borrows the slope of its only segment, and a lone key gets 0. For
    // [[0,0],[1,2],[3,2]] the slopes are 2 and 0, so the middle key gets in = 2 and out = 0.
    if (!raw[i].hasIn) raw[i].k.inTangent = i > 0 ? slope(i - 1, i) : (i + 1 < raw.size() ? slope(i, i + 1) : 0.f);
    if (!raw[i].hasOut) raw[i].k.outTangent = i + 1 < raw.size() ? slope(i, i + 1) : (i > 0 ? slope(i - 1, i) : 0.f);
  }
  std::vector<Keyframe> out;
  out.reserve(raw.size());
  for (auto& r : raw) out.push_back(r.k);
  Curve c;
  c.keys_ = std::move(out);
  return c;
}

Curve Curve::FromJson(const Json& j, const std::string& file, const std::string& pointer) {
  if (j.is_array()) return ParseKeys(j, file, pointer);
  if (!j.is_object())
    ThrowExpected(file, pointer, "a curve ({\"keys\": [...]}, {\"preset\": ...} or {\"asset\": ...})", j);
  // If several members are present, "keys" wins over "preset", and "preset" over "asset".
  if (auto it = j.find("keys"); it != j.end()) return ParseKeys(*it, file, pointer + "/keys");
  if (auto it = j.find("preset"); it != j.end()) {
    // A preset that is not a string becomes "", matches no name and reaches the error below.
    std::string name = it->is_string() ? it->get<std::string>() : "";
    if (name == "Linear") return Linear();
    if (name == "EaseInOut") return EaseInOut();
    if (name == "LinearDown") return Linear(0, 1, 1, 0);
    if (name == "Zero") return Curve();
    if (name == "One") return Constant(0, 1, 1);
    ThrowExpected(file, pointer + "/preset", "one of \"Linear\", \"LinearDown\", \"EaseInOut\", \"Zero\", \"One\"",
                  *it);
  }
  if (auto it = j.find("asset"); it != j.end()) {
    if (!it->is_string()) ThrowExpected(file, pointer + "/asset", "a resource path", *it);
    auto a = Resources::Load<CurveAsset>(it->get<std::string>());
    if (!a) throw ContentError(file + ": " + pointer + "/asset: curve \"" + it->get<std::string>() + "\" not found");
    // Returned by value, so later edits to this curve do not reach the asset.
    return a->curve;
  }
  ThrowExpected(file, pointer, "a curve object with \"keys\", \"preset\" or \"asset\"", j);
}

Json Curve::KeysToJson() const {
  Json arr = Json::array();
  // Both tangents are written for each key, so ParseKeys derives none when reading this back.
  for (auto& k : keys_)
    arr.push_back(Json::array({k.time, k.value, WriteNumber(k.inTangent), WriteNumber(k.outTangent)}));
  return arr;
}

void Curve::Serialize(Archive& ar) {
  for (const char* key : {"keys", "preset", "asset"}) ar.Known(key);
  ar.FieldSchema("preset", [] {
    return Json{{"enum", Json::array({"Linear", "LinearDown", "EaseInOut", "Zero", "One"})}};
  });
  ar.FieldSchema("asset", [] { return Archive::SchemaOf<std::string>(); });
  if (ar.reading()) {
    const Json& n = ar.node();
    // An object without any of the known keys leaves the class default in place.
    if (n.is_object() && !n.contains("keys") && !n.contains("preset") && !n.contains("asset")) return;
    *this = FromJson(n, ar.file(), ar.pointer());
  } else {
    ar.node()["keys"] = KeysToJson();
  }
}

}  // namespace engine
