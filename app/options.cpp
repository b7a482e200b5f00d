#include "app/options.h"

#include <CLI/CLI.hpp>
#include <cstdio>

namespace gumlab {

int ParseOptions(int argc, char** argv, Options& o) {
  CLI::App app{"gumlab - link things with stretchy gum and watch physics do the rest"};
  app.add_flag("--headless", o.headless, "Run without a window (fixed 60 Hz frames, scripted input)");
  app.add_flag("--fullscreen", o.fullscreen, "Open the window full screen");
  app.add_flag("--windowed", o.windowed, "Open a window (the default when a display exists)");
  app.add_option("--frames", o.frames, "Stop after N frames")->check(CLI::NonNegativeNumber);
  app.add_option("--level", o.level, "Start at level index N (0-based), stored as the saved level")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--input", o.input, "Input script: JSON lines of pointer and key events")->check(CLI::ExistingFile);
  app.add_option("--report", o.report, "Write a JSON summary of the run to FILE at exit");
  app.add_option("--screenshot", o.screenshot, "Write a PNG of frame --at-frame (default: the last frame)");
  app.add_option("--at-frame", o.atFrame, "Frame number for --screenshot (1-based)")->check(CLI::PositiveNumber);
  app.add_option("--data-dir", o.dataDir, "Folder for saves, preferences, logs and analytics files");
  app.add_option("--config-dir", o.configDir, "Folder of settings.json (SDK keys, ad behaviour, debug options)");
  app.add_option("--seed", o.seed, "Seed of the random generator");
  app.add_option("--log-level", o.logLevel, "trace, debug, info, warn, error or off")
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}));
  std::string size;
  app.add_option("--size", size, "Window or headless screen size WxH (default 540x960)");
  app.add_option("--scene", o.scene, "Scene template to start (resource path)");
  app.add_option("--play-sound", o.playSound, "Play one sound by name (e.g. Lab/gum-start) and exit");
  app.get_option("--headless")->excludes(app.get_option("--windowed"));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  if (!size.empty()) {
    int w = 0, h = 0, end = 0;
    char x = 0;
    // %n: the height must end the argument, or "540x960px" would pass as 540x960.
    if (std::sscanf(size.c_str(), "%d%c%d%n", &w, &x, &h, &end) != 3 || end != static_cast<int>(size.size()) ||
        (x != 'x' && x != 'X') || w < 16 || h < 16 || w > 16384 || h > 16384) {
      std::fprintf(stderr, "--size: expected WxH such as 540x960, got \"%s\"\n", size.c_str());
      return 2;
    }
    o.width = w;
    o.height = h;
  }
  if (!o.screenshot.empty() && o.atFrame < 0 && o.frames < 0) o.frames = 60;
  return -1;
}

}  // namespace gumlab
