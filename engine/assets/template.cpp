/*
 * Builds object trees from JSON templates and writes live trees back to the same layout; cloning
 * is a write followed by a build. The Instantiate overloads lead to BuildFrom, where a Builder
 * creates objects depth first, fills them through Archive and collects ids. Deferred references
 * are settled once the document's ids are known, then the root gets its parent, and only then do
 * the components' OnAfterDeserialize calls and FinishBuild run. Nested templates recurse through
 * the same Builder with an id table of their own. TemplateSchema describes the layout from the
 * fields that Serialize declares.
 */
#include "engine/assets/template.h"

#include <fmt/format.h>

#include <limits>
#include <optional>
#include <unordered_map>

#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/core/json_text.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

// Defined outside this file. BuildFrom and SerializeTree both set it to SerializeTransform before
// they use any archive.
extern void (*g_transformSerialize)(Transform&, Archive&);

namespace {

// Serves both directions. The locals start with the current values, so when reading, a key that is
// absent keeps its value: an override with just "position" leaves rotation and scale alone. When
// writing, the transform itself is not touched.
void SerializeTransform(Transform& t, Archive& ar) {
  Vec3 p = t.localPosition(), s = t.localScale();
  Quat r = t.localRotation();
  ar.Field("position", p);
  ar.Field("rotation", r);
  ar.Field("scale", s);
  if (ar.reading()) {
    t.SetLocalPosition(p);
    t.SetLocalRotation(r);
    t.SetLocalScale(s);
  }
}

void InstallTransformFields() { g_transformSerialize = &SerializeTransform; }

// One id space per document (a nested template has its own).
class DocRefs final : public ReferenceTable {
 public:
  std::unordered_map<std::string, Object*> ids;
  std::vector<std::function<void()>> fixups;

  std::string IdOf(const Object*) override { return ""; }
  // An unknown id gives nullptr rather than an error.
  Object* Resolve(const std::string& id) override {
    auto it = ids.find(id);
    return it == ids.end() ? nullptr : it->second;
  }
  Object* ResolveLive(int64_t iid) override { return Object::FindByInstanceId(iid); }
  void Defer(std::function<void()> f) override { fixups.push_back(std::move(f)); }
  std::shared_ptr<Asset> LoadAsset(const std::string& path, const std::type_info& type) override {
    return Resources::Load(path, std::type_index(type));
  }
  // Call this only after the whole document is built: an object may refer to an id that appears
  // further down, which is not in `ids` until then.
  void RunFixups() {
    for (size_t i = 0; i < fixups.size(); ++i) fixups[i]();
    fixups.clear();
  }
};

// Keys the builder reads itself, beside the fields of the transform or the component.
const std::vector<std::string> kObjectKeys = {"id",       "name",      "active",     "tag",     "layer",
                                              "template", "overrides", "components", "children"};
const std::vector<std::string> kComponentKeys = {"type", "id", "enabled"};

// Objects nest at most this deep, nested templates included; building and cloning recurse once
// per level.
constexpr int kMaxObjectNesting = 256;

[[noreturn]] void FailTooDeep(const std::string& where) {
  throw ContentError(where + ": objects nest more than " + std::to_string(kMaxObjectNesting) + " levels deep");
}

// The value of `j` when it is an integer from lo to hi (a JSON integer may be any 64-bit one).
std::optional<int> IntWithin(const Json& j, int lo, int hi) {
  // Non-negative integers from the parser are stored unsigned. Comparing in 64 bits before
  // narrowing matters: 4294967296 would become 0 as an int and pass for a valid layer. Testing
  // against hi first also keeps the signed cast from overflowing.
  if (j.is_number_unsigned()) {
    uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(hi) || static_cast<int64_t>(u) < lo) return std::nullopt;
    return static_cast<int>(u);
  }
  // Floating-point numbers are refused, even whole ones such as 3.0.
  if (!j.is_number_integer()) return std::nullopt;
  int64_t i = j.get<int64_t>();
  if (i < lo || i > hi) return std::nullopt;
  return static_cast<int>(i);
}

class Builder {
 public:
  World& world;
  // Objects add their own components before those of their children. Transforms are not listed.
  std::vector<Component*> created;  // for OnAfterDeserialize, in build order
  int depth = 0;                    // nested templates
  int objectDepth = 0;              // nested objects, across templates

  explicit Builder(World& w) : world(w) {}

  [[noreturn]] static void Fail(const std::string& file, const std::string& ptr, const std::string& what,
                                const Json& got) {
    std::string d = JsonText(got);
    // Long values are cut to 37 bytes plus "...", 40 in all, so a wrong subtree does not flood the
    // message.
    if (d.size() > 40) d = d.substr(0, 37) + "...";
    throw ContentError(file + ": " + (ptr.empty() ? "/" : ptr) + ": expected " + what + ", got " + got.type_name() +
                       " " + d);
  }

  // Ids are optional, but must be unique within one DocRefs. Objects and components share that
  // space, so an object and a component in the same document cannot both be "a".
  void RegisterId(DocRefs& refs, const Json& node, const std::string& file, const std::string& ptr, Object* o) {
    auto it = node.find("id");
    if (it == node.end()) return;
    if (!it->is_string() || it->get<std::string>().empty()) Fail(file, ptr + "/id", "a non-empty string", *it);
    std::string id = it->get<std::string>();
    if (!refs.ids.emplace(id, o).second) throw ContentError(file + ": " + ptr + "/id: duplicate id \"" + id + "\"");
  }

  // Sets only the keys that are present. That lets it fill a new object, adjust the root of a
  // nested instance and apply the object fields of an override, each time leaving unnamed values
  // as they were.
  void ApplyObjectKeys(GameObject* g, Json& node, const std::string& file, const std::string& ptr, DocRefs& refs) {
    if (auto it = node.find("name"); it != node.end()) {
      if (!it->is_string()) Fail(file, ptr + "/name", "a string", *it);
      g->SetName(it->get<std::string>());
    }
    if (auto it = node.find("active"); it != node.end()) {
      if (!it->is_boolean()) Fail(file, ptr + "/active", "a boolean", *it);
      g->SetActive(it->get<bool>());
    }
    if (auto it = node.find("tag"); it != node.end()) {
      if (!it->is_string()) Fail(file, ptr + "/tag", "a string", *it);
      g->SetTag(it->get<std::string>());
    }
    if (auto it = node.find("layer"); it != node.end()) {
      std::optional<int> l =
          it->is_string() ? std::optional<int>(Layers::NameToLayer(it->get<std::string>())) : IntWithin(*it, 0, 31);
      // Names and numbers meet the same range check here: a number outside 0-31 arrives as
      // nullopt, while a name's result still has to be tested.
      if (!l || *l < 0 || *l >= Layers::kCount) Fail(file, ptr + "/layer", "a layer name or 0-31", *it);
      g->SetLayer(*l);
    }
    // The transform's fields sit directly in the object node, next to "name" and "tag". The
    // builder's own keys are passed along so that they are not reported as unknown.
    Archive ar(Archive::Mode::Read, node, file, ptr, &refs);
    SerializeTransform(*g->transform(), ar);
    ar.WarnUnknownFields(kObjectKeys);
  }

  void ReadComponent(Component* c, Json& cj, const std::string& file, const std::string& ptr, DocRefs& refs) {
    if (auto it = cj.find("enabled"); it != cj.end()) {
      if (!it->is_boolean()) Fail(file, ptr + "/enabled", "a boolean", *it);
      c->SetEnabled(it->get<bool>());
    }
    Archive ar(Archive::Mode::Read, cj, file, ptr, &refs);
    c->Serialize(ar);
    ar.WarnUnknownFields(kComponentKeys);
  }

  // Wraps BuildObject to count the nesting. The test comes before the increment, so 256 levels
  // pass and the 257th fails. An instance node and the root of its template take a level each,
  // because BuildInstance calls Build again.
  GameObject* Build(Json& node, const std::string& file, const std::string& ptr, Transform* parent, DocRefs& refs) {
    if (!node.is_object()) Fail(file, ptr, "an object", node);
    if (objectDepth >= kMaxObjectNesting) FailTooDeep(file + ": " + (ptr.empty() ? "/" : ptr));
    ++objectDepth;
    GameObject* g = BuildObject(node, file, ptr, parent, refs);
    // An exception skips this decrement, but BuildFrom abandons the whole Builder in that case.
    --objectDepth;
    return g;
  }

  GameObject* BuildObject(Json& node, const std::string& file, const std::string& ptr, Transform* parent,
                          DocRefs& refs) {
    // An instance takes its tree from the named template; its own node contributes object keys and
    // "overrides".
    if (auto it = node.find("template"); it != node.end()) return BuildInstance(node, *it, file, ptr, parent, refs);

    // "GameObject" remains the name when the node gives none.
    GameObject* g = world.CreateObject("GameObject", parent, false);
    RegisterId(refs, node, file, ptr, g);
    ApplyObjectKeys(g, node, file, ptr, refs);
    if (auto it = node.find("components"); it != node.end()) {
      if (!it->is_array()) Fail(file, ptr + "/components", "an array", *it);
      for (size_t i = 0; i < it->size(); ++i) {
        Json& cj = (*it)[i];
        std::string cp = ptr + "/components/" + std::to_string(i);
        if (!cj.is_object()) Fail(file, cp, "a component object", cj);
        auto t = cj.find("type");
        if (t == cj.end() || !t->is_string())
          Fail(file, cp + "/type", "a component type name", t == cj.end() ? Json() : *t);
        std::string type = t->get<std::string>();
        // The object already has its Transform, so the entry is read into that one instead of
        // creating a component. It is read after the object's own keys, so its position, rotation
        // and scale win when both are given.
        if (type == "Transform") {
          Archive ar(Archive::Mode::Read, cj, file, cp, &refs);
          SerializeTransform(*g->transform(), ar);
          ar.WarnUnknownFields(kComponentKeys);
          RegisterId(refs, cj, file, cp, g->transform());
          continue;
        }
        auto comp = ComponentRegistry::Create(type);
        if (!comp) throw ContentError(fmt::format("{}: {}/type: unknown component \"{}\"", file, cp, type));
        // Attached before its fields are read, so Serialize can already look at the owning object.
        Component* c = g->AttachComponent(std::move(comp));
        RegisterId(refs, cj, file, cp, c);
        ReadComponent(c, cj, file, cp, refs);
        created.push_back(c);
      }
    }
    if (auto it = node.find("children"); it != node.end()) {
      if (!it->is_array()) Fail(file, ptr + "/children", "an array", *it);
      for (size_t i = 0; i < it->size(); ++i)
        Build((*it)[i], file, ptr + "/children/" + std::to_string(i), g->transform(), refs);
    }
    return g;
  }

  GameObject* BuildInstance(Json& node, const Json& tpath, const std::string& file, const std::string& ptr,
                            Transform* parent, DocRefs& refs) {
    if (!tpath.is_string()) Fail(file, ptr + "/template", "a template resource path", tpath);
    // The outermost document is not counted: 32 nested templates pass and the 33rd throws. A
    // template that contains itself ends here, or at the object nesting limit if that is reached
    // first.
    if (++depth > 32) throw ContentError(file + ": " + ptr + "/template: templates nest more than 32 deep (a cycle?)");
    std::string path = tpath.get<std::string>();
    // Comes from the Resources cache while it is held there, so repeated instances in a level
    // share one parsed document.
    auto t = Resources::Load<Template>(path);
    if (!t) throw ContentError(file + ": " + ptr + "/template: template \"" + path + "\" not found or invalid");
    // A separate table lets two instances of one template use the same ids without clashing. It is
    // gone after this call, so the outer document cannot name objects inside the template by id.
    DocRefs inner;
    GameObject* g = Build(t->doc, t->file, "", parent, inner);
    // The template's own references settle before the overrides are applied. References in
    // overrides go to the outer table and settle later, with the outer document.
    inner.RunFixups();
    --depth;
    // The instance's id belongs to the outer document and names the template's root object.
    RegisterId(refs, node, file, ptr, g);
    ApplyObjectKeys(g, node, file, ptr, refs);
    if (auto it = node.find("overrides"); it != node.end()) {
      // Overrides apply in array order, so the later of two that set the same field wins.
      if (!it->is_array()) Fail(file, ptr + "/overrides", "an array", *it);
      for (size_t i = 0; i < it->size(); ++i)
        ApplyOverride(g, (*it)[i], file, ptr + "/overrides/" + std::to_string(i), refs);
    }
    return g;
  }

  // Changes one object of a finished instance. "path" picks a child, or the root when absent or
  // empty. With "component", the fields go to that component; without it, they are object keys
  // such as "name" or "layer".
  void ApplyOverride(GameObject* root, Json& o, const std::string& file, const std::string& ptr, DocRefs& refs) {
    if (!o.is_object()) Fail(file, ptr, "an override object", o);
    std::string path;
    if (auto it = o.find("path"); it != o.end()) {
      if (!it->is_string()) Fail(file, ptr + "/path", "a child path string", *it);
      path = it->get<std::string>();
    }
    Transform* t = path.empty() ? root->transform() : root->transform()->Find(path);
    if (!t) throw ContentError(file + ": " + ptr + "/path: no child \"" + path + "\" in the template");
    GameObject* g = t->gameObject();
    if (auto it = o.find("component"); it != o.end()) {
      if (!it->is_string()) Fail(file, ptr + "/component", "a component type name", *it);
      std::string type = it->get<std::string>();
      int index = 0;
      if (auto ix = o.find("index"); ix != o.end()) {
        std::optional<int> i = IntWithin(*ix, 0, std::numeric_limits<int>::max());
        if (!i) Fail(file, ptr + "/index", "an integer from 0", *ix);
        index = *i;
      }
      Component* target = nullptr;
      int seen = 0;
      for (auto& c : g->components()) {
        std::string n = dynamic_cast<Transform*>(c.get()) ? "Transform" : ComponentRegistry::NameOf(*c);
        // `seen` rises only on a matching name, because && stops early. With components Transform,
        // A, B, B and a request for B at index 1, the first B compares 0 with 1 and the second
        // compares 1 with 1 and is taken. NameOf returns the first name registered for a type, so
        // an override has to use that one.
        if (n == type && seen++ == index) {
          target = c.get();
          break;
        }
      }
      if (!target)
        throw ContentError(file + ": " + ptr + "/component: \"" + path + "\" has no " + type + " #" +
                           std::to_string(index));
      auto f = o.find("fields");
      if (f != o.end()) {
        if (!f->is_object()) Fail(file, ptr + "/fields", "an object of fields", *f);
        if (auto* tr = dynamic_cast<Transform*>(target)) {
          Archive ar(Archive::Mode::Read, *f, file, ptr + "/fields", &refs);
          SerializeTransform(*tr, ar);
          // No builder keys are allowed for here, so "type" or "id" among a Transform's override
          // fields counts as unknown.
          ar.WarnUnknownFields();
        } else {
          // Going through ReadComponent lets override fields set "enabled" as well.
          ReadComponent(target, *f, file, ptr + "/fields", refs);
        }
      }
    } else if (auto f = o.find("fields"); f != o.end()) {
      ApplyObjectKeys(g, *f, file, ptr + "/fields", refs);
    }
    // Applied last, so it wins over an "active" inside "fields".
    if (auto it = o.find("active"); it != o.end()) {
      if (!it->is_boolean()) Fail(file, ptr + "/active", "a boolean", *it);
      g->SetActive(it->get<bool>());
    }
  }

  // Runs after references are settled and the root has its parent, so callbacks see the completed
  // tree. The alive test skips components that an earlier callback destroyed. A callback may
  // instantiate more objects: that build has its own Builder and does not change this list.
  void Finish(GameObject* root) {
    for (Component* c : created)
      if (c->IsAlive()) c->OnAfterDeserialize();
    world.FinishBuild(root);
  }
};

World& CurrentWorld() {
  World* w = World::Current();
  // This is a logic_error, not a ContentError. The Instantiate overloads log it like other
  // failures, while callers of InstantiateOrThrow must expect both.
  if (!w) throw std::logic_error("Instantiate: no current world");
  return *w;
}

GameObject* BuildFrom(Json& doc, const std::string& file, Transform* parent) {
  InstallTransformFields();
  World& w = CurrentWorld();
  Builder b(w);
  DocRefs refs;
  GameObject* root = nullptr;
  try {
    // Build under no parent first so a failure never leaves half a tree in the scene.
    root = b.Build(doc, file, "", nullptr, refs);
    refs.RunFixups();
  } catch (...) {
    // A set root means Build returned and a fixup failed, so the whole tree is there to destroy.
    if (root)
      w.DestroyImmediate(root);
    else {
      // The root itself failed mid-build: its partial object is the newest unbuilt root.
      auto roots = w.roots();
      for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        if (!(*it)->built()) {
          w.DestroyImmediate(*it);
          break;
        }
    }
    throw;
  }
  // Set before Finish, so that OnAfterDeserialize already finds the object in its final place in
  // the hierarchy.
  if (parent) root->transform()->SetParent(parent, false);
  b.Finish(root);
  return root;
}

}  // namespace

// Lets the caller have the reason for a failure as an exception; the Instantiate overloads log it
// and return nullptr.
GameObject* InstantiateOrThrow(const std::shared_ptr<Template>& t, Transform* parent) {
  if (!t) throw ContentError("Instantiate: template is null");
  // Templates made at run time may have no file, so messages fall back to the resource path.
  const std::string file = t->file.empty() ? t->path() : t->file;
  // A document made in memory has not met the file reader's limit; copying it recurses.
  if (NestsDeeperThan(t->doc, kMaxJsonNesting))
    throw ContentError(file + ": nests objects and arrays more than " + std::to_string(kMaxJsonNesting) +
                       " levels deep");
  // Built in place, as nested instances are: the builder only reads the document (its archives
  // look keys up with find), and copying a level's document was a sixth of a level load.
  return BuildFrom(t->doc, file, parent);
}

GameObject* Instantiate(const std::shared_ptr<Template>& t, Transform* parent) {
  try {
    return InstantiateOrThrow(t, parent);
  } catch (const std::exception& e) {
    Log::Error(e.what());
    return nullptr;
  }
}

GameObject* Instantiate(const std::shared_ptr<Template>& t, const Vec3& position, const Quat& rotation,
                        Transform* parent) {
  GameObject* g = Instantiate(t, parent);
  // The pose is set after the build is finished, so OnAfterDeserialize still sees the template's
  // own position and rotation. The scale stays as the template gave it.
  if (g) g->transform()->SetPositionAndRotation(position, rotation);
  return g;
}

GameObject* InstantiatePath(const std::string& path, Transform* parent) {
  auto t = Resources::Load<Template>(path);
  if (!t) {
    Log::Error("Instantiate: template \"" + path + "\" not found");
    return nullptr;
  }
  return Instantiate(t, parent);
}

namespace {
class WriteRefs final : public ReferenceTable {
 public:
  // Filled by AssignIds before anything is written, so a component can refer to an object that is
  // written after it.
  std::unordered_map<const Object*, std::string> ids;
  std::string IdOf(const Object* o) override {
    auto it = ids.find(o);
    // An object outside the written tree has no id and gives "".
    return it == ids.end() ? "" : it->second;
  }
  Object* Resolve(const std::string&) override { return nullptr; }
  Object* ResolveLive(int64_t) override { return nullptr; }
  // Nothing needs to wait when writing, since the ids are complete beforehand.
  void Defer(std::function<void()> f) override { f(); }
  std::shared_ptr<Asset> LoadAsset(const std::string& path, const std::type_info& type) override {
    return Resources::Load(path, std::type_index(type));
  }
};

// One counter numbers objects and components alike: a root with two components and then a child
// gives o0, c1, c2, o3. Depth starts at 1, so 256 levels pass, the same limit as in Build. This
// check also bounds the recursion of WriteObject, which runs afterwards on the same tree.
void AssignIds(const GameObject* g, WriteRefs& refs, int& n, int depth = 1) {
  if (depth > kMaxObjectNesting) FailTooDeep("Instantiate: clone of '" + g->name() + "'");
  refs.ids[g] = "o" + std::to_string(n++);
  for (auto& c : g->components()) refs.ids[c.get()] = "c" + std::to_string(n++);
  for (Transform* t : g->transform()->children()) AssignIds(t->gameObject(), refs, n, depth + 1);
}

// Writes the layout that Builder reads, except that nested instances come out as plain objects
// with their full contents and no "template" key. Components and children pending destruction are
// left out, although they were given ids.
Json WriteObject(const GameObject* g, WriteRefs& refs) {
  Json j = Json::object();
  j["name"] = g->name();
  j["id"] = refs.ids[g];
  j["active"] = g->activeSelf();
  j["tag"] = g->tag();
  j["layer"] = g->layer();
  {
    Archive ar(Archive::Mode::Write, j, "", "", &refs);
    SerializeTransform(*g->transform(), ar);
  }
  Json comps = Json::array();
  for (auto& c : g->components()) {
    if (c->pendingDestroy()) continue;
    // The transform's fields are already in the object node.
    if (dynamic_cast<Transform*>(c.get())) continue;
    std::string type = ComponentRegistry::NameOf(*c);
    const Component& component = *c;
    // An unregistered type stops the clone, because Builder could not create it again and the copy
    // would lack a component.
    if (type.empty())
      throw ContentError(std::string("Instantiate: component ") + typeid(component).name() + " on '" + g->name() +
                         "' is not registered and cannot be cloned");
    Json cj = Json::object();
    cj["type"] = type;
    cj["id"] = refs.ids[c.get()];
    cj["enabled"] = c->enabled();
    Archive ar(Archive::Mode::Write, cj, "", "", &refs);
    c->Serialize(ar);
    comps.push_back(std::move(cj));
  }
  j["components"] = std::move(comps);
  Json kids = Json::array();
  for (Transform* t : g->transform()->children())
    if (!t->gameObject()->pendingDestroy()) kids.push_back(WriteObject(t->gameObject(), refs));
  j["children"] = std::move(kids);
  return j;
}
}  // namespace

// Needs two passes over the tree, ids first and contents second. Numbering restarts at 0 on each
// call, so ids mean something only within one returned document.
Json SerializeTree(const GameObject* root) {
  InstallTransformFields();
  WriteRefs refs;
  int n = 0;
  AssignIds(root, refs, n);
  return WriteObject(root, refs);
}

// The copy goes under `parent`, not next to the original; null makes it a root.
GameObject* Instantiate(const GameObject* original, Transform* parent) {
  if (!original || !original->IsAlive()) {
    Log::Error("Instantiate: the original object is null or destroyed");
    return nullptr;
  }
  try {
    Json doc = SerializeTree(original);
    return BuildFrom(doc, "clone of '" + original->name() + "'", parent);
  } catch (const std::exception& e) {
    Log::Error(e.what());
    return nullptr;
  }
}

// ---------------------------------------------------------------- schema

namespace {

// "components/Foo" becomes "#/definitions/components/Foo", so the argument may reach into a nested
// definition.
Json DefRef(const std::string& pointer) { return Json{{"$ref", "#/definitions/" + pointer}}; }

// The fields of one registered component, read from a live one on a scratch object (a
// Serialize may look at its object while writing).
Json ComponentFields(World& world, const std::string& type) {
  GameObject* g = world.CreateObject("Schema", nullptr, false);
  // `type` has to be a registered name, as Create returns nullptr for others; TemplateSchema takes
  // its names from the registry.
  Component* c = g->AttachComponent(ComponentRegistry::Create(type));
  Json s = Archive::SchemaOfFields([c](Archive& ar) { c->Serialize(ar); });
  world.DestroyImmediate(g);
  return s;
}

// Repeats the field names of SerializeTransform, so a field added there has to be added here too.
Json TransformFields() {
  return Archive::SchemaOfFields([](Archive& ar) {
    Vec3 p{0}, sc{1};
    Quat r{1, 0, 0, 0};
    ar.Field("position", p);
    ar.Field("rotation", r);
    ar.Field("scale", sc);
  });
}

// Lists the same keys as kObjectKeys plus the transform's fields, and the two have to change
// together. The schema is stricter than the builder: it rejects an unknown key, where the builder
// only warns.
Json ObjectSchema(const Json& transform) {
  Json p = transform["properties"];
  p["id"] = Json{{"type", "string"}, {"minLength", 1}};
  p["name"] = Json{{"type", "string"}};
  p["active"] = Json{{"type", "boolean"}};
  p["tag"] = Json{{"type", "string"}};
  p["layer"] = Json{{"type", Json::array({"string", "integer"})}};
  p["template"] = Json{{"type", "string"}};
  p["components"] = Json{{"type", "array"}, {"items", DefRef("component")}};
  p["children"] = Json{{"type", "array"}, {"items", DefRef("object")}};
  p["overrides"] = Json{{"type", "array"}, {"items", DefRef("override")}};
  return Json{{"type", "object"}, {"properties", p}, {"additionalProperties", false}};
}

}  // namespace

// Covers only components registered before the call. The local World hosts the scratch objects
// that ComponentFields needs.
Json TemplateSchema() {
  World world;
  Json transform = TransformFields();
  Json byType = Json::object();
  // Added by hand because Transform is built into objects and RegisterAssetComponents does not
  // register it.
  byType["Transform"] = transform;
  for (const std::string& type : ComponentRegistry::Names()) byType[type] = ComponentFields(world, type);

  Json names = Json::array();
  Json componentCases = Json::array(), overrideCases = Json::array();
  for (auto& [type, fields] : byType.items()) {
    names.push_back(type);
    // Adds the keys of kComponentKeys to the component's own fields and stores the result back
    // under the same name, so the definitions written at the end include them.
    Json whole = fields;
    whole["properties"]["type"] = Json{{"const", type}};
    whole["properties"]["id"] = Json{{"type", "string"}, {"minLength", 1}};
    whole["properties"]["enabled"] = Json{{"type", "boolean"}};
    fields = whole;
    Json isType = {{"properties", {{"type", {{"const", type}}}}}};
    // A case whose "if" does not match imposes nothing, so a component is held only to the
    // definition of its own type.
    componentCases.push_back(Json{{"if", isType}, {"then", DefRef("components/" + type)}});
    // "required" is needed here: "properties" alone also holds when "component" is absent, and an
    // override without one would then match the case of every type.
    Json namesType = {{"properties", {{"component", {{"const", type}}}}}, {"required", Json::array({"component"})}};
    Json fieldsOf = {{"properties", {{"fields", DefRef("components/" + type)}}}};
    overrideCases.push_back(Json{{"if", namesType}, {"then", fieldsOf}});
  }
  Json component = {{"type", "object"},
                    {"required", Json::array({"type"})},
                    {"properties", {{"type", {{"enum", names}}}}},
                    {"allOf", componentCases}};
  Json objectFields = ObjectSchema(transform);
  Json override = {{"type", "object"},
                   {"properties",
                    {{"path", {{"type", "string"}}},
                     {"component", {{"enum", names}}},
                     {"index", {{"type", "integer"}, {"minimum", 0}}},
                     {"fields", {{"type", "object"}}},
                     {"active", {{"type", "boolean"}}}}},
                   {"additionalProperties", false},
                   {"allOf", overrideCases}};
  // Object keys in an override without a component: the object's own keys.
  Json objectKeys = objectFields;
  override["allOf"].push_back(Json{{"if", {{"not", {{"required", Json::array({"component"})}}}}},
                                   {"then", {{"properties", {{"fields", objectKeys}}}}}});
  // Draft-07 ignores keywords that stand beside a "$ref", so the reference to the root object is
  // wrapped in "allOf" to keep "definitions" in effect.
  return Json{{"$schema", "http://json-schema.org/draft-07/schema#"},
              {"title", "gumlab template"},
              {"allOf", Json::array({DefRef("object")})},
              {"definitions",
               {{"object", objectFields}, {"component", component}, {"override", override}, {"components", byType}}}};
}

}  // namespace engine
