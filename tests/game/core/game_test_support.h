// Shared pieces of the game-core tests: fixture components for the levels under
// tests/data/content/GameCore, a stand-in service layer that implements every player interface
// and records what it was asked, and a scene builder for the main system.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/testing/harness.h"
#include "game/abtests/abtests.h"
#include "game/audio_input/audio_input.h"
#include "game/characters/characters.h"
#include "game/core/core.h"

namespace gametest {

// A completion condition: dies when told to. With isEnemy it counts as an enemy on the HUD.
class GameTestEnemy : public engine::Behaviour, public Moldwork::ILevelCompleteCondition {
 public:
  Moldwork::Event<> onComplete;
  bool isEnemy = false;
  Moldwork::Event<>& OnComplete() override { return onComplete; }
  bool IsEnemy() const override { return isEnemy; }
  void Die() { onComplete.Invoke(); }
  void Serialize(engine::Archive& ar) override {
    engine::Behaviour::Serialize(ar);
    ar.Field("isEnemy", isEnemy);
  }
  const char* TypeName() const override { return "GameTestEnemy"; }
};

// Subscribes to the event bus when it wakes, as level content does.
struct Ping {
  int n = 0;
};
class GameTestAwakeListener : public engine::Behaviour {
 public:
  int heard = 0;
  void Awake() override {
    engine::Ref<GameTestAwakeListener> self(this);
    Moldwork::EventEmitter::Singleton().On<Ping>([self](const Ping&) {
      if (self) self->heard += 1;
    });
  }
  const char* TypeName() const override { return "GameTestAwakeListener"; }
};

class GameTestFail : public engine::Behaviour, public Moldwork::ILevelFailCondition {
 public:
  Moldwork::Event<> onFail;
  Moldwork::Event<>& OnFail() override { return onFail; }
  const char* TypeName() const override { return "GameTestFail"; }
};

// The service layer as the main system sees it.
class FakeServices : public engine::Behaviour,
                     public Moldwork::ISystemSetup,
                     public Moldwork::ISystemLateSetup,
                     public Moldwork::ISystemGameStart,
                     public Moldwork::ISystemGameEnd,
                     public Moldwork::IInterstitialPlayer,
                     public IInterstitialMetrics,
                     public Moldwork::ISoundPlayer,
                     public Moldwork::IVibrationPlayer {
 public:
  std::vector<std::string> trace;
  std::function<void()> onSetup, onLateSetup;
  // Metrics.
  float timer = 1000;
  int count = 0;
  // Interstitial: how long an attempt takes (ms of game time); -1 completes at once.
  int interstitialMs = -1;
  std::vector<float> intervals;
  // Sound and vibration.
  bool sound = true, vibration = true;
  std::vector<std::string> played;
  int vibrations = 0;

  void HandleSetup() override {
    trace.push_back("HandleSetup");
    if (onSetup) onSetup();
  }
  void HandleLateSetup() override {
    trace.push_back("HandleLateSetup");
    if (onLateSetup) onLateSetup();
  }
  void HandleGameStart() override { trace.push_back("GameStart"); }
  void HandleGameEnd(bool isJustLooped) override {
    trace.push_back(std::string("GameEnd ") + (isJustLooped ? "looped" : "-"));
  }
  Moldwork::Awaitable CoTryShowInterstitial(float interval) override {
    intervals.push_back(interval);
    trace.push_back("Interstitial " + std::to_string(static_cast<int>(interval)));
    count += 1;
    timer = 0;
    if (interstitialMs < 0) return Moldwork::CompletedAwaitable();
    return Moldwork::Promise::Delay(interstitialMs);
  }
  float InterstitialTimer() const override { return timer; }
  int InterstitialCount() const override { return count; }
  bool InterstitialLastShown() const override { return false; }
  int PlaySe(const std::string& name, float volume, bool, bool, float, float, bool) override {
    played.push_back(name + " " + std::to_string(static_cast<int>(std::lround(volume))));
    return 0;
  }
  int PlaySeIfLouder(const std::string& name, float volume, float, bool) override {
    played.push_back(name + " " + std::to_string(static_cast<int>(std::lround(volume))));
    return 1;
  }
  bool SoundEnabled() const override { return sound; }
  void HandleToggleSound() override { sound = !sound; }
  void PlayVibration() override { vibrations += 1; }
  bool VibrationEnabled() const override { return vibration; }
  void HandleToggleVibration() override { vibration = !vibration; }
  const char* TypeName() const override { return "FakeServices"; }
};

inline void RegisterFixtures() {
  Moldwork::RegisterLevelDataLoaders();
  RegisterGameCoreComponents();
  RegisterGameAbtestsComponents();
  RegisterGameCharactersComponents();  // the kumite levels
  engine::ComponentRegistry::Register<GameTestEnemy>("GameTestEnemy");
  engine::ComponentRegistry::Register<GameTestAwakeListener>("GameTestAwakeListener");
  engine::ComponentRegistry::Register<GameTestFail>("GameTestFail");
}

// Collects log lines of one kind while alive.
struct LogCapture {
  std::vector<std::string> lines;
  std::vector<engine::LogKind> kinds;
  int id;
  LogCapture() {
    id = engine::Log::Subscribe([this](const std::string& t, const std::string&, engine::LogKind k) {
      lines.push_back(t);
      kinds.push_back(k);
    });
  }
  ~LogCapture() { engine::Log::Unsubscribe(id); }
  bool Has(const std::string& text) const {
    for (auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (auto& l : lines)
      if (l.find(text) != std::string::npos) ++n;
    return n;
  }
};

// Resets the process-wide state the game keeps between scenes.
inline void ResetGlobals() {
  engine::Prefs::ResetForTest();
  engine::Paths::SetContent(std::string(GUMLAB_TEST_DATA) + "/content");
  engine::Resources::ClearCache();
  engine::Resources::RegisterCoreLoaders();
  RegisterFixtures();
  Moldwork::EventEmitter::Singleton().Clear();
  Moldwork::MainSystem::isInSlowMotion = false;
  Moldwork::MainSystem::ClearStartLevel();
  Moldwork::ResetRunStats();
}

// A main scene without rendering: root "Main" with the coroutine host, the main system and the
// fake services, and a child carrying the full-screen input and its wrapper.
struct MainScene {
  engine::GameObject* root = nullptr;
  Moldwork::MainSystem* main = nullptr;
  FakeServices* services = nullptr;
  Corvel::FullScreenInputHandler* input = nullptr;
  Moldwork::InputHandlerWrapper* wrapper = nullptr;

  void Build(engine::World& w, const std::string& levelList = "GameCore/LevelList", bool withServices = true,
             bool withInput = true) {
    root = w.CreateObject("Main");
    root->AddComponent<Moldwork::CoroutioneManager>();
    main = root->AddComponent<Moldwork::MainSystem>();
    if (withServices) services = root->AddComponent<FakeServices>();
    if (withInput) {
      engine::GameObject* in = w.CreateObject("Input", root->transform());
      input = in->AddComponent<Corvel::FullScreenInputHandler>();
      wrapper = in->AddComponent<Moldwork::InputHandlerWrapper>();
      wrapper->inputHandler.Reset(input);
    }
    if (!levelList.empty()) main->levelMasterData = engine::Resources::Load<Moldwork::LevelMasterData>(levelList);
    main->interstitialInterval = 30;
  }
  // Registers a KumiteTest with the given case through an A/B manager.
  KumiteTest* AddKumiteTest(engine::World& w, const std::string& assigned) {
    engine::GameObject* ab = w.CreateObject("AbTests", root->transform());
    auto* manager = ab->AddComponent<AbTestManager>();
    auto* unit = ab->AddComponent<KumiteTest>();
    manager->units.push_back({"Kumite", engine::Ref<IAbTestUnit>(unit)});
    main->abTestManager.Reset(manager);
    unit->Assign(assigned);
    return unit;
  }
  // The loaded level's root object, or null.
  engine::GameObject* Level() const { return main->currentLevel ? main->currentLevel->sceneObject() : nullptr; }
  std::string LevelName() const { return Level() ? Level()->name() : ""; }
  // Number of level objects under the main system.
  int LevelCount() const {
    int n = 0;
    for (auto* t : root->transform()->children())
      if (t->gameObject()->GetComponent<Moldwork::ILevel>() && !t->gameObject()->pendingDestroy()) ++n;
    return n;
  }
  void KillAll() {
    if (!Level()) return;
    for (auto* e : Level()->GetComponentsInChildren<GameTestEnemy>()) e->Die();
  }
};

}  // namespace gametest
