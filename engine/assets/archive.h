// Fields of components: one declaration per class serves template loading, cloning and
// inspection.
//
//   void Rigidbody::Serialize(Archive& ar) {
//     Component::Serialize(ar);
//     ar.Field("mass", mass_);
//     ar.Field("isKinematic", isKinematic_);
//     ar.Field("connectedBody", connectedBody_);   // Ref<T>: "#id" reference in the document
//     ar.Field("material", material_);             // shared_ptr<Asset type>: resource path
//   }
//
// Supported field types: bool, integers, enums (as integers, or as strings with EnumField),
// float, double, std::string, Vec2/3/4, Quat ([x, y, z, w]; reading also accepts
// {"euler": [x, y, z]}), Color ([r, g, b, a] floats or "#RRGGBB[AA]"), Ref<T> (object or
// component reference "#id", null allowed), std::shared_ptr<A> for asset types (resource path,
// null allowed), std::vector of any of these, and structs with a `void Serialize(Archive&)`.
//
// Reading: a missing key leaves the field as it is (the class default). A wrong JSON type is an
// error naming the file, the JSON pointer and the expected type (ContentError). References are
// resolved after the whole document is built; an unknown "#id" is an error, null is allowed.
// Writing (clone / inspect): references to objects inside the tree being written become "#id"s
// the reader maps to the new copies; references outside it keep pointing at the same object.
//
// Unknown fields: reading records every field name asked for (Field, EnumField, Known), so the
// reader can warn about the keys nobody asked for (WarnUnknownFields: the file, the JSON pointer
// and the key) - a misspelt "mas" is never silently ignored. Nested structs warn by themselves.
// A Serialize that reads a key straight from node() says so with Known(name).
//
// Schema: an archive made by SchemaOf writes a default object and, beside it, a JSON Schema of
// every field from its C++ type (see SchemaOf and WithSchema), so the schema of the content
// comes from the same declarations that read it.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

// Bad content: the message names the file, the JSON pointer and what was expected.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws the ContentError every content reader gives: "file: /pointer: expected X, got <type>
// <value, cut short>".
[[noreturn]] void ThrowExpected(const std::string& file, const std::string& ptr, const std::string& expected,
                                const Json& got);

// Documents and records nest objects and arrays at most this deep (the shipped content stays
// under 20). Deeper ones are refused as soon as they are parsed: copying, printing and building
// them all recurse, and 20 000 levels would overflow the stack.
inline constexpr int kMaxJsonNesting = 256;
// True when `j` nests objects or arrays more than `limit` levels deep; walks without recursion.
bool NestsDeeperThan(const Json& j, int limit);
// Json::parse that stops with ContentError("<where>: nests ...") as soon as the text opens more
// than kMaxJsonNesting levels, before anything that deep is built (growing an object holding a
// deep value copies that value recursively). Other errors throw as Json::parse throws them.
Json ParseNestingLimited(const std::string& text, const std::string& where);

// Resolves references while reading / writing one document. Implemented by the template
// loader and the cloner.
class ReferenceTable {
 public:
  virtual ~ReferenceTable() = default;
  // Writing: the "#id" for an object inside the tree, or "" if outside (then LiveHandle is used).
  virtual std::string IdOf(const Object* o) = 0;
  // Reading: called after the tree is built; returns nullptr for an unknown id.
  virtual Object* Resolve(const std::string& id) = 0;
  // Clone of a reference outside the tree: the object itself.
  virtual Object* ResolveLive(int64_t instanceId) = 0;
  // Defers a fix-up until every object of the document exists.
  virtual void Defer(std::function<void()> fixup) = 0;
  // Loads an asset by resource path and type (for shared_ptr fields).
  virtual std::shared_ptr<Asset> LoadAsset(const std::string& path, const std::type_info& type) = 0;
};

class Archive;

template <class T>
concept ArchiveStruct = requires(T& t, Archive& a) {
  t.Serialize(a);
}
&&!std::is_base_of_v<Object, T>;

class Archive {
 public:
  enum class Mode { Read, Write };
  Archive(Mode mode, Json& node, std::string file, std::string pointer, ReferenceTable* refs);

  bool reading() const { return mode_ == Mode::Read; }
  bool writing() const { return mode_ == Mode::Write; }
  Json& node() { return node_; }
  const std::string& file() const { return file_; }
  const std::string& pointer() const { return pointer_; }
  ReferenceTable* refs() const { return refs_; }

  template <class T>
  void Field(const char* name, T& value) {
    if (reading()) {
      seen_.push_back(name);
      auto it = node_.find(name);
      if (it == node_.end()) return;
      Read(*it, value, Child(name));
    } else {
      Write(node_[name], value, Child(name));
      if (schema_) (*schema_)["properties"][name] = SchemaOf<T>();
    }
  }
  // A key read without Field (straight from node()), so it counts as known.
  void Known(const char* name) {
    if (reading()) seen_.push_back(name);
  }
  // Writing a schema: the schema of a key whose content form is not its C++ type's (a number
  // or an object, a list of layer names for a mask), made by `make` (a callable returning Json).
  // Does nothing otherwise, so reading a template never builds schemas it throws away.
  template <class MakeSchema>
  void FieldSchema(const char* name, MakeSchema make) {
    if (schema_) (*schema_)["properties"][name] = make();
  }
  // Keys of this archive's node that no field asked for, except `structural` (keys the caller
  // reads itself, such as "type" and "id"), each logged as a warning with file and pointer.
  void WarnUnknownFields(const std::vector<std::string>& structural = {}) const;

  // JSON Schema of a field type (see the header's decisions).
  template <class T>
  static Json SchemaOf();
  // The schema of a Serialize: writes a default-made object with an archive that also collects
  // the schema of each field; keys written without Field get the type of what was written.
  static Json SchemaOfFields(const std::function<void(Archive&)>& serialize);
  // Enum stored as one of `names` (index = value); integers are accepted on read too.
  template <class E>
  void EnumField(const char* name, E& value, const std::vector<const char*>& names) {
    int v = static_cast<int>(value);
    EnumFieldInt(name, v, names);
    value = static_cast<E>(v);
  }
  // Throws ContentError with file and pointer.
  [[noreturn]] void Fail(const std::string& pointer, const std::string& expected, const Json& got) const;
  std::string Child(const std::string& key) const;

  // Primitive readers / writers (public so custom fields can reuse them).
  void Read(const Json& j, bool& v, const std::string& ptr);
  void Read(const Json& j, float& v, const std::string& ptr);
  void Read(const Json& j, double& v, const std::string& ptr);
  void Read(const Json& j, std::string& v, const std::string& ptr);
  void Read(const Json& j, Vec2& v, const std::string& ptr);
  void Read(const Json& j, Vec3& v, const std::string& ptr);
  void Read(const Json& j, Vec4& v, const std::string& ptr);
  void Read(const Json& j, Quat& v, const std::string& ptr);
  void Read(const Json& j, Color& v, const std::string& ptr);
  void Read(const Json& j, int64_t& v, const std::string& ptr);
  // Narrower integers and enums take only values of their own range (an int field given 1e10
  // is an error, not a wrapped number).
  template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool> &&
           !std::is_same_v<I, int64_t>) void Read(const Json& j, I& v, const std::string& ptr) {
    v = static_cast<I>(ReadWithin<I>(j, static_cast<int64_t>(v), ptr));
  }
  template <class E>
  requires std::is_enum_v<E>
  void Read(const Json& j, E& v, const std::string& ptr) {
    v = static_cast<E>(ReadWithin<std::underlying_type_t<E>>(j, static_cast<int64_t>(v), ptr));
  }
  template <class T>
  void Read(const Json& j, Ref<T>& v, const std::string& ptr) {
    if (j.is_null()) {
      v.Reset();
      return;
    }
    Object* target = nullptr;
    if (j.is_string()) {
      std::string id = j.get<std::string>();
      if (id.empty() || id[0] != '#') Fail(ptr, "a reference \"#id\" or null", j);
      Ref<T>* slot = &v;
      std::string file = file_;
      refs_->Defer([slot, id, ptr, file, refs = refs_] {
        Object* o = refs->Resolve(id.substr(1));
        if (!o) throw ContentError(file + ": " + ptr + ": unknown reference \"" + id + "\"");
        T* t = CastRef<T>(o);
        if (!t) throw ContentError(file + ": " + ptr + ": \"" + id + "\" has no " + TypeNameOf<T>());
        slot->Reset(t);
      });
      return;
    }
    if (j.is_object() && j.contains("live")) {
      target = refs_->ResolveLive(j["live"].get<int64_t>());
      v.Reset(target ? CastRef<T>(target) : nullptr);
      return;
    }
    Fail(ptr, "a reference \"#id\" or null", j);
  }
  template <class A>
  requires std::is_base_of_v<Asset, A>
  void Read(const Json& j, std::shared_ptr<A>& v, const std::string& ptr) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    if (j.is_object() && j.contains("runtime")) {
      v = std::dynamic_pointer_cast<A>(RuntimeAsset(j["runtime"].get<uintptr_t>()));
      return;
    }
    if (!j.is_string()) Fail(ptr, "a resource path or null", j);
    auto a = refs_ ? refs_->LoadAsset(j.get<std::string>(), typeid(A)) : nullptr;
    v = std::dynamic_pointer_cast<A>(a);
  }
  template <class T>
  void Read(const Json& j, std::vector<T>& v, const std::string& ptr) {
    if (!j.is_array()) Fail(ptr, "an array", j);
    if constexpr (std::is_same_v<T, bool>) {
      v.assign(j.size(), false);
      for (size_t i = 0; i < j.size(); ++i) {
        bool b = false;
        Read(j[i], b, ptr + "/" + std::to_string(i));
        v[i] = b;
      }
    } else {
      // References defer writes into the elements, so size first and never reallocate after.
      v.clear();
      v.resize(j.size());
      for (size_t i = 0; i < j.size(); ++i) Read(j[i], v[i], ptr + "/" + std::to_string(i));
    }
  }
  template <ArchiveStruct S>
  void Read(const Json& j, S& s, const std::string& ptr) {
    if (!j.is_object()) Fail(ptr, "an object", j);
    Archive sub(Mode::Read, const_cast<Json&>(j), file_, ptr, refs_);
    s.Serialize(sub);
    sub.WarnUnknownFields();
  }

  void Write(Json& j, const bool& v, const std::string&) { j = v; }
  // Shortest text that reads back as the same float (0.1f is written "0.1", not 0.100000001).
  void Write(Json& j, const float& v, const std::string&) { j = ShortFloat(v); }
  static double ShortFloat(float v);
  void Write(Json& j, const double& v, const std::string&) { j = v; }
  void Write(Json& j, const std::string& v, const std::string&) { j = v; }
  void Write(Json& j, const Vec2& v, const std::string&) { j = Json::array({ShortFloat(v.x), ShortFloat(v.y)}); }
  void Write(Json& j, const Vec3& v, const std::string&) {
    j = Json::array({ShortFloat(v.x), ShortFloat(v.y), ShortFloat(v.z)});
  }
  void Write(Json& j, const Vec4& v, const std::string&) {
    j = Json::array({ShortFloat(v.x), ShortFloat(v.y), ShortFloat(v.z), ShortFloat(v.w)});
  }
  void Write(Json& j, const Quat& v, const std::string&) {
    j = Json::array({ShortFloat(v.x), ShortFloat(v.y), ShortFloat(v.z), ShortFloat(v.w)});
  }
  void Write(Json& j, const Color& v, const std::string&) {
    j = Json::array({ShortFloat(v.r), ShortFloat(v.g), ShortFloat(v.b), ShortFloat(v.a)});
  }
  template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) void Write(Json& j, const I& v, const std::string&) {
    j = static_cast<int64_t>(v);
  }
  template <class E>
  requires std::is_enum_v<E>
  void Write(Json& j, const E& v, const std::string&) { j = static_cast<int64_t>(v); }
  template <class T>
  void Write(Json& j, const Ref<T>& v, const std::string&) {
    T* p = v.get();
    if (!p) {
      j = nullptr;
      return;
    }
    const Object* o;
    if constexpr (std::is_base_of_v<Object, T>)
      o = p;
    else
      o = dynamic_cast<const Object*>(p);
    std::string id = refs_ ? refs_->IdOf(o) : "";
    if (!id.empty())
      j = "#" + id;
    else
      j = Json{{"live", o->GetInstanceID()}};
  }
  template <class A>
  requires std::is_base_of_v<Asset, A>
  void Write(Json& j, const std::shared_ptr<A>& v, const std::string&) {
    if (!v) {
      j = nullptr;
      return;
    }
    if (v->path().empty()) {
      KeepRuntimeAsset(v);
      j = Json{{"runtime", reinterpret_cast<uintptr_t>(v.get())}};
    } else
      j = v->path();
  }
  template <class T>
  void Write(Json& j, const std::vector<T>& v, const std::string& ptr) {
    j = Json::array();
    for (size_t i = 0; i < v.size(); ++i) {
      Json e;
      if constexpr (std::is_same_v<T, bool>) {
        bool b = v[i];
        Write(e, b, ptr);
      } else
        Write(e, v[i], ptr);
      j.push_back(std::move(e));
    }
  }
  template <ArchiveStruct S>
  void Write(Json& j, const S& s, const std::string& ptr) {
    j = Json::object();
    Archive sub(Mode::Write, j, file_, ptr, refs_);
    const_cast<S&>(s).Serialize(sub);
  }

  // Run-time assets (made by code, no path) survive a clone by pointer: the writer keeps them
  // alive in this table for the duration of the clone.
  static std::shared_ptr<Asset> RuntimeAsset(uintptr_t key);
  static void KeepRuntimeAsset(const std::shared_ptr<Asset>& a);
  static void ClearRuntimeAssets();

 private:
  [[noreturn]] void FailRange(const std::string& ptr, int64_t lo, int64_t hi, const Json& got) const;
  template <class I>
  int64_t ReadWithin(const Json& j, int64_t current, const std::string& ptr) {
    int64_t x = current;
    Read(j, x, ptr);
    // A 64-bit unsigned field reads up to int64 max, as far as the reader goes.
    constexpr int64_t lo = static_cast<int64_t>(std::numeric_limits<I>::min());
    constexpr int64_t hi = std::is_unsigned_v<I> && sizeof(I) >= sizeof(int64_t)
                               ? std::numeric_limits<int64_t>::max()
                               : static_cast<int64_t>(std::numeric_limits<I>::max());
    if (x < lo || x > hi) FailRange(ptr, lo, hi, j);
    return x;
  }
  void EnumFieldInt(const char* name, int& v, const std::vector<const char*>& names);
  template <class T>
  static T* CastRef(Object* o);
  template <class T>
  static std::string TypeNameOf() {
    return typeid(T).name();
  }

  Mode mode_;
  Json& node_;
  std::string file_;
  std::string pointer_;
  ReferenceTable* refs_;
  std::vector<std::string> seen_;  // reading: the field names asked for
  Json* schema_ = nullptr;         // writing a schema: {"properties": {...}}
};

namespace schema {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
concept AssetPointer = requires {
  typename T::element_type;
}
&&std::is_base_of_v<Asset, typename T::element_type>;

Json Of(const char* type);  // {"type": type}
Json NumberArray(int n);
Json Quat();
Json Color();
Json Reference();
Json AssetPath();
}  // namespace schema

template <class T>
Json Archive::SchemaOf() {
  if constexpr (std::is_same_v<T, bool>)
    return schema::Of("boolean");
  else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
    return schema::Of("integer");
  else if constexpr (std::is_floating_point_v<T>)
    return schema::Of("number");
  else if constexpr (std::is_same_v<T, std::string>)
    return schema::Of("string");
  else if constexpr (std::is_same_v<T, Vec2>)
    return schema::NumberArray(2);
  else if constexpr (std::is_same_v<T, Vec3>)
    return schema::NumberArray(3);
  else if constexpr (std::is_same_v<T, Vec4>)
    return schema::NumberArray(4);
  else if constexpr (std::is_same_v<T, Quat>)
    return schema::Quat();
  else if constexpr (std::is_same_v<T, Color>)
    return schema::Color();
  else if constexpr (schema::AssetPointer<T>)
    return schema::AssetPath();
  else if constexpr (schema::IsRef<T>::value)
    return schema::Reference();
  else if constexpr (schema::IsVector<T>::value)
    return Json{{"type", "array"}, {"items", SchemaOf<typename T::value_type>()}};
  else if constexpr (ArchiveStruct<T>)
    return SchemaOfFields([](Archive& ar) {
      T value{};
      value.Serialize(ar);
    });
  else
    return Json::object();  // a field type of its own Write: anything goes
}

// "#id" may name an object or a component: a component type is looked up on the object.
template <class T>
T* Archive::CastRef(Object* o) {
  if (auto* t = dynamic_cast<T*>(o)) return t;
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    if constexpr (std::is_base_of_v<Component, T> || !std::is_base_of_v<Object, T>) return go->GetComponent<T>();
  }
  if constexpr (std::is_same_v<T, GameObject>) {
    if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
  }
  return nullptr;
}

}  // namespace engine
