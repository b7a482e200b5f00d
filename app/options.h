// Command line of the game executable.
#pragma once

#include <optional>
#include <string>

namespace gumlab {

struct Options {
  bool headless = false;
  bool fullscreen = false;
  bool windowed = false;
  int frames = -1;  // -1: until the window closes (headless default: 600)
  std::optional<int> level;
  std::string input;
  std::string report;
  std::string screenshot;
  int atFrame = -1;  // -1: the last frame
  std::string dataDir;
  std::string configDir;
  std::optional<int> seed;
  std::string logLevel = "info";
  int width = 540, height = 960;
  std::string scene = "Scenes/Main";
  std::string playSound;
};

// Parses argv; returns an exit code >= 0 when the program should stop: 0 after --help or
// --version, 2 for every usage error (with one readable line on stderr), -1 to go on.
int ParseOptions(int argc, char** argv, Options& o);

}  // namespace gumlab
