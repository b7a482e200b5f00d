// The UI event system: raycasters, pointer event data, handler interfaces and the per-frame
// pointer processing that delivers down, up, click and drag events.
//
// Decisions:
// - One EventSystem per world (a WorldService), running in Phase::Input after the UI system
//   has updated canvas layouts. Every pointer that Input reports this frame is raycast through
//   every active raycaster: the graphic raycasters of canvases and any custom IRaycaster (which
//   may claim the whole screen or report nothing at all and just watch the pointers).
// - Within one pointer and frame the order is: position update, raycast, press (if it went
//   down), release (if it went up), otherwise move and drag. So a raycaster sees the pointer's
//   state from before this frame's press or release, and a press and release in one frame is a
//   click.
// - Results are ordered: across raycasters by event camera depth (when both have cameras),
//   then sortOrderPriority, then renderOrderPriority (higher first); then sorting order, depth
//   (higher = drawn later = on top), distance, index. Custom raycasters default to the lowest
//   priorities, so canvas UI in front of a full-screen raycaster keeps its clicks.
// - An event goes to the nearest object, from the hit object up through its parents, with an
//   active and enabled component implementing the handler interface; every such component on
//   that object receives it, in attach order.
// - A drag starts once the pointer moved pixelDragThreshold pixels (default 10) from its press
//   position. When the dragged object is not the pressed one, the press gets its pointer up at
//   drag start and no click follows.
// - Pointers are what Input lists: presses in progress or ending this frame. A hovering mouse
//   with no button held is no pointer (as on the phone), so enter / exit follow held pointers.
// - A pointer that disappears from Input while pressed (focus loss, Input::Reset) gets its
//   pointer up and end drag, never a click.
#pragma once

#include <climits>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/world.h"

namespace engine {

class Camera;
class IRaycaster;
class Canvas;
class EventSystem;

struct RaycastResult {
  Ref<GameObject> gameObject;
  IRaycaster* module = nullptr;  // valid during the frame of the raycast
  float distance = 0;
  float index = 0;
  int depth = 0;
  int sortingLayer = 0;
  int sortingOrder = 0;
  Vec3 worldPosition{0, 0, 0};
  Vec3 worldNormal{0, 0, 0};
  Vec2 screenPosition{0, 0};
  bool isValid() const { return module != nullptr && bool(gameObject); }
  void Clear() { *this = RaycastResult{}; }
};

class BaseEventData {
 public:
  virtual ~BaseEventData() = default;
  EventSystem* eventSystem = nullptr;
  bool used = false;
  void Use() { used = true; }
  GameObject* selectedObject() const;
};

enum class InputButton { Left, Right, Middle };

class PointerEventData : public BaseEventData {
 public:
  int pointerId = 0;
  Vec2 position{0, 0};
  Vec2 delta{0, 0};
  Vec2 pressPosition{0, 0};
  InputButton button = InputButton::Left;
  // True while the pointer is held (before this frame's release is processed).
  bool pressed = false;
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;
  int clickCount = 0;
  double clickTime = 0;
  Ref<GameObject> pointerEnter;
  Ref<GameObject> pointerPress;     // the object that received the press (down or click handler)
  Ref<GameObject> rawPointerPress;  // the object under the pointer at press
  Ref<GameObject> lastPress;
  Ref<GameObject> pointerDrag;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  std::vector<Ref<GameObject>> hovered;  // handles: a hovered object may be destroyed

  bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

// Handler interfaces (implemented by components).
class IEventSystemHandler {
 public:
  virtual ~IEventSystemHandler() = default;
};
class IPointerEnterHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IDropHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnDrop(PointerEventData& e) = 0;
};
class ISelectHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnSelect(BaseEventData& e) = 0;
};
class IDeselectHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnDeselect(BaseEventData& e) = 0;
};

// Anything that turns a pointer into hits.
class IRaycaster {
 public:
  virtual ~IRaycaster() = default;
  virtual void Raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) = 0;
  virtual Camera* eventCamera() const { return nullptr; }
  virtual int sortOrderPriority() const { return INT_MIN; }
  virtual int renderOrderPriority() const { return INT_MIN; }
  // Inactive raycasters are skipped.
  virtual bool IsActive() const { return true; }
};

// A raycaster component: joins its world's event system while enabled.
class BaseRaycaster : public Behaviour, public IRaycaster {
 public:
  void OnEnable() override;
  void OnDisable() override;
  bool IsActive() const override { return isActiveAndEnabled(); }
};

// Hits the graphics of its canvas under the pointer (raycastTarget, active, not blocked by a
// canvas group), topmost first.
class GraphicRaycaster final : public BaseRaycaster {
 public:
  bool ignoreReversedGraphics = true;

  void Raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;
  int sortOrderPriority() const override;
  int renderOrderPriority() const override;
  bool IsActive() const override;
  Canvas* canvas() const;
  void Serialize(Archive& ar) override;
  const char* TypeName() const override { return "GraphicRaycaster"; }
};

// Sending events.
namespace ExecuteEvents {
// The object (go or the nearest ancestor) with a handler of type H, or null.
template <class H>
GameObject* GetEventHandler(GameObject* go);
// Calls fn on every active handler H on go; true if there was one.
template <class H, class E>
bool Execute(GameObject* go, E& data, void (H::*fn)(E&));
// Execute on the nearest object up the tree that has a handler; returns it (or null).
template <class H, class E>
GameObject* ExecuteHierarchy(GameObject* go, E& data, void (H::*fn)(E&));
}  // namespace ExecuteEvents

class EventSystem : public WorldService {
 public:
  explicit EventSystem(World& world);
  ~EventSystem() override;
  // The event system of the current world (created on first use), or null without a world.
  static EventSystem* current();

  int pixelDragThreshold = 10;
  bool sendNavigationEvents = false;

  void AddRaycaster(IRaycaster* r);
  void RemoveRaycaster(IRaycaster* r);
  const std::vector<IRaycaster*>& raycasters() const { return raycasters_; }
  // Raycasts through every active raycaster and sorts the results.
  void RaycastAll(PointerEventData& data, std::vector<RaycastResult>& results);

  // One frame of pointer processing (the Phase::Input hook calls it).
  void Process();

  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  void SetSelectedGameObject(GameObject* go);
  // Is the pointer (or any pointer with -1) over an object hit by a raycaster?
  bool IsPointerOverGameObject(int pointerId = -1) const;
  const PointerEventData* pointerData(int pointerId) const;
  World& world() const { return world_; }

 private:
  void ProcessPress(PointerEventData& d);
  void ProcessRelease(PointerEventData& d, bool cancelled);
  void ProcessMove(PointerEventData& d);
  void ProcessDrag(PointerEventData& d);
  void HandleEnterExit(PointerEventData& d, GameObject* newEnter);
  void DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData& d);

  World& world_;
  int hook_ = 0;
  std::vector<IRaycaster*> raycasters_;
  std::map<int, std::unique_ptr<PointerEventData>> pointers_;
  Ref<GameObject> selected_;
  bool selecting_ = false;
};

// ---- templates ----

namespace detail {
bool ShouldSendToComponent(const Component* c);
}

template <class H>
GameObject* ExecuteEvents::GetEventHandler(GameObject* go) {
  for (GameObject* g = go; g; g = g->parentObject()) {
    for (auto& c : g->components())
      if (dynamic_cast<H*>(c.get()) && detail::ShouldSendToComponent(c.get())) return g;
  }
  return nullptr;
}

template <class H, class E>
bool ExecuteEvents::Execute(GameObject* go, E& data, void (H::*fn)(E&)) {
  if (!go) return false;
  // Collect first: a handler may add or remove components.
  std::vector<Ref<Component>> targets;
  for (auto& c : go->components())
    if (dynamic_cast<H*>(c.get()) && detail::ShouldSendToComponent(c.get())) targets.emplace_back(c.get());
  for (auto& t : targets)
    if (t && detail::ShouldSendToComponent(t.get())) (dynamic_cast<H*>(t.get())->*fn)(data);
  return !targets.empty();
}

template <class H, class E>
GameObject* ExecuteEvents::ExecuteHierarchy(GameObject* go, E& data, void (H::*fn)(E&)) {
  GameObject* h = GetEventHandler<H>(go);
  if (h) Execute<H>(h, data, fn);
  return h;
}

}  // namespace engine
