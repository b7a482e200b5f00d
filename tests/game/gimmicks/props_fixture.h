// A real world with a main system (its sound front records what is played), a quiet level and
// the game's components registered, for the props and level-variant tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/modules.h"
#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/testing/harness.h"
#include "game/audio_input/full_screen_input.h"
#include "game/audio_input/input_handler_wrapper.h"
#include "game/characters/characters.h"
#include "game/core/async.h"
#include "game/core/main_system.h"
#include "game/gimmicks/gimmicks.h"
#include "tests/support/quiet_level.h"

namespace propstest {

// Sets up a stepped world in which tests build objects from JSON and read back the sounds that
// were asked for. Stage::SetUp sets the content path and registers the components before it makes
// the harness, then hangs the main system, a SoundLog, an input handler and a quiet level on one
// root, and steps until the main system's singleton exists. Make instantiates a template, and
// Played counts SoundLog's entries by name. Once TearDown has dropped the harness, the raw
// pointers sounds and mainRoot must not be used.
class SoundLog : public engine::Behaviour, public Moldwork::ISoundPlayer {
 public:
  struct Played {
    std::string name;
    float volume;
    bool loop, stopSame;
    float pitch;
  };
  std::vector<Played> played;
  // The last two arguments are not recorded, so a test cannot check them.
  int PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch, float, bool) override {
    played.push_back({name, volume, loop, stopSame, pitch});
    return 0;
  }
  // Goes into the same list without comparing loudness, so a request counts even if a louder one
  // came before.
  int PlaySeIfLouder(const std::string& name, float volume, float pitch, bool) override {
    played.push_back({name, volume, false, false, pitch});
    return 0;
  }
  bool SoundEnabled() const override { return true; }
  void HandleToggleSound() override {}
  const char* TypeName() const override { return "SoundLog"; }
};

struct Stage : ::testing::Test {
  std::unique_ptr<engine::testing::Harness> h;
  SoundLog* sounds = nullptr;
  engine::GameObject* mainRoot = nullptr;

  void SetUp() override {
    engine::Paths::SetContent(GUMLAB_CONTENT);
    gumlab::RegisterEverything();
    engine::PhysicsSettings::LoadFromContent();
    h = std::make_unique<engine::testing::Harness>();
    // A fixed seed makes random draws repeat from run to run.
    engine::Random::InitState(1);
    mainRoot = h->world().CreateObject("Main");
    mainRoot->AddComponent<Moldwork::CoroutioneManager>();
    mainRoot->AddComponent<Moldwork::MainSystem>();
    sounds = mainRoot->AddComponent<SoundLog>();
    auto* in = h->world().CreateObject("Input", mainRoot->transform());
    in->AddComponent<Moldwork::InputHandlerWrapper>()->inputHandler.Reset(
        in->AddComponent<Corvel::FullScreenInputHandler>());
    h->world().CreateObject("QuietLevel", mainRoot->transform())->AddComponent<testsupport::QuietLevel>();
    // A fatal failure here keeps the test body from running without a main system.
    ASSERT_TRUE(h->StepUntil([] { return Moldwork::MainSystem::Singleton() != nullptr; }, 10));
  }
  void TearDown() override { h.reset(); }

  // An object built from a template document, as content builds it.
  engine::GameObject* Make(const std::string& json, engine::Transform* parent = nullptr) {
    auto t = std::make_shared<engine::Template>();
    t->doc = engine::Json::parse(json);
    t->file = "test template";
    return engine::InstantiateOrThrow(t, parent);
  }
  int Played(const std::string& name) const {
    int n = 0;
    // Each match adds one; the name must be equal, not just contain the text.
    for (const auto& p : sounds->played) n += p.name == name;
    return n;
  }
};

}  // namespace propstest
