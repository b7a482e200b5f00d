// The save record: first and second starts, the read fix-ups, unreadable records, the reset
// lock, the game's own user data, a crash in the middle of a save and numbers the record cannot
// hold.
#include <array>
#include <chrono>
#include <limits>
#include <regex>

#include "engine/platform/files.h"
#include "services_test_support.h"

namespace servicestest {
namespace {

using Corvel::HyperCasual::SaveData;

// Exercises the stored save record by starting the service layer, changing the record through the
// service or the preferences, and starting again. StartServices builds the scene in the harness's
// world and runs its set-up; Restart destroys that world and reads the preferences back from disk,
// so unsaved changes are lost. Pointers in a ServiceScene taken before Restart must not be used
// after it, which is why the tests fetch a second scene. Captured log lines are not cleared by
// Restart, so log counts cover the whole test.
class SaveDataTest : public ServicesTest {};

TEST_F(SaveDataTest, FirstStartDrawsStoresAndReportsTheFirstOpen) {
  ServiceScene s = StartServices();
  // The record is on disk with its keys in the record's order and the drawn groups.
  auto j = StoredRecord();
  std::vector<std::string> keys;
  // StoredRecord returns an ordered_json, which iterates in the order of the text; a plain
  // nlohmann::json would sort the keys and hide a change of order.
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"totalPlayTime", "vibrationEnabled", "soundEnabled", "testGroupAssigned",
                                            "reviewRequested", "testGroupValues", "urpDpi", "msaa",
                                            "shadowCascadeEnabled", "firstOpenTime", "userData", "prevFps",
                                            "prevUrpDpi", "prevMsaa", "prevShadowCascadeEnabled", "dFpsPerReso"}));
  EXPECT_EQ(j["testGroupAssigned"], true);
  // Each entry is a unit's name, an underscore and its case, in the order ServiceScene adds the
  // units. The case may hold underscores too: LevelTable_V12_E gives V12_E, not E. The position in
  // this list is also the number in test_group_0 and test_group_1.
  EXPECT_EQ(j["testGroupValues"], nlohmann::ordered_json::array({"LevelTable_V12_E", "Kumite_Off"}));
  EXPECT_EQ(j["urpDpi"], 250);
  EXPECT_EQ(j["msaa"], 1);
  EXPECT_TRUE(j["userData"].is_null());
  EXPECT_TRUE(
      std::regex_match(j["firstOpenTime"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  EXPECT_EQ(s.table->AssignedCase(), "V12_E");
  EXPECT_EQ(s.kumite->AssignedCase(), "Off");

  // The first-open event waits for the back end, which sends the user properties first.
  EXPECT_EQ(Queued(s.service, "qz_first_open"), 1);
  // The back end becomes ready on a worker thread, so frames are stepped with short real sleeps
  // for up to five seconds. The extra frame afterwards gives the queue a chance to reach the file
  // before it is read.
  ASSERT_TRUE(StepUntilReal([&] { return BackendReady(s.service); }));
  h->Step();
  auto lines = AnalyticsLines();
  // An ASSERT, because the indexing below would read past the end of a shorter vector.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0]["kind"], "user_property");
  EXPECT_EQ(lines[0]["name"], "test_group_0");
  EXPECT_EQ(lines[0]["value"], "LevelTable_V12_E");
  EXPECT_EQ(lines[1]["name"], "test_group_1");
  EXPECT_EQ(lines[1]["value"], "Kumite_Off");
  EXPECT_EQ(lines[2]["kind"], "event");
  EXPECT_EQ(lines[2]["name"], "qz_first_open");
  ASSERT_TRUE(lines[2]["params"]["install_time"].is_number_integer());
  const int64_t installTime = lines[2]["params"]["install_time"].get<int64_t>();
  // The earliest of the folders: never later than the data folder made for this test, never in
  // the future, whole seconds in microseconds.
  const int64_t nowMicros =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() *
      1000000;
  EXPECT_GT(installTime, 0);
  EXPECT_LE(installTime, nowMicros);
  // The birth time is optional, so this bound is skipped where none can be had. It comes in
  // seconds and is scaled to the microseconds of install_time.
  if (std::optional<int64_t> born = engine::FolderBirthTime(data_)) {
    EXPECT_LE(installTime, *born * 1000000);
  }
  EXPECT_EQ(installTime % 1000000, 0);
  EXPECT_EQ(EventNames(lines), (std::vector<std::string>{"qz_first_open"}));
}

// Zero stands for an unknown time and must not win as the smallest: {0, 7, 0, 2} gives 2. With
// four zeros nothing is left to compare, and the result is the int64_t maximum.
TEST(InstallTimeTest, TheSmallestNonZeroFolderTimeWinsAndNothingKnownIsTheLargestValue) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    std::array<int64_t, 4> times;
    int64_t expected;
  };
  for (const Case& c : {Case{{5, 3, 4, 9}, 3}, Case{{0, 7, 0, 2}, 2}, Case{{8, 0, 0, 0}, 8}, Case{{0, 0, 0, 6}, 6},
                        Case{{4, 4, 0, 4}, 4}, Case{{0, 0, 0, 0}, kMax}}) {
    EXPECT_EQ(SystemService::InstallTimestampFrom(c.times), c.expected)
        << c.times[0] << " " << c.times[1] << " " << c.times[2] << " " << c.times[3];
  }
}

// Both paths are pointed below a folder that does not exist, then put back straight after the call
// and before any check, so that nothing later in the test works with the missing folders.
TEST_F(SaveDataTest, WithNoFolderToAskTheInstallTimeIsTheLargestValue) {
  const std::string data = engine::Paths::data(), content = engine::Paths::content();
  engine::Paths::SetData(root_ + "/missing/data");
  engine::Paths::SetContent(root_ + "/missing/content");
  const int64_t t = SystemService::GetInstallTimestamp();
  engine::Paths::SetData(data);
  engine::Paths::SetContent(content);
  EXPECT_EQ(t, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(CountLog("GetDirectoryCreateTimestamp : " + root_ + "/missing/data"), 1);
}

TEST_F(SaveDataTest, SecondStartKeepsTheStoredGroupsAndReportsThem) {
  // The returned scene is dropped on purpose: this start only has to put a complete record in the
  // preferences for the edit below.
  StartServices();
  // A case the draw could never give: proof that the second start does not draw again.
  auto j = StoredRecord();
  j["testGroupValues"][1] = "Kumite_On";
  j["totalPlayTime"] = 42.5;
  // StoredRecord hands out a parsed copy, so the edit counts only once it is written back as text.
  // Save is needed as well, because Restart reopens the preferences from their file.
  engine::Prefs::SetString(SystemService::SAVE_DATA_KEY, j.dump());
  engine::Prefs::Save();

  Restart();
  ServiceScene s = StartServices();
  EXPECT_EQ(Queued(s.service, "qz_first_open"), 0);
  EXPECT_EQ(s.service->saveData().testGroupValues, (std::vector<std::string>{"LevelTable_V12_E", "Kumite_On"}));
  EXPECT_EQ(s.service->saveData().totalPlayTime, 42.5);
  // The unit follows the stored group: "Kumite_On" in the record becomes the case "On".
  EXPECT_EQ(s.kumite->AssignedCase(), "On");
  ASSERT_TRUE(StepUntilReal([&] { return BackendReady(s.service); }));
  h->Step();
  auto lines = AnalyticsLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "test_group_0");
  EXPECT_EQ(lines[0]["value"], "LevelTable_V12_E");
  EXPECT_EQ(lines[1]["name"], "test_group_1");
  EXPECT_EQ(lines[1]["value"], "Kumite_On");
  EXPECT_TRUE(EventNames(lines).empty());
}

// One stored text and the values expected after it is read. Fields the text leaves out, or that
// cannot be used, are expected to show the fresh record's values: 250 for urpDpi, 1 for msaa and
// no groups.
struct ReadCase {
  // Also used as the suffix of the generated test name, so it has to be unique in the suite and
  // made of letters and digits.
  const char* name;
  const char* stored;
  float urpDpi;
  int msaa;
  std::vector<std::string> groups;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct. It has to stay in the same namespace as ReadCase.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class SaveDataReadTest : public SaveDataTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SaveDataReadTest, AStoredRecordIsReadWithItsFixUps) {
  // No Save or Restart is needed here: the service starts in the same run and reads the text from
  // the preferences in memory.
  engine::Prefs::SetString(SystemService::SAVE_DATA_KEY, GetParam().stored);
  ServiceScene s = StartServices();
  EXPECT_EQ(Queued(s.service, "qz_first_open"), 0);
  EXPECT_EQ(CountLog("could not be read"), 0);
  EXPECT_FLOAT_EQ(s.service->saveData().urpDpi, GetParam().urpDpi);
  EXPECT_EQ(s.service->saveData().msaa, GetParam().msaa);
  EXPECT_EQ(s.service->saveData().testGroupValues, GetParam().groups);
}

// Each text has testGroupAssigned set to true, so none may count as a first start. The cases pair
// a bad value with good ones to show that only the bad one is replaced: 1e39 is above the largest
// float, about 3.4e38, so urpDpi becomes 250 while msaa 4 and the group A_x are still read. A
// stored zero is replaced too, giving 1 for msaa and 250 for urpDpi.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveDataReadTest,
    ::testing::Values(
        ReadCase{"NoMsaaKey", R"({"testGroupAssigned": true, "urpDpi": 300})", 300, 1, {}},
        ReadCase{"MsaaZero", R"({"testGroupAssigned": true, "msaa": 0, "urpDpi": 300})", 300, 1, {}},
        ReadCase{"DpiZero", R"({"testGroupAssigned": true, "msaa": 4, "urpDpi": 0})", 250, 4, {}},
        ReadCase{"NullGroupsAndText",
                 R"({"testGroupAssigned": true, "testGroupValues": null, "firstOpenTime": null, "userData": null})",
                 250,
                 1,
                 {}},
        // A number the record cannot hold keeps the fresh record's value, not the whole record.
        ReadCase{"FloatBeyondRange",
                 R"({"testGroupAssigned": true, "testGroupValues": ["A_x"], "urpDpi": 1e39, "msaa": 4})",
                 250,
                 4,
                 {"A_x"}},
        ReadCase{"NullNumber", R"({"testGroupAssigned": true, "urpDpi": null, "msaa": 4})", 250, 4, {}},
        ReadCase{"IntBeyondRange", R"({"testGroupAssigned": true, "urpDpi": 300, "msaa": 4294967297})", 300, 1, {}},
        ReadCase{"IntFromHugeFloat", R"({"testGroupAssigned": true, "urpDpi": 300, "msaa": -1e30})", 300, 1, {}},
        ReadCase{"UnknownKeysIgnored",
                 R"({"testGroupAssigned": true, "testGroupValues": ["A_x"], "future": 1})",
                 250,
                 1,
                 {"A_x"}}),
    [](const auto& info) { return std::string(info.param.name); });

class SaveDataUnreadableTest : public SaveDataTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SaveDataUnreadableTest, AnUnreadableRecordIsAFirstStart) {
  engine::Prefs::SetString(SystemService::SAVE_DATA_KEY, GetParam());
  ServiceScene s = StartServices();
  EXPECT_EQ(CountLog("SaveData could not be read", engine::LogKind::Exception), 1);
  EXPECT_EQ(Queued(s.service, "qz_first_open"), 1);
  EXPECT_EQ(s.service->saveData().testGroupValues, (std::vector<std::string>{"LevelTable_V12_E", "Kumite_Off"}));
  // The new record replaced the bad one on disk.
  EXPECT_EQ(StoredRecord()["testGroupAssigned"], true);
}

// These spoil the whole record, unlike the null or out-of-range numbers above: text cut off before
// its closing brace, an array in place of an object, a string where a number belongs, and numbers
// where group names belong.
INSTANTIATE_TEST_SUITE_P(Cases, SaveDataUnreadableTest,
                         ::testing::Values("{\"totalPlayTime\": 3", "[1, 2]", R"({"msaa": "two"})",
                                           R"({"testGroupValues": [1, 2]})"));

TEST_F(SaveDataTest, AnEmptyOrNullRecordIsAQuietFirstStart) {
  for (const char* text : {"", "null"}) {
    engine::Prefs::SetString(SystemService::SAVE_DATA_KEY, text);
    ServiceScene s = StartServices();
    EXPECT_EQ(Queued(s.service, "qz_first_open"), 1) << text;
    // Gives the next text a new world, so that two service scenes never share one. The record
    // saved by this pass does not matter, as the next SetString replaces it.
    Restart();
  }
  EXPECT_EQ(CountLog("could not be read"), 0);
}

// A reset stores a fresh record and then locks saving for the rest of the run. Settings can still
// change in memory, but the stored record must stay as the reset left it until a new service
// starts.
TEST_F(SaveDataTest, AfterAResetNothingIsSavedUntilTheNextStart) {
  ServiceScene s = StartServices();
  s.service->Record().Edit().totalPlayTime = 500;
  ASSERT_TRUE(s.service->Save());
  s.service->ResetSaveData();
  EXPECT_EQ(CountLog("SaveData has been reseted. REBOOT APPLICATION.", engine::LogKind::Warning), 1);
  // The reset record (drawn again) is what is on disk.
  EXPECT_EQ(StoredRecord()["totalPlayTime"], 0);
  EXPECT_EQ(StoredRecord()["testGroupValues"], nlohmann::ordered_json::array({"LevelTable_V12_E", "Kumite_Off"}));

  s.wrapper->HandleToggleSound();
  EXPECT_FALSE(s.wrapper->SoundEnabled());  // in memory
  EXPECT_EQ(StoredRecord()["soundEnabled"], true);
  // Counted before the direct Save() below, so this one error belongs to the save that the sound
  // toggle attempted. The kind matters, since the reset's own warning begins with the same words.
  EXPECT_EQ(CountLog("SaveData has been reseted. REBOOT APPLICATION. Save() is ignored.", engine::LogKind::Error), 1);
  EXPECT_FALSE(s.service->Save());

  struct Progress {
    int stars = 0;
    void Serialize(engine::Archive& ar) { ar.Field("stars", stars); }
  };
  EXPECT_FALSE(s.service->SaveUserData(Progress{3}));  // refused by the lock: not saved
  EXPECT_TRUE(StoredRecord()["userData"].is_null());

  Restart();
  ServiceScene again = StartServices();
  EXPECT_TRUE(again.service->SoundEnabled());
  EXPECT_EQ(again.service->saveData().totalPlayTime, 0);
  // Unlike a deleted record, a reset one already has its groups assigned, so the next start does
  // not report a first open again.
  EXPECT_EQ(Queued(again.service, "qz_first_open"), 0);
  EXPECT_TRUE(again.service->Save());
}

TEST_F(SaveDataTest, DeletingTheRecordMakesTheNextStartAFirstStart) {
  ServiceScene s = StartServices();
  engine::Prefs::SetInt("LevelIndex", 4);
  s.service->DeleteSaveData();
  EXPECT_FALSE(engine::Prefs::HasKey(SystemService::SAVE_DATA_KEY));
  EXPECT_EQ(engine::Prefs::GetInt("LevelIndex"), 4);  // nothing else goes
  // Restart reads the preferences from disk, so the first open below also shows that the deletion
  // reached the file and not just memory.
  Restart();
  ServiceScene again = StartServices();
  EXPECT_EQ(Queued(again.service, "qz_first_open"), 1);
}

TEST_F(SaveDataTest, ResetWithoutRememberedEntriesIsIgnored) {
  MakeHarness();
  // Added by hand instead of through StartServices: without the wrapper's HandleSetup the service
  // has no A/B entries to draw from. The refused reset must leave the record alone and must not
  // set the save lock, which the last Save() checks.
  auto* service = h->world().CreateObject("SystemService")->AddComponent<SystemService>();
  service->Record().Edit().totalPlayTime = 7;
  service->ResetSaveData();
  EXPECT_EQ(CountLog("No AB TestEntries Set. ResetSaveData() is ignored.", engine::LogKind::Error), 1);
  EXPECT_EQ(service->saveData().totalPlayTime, 7);
  EXPECT_TRUE(service->Save());
}

struct Progress {
  int stars = 0;
  std::string name;
  std::vector<int> best;
  // The same method serves both directions: SaveUserData writes the fields through the archive and
  // LoadUserData fills them, so a field name is also its JSON key and renaming one loses the
  // stored value.
  void Serialize(engine::Archive& ar) {
    ar.Field("stars", stars);
    ar.Field("name", name);
    ar.Field("best", best);
  }
};

TEST_F(SaveDataTest, UserDataRoundTripsAndBadTextGivesANewRecord) {
  ServiceScene s = StartServices();
  EXPECT_FALSE(s.service->HasUserData());
  EXPECT_EQ(s.service->LoadUserData<Progress>().stars, 0);
  ASSERT_TRUE(s.service->SaveUserData(Progress{5, "ガム", {3, 1}}));
  EXPECT_TRUE(s.service->HasUserData());

  Restart();
  ServiceScene again = StartServices();
  Progress p = again.service->LoadUserData<Progress>();
  EXPECT_EQ(p.stars, 5);
  EXPECT_EQ(p.name, "ガム");
  EXPECT_EQ(p.best, (std::vector<int>{3, 1}));

  // User data is kept in the record as a string that itself holds JSON. Text in place of the
  // number makes the load log an exception and return a default Progress rather than a half-filled
  // one.
  again.service->Record().Edit().userData = "{\"stars\": \"many\"}";
  Progress bad = again.service->LoadUserData<Progress>();
  EXPECT_EQ(bad.stars, 0);
  EXPECT_EQ(CountLog("SystemService.LoadUserData", engine::LogKind::Exception), 1);
  again.service->Record().Edit().userData = "null";
  EXPECT_EQ(again.service->LoadUserData<Progress>().stars, 0);
  // Still 1, from the bad text above: a stored "null" gives a new Progress without logging
  // anything.
  EXPECT_EQ(CountLog("SystemService.LoadUserData", engine::LogKind::Exception), 1);
}

TEST_F(SaveDataTest, ACrashDuringASaveLeavesTheLastRecordReadable) {
  ServiceScene s = StartServices();
  s.service->Record().Edit().totalPlayTime = 120;
  ASSERT_TRUE(s.service->Save());
  // The next save dies between writing its temporary file and putting it in place.
  s.service->Record().Edit().totalPlayTime = 999;
  // Does by hand what a save would do, up to the point of the crash: the new text is in memory and
  // in the temporary file, but prefs.json still holds 120. Restart drops the memory copy, so 999
  // must not come back.
  engine::Prefs::SetString(SystemService::SAVE_DATA_KEY, engine::ToJsonText(s.service->saveData()));
  ASSERT_TRUE(engine::Prefs::SaveWithoutCommitForTest());

  Restart();
  ServiceScene again = StartServices();
  EXPECT_EQ(Queued(again.service, "qz_first_open"), 0);
  EXPECT_EQ(again.service->saveData().totalPlayTime, 120);
}

// A non-finite value is written as null; the next start reads the rest of the record instead of
// drawing new groups as on a first start.
TEST_F(SaveDataTest, ANonFiniteValueSurvivesTheRoundTripAsItsDefault) {
  ServiceScene s = StartServices();
  // Copied by value, because Restart destroys the service that owns the original.
  std::vector<std::string> groups = s.service->saveData().testGroupValues;
  s.service->Record().Edit().totalPlayTime = 77;
  s.service->Record().Edit().dFpsPerReso = std::numeric_limits<float>::infinity();
  s.service->Record().Edit().prevFps = std::numeric_limits<float>::quiet_NaN();
  ASSERT_TRUE(s.service->Save());
  EXPECT_TRUE(StoredRecord()["dFpsPerReso"].is_null());

  Restart();
  ServiceScene again = StartServices();
  EXPECT_EQ(Queued(again.service, "qz_first_open"), 0);
  EXPECT_EQ(CountLog("could not be read"), 0);
  // This value and the absent first open are what tell a record that was read from a newly drawn
  // one, since a fresh draw in these tests gives the same groups.
  EXPECT_EQ(again.service->saveData().totalPlayTime, 77);
  EXPECT_EQ(again.service->saveData().testGroupValues, groups);
  EXPECT_EQ(again.service->saveData().dFpsPerReso, 0.f);
  EXPECT_EQ(again.service->saveData().prevFps, 0.f);
  // One warning for each of the two nulls, dFpsPerReso and prevFps.
  EXPECT_EQ(CountLog("keeps its default", engine::LogKind::Warning), 2);
}

// No test step calls Save() here, so the values found after Restart show that each toggle saves by
// itself.
TEST_F(SaveDataTest, SettingsTogglesPersistAcrossRestarts) {
  ServiceScene s = StartServices();
  s.wrapper->HandleToggleSound();
  s.wrapper->HandleToggleVibration();
  EXPECT_FALSE(s.wrapper->SoundEnabled());
  EXPECT_FALSE(s.wrapper->VibrationEnabled());

  Restart();
  ServiceScene again = StartServices();
  EXPECT_FALSE(again.wrapper->SoundEnabled());
  EXPECT_FALSE(again.wrapper->VibrationEnabled());
  // Toggling twice leaves the setting as it was, saved both times.
  again.wrapper->HandleToggleSound();
  // Sound was off after the restart, so the first toggle stores true and the second false.
  // Checking the stored record after each one shows that both were saved, which the final state
  // alone would not.
  EXPECT_EQ(StoredRecord()["soundEnabled"], true);
  again.wrapper->HandleToggleSound();
  EXPECT_EQ(StoredRecord()["soundEnabled"], false);
}

}  // namespace
}  // namespace servicestest
