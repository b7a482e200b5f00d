// The whole screen as one input surface for the UI event system: a raycaster that reports a hit
// for every pointer anywhere on the screen, so presses and releases reach it where no UI element
// lies. It keeps a record per pointer id and one main pointer that follows the most recent one;
// the main system reads the main pointer through InputHandlerWrapper.
//
// Decisions:
// - Custom raycasters rank below canvas UI in the event system, so HUD buttons keep their
//   presses; a press on a button therefore does not reach this handler.
// - Positions are the event system's (pixels, origin bottom-left). Normalising divides by the
//   shorter screen side, so the longer axis runs past 1.
// - Pointers not seen by a raycast this frame are dropped by ManualLateUpdate, which the owner
//   (InputHandlerWrapper) calls from its late update.
#pragma once

#include <chrono>
#include <climits>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/event_system.h"

namespace engine {
class Camera;
}

namespace Corvel {

class IPointer {
 public:
  virtual ~IPointer() = default;
  virtual engine::Vec2 ScreenPosition() const = 0;
  virtual engine::Vec2 NormalizedScreenPosition() const = 0;
  virtual engine::Vec2 DownScreenPosition() const = 0;
  virtual engine::Vec2 DownNormalizedScreenPosition() const = 0;
  virtual engine::Vec2 DownScreenPositionDelta() const = 0;
  virtual engine::Vec2 DownNormalizedScreenPositionDelta() const = 0;
  virtual bool Down() const = 0;
  virtual int Id() const = 0;
  virtual std::chrono::system_clock::time_point DownTime() const = 0;
  virtual void ResetDownPointer() = 0;
};

class Pointer final : public IPointer {
 public:
  explicit Pointer(int id) : id_(id) {}

  engine::Vec2 screenPosition{0, 0};
  engine::Vec2 downScreenPosition{0, 0};
  bool down = false;
  std::chrono::system_clock::time_point downTime{};
  int UpdateFrame = 0;

  engine::Vec2 ScreenPosition() const override { return screenPosition; }
  engine::Vec2 NormalizedScreenPosition() const override;
  engine::Vec2 DownScreenPosition() const override { return downScreenPosition; }
  engine::Vec2 DownNormalizedScreenPosition() const override;
  engine::Vec2 DownScreenPositionDelta() const override { return screenPosition - downScreenPosition; }
  engine::Vec2 DownNormalizedScreenPositionDelta() const override {
    return NormalizedScreenPosition() - DownNormalizedScreenPosition();
  }
  bool Down() const override { return down; }
  int Id() const override { return id_; }
  std::chrono::system_clock::time_point DownTime() const override { return downTime; }
  void ResetDownPointer() override { downScreenPosition = screenPosition; }

  void OnDown(engine::Vec2 position, int frame);
  void OnUpdate(engine::Vec2 position, int frame) {
    UpdateFrame = frame;
    screenPosition = position;
  }

 private:
  int id_;
};

class FullScreenInputHandler final : public engine::BaseRaycaster,
                                     public engine::IPointerDownHandler,
                                     public engine::IPointerUpHandler {
 public:
  static constexpr int MAIN_POINTER_ID = INT_MIN;

  engine::Ref<engine::Camera> attachedCamera;
  float distanceFromCamera = 10.f;

  static engine::Vec2 NormalizePointer(engine::Vec2 screenPosition);

  void Raycast(engine::PointerEventData& eventData, std::vector<engine::RaycastResult>& resultAppendList) override;
  engine::Camera* eventCamera() const override { return attachedCamera.get(); }
  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;

  Pointer& MainPointer();
  Pointer* GetPointer(int id);
  std::vector<Pointer*> GetPointers();
  void ManualLateUpdate();

  void Serialize(engine::Archive& ar) override;
  const char* TypeName() const override { return "FullScreenInputHandler"; }

 private:
  Pointer& GetOrCreate(int id);
  std::unique_ptr<std::map<int, std::unique_ptr<Pointer>>> pointers;
  std::unique_ptr<Pointer> mainPointer;
};

}  // namespace Corvel
