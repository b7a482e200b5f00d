// Plays the shipped levels inside a test: the main scene with one level, and the plan runner that
// turns a level's solving plan into pointer events at the bodies' screen positions.
//
// A plan (tools/levels/plans/Level_NNN.json, written by tools/levels/make_levels.py) is a list of
// steps on named objects of the level:
//   {"wait": 40}                                          frames to let pass
//   {"link": [{"body": "Ball"}, {"body": "Lid", "local": [0.4, 0, 0]}], "dragFrames": 16}
//                                                         press on the first, drag, release on the second
//   {"snip": ["Ball", "PegRight"], "holdFrames": 6}       press and release on the gum joining the two
// A gesture on a part of a figure holds when it lands on any part of that figure.
// The runner aims at a body's position (or the point `local` in its space) and at a gum's middle,
// projected through the main camera into screen fractions from the bottom-left, rounded to the
// 4 decimals the script files hold and read back as the script parser reads them, so a run that
// writes a script and a run that plays the written script feed identical input.
//
// Decisions:
// - The registration list is the app's own (app/modules.cpp is compiled into this test), so
//   templates resolve the same names; saves and settings go to a scratch folder.
// - A run starts with an empty in-memory preference store holding only "LevelIndex", as
//   `gumlab --level N` on a fresh data folder does, and seeds the random generator with 1 as the
//   e2e runs do.
// - When the runner is given a committed script it checks each event against what the plan
//   gives now (same frame and kind, position within `tolerance`) and plays the committed event,
//   so the test plays exactly what CI's binary plays.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/archive.h"
#include "engine/core/math.h"
#include "engine/platform/input_script.h"
#include "engine/testing/harness.h"

class GumManager;
namespace engine {
class Rigidbody;
class Transform;
}  // namespace engine

namespace levels {

// Source-tree folders, found from the content folder the build compiles in.
std::string SourcePath(const std::string& relative);
std::string PlanPath(int number);
std::string SolutionPath(int number);
// The level list (content/Data/LevelMasterData.json, which tools/levels/make_levels.py writes),
// read straight from the file so test suites can be sized by it before anything is registered.
std::vector<std::string> LevelList();
int LevelCount();

// Registers everything the app registers (once per process) and points Paths at the content.
void RegisterAll();
// The process's scratch folder for saves, analytics lines and settings (RegisterAll makes it).
std::string ScratchDir();

// The main scene running one level of the level list (index = number - 1).
class LevelSession {
 public:
  // `screen`: the headless screen's size in pixels (the harness's default when zero).
  // `storedLevelIndex`: the player's stored progress, when it is not this level (the run then
  // starts at this level as `gumlab --level N --save-level` would, and stores its progress).
  explicit LevelSession(int levelIndex, engine::IVec2 screen = {0, 0},
                        std::optional<int> storedLevelIndex = std::nullopt);
  ~LevelSession();
  engine::testing::Harness& harness() { return *h_; }
  // Steps until the level is in the scene (its link manager started); false if it never came.
  bool WaitForLevel(int maxFrames = 30);
  GumManager* gum() const;
  engine::Transform* levelRoot() const;
  engine::Rigidbody* Body(const std::string& name) const;
  int completed() const;
  int errors() const { return errors_; }
  const std::vector<std::string>& errorLines() const { return errorLines_; }

 private:
  std::unique_ptr<engine::testing::Harness> h_;
  int logId_ = 0;
  int errors_ = 0;
  std::vector<std::string> errorLines_;
};

struct PlanResult {
  std::vector<std::string> lines;     // the script, one event per line
  std::vector<std::string> problems;  // gestures that missed, events that drifted
  int framesAfter = 0;
};

// Plays `plan` (the parsed plan document) in `session`. With `committed`, plays its events
// (checked against the plan's); without, plays the plan's own events.
PlanResult RunPlan(LevelSession& session, const engine::Json& plan, const engine::InputScript* committed,
                   float tolerance = 0.004f);

engine::Json LoadJson(const std::string& path);

// Where a level's moving bodies went: after every frame, each body that can move (dynamic, or
// held until linked) has its colliders' world box, that box's outline on the screen and its
// position recorded.
class BodyTracker {
 public:
  struct Track {
    std::string name;
    engine::Ref<engine::Rigidbody> body;
    float top = -1e9f, bottom = 1e9f, left = 1e9f, right = -1e9f;  // extremes of the box
    int64_t topFrame = 0;
    // The same box seen through the main camera, in screen fractions from the bottom-left.
    float screenTop = -1e9f, screenBottom = 1e9f, screenLeft = 1e9f, screenRight = -1e9f;
    std::vector<engine::Vec3> path;  // position after each tracked frame
  };
  // Starts tracking the bodies of the session's level; frames run through the session's harness.
  explicit BodyTracker(LevelSession& session);
  ~BodyTracker();
  BodyTracker(const BodyTracker&) = delete;
  BodyTracker& operator=(const BodyTracker&) = delete;
  const std::vector<Track>& tracks() const { return tracks_; }
  const Track* Find(const std::string& name) const;
  int64_t firstFrame() const { return firstFrame_; }  // the frame path[0] was recorded after

 private:
  void Record();
  LevelSession& s_;
  std::vector<Track> tracks_;
  int64_t firstFrame_ = 0;
  std::function<void()> previous_;
};

}  // namespace levels
