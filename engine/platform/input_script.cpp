/*
 * Turns text with one JSON event per line into a list of input events sorted by frame, then
 * replays that list into Input as frames go by. Load reads a file and hands its text to Parse,
 * which converts each non-blank line, sorts the result and then checks the presses as a sequence,
 * so a bad script fails before any event is applied. Line-level helpers throw a bare message, and
 * Parse adds the source name and line number. The player keeps a cursor into the sorted list plus
 * the key releases it still owes, and relies on Feed being called once Input has begun the frame.
 */
#include "engine/platform/input_script.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string_view>

#include "engine/platform/input.h"

namespace engine {
namespace {

using Kind = InputScriptEvent::Kind;
using nlohmann::json;

// Carries only the message, because the helpers that throw it do not know the source name; Parse
// catches it and rethrows it as an InputScriptError.
struct Fail {
  std::string what;
};

const std::map<std::string, Kind, std::less<>>& Kinds() {
  static const std::map<std::string, Kind, std::less<>> k = {{"down", Kind::Down},       {"move", Kind::Move},
                                                             {"up", Kind::Up},           {"key", Kind::Key},
                                                             {"keydown", Kind::KeyDown}, {"keyup", Kind::KeyUp}};
  return k;
}

bool IsPointer(Kind k) { return k == Kind::Down || k == Kind::Move || k == Kind::Up; }

const char* KindName(Kind k) {
  for (const auto& [name, kind] : Kinds())
    if (kind == k) return name.c_str();
  return "?";
}

// nlohmann's messages start with "[json.exception.parse_error.101] parse error at line 1, ".
std::string ShortJsonError(const std::string& what) {
  std::string s = what;
  if (auto close = s.find("] "); s.starts_with("[json.exception") && close != std::string::npos)
    s = s.substr(close + 2);
  return s;
}

double Number(const json& j, const char* field) {
  auto it = j.find(field);
  if (it == j.end()) throw Fail{std::string("missing \"") + field + "\""};
  if (!it->is_number()) throw Fail{std::string("\"") + field + "\" must be a number"};
  double v = it->get<double>();
  if (!std::isfinite(v)) throw Fail{std::string("\"") + field + "\" must be finite"};
  return v;
}

// The field must exist, so callers test for it first. A value written as 12.0 is a float and is
// refused. An unsigned value too big for int64_t wraps to a negative one (18446744073709551615
// becomes -1), which the lower bounds in ParseLine then refuse.
int64_t Integer(const json& j, const char* field) {
  const json& v = j.at(field);
  if (!v.is_number_integer()) throw Fail{std::string("\"") + field + "\" must be an integer"};
  return v.get<int64_t>();
}

InputScriptEvent ParseLine(const std::string& text, int line) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::exception& e) {
    throw Fail{"not JSON: " + ShortJsonError(e.what())};
  }
  if (!j.is_object()) throw Fail{"expected a JSON object"};
  InputScriptEvent e;
  e.line = line;
  if (!j.contains("frame")) throw Fail{"missing \"frame\""};
  e.frame = Integer(j, "frame");
  if (e.frame < 1) throw Fail{"\"frame\" must be 1 or more (frames count from 1)"};
  if (e.frame > InputScript::kMaxFrame)
    throw Fail{"\"frame\" must be at most " + std::to_string(InputScript::kMaxFrame)};
  auto ev = j.find("event");
  if (ev == j.end()) throw Fail{"missing \"event\""};
  if (!ev->is_string()) throw Fail{"\"event\" must be a string"};
  auto kind = Kinds().find(ev->get<std::string>());
  if (kind == Kinds().end())
    throw Fail{"unknown event \"" + ev->get<std::string>() + "\" (down, move, up, key, keydown, keyup)"};
  e.kind = kind->second;

  static const std::vector<std::string_view> kPointerFields = {"frame", "event", "x", "y", "pointer", "touch"};
  static const std::vector<std::string_view> kKeyFields = {"frame", "event", "key"};
  const auto& allowed = IsPointer(e.kind) ? kPointerFields : kKeyFields;
  if (IsPointer(e.kind)) {
    e.position = Vec2(float(Number(j, "x")), float(Number(j, "y")));
    if (j.contains("pointer")) {
      int64_t p = Integer(j, "pointer");
      if (p < 0 || p > 1'000'000) throw Fail{"\"pointer\" must be an id from 0 to 1000000"};
      e.pointer = int(p);
    }
    // Pointer 3 without a "touch" field is a finger and pointer 0 is not; an explicit "touch"
    // overrides either.
    e.touch = e.pointer != 0;
    if (auto t = j.find("touch"); t != j.end()) {
      if (!t->is_boolean()) throw Fail{"\"touch\" must be true or false"};
      e.touch = t->get<bool>();
    }
  } else {
    auto k = j.find("key");
    if (k == j.end()) throw Fail{"missing \"key\""};
    if (!k->is_string() || k->get<std::string>().empty()) throw Fail{"\"key\" must be a key name"};
    e.key = k->get<std::string>();
    // Input accepts any non-empty name, so a misspelt key would otherwise be pressed without a
    // sign that nothing listens for it.
    if (SDL_GetKeyFromName(e.key.c_str()) == SDLK_UNKNOWN)
      throw Fail{"unknown key name \"" + e.key + "\" (SDL key names: \"Right\", \"Space\", \"A\")"};
  }
  // The allowed list depends on the kind: "x" is fine on a "down" but an error on a "key".
  for (const auto& [name, value] : j.items()) {
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
      throw Fail{"unknown field \"" + name + "\" for a \"" + KindName(e.kind) + "\" event"};
  }
  return e;
}

// Has to fold names the same way Input does. Otherwise "Right" and "right" would count as two keys
// here while Input treats them as one and ignores the second press.
std::string FoldKey(const std::string& k) {
  std::string out = k;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Replays the presses the way Input will see them, so that a script cannot silently lose a
// press (an up that finds nothing down, a down on a pointer already held).
void CheckSequence(const std::vector<InputScriptEvent>& events, const std::string& source) {
  std::set<int> pressed;
  std::map<std::string, int64_t> heldKeys;  // folded name -> frame of auto-release (0 = held)
  for (const auto& e : events) {
    // Relies on events being in frame order. Expired keys go first, as Feed releases before it
    // applies: a "key" at frame 30 is stored as 31, so pressing it again at 30 fails but at 31
    // passes. A stored 0 stays until its keyup.
    std::erase_if(heldKeys, [&](const auto& kv) { return kv.second != 0 && kv.second <= e.frame; });
    auto fail = [&](const std::string& what) { throw InputScriptError(source, e.line, what); };
    std::string key = FoldKey(e.key);
    switch (e.kind) {
      case Kind::Down:
        if (!pressed.insert(e.pointer).second) fail("pointer " + std::to_string(e.pointer) + " is already down");
        break;
      case Kind::Up:
        if (!pressed.erase(e.pointer)) fail("pointer " + std::to_string(e.pointer) + " is not down");
        break;
      case Kind::Move:
        if (e.pointer != 0 && !pressed.count(e.pointer))
          fail("pointer " + std::to_string(e.pointer) + " is not down (only pointer 0 may hover)");
        break;
      case Kind::Key:
      case Kind::KeyDown:
        if (heldKeys.count(key)) fail("key \"" + e.key + "\" is already down");
        heldKeys[key] = e.kind == Kind::Key ? e.frame + 1 : 0;
        break;
      case Kind::KeyUp:
        if (!heldKeys.erase(key)) fail("key \"" + e.key + "\" is not down");
        break;
    }
  }
}

}  // namespace

// The base class is initialised before file_, so the message is built from file before its
// contents are moved away.
InputScriptError::InputScriptError(std::string file, int line, const std::string& what)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + what), file_(std::move(file)), line_(line) {}

InputScript InputScript::Parse(std::string_view text, const std::string& sourceName) {
  InputScript s;
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank lines count too, so the reported number matches the line in the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    try {
      s.events_.push_back(ParseLine(line, number));
    } catch (const Fail& f) {
      throw InputScriptError(sourceName, number, f.what);
    } catch (const json::exception& e) {
      throw InputScriptError(sourceName, number, ShortJsonError(e.what()));
    }
  }
  // Stability keeps a down and an up of the same frame in file order. Sorting must come before
  // CheckSequence, which walks the events in time order; errors still name the right line because
  // each event carries its own.
  std::stable_sort(s.events_.begin(), s.events_.end(),
                   [](const InputScriptEvent& a, const InputScriptEvent& b) { return a.frame < b.frame; });
  CheckSequence(s.events_, sourceName);
  return s;
}

InputScript InputScript::Load(const std::string& path) {
  // Only a regular file of bounded size: a FIFO would hang the start and /dev/zero never ends.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw InputScriptError(path, 0, "not a regular file");
  // If the size query fails it returns the largest uintmax_t, so that case is refused here as
  // well.
  if (std::filesystem::file_size(path, ec) > kMaxBytes)
    throw InputScriptError(path, 0, "larger than " + std::to_string(kMaxBytes / (1024 * 1024)) + " MiB");
  std::ifstream f(path, std::ios::binary);
  if (!f) throw InputScriptError(path, 0, "cannot read the input script");
  std::ostringstream ss;
  ss << f.rdbuf();
  return Parse(ss.str(), path);
}

int64_t InputScript::lastFrame() const {
  int64_t last = 0;
  // The last event alone is not enough: with a "key" and then a "move" both at frame 30, the key's
  // release makes the answer 31.
  for (const auto& e : events_) last = std::max(last, e.kind == Kind::Key ? e.frame + 1 : e.frame);
  return last;
}

void InputScript::Add(InputScriptEvent e) {
  // upper_bound puts the new event after those of the same frame: adding frame 5 to 5, 5, 9
  // inserts at index 2.
  auto at = std::upper_bound(events_.begin(), events_.end(), e.frame,
                             [](int64_t f, const InputScriptEvent& x) { return f < x.frame; });
  events_.insert(at, std::move(e));
}

void InputScriptPlayer::Add(InputScriptEvent e) {
  // Events up to lastFed_ are already applied, so a later frame always inserts at or after next_.
  // Inserting before the cursor would skip the new event and apply an old one twice. After
  // Feed(10), an event for frame 4 becomes frame 11.
  e.frame = std::max(e.frame, lastFed_ + 1);
  script_.Add(std::move(e));
}

bool InputScriptPlayer::finished() const { return next_ >= script_.events().size() && pendingUps_.empty(); }

void InputScriptPlayer::Feed(int64_t frame, IVec2 screenSize) {
  lastFed_ = std::max(lastFed_, frame);
  // Releases come before this frame's events, so a key tapped at frames 30 and 31 gives two
  // presses; in the other order Input would still hold it and ignore the second.
  std::erase_if(pendingUps_, [&](const PendingUp& p) {
    if (p.frame > frame) return false;
    Input::KeyUp(p.key);
    return true;
  });
  const auto& events = script_.events();
  const Vec2 size(float(screenSize.x), float(screenSize.y));
  // Using <= means that events of skipped frames are applied late rather than lost.
  for (; next_ < events.size() && events[next_].frame <= frame; ++next_) {
    const InputScriptEvent& e = events[next_];
    // Scaled with the size passed for this frame: x 0.5 on a 540-pixel width is 270.
    const Vec2 px = e.position * size;
    switch (e.kind) {
      case Kind::Down:
        Input::PointerDown(e.pointer, px, e.touch);
        break;
      case Kind::Move:
        Input::PointerMove(e.pointer, px);
        break;
      case Kind::Up:
        Input::PointerUp(e.pointer, px);
        break;
      case Kind::Key:
        Input::KeyDown(e.key);
        // Counted from the frame being fed, not e.frame, so a key for frame 30 first fed at 35
        // stays held until 36.
        pendingUps_.push_back({frame + 1, e.key});
        break;
      case Kind::KeyDown:
        Input::KeyDown(e.key);
        break;
      case Kind::KeyUp:
        Input::KeyUp(e.key);
        break;
    }
  }
}

}  // namespace engine
