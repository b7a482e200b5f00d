#include "engine/assets/template.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <thread>

#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

using namespace engine;

namespace {
struct Range {
  float lo = 0, hi = 1;
  void Serialize(Archive& ar) {
    ar.Field("lo", lo);
    ar.Field("hi", hi);
  }
};

struct Probe : Behaviour {
  float mass = 1;
  Range range;
  std::string label;
  std::vector<Vec3> points;
  Ref<GameObject> target;
  Ref<Probe> other;
  std::shared_ptr<TextAsset> note;
  int awakeSawTarget = -1;
  void Serialize(Archive& ar) override {
    Behaviour::Serialize(ar);
    ar.Field("mass", mass);
    ar.Field("label", label);
    ar.Field("points", points);
    ar.Field("target", target);
    ar.Field("other", other);
    ar.Field("note", note);
    ar.Field("range", range);
  }
  void Awake() override { awakeSawTarget = target ? 1 : 0; }
};

struct Templates : ::testing::Test {
  World world;
  void SetUp() override {
    Time::Reset();
    Paths::SetContent(std::string(GUMLAB_TEST_DATA) + "/content");
    Resources::ClearCache();
    Resources::RegisterCoreLoaders();
    ComponentRegistry::Register<Probe>("Probe");
  }
  std::string ErrorOf(const char* path) {
    auto t = Resources::Load<Template>(path);
    if (!t) return "load failed";
    try {
      InstantiateOrThrow(t);
    } catch (const ContentError& e) {
      return e.what();
    }
    return "";
  }
};
}  // namespace

TEST_F(Templates, NestedInstancesOverridesAndReferences) {
  GameObject* shelf = InstantiatePath("Fixtures/Shelf");
  ASSERT_NE(shelf, nullptr);
  EXPECT_EQ(shelf->tag(), "Prop");
  auto* sp = shelf->GetComponent<Probe>();
  ASSERT_EQ(sp->points.size(), 2u);
  ASSERT_TRUE(sp->note);
  EXPECT_EQ(sp->note->text, "a note\n");
  Transform* left = shelf->transform()->Find("LeftCrate");
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(sp->target.get(), left->gameObject()) << "an instance id lives in the outer document";
  EXPECT_EQ(sp->awakeSawTarget, 1) << "references are resolved before Awake";
  auto* leftProbe = left->gameObject()->GetComponent<Probe>();
  EXPECT_EQ(leftProbe->target.get(), shelf) << "override with an outer reference";
  EXPECT_EQ(leftProbe->other.get(), leftProbe) << "inner reference stays inside its own copy";
  EXPECT_FLOAT_EQ(left->Find("Lid")->gameObject()->GetComponent<Probe>()->mass, 7.5f);
  Transform* right = shelf->transform()->Find("RightCrate");
  EXPECT_FALSE(right->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(right->Find("Lid")->gameObject()->GetComponent<Probe>()->mass, 0.5f);
  EXPECT_EQ(right->Find("Lid")->gameObject()->GetComponent<Probe>()->target.get(), right->Find("Lid")->gameObject());
  // Local placement is the template's; the root's world placement follows it.
  Vec3 lp = left->position();
  EXPECT_NEAR(lp.x, 1, 1e-4);
  EXPECT_NEAR(lp.z, 4, 1e-4) << "yaw 90 turns the crate's -X offset into +Z";
}

TEST_F(Templates, UnderAParentKeepsLocalPlacement) {
  auto* holder = world.CreateObject("holder");
  holder->transform()->SetPosition({10, 0, 0});
  GameObject* shelf = Instantiate(Resources::Load<Template>("Fixtures/Shelf"), holder->transform());
  ASSERT_NE(shelf, nullptr);
  EXPECT_EQ(shelf->transform()->parent(), holder->transform());
  EXPECT_NEAR(shelf->transform()->localPosition().x, 1, 1e-5);
  EXPECT_NEAR(shelf->transform()->position().x, 11, 1e-5);
}

TEST_F(Templates, CloneRemapsInnerReferencesAndKeepsOuterOnes) {
  auto* outside = world.CreateObject("outside");
  GameObject* shelf = InstantiatePath("Fixtures/Shelf");
  auto* sp = shelf->GetComponent<Probe>();
  sp->other.Reset(outside->AddComponent<Probe>());
  sp->mass = 3.25f;
  GameObject* copy = Instantiate(shelf);
  ASSERT_NE(copy, nullptr);
  auto* cp = copy->GetComponent<Probe>();
  EXPECT_FLOAT_EQ(cp->mass, 3.25f);
  EXPECT_EQ(cp->target.get(), copy->transform()->Find("LeftCrate")->gameObject());
  EXPECT_EQ(cp->other.get(), outside->GetComponent<Probe>());
  EXPECT_EQ(cp->note, sp->note) << "assets are shared, not copied";
  EXPECT_FALSE(copy->transform()->Find("RightCrate")->gameObject()->activeSelf());
}

TEST_F(Templates, ContentErrorsNameFilePointerAndExpectation) {
  struct Case {
    const char* path;
    std::vector<std::string> parts;
  };
  for (const Case& c : {
           Case{"Fixtures/BadType", {"BadType.json", "/children/0/components/0/mass", "expected a number", "string"}},
           Case{"Fixtures/BadComponent",
                {"BadComponent.json", "/components/1/type", "unknown component \"Teleporter\""}},
           Case{"Fixtures/BadRef", {"BadRef.json", "/components/0/target", "#nowhere"}},
       }) {
    size_t roots = world.roots().size();
    std::string err = ErrorOf(c.path);
    for (auto& p : c.parts) EXPECT_NE(err.find(p), std::string::npos) << c.path << ": " << err;
    EXPECT_EQ(world.roots().size(), roots) << "a failed build leaves nothing behind";
  }
  int64_t errors = Log::count(LogKind::Error);
  EXPECT_EQ(Resources::Load<Template>("Fixtures/BadSyntax"), nullptr);
  EXPECT_EQ(Log::count(LogKind::Error), errors + 1);
  EXPECT_NE(Log::first(LogKind::Error).size(), 0u);
  // Good syntax holding a number beyond a double fails in the parser's other exception type.
  EXPECT_EQ(Resources::Load<Template>("Fixtures/HugeNumber"), nullptr);
  ASSERT_EQ(Log::count(LogKind::Error), errors + 2);
  bool named = false;
  for (const auto& m : Log::first(LogKind::Error)) named |= m.find("HugeNumber.json") != std::string::npos;
  EXPECT_TRUE(named) << "the error names the file";
  EXPECT_EQ(InstantiatePath("Fixtures/DoesNotExist"), nullptr);
  EXPECT_EQ(Resources::Load<TextAsset>("../secrets"), nullptr) << "paths never leave content/";
}

namespace {
// `depth` objects, each the only child of the one before.
Json NestedObjects(int depth) {
  Json doc = {{"name", "leaf"}};
  for (int i = 1; i < depth; ++i) doc = Json{{"name", "n"}, {"children", Json::array({std::move(doc)})}};
  return doc;
}
// `depth` arrays, each holding the next, as text (building it as a Json would recurse).
std::string NestedArrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }
}  // namespace

// Content nested far deeper than any the game ships is an error naming the file, read from disk
// or built in memory, never a stack overflow.
TEST_F(Templates, NestingBeyondTheLimitIsAContentError) {
  for (int depth : {20000, 200000}) {
    // A key after the deep value: growing the object would copy that value recursively.
    std::string text = R"({"children":)" + NestedArrays(depth) + R"(,"name":"deep","tag":"t"})";
    try {
      ParseJsonFile("Deep.json", text);
      ADD_FAILURE() << depth << " levels parsed";
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find("Deep.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("levels deep"), std::string::npos) << e.what();
    }
  }
  EXPECT_NO_THROW(ParseJsonFile("Shallow.json", NestedArrays(200)));
  auto unread = std::make_shared<Template>();  // made in memory, never through the file reader
  unread->file = "Unread.json";
  unread->doc = Json::parse(R"({"name":"deep","children":)" + NestedArrays(20000) + "}");
  try {
    InstantiateOrThrow(unread);
    ADD_FAILURE() << "a document 20000 levels deep was built";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("Unread.json"), std::string::npos) << e.what();
  }

  auto deep = std::make_shared<Template>();
  deep->file = "Built.json";
  deep->doc = NestedObjects(300);
  size_t roots = world.roots().size();
  try {
    InstantiateOrThrow(deep);
    ADD_FAILURE() << "300 nested objects were built";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("Built.json: nests"), std::string::npos) << e.what();
  }
  EXPECT_EQ(world.roots().size(), roots);
  // Three templates of 100 levels each, every one instancing the next at its bottom: each file
  // is shallow enough, the objects they make together are not.
  std::string chain = ErrorOf("Fixtures/DeepChain0");
  EXPECT_NE(chain.find("objects nest more than 256 levels deep"), std::string::npos) << chain;
  EXPECT_NE(chain.find("DeepChain2.json"), std::string::npos) << chain;
  EXPECT_EQ(world.roots().size(), roots);
  auto fits = std::make_shared<Template>();
  fits->file = "Fits.json";
  fits->doc = NestedObjects(100);
  GameObject* built = InstantiateOrThrow(fits);
  ASSERT_NE(built, nullptr);

  // A clone of a tree too deep to build again is refused with an error, not copied.
  GameObject* top = world.CreateObject("chain");
  GameObject* link = top;
  for (int i = 0; i < 300; ++i) link = world.CreateObject("link", link->transform());
  int64_t errors = Log::count(LogKind::Error);
  EXPECT_EQ(Instantiate(top), nullptr);
  EXPECT_EQ(Log::count(LogKind::Error), errors + 1);
  EXPECT_NE(Instantiate(built), nullptr) << "a tree within the limit clones";
}

// A misspelt key is ignored as before (the class default stays) but never silently: one warning
// per key, naming the file and the JSON pointer, in objects, components, nested structs and
// override fields alike; a clean template warns about nothing.
TEST_F(Templates, UnknownFieldsWarnWithFileAndPointer) {
  Log::ResetCounters();
  ASSERT_NE(InstantiatePath("Fixtures/Shelf"), nullptr);
  EXPECT_EQ(Log::count(LogKind::Warning), 0)
      << (Log::first(LogKind::Warning).empty() ? "" : Log::first(LogKind::Warning)[0]);

  GameObject* g = InstantiatePath("Fixtures/Misspelt");
  ASSERT_NE(g, nullptr);
  auto* probe = g->GetComponent<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->mass, 1.f) << "\"mas\" is not mass";
  EXPECT_EQ(probe->label, "kept");
  EXPECT_EQ(probe->range.lo, 0.5f);
  EXPECT_EQ(probe->range.hi, 1.f);
  std::vector<std::string> want = {"Misspelt.json: /nmae: unknown field \"nmae\"",
                                   "Misspelt.json: /components/0/mas: unknown field \"mas\"",
                                   "Misspelt.json: /components/0/range/hgh: unknown field \"hgh\"",
                                   "Misspelt.json: /children/0/overrides/0/fields/lable: unknown field \"lable\""};
  const auto& got = Log::first(LogKind::Warning);
  EXPECT_EQ(Log::count(LogKind::Warning), static_cast<int64_t>(want.size()));
  for (const auto& w : want) {
    bool found = false;
    for (const auto& m : got) found |= m.find(w) != std::string::npos;
    EXPECT_TRUE(found) << w;
  }
}

// The schema of a component comes from its field declarations: each C++ type has its JSON form.
TEST(ArchiveSchema, FieldsGiveTheirTypesAndNothingElseIsAllowed) {
  Json s = Archive::SchemaOfFields([](Archive& ar) {
    Probe p;
    p.Serialize(ar);
  });
  EXPECT_EQ(s["type"], "object");
  EXPECT_EQ(s["additionalProperties"], false);
  const Json& f = s["properties"];
  EXPECT_EQ(f["mass"], Json({{"type", "number"}}));
  EXPECT_EQ(f["label"], Json({{"type", "string"}}));
  EXPECT_EQ(f["points"]["type"], "array");
  EXPECT_EQ(f["points"]["items"]["minItems"], 3);
  EXPECT_EQ(f["points"]["items"]["maxItems"], 3);
  EXPECT_EQ(f["note"]["type"], Json::array({"string", "null"}));
  EXPECT_EQ(f["target"]["anyOf"][0]["pattern"], "^#.");
  EXPECT_EQ(f["range"]["properties"]["hi"], Json({{"type", "number"}}));
  EXPECT_EQ(f["range"]["additionalProperties"], false);
  EXPECT_FALSE(f.contains("mas"));
}

TEST_F(Templates, AsyncLoadFinishesOnTheMainThreadAndUnloadDropsUnused) {
  auto req = Resources::LoadAsync<Template>("Fixtures/Crate");
  struct Host : Behaviour {};
  auto* h = world.CreateObject("h")->AddComponent<Host>();
  bool done = false;
  StartRoutine(h, [](std::shared_ptr<ResourceRequest> r, bool* d) -> Routine {
    co_await r;
    *d = r->get<Template>() != nullptr;
  }(req, &done));
  // The file read runs on a worker thread: give it real time, however fast frames are.
  for (int i = 0; i < 5000 && !done; ++i) {
    world.Frame(1.f / 60.f);
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(done);
  std::weak_ptr<Template> crate = req->get<Template>();
  std::weak_ptr<DataAsset> data = Resources::Load<DataAsset>("Fixtures/Crate");
  auto held = Resources::Load<TextAsset>("Fixtures/note");
  req.reset();
  // The game awaits the unload between levels; nothing unused may survive it.
  bool unloaded = false;
  StartRoutine(h, [](bool* u) -> Routine {
    std::shared_ptr<AsyncOperation> op = Resources::UnloadUnusedAssets();
    co_await op;
    *u = true;
  }(&unloaded));
  world.Frame(1.f / 60.f);
  EXPECT_TRUE(unloaded);
  // The unload between levels keeps what was asked for since the unload before, so a level
  // that shares it with the next one does not decode it twice.
  EXPECT_FALSE(data.expired()) << "loaded since the last unload: kept for the next level";
  Resources::UnloadUnusedAssets();
  EXPECT_TRUE(data.expired()) << "unused for a whole round: the cache let go of it";
  EXPECT_FALSE(crate.expired()) << "a parsed template stays until memory runs low";
  EXPECT_EQ(Resources::Load<TextAsset>("Fixtures/note"), held) << "a held asset stays cached";
}

// A file edited on disk while the game runs: the cache keeps serving what it read, even to a
// fresh load, until the path is forgotten; then the next load reads the edit.
TEST_F(Templates, AForgottenPathIsReadAgainFromItsFile) {
  std::string dir = ::testing::TempDir() + "gumlab-forget-" + std::to_string(::getpid());
  ASSERT_TRUE(Paths::EnsureDir(dir + "/Notes"));
  Paths::SetContent(dir);
  const std::string file = dir + "/Notes/edit.txt";
  std::ofstream(file, std::ios::trunc) << "first";
  EXPECT_EQ(Resources::FileOf("Notes/edit", typeid(TextAsset)), file);
  EXPECT_EQ(Resources::FileOf("Notes/missing", typeid(TextAsset)), "");
  auto first = Resources::Load<TextAsset>("Notes/edit");
  ASSERT_TRUE(first);
  std::ofstream(file, std::ios::trunc) << "second";
  EXPECT_EQ(Resources::Load<TextAsset>("Notes/edit")->text, "first");
  Resources::Forget("Notes/edit", typeid(TextAsset));
  auto second = Resources::Load<TextAsset>("Notes/edit");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->text, "second");
  EXPECT_EQ(first->text, "first") << "a holder of the old asset keeps it";
  std::remove(file.c_str());
}

TEST_F(Templates, UnloadKeepsWhatTheNextLevelAskedForAndLowMemoryDropsEverythingUnused) {
  std::weak_ptr<DataAsset> shared = Resources::Load<DataAsset>("Fixtures/Crate");
  std::weak_ptr<TextAsset> once = Resources::Load<TextAsset>("Fixtures/note");
  std::weak_ptr<Template> level = Resources::Load<Template>("Fixtures/Shelf");
  Resources::UnloadUnusedAssets();  // between level one and level two
  ASSERT_FALSE(shared.expired());
  ASSERT_FALSE(once.expired());
  EXPECT_EQ(Resources::Load<DataAsset>("Fixtures/Crate"), shared.lock()) << "level two reuses it: no second decode";
  Resources::UnloadUnusedAssets();  // between level two and level three
  EXPECT_FALSE(shared.expired()) << "asked for by level two";
  EXPECT_TRUE(once.expired()) << "only level one used it";
  Resources::UnloadUnusedAssets();  // between level three and level four
  EXPECT_TRUE(shared.expired()) << "level three did not ask for it";
  EXPECT_EQ(Resources::Load<Template>("Fixtures/Shelf"), level.lock())
      << "a level's template stays parsed for the next time the game comes back to it";
  Resources::UnloadUnusedAssets(UnloadScope::Everything);
  EXPECT_TRUE(level.expired()) << "a low-memory unload keeps nothing unused";
}

#include "engine/assets/json_record.h"

namespace {
struct Record {
  int zeta = 1;
  std::string alpha = "a";
  std::vector<int> list{1, 2};
  float mid = 0.1f;
  void Serialize(Archive& ar) {
    ar.Field("zeta", zeta);
    ar.Field("alpha", alpha);
    ar.Field("list", list);
    ar.Field("mid", mid);
  }
};
}  // namespace

TEST(JsonRecord, KeepsDeclarationOrderAndRejectsBadTextWholesale) {
  Record r;
  r.alpha = "ガム";
  std::string text = ToJsonText(r);
  EXPECT_EQ(text, R"({"zeta":1,"alpha":"ガム","list":[1,2],"mid":0.1})");
  Record back;
  back.zeta = 0;
  ASSERT_TRUE(FromJsonTextOverwrite(R"({"alpha":"x","zeta":9})", back));
  EXPECT_EQ(back.zeta, 9);
  EXPECT_EQ(back.alpha, "x");
  EXPECT_EQ(back.list, (std::vector<int>{1, 2})) << "missing keys keep their values";
  std::string err;
  EXPECT_FALSE(FromJsonTextOverwrite(R"({"zeta": 5, "list": "oops"})", back, &err));
  EXPECT_EQ(back.zeta, 9) << "a failed read changes nothing";
  EXPECT_NE(err.find("/list"), std::string::npos);
  EXPECT_FALSE(FromJsonTextOverwrite("{truncated", back));
  EXPECT_FALSE(
      FromJsonTextOverwrite(R"({"list":)" + std::string(20000, '[') + std::string(20000, ']') + "}", back, &err));
  EXPECT_NE(err.find("levels deep"), std::string::npos) << err;
}

// A number a field's type cannot hold is an error naming the field, not a wrapped or undefined
// conversion; the record keeps its values.
TEST(JsonRecord, NumbersBeyondAFieldsRangeAreRefused) {
  struct Case {
    const char* text;
    const char* field;
  };
  for (const Case& c : {Case{R"({"zeta": 2147483648})", "/zeta"}, Case{R"({"zeta": -2147483649})", "/zeta"},
                        Case{R"({"zeta": 1e10})", "/zeta"}, Case{R"({"zeta": 1e300})", "/zeta"},
                        Case{R"({"zeta": 18446744073709551615})", "/zeta"}, Case{R"({"mid": 1e39})", "/mid"},
                        Case{R"({"mid": -1e300})", "/mid"}, Case{R"({"list": [1, 4294967296]})", "/list/1"}}) {
    Record r;
    std::string err;
    EXPECT_FALSE(FromJsonTextOverwrite(c.text, r, &err)) << c.text;
    EXPECT_NE(err.find(c.field), std::string::npos) << c.text << ": " << err;
    EXPECT_EQ(r.zeta, 1) << c.text;
    EXPECT_FLOAT_EQ(r.mid, 0.1f) << c.text;
  }
  Record r;
  ASSERT_TRUE(FromJsonTextOverwrite(R"({"zeta": -2147483648, "mid": 3.0e38, "list": [2147483647]})", r));
  EXPECT_EQ(r.zeta, std::numeric_limits<int>::min());
  EXPECT_FLOAT_EQ(r.mid, 3.0e38f);
  EXPECT_EQ(r.list, (std::vector<int>{std::numeric_limits<int>::max()}));
}
