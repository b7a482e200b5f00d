/*
 * Implements the non-template half of a JSON field archive: strict readers that turn JSON values
 * into typed ones, enum fields stored by name, and the schema pieces that describe the accepted
 * forms. The typed readers check the JSON type before converting and report a mismatch through
 * Fail and ThrowExpected, so content errors share one message format. Reading records each
 * requested name in seen_, which WarnUnknownFields later compares with the node's keys.
 * SchemaOfFields instead runs a Serialize in write mode with schema_ set, collecting a schema
 * beside the written defaults. A process-wide table keeps assets without a path alive so that a
 * clone can find them again by address.
 */
#include "engine/assets/archive.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "engine/core/json_text.h"
#include "engine/core/log.h"

namespace engine {

namespace {
std::string Describe(const Json& j) {
  std::string t = j.type_name();
  std::string d = JsonText(j);
  // 37 characters plus the dots keep the value at 40, so a large object cannot flood the message.
  if (d.size() > 40) d = d.substr(0, 37) + "...";
  return t + " " + d;
}
// Keyed by the asset's address. The stored shared_ptr keeps that address from being reused while
// its entry exists.
std::unordered_map<uintptr_t, std::shared_ptr<Asset>>& Runtime() {
  static std::unordered_map<uintptr_t, std::shared_ptr<Asset>> m;
  return m;
}
}  // namespace

// node is held by reference and refs is not owned, so both must outlive the archive. refs may be
// null, as in SchemaOfFields.
Archive::Archive(Mode mode, Json& node, std::string file, std::string pointer, ReferenceTable* refs)
    : mode_(mode), node_(node), file_(std::move(file)), pointer_(std::move(pointer)), refs_(refs) {}

// Escapes character by character, so an inserted ~ is never escaped again: under an empty pointer,
// "a/b~c" gives "/a~1b~0c".
std::string Archive::Child(const std::string& key) const {
  // JSON pointer escaping: ~ -> ~0, / -> ~1.
  std::string k;
  for (char c : key) {
    if (c == '~')
      k += "~0";
    else if (c == '/')
      k += "~1";
    else
      k += c;
  }
  return pointer_ + "/" + k;
}

void ThrowExpected(const std::string& file, const std::string& ptr, const std::string& expected, const Json& got) {
  throw ContentError(file + ": " + (ptr.empty() ? "/" : ptr) + ": expected " + expected + ", got " + Describe(got));
}

void Archive::Fail(const std::string& ptr, const std::string& expected, const Json& got) const {
  ThrowExpected(file_, ptr, expected, got);
}

void Archive::Read(const Json& j, bool& v, const std::string& p) {
  if (!j.is_boolean()) Fail(p, "a boolean", j);
  v = j.get<bool>();
}
void Archive::Read(const Json& j, float& v, const std::string& p) {
  if (!j.is_number()) Fail(p, "a number", j);
  v = j.get<float>();
}
void Archive::Read(const Json& j, double& v, const std::string& p) {
  if (!j.is_number()) Fail(p, "a number", j);
  v = j.get<double>();
}
void Archive::Read(const Json& j, std::string& v, const std::string& p) {
  if (!j.is_string()) Fail(p, "a string", j);
  v = j.get<std::string>();
}
void Archive::Read(const Json& j, int64_t& v, const std::string& p) {
  // A float with no fractional part also counts as an integer: 3.0 reads as 3, while 3.5 fails.
  if (j.is_number_integer() || j.is_number_unsigned()) {
    v = j.get<int64_t>();
    return;
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    if (std::isfinite(d) && std::floor(d) == d) {
      v = static_cast<int64_t>(d);
      return;
    }
  }
  Fail(p, "an integer", j);
}

// Needs exactly n numbers. Callers pass &v.x, which relies on the vector's components lying next
// to each other in order. An error names the element, such as "/pos/1", and elements before it
// have already been stored.
static void ReadFloats(Archive& a, const Json& j, float* out, size_t n, const std::string& p, const char* what) {
  if (!j.is_array() || j.size() != n) a.Fail(p, what, j);
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) a.Fail(p + "/" + std::to_string(i), "a number", j[i]);
    out[i] = j[i].get<float>();
  }
}

void Archive::Read(const Json& j, Vec2& v, const std::string& p) { ReadFloats(*this, j, &v.x, 2, p, "[x, y]"); }
void Archive::Read(const Json& j, Vec3& v, const std::string& p) { ReadFloats(*this, j, &v.x, 3, p, "[x, y, z]"); }
void Archive::Read(const Json& j, Vec4& v, const std::string& p) { ReadFloats(*this, j, &v.x, 4, p, "[x, y, z, w]"); }
void Archive::Read(const Json& j, Quat& v, const std::string& p) {
  if (j.is_object() && j.contains("euler")) {
    Vec3 e;
    Read(j["euler"], e, p + "/euler");
    v = Euler(e);
    return;
  }
  float f[4];
  ReadFloats(*this, j, f, 4, p, "[x, y, z, w] or {\"euler\": [x, y, z]}");
  // The document order is x, y, z, w, but this constructor takes w first.
  Quat q(f[3], f[0], f[1], f[2]);
  float len = glm::length(q);
  // Written as a negated comparison so that a NaN length is rejected too, before the division
  // below.
  if (!(len > 1e-6f)) Fail(p, "a non-zero quaternion", j);
  v = q / len;
}
void Archive::Read(const Json& j, Color& v, const std::string& p) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    // Called only once the check below has passed, so stoi always sees two hex digits. "#FF8000"
    // gives 255, 128, 0 and, without an alpha pair, 255.
    auto hex = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16); };
    bool ok = !s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9) &&
              s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!ok) Fail(p, "a colour \"#RRGGBB\" or \"#RRGGBBAA\"", j);
    v = Color::FromBytes(hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 255);
    return;
  }
  // Three components are accepted as an opaque colour; any other length goes to the four-float
  // reader, which reports it.
  if (j.is_array() && j.size() == 3) {
    float f[3];
    ReadFloats(*this, j, f, 3, p, "[r, g, b, a]");
    v = {f[0], f[1], f[2], 1.f};
    return;
  }
  float f[4];
  ReadFloats(*this, j, f, 4, p, "[r, g, b, a] or \"#RRGGBB\"");
  v = {f[0], f[1], f[2], f[3]};
}

void Archive::EnumFieldInt(const char* name, int& v, const std::vector<const char*>& names) {
  if (writing()) {
    // A value without a name is written as its number, which the reader accepts back.
    if (v >= 0 && static_cast<size_t>(v) < names.size())
      node_[name] = names[static_cast<size_t>(v)];
    else
      node_[name] = v;
    if (schema_) {
      Json list = Json::array();
      for (auto* n : names) list.push_back(n);
      (*schema_)["properties"][name] = Json{{"anyOf", Json::array({Json{{"enum", list}}, schema::Of("integer")})}};
    }
    return;
  }
  // Recorded before the lookup, like Field does. A missing key leaves v as it was.
  seen_.push_back(name);
  auto it = node_.find(name);
  if (it == node_.end()) return;
  std::string p = Child(name);
  if (it->is_string()) {
    std::string s = it->get<std::string>();
    // Names match exactly, including case, and the index found becomes the value. An unknown
    // string fails with the full list of names.
    for (size_t i = 0; i < names.size(); ++i)
      if (s == names[i]) {
        v = static_cast<int>(i);
        return;
      }
    std::string list;
    for (auto* n : names) list += (list.empty() ? "" : ", ") + std::string(n);
    Fail(p, "one of " + list, *it);
  }
  int64_t x = v;
  Read(*it, x, p);
  v = static_cast<int>(x);
}

// Call it after the Serialize has run, since seen_ is filled by the fields as they are read;
// earlier, every non-structural key would be reported.
void Archive::WarnUnknownFields(const std::vector<std::string>& structural) const {
  if (!reading() || !node_.is_object()) return;
  for (auto& [key, value] : node_.items()) {
    auto known = [&key](const std::vector<std::string>& names) {
      return std::find(names.begin(), names.end(), key) != names.end();
    };
    if (known(seen_) || known(structural)) continue;
    Log::Warning(file_ + ": " + Child(key) + ": unknown field \"" + key + "\" (ignored)");
  }
}

namespace {
// The JSON Schema type name of what was written, for keys a Serialize writes without Field.
Json SchemaOfWritten(const Json& j) {
  if (j.is_boolean()) return schema::Of("boolean");
  // Integers must be tested before is_number, which is true for them as well.
  if (j.is_number_integer() || j.is_number_unsigned()) return schema::Of("integer");
  if (j.is_number()) return schema::Of("number");
  if (j.is_string()) return schema::Of("string");
  if (j.is_array()) return schema::Of("array");
  if (j.is_object()) return schema::Of("object");
  return Json::object();  // null: the type is not known from a default
}
}  // namespace

// The written defaults serve only to find keys that bypassed Field; the result is the schema
// alone. additionalProperties is false, so a key the Serialize does not write by default is
// refused by the schema.
Json Archive::SchemaOfFields(const std::function<void(Archive&)>& serialize) {
  Json written = Json::object();
  Json schema = {{"type", "object"}, {"properties", Json::object()}, {"additionalProperties", false}};
  Archive ar(Mode::Write, written, "", "", nullptr);
  ar.schema_ = &schema;
  serialize(ar);
  // Fills gaps only: a schema already set by Field, FieldSchema or EnumField is more precise than
  // one guessed from a default value.
  for (auto& [key, value] : written.items())
    if (!schema["properties"].contains(key)) schema["properties"][key] = SchemaOfWritten(value);
  return schema;
}

namespace schema {
Json Of(const char* type) { return Json{{"type", type}}; }
Json NumberArray(int n) { return Json{{"type", "array"}, {"items", Of("number")}, {"minItems", n}, {"maxItems", n}}; }
// Mirrors the two forms the Quat reader takes, four numbers or an object with "euler"; change them
// together.
Json Quat() {
  Json euler = {{"type", "object"},
                {"properties", {{"euler", NumberArray(3)}}},
                {"required", Json::array({"euler"})},
                {"additionalProperties", false}};
  return Json{{"anyOf", Json::array({NumberArray(4), euler})}};
}
Json Color() {
  Json rgb = {{"type", "array"}, {"items", Of("number")}, {"minItems", 3}, {"maxItems", 4}};
  Json hex = {{"type", "string"}, {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}};
  return Json{{"anyOf", Json::array({rgb, hex})}};
}
// The pattern asks for at least one character after the '#'. The "live" and "runtime" objects that
// writing can produce for clones are not part of these schemas.
Json Reference() { return Json{{"anyOf", Json::array({Json{{"type", "string"}, {"pattern", "^#."}}, Of("null")})}}; }
Json AssetPath() { return Json{{"type", Json::array({"string", "null"})}}; }
}  // namespace schema

// Widening 0.1f directly would give 0.10000000149011612. Printing the shortest float text, "0.1",
// and parsing that as a double gives a value that prints as 0.1. Infinities and NaN skip the text
// step.
double Archive::ShortFloat(float v) {
  if (!std::isfinite(v)) return static_cast<double>(v);
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof(buf), v);
  // to_chars writes no terminator, so the string is built from the end pointer it returns.
  return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

// An unknown key gives null, and the asset field being read then becomes null rather than failing.
std::shared_ptr<Asset> Archive::RuntimeAsset(uintptr_t key) {
  auto it = Runtime().find(key);
  return it == Runtime().end() ? nullptr : it->second;
}
void Archive::KeepRuntimeAsset(const std::shared_ptr<Asset>& a) { Runtime()[reinterpret_cast<uintptr_t>(a.get())] = a; }
// Drops the table's shares, so "runtime" values written earlier no longer resolve; call it only
// once they have been read back.
void Archive::ClearRuntimeAssets() { Runtime().clear(); }

}  // namespace engine
