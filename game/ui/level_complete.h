// A level-complete badge that pops in with a glow behind it: the badge grows to its size while
// the glow swells past it and fades. Scene content shows and hides it; the game's own
// level-complete presentation is the main scene's timeline.
//
// Decisions:
// - Every step is a frame-rate independent exponential approach on game time, so the pop takes
//   the same time at any frame rate and pauses with the game.
// - With the animation turned off the badge rests at its full size with no glow; turning it off
//   while the badge pops in puts it in that rest at once, instead of freezing it half-grown.
// - It hides itself at start; it updates itself every frame unless autoUpdate is off, when its
//   owner calls ManualUpdate.
#pragma once

#include "engine/core/object.h"

namespace engine {
class Image;
}

namespace Corvel::HyperCasual {

class LevelComplete : public engine::Behaviour {
 public:
  bool autoUpdate = true;
  bool animationEnabled = true;
  float mainScaleSpeed = 16;
  float backScaleSpeed = 12;
  float backMaxScale = 1.2f;
  float backAlphaDecaySpeed = 4;
  engine::Ref<engine::Image> back;
  engine::Ref<engine::Image> main;

  void Show();
  void Hide();
  void SetEnableAnimation(bool enabled);
  void ManualUpdate(float deltaTime);

  void Start() override;
  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "LevelComplete"; }
};

}  // namespace Corvel::HyperCasual
