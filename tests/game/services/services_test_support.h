// Shared set-up of the service-layer tests: a fresh config and data folder per test with a
// settings file whose keys are shaped like real ones (and unique enough to search the outputs
// for), preferences stored in that data folder, a log recorder, readers of the JSON-lines files,
// and a builder of the service objects as the scene template lays them out.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/render/render.h"
#include "engine/testing/harness.h"
#include "engine/ui/ui.h"
#include "game/abtests/abtests.h"
#include "game/audio_input/audio_input.h"
#include "game/audio_input/vibrator.h"
#include "game/core/core.h"
#include "game/gimmicks/camera_framing.h"
#include "game/services/services.h"
#include "game/services/services2.h"
#include "sdk/network.h"
#include "sdk/settings.h"

namespace servicestest {

using Corvel::HyperCasual::Analytics;
using Corvel::HyperCasual::CpiTestKit;
using Corvel::HyperCasual::SystemService;
using Corvel::HyperCasual::TrackerWrapper;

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

// The build's key set (empty level tokens, no session token), with `extra` merged in.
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

inline nlohmann::json WithEventTokens() {
  return {{"adKeys",
           {{"AdKeysCpiTest",
             {{"TrackerEngagementEventToken", kEngagementToken},
              {"TrackerLevelEndEventToken", kLevelEndToken},
              {"TrackerLevelLoopEventToken", kLevelLoopToken},
              {"TrackerLevelStartEventToken", kLevelStartToken}}}}}};
}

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

// Records keep their key order (parameters are written in the order they were given).
using Record = nlohmann::ordered_json;

inline std::vector<Record> ReadLines(const std::string& path) {
  std::vector<Record> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) out.push_back(Record::parse(line));
  return out;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Event records of analytics.jsonl (user properties left out).
inline std::vector<Record> Events(const std::vector<Record>& lines) {
  std::vector<Record> out;
  for (auto& l : lines)
    if (l.value("kind", "") == "event") out.push_back(l);
  return out;
}
inline std::vector<std::string> EventNames(const std::vector<Record>& lines) {
  std::vector<std::string> out;
  for (auto& l : Events(lines)) out.push_back(l["name"].get<std::string>());
  return out;
}

inline void RegisterAll() {
  engine::Resources::RegisterCoreLoaders();
  engine::RegisterAssetComponents();
  engine::RegisterRenderComponents();
  engine::RegisterUiComponents();
  engine::RegisterAudioComponents();
  RegisterAudioInputComponents();
  RegisterGameCoreComponents();
  RegisterCameraFramingComponents();  // the main scene's camera rig
  RegisterGameAbtestsComponents();
  RegisterGameServicesComponents();
  RegisterGameServicesIIComponents();  // the scene's service object carries both halves
}

// The service objects, built in code the way content/Corvel/Prefabs/SystemServices.json lays
// them out, plus an A/B manager with the two live units.
struct ServiceScene {
  engine::GameObject* root = nullptr;
  SystemService* service = nullptr;
  Corvel::SoundManager* sound = nullptr;
  CpiTestKit* kit = nullptr;
  TrackerWrapper* tracker = nullptr;
  Moldwork::SystemServiceWrapper* wrapper = nullptr;
  Moldwork::CpiTestKitWrapper* kitWrapper = nullptr;
  AbTestManager* ab = nullptr;
  LevelTableTest* table = nullptr;
  KumiteTest* kumite = nullptr;

  void Build(engine::World& w, engine::Transform* parent = nullptr, bool withSound = false) {
    root = w.CreateObject("SystemServices", parent);
    engine::GameObject* wrapperObject = w.CreateObject("SystemServiceWrapper", root->transform());
    wrapper = wrapperObject->AddComponent<Moldwork::SystemServiceWrapper>();
    kitWrapper = wrapperObject->AddComponent<Moldwork::CpiTestKitWrapper>();
    engine::GameObject* kitObject = w.CreateObject("CpiTestKit", root->transform());
    tracker = kitObject->AddComponent<TrackerWrapper>();
    kit = kitObject->AddComponent<CpiTestKit>();
    kit->tracker.Reset(tracker);
    engine::GameObject* serviceObject = w.CreateObject("SystemService", root->transform());
    service = serviceObject->AddComponent<SystemService>();
    if (withSound) {
      sound = w.CreateObject("SoundManager", serviceObject->transform())->AddComponent<Corvel::SoundManager>();
      service->soundManager.Reset(sound);
    }
    engine::GameObject* abObject = w.CreateObject("AbTests", root->transform());
    ab = abObject->AddComponent<AbTestManager>();
    table = abObject->AddComponent<LevelTableTest>();
    kumite = abObject->AddComponent<KumiteTest>();
    ab->units.push_back({"LevelTable", engine::Ref<IAbTestUnit>(table)});
    ab->units.push_back({"Kumite", engine::Ref<IAbTestUnit>(kumite)});
    wrapper->systemService.Reset(service);
    wrapper->cpiTestKit.Reset(kit);
    wrapper->abTestManager.Reset(ab);
    kitWrapper->cpiTestKit.Reset(kit);
  }
};

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gumlab_services_XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
    config_ = root_ + "/config";
    data_ = root_ + "/data";
    std::filesystem::create_directories(config_);
    std::filesystem::create_directories(data_);
    engine::Paths::SetConfig(config_);
    engine::Paths::SetData(data_);
    engine::Paths::SetContent(GUMLAB_CONTENT);
    sdk::Network::SetDebugOverride(std::nullopt);
    WriteSettings(BaseSettings());
    engine::Prefs::ResetForTest();
    engine::Prefs::Open(DataFile("prefs.json"));
    engine::Resources::ClearCache();
    RegisterAll();
    Corvel::HyperCasual::Vibrator::ResetInstance();
    logId_ = engine::Log::Subscribe([this](const std::string& text, const std::string& stack, engine::LogKind k) {
      logLines.push_back(text);
      logStacks.push_back(stack);
      logKinds.push_back(k);
    });
  }
  void TearDown() override {
    h.reset();
    engine::Log::Unsubscribe(logId_);
    Corvel::HyperCasual::Vibrator::ResetInstance();
    engine::Prefs::ResetForTest();
    engine::Resources::ClearCache();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    sdk::Settings::Reload();  // the config folder is gone: later tests see no keys
  }

  void WriteSettings(const nlohmann::json& j) {
    std::ofstream(config_ + "/settings.json", std::ios::binary) << j.dump(2);
    sdk::Settings::Reload();
  }
  std::string DataFile(const std::string& name) const { return data_ + "/" + name; }
  std::vector<Record> AnalyticsLines() const { return ReadLines(DataFile("analytics.jsonl")); }
  std::vector<Record> TrackerLines() const { return ReadLines(DataFile("tracker.jsonl")); }

  void MakeHarness(engine::testing::HarnessOptions o = {}) { h = std::make_unique<engine::testing::Harness>(o); }
  // As a new run of the app: a new world, the preferences read back from the disk.
  void Restart(engine::testing::HarnessOptions o = {}) {
    h.reset();
    engine::Prefs::ResetForTest();
    engine::Prefs::Open(DataFile("prefs.json"));
    engine::Resources::ClearCache();
    Corvel::HyperCasual::Vibrator::ResetInstance();
    MakeHarness(o);
  }
  // The service layer of a fresh scene, started as the main system's set-up step starts it.
  ServiceScene StartServices(bool withSound = false) {
    if (!h) MakeHarness();
    ServiceScene s;
    s.Build(h->world(), nullptr, withSound);
    s.wrapper->HandleSetup();
    return s;
  }
  nlohmann::ordered_json StoredRecord() const {
    return nlohmann::ordered_json::parse(engine::Prefs::GetString(SystemService::SAVE_DATA_KEY, "null"));
  }
  static int Queued(const SystemService* s, const std::string& name) {
    int n = 0;
    for (auto& e : s->analytics->eventQueue) n += e.CustomName && *e.CustomName == name;
    return n;
  }
  // Steps frames (with a short real sleep, for the back end's worker thread) until pred holds.
  bool StepUntilReal(const std::function<bool()>& pred, double seconds = 5.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      h->Step();
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  bool BackendReady(SystemService* s) const { return s->analyticsBackend && s->analyticsBackend->Ready(); }

  int CountLog(const std::string& text, std::optional<engine::LogKind> kind = std::nullopt) const {
    int n = 0;
    for (size_t i = 0; i < logLines.size(); ++i)
      if (logLines[i].find(text) != std::string::npos && (!kind || logKinds[i] == *kind)) ++n;
    return n;
  }
  std::string AllLogText() const {
    std::string s;
    for (size_t i = 0; i < logLines.size(); ++i) s += logLines[i] + "\n" + logStacks[i] + "\n";
    return s;
  }
  // Every file under the data folder, and the log, is free of every secret.
  void ExpectNoSecretAnywhere() const {
    std::string log = AllLogText();
    for (auto& secret : Secrets()) EXPECT_EQ(log.find(secret), std::string::npos) << "log holds " << secret;
    for (auto& entry : std::filesystem::recursive_directory_iterator(data_)) {
      if (!entry.is_regular_file()) continue;
      std::string text = ReadText(entry.path().string());
      for (auto& secret : Secrets())
        EXPECT_EQ(text.find(secret), std::string::npos) << entry.path().filename() << " holds " << secret;
    }
  }

  std::unique_ptr<engine::testing::Harness> h;
  std::vector<std::string> logLines, logStacks;
  std::vector<engine::LogKind> logKinds;
  std::string root_, config_, data_;

 private:
  int logId_ = 0;
};

}  // namespace servicestest
