// The main system's pointer source: IScreenInput over the full-screen touch input's main
// pointer. It also drives the handler's late update (dropping pointers no raycast saw this
// frame), as the handler's owner.
#pragma once

#include "game/audio_input/full_screen_input.h"
#include "game/core/interfaces.h"

namespace Moldwork {

class InputHandlerWrapper : public engine::Behaviour, public IScreenInput {
 public:
  engine::Ref<Corvel::FullScreenInputHandler> inputHandler;

  bool IsPointerDown() const override;
  engine::Vec2 ScreenPosition() const override;
  engine::Vec2 NormalizedScreenPosition() const override;
  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;

  void LateUpdate() override;
  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "InputHandlerWrapper"; }
};

}  // namespace Moldwork
