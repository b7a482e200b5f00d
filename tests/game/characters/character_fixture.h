// A world stepped at 60 Hz with the engine modules, the character components and the real
// content folder; a main system with the game's resource lists on demand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/testing/harness.h"
#include "game/characters/characters.h"
#include "game/core/async.h"
#include "game/core/core.h"
#include "game/core/event_emitter.h"
#include "game/core/level_data.h"
#include "game/core/main_system.h"

namespace chartest {

// Collects the text of every log line, whatever its kind, from construction to destruction. The
// callback holds this object's address, so keep it as a local that stays in place.
struct LogLines {
  std::vector<std::string> lines;
  int id;
  LogLines() {
    id = engine::Log::Subscribe(
        [this](const std::string& t, const std::string&, engine::LogKind) { lines.push_back(t); });
  }
  ~LogLines() { engine::Log::Unsubscribe(id); }
  // Counts lines that contain the text, not occurrences: a line holding it twice adds one.
  int Count(const std::string& text) const {
    int n = 0;
    for (auto& l : lines)
      if (l.find(text) != std::string::npos) ++n;
    return n;
  }
};

// Base for tests that need a live world. SetUp builds a fresh harness for each test, and the
// objects from Make live in its world.
class CharacterWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    // The content folder is set first because later steps, such as the physics settings, read from
    // it.
    engine::Paths::SetContent(GUMLAB_CONTENT);
    engine::Resources::ClearCache();
    engine::Resources::RegisterCoreLoaders();
    engine::RegisterAssetComponents();
    engine::RegisterPhysicsComponents();
    engine::PhysicsSettings::LoadFromContent();
    engine::RegisterRenderComponents();
    engine::RegisterAnimComponents();
    Moldwork::RegisterLevelDataLoaders();
    RegisterGameCoreComponents();
    RegisterGameCharactersComponents();
    // The emitter is a singleton that outlives a test, so it is cleared here and again in TearDown
    // to keep listeners from crossing over.
    Moldwork::EventEmitter::Singleton().Clear();
    h = std::make_unique<engine::testing::Harness>();
  }
  void TearDown() override {
    // The world goes first, while the emitter and the resource cache its objects may use are still
    // filled.
    h.reset();
    Moldwork::EventEmitter::Singleton().Clear();
    engine::Resources::ClearCache();
  }
  engine::World& world() { return h->world(); }
  engine::GameObject* Make(const std::string& name, engine::Transform* parent = nullptr) {
    return world().CreateObject(name, parent);
  }
  // The main system with the game's clip list, started (its singleton set) by one frame.
  Moldwork::MainSystem* MakeMainSystem() {
    engine::GameObject* root = Make("Main");
    root->AddComponent<Moldwork::CoroutioneManager>();
    auto* resources = root->AddComponent<Moldwork::ResourceManager>();
    resources->animationsList = engine::Resources::Load<Moldwork::ResourceList>("Data/AnimationsList");
    auto* main = root->AddComponent<Moldwork::MainSystem>();
    // The resource list has to be linked before the step below, since that frame starts the main
    // system. The step also advances objects made earlier.
    main->resourceManager.Reset(resources);
    h->Step();
    return main;
  }

  // Set only between SetUp and TearDown; world, Make and MakeMainSystem dereference it unchecked.
  std::unique_ptr<engine::testing::Harness> h;
};

}  // namespace chartest
