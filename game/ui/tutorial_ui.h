// The instruction overlay: a canvas group over the screen with the instruction finger
// (Instruction) looping a gesture, so a new player sees what to do: a drag from one thing to
// another to stretch gum between them, or a tap on a gum to remove it. The first touch hides
// it (HandleTouchStart): a playable level hands it its first touch; in the game the overlay
// watches the pointer itself.
//
// Decisions:
// - The finger loops on real time, so a paused or slowed game does not freeze the hint.
// - Without an Instruction set, the overlay makes one on its own object for the `hand` image.
// - A gesture is given in screen pixels (ShowGesture) and placed in the overlay's rectangle,
//   so it lands on the bodies whatever the canvas scale.
// - A tap is a short slide onto the point from below right, where the hand comes from.
#pragma once

#include "engine/core/object.h"
#include "game/core/interfaces.h"
#include "game/ui/instruction.h"

namespace engine {
class CanvasGroup;
class RectTransform;
}  // namespace engine

class TutorialUI : public engine::Behaviour, public Moldwork::ITutorialOverlay {
 public:
  engine::Ref<engine::CanvasGroup> canvasGroup;
  engine::Ref<engine::RectTransform> hand;
  engine::Ref<Corvel::HyperCasual::Instruction> instruction;
  // The gesture shown until ShowGesture gives another (anchored positions, seconds a cycle).
  engine::Vec2 from{-220, -120};
  engine::Vec2 to{220, 260};
  float period = 1.6f;
  // Where a tap's finger starts, from the tapped point (anchored units).
  static constexpr float kTapReach = 90.f;

  bool IsShowing() const;
  bool IsPlaying() const { return playing_; }
  // Hides the overlay (opacity 0) and stops the finger while it is showing.
  void HandleTouchStart() override;
  // Shows the overlay again and restarts the finger on the current gesture.
  void Show();
  // Shows a drag from one screen point to another, or a tap on one (pixels, bottom-left origin).
  void ShowDrag(engine::Vec2 screenFrom, engine::Vec2 screenTo);
  void ShowTap(engine::Vec2 screenPoint);
  // Hides the overlay without waiting for a touch.
  void Hide();

  void Awake() override;
  void Update() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "TutorialUI"; }

 private:
  engine::Vec2 ToOverlay(engine::Vec2 screen) const;
  void EnsureInstruction();
  void Apply();

  bool playing_ = true;
};
