// Shared set-up of the SDK stand-in tests: a fresh temporary config and data dir per test, the
// tests' settings file (tests/support/settings_file.h) written there and loaded, a log recorder,
// and readers for the JSON-lines files.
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

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "sdk/network.h"
#include "sdk/settings.h"
#include "tests/support/settings_file.h"

namespace sdktest {

using testsupport::kAppToken;
using testsupport::kBannerId;
using testsupport::kInterstitialId;
using testsupport::kLevelEndToken;
using testsupport::kLevelStartToken;
using testsupport::kRewardedId;
using testsupport::kSdkKey;
using testsupport::kTapCode;

// The tests' settings file with the event tokens set (the stand-ins take them for secrets) and
// the ad SDK started in two frames; `extra` is merged in (objects merge, values replace).
inline nlohmann::json BaseSettings(const nlohmann::json& extra = nlohmann::json::object()) {
  nlohmann::json j = testsupport::BaseSettings(testsupport::WithEventTokens());
  j.merge_patch({{"ads", {{"initialize", {{"mode", "succeed"}, {"frames", 2}}}}}});
  j.merge_patch(extra);
  return j;
}

inline std::vector<nlohmann::json> ReadLines(const std::string& path) {
  std::vector<nlohmann::json> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  return out;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Steps frames (with a short real sleep each, for work on other threads) until pred holds;
// false after `seconds` of wall time.
template <class StepFn>
bool StepUntilReal(StepFn step, const std::function<bool()>& pred, double seconds = 5.0) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    step();
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class SdkTest : public ::testing::Test {
 protected:
  SdkTest() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gumlab_sdk_XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
    config_ = root_ + "/config";
    data_ = root_ + "/data";
    std::filesystem::create_directories(config_);
    std::filesystem::create_directories(data_);
    engine::Paths::SetConfig(config_);
    engine::Paths::SetData(data_);
    sdk::Network::SetDebugOverride(std::nullopt);
    logId_ = engine::Log::Subscribe([this](const std::string& text, const std::string& stack, engine::LogKind k) {
      logLines_.push_back(text + (stack.empty() ? "" : "\n" + stack));
      kinds_.push_back(k);
    });
  }
  ~SdkTest() override {
    engine::Log::Unsubscribe(logId_);
    sdk::Network::SetDebugOverride(std::nullopt);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    // Later tests must not see this test's keys.
    std::filesystem::remove(config_ + "/settings.json", ec);
    sdk::Settings::Reload();
  }

  void WriteSettings(const nlohmann::json& j) { WriteSettingsText(j.dump(2)); }
  void WriteSettingsText(const std::string& text) { testsupport::WriteSettingsFile(config_, text); }

  std::string DataFile(const std::string& name) const { return data_ + "/" + name; }
  std::string AllLogText() const {
    std::string s;
    for (auto& l : logLines_) s += l + "\n";
    return s;
  }
  int Count(engine::LogKind k) const {
    int n = 0;
    for (auto x : kinds_) n += x == k;
    return n;
  }

  std::string root_, config_, data_;
  std::vector<std::string> logLines_;
  std::vector<engine::LogKind> kinds_;
  int logId_ = 0;
};

}  // namespace sdktest
