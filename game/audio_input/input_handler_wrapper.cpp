/*
 * Forwards the pointer queries, the press and release events and the late update to inputHandler.
 * While that reference is unset, the queries answer not pressed or the zero position, and the
 * events and the update are dropped, so callers need no check of their own before the handler is
 * wired up.
 */
#include "game/audio_input/input_handler_wrapper.h"

#include "engine/assets/archive.h"

namespace Moldwork {

bool InputHandlerWrapper::IsPointerDown() const { return inputHandler && inputHandler->MainPointer().Down(); }

engine::Vec2 InputHandlerWrapper::ScreenPosition() const {
  return inputHandler ? inputHandler->MainPointer().ScreenPosition() : engine::Vec2(0, 0);
}

engine::Vec2 InputHandlerWrapper::NormalizedScreenPosition() const {
  return inputHandler ? inputHandler->MainPointer().NormalizedScreenPosition() : engine::Vec2(0, 0);
}

void InputHandlerWrapper::OnPointerDown(engine::PointerEventData& eventData) {
  if (inputHandler) inputHandler->OnPointerDown(eventData);
}

void InputHandlerWrapper::OnPointerUp(engine::PointerEventData& eventData) {
  if (inputHandler) inputHandler->OnPointerUp(eventData);
}

void InputHandlerWrapper::LateUpdate() {
  if (inputHandler) inputHandler->ManualLateUpdate();
}

void InputHandlerWrapper::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("inputHandler", inputHandler);
}

}  // namespace Moldwork
