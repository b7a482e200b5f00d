// Input state machine. See input.h for the model; the choices made here:
// - A pointer lives from its down until the BeginFrame after its up, so a press and release
//   inside one frame is still visible (wentDown and wentUp both true, pressed false).
// - A move with no press only updates the primary position (hover of the mouse); it creates no
//   pointer, so pointers() holds only presses in progress or ending this frame.
// - A second down on a held pointer and an up on a free one are ignored: every press is one
//   down and one up, whatever a platform or a script sends twice.
// - Key names compare case-insensitively ("right" is "Right"), as SDL looks names up.
// - Touch view: a finger that went up this frame reads Ended even if it also went down this
//   frame, so a tap inside one frame never leaves a touch open; Began otherwise for new ones.
// - anyKeyDown also counts the primary pointer going down (a click or tap is "any key").
// - Only the primary button is a mouse button here: GetMouseButton*(1 or 2) is always false.
//   GetTouch with an index past the touches returns a Canceled touch rather than failing.
// - At most kMaxPointers are tracked: a down beyond them is dropped with its moves and up, so a
//   flood of presses (a broken driver, a hostile script) cannot make every frame's searches of
//   the pointer list grow without bound.
#include "engine/platform/input.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_set>

namespace engine {
namespace {

std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct State {
  std::vector<PointerState> pointers;  // sorted by id
  Vec2 primaryPosition{0, 0};
  std::unordered_set<std::string> held, down, up;  // folded key names
};

State& S() {
  static State s;
  return s;
}

PointerState* Find(int id) {
  auto& v = S().pointers;
  auto it = std::lower_bound(v.begin(), v.end(), id, [](const PointerState& p, int i) { return p.id < i; });
  return it != v.end() && it->id == id ? &*it : nullptr;
}

PointerState& Insert(int id) {
  auto& v = S().pointers;
  auto it = std::lower_bound(v.begin(), v.end(), id, [](const PointerState& p, int i) { return p.id < i; });
  PointerState p;
  p.id = id;
  return *v.insert(it, p);
}

void Place(PointerState& p, Vec2 pos) {
  p.delta += pos - p.position;
  p.position = pos;
  if (p.id == 0) S().primaryPosition = pos;
}

}  // namespace

const std::vector<PointerState>& Input::pointers() { return S().pointers; }

const PointerState* Input::pointer(int id) { return Find(id); }

bool Input::GetMouseButton(int button) {
  const PointerState* p = button == 0 ? Find(0) : nullptr;
  return p && p->pressed;
}
bool Input::GetMouseButtonDown(int button) {
  const PointerState* p = button == 0 ? Find(0) : nullptr;
  return p && p->wentDown;
}
bool Input::GetMouseButtonUp(int button) {
  const PointerState* p = button == 0 ? Find(0) : nullptr;
  return p && p->wentUp;
}
Vec2 Input::mousePosition() { return S().primaryPosition; }

int Input::touchCount() {
  int n = 0;
  for (const auto& p : S().pointers) n += p.isTouch ? 1 : 0;
  return n;
}

Touch Input::GetTouch(int index) {
  Touch t;
  t.phase = TouchPhase::Canceled;
  if (index < 0) return t;
  for (const auto& p : S().pointers) {
    if (!p.isTouch) continue;
    if (index-- > 0) continue;
    t.fingerId = p.id;
    t.position = p.position;
    t.deltaPosition = p.delta;
    if (p.wentUp)
      t.phase = TouchPhase::Ended;
    else if (p.wentDown)
      t.phase = TouchPhase::Began;
    else if (p.delta != Vec2(0, 0))
      t.phase = TouchPhase::Moved;
    else
      t.phase = TouchPhase::Stationary;
    return t;
  }
  return t;
}

bool Input::GetKey(std::string_view name) { return S().held.count(Fold(name)) > 0; }
bool Input::GetKeyDown(std::string_view name) { return S().down.count(Fold(name)) > 0; }
bool Input::GetKeyUp(std::string_view name) { return S().up.count(Fold(name)) > 0; }
bool Input::anyKeyDown() {
  const PointerState* p = Find(0);
  return !S().down.empty() || (p && p->wentDown);
}

void Input::BeginFrame() {
  auto& s = S();
  std::erase_if(s.pointers, [](const PointerState& p) { return !p.pressed; });
  for (auto& p : s.pointers) {
    p.wentDown = p.wentUp = false;
    p.delta = Vec2(0, 0);
  }
  s.down.clear();
  s.up.clear();
}

void Input::PointerDown(int id, Vec2 pos, bool isTouch) {
  PointerState* p = Find(id);
  if (p && p->pressed) {  // a repeated down is a move, never a second press
    Place(*p, pos);
    return;
  }
  if (!p) {
    if (S().pointers.size() >= Input::kMaxPointers) return;
    p = &Insert(id);
    p->position = pos;  // a new pointer starts with no delta
  }
  Place(*p, pos);
  p->pressed = true;
  p->wentDown = true;
  p->isTouch = isTouch;
}

void Input::PointerMove(int id, Vec2 pos) {
  PointerState* p = Find(id);
  if (p && p->pressed)
    Place(*p, pos);
  else if (id == 0)
    S().primaryPosition = pos;
}

void Input::PointerUp(int id, Vec2 pos) {
  PointerState* p = Find(id);
  if (!p || !p->pressed) return;
  Place(*p, pos);
  p->pressed = false;
  p->wentUp = true;
}

void Input::KeyDown(std::string_view name) {
  std::string k = Fold(name);
  if (k.empty()) return;
  if (S().held.insert(k).second) S().down.insert(k);
}

void Input::KeyUp(std::string_view name) {
  std::string k = Fold(name);
  if (S().held.erase(k)) S().up.insert(k);
}

void Input::Reset() { S() = State{}; }

}  // namespace engine
