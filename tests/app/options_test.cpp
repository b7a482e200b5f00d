// The game's command line: what each flag sets, the defaults main.cpp relies on, and the
// arguments that stop the run before anything starts (with a message naming the culprit).
#include "app/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Outcome of one parse. A code of -1 means the run may go on, 0 means it stops with success, as
// after --help, and 2 is a usage error; o is worth reading only for -1.
struct Parsed {
  int code = 0;
  gumlab::Options o;
  std::string out, err;
};

Parsed Parse(std::vector<std::string> args) {
  // The program name takes slot 0, as in a real argv. It has to go in before the pointers are
  // taken, because inserting moves the strings.
  args.insert(args.begin(), "gumlab");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must stay unchanged until ParseOptions has
  // returned.
  for (auto& a : args) argv.push_back(a.data());
  // A real argv ends with a null pointer that argc does not count, hence args.size() rather than
  // argv.size() in the call below.
  argv.push_back(nullptr);
  Parsed p;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  p.code = gumlab::ParseOptions(static_cast<int>(args.size()), argv.data(), p.o);
  // Fetching the text also ends the capture. Both captures must be ended before the next Parse(),
  // since googletest aborts when a second capture of the same stream is started.
  p.out = ::testing::internal::GetCapturedStdout();
  p.err = ::testing::internal::GetCapturedStderr();
  return p;
}

// Writes a case as it would be typed, for the failure trace: {"--level", "3"} becomes "--level 3",
// with no leading space.
std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (auto& a : args) s += (s.empty() ? "" : " ") + a;
  return s;
}

// --input must name a file that exists, so the accepted case needs one.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running in parallel from deleting each other's file.
    script_ = ::testing::TempDir() + "options_input_" + std::to_string(::getpid()) + ".jsonl";
    // The unnamed stream closes at the end of this statement, so the file is complete on disk
    // before a test parses its path.
    std::ofstream(script_) << "\n";
  }
  void TearDown() override { std::remove(script_.c_str()); }
  std::string script_;
};

TEST_F(OptionsTest, NoArgumentsGiveTheDefaultsTheGameStartsWith) {
  Parsed p = Parse({});
  // An assertion rather than an expectation: after a refused parse the field checks below would
  // only add noise. The captured error text explains the failure.
  ASSERT_EQ(p.code, -1) << p.err;
  EXPECT_FALSE(p.o.headless);
  EXPECT_FALSE(p.o.windowed);
  EXPECT_FALSE(p.o.fullscreen);
  EXPECT_EQ(p.o.frames, -1) << "no frame limit unless asked (headless picks its own later)";
  EXPECT_FALSE(p.o.level.has_value()) << "the saved level is kept";
  EXPECT_FALSE(p.o.sizeGiven) << "the remembered window size applies";
  EXPECT_FALSE(p.o.dumpSchema);
  EXPECT_FALSE(p.o.seed.has_value()) << "the generator keeps its own seed";
  EXPECT_EQ(p.o.atFrame, -1);
  // The size has real values even when none was asked for, so only sizeGiven tells a default
  // 540x960 from a requested one.
  EXPECT_EQ(p.o.width, 540);
  EXPECT_EQ(p.o.height, 960);
  EXPECT_EQ(p.o.logLevel, "info");
  EXPECT_EQ(p.o.scene, "Scenes/Main");
  EXPECT_TRUE(p.o.input.empty() && p.o.report.empty() && p.o.screenshot.empty() && p.o.dataDir.empty() &&
              p.o.configDir.empty() && p.o.playSound.empty());
}

TEST_F(OptionsTest, EachFlagSetsItsField) {
  using O = gumlab::Options;
  struct Case {
    std::vector<std::string> args;
    // Runs only after the parse returned -1, so a check looks at the fields its flags should have
    // changed and not at the code.
    std::function<void(const O&)> check;
  };
  // Built inside the test body because the --input case needs script_, which SetUp() fills in
  // first, and captures this to compare with it.
  const std::vector<Case> cases = {
      {{"--headless"},
       [](const O& o) {
         EXPECT_TRUE(o.headless);
         EXPECT_FALSE(o.windowed);
       }},
      {{"--windowed"},
       [](const O& o) {
         EXPECT_TRUE(o.windowed);
         EXPECT_FALSE(o.fullscreen);
       }},
      {{"--fullscreen"},
       [](const O& o) {
         EXPECT_TRUE(o.fullscreen);
         EXPECT_FALSE(o.windowed);
       }},
      // --fullscreen says how the window opens, so it goes with --windowed.
      {{"--windowed", "--fullscreen"}, [](const O& o) { EXPECT_TRUE(o.windowed && o.fullscreen); }},
      {{"--frames", "120"}, [](const O& o) { EXPECT_EQ(o.frames, 120); }},
      {{"--frames", "0"}, [](const O& o) { EXPECT_EQ(o.frames, 0); }},
      {{"--level", "3"},
       [](const O& o) {
         // level is an optional, and an empty one never equals a number, so this comparison also
         // proves that the level was set.
         EXPECT_EQ(o.level, 3);
         EXPECT_FALSE(o.saveLevel) << "trying a level keeps the stored progress";
       }},
      {{"--level", "3", "--save-level"},
       [](const O& o) {
         EXPECT_EQ(o.level, 3);
         EXPECT_TRUE(o.saveLevel);
       }},
      // Level 0 is a real request (write the first level), unlike no --level at all.
      {{"--level", "0"}, [](const O& o) { EXPECT_EQ(o.level, 0); }},
      {{"--input", script_}, [this](const O& o) { EXPECT_EQ(o.input, script_); }},
      {{"--report", "run.json"}, [](const O& o) { EXPECT_EQ(o.report, "run.json"); }},
      {{"--screenshot", "f.png", "--at-frame", "5"},
       [](const O& o) {
         EXPECT_EQ(o.screenshot, "f.png");
         EXPECT_EQ(o.atFrame, 5);
         EXPECT_EQ(o.frames, -1) << "the frame limit is left to the caller";
       }},
      // A screenshot with neither a frame nor a limit would wait for a window that may never close.
      {{"--screenshot", "f.png"},
       [](const O& o) {
         // The fallback limit of 60 applies only when both --at-frame and --frames are absent: the
         // case above gives a frame and keeps -1, the case below gives 10 and keeps 10.
         EXPECT_EQ(o.frames, 60);
         EXPECT_EQ(o.atFrame, -1);
       }},
      {{"--screenshot", "f.png", "--frames", "10"}, [](const O& o) { EXPECT_EQ(o.frames, 10); }},
      {{"--frames", "10"},
       [](const O& o) {
         EXPECT_TRUE(o.screenshot.empty());
         EXPECT_EQ(o.frames, 10);
       }},
      {{"--data-dir", "d/x"}, [](const O& o) { EXPECT_EQ(o.dataDir, "d/x"); }},
      {{"--config-dir", "c/y"}, [](const O& o) { EXPECT_EQ(o.configDir, "c/y"); }},
      {{"--seed", "7"}, [](const O& o) { EXPECT_EQ(o.seed, 7); }},
      {{"--seed", "0"}, [](const O& o) { EXPECT_EQ(o.seed, 0); }},
      {{"--log-level", "trace"}, [](const O& o) { EXPECT_EQ(o.logLevel, "trace"); }},
      {{"--log-level", "off"}, [](const O& o) { EXPECT_EQ(o.logLevel, "off"); }},
      {{"--size", "800x600"},
       [](const O& o) {
         EXPECT_EQ(o.width, 800);
         EXPECT_EQ(o.height, 600);
       }},
      {{"--size", "16X16384"},
       [](const O& o) {
         // Covers two things at once: a capital X separates as well as a small one, and 16 and
         // 16384 are the outermost accepted sizes. The refused cases 15x960 and 540x16385 lie one
         // step outside them.
         EXPECT_EQ(o.width, 16);
         EXPECT_EQ(o.height, 16384);
       }},
      {{"--scene", "Scenes/Lab"}, [](const O& o) { EXPECT_EQ(o.scene, "Scenes/Lab"); }},
      {{"--play-sound", "Lab/gum-start"}, [](const O& o) { EXPECT_EQ(o.playSound, "Lab/gum-start"); }},
      {{"--headless", "--record-audio", "run.wav"}, [](const O& o) { EXPECT_EQ(o.recordAudio, "run.wav"); }},
      {{"--dump-schema"}, [](const O& o) { EXPECT_TRUE(o.dumpSchema); }},
      {{"--size", "800x600"}, [](const O& o) { EXPECT_TRUE(o.sizeGiven) << "a remembered window size must not win"; }},
      {{"--headless", "--frames", "4500", "--report", "r.json", "--data-dir", "d", "--config-dir", "c", "--seed", "1",
        "--level", "2", "--size", "1080x1920"},
       [](const O& o) {
         // One long command line shows that a flag takes just its own value and leaves the
         // following flags to be read.
         EXPECT_TRUE(o.headless);
         EXPECT_EQ(o.frames, 4500);
         EXPECT_EQ(o.report, "r.json");
         EXPECT_EQ(o.dataDir, "d");
         EXPECT_EQ(o.configDir, "c");
         EXPECT_EQ(o.seed, 1);
         EXPECT_EQ(o.level, 2);
         EXPECT_EQ(o.width, 1080);
         EXPECT_EQ(o.height, 1920);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    Parsed p = Parse(c.args);
    // A refused case ends the whole test here, so the cases after it are not run; the trace above
    // names the one that failed.
    ASSERT_EQ(p.code, -1) << p.err;
    c.check(p.o);
  }
}

TEST_F(OptionsTest, BadArgumentsStopTheRunAndNameWhatWasWrong) {
  struct Case {
    std::vector<std::string> args;
    // Matched as a substring, so an entry may be the bare argument or a longer piece of the
    // wording. For --save-level alone it is the missing --level, which the text "--save-level"
    // does not contain, so echoing the flag would not pass.
    std::string named;  // the stop message must mention this
  };
  const std::vector<Case> cases = {
      {{"--size", "10x"}, "10x"},
      {{"--size", "0x5"}, "0x5"},
      {{"--size", "axb"}, "axb"},
      {{"--size", "x960"}, "x960"},
      {{"--size", "540*960"}, "540*960"},
      {{"--size", "15x960"}, "15x960"},
      {{"--size", "540x16385"}, "540x16385"},
      {{"--size", "-540x960"}, "-540x960"},
      {{"--size", "540x960x2"}, "540x960x2"},
      {{"--size", "540x960px"}, "540x960px"},
      {{"--headless", "--windowed"}, "--windowed"},
      {{"--bogus"}, "--bogus"},
      {{"stray"}, "stray"},
      {{"--frames"}, "--frames"},
      {{"--frames", "-3"}, "--frames: expected a number of frames, 0 or more, got \"-3\""},
      {{"--frames", "abc"}, "--frames: expected a number of frames, 0 or more, got \"abc\""},
      {{"--frames", "12.5"}, "got \"12.5\""},
      {{"--frames", "99999999999"}, "got \"99999999999\""},
      {{"--level", "-1"}, "--level: expected a level index, 0 or more"},
      {{"--save-level"}, "--level"},
      {{"--at-frame", "0"}, "--at-frame: expected a frame number, 1 or more (the first frame is 1), got \"0\""},
      {{"--seed", "abc"}, "--seed: expected a whole number, got \"abc\""},
      {{"--log-level", "loud"}, "--log-level"},
      {{"--input", script_ + ".missing"}, "--input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    Parsed p = Parse(c.args);
    // Expectations, unlike the assertion in the accepted cases, let the loop go on, so one run
    // reports all the failing arguments.
    EXPECT_EQ(p.code, 2) << "every usage error ends the run with the one usage code";
    EXPECT_NE(p.err.find(c.named), std::string::npos) << p.err;
    // 179769 are the leading digits of the largest double, about 1.79769e308, which would show up
    // if an open upper bound were printed as a number.
    EXPECT_EQ(p.err.find("179769"), std::string::npos) << "ranges are said in words, not as doubles: " << p.err;
    EXPECT_NE(p.err.find("--help"), std::string::npos) << "the message points at the help: " << p.err;
  }
}

TEST_F(OptionsTest, VersionPrintsTheProjectVersionAndStopsWithSuccess) {
  Parsed p = Parse({"--version"});
  EXPECT_EQ(p.code, 0);
  // The whole output is compared, so an extra line on stdout fails. The std::string comes first
  // because two character literals cannot be joined with +.
  EXPECT_EQ(p.out, std::string("gumlab ") + GUMLAB_VERSION + "\n");
}

TEST_F(OptionsTest, HelpStopsTheRunWithSuccess) {
  Parsed p = Parse({"--help"});
  EXPECT_EQ(p.code, 0);
  // Looks for a single flag, which leaves the rest of the help text free to change.
  EXPECT_NE(p.out.find("--size"), std::string::npos) << p.out;
}

}  // namespace
