// Input scripts: the line format, the all-or-nothing check, and playback into Input.
#include "engine/platform/input_script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/platform/input.h"

namespace engine {
namespace {

using Kind = InputScriptEvent::Kind;

// The lines name frames 12, 30, 5, 12, 14 and 14, which must come out as 5, 12, 12, 14, 14 and 30.
// The sort has to be stable, or a move could end up before the down it belongs to. The input also
// holds a blank line and a Windows line ending, and both are accepted.
TEST(InputScriptTest, ParsesEventsInFrameOrderKeepingFileOrderWithinAFrame) {
  InputScript s = InputScript::Parse(
      "{\"frame\": 12, \"event\": \"down\", \"x\": 0.50, \"y\": 0.40}\n"
      "\n"
      "{\"frame\": 30, \"event\": \"key\", \"key\": \"Right\"}\r\n"
      "{\"frame\": 5, \"event\": \"down\", \"x\": 0.1, \"y\": 0.2, \"pointer\": 2}\n"
      "{\"frame\": 12, \"event\": \"move\", \"x\": 0.6, \"y\": 0.4}\n"
      "{\"frame\": 14, \"event\": \"up\", \"x\": 0.6, \"y\": 0.4}\n"
      "{\"frame\": 14, \"event\": \"up\", \"x\": 0.1, \"y\": 0.2, \"pointer\": 2, \"touch\": false}\n",
      "drag.jsonl");
  const auto& e = s.events();
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].frame, 5);
  EXPECT_EQ(e[0].pointer, 2);
  EXPECT_TRUE(e[0].touch);  // pointers other than 0 are fingers unless told
  // Blank lines produce no event but still count, so the number matches what an editor shows.
  EXPECT_EQ(e[0].line, 4);
  EXPECT_EQ(e[1].kind, Kind::Down);
  EXPECT_EQ(e[1].frame, 12);
  EXPECT_FLOAT_EQ(e[1].position.x, 0.5f);
  EXPECT_FLOAT_EQ(e[1].position.y, 0.4f);
  EXPECT_FALSE(e[1].touch);
  EXPECT_EQ(e[2].kind, Kind::Move);  // same frame: file order
  EXPECT_EQ(e[3].kind, Kind::Up);
  EXPECT_EQ(e[3].pointer, 0);
  // An explicit touch value wins over the default for pointer 2, which was a finger in its down
  // event.
  EXPECT_FALSE(e[4].touch);
  EXPECT_EQ(e[5].kind, Kind::Key);
  EXPECT_EQ(e[5].key, "Right");
  EXPECT_EQ(e[5].line, 3);
  EXPECT_EQ(s.lastFrame(), 31);  // the key's release
}

// One faulty script line and the text its error must contain.
struct BadLine {
  const char* line;
  const char* expect;  // part of the message
};

class InputScriptErrorTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(InputScriptErrorTest, NamesFileAndLine) {
  const std::string text = std::string("{\"frame\": 1, \"event\": \"down\", \"x\": 0.5, \"y\": 0.5}\n") +
                           "{\"frame\": 2, \"event\": \"up\", \"x\": 0.5, \"y\": 0.5}\n" + GetParam().line + "\n" +
                           "{\"frame\": 9, \"event\": \"key\", \"key\": \"Left\"}\n";
  try {
    InputScript::Parse(text, "level3.jsonl");
    FAIL() << "accepted: " << GetParam().line;
  } catch (const InputScriptError& e) {
    EXPECT_EQ(e.file(), "level3.jsonl");
    EXPECT_EQ(e.line(), 3);
    std::string what = e.what();
    // The message starts with file and line, in the file:line: form that many tools can jump to.
    EXPECT_EQ(what.rfind("level3.jsonl:3: ", 0), 0u) << what;
    EXPECT_NE(what.find(GetParam().expect), std::string::npos) << what;
  }
}

// Covers syntax, missing or mistyped fields, ranges, and events that don't fit what is held.
// Misspelt or misplaced fields are errors too, so "fram" or an "x" on a key event can't be ignored
// silently. Frame 9223372036854775807 is the largest 64-bit value, so the key's release one frame
// later would overflow. 1e400 is too large for a double and already fails as JSON.
INSTANTIATE_TEST_SUITE_P(
    Lines, InputScriptErrorTest,
    ::testing::Values(
        BadLine{"{\"frame\": 3, \"event\": \"down\", \"x\": 0.5", "not JSON"},
        BadLine{"[3, \"down\"]", "expected a JSON object"},
        BadLine{"{\"event\": \"down\", \"x\": 0.5, \"y\": 0.5}", "missing \"frame\""},
        BadLine{"{\"frame\": \"3\", \"event\": \"down\", \"x\": 0.5, \"y\": 0.5}", "\"frame\" must be an integer"},
        BadLine{"{\"frame\": 3.5, \"event\": \"down\", \"x\": 0.5, \"y\": 0.5}", "\"frame\" must be an integer"},
        BadLine{"{\"frame\": 0, \"event\": \"down\", \"x\": 0.5, \"y\": 0.5}", "1 or more"},
        BadLine{"{\"frame\": 9223372036854775807, \"event\": \"key\", \"key\": \"Left\"}", "at most"},
        BadLine{"{\"frame\": 3, \"event\": \"down\", \"x\": 1e400, \"y\": 0.5}", "not JSON"},
        BadLine{"{\"frame\": 3, \"x\": 0.5, \"y\": 0.5}", "missing \"event\""},
        BadLine{"{\"frame\": 3, \"event\": \"tap\", \"x\": 0.5, \"y\": 0.5}", "unknown event \"tap\""},
        BadLine{"{\"frame\": 3, \"event\": \"down\", \"x\": 0.5}", "missing \"y\""},
        BadLine{"{\"frame\": 3, \"event\": \"down\", \"x\": \"half\", \"y\": 0.5}", "\"x\" must be a number"},
        BadLine{"{\"frame\": 3, \"event\": \"down\", \"x\": 0.5, \"y\": 0.5, \"pointer\": -1}", "\"pointer\""},
        BadLine{"{\"frame\": 3, \"event\": \"down\", \"x\": 0.5, \"y\": 0.5, \"touch\": 1}", "\"touch\""},
        BadLine{"{\"frame\": 3, \"event\": \"down\", \"x\": 0.5, \"y\": 0.5, \"fram\": 4}", "unknown field \"fram\""},
        BadLine{"{\"frame\": 3, \"event\": \"key\"}", "missing \"key\""},
        BadLine{"{\"frame\": 3, \"event\": \"key\", \"key\": \"Rigth\"}", "unknown key name \"Rigth\""},
        BadLine{"{\"frame\": 3, \"event\": \"key\", \"key\": \"Right\", \"x\": 1}", "unknown field \"x\""},
        BadLine{"{\"frame\": 3, \"event\": \"up\", \"x\": 0.5, \"y\": 0.5}", "pointer 0 is not down"},
        BadLine{"{\"frame\": 3, \"event\": \"move\", \"x\": 0.5, \"y\": 0.5, \"pointer\": 4}", "pointer 4 is not down"},
        BadLine{"{\"frame\": 3, \"event\": \"keyup\", \"key\": \"Space\"}", "key \"Space\" is not down"}));

TEST(InputScriptTest, SecondDownOfAHeldPointerOrKeyNamesTheLaterLine) {
  try {
    InputScript::Parse(
        "{\"frame\": 4, \"event\": \"down\", \"x\": 0.5, \"y\": 0.5}\n"
        "{\"frame\": 2, \"event\": \"keydown\", \"key\": \"A\"}\n"
        "{\"frame\": 6, \"event\": \"down\", \"x\": 0.5, \"y\": 0.5}\n",
        "s");
    FAIL();
  } catch (const InputScriptError& e) {
    EXPECT_EQ(e.line(), 3);
    EXPECT_NE(std::string(e.what()).find("already down"), std::string::npos);
  }
  // A "key" press ends on the next frame, so pressing it again then is fine; the same frame is not.
  EXPECT_NO_THROW(InputScript::Parse(
      "{\"frame\": 2, \"event\": \"key\", \"key\": \"A\"}\n{\"frame\": 3, \"event\": \"key\", \"key\": \"a\"}\n"));
  // The "key" press holds A during frame 2 and lets go in frame 3, so a keydown in frame 2 finds
  // it already held.
  EXPECT_THROW(InputScript::Parse("{\"frame\": 2, \"event\": \"key\", \"key\": \"A\"}\n{\"frame\": 2, \"event\": "
                                  "\"keydown\", \"key\": \"A\"}\n"),
               InputScriptError);
}

TEST(InputScriptTest, LoadNamesThePathAndAMissingFileIsAnError) {
  auto dir = std::filesystem::temp_directory_path() / ("gumlab_script_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = (dir / "bad.jsonl").string();
  {
    // The inner block closes the stream, so the text is on disk before Load reads it.
    std::ofstream f(path);
    f << "{\"frame\": 1, \"event\": \"key\", \"key\": \"Right\"}\n{\"frame\": 2, \"event\": \"jump\"}\n";
  }
  try {
    InputScript::Load(path);
    FAIL();
  } catch (const InputScriptError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(path + ":2: ", 0), 0u) << e.what();
  }
  // Failing to open the file raises the same type as a bad line, so a caller needs only one catch.
  EXPECT_THROW(InputScript::Load((dir / "missing.jsonl").string()), InputScriptError);
  std::filesystem::remove_all(dir);
}

TEST(InputScriptTest, LoadRefusesWhatIsNotABoundedRegularFile) {
  auto dir = std::filesystem::temp_directory_path() / ("gumlab_script_kinds_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto fifo = (dir / "pipe.jsonl").string();
  // Opening a pipe for reading can block as well, so the kind of file has to be found out without
  // waiting for a writer.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto big = (dir / "big.jsonl").string();
  // resize_file needs an existing file, so the left side of the comma creates an empty one first.
  // It then grows to one byte over the limit, the smallest size that must be refused, without its
  // content being written here.
  std::filesystem::resize_file((std::ofstream(big), big), InputScript::kMaxBytes + 1);
  const std::pair<std::string, std::string> cases[] = {
      {fifo, "not a regular file"},  // reading it would wait for a writer forever
      {"/dev/zero", "not a regular file"},
      {dir.string(), "not a regular file"},
      {big, "larger than 64 MiB"},
  };
  for (const auto& [path, expect] : cases) {
    SCOPED_TRACE(path);
    try {
      InputScript::Load(path);
      FAIL() << "accepted";
    } catch (const InputScriptError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(path + ":0: ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(expect), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

// Input is global state shared by the whole test program, so it is reset before each test and
// again after it; a held key or pointer would otherwise carry over into the next one.
class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }
  // One frame the way the app runs it.
  void Frame(InputScriptPlayer& p, int64_t frame) {
    // BeginFrame has to come before Feed: it starts a new frame and ends the "went down" and "went
    // up" marks of the last one. The other way round, it would wipe the events just fed.
    Input::BeginFrame();
    p.Feed(frame, {1000, 2000});
  }
};

TEST_F(PlayerTest, FeedsPixelsFromTheBottomLeftInTheirFrame) {
  InputScriptPlayer p(
      InputScript::Parse("{\"frame\": 2, \"event\": \"down\", \"x\": 0.25, \"y\": 0.75}\n"
                         "{\"frame\": 3, \"event\": \"move\", \"x\": 0.5, \"y\": 0.5}\n"
                         "{\"frame\": 3, \"event\": \"up\", \"x\": 0.5, \"y\": 0.5}\n"));
  Frame(p, 1);
  EXPECT_TRUE(Input::pointers().empty());
  Frame(p, 2);
  ASSERT_TRUE(Input::GetMouseButtonDown(0));
  // 0.25 * 1000 = 250 and 0.75 * 2000 = 1500; y isn't flipped, as both the script and Input count
  // from the bottom.
  EXPECT_EQ(Input::mousePosition(), Vec2(250, 1500));
  EXPECT_FALSE(p.finished());
  Frame(p, 3);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  // The move from (250, 1500) to (500, 1000) gives this delta, and the up event at the same place
  // in the same frame doesn't clear it.
  EXPECT_EQ(Input::pointer(0)->delta, Vec2(250, -500));
  EXPECT_TRUE(p.finished());
}

TEST_F(PlayerTest, KeyIsDownOneFrameAndUpTheNext) {
  InputScriptPlayer p(InputScript::Parse("{\"frame\": 30, \"event\": \"key\", \"key\": \"Right\"}\n"));
  // Feeds the frames before the press too, to show that the event doesn't fire early.
  for (int f = 1; f < 30; ++f) {
    Frame(p, f);
    ASSERT_FALSE(Input::GetKey("Right")) << f;
  }
  Frame(p, 30);
  EXPECT_TRUE(Input::GetKeyDown("Right"));
  EXPECT_TRUE(Input::GetKey("Right"));
  EXPECT_FALSE(p.finished());  // the release is still to come
  Frame(p, 31);
  EXPECT_TRUE(Input::GetKeyUp("Right"));
  EXPECT_FALSE(Input::GetKey("Right"));
  EXPECT_TRUE(p.finished());
}

TEST_F(PlayerTest, SkippedFramesCatchUpInOrderAndLateAddsRunNext) {
  InputScriptPlayer p(
      InputScript::Parse("{\"frame\": 2, \"event\": \"keydown\", \"key\": \"A\"}\n"
                         "{\"frame\": 4, \"event\": \"keyup\", \"key\": \"A\"}\n"));
  Frame(p, 5);  // frames 2..4 were never fed: their events still apply, in order
  // Press and release both show in the one frame that caught up; had only the events of frame 5
  // been applied, neither would.
  EXPECT_TRUE(Input::GetKeyDown("A"));
  EXPECT_TRUE(Input::GetKeyUp("A"));
  InputScriptEvent late;
  late.frame = 3;  // already past
  late.kind = Kind::KeyDown;
  late.key = "B";
  // Frame 5 has already been fed, so an event for frame 3 can't run on time. It is applied by the
  // next Feed instead of being dropped.
  p.Add(late);
  Frame(p, 6);
  EXPECT_TRUE(Input::GetKeyDown("B"));
}

}  // namespace
}  // namespace engine
