#include "engine/assets/template.h"

#include <gtest/gtest.h>

#include <chrono>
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
  EXPECT_TRUE(crate.expired()) << "the cache let go of the template nobody holds";
  EXPECT_EQ(Resources::Load<TextAsset>("Fixtures/note"), held) << "a held asset stays cached";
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
}
