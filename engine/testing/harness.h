// Frame-stepping test harness: a World on the headless platform, stepped at a fixed dt with
// scripted input, so that a test reads like a recording of frames.
//
// Decisions:
// - dt is fixed (1/60 s by default) and Time::fixedDeltaTime is set to it, so at time scale 1
//   every frame holds exactly one fixed step (one physics step).
// - The harness resets Time and Input when made and when destroyed, owns the world (current
//   while the harness lives) and installs its headless platform as Platform::Current(),
//   restoring the previous one at the end. One harness at a time.
// - A frame is: Input::BeginFrame, platform events, script events due this frame, then
//   world.Frame(dt) — the platform step of the frame order comes first, as in the app.
// - Inline input (Down, Move, Up, Key...) goes to the next frame to run; At(frame, ...) names
//   an absolute frame (1-based, as Time::frameCount reads inside that frame). Positions are
//   fractions of the screen from the bottom-left, as in input scripts.
// - Trace(text) appends to the current harness's `log`, so behaviours written for a test can
//   record what ran, in order, without a global of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "engine/platform/input_script.h"
#include "engine/platform/platform.h"

namespace engine::testing {

struct HarnessOptions {
  float dt = 1.f / 60.f;
  IVec2 screenSize{540, 960};
  RefreshRate refreshRate{60, 1};
};

class Harness {
 public:
  Harness();
  explicit Harness(const HarnessOptions& o);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  static Harness* Current();

  World& world() { return *world_; }
  Platform& platform() { return *platform_; }
  HeadlessControls& controls() { return *controls_; }
  float dt() const { return dt_; }

  // Runs n frames.
  void Step(int n = 1);
  // Runs frames until pred() holds after a frame, at most maxFrames; true if it held.
  bool StepUntil(const std::function<bool()>& pred, int maxFrames);
  // Frames run so far (= the world's frame count).
  int64_t frame() const { return world_->frameCount(); }
  // Called before every frame, after the input of that frame is in.
  std::function<void()> beforeFrame;

  // Input for the next frame to run.
  void Down(Vec2 fraction, int pointer = 0, bool touch = false);
  void Move(Vec2 fraction, int pointer = 0);
  void Up(Vec2 fraction, int pointer = 0);
  void Key(std::string_view name);  // down in the next frame, up in the one after
  void KeyDown(std::string_view name);
  void KeyUp(std::string_view name);
  // Input at an absolute frame.
  void At(InputScriptEvent e);
  // Plays a whole script alongside inline input.
  void Play(const InputScript& script);
  // Parses inline JSON lines (see input_script.h); throws InputScriptError.
  void Play(std::string_view jsonLines);

  // Pixel position of a screen fraction on the harness's screen.
  Vec2 Pixels(Vec2 fraction) const;

  // Trace for tests.
  std::vector<std::string> log;
  void Trace(std::string text) { log.push_back(std::move(text)); }
  std::string Joined(std::string_view separator = " ") const;

 private:
  InputScriptEvent Next(InputScriptEvent::Kind k) const;

  float dt_;
  std::unique_ptr<Platform> platform_;
  HeadlessControls* controls_ = nullptr;
  Platform* previousPlatform_ = nullptr;
  Harness* previousHarness_ = nullptr;
  std::unique_ptr<World> world_;
  InputScriptPlayer player_;
};

// Appends to Harness::Current()->log (does nothing with no harness).
void Trace(std::string text);

}  // namespace engine::testing
