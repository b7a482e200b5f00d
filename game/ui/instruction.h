// The instruction finger: it slides from one screen point to another with an ease-out and
// fades as it arrives, over and over, showing a player a gesture to copy. Its owner (the
// tutorial overlay) shows, hides and advances it.
//
// Decisions:
// - A cycle lasts moveDuration seconds: g runs from 1 down to 0, the finger sits at
//   start + (end - start) * (1 - g^2) with alpha g^2, so it leaves at full strength and is gone
//   when it arrives; its colour is otherwise kept.
// - A moveDuration of 0 or less has no cycle to divide by: the finger rests at its end,
//   invisible, as at the end of every cycle.
// - Positions are anchored positions of the finger image in its parent rectangle.
#pragma once

#include "engine/core/object.h"

namespace engine {
class Image;
}

namespace Corvel::HyperCasual {

class Instruction : public engine::Behaviour {
 public:
  engine::Vec2 start{0, 0};
  engine::Vec2 end{0, 0};
  float moveDuration = 1;
  engine::Ref<engine::GameObject> root;
  engine::Ref<engine::Image> fingerImage;
  float time = 0;

  bool Visible() const;
  void Show();
  void Hide();
  void ManualUpdate(float deltaTime);

  // The finger's progress along the slide (0 at start, 1 at end) and its alpha at `time`.
  static void Pose(float time, float moveDuration, float& along, float& alpha);

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "Instruction"; }

 private:
  engine::GameObject* Root() const;
};

}  // namespace Corvel::HyperCasual
