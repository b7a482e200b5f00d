// Input state for the current frame: pointers (mouse and touch), keys.
//
// Decisions:
// - Pointer 0 is the primary pointer: the mouse's left button, or the first finger down. Each
//   further finger is its own pointer with id = 1 + SDL finger slot. A press is one event: SDL's
//   mouse<->touch emulation is turned off by the platform, so one press never appears twice.
// - Positions are pixels of the drawable, origin bottom-left, y up.
// - Keys use SDL's key names ("Right", "Left", "Space", "A", "Escape").
// - wentDown / wentUp are true only in the frame of the change. Events arriving within one
//   frame are merged: a down and an up in the same frame report both wentDown and wentUp.
// - Platforms (SDL, headless script) and tests feed this through the Inject* calls between
//   BeginFrame() and the World's frame.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct PointerState {
  int id = 0;
  Vec2 position{0, 0};
  Vec2 delta{0, 0};
  bool pressed = false;   // held now
  bool wentDown = false;  // pressed this frame
  bool wentUp = false;    // released this frame
  bool isTouch = false;   // a finger (else the mouse or a script pointer)
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
struct Touch {
  int fingerId = 0;
  Vec2 position{0, 0};
  Vec2 deltaPosition{0, 0};
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // Pointers currently pressed or changed this frame, sorted by id.
  static const std::vector<PointerState>& pointers();
  static const PointerState* pointer(int id);

  static bool GetMouseButton(int button);  // 0 = left/primary
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vec2 mousePosition();  // last primary position
  static int touchCount();      // fingers (pointers other than the mouse)
  static Touch GetTouch(int index);

  static bool GetKey(std::string_view name);
  static bool GetKeyDown(std::string_view name);
  static bool GetKeyUp(std::string_view name);
  static bool anyKeyDown();

  // Feeding (platforms, scripts, tests).
  static void BeginFrame();  // clears wentDown/wentUp and deltas, drops released pointers
  // More than any phone tracks at once; further downs while this many are held are dropped.
  static constexpr std::size_t kMaxPointers = 20;
  static void PointerDown(int id, Vec2 pos, bool isTouch = false);
  static void PointerMove(int id, Vec2 pos);
  static void PointerUp(int id, Vec2 pos);
  static void KeyDown(std::string_view name);
  static void KeyUp(std::string_view name);
  static void Reset();
};

}  // namespace engine
