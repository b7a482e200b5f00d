// The analytics front over the real back-end stand-in: queueing until the back end is ready,
// the flush order, failed and dummy back ends, parameter conversion and the 99-character cut,
// and logged exceptions turned into events.
#include "services_test_support.h"

namespace servicestest {
namespace {

using Corvel::HyperCasual::AnalyticsBackendWrapper;
using P = Analytics::Param;

class AnalyticsTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    MakeHarness();
  }
  bool StepUntilReady(const std::shared_ptr<AnalyticsBackendWrapper>& b) {
    return StepUntilReal([&] { return !b->Initializing(); });
  }
};

TEST_F(AnalyticsTest, EventsWaitForTheBackEndThenGoOutAfterTheUserProperties) {
  WriteSettings(BaseSettings({{"analytics", {{"checkSeconds", 0.1}}}}));
  Analytics a(nullptr);
  a.AddEvent("qz_first_open", {P("install_time", int64_t{1700000000000000})});
  a.AddEvent(Analytics::EventType::LevelStart, {P("total_play_time", 1.5)});
  a.SetUserProperty({{"test_group_0", "LevelTable_V12_E"}, {"test_group_1", ""}});
  a.AddEvent("qz_store_review");
  EXPECT_EQ(a.eventQueue.size(), 3u);

  auto backend = std::make_shared<AnalyticsBackendWrapper>(false);
  a.SetAnalyticsBackend(backend);
  EXPECT_TRUE(backend->Initializing());
  a.TrySend();
  EXPECT_EQ(a.eventQueue.size(), 3u);  // still starting: nothing leaves
  EXPECT_FALSE(a.userPropertySent);
  ASSERT_TRUE(StepUntilReady(backend));
  EXPECT_TRUE(backend->Ready());
  a.TrySend();
  EXPECT_TRUE(a.eventQueue.empty());
  a.AddEvent(Analytics::EventType::LevelEnd, {P("level_time", 2.0)});  // straight through now

  auto lines = AnalyticsLines();
  std::vector<std::string> order;
  for (auto& l : lines) order.push_back(l["kind"].get<std::string>() + ":" + l["name"].get<std::string>());
  EXPECT_EQ(order,
            (std::vector<std::string>{"user_property:test_group_0", "user_property:test_group_1", "event:qz_first_open",
                                      "event:level_start", "event:qz_store_review", "event:level_end"}));
  EXPECT_EQ(lines[1]["value"], "");
  EXPECT_TRUE(lines[2]["params"]["install_time"].is_number_integer());
  EXPECT_TRUE(lines[3]["params"]["total_play_time"].is_number_float());
  EXPECT_FALSE(lines[4].contains("params") && !lines[4]["params"].empty());

  // The user property goes out once per run: a later one is never delivered.
  a.SetUserProperty({{"test_group_0", "changed"}});
  a.TrySend();
  EXPECT_EQ(AnalyticsLines().size(), lines.size());
}

TEST_F(AnalyticsTest, AFailedCheckDropsTheQueueAndEverythingAfter) {
  WriteSettings(BaseSettings({{"analytics", {{"checkStatus", "Missing"}}}}));
  Analytics a(nullptr);
  a.AddEvent("qz_first_open", {P("install_time", int64_t{1})});
  a.SetUserProperty({{"test_group_0", "x"}});
  auto backend = std::make_shared<AnalyticsBackendWrapper>(false);
  a.SetAnalyticsBackend(backend);
  ASSERT_TRUE(StepUntilReady(backend));
  EXPECT_FALSE(backend->Ready());
  EXPECT_EQ(CountLog("AnalyticsBackendWrapper: the back end is not available (Missing)", engine::LogKind::Error), 1);
  EXPECT_EQ(a.eventQueue.size(), 1u);
  a.TrySend();  // the next frame's send empties the queue
  EXPECT_TRUE(a.eventQueue.empty());
  a.AddEvent("qz_store_review");
  EXPECT_TRUE(a.eventQueue.empty());
  EXPECT_TRUE(AnalyticsLines().empty());
}

TEST_F(AnalyticsTest, ADummyBackEndIsNeverReadyAndDropsEverything) {
  Analytics a(nullptr);
  a.AddEvent("qz_first_open");
  a.SetAnalyticsBackend(std::make_shared<AnalyticsBackendWrapper>(true));
  EXPECT_FALSE(a.analyticsBackend->Initializing());
  EXPECT_FALSE(a.analyticsBackend->Ready());
  a.TrySend();
  EXPECT_TRUE(a.eventQueue.empty());
  h->Step(3);
  EXPECT_TRUE(AnalyticsLines().empty());
}

TEST_F(AnalyticsTest, StringParametersAreCutTo99CharactersNeverInsideOne) {
  const std::string kana = "あいうえおかきくけこ";  // 10 characters, 30 bytes
  std::string japanese;
  for (int i = 0; i < 15; ++i) japanese += kana;  // 150 characters
  std::string mixed;
  for (int i = 0; i < 60; ++i) mixed += "a\xF0\x9F\x8D\xAC";  // "a🍬": 120 characters, 300 bytes
  struct Case {
    std::string in;
    size_t chars;
    size_t bytes;
  };
  for (const Case& c : {Case{std::string(150, 'x'), 99, 99}, Case{std::string(99, 'y'), 99, 99},
                        Case{std::string(98, 'z'), 98, 98}, Case{japanese, 99, 297}, Case{mixed, 99, 50 + 49 * 4}}) {
    P p("message", c.in);
    EXPECT_EQ(p.StringValue.size(), c.bytes);
    EXPECT_EQ(c.in.compare(0, p.StringValue.size(), p.StringValue), 0);
    size_t chars = 0;
    for (unsigned char b : p.StringValue) chars += (b & 0xC0) != 0x80;
    EXPECT_EQ(chars, c.chars);
  }
  EXPECT_EQ(P("message", static_cast<const char*>(nullptr)).StringValue, "");
  EXPECT_EQ(P(Analytics::ParamType::LevelName, static_cast<const char*>(nullptr)).StringValue, "");

  // Through the back end the text arrives whole and readable.
  Analytics a(nullptr);
  auto backend = std::make_shared<AnalyticsBackendWrapper>(false);
  a.SetAnalyticsBackend(backend);
  ASSERT_TRUE(StepUntilReady(backend));
  a.AddEvent("qz_error", {P("arg", japanese)});
  auto lines = AnalyticsLines();
  ASSERT_EQ(lines.size(), 1u);
  std::string expected;
  for (int i = 0; i < 9; ++i) expected += kana;
  expected += "あいうえおかきくけ";
  EXPECT_EQ(lines[0]["params"]["arg"], expected);
  EXPECT_EQ(CountLog("cut to 100"), 0);
}

TEST_F(AnalyticsTest, TypesAndNamesMapToTheBackEnd) {
  // A custom name is only kept for custom events.
  Analytics a(nullptr);
  a.AddEvent(Analytics::EventType::LevelStart, "qz_named", {P("total_play_time", 3.0)});
  ASSERT_EQ(a.eventQueue.size(), 1u);
  EXPECT_FALSE(a.eventQueue.front().CustomName.has_value());
  a.AddEvent(Analytics::EventType::Custom, {});  // a custom event without a name sends nothing
  a.AddEvent(Analytics::EventType::AppOpen,
             {P(Analytics::ParamType::Index, 4), P(Analytics::ParamType::LevelName, "Level_003")});

  auto backend = std::make_shared<AnalyticsBackendWrapper>(false);
  a.SetAnalyticsBackend(backend);
  ASSERT_TRUE(StepUntilReady(backend));
  a.TrySend();
  auto lines = AnalyticsLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "level_start");
  EXPECT_EQ(lines[1]["name"], "app_open");
  EXPECT_EQ(lines[1]["params"]["index"], 4);
  EXPECT_TRUE(lines[1]["params"]["index"].is_number_integer());
  EXPECT_EQ(lines[1]["params"]["level_name"], "Level_003");

  P unnamed("", int64_t{1});
  EXPECT_FALSE(AnalyticsBackendWrapper::CreateBackendParameter(unnamed).has_value());
  auto f = AnalyticsBackendWrapper::CreateBackendParameter(P("revenue", 0.25f));
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(std::get<double>(f->value()), 0.25);
}

TEST_F(AnalyticsTest, ALoggedExceptionBecomesAnEventWithItsTraceInEightPieces) {
  engine::Log::OpenFile(DataFile("gumlab.log"));
  ServiceScene s = StartServices();
  std::string trace;
  for (int i = 1; i <= 20; ++i) trace += "frame " + std::to_string(i) + "\n";
  s.service->analytics->eventQueue.clear();
  engine::Log::Exception("boom", trace);

  EXPECT_EQ(s.service->LastError, "boom");
  ASSERT_EQ(s.service->analytics->eventQueue.size(), 1u);
  const auto& e = s.service->analytics->eventQueue.front();
  EXPECT_EQ(e.CustomName, "qz_exception");
  std::vector<std::string> names;
  for (auto& p : e.Parameters) names.push_back(p.CustomName);
  EXPECT_EQ(names, (std::vector<std::string>{"message", "trace1", "trace2", "trace3", "trace4", "trace5", "trace6",
                                             "trace7", "trace8"}));
  EXPECT_EQ(e.Parameters[0].StringValue, "boom");
  EXPECT_EQ(e.Parameters[1].StringValue, "frame 1");
  EXPECT_EQ(e.Parameters[7].StringValue, "frame 7");
  std::string rest;
  for (int i = 8; i <= 20; ++i) rest += "frame " + std::to_string(i) + "\n";
  // The eighth piece holds lines 8 to 20, cut like every string parameter.
  EXPECT_EQ(e.Parameters[8].StringValue, rest.substr(0, 99));
  // The forwarded error is logged with one line per piece (it reaches the sinks, not the
  // subscribers: a subscriber's own message is not handed round again).
  engine::Log::CloseFile();
  EXPECT_NE(
      ReadText(DataFile("gumlab.log")).find("SystemService.OnException: boom\n\ttrace1: frame 1\n\ttrace2: frame 2\n"),
      std::string::npos);

  // Empty lines are not pieces; a short trace gives as many pieces as it has lines.
  s.service->analytics->eventQueue.clear();
  engine::Log::Exception("short", "\n\nonly line\n\n");
  ASSERT_EQ(s.service->analytics->eventQueue.size(), 1u);
  const auto& e2 = s.service->analytics->eventQueue.front();
  ASSERT_EQ(e2.Parameters.size(), 2u);
  EXPECT_EQ(e2.Parameters[1].CustomName, "trace1");
  EXPECT_EQ(e2.Parameters[1].StringValue, "only line");

  // A Japanese message is cut at 99 characters, whole characters only.
  s.service->analytics->eventQueue.clear();
  std::string message;
  for (int i = 0; i < 120; ++i) message += "例";
  engine::Log::Exception(message, "");
  ASSERT_EQ(s.service->analytics->eventQueue.size(), 1u);
  std::string cut;
  for (int i = 0; i < 99; ++i) cut += "例";
  EXPECT_EQ(s.service->analytics->eventQueue.front().Parameters[0].StringValue, cut);
  EXPECT_EQ(s.service->LastError, message);

  // Errors only set LastError; warnings do nothing.
  s.service->analytics->eventQueue.clear();
  engine::Log::Error("disk full");
  engine::Log::Warning("slow frame");
  EXPECT_EQ(s.service->LastError, "disk full");
  EXPECT_TRUE(s.service->analytics->eventQueue.empty());
}

}  // namespace
}  // namespace servicestest
