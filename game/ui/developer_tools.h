// Developer components placed in levels and scenes: Automan plays a level by itself with random
// drags (and forces completion after a minute); Information shows frame rates and screen size;
// VolumeSwitcherUI builds an on/off box per post effect; SoundTester plays any game sound
// through the main system's four sound calls, with volume, random pitch and a 3D position.
//
// Decisions:
// - Missing parts are skipped, not dereferenced: a switcher without a profile builds no boxes,
//   a tester without a target object or volume field leaves those controls unbound.
// - The switcher's own volume comes first; without one it switches the effects of the main
//   system's profile.
// - Controls are set from the current state without firing their listeners, so opening the
//   panel changes nothing.
// - A volume text that is not a number keeps the volume as it was (and shows it again).
#pragma once

#include <array>
#include <memory>
#include <string>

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

namespace engine {
class PostProfile;
class PostVolume;
class Slider;
class InputField;
class Toggle;
class Dropdown;
}  // namespace engine

class VolumeSwitcherUI : public engine::Behaviour {
 public:
  engine::Ref<engine::PostVolume> volume;

  // The profile whose effects the boxes switch (see the header comment), or null.
  std::shared_ptr<engine::PostProfile> Profile() const;

  void Start() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "VolumeSwitcherUI"; }
};

class SoundTester : public engine::Behaviour {
 public:
  enum class Names : int {
    Break,
    CollisionClay,
    CollisionCommon,
    CollisionMetal,
    CollisionSoft,
    CollisionToy,
    ComesOff,
    Completed,
    GumEnd,
    GumShrink,
    GumStart,
    Hit,
    Lightning,
    Remove,
    Count
  };
  static const std::array<const char*, static_cast<size_t>(Names::Count)> SOUND_MAP;
  static const std::vector<const char*>& NameList();

  engine::Ref<engine::GameObject> targetObject;
  engine::Ref<engine::Slider> xSlider, ySlider, zSlider;
  engine::Ref<engine::InputField> volumeInputField;
  engine::Ref<engine::Toggle> randomPitchToggle;
  engine::Ref<engine::Dropdown> soundNameDropdown;
  float volume = 0;
  bool useRandomPitch = false;
  Names soundName = Names::Break;
  engine::Vec3 minPosition{-10, -10, -10};
  engine::Vec3 maxPosition{10, 10, 10};

  float PositionX() const { return Position().x; }
  float PositionY() const { return Position().y; }
  float PositionZ() const { return Position().z; }
  engine::Vec3 Position() const;
  float Volume() const { return volume; }
  bool UseRandomPitch() const { return useRandomPitch; }
  Names SoundName() const { return soundName; }
  std::string RawSoundName() const;

  void PlaySE();
  void PlaySE2();
  void PlayAttenuationSE();
  void PlayAttenuationSE2();
  // The volume field's rule: a number sets the volume, anything else keeps it.
  void SetVolumeText(const std::string& text);

  void Start() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "SoundTester"; }

 private:
  void BindSlider(engine::Slider* s, int axis);
  void ShowState();
};

void RegisterDeveloperToolComponents();
