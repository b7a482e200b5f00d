/*
 * Takes touches anywhere on the screen and keeps their state in one Pointer per pointer id, plus a
 * main Pointer that follows all of them. Raycast reports a hit and updates the position, the down
 * and up handlers set the pressed state, and ManualLateUpdate drops pointers that were not updated
 * in the current frame. It therefore has to run after the frame's raycasts and pointer events.
 */
#include "game/audio_input/full_screen_input.h"

#include <algorithm>

#include "engine/assets/archive.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "game/core/utils.h"

namespace Corvel {

namespace {
int CurrentFrame() { return static_cast<int>(engine::Time::frameCount); }
}  // namespace

engine::Vec2 FullScreenInputHandler::NormalizePointer(engine::Vec2 p) {
  engine::IVec2 s = Moldwork::Utils::ScreenSize();
  // Both axes are divided by the shorter side, so distances keep their proportions: on a 1000 x
  // 2000 screen, (500, 1000) becomes (0.5, 1).
  float side = static_cast<float>(std::min(s.x, s.y));
  if (side <= 0) return {0, 0};
  return p / side;
}

engine::Vec2 Pointer::NormalizedScreenPosition() const {
  return FullScreenInputHandler::NormalizePointer(screenPosition);
}
engine::Vec2 Pointer::DownNormalizedScreenPosition() const {
  return FullScreenInputHandler::NormalizePointer(downScreenPosition);
}

void Pointer::OnDown(engine::Vec2 position, int frame) {
  down = true;
  UpdateFrame = frame;
  downTime = std::chrono::system_clock::now();
  screenPosition = position;
  downScreenPosition = position;
}

Pointer& FullScreenInputHandler::MainPointer() {
  if (!mainPointer) mainPointer = std::make_unique<Pointer>(MAIN_POINTER_ID);
  return *mainPointer;
}

Pointer& FullScreenInputHandler::GetOrCreate(int id) {
  if (!pointers) pointers = std::make_unique<std::map<int, std::unique_ptr<Pointer>>>();
  // The index operator adds an empty slot for a new id, which the next line fills.
  auto& slot = (*pointers)[id];
  if (!slot) slot = std::make_unique<Pointer>(id);
  return *slot;
}

Pointer* FullScreenInputHandler::GetPointer(int id) {
  if (!pointers) return nullptr;
  auto it = pointers->find(id);
  return it == pointers->end() ? nullptr : it->second.get();
}

// Pointers come in ascending id order without the main one, stay owned by the map and end when
// ManualLateUpdate erases them.
std::vector<Pointer*> FullScreenInputHandler::GetPointers() {
  std::vector<Pointer*> out;
  if (pointers)
    for (auto& [id, p] : *pointers) out.push_back(p.get());
  return out;
}

void FullScreenInputHandler::Raycast(engine::PointerEventData& eventData, std::vector<engine::RaycastResult>& results) {
  engine::Vec2 pos = eventData.position;
  engine::IVec2 screen = Moldwork::Utils::ScreenSize();
  // The far edges are outside: with a width of 1000, x = 1000 is rejected. Returning here also
  // skips the updates below, so a pointer off the screen is not kept alive by them.
  if (pos.x < 0 || pos.y < 0 || pos.x >= static_cast<float>(screen.x) || pos.y >= static_cast<float>(screen.y)) return;
  engine::RaycastResult r;
  r.gameObject = engine::Ref<engine::GameObject>(gameObject());
  r.module = this;
  r.distance = distanceFromCamera;
  r.index = static_cast<float>(results.size());
  r.depth = 0;
  r.sortingLayer = 0;
  r.sortingOrder = 0;
  if (engine::Camera* cam = attachedCamera.get()) {
    engine::Vec3 fwd = cam->transform()->forward();
    r.worldPosition = cam->transform()->position() + fwd * distanceFromCamera;
    r.worldNormal = -fwd;
  }
  r.screenPosition = pos;
  results.push_back(r);
  int frame = CurrentFrame();
  MainPointer().OnUpdate(pos, frame);
  GetOrCreate(eventData.pointerId).OnUpdate(pos, frame);
}

void FullScreenInputHandler::OnPointerDown(engine::PointerEventData& eventData) {
  int frame = CurrentFrame();
  GetOrCreate(eventData.pointerId).OnDown(eventData.position, frame);
  MainPointer().OnDown(eventData.position, frame);
}

void FullScreenInputHandler::OnPointerUp(engine::PointerEventData& eventData) {
  GetOrCreate(eventData.pointerId).down = false;
  MainPointer().down = false;
}

void FullScreenInputHandler::ManualLateUpdate() {
  if (!pointers) return;
  int frame = CurrentFrame();
  // Ids are collected first, because erasing inside the range loop would invalidate its iterator.
  std::vector<int> stale;
  for (auto& [id, p] : *pointers)
    if (p->UpdateFrame < frame) stale.push_back(id);
  for (int id : stale) {
    pointers->erase(id);
    MainPointer().down = false;
  }
}

void FullScreenInputHandler::Serialize(engine::Archive& ar) {
  engine::BaseRaycaster::Serialize(ar);
  ar.Field("attachedCamera", attachedCamera);
  ar.Field("distanceFromCamera", distanceFromCamera);
}

}  // namespace Corvel
