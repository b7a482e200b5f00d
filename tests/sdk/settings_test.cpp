// Settings of the stand-ins: the shipped example, defaults, type errors by pointer, keys that
// never fall back, and secrets that never leave through messages.
#include "sdk/settings.h"

#include "sdk_fixture.h"

namespace sdktest {
namespace {

using sdk::Settings;

// Checks how a settings file turns into a Settings object: which values are read, which fall back
// to a default and what is reported through problems(). Most tests write a file with WriteSettings
// and then ask Settings::Current(), while two parse directly through FromFile or FromText. A wrong
// behaviour field keeps its default and adds a problem; a wrong or missing key is simply absent.
// The later tests look at the same secrets from the other side: messages must not contain them,
// and Scrub must take them out of text.
class SettingsTest : public SdkTest {};

// Writes no settings first, so Current() has to work without a file. Keys come back empty while
// behaviour gets usable defaults, such as a fill rate of 1.0, and the missing file does not count
// as a problem.
TEST_F(SettingsTest, MissingFileMeansNoKeysAndDefaultBehaviour) {
  const Settings& s = Settings::Current();
  EXPECT_FALSE(s.loadedFromFile());
  EXPECT_TRUE(s.adKeySetNames().empty());
  EXPECT_FALSE(s.sdkKey("adMediation"));
  EXPECT_FALSE(s.tapCodePassword());
  EXPECT_EQ(s.ads().interstitial.fillRate, 1.0);
  EXPECT_EQ(s.ads().initMode, sdk::AdInitMode::Succeed);
  EXPECT_EQ(s.reachability(), sdk::ReachabilityOverride::Host);
  EXPECT_TRUE(s.problems().empty());
}

TEST_F(SettingsTest, ShippedExampleHasTheShapesOfTheKeys) {
  Settings s = Settings::FromFile(std::string(GUMLAB_CONTENT) + "/Settings/settings.example.json");
  ASSERT_TRUE(s.loadedFromFile());
  // The streamed front() is evaluated only when the expectation fails, which means the list has an
  // entry, so an empty vector is not touched.
  EXPECT_TRUE(s.problems().empty()) << s.problems().front();
  auto k = s.adKeySet("AdKeysCpiTest");
  ASSERT_TRUE(k);
  // An absent value gives false as well, so a missing id fails just like a malformed one. Sixteen
  // lower-case hex digits pass; fifteen digits or a capital A do not.
  auto hex16 = [](const std::optional<std::string>& v) {
    return v && v->size() == 16 && v->find_first_not_of("0123456789abcdef") == std::string::npos;
  };
  EXPECT_TRUE(hex16(k->interstitialAdUnitId));
  EXPECT_TRUE(hex16(k->rewardedAdUnitId));
  EXPECT_TRUE(hex16(k->bannerAdUnitId));
  ASSERT_TRUE(k->trackerAppToken);
  EXPECT_EQ(k->trackerAppToken->size(), 12u);
  EXPECT_EQ(k->trackerAppToken->find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
  // Empty and null tokens stay apart.
  ASSERT_TRUE(k->trackerLevelStartEventToken);
  EXPECT_EQ(*k->trackerLevelStartEventToken, "");
  EXPECT_FALSE(k->trackerSessionStartEventToken);
  ASSERT_TRUE(s.tapCodePassword());
  // The set starts at 1, so a code containing 0 would fail here.
  EXPECT_EQ(s.tapCodePassword()->find_first_not_of("123456789"), std::string::npos);
  EXPECT_TRUE(s.sdkKey("adMediation"));
}

// Sets one field of each kind: a name that maps to an enum, an integer, a string, fractions and a
// flag. The mode and the fill rate differ from the defaults Succeed and 1.0, so a reader that
// ignored the file would fail.
TEST_F(SettingsTest, BehaviourFieldsAreRead) {
  WriteSettings(BaseSettings(
      {{"ads",
        {{"initialize", {{"mode", "never"}, {"frames", 7}}},
         {"countryCode", "JP"},
         {"interstitial",
          {{"fillRate", 0.25}, {"latencySeconds", 3.5}, {"failure", "display"}, {"neverReportsClosed", true}}}}},
       {"network", {{"reachability", "offline"}}},
       {"tracker", {{"attributionDelaySeconds", -1}}}}));
  const Settings& s = Settings::Current();
  EXPECT_EQ(s.ads().initMode, sdk::AdInitMode::Never);
  EXPECT_EQ(s.ads().initFrames, 7);
  EXPECT_EQ(s.ads().countryCode, "JP");
  // Exact comparison works because 0.25 and 3.5 have exact binary forms.
  EXPECT_EQ(s.ads().interstitial.fillRate, 0.25);
  EXPECT_EQ(s.ads().interstitial.latencySeconds, 3.5);
  EXPECT_EQ(s.ads().interstitial.failure, sdk::AdFailureMode::Display);
  EXPECT_TRUE(s.ads().interstitial.neverReportsClosed);
  EXPECT_EQ(s.ads().rewarded.failure, sdk::AdFailureMode::None);  // untouched format keeps its default
  EXPECT_EQ(s.reachability(), sdk::ReachabilityOverride::Offline);
  EXPECT_EQ(s.tracker().attributionDelaySeconds, -1);
  EXPECT_TRUE(s.problems().empty());
}

// One wrong field. The patch goes into BaseSettings, the pointer is the JSON pointer that the
// problem must mention, and the name becomes part of the test's name, so it must be unique and use
// only letters, digits and underscores.
struct BadField {
  const char* name;
  nlohmann::json patch;
  const char* pointer;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const BadField& c, std::ostream* os) { *os << c.name; }

class SettingsBadFieldTest : public SdkTest, public ::testing::WithParamInterface<BadField> {};

TEST_P(SettingsBadFieldTest, WrongFieldNamesFileAndPointerAndKeepsTheDefault) {
  WriteSettings(BaseSettings(GetParam().patch));
  const Settings& s = Settings::Current();
  // Exactly one entry, even when a whole section is wrong: its fields do not each add their own.
  ASSERT_EQ(s.problems().size(), 1u);
  EXPECT_NE(s.problems()[0].find("settings.json"), std::string::npos) << s.problems()[0];
  EXPECT_NE(s.problems()[0].find(GetParam().pointer), std::string::npos) << s.problems()[0];
  EXPECT_EQ(Count(engine::LogKind::Error), 1);
  sdk::AdSettings defaults;
  EXPECT_EQ(s.ads().interstitial.fillRate, defaults.interstitial.fillRate);
  EXPECT_EQ(s.ads().interstitial.failure, defaults.interstitial.failure);
  EXPECT_EQ(s.ads().initFrames, 2);  // the rest of the file still counts
}

// The cases are a wrong type, a number out of range, an unknown name and a section that is not an
// object. In the last one the pointer ends at the section itself.
INSTANTIATE_TEST_SUITE_P(
    Fields, SettingsBadFieldTest,
    ::testing::Values(
        BadField{"FillRateString", {{"ads", {{"interstitial", {{"fillRate", "all"}}}}}}, "/ads/interstitial/fillRate"},
        BadField{"FillRateAboveOne", {{"ads", {{"interstitial", {{"fillRate", 1.5}}}}}}, "/ads/interstitial/fillRate"},
        BadField{
            "UnknownFailure", {{"ads", {{"interstitial", {{"failure", "sometimes"}}}}}}, "/ads/interstitial/failure"},
        BadField{"SectionNotObject", {{"ads", {{"interstitial", 3}}}}, "/ads/interstitial"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, KeysNeverFallBack) {
  // A key of the wrong type is absent, not replaced by anything.
  auto j = BaseSettings();
  j["adKeys"]["AdKeysCpiTest"]["InterstitialAdUnitId"] = 1234;
  WriteSettings(j);
  auto k = Settings::Current().adKeySet("AdKeysCpiTest");
  ASSERT_TRUE(k);
  EXPECT_FALSE(k->interstitialAdUnitId);
  // The neighbouring key is still read, so one bad key does not discard its set.
  EXPECT_EQ(*k->rewardedAdUnitId, kRewardedId);
  // The example file is never read in place of a missing settings file.
  std::filesystem::remove(config_ + "/settings.json");
  // Current() has already been read from the file removed above; Reload makes it look at the disk
  // again.
  Settings::Reload();
  EXPECT_FALSE(Settings::Current().adKeySet("AdKeysCpiTest"));
}

TEST_F(SettingsTest, BrokenFileMessageNeverQuotesTheText) {
  // The parser would normally quote the text it stopped at: here, a key.
  WriteSettingsText(std::string("{\"sdkKeys\": {\"adMediation\": \"") + kSdkKey + "\" x}");
  const Settings& s = Settings::Current();
  ASSERT_EQ(s.problems().size(), 1u);
  EXPECT_NE(s.problems()[0].find("not valid JSON"), std::string::npos);
  EXPECT_EQ(AllLogText().find(kSdkKey), std::string::npos) << AllLogText();
  // The key was complete before the parser stopped, yet nothing from a half-read file is kept.
  EXPECT_FALSE(s.sdkKey("adMediation"));
}

// The largest double is about 1.8e308. For a number beyond it nlohmann::json throws out_of_range,
// not parse_error, so catching parse errors alone would let it escape from FromText.
TEST_F(SettingsTest, ANumberBeyondADoubleIsAProblemNotAnEscapingException) {
  for (const char* number : {"1e309", "-1e400", "1e99999"}) {
    SCOPED_TRACE(number);
    std::string text = std::string("{\"ads\": {\"interstitialFillRate\": ") + number + "}}";
    Settings s;
    ASSERT_NO_THROW(s = Settings::FromText(text, "settings.json"));
    ASSERT_EQ(s.problems().size(), 1u);
    EXPECT_NE(s.problems()[0].find("settings.json"), std::string::npos) << s.problems()[0];
    EXPECT_NE(s.problems()[0].find("too large"), std::string::npos) << s.problems()[0];
  }
}

TEST_F(SettingsTest, ScrubRedactAndSecretNames) {
  WriteSettings(BaseSettings());
  const Settings& s = Settings::Current();
  std::string text =
      std::string("unit ") + kInterstitialId + " token=" + kLevelStartToken + " key " + kSdkKey + " code " + kTapCode;
  std::string scrubbed = s.Scrub(text);
  for (const char* secret : {kInterstitialId, kLevelStartToken, kSdkKey, kTapCode})
    EXPECT_EQ(scrubbed.find(secret), std::string::npos) << scrubbed;
  EXPECT_EQ(scrubbed, "unit <redacted> token=<redacted> key <redacted> code <redacted>");
  // SecretName turns a value back into the name of its setting, so a record can say which key was
  // used without showing it.
  EXPECT_EQ(s.SecretName(kLevelStartToken).value_or(""), "TrackerLevelStartEventToken");
  EXPECT_EQ(s.SecretName(kBannerId).value_or(""), "BannerAdUnitId");
  EXPECT_FALSE(s.SecretName("not a key"));
  EXPECT_FALSE(s.IsSecret(""));  // empty tokens are not secrets
  EXPECT_EQ(sdk::Redact(kAppToken), "<redacted>");
  EXPECT_EQ(sdk::Redact(""), "");
  EXPECT_EQ(sdk::Redact(std::optional<std::string>()), "");
}

TEST_F(SettingsTest, ShortSecretIsReportedBecauseItCannotBeScrubbed) {
  auto j = BaseSettings();
  j["debug"]["tapCodePassword"] = "159";
  WriteSettings(j);
  const Settings& s = Settings::Current();
  ASSERT_EQ(s.problems().size(), 1u);
  EXPECT_NE(s.problems()[0].find("tapCodePassword"), std::string::npos);
  EXPECT_EQ(s.problems()[0].find("159"), std::string::npos);
  // The three-character code also occurs inside ordinary numbers such as 1590, so Scrub leaves it
  // alone and the problem entry is the only sign.
  EXPECT_EQ(s.Scrub("frame 1590"), "frame 1590");
}

}  // namespace
}  // namespace sdktest
