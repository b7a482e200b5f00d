/*
 * Turns the input layer's pointer states into UI events such as enter, exit, press, click, drag
 * and drop. Raycasters add themselves to the EventSystem when enabled; its input-phase hook runs
 * Process, which raycasts for each pointer, takes the front result and passes it through press,
 * release, move and drag handling. What must last between frames sits in one PointerEventData per
 * pointer id: the hovered chain, press target, drag target and click count. Handlers may change
 * the scene midway, so targets are held as references that are tested again before use.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/assets/archive.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

// Behaviours must be enabled and active; for other components an active object is enough.
bool detail::ShouldSendToComponent(const Component* c) {
  if (!c || !Alive(c)) return false;
  if (auto* b = dynamic_cast<const Behaviour*>(c)) return b->isActiveAndEnabled();
  return c->gameObject()->activeInHierarchy();
}

GameObject* BaseEventData::selectedObject() const {
  return eventSystem ? eventSystem->currentSelectedGameObject() : nullptr;
}

// ---- raycasters ----

void BaseRaycaster::OnEnable() { world()->Service<EventSystem>().AddRaycaster(this); }
void BaseRaycaster::OnDisable() {
  // FindService rather than Service, so that disabling does not create an event system.
  if (auto* es = world()->FindService<EventSystem>()) es->RemoveRaycaster(this);
}

Canvas* GraphicRaycaster::canvas() const { return GetComponent<Canvas>(); }

bool GraphicRaycaster::IsActive() const {
  Canvas* c = canvas();
  return isActiveAndEnabled() && c && c->isActiveAndEnabled();
}

int GraphicRaycaster::sortOrderPriority() const {
  Canvas* c = canvas();
  return c ? c->effectiveSortingOrder() : 0;
}

int GraphicRaycaster::renderOrderPriority() const {
  Canvas* c = canvas();
  return c ? c->rootCanvas()->renderOrder() : 0;
}

void GraphicRaycaster::Raycast(PointerEventData& e, std::vector<RaycastResult>& out) {
  Canvas* c = canvas();
  if (!c) return;
  IVec2 screen{0, 0};
  if (auto* s = world()->FindService<UiSystem>()) screen = s->screenSize();
  // With no UiSystem the screen is 0 x 0, so this rejects the position and nothing is hit.
  if (e.position.x < 0 || e.position.y < 0 || e.position.x >= screen.x || e.position.y >= screen.y) return;
  struct Hit {
    Graphic* g;
    int depth;
  };
  std::vector<Hit> hits;
  for (Graphic* g : c->graphics()) {
    if (!Alive(g) || !g->raycastTarget || !g->isActiveAndEnabled() || g->depth() < 0) continue;
    if (!RectTransformUtility::RectangleContainsScreenPoint(g->rectTransform(), e.position)) continue;
    if (!GroupStateOf(g->gameObject()).blocksRaycasts) continue;
    if (ignoreReversedGraphics) {
      // A graphic turned away from the viewer (mirrored through rotation) is not hit.
      Vec3 n = g->transform()->rotation() * Vec3(0, 0, -1);
      // An unrotated graphic has n.z = -1 and stays; a half turn about Y gives +1 and is skipped.
      if (n.z > 0) continue;
    }
    if (!g->Raycast(e.position)) continue;
    hits.push_back({g, g->depth()});
  }
  // Depth is the place in drawing order, so the graphic drawn last, on top, comes first.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.depth > b.depth; });
  for (const Hit& h : hits) {
    RaycastResult r;
    r.gameObject = h.g->gameObject();
    r.module = this;
    r.distance = 0;
    r.index = float(out.size());
    r.depth = h.depth;
    r.sortingOrder = c->effectiveSortingOrder();
    r.worldPosition = {e.position.x, e.position.y, 0};
    r.worldNormal = {0, 0, -1};
    r.screenPosition = e.position;
    out.push_back(r);
  }
}

void GraphicRaycaster::Serialize(Archive& ar) {
  Behaviour::Serialize(ar);
  ar.Field("ignoreReversedGraphics", ignoreReversedGraphics);
}

// ---- EventSystem ----

EventSystem::EventSystem(World& world) : world_(world) {
  // The UI system must exist so that canvases are laid out (order -100) before raycasts.
  world.Service<UiSystem>();
  hook_ = world.AddHook(Phase::Input, 0, [this] { Process(); });
}

EventSystem::~EventSystem() { world_.RemoveHook(hook_); }

EventSystem* EventSystem::current() {
  World* w = World::Current();
  return w ? &w->Service<EventSystem>() : nullptr;
}

void EventSystem::AddRaycaster(IRaycaster* r) {
  if (std::find(raycasters_.begin(), raycasters_.end(), r) == raycasters_.end()) raycasters_.push_back(r);
}
void EventSystem::RemoveRaycaster(IRaycaster* r) { std::erase(raycasters_, r); }

// Orders results front-most first. Those of different modules are ranked by camera depth, sort
// order and render order before their own fields are looked at. Depth is compared only within one
// module, because it is an index into that canvas's own list and means nothing against another's.
static bool CompareResults(const RaycastResult& l, const RaycastResult& r) {
  if (l.module != r.module) {
    Camera* lc = l.module->eventCamera();
    Camera* rc = r.module->eventCamera();
    if (lc && rc && lc->depth != rc->depth) return lc->depth > rc->depth;
    if (l.module->sortOrderPriority() != r.module->sortOrderPriority())
      return l.module->sortOrderPriority() > r.module->sortOrderPriority();
    if (l.module->renderOrderPriority() != r.module->renderOrderPriority())
      return l.module->renderOrderPriority() > r.module->renderOrderPriority();
  }
  if (l.sortingLayer != r.sortingLayer) return l.sortingLayer > r.sortingLayer;
  if (l.sortingOrder != r.sortingOrder) return l.sortingOrder > r.sortingOrder;
  if (l.depth != r.depth && l.module == r.module) return l.depth > r.depth;
  if (l.distance != r.distance) return l.distance < r.distance;
  return l.index < r.index;
}

void EventSystem::RaycastAll(PointerEventData& data, std::vector<RaycastResult>& results) {
  results.clear();
  // Copy: a raycaster may enable or disable raycasters.
  auto list = raycasters_;
  for (IRaycaster* r : list) {
    // An earlier raycaster may have removed this one since the copy was made, and its pointer may
    // no longer be valid, so it is looked up before it is used.
    if (std::find(raycasters_.begin(), raycasters_.end(), r) == raycasters_.end()) continue;
    if (!r->IsActive()) continue;
    r->Raycast(data, results);
  }
  std::stable_sort(results.begin(), results.end(), CompareResults);
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
  if (selecting_) return;  // a select handler selecting something else: ignored, as it would loop
  if (selected_.get() == go) return;
  selecting_ = true;
  BaseEventData d;
  d.eventSystem = this;
  GameObject* old = selected_.get();
  // Stored before the handlers run, so OnDeselect already sees the new selection through
  // selectedObject(), while selecting_ blocks nested changes.
  selected_.Reset(go);
  if (old) ExecuteEvents::Execute<IDeselectHandler>(old, d, &IDeselectHandler::OnDeselect);
  if (go) ExecuteEvents::Execute<ISelectHandler>(go, d, &ISelectHandler::OnSelect);
  selecting_ = false;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  for (auto& [id, d] : pointers_) {
    // A negative id matches whichever pointer is over something.
    if (pointerId >= 0 && id != pointerId) continue;
    if (d->pointerCurrentRaycast.isValid() || d->pointerEnter) return true;
  }
  return false;
}

const PointerEventData* EventSystem::pointerData(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : it->second.get();
}

void EventSystem::DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData& d) {
  GameObject* handler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
  if (handler != selected_.get()) SetSelectedGameObject(nullptr);
}

// Finds the nearest shared ancestor, where an object counts as its own: for a parent and its child
// it is the parent. Null if either is null or they are in separate trees.
static GameObject* CommonRoot(GameObject* a, GameObject* b) {
  for (GameObject* x = a; x; x = x->parentObject())
    for (GameObject* y = b; y; y = y->parentObject())
      if (x == y) return x;
  return nullptr;
}

// Only the part of the hierarchy that changes gets events. Going from A to B under one Panel, A
// exits and B enters while Panel, the common root, hears nothing. Going from Panel to its child A
// exits nobody and enters A. When the old or new target is missing, whatever is still in hovered
// exits first.
void EventSystem::HandleEnterExit(PointerEventData& d, GameObject* newEnter) {
  GameObject* old = d.pointerEnter.get();
  if (!newEnter || !old) {
    // Leave everything hovered.
    for (auto& g : d.hovered)
      if (g) ExecuteEvents::Execute<IPointerExitHandler>(g.get(), d, &IPointerExitHandler::OnPointerExit);
    d.hovered.clear();
    d.pointerEnter.Reset();
    if (!newEnter) return;
    old = nullptr;
  }
  if (old == newEnter) return;
  GameObject* common = CommonRoot(old, newEnter);
  if (old) {
    for (GameObject* g = old; g && g != common; g = g->parentObject()) {
      ExecuteEvents::Execute<IPointerExitHandler>(g, d, &IPointerExitHandler::OnPointerExit);
      std::erase_if(d.hovered, [g](const Ref<GameObject>& h) { return h.raw() == g || !h; });
    }
  }
  d.pointerEnter.Reset(newEnter);
  // The chain is gathered before an enter handler runs, so one that reparents objects cannot
  // redirect the walk.
  std::vector<GameObject*> chain;
  for (GameObject* g = newEnter; g && g != common; g = g->parentObject()) chain.push_back(g);
  for (GameObject* g : chain) {
    ExecuteEvents::Execute<IPointerEnterHandler>(g, d, &IPointerEnterHandler::OnPointerEnter);
    d.hovered.emplace_back(g);
  }
}

void EventSystem::ProcessPress(PointerEventData& d) {
  GameObject* over = d.pointerCurrentRaycast.gameObject.get();
  d.eligibleForClick = true;
  d.delta = {0, 0};
  d.dragging = false;
  d.useDragThreshold = true;
  d.pressPosition = d.position;
  d.pointerPressRaycast = d.pointerCurrentRaycast;
  DeselectIfSelectionChanged(over, d);
  if (d.pointerEnter.get() != over) HandleEnterExit(d, over);

  GameObject* pressed =
      ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over, d, &IPointerDownHandler::OnPointerDown);
  // An object that handles clicks but not presses still becomes the press target; otherwise
  // ProcessRelease could not match it for a click.
  if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
  double now = Time::unscaledTime;
  // lastPress is set on release and clickTime on press, so the 0.3 s runs from press to press:
  // mouse clicks on one target pressed at 10.0, 10.2 and 10.4 s count 1, 2, 3.
  if (pressed && pressed == d.lastPress.get() && now - d.clickTime < 0.3)
    ++d.clickCount;
  else
    d.clickCount = 1;
  d.clickTime = now;
  d.pointerPress.Reset(pressed);
  d.rawPointerPress.Reset(over);
  d.pointerDrag.Reset(ExecuteEvents::GetEventHandler<IDragHandler>(over));
  // Lets the drag target adjust the event first, for example clear useDragThreshold, which
  // ProcessDrag reads.
  if (d.pointerDrag)
    ExecuteEvents::Execute<IInitializePotentialDragHandler>(
        d.pointerDrag.get(), d, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
}

// Order matters: up, then click or drop, then end of drag. The press fields are cleared only after
// the click has used them, and OnEndDrag is sent while pointerDrag is still set. A cancelled
// release skips click and drop but still sends up and end, so handlers are not left half-way.
void EventSystem::ProcessRelease(PointerEventData& d, bool cancelled) {
  GameObject* over = d.pointerCurrentRaycast.gameObject.get();
  if (d.pointerPress)
    ExecuteEvents::Execute<IPointerUpHandler>(d.pointerPress.get(), d, &IPointerUpHandler::OnPointerUp);
  GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
  if (!cancelled && d.pointerPress && d.pointerPress.get() == clickHandler && d.eligibleForClick) {
    ExecuteEvents::Execute<IPointerClickHandler>(d.pointerPress.get(), d, &IPointerClickHandler::OnPointerClick);
  } else if (!cancelled && d.pointerDrag && d.dragging) {
    ExecuteEvents::ExecuteHierarchy<IDropHandler>(over, d, &IDropHandler::OnDrop);
  }
  d.eligibleForClick = false;
  if (d.pointerPress) d.lastPress = d.pointerPress;
  d.pointerPress.Reset();
  d.rawPointerPress.Reset();
  if (d.pointerDrag && d.dragging)
    ExecuteEvents::Execute<IEndDragHandler>(d.pointerDrag.get(), d, &IEndDragHandler::OnEndDrag);
  d.dragging = false;
  d.pointerDrag.Reset();
  // Touches leave when lifted; the mouse keeps hovering.
  if (d.pointerId != 0 || cancelled) HandleEnterExit(d, nullptr);
}

void EventSystem::ProcessMove(PointerEventData& d) { HandleEnterExit(d, d.pointerCurrentRaycast.gameObject.get()); }

void EventSystem::ProcessDrag(PointerEventData& d) {
  if (!d.pointerDrag || !d.pressed) return;
  if (!d.IsPointerMoving() && !d.dragging) return;
  if (!d.dragging) {
    Vec2 moved = d.position - d.pressPosition;
    float t = float(pixelDragThreshold);
    // Squared lengths avoid a root: with a threshold of 10, a move of (6, 8) gives 100 >= 100 and
    // starts the drag.
    if (!d.useDragThreshold || moved.x * moved.x + moved.y * moved.y >= t * t) {
      ExecuteEvents::Execute<IBeginDragHandler>(d.pointerDrag.get(), d, &IBeginDragHandler::OnBeginDrag);
      d.dragging = true;
    }
  }
  // pointerDrag is tested again because OnBeginDrag ran in between and may have emptied it.
  if (d.dragging && d.pointerDrag) {
    // The drag takes over from a different press target: that one gets its up early and loses the
    // click, so dragging a list by a button in it does not click the button.
    if (d.pointerPress && d.pointerPress.get() != d.pointerDrag.get()) {
      ExecuteEvents::Execute<IPointerUpHandler>(d.pointerPress.get(), d, &IPointerUpHandler::OnPointerUp);
      d.eligibleForClick = false;
      d.pointerPress.Reset();
      d.rawPointerPress.Reset();
    }
    if (d.IsPointerMoving()) ExecuteEvents::Execute<IDragHandler>(d.pointerDrag.get(), d, &IDragHandler::OnDrag);
  }
}

void EventSystem::Process() {
  const auto& ptrs = Input::pointers();
  std::vector<RaycastResult> results;
  std::vector<int> seen;
  for (const PointerState& p : ptrs) {
    seen.push_back(p.id);
    auto& slot = pointers_[p.id];
    if (!slot) {
      slot = std::make_unique<PointerEventData>();
      slot->pointerId = p.id;
      // Starting at the current position makes the first delta zero.
      slot->position = p.position;
    }
    PointerEventData& d = *slot;
    d.eventSystem = this;
    d.used = false;
    d.delta = p.position - d.position;
    d.position = p.position;
    d.button = InputButton::Left;
    RaycastAll(d, results);
    d.pointerCurrentRaycast = results.empty() ? RaycastResult{} : results.front();
    if (p.wentDown) {
      d.pressed = true;
      ProcessPress(d);
    }
    // Not an else of wentDown: a tap that begins and ends within one frame gets both press and
    // release.
    if (p.wentUp) {
      ProcessRelease(d, false);
      d.pressed = false;
    } else {
      d.pressed = p.pressed;
      ProcessMove(d);
      ProcessDrag(d);
    }
  }
  // Pointers that vanished while held are cancelled; lifted touches are forgotten.
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    PointerEventData& d = *it->second;
    bool present = std::find(seen.begin(), seen.end(), it->first) != seen.end();
    if (!present && (d.pressed || d.pointerPress || d.pointerDrag)) {
      ProcessRelease(d, true);
      d.pressed = false;
    }
    if (!present && it->first != 0) {
      // erase returns the next element, so the increment below must be skipped.
      it = pointers_.erase(it);
      continue;
    }
    ++it;
  }
}

}  // namespace engine
