// The A/B framework: entries, the active-slot filter, the stored-value reader, assignment and
// the unit catalogue.
#include "game/abtests/abtests.h"

#include <gtest/gtest.h>

#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/world.h"
#include "game/core/level_data.h"

using Corvel::HyperCasual::AbTestEntry;
using Corvel::HyperCasual::AbTestValueList;

namespace {

// Records the text of each log message while it lives, so it has to exist before the call under
// test. The subscription holds this object's address: it must stay where it is, and the destructor
// has to end the subscription.
struct LogCapture {
  std::vector<std::string> lines;
  int id;
  LogCapture() {
    id = engine::Log::Subscribe(
        [this](const std::string& t, const std::string&, engine::LogKind) { lines.push_back(t); });
  }
  ~LogCapture() { engine::Log::Unsubscribe(id); }
  // Counts messages that contain s, not occurrences within one. A message may span several lines,
  // so s can include line breaks.
  int Count(const std::string& s) const {
    int n = 0;
    for (auto& l : lines)
      if (l.find(s) != std::string::npos) ++n;
    return n;
  }
};

// The world owns the manager and the units; the fixture keeps plain pointers that are valid as
// long as the world is.
struct AbFixture : ::testing::Test {
  engine::World world;
  AbTestManager* manager = nullptr;
  void SetUp() override { manager = world.CreateObject("AbTests")->AddComponent<AbTestManager>(); }
  template <class T>
  T* Add(const std::string& label) {
    // The component alone is not enough: the manager works from its units list, so the new unit is
    // also registered there under a free label. Call this before Init, which builds Entries from
    // the registered units.
    T* u = manager->gameObject()->AddComponent<T>();
    manager->units.push_back({label, engine::Ref<IAbTestUnit>(u)});
    return u;
  }
  // What a first start draws: each active entry's single case (both drawable tests have one).
  static std::vector<std::string> DrawSingleCases(const Corvel::HyperCasual::AbTestEntries& entries) {
    std::vector<std::string> stored;
    for (auto& e : entries) {
      // A null entry is a free slot. Nothing is stored for it here; the padding below adds empty
      // strings once a later entry needs its position. With Kumite alone at index 1 the result is
      // {"", "Kumite_Off"}.
      if (!e) continue;
      while (static_cast<int>(stored.size()) < e->index) stored.push_back("");
      // The stored form is prefix, underscore, case. An entry without cases would throw at this
      // point.
      stored.push_back(e->prefix + "_" + e->values.at(0));
    }
    return stored;
  }
};

}  // namespace

TEST_F(AbFixture, TheTwoLiveTestsFillSlotsZeroAndOne) {
  auto* table = Add<LevelTableTest>("LevelTable");
  auto* kumite = Add<KumiteTest>("Kumite");
  LogCapture log;
  // The capture above has to come first, since Init writes the slot table as one message, with
  // index, tab and prefix per line.
  manager->Init();
  ASSERT_EQ(manager->Entries.size(), 2u);
  EXPECT_EQ(manager->Entries[0]->prefix, "LevelTable");
  EXPECT_EQ(manager->Entries[1]->values, (std::vector<std::string>{"Off"}));
  EXPECT_EQ(log.Count("[Active AB Tests]\n0\tLevelTable\n1\tKumite"), 1);
  std::vector<std::string> stored = DrawSingleCases(manager->Entries);
  // The case "V12_E" has an underscore of its own, so the reader must cut off the known prefix and
  // cannot split at the last underscore.
  EXPECT_EQ(stored, (std::vector<std::string>{"LevelTable_V12_E", "Kumite_Off"}));
  // The value list is handed a pointer, so the vector has to outlive the call.
  manager->Assign(AbTestValueList(&stored));
  EXPECT_EQ(table->AssignedCase(), "V12_E");
  EXPECT_EQ(kumite->AssignedCase(), "Off");
  EXPECT_EQ(log.Count("[<color=cyan>LocalAbTests</color>] AB Test Assigned:\nLevelTable: V12_E\nKumite: Off"), 1);
}

TEST_F(AbFixture, OnlyIndexOneRegisteredLeavesSlotZeroEmpty) {
  Add<KumiteTest>("Kumite");
  manager->Init();
  // The slot count is the highest index plus one, so index 1 alone still gives two slots.
  ASSERT_EQ(manager->Entries.size(), 2u);
  EXPECT_EQ(manager->Entries[0], nullptr);
  EXPECT_EQ(DrawSingleCases(manager->Entries), (std::vector<std::string>{"", "Kumite_Off"}));
}

// LiteFragile has index 1012, above the limit of 100. That one unit empties Entries for the whole
// manager, so Kumite loses its slot too.
TEST_F(AbFixture, ARetiredUnitSwitchesEveryTestToItsDefault) {
  auto* kumite = Add<KumiteTest>("Kumite");
  auto* lite = Add<LiteFragileTest>("LiteFragile");
  LogCapture log;
  manager->Init();
  EXPECT_EQ(log.Count("AB Test index over 100. BUG!"), 1);
  EXPECT_TRUE(manager->Entries.empty());
  // Even an installation that stored cases before runs on the defaults.
  std::vector<std::string> stored = {"", "Kumite_On"};
  // The same stored values give "On" in the next test, where no unit is over the limit; here they
  // are ignored.
  manager->Assign(AbTestValueList(&stored));
  EXPECT_EQ(kumite->AssignedCase(), "Off");
  EXPECT_EQ(lite->AssignedCase(), "V1_Off");
  EXPECT_FALSE(lite->IsActive);
}

TEST_F(AbFixture, StoredCaseAssignsAndAForeignPrefixGivesTheDefault) {
  auto* kumite = Add<KumiteTest>("Kumite");
  manager->Init();
  std::vector<std::string> on = {"", "Kumite_On"};
  manager->Assign(AbTestValueList(&on));
  EXPECT_EQ(kumite->AssignedCase(), "On");
  // Begins with "Kumite" but has no underscore right after it, so it is not Kumite's value. The
  // unit drops the "On" it held and returns to its default, which shows that a second Assign
  // replaces the first.
  std::vector<std::string> foreign = {"", "Kumiteish_On"};
  manager->Assign(AbTestValueList(&foreign));
  EXPECT_EQ(kumite->AssignedCase(), "Off");
  // A null list is accepted and reads as nothing stored.
  manager->Assign(AbTestValueList(nullptr));
  EXPECT_EQ(kumite->AssignedCase(), "Off");
}

TEST_F(AbFixture, DuplicatesAndBadPrefixesAddNothing) {
  LogCapture log;
  Add<KumiteTest>("Kumite");
  // The label differs but the key comes from the unit's type, so the second one is logged and left
  // out.
  Add<KumiteTest>("Kumite again");
  manager->Init();
  EXPECT_EQ(log.Count("An item with the same key has already been added. Key: Kumite"), 1);
  LocalAbTests t;
  // The name has to parse to a known test. If it does not, the call logs and adds no entry instead
  // of throwing. The qualified name selects the base's Set, which takes the parser.
  t.AbTestsBase::Set("NoSuchTest", {"a"}, &LocalAbTests::Parse);
  EXPECT_TRUE(t.entries.empty());
  EXPECT_EQ(log.Count("Requested value 'NoSuchTest' was not found."), 1);
}

namespace {
// Feeds entries straight in, past the name lookup, so a test can use free names, repeated indices
// and negative ones.
struct RawTests : Corvel::HyperCasual::AbTestsBase {
  std::vector<AbTestEntry> add;
  void OnCreateEntries() override {
    // Stores a copy of each entry in the order given, and the slot rules depend on that order.
    for (auto& e : add) entries.emplace_back(e.prefix, std::make_shared<AbTestEntry>(e));
  }
  void FetchAssigned(const AbTestValueList&) override {}
};
}  // namespace

// Traced in order for slot 3: Single takes it, Pair with two cases replaces the one-case entry,
// Third also has two and is refused with a log line, and Late with one case is dropped without
// one. Index -1 gets no slot, so the size is 3 + 1 = 4.
TEST(AbTestsBaseTest, SlotRulesForDuplicateIndices) {
  LogCapture log;
  RawTests t;
  t.add = {{3, "Single", {"x"}},
           {3, "Pair", {"a", "b"}},
           {3, "Third", {"c", "d"}},
           {3, "Late", {"e"}},
           {-1, "Negative", {"a", "b"}}};
  auto slots = t.CreateEntries();
  ASSERT_EQ(slots.size(), 4u);
  EXPECT_EQ(slots[3]->prefix, "Pair");  // replaced the one-case entry, kept against the third
  EXPECT_EQ(log.Count("AB Test Index Duplication: 3: Pair and Third values:2"), 1);
  // A total of one means that neither the replacement of Single nor the loss of Late was reported.
  EXPECT_EQ(log.Count("AB Test Index Duplication"), 1);
  // Free slots are printed too, with their index and an empty name.
  EXPECT_EQ(log.Count("[Active AB Tests]\n0\t\n1\t\n2\t\n3\tPair"), 1);
}

TEST(AbTestValueListTest, ReadersAndConversions) {
  std::vector<std::string> v = {"LevelTable_V12_E", "", "Flag_ON", "Num_12", "Num2_1.5"};
  AbTestValueList l(&v);
  EXPECT_EQ(*l.GetTestGroupRawValue(0), "LevelTable_V12_E");
  // Past the end gives null, while slot 1 inside the list holds an empty string; both count as
  // having no value.
  EXPECT_EQ(l.GetTestGroupRawValue(5), nullptr);
  std::string out;
  EXPECT_TRUE(l.TryGetTestGroupStringValue(out, 0, "LevelTable"));
  EXPECT_EQ(out, "V12_E");
  // "LevelTable_V12_E" starts with "Level", but the next character is not an underscore.
  EXPECT_FALSE(l.TryGetTestGroupStringValue(out, 0, "Level"));
  EXPECT_FALSE(l.TryGetTestGroupStringValue(out, 1, "LevelTable"));
  AbTestEntry flag(2, "Flag", {"on", "off"});
  // "ON" is stored and the entry says "on": letter case does not matter.
  EXPECT_TRUE(l.GetTestGroupBoolValue(flag));
  // Index 9 is past the five stored values, so the reads below show what a missing value gives.
  AbTestEntry missingFlag = AbTestEntry::CreateBool(9, "Missing");
  EXPECT_TRUE(l.GetTestGroupBoolValue(missingFlag));  // reads as its first value, "on"
  // A default passed by the caller wins over the entry's first value.
  EXPECT_FALSE(l.GetTestGroupBoolValue(missingFlag, false));
  EXPECT_EQ(l.GetTestGroupIntValue(3, "Num", -1), 12);
  // "1.5" is not a whole number, so the fallback is returned and nothing is truncated to 1.
  EXPECT_EQ(l.GetTestGroupIntValue(4, "Num2", -1), -1);
  // A null entry is allowed in the readers and yields the caller's default.
  EXPECT_EQ(l.GetTestGroupIntValue(nullptr, 7), 7);
  EXPECT_EQ(l.GetTestGroupStringValue(nullptr, "d"), "d");
  EXPECT_EQ(l.GetTestGroupStringValue(AbTestEntry(9, "X", {"first", "second"})), "first");
  EXPECT_TRUE(l.HasTestGroupValue(flag));

  // Wraps the text in a string because ToBool takes a pointer, which is also how a missing value
  // is passed as null.
  auto b = [](const char* s, bool d) {
    std::string str = s;
    return AbTestValueList::ToBool(&str, d);
  };
  EXPECT_TRUE(b("ON", false));
  EXPECT_FALSE(b("Off", true));
  // An unknown word returns the default whichever it is; the pair of calls with opposite defaults
  // shows that "yes" is not read as true.
  EXPECT_TRUE(b("yes", true));
  EXPECT_FALSE(b("yes", false));
  EXPECT_TRUE(b("", true));
  EXPECT_FALSE(AbTestValueList::ToBool(nullptr, false));
  // The fallback -7 is a number that none of the texts below spells, so it can mean nothing but a
  // failed parse.
  auto n = [](const char* s) {
    std::string str = s;
    return AbTestValueList::ToInt(&str, -7);
  };
  EXPECT_EQ(n("12"), 12);
  EXPECT_EQ(n("-3"), -3);
  EXPECT_EQ(n("1.5"), -7);
  // The whole text has to be a number; the leading 12 is not accepted on its own.
  EXPECT_EQ(n("12a"), -7);
  EXPECT_EQ(n(""), -7);
  EXPECT_EQ(AbTestValueList::ToInt(nullptr, 4), 4);
}

// Pins the index, default and case names of the units. Stored values are built from these names,
// so changing one here changes what an existing stored string means.
TEST(AbTestUnitsTest, CatalogueNamesIndicesDefaultsAndCases) {
  struct Case {
    std::unique_ptr<AbTestUnit> unit;
    int index;
    const char* def;
    std::vector<std::string> cases;
  };
  // Case holds a unique_ptr and cannot be copied, which a braced list for the vector would need;
  // rows are pushed as temporaries instead.
  std::vector<Case> cat;
  cat.push_back({std::make_unique<LevelTableTest>(), 0, "V12_E", {"V12_E"}});
  cat.push_back({std::make_unique<KumiteTest>(), 1, "Off", {"Off"}});
  // From here on the indices are above 100, the limit that makes Init drop all entries; 0 and 1
  // are the two that fit.
  cat.push_back({std::make_unique<GumPointTest>(), 1001, "Off", {"Off", "On"}});
  cat.push_back({std::make_unique<CastRadiusTest>(), 1002, "F", {"F", "G", "H"}});
  cat.push_back({std::make_unique<DestructionRangeTest>(), 1003, "Off", {"Off", "On"}});
  cat.push_back({std::make_unique<SkipInterstitialTest>(), 1004, "A", {"A", "B"}});
  cat.push_back({std::make_unique<BloomTest>(), 1005, "Off", {"Off", "On"}});
  cat.push_back({std::make_unique<ClearUITest>(), 1006, "V1_Current", {"V1_Current", "V1_New"}});
  cat.push_back({std::make_unique<StrengthTest>(), 1007, "V1_Current", {"V1_Current", "V1_New"}});
  // The default need not be the first case: this unit starts on its second.
  cat.push_back({std::make_unique<SoundTest>(), 1008, "V2_New", {"V2_Current", "V2_New"}});
  cat.push_back({std::make_unique<PostProcessTest>(), 1009, "V1_New", {"V1_Current", "V1_New"}});
  cat.push_back({std::make_unique<SkitTest>(), 1010, "V1_On", {"V1_Off", "V1_On"}});
  cat.push_back({std::make_unique<DamageFormulaTest>(), 1011, "V1_New", {"V1_Current", "V1_New"}});
  cat.push_back({std::make_unique<LiteFragileTest>(), 1012, "V1_Off", {"V1_Off", "V1_On"}});
  cat.push_back({std::make_unique<ElecColorTest>(), 1013, "V1_New", {"V1_Current", "V1_New"}});
  cat.push_back({std::make_unique<AutoQualityTest>(), 1014, "V1_Off", {"V1_Off", "V1_On"}});
  cat.push_back({std::make_unique<UnlockInterstitialTest>(), 1015, "V4_3", {"V4_1", "V4_3"}});
  for (auto& c : cat) {
    EXPECT_EQ(c.unit->Name(), c.index) << c.unit->TypeName();
    // NameOf and Parse have to be inverses, otherwise an entry's prefix would lead to another
    // index.
    EXPECT_EQ(LocalAbTests::Parse(LocalAbTests::NameOf(c.index)), c.index) << c.unit->TypeName();
    EXPECT_EQ(c.unit->DefaultCase(), c.def) << c.unit->TypeName();
    // Before a first Assign a unit already reports its default.
    EXPECT_EQ(c.unit->AssignedCase(), c.def) << c.unit->TypeName();
    EXPECT_EQ(c.unit->Cases(), c.cases) << c.unit->TypeName();
    // The type name has to begin with the test's name, as LevelTableTest does with LevelTable.
    EXPECT_EQ(std::string(c.unit->TypeName()).substr(0, LocalAbTests::NameOf(c.index).size()),
              LocalAbTests::NameOf(c.index));
  }
}

TEST(AbTestUnitsTest, ResultsFollowTheAssignedCase) {
  LiteFragileTest lite;
  lite.Assign("V1_On");
  EXPECT_TRUE(lite.IsActive);
  lite.Assign("V1_Off");
  EXPECT_FALSE(lite.IsActive);
  SoundTest sound;
  sound.Assign("V2_New");
  EXPECT_TRUE(sound.IsNew);
  UnlockInterstitialTest unlock;
  unlock.Assign("V4_3");
  EXPECT_EQ(unlock.Index, 2);
  unlock.Assign("V4_1");
  EXPECT_EQ(unlock.Index, 0);
  // An unknown case gives the result of the default V4_3. Index was 0 just before, so the 2 is
  // computed anew and not left over.
  unlock.Assign("V1_0");
  EXPECT_EQ(unlock.Index, 2);
  CastRadiusTest radius;
  radius.items = {{CastRadiusTest::Names::G, 0.75f}};
  radius.Assign("G");
  EXPECT_FLOAT_EQ(radius.Radius, 0.75f);
  // H has no item, so the radius returns to 0 and does not keep the 0.75 of G.
  radius.Assign("H");
  EXPECT_FLOAT_EQ(radius.Radius, 0.f);
  SkipInterstitialTest skip;
  skip.items = {{SkipInterstitialTest::Names::B, 4}};
  skip.Assign("B");
  EXPECT_EQ(skip.Index, 4);
  PostProcessTest post;
  // White until something is assigned; once a case without an item is assigned, further down, the
  // colour is all zeros.
  EXPECT_EQ(post.GumColor, engine::Color(1, 1, 1, 1));
  // The second of the three colours is the one read back as GumPointColor.
  post.items.push_back({PostProcessTest::Names::V1_New, nullptr, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}});
  post.Assign("V1_New");
  EXPECT_EQ(post.GumPointColor, engine::Color(0, 1, 0, 1));
  post.Assign("V1_Current");
  EXPECT_EQ(post.GumColor, engine::Color(0, 0, 0, 0));
}

TEST(AbTestUnitsTest, LevelTableFallsBackToItsDefaultItemWithOneWarning) {
  auto v12e = std::make_shared<Moldwork::LevelMasterData>();
  auto v11a = std::make_shared<Moldwork::LevelMasterData>();
  LevelTableTest t;
  t.items = {{LevelTableTest::Names::V11_A, v11a}, {LevelTableTest::Names::V12_E, v12e}};
  LogCapture log;
  t.Assign("V11_A");
  EXPECT_EQ(t.Data, v11a);
  // V9_A has no item, so the unit takes the item of its default case V12_E and logs a warning.
  t.Assign("V9_A");
  EXPECT_EQ(t.Data, v12e);
  EXPECT_EQ(log.Count("[LevelTableTest] Not found data for V9_A"), 1);
  // Removes the V12_E item, the last in the list. With no default item left either, Data becomes
  // null and does not keep the earlier table.
  t.items.pop_back();
  t.Assign("V9_A");
  EXPECT_EQ(t.Data, nullptr);
}

TEST(AbTestUnitsTest, UnitsLoadTheirItemsFromTemplates) {
  engine::Paths::SetContent(std::string(GUMLAB_TEST_DATA) + "/content");
  // Drops assets cached by earlier tests, which may have used another content root.
  engine::Resources::ClearCache();
  // The loaders and component types have to be registered before the template is instantiated,
  // since it names both by text.
  engine::Resources::RegisterCoreLoaders();
  Moldwork::RegisterLevelDataLoaders();
  RegisterGameAbtestsComponents();
  engine::World w;
  auto t = std::make_shared<engine::Template>();
  t->file = "inline";
  // The units point at components that follow the manager in the list, so the references are
  // resolved after they are made. CastRadiusTest is left out of units on purpose.
  t->doc = engine::Json::parse(R"({"name": "AbTests", "id": "ab",
    "components": [
      {"type": "AbTestManager", "units": [{"Name": "Table", "Unit": "#table"}, {"Name": "Kumite", "Unit": "#kumite"}]},
      {"type": "LevelTableTest", "id": "table", "items": [{"Name": "V12_E", "Data": "GameCore/LevelList"}]},
      {"type": "KumiteTest", "id": "kumite"},
      {"type": "CastRadiusTest", "items": [{"Name": "F", "Radius": 0.5}]}]})");
  engine::GameObject* go = engine::InstantiateOrThrow(t);
  auto* m = go->GetComponent<AbTestManager>();
  ASSERT_EQ(m->units.size(), 2u);
  LevelTableTest* table = nullptr;
  // The lookup goes through the registered units, not through the components on the object.
  ASSERT_TRUE(m->TryGetTestUnit<LevelTableTest>(table));
  KumiteTest* kumite = nullptr;
  ASSERT_TRUE(m->TryGetTestUnit<KumiteTest>(kumite));
  CastRadiusTest* radius = nullptr;
  EXPECT_FALSE(m->TryGetTestUnit<CastRadiusTest>(radius));  // present but not registered
  EXPECT_EQ(radius, nullptr);
  // Data is picked from the items at Assign, so it is read after this call.
  table->Assign("V12_E");
  ASSERT_TRUE(table->Data);
  EXPECT_EQ(table->Data->Count(), 3);
  EXPECT_FLOAT_EQ(go->GetComponent<CastRadiusTest>()->items.at(0).Radius, 0.5f);
}
