// The A/B draw of the system service and its wiring through the service wrapper: slots by test
// index, the drawn values, empty and missing entries, prefix matching of stored values, the
// level-table fallback, and a retired test switching everything to its default.
#include <set>

#include "engine/core/random.h"
#include "services_test_support.h"

namespace servicestest {
namespace {

using Corvel::HyperCasual::AbTestEntries;
using Corvel::HyperCasual::AbTestEntry;

// Runs the draw directly on a bare service with hand-made entries, then runs it through the
// wrapper's setup in a full service scene. A drawn value is stored as prefix, underscore and case
// in a list kept in the save record, and each unit later recovers its case from that list. The
// direct tests inspect the list after each call. The wiring tests prepare preferences, settings or
// units first, because HandleSetup acts on what it finds at that moment.
class AbTestDrawTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    MakeHarness();
    service = h->world().CreateObject("SystemService")->AddComponent<SystemService>();
  }
  static std::shared_ptr<AbTestEntry> Entry(int index, std::string prefix, std::vector<std::string> values) {
    return std::make_shared<AbTestEntry>(index, std::move(prefix), std::move(values));
  }
  SystemService* service = nullptr;
};

TEST_F(AbTestDrawTest, EachTestLandsAtItsSlotAndGapsStayEmpty) {
  // The slot comes from the entry's own index, not its position here: Probe is third in the list
  // but lands in slot 3, so the record grows to four values with 1 and 2 left empty.
  AbTestEntries entries = {Entry(0, "LevelTable", {"V12_E"}), nullptr, Entry(3, "Probe", {"a", "b"})};
  // Taken before the draw, so the lookups below also show that an existing view sees values drawn
  // later.
  auto view = service->GetAbTestValueList();
  service->InitializeAbTests(entries);
  const auto& v = service->saveData().testGroupValues;
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], "LevelTable_V12_E");
  EXPECT_EQ(v[1], "");
  EXPECT_EQ(v[2], "");
  EXPECT_TRUE(v[3] == "Probe_a" || v[3] == "Probe_b") << v[3];
  EXPECT_TRUE(service->saveData().testGroupAssigned);
  EXPECT_EQ(StoredRecord()["testGroupAssigned"], true);
  // The value list is a view of the record, not a copy.
  EXPECT_EQ(view.values, &service->saveData().testGroupValues);
  std::string value;
  // Only the prefix and the underscore after it are cut off: LevelTable_V12_E yields V12_E, whose
  // own underscore stays.
  EXPECT_TRUE(view.TryGetTestGroupStringValue(value, 0, "LevelTable"));
  EXPECT_EQ(value, "V12_E");
  EXPECT_FALSE(view.TryGetTestGroupStringValue(value, 3, "Prob"));  // a prefix must end at its "_"
}

TEST_F(AbTestDrawTest, EveryCaseCanBeDrawnAndNothingElse) {
  std::set<std::string> seen;
  // Fixed seeds make the 64 draws repeatable from run to run.
  for (int seed = 1; seed <= 64; ++seed) {
    engine::Random::InitState(seed);
    // Each round needs an empty record. With slot 1 already filled the next value would be
    // appended as a third one, and the size check would fail.
    service->Record().Replace(service->NewSaveData());
    service->InitializeAbTest(Entry(1, "Kumite", {"Off", "On", "V2"}));
    ASSERT_EQ(service->saveData().testGroupValues.size(), 2u);
    seen.insert(service->saveData().testGroupValues[1]);
  }
  // Comparing whole sets checks both directions: a case that never came up and a value outside the
  // list would each fail.
  EXPECT_EQ(seen, (std::set<std::string>{"Kumite_Off", "Kumite_On", "Kumite_V2"}));
}

TEST_F(AbTestDrawTest, EmptyEntriesAreSkippedWithAnErrorAndLateSlotsAppend) {
  service->InitializeAbTest(Entry(2, "Empty", {}));
  EXPECT_EQ(
      CountLog("SystemService.InitializeAbTest(): Entry has no value. index=2 prefix=Empty", engine::LogKind::Error),
      1);
  // An entry without values does not even pad the list up to its index 2.
  EXPECT_TRUE(service->saveData().testGroupValues.empty());
  service->InitializeAbTest(nullptr);
  EXPECT_TRUE(service->saveData().testGroupValues.empty());
  // Slots 0 and 1 are taken, so an entry with index 0 goes to the end and leaves A_x as it was.
  service->Record().Edit().testGroupValues = {"A_x", "B_y"};
  service->InitializeAbTest(Entry(0, "C", {"z"}));  // already past its slot: appended
  EXPECT_EQ(service->saveData().testGroupValues, (std::vector<std::string>{"A_x", "B_y", "C_z"}));
}

class AbTestWiringTest : public ServicesTest {
 protected:
  // Writes a record that already counts as assigned, which keeps setup from drawing. Call it
  // before the scene's HandleSetup.
  void StoreGroups(const std::vector<std::string>& groups) {
    nlohmann::ordered_json j = {{"testGroupAssigned", true}, {"testGroupValues", groups}};
    engine::Prefs::SetString(SystemService::SAVE_DATA_KEY, j.dump());
  }
};

TEST_F(AbTestWiringTest, StoredValuesReachTheUnitsByPrefix) {
  auto v12e = std::make_shared<Moldwork::LevelMasterData>();
  v12e->SetName("LevelMasterData_V12_E");
  auto v11a = std::make_shared<Moldwork::LevelMasterData>();
  v11a->SetName("LevelMasterData_V11_A");
  struct Case {
    std::vector<std::string> stored;
    std::string table, kumite;
    std::shared_ptr<Moldwork::LevelMasterData> data;
    int warnings;
  };
  // The cases in order: both tests stored; an unrelated prefix in slot 1, so kumite stays Off; a
  // table case without data, which keeps its name but uses the V12_E data and warns once; and a
  // kumite value in slot 0, which does not reach the kumite unit.
  for (const Case& c :
       {Case{{"LevelTable_V11_A", "Kumite_On"}, "V11_A", "On", v11a, 0},
        Case{{"LevelTable_V12_E", "Other_On"}, "V12_E", "Off", v12e, 0},
        Case{{"LevelTable_V12_B", ""}, "V12_B", "Off", v12e, 1}, Case{{"Kumite_On"}, "V12_E", "Off", v12e, 0}}) {
    Restart();
    // The logs are emptied for each case because the warning count below is compared exactly.
    logLines.clear();
    logKinds.clear();
    logStacks.clear();
    StoreGroups(c.stored);
    ServiceScene s;
    s.Build(h->world());
    // V12_B is left out on purpose, and the items have to be in place before HandleSetup looks up
    // the data.
    s.table->items = {{LevelTableTest::Names::V11_A, v11a}, {LevelTableTest::Names::V12_E, v12e}};
    s.wrapper->HandleSetup();
    EXPECT_EQ(s.table->AssignedCase(), c.table) << c.stored[0];
    EXPECT_EQ(s.table->Data, c.data) << c.stored[0];
    EXPECT_EQ(s.kumite->AssignedCase(), c.kumite) << c.stored[0];
    EXPECT_EQ(CountLog("[LevelTableTest] Not found data for ", engine::LogKind::Warning), c.warnings) << c.stored[0];
    EXPECT_EQ(s.service->saveData().testGroupValues, c.stored);  // nothing drawn again
  }
}

TEST_F(AbTestWiringTest, ARetiredTestSwitchesEveryTestOffAndNothingIsDrawn) {
  MakeHarness();
  ServiceScene s;
  s.Build(h->world());
  auto* retired = s.ab->gameObject()->AddComponent<LiteFragileTest>();
  // The unit has to be registered before HandleSetup, which goes through the units once.
  s.ab->units.push_back({"LiteFragile", engine::Ref<IAbTestUnit>(retired)});
  s.wrapper->HandleSetup();
  EXPECT_EQ(CountLog("AB Test index over 100. BUG!", engine::LogKind::Exception), 1);
  // The record is marked as assigned although its list is empty, so the units below find no stored
  // value and report their defaults.
  EXPECT_TRUE(s.service->saveData().testGroupAssigned);
  EXPECT_TRUE(s.service->saveData().testGroupValues.empty());
  EXPECT_EQ(s.kumite->AssignedCase(), "Off");
  EXPECT_EQ(s.table->AssignedCase(), "V12_E");
  EXPECT_EQ(retired->AssignedCase(), "V1_Off");
}

}  // namespace
}  // namespace servicestest

namespace servicestest {
namespace {

// The developer switch puts the kumite unit on "On" for the run; the stored draw stays "Off".
TEST_F(AbTestWiringTest, TheDeveloperKumiteSwitchOverridesTheDrawForTheRunOnly) {
  // The false pass gives the baseline: without the switch the unit follows the stored Off.
  for (bool on : {false, true}) {
    // Written before Restart so that the new run starts with this setting.
    WriteSettings(BaseSettings({{"debug", {{"kumite", on}}}}));
    Restart();
    ServiceScene s;
    s.Build(h->world());
    s.wrapper->HandleSetup();
    EXPECT_EQ(s.kumite->AssignedCase(), on ? "On" : "Off") << on;
    EXPECT_EQ(s.service->saveData().testGroupValues[1], "Kumite_Off") << on;
  }
}

}  // namespace
}  // namespace servicestest
