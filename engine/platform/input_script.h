// Input scripts: recorded or hand-written input for headless runs and tests.
//
// One JSON object per line:
//   {"frame": 12, "event": "down", "x": 0.50, "y": 0.40}
//   {"frame": 14, "event": "move", "x": 0.60, "y": 0.40, "pointer": 1}
//   {"frame": 30, "event": "key", "key": "Right"}
// Decisions:
// - frame counts frames from 1, as Time::frameCount reads in that frame: the event is in
//   Input when the behaviours of frame N run. Lines need not be in frame order; events of one
//   frame apply in file order.
// - x, y are fractions of the screen from the bottom-left (pixel = fraction * size), any finite
//   number (a drag may leave the screen). "pointer" (default 0) is the pointer id; "touch"
//   (default: true for pointers other than 0) marks a finger.
// - Events: down, move, up (pointers); key = key down that frame and up the next one; keydown,
//   keyup for holds. Key names are SDL's ("Right", "Space", "A").
// - The whole file is checked before anything runs. A malformed line, an unknown field, an up
//   of a pointer or key that is not down, or a second down of a held one is an error naming
//   the file and line; a move with no press is a hover and allowed. Blank lines are skipped.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct InputScriptEvent {
  enum class Kind { Down, Move, Up, Key, KeyDown, KeyUp };
  int64_t frame = 1;
  Kind kind = Kind::Down;
  Vec2 position{0, 0};  // fractions of the screen, bottom-left origin
  int pointer = 0;
  bool touch = false;
  std::string key;
  int line = 0;  // 0 for events not read from a file
};

class InputScriptError : public std::runtime_error {
 public:
  InputScriptError(std::string file, int line, const std::string& what);
  const std::string& file() const { return file_; }
  int line() const { return line_; }

 private:
  std::string file_;
  int line_;
};

class InputScript {
 public:
  // A frame beyond 10^12 (over 500 years at 60 Hz) is refused, so frame + 1 never overflows.
  static constexpr int64_t kMaxFrame = 1'000'000'000'000;
  static constexpr std::uintmax_t kMaxBytes = 64u * 1024 * 1024;

  InputScript() = default;
  // Throws InputScriptError ("<source>:<line>: <what>").
  static InputScript Parse(std::string_view text, const std::string& sourceName = "<input>");
  // Throws InputScriptError (line 0 when the file cannot be read, is not a regular file or is
  // larger than kMaxBytes).
  static InputScript Load(const std::string& path);

  // Sorted by frame, file order within a frame.
  const std::vector<InputScriptEvent>& events() const { return events_; }
  int64_t lastFrame() const;     // last frame with an effect (a key's release included); 0 if empty
  void Add(InputScriptEvent e);  // unchecked (tests, harness), kept in order

 private:
  std::vector<InputScriptEvent> events_;
};

// Plays a script into Input, frame by frame.
class InputScriptPlayer {
 public:
  InputScriptPlayer() = default;
  explicit InputScriptPlayer(InputScript s) : script_(std::move(s)) {}

  // Call after Input::BeginFrame, before the world's frame, with the number the frame will have
  // (world.frameCount() + 1). First releases the "key" events pressed in an earlier frame, then
  // applies every event due up to `frame` not yet applied.
  void Feed(int64_t frame, IVec2 screenSize);
  // Adds an event (harness inline input); an event for a frame already fed runs at the next Feed.
  void Add(InputScriptEvent e);
  bool finished() const;
  const InputScript& script() const { return script_; }

 private:
  InputScript script_;
  size_t next_ = 0;
  int64_t lastFed_ = 0;
  struct PendingUp {
    int64_t frame;
    std::string key;
  };
  std::vector<PendingUp> pendingUps_;
};

}  // namespace engine
