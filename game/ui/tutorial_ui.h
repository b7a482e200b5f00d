// The instruction overlay of a first level: a canvas group over the screen with a hand that
// loops a press-drag-release gesture, so a new player sees how to stretch gum between two
// things. The first touch hides it for good (HandleTouchStart).
//
// Decisions:
// - The hand loops on real time, so a paused or slowed game does not freeze the hint.
// - The gesture goes from `from` to `to` (anchored positions) in `period` seconds: a short
//   press (the hand dips), a drag with an ease, a hold, then the hand lifts and fades; its
//   pressed look is a slight shrink.
#pragma once

#include "engine/core/object.h"
#include "game/core/interfaces.h"

namespace engine {
class CanvasGroup;
class RectTransform;
}  // namespace engine

class TutorialUI : public engine::Behaviour, public Moldwork::ITutorialOverlay {
 public:
  engine::Ref<engine::CanvasGroup> canvasGroup;
  engine::Ref<engine::RectTransform> hand;
  engine::Vec2 from{-220, -120};
  engine::Vec2 to{220, 260};
  float period = 2.2f;

  bool IsShowing() const;
  bool IsPlaying() const { return playing_; }
  // Hides the overlay (opacity 0) and stops the hand while it is showing.
  void HandleTouchStart() override;
  // Shows the overlay again and restarts the hand.
  void Show();

  void Awake() override;
  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "TutorialUI"; }

  // The hand's offset along the gesture and its scale at loop time `phase` in [0, 1).
  static void Pose(float phase, float& along, float& scale, float& alpha);

 private:
  bool playing_ = true;
  double startTime_ = 0;
};
