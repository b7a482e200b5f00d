// The SDK settings file (settings.json in the config folder) as every test writes it: one key set
// shaped like real keys and unique enough to search outputs for, the sections tests switch on
// (event tokens, an attribution, quick ads), and the writer that makes the SDK read it again.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sdk/settings.h"

namespace testsupport {

// Secrets of the test settings.
inline constexpr const char* kInterstitialId = "5e1ec7ab1e000001";
inline constexpr const char* kRewardedId = "5e1ec7ab1e000002";
inline constexpr const char* kBannerId = "5e1ec7ab1e000003";
inline constexpr const char* kAppToken = "z9x8c7v6b5n4";
inline constexpr const char* kSdkKey = "SDK-KEY-7f3e9a1b2c";
// Digits only, so it is kept out of the file scan (any run writes digits).
inline constexpr const char* kTapCode = "2468";
// Event tokens some tests switch on (the build's key set has them empty).
inline constexpr const char* kLevelStartToken = "tokLevelStart91";
inline constexpr const char* kLevelEndToken = "tokLevelEnd91";
inline constexpr const char* kLevelLoopToken = "tokLevelLoop91";
inline constexpr const char* kEngagementToken = "tokEngage91";

inline std::vector<std::string> Secrets() {
  return {kInterstitialId,  kRewardedId,    kBannerId,       kAppToken,       kSdkKey,
          kLevelStartToken, kLevelEndToken, kLevelLoopToken, kEngagementToken};
}

// The build's key set (empty event tokens, no session token), with `extra` merged in (objects
// merge, values replace).
inline nlohmann::json BaseSettings(const nlohmann::json& extra = nlohmann::json::object()) {
  nlohmann::json j = {
      {"adKeys",
       {{"AdKeysCpiTest",
         {{"InterstitialAdUnitId", kInterstitialId},
          {"RewardedAdUnitId", kRewardedId},
          {"BannerAdUnitId", kBannerId},
          {"TrackerAppToken", kAppToken},
          {"TrackerEngagementEventToken", ""},
          {"TrackerLevelEndEventToken", ""},
          {"TrackerLevelLoopEventToken", ""},
          {"TrackerLevelStartEventToken", ""},
          {"TrackerSessionStartEventToken", nullptr}}}}},
      {"sdkKeys", {{"adMediation", kSdkKey}}},
      {"debug", {{"tapCodePassword", kTapCode}}},
      {"analytics", {{"checkSeconds", 0.0}}},
      {"vibration", {{"controllers", true}}},
  };
  j.merge_patch(extra);
  return j;
}

// The event tokens in the file, where the SDK stand-ins learn which texts are secrets (and write
// them by their key names); whether they are sent is the key class's choice.
inline nlohmann::json WithEventTokens() {
  return {{"adKeys",
           {{"AdKeysCpiTest",
             {{"TrackerEngagementEventToken", kEngagementToken},
              {"TrackerLevelEndEventToken", kLevelEndToken},
              {"TrackerLevelLoopEventToken", kLevelLoopToken},
              {"TrackerLevelStartEventToken", kLevelStartToken}}}}}};
}

// An attribution the tracker stand-in reports `delaySeconds` after its start.
inline nlohmann::json WithAttribution(double delaySeconds) {
  return {{"tracker",
           {{"attributionDelaySeconds", delaySeconds},
            {"attribution",
             {{"trackerToken", "trk001"},
              {"trackerName", "Paid::Campaign"},
              {"network", "Paid"},
              {"campaign", "spring"},
              {"adgroup", "g1"},
              {"creative", "c1"},
              {"clickLabel", "cl"},
              {"adid", "device-ad-id"},
              {"costType", "cpi"},
              {"costAmount", 0.75},
              {"costCurrency", "USD"},
              {"fbInstallReferrer", "ref"}}}}}};
}

// Ads that start in two frames, load in 0.2 s and show for 1 s, online; `extra` is merged in.
inline nlohmann::json QuickAds(const nlohmann::json& extra = nlohmann::json::object()) {
  nlohmann::json j = {{"ads",
                       {{"initialize", {{"mode", "succeed"}, {"frames", 2}}},
                        {"countryCode", "US"},
                        {"interstitial", {{"latencySeconds", 0.2}, {"durationSeconds", 1.0}, {"revenue", 0.002}}},
                        {"rewarded", {{"latencySeconds", 0.2}, {"durationSeconds", 1.0}, {"revenue", 0.01}}},
                        {"banner", {{"latencySeconds", 0.1}, {"revenue", 0.0002}}}}},
                      {"network", {{"reachability", "online"}}}};
  j.merge_patch(extra);
  return j;
}

// Writes settings.json into `configFolder` and has the SDK read it again.
inline void WriteSettingsFile(const std::string& configFolder, const std::string& text) {
  std::ofstream(configFolder + "/settings.json", std::ios::binary) << text;
  sdk::Settings::Reload();
}

}  // namespace testsupport
