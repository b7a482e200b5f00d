// Developer components placed in levels and scenes: Automan plays a level by itself with random
// drags (and forces completion after a minute); Information shows frame rates and screen size.
#pragma once

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/text.h"
#include "game/core/level.h"

class GumManager;

class Automan : public engine::Behaviour, public Moldwork::ILevelCompleteCondition {
 public:
  static constexpr float TOUCH_INTERVAL_SECONDS = 1.0f;
  static constexpr float FORCE_CLEAR_SECONDS = 60.0f;

  engine::Ref<GumManager> gumManager;
  float touchTimer = 0;
  float clearTimer = 0;
  bool isOperation = false;
  bool isFinished = false;

  Moldwork::Event<>& OnComplete() override { return onComplete; }
  engine::Vec3 GetDummyMousePosition() const;
  void TouchOperation();

  void Start() override;
  void Update() override;
  const char* TypeName() const override { return "Automan"; }

 private:
  engine::Routine CoTouch();
  Moldwork::Event<> onComplete;
};

class Information : public engine::Behaviour {
 public:
  static constexpr float SPIKE_POWER = 8.0f;
  static constexpr float INTERPOLATION = 0.05f;

  engine::Ref<engine::Text> text;
  float frameTime = 1.f / 60.f;
  float frameTimePowered = 0;

  void Start() override;
  void Update() override;
  // One step of the two averages for a frame of dt seconds (public for tests).
  void Accumulate(float dt);
  float AverageFps() const;
  float SpikeFps() const;
  const char* TypeName() const override { return "Information"; }
};

void RegisterDeveloperToolComponents();
