// Command line of the game executable.
#pragma once

#include <optional>
#include <string>

namespace gumlab {

// The sides --size accepts, in points.
constexpr int kMinSide = 16, kMaxSide = 16384;
// The playable-ad build's scene (written by tools/levels/make_levels.py).
inline constexpr const char* kPlayableScene = "Scenes/Playable";

struct Options {
  bool headless = false;
  bool fullscreen = false;
  bool windowed = false;
  int frames = -1;  // -1: until the window closes (headless default: 600)
  std::optional<int> level;
  bool saveLevel = false;     // --level also becomes the stored progress
  std::optional<int> kumite;  // start with this kumite stage (0-based), storing no progress
  std::string input;
  std::string report;
  std::string screenshot;
  int atFrame = -1;  // -1: the last frame
  std::string dataDir;
  std::string configDir;
  std::optional<int> seed;
  std::string logLevel = "info";
  int width = 540, height = 960;
  bool sizeGiven = false;  // --size was on the command line
  std::string scene = "Scenes/Main";
  bool playable = false;  // --playable: the scene is kPlayableScene
  std::string playSound;
  std::string recordAudio;  // headless: the run's mixed sound as a WAV file
  bool dumpSchema = false;  // write the template schema to stdout and stop
};

// Parses argv; returns an exit code >= 0 when the program should stop: 0 after --help or
// --version, 2 for every usage error (with one readable line on stderr), -1 to go on.
int ParseOptions(int argc, char** argv, Options& o);

}  // namespace gumlab
