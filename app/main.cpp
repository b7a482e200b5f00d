// gumlab: command line, platform (window or headless), the frame loop and the run report.
//
// Decisions:
// - The input script is parsed in full before anything starts: a bad line stops the run with
//   exit code 2 and a message naming the line.
// - Without a display the SDL platform cannot open. With --windowed that ends the run (exit 1):
//   a window was asked for. Otherwise the app says so once and runs headless.
// - A scene that cannot be started ends the run at once with exit 1 (the report still written).
// - Headless frames are a fixed 1/60 s; windowed frames use the measured frame time (vsync when
//   the driver gives it, else paced to the display's refresh rate).
// - --level N must name a level of the main scene's list (else a usage error naming the range).
//   It starts the run there and leaves the stored progress alone; --save-level stores N (and
//   the run's progress) as a saved game would hold it.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/frame_stats.h"
#include "app/modules.h"
#include "app/options.h"
#include "app/window_memory.h"
#include "engine/assets/template.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_device.h"
#include "engine/core/atomic_file.h"
#include "engine/core/json_text.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/report.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/crash_report.h"
#include "engine/platform/device_facts.h"
#include "engine/platform/input.h"
#include "engine/platform/input_script.h"
#include "engine/platform/platform.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_system.h"
#include "sdk/analytics_backend.h"
#include "sdk/network.h"

using namespace engine;

namespace {

nlohmann::ordered_json LogSummary(LogKind k) {
  nlohmann::ordered_json j;
  j["count"] = Log::count(k);
  j["first"] = Log::first(k);
  return j;
}

// Game fields are read while the world still exists (the link count is a scene query).
nlohmann::ordered_json GameFields() {
  nlohmann::ordered_json r;
  for (const char* k :
       {"currentLevelIndex", "levelsStarted", "levelsCompleted", "kumiteDefeated", "liveLinks", "playable"})
    r[k] = RunReport::Value(k);
  return r;
}

// What the headless run played, for measuring levels with sox: 32-bit float WAV.
bool WriteWav(const std::string& file, const std::vector<float>& samples, int rate, int channels) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * sizeof(float));
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(3);  // IEEE float
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 4));
  u16(static_cast<uint16_t>(channels * 4));
  u16(32);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
  return out.good();
}

bool WriteReport(const std::string& file, int64_t frames, const nlohmann::ordered_json& game,
                 const gumlab::FrameStats& stats) {
  nlohmann::ordered_json r;
  r["frames"] = frames;
  for (auto& [k, v] : game.items()) r[k] = v;
  nlohmann::ordered_json errors = LogSummary(LogKind::Error);
  // Exceptions are errors too, for whoever reads the report.
  errors["count"] = Log::count(LogKind::Error) + Log::count(LogKind::Exception);
  for (auto& m : Log::first(LogKind::Exception))
    if (errors["first"].size() < 10) errors["first"].push_back(m);
  r["errors"] = errors;
  r["warnings"] = LogSummary(LogKind::Warning);
  r["frameCpuMs"] = stats.ToJson();
  return WriteFileAtomically(file, JsonText(r, 2) + "\n");
}

// A first start has no settings.json: it gets a copy of the shipped example, whose placeholder
// keys make the desktop stand-ins behave like a configured build. A user's file is never touched.
void SeedSettings() {
  std::string dir = Paths::config();
  std::string file = Paths::Join(dir, "settings.json");
  if (std::ifstream(file).good()) return;
  std::ifstream example(Paths::Join(Paths::content(), "Settings/settings.example.json"), std::ios::binary);
  if (!example || !Paths::EnsureDir(dir)) return;
  std::ostringstream text;
  text << example.rdbuf();
  if (example.bad() || !WriteFileAtomically(file, text.str())) return;
  Log::Info("created " + file + " from the example settings");
}

// Null when --windowed was asked for and no window can be opened (said on stderr).
std::unique_ptr<Platform> MakePlatform(gumlab::Options& o) {
  PlatformOptions po;
  po.width = o.width;
  po.height = o.height;
  po.fullscreen = o.fullscreen;
  if (!o.headless) {
    gumlab::Options remembered = o;
    gumlab::ApplyRememberedWindow(remembered);
    PlatformOptions wo = po;
    wo.width = remembered.width;
    wo.height = remembered.height;
    wo.fullscreen = remembered.fullscreen;
    wo.iconFile = Paths::Join(Paths::content(), "Icons/gumlab.png");
    try {
      return CreateSdlPlatform(wo);
    } catch (const std::exception& e) {
      // The platform's message already says "no display" or "cannot create the window".
      if (o.windowed) {
        std::fprintf(stderr, "gumlab: --windowed: %s\n", e.what());
        return nullptr;
      }
      Log::Warning(std::string(e.what()) + ": running headless");
      o.headless = true;
      if (o.frames < 0) o.frames = 600;
    }
  }
  po.headless = true;
  return CreateHeadlessPlatform(po);
}

// A usage error (exit 2) when --level is past the last level of the main scene's list.
bool CheckLevel(const gumlab::Options& o) {
  if (!o.level) return true;
  int count = gumlab::ShippedLevelCount();
  if (*o.level < count) return true;
  if (count == 0)
    std::fprintf(stderr, "gumlab: --level %d: the level list Data/LevelMasterData has no levels\n", *o.level);
  else
    std::fprintf(stderr, "gumlab: --level %d: expected a level index from 0 to %d (%d levels)\n", *o.level, count - 1,
                 count);
  return false;
}

int Run(int argc, char** argv) {
  gumlab::Options o;
  if (int code = gumlab::ParseOptions(argc, argv, o); code >= 0) return code;
  Log::SetLevel(o.logLevel);
  if (o.dumpSchema) {
    gumlab::RegisterEverything();
    std::string text = JsonText(TemplateSchema(), 1) + "\n";
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
  }

  InputScriptPlayer script;
  if (!o.input.empty()) {
    try {
      script = InputScriptPlayer(InputScript::Load(o.input));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "gumlab: %s\n", e.what());
      return 2;
    }
  }

  std::string dataDir = o.dataDir;
  if (dataDir.empty()) dataDir = SdlPrefPath();
  if (!dataDir.empty()) Paths::SetData(dataDir);
  if (!Paths::EnsureDir(Paths::data())) {
    std::fprintf(stderr, "gumlab: cannot create the data folder %s\n", Paths::data().c_str());
    return 1;
  }
  Log::OpenFile(Paths::Join(Paths::data(), "gumlab.log"));
  Log::Info("content: " + Paths::content());
  if (auto crash = TakeCrashSinceLastStart(Paths::data()))
    Log::Warning("the last run crashed; its backtrace is in " + *crash);
  InstallCrashReport(Paths::data());
  if (!o.configDir.empty()) Paths::SetConfig(o.configDir);
  SeedSettings();
  Prefs::Open(Paths::Join(Paths::data(), "prefs.json"));
  if (o.seed) {
    Random::InitState(*o.seed);
    sdk::SeedRunId(*o.seed);
  }

  gumlab::RegisterEverything();
  if (!CheckLevel(o)) return 2;
  if (o.level) gumlab::StartAtLevel(*o.level, o.saveLevel);
  if (o.kumite) gumlab::StartWithKumite(*o.kumite);

  if (!o.playSound.empty()) return PlaySoundOnce(o.playSound) ? 0 : 1;

  if (o.headless && o.frames < 0) o.frames = 600;
  auto platform = MakePlatform(o);
  if (!platform) return 1;
  Platform::SetCurrent(platform.get());
  Time::Reset();

  // Headless sound is mixed by frame time, so play positions depend only on the frames run.
  if (o.headless) AudioDevice::OpenLoopback(48000, 2, true);
  std::vector<float> recorded;
  if (!o.recordAudio.empty()) AudioDevice::SetCapture(&recorded);
  int exitCode = 0;
  int64_t frame = 0;
  gumlab::FrameStats stats;
  nlohmann::ordered_json game;
  {
    World world;
    bool wantRender = !o.headless || !o.screenshot.empty();
    RenderSystem* render = nullptr;
    if (wantRender && GlContext::Init(platform->nativeWindow()))
      render = &world.Service<RenderSystem>();
    else if (wantRender)
      Log::Error("OpenGL 3.3 is not available: nothing will be drawn");
    platform->onPause = [&world](bool paused) {
      SetAudioPaused(paused);
      world.SendApplicationPause(paused);
    };
    platform->onFocus = [&world](bool focused) { world.SendApplicationFocus(focused); };
    sdk::Network::InstallDebugKey(world);  // F8: host -> offline -> online, to try the offline notice
    bool started = InstantiatePath(o.scene);
    if (!started) {
      Log::Error("the scene \"" + o.scene + "\" could not be started");
      exitCode = 1;
    }

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    bool quit = !started;
    while (!quit && (o.frames < 0 || frame < o.frames)) {
      Input::BeginFrame();
      if (!platform->PollEvents()) quit = true;
      if (!quit && !platform->WaitWhilePaused()) quit = true;
      script.Feed(frame + 1, platform->screenSize());
      float dt = platform->FrameTime();  // headless: a fixed 1/60 s, which also runs its clock
      auto t0 = Clock::now();
      world.Frame(dt);
      ++frame;
      if (render && !o.screenshot.empty() && (frame == o.atFrame || (o.atFrame < 0 && frame == o.frames))) {
        if (!render->SaveScreenshot(o.screenshot)) {
          Log::Error("screenshot " + o.screenshot + " could not be written");
          exitCode = 1;
        }
      }
      stats.Add(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      platform->SwapBuffers();
      if (!o.headless && Time::targetFrameRate > 0) {
        auto budget = std::chrono::duration<double>(1.0 / Time::targetFrameRate);
        auto spent = Clock::now() - last;
        if (spent < budget) std::this_thread::sleep_for(budget - spent);
      }
      last = Clock::now();
    }
    if (!o.screenshot.empty() && o.atFrame > frame) {
      Log::Error("--at-frame " + std::to_string(o.atFrame) + " is after the last frame " + std::to_string(frame));
      exitCode = 1;
    }
    world.SendApplicationQuit();
    game = GameFields();
    gumlab::RememberWindow(*platform);
    Prefs::Save();
    world.Clear();
    platform->onPause = nullptr;
    platform->onFocus = nullptr;
  }
  if (!o.recordAudio.empty()) {
    AudioDevice::SetCapture(nullptr);
    if (!WriteWav(o.recordAudio, recorded, AudioDevice::sampleRate(), AudioDevice::channels())) {
      std::fprintf(stderr, "gumlab: cannot write the sound %s\n", o.recordAudio.c_str());
      exitCode = 1;
    }
  }
  if (!o.report.empty() && !WriteReport(o.report, frame, game, stats)) {
    std::fprintf(stderr, "gumlab: cannot write the report %s\n", o.report.c_str());
    exitCode = 1;
  }
  Platform::SetCurrent(nullptr);
  Log::CloseFile();
  return exitCode;
}

}  // namespace

// An exception that no one handled would end the run through std::terminate with no word of what
// went wrong: say what it was, in the log and on the terminal, and exit as a failed run.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    Log::Error(std::string("fatal: ") + e.what());
    std::fprintf(stderr, "gumlab: fatal: %s\n", e.what());
  } catch (...) {
    Log::Error("fatal: an unknown exception");
    std::fprintf(stderr, "gumlab: fatal: an unknown exception\n");
  }
  Log::CloseFile();
  return 1;
}
