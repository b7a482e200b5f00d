/*
 * Turns argv into an Options in two passes. CLI11 writes switches and strings straight into the
 * Options, while numbers and the size are first kept as text in a NumberTexts. ReadNumbers then
 * converts that text, so range errors can be worded here. A failure in either pass goes through
 * UsageError and ends with code 2, possibly leaving the Options partly filled. Defaults that
 * depend on several flags are settled last, once everything has been read.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <limits>

namespace gumlab {
namespace {

constexpr int kUsageError = 2;

// Returns the exit code as well as printing, so a caller can report and leave in one return
// statement.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "gumlab: %s\nRun gumlab --help to see the options.\n", message.c_str());
  return kUsageError;
}

// Whole numbers are read here rather than by the parser's own checks, whose messages print the
// range as two doubles; `what` says in words what the flag expects.
bool ReadWholeNumber(const std::string& flag, const std::string& text, long long min, long long max, const char* what,
                     long long& out, std::string& error) {
  long long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character that does not fit, so "12x" leaves `end` before the
  // end of the text and is refused. It takes a leading minus but no plus sign or space, and a
  // value too large for long long comes back in `ec`. `out` keeps its old value on failure.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < min || v > max) {
    error = flag + ": expected " + what + ", got \"" + text + "\"";
    return false;
  }
  out = v;
  return true;
}

bool ReadSize(const std::string& size, Options& o, std::string& error) {
  // sscanf does not count %n in its result, so 3 means both sides and the separator were read. For
  // "540x960" `end` becomes 7, the length of the text.
  int w = 0, h = 0, end = 0;
  char x = 0;
  // %n: the height must end the argument, or "540x960px" would pass as 540x960.
  if (std::sscanf(size.c_str(), "%d%c%d%n", &w, &x, &h, &end) != 3 || end != static_cast<int>(size.size()) ||
      (x != 'x' && x != 'X') || w < kMinSide || h < kMinSide || w > kMaxSide || h > kMaxSide) {
    error = "--size: expected WxH such as 540x960 (each side 16 to 16384), got \"" + size + "\"";
    return false;
  }
  // Reached only when both sides passed, so a bad size never changes just one of them. sizeGiven
  // keeps ApplyRememberedWindow from replacing this size with the stored one.
  o.width = w;
  o.height = h;
  o.sizeGiven = true;
  return true;
}

// CLI11 keeps references to these strings and fills them during parse, so the object must outlive
// that call.
struct NumberTexts {
  std::string frames, level, kumite, atFrame, seed, size;
};

// Turns the flags given as text into the options' numbers; false with `error` at the first bad one.
bool ReadNumbers(const CLI::App& app, const NumberTexts& t, Options& o, std::string& error) {
  // The limits are those of int but compared as long long, so a value is checked before the casts
  // below narrow it.
  constexpr long long kIntMax = std::numeric_limits<int>::max();
  constexpr long long kIntMin = std::numeric_limits<int>::min();
  long long v = 0;
  // Counting the flag keeps "not given" apart from any value: the default -1 or the empty optional
  // then stays. The name must be one added in ParseOptions, or CLI11 throws.
  if (app.count("--frames")) {
    if (!ReadWholeNumber("--frames", t.frames, 0, kIntMax, "a number of frames, 0 or more", v, error)) return false;
    o.frames = static_cast<int>(v);
  }
  if (app.count("--level")) {
    if (!ReadWholeNumber("--level", t.level, 0, kIntMax, "a level index, 0 or more (0 is the first level)", v, error))
      return false;
    o.level = static_cast<int>(v);
  }
  if (app.count("--kumite")) {
    if (!ReadWholeNumber("--kumite", t.kumite, 0, kIntMax, "a kumite stage index, 0 or more (0 is the first)", v,
                         error))
      return false;
    o.kumite = static_cast<int>(v);
  }
  // The minimum is 1 because the frame loop raises its counter before comparing it with atFrame.
  if (app.count("--at-frame")) {
    if (!ReadWholeNumber("--at-frame", t.atFrame, 1, kIntMax, "a frame number, 1 or more (the first frame is 1)", v,
                         error))
      return false;
    o.atFrame = static_cast<int>(v);
  }
  if (app.count("--seed")) {
    if (!ReadWholeNumber("--seed", t.seed, kIntMin, kIntMax, "a whole number", v, error)) return false;
    o.seed = static_cast<int>(v);
  }
  // The size is judged by its text instead: empty means not given and succeeds, leaving the
  // default size.
  return t.size.empty() || ReadSize(t.size, o, error);
}

}  // namespace

int ParseOptions(int argc, char** argv, Options& o) {
  CLI::App app{"gumlab - link things with stretchy gum and watch physics do the rest"};
  NumberTexts t;
  app.set_version_flag("--version", std::string("gumlab ") + GUMLAB_VERSION);
  app.add_flag("--headless", o.headless, "Run without a window (fixed 60 Hz frames, scripted input)");
  app.add_flag("--fullscreen", o.fullscreen, "Open the window full screen");
  app.add_flag("--windowed", o.windowed, "Open a window (the default when a display exists)");
  app.add_option("--frames", t.frames, "Stop after N frames")->type_name("N");
  app.add_option("--level", t.level, "Start at level index N (0-based); the saved progress is kept")->type_name("N");
  // needs() looks the name up at once, so --level has to be added before this line. The same holds
  // for the named flags below.
  app.add_flag("--save-level", o.saveLevel, "Store --level as the saved progress, and store the run's progress")
      ->needs("--level");
  app.add_option(
         "--kumite", t.kumite,
         "Start with kumite stage N (0-based) as if after the start level, then the level after it; stores no progress")
      ->type_name("N");
  app.add_option("--input", o.input, "Input script: JSON lines of pointer and key events")->check(CLI::ExistingFile);
  app.add_option("--report", o.report, "Write a JSON summary of the run to FILE at exit");
  app.add_option("--screenshot", o.screenshot, "Write a PNG of frame --at-frame (default: the last frame)");
  app.add_option("--at-frame", t.atFrame, "Frame number for --screenshot (the first frame is 1)")->type_name("F");
  app.add_option("--data-dir", o.dataDir, "Folder for saves, preferences, logs and analytics files");
  app.add_option("--config-dir", o.configDir, "Folder of settings.json (SDK keys, ad behaviour, debug options)");
  app.add_option("--seed", t.seed, "Seed of the random generator")->type_name("S");
  app.add_option("--log-level", o.logLevel, "trace, debug, info, warn, error or off")
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}));
  app.add_option("--size", t.size, "Window or headless screen size WxH (default 540x960)");
  // The pointer is kept so that --playable can exclude this option; both decide o.scene.
  auto* scene = app.add_option("--scene", o.scene, "Scene template to start (resource path)");
  app.add_flag("--playable", o.playable,
               "The playable-ad build: one level without the main system, ending with the runtime's install call")
      ->excludes(scene)
      ->excludes("--level");
  app.add_option("--play-sound", o.playSound, "Play one sound by name (e.g. Lab/gum-start) and exit");
  app.add_option("--record-audio", o.recordAudio, "Headless: write the run's sound to FILE (WAV, 48 kHz stereo float)")
      ->needs("--headless");
  app.add_flag("--dump-schema", o.dumpSchema, "Write the JSON Schema of content templates (every component) and exit");
  // These two contradict each other: --windowed makes a missing display an error, where the
  // default falls back to headless.
  app.get_option("--headless")->excludes(app.get_option("--windowed"));
  try {
    // The help and version exceptions derive from ParseError, so their handlers must come first,
    // or --help would end as a usage error. For them app.exit prints the text and returns 0.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return UsageError(e.what());
  }
  std::string error;
  if (!ReadNumbers(app, t, o, error)) return UsageError(error);
  // A screenshot of the last frame needs a last frame, so an open-ended run is cut to 60 and the
  // picture shows frame 60. With --at-frame 100 the count is left alone.
  if (!o.screenshot.empty() && o.atFrame < 0 && o.frames < 0) o.frames = 60;
  // This cannot overwrite a scene the user chose, since --playable and --scene exclude each other.
  if (o.playable) o.scene = kPlayableScene;
  return -1;
}

}  // namespace gumlab
