// A level that does nothing: the main system starts without a level list when one is in its
// scene, so tests of a single component can run under a real main system.
#pragma once

#include "engine/core/object.h"
#include "game/core/level.h"
#include "game/core/main_system.h"

namespace testsupport {

class QuietLevel : public engine::Behaviour, public Moldwork::ILevel {
 public:
  void Init(Moldwork::MainSystem*) override {}
  engine::GameObject* sceneObject() const override { return gameObject(); }
  engine::Transform* placement() const override { return transform(); }
  const char* TypeName() const override { return "QuietLevel"; }
};

}  // namespace testsupport
