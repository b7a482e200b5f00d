// The log: subscribers get kind, text and stack; worker messages wait for the main thread.
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>
#include <vector>

using namespace engine;

TEST(LogTest, SubscriberGetsKindTextAndStackAndMayLog) {
  std::vector<std::tuple<std::string, bool, LogKind>> got;
  int id = Log::Subscribe([&](const std::string& t, const std::string& st, LogKind k) {
    got.emplace_back(t, !st.empty(), k);
    // Logging from inside a listener must neither recurse nor come back to this listener: the
    // three entries expected below leave no room for the nested message.
    if (t == "<color=red>hot</color>") Log::Info("nested from listener");
  });
  Log::Warning("<color=red>hot</color>");
  Log::Exception(std::runtime_error("bad"));
  // The join makes sure the worker has logged before the size is taken, so a count of 2 means the
  // message is waiting, not that it is late.
  std::thread([] { Log::Error("from worker"); }).join();
  size_t beforeFlush = got.size();
  Log::FlushPending();
  Log::Unsubscribe(id);
  Log::Info("after unsubscribe");
  // This has to be an ASSERT, since got[2] below would read past the end of a shorter vector.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(beforeFlush, 2u) << "worker messages wait for the main thread";
  EXPECT_EQ(std::get<0>(got[0]), "<color=red>hot</color>") << "rich text is kept verbatim";
  EXPECT_EQ(std::get<2>(got[0]), LogKind::Warning);
  EXPECT_TRUE(std::get<1>(got[1])) << "exceptions carry a stack trace";
  EXPECT_EQ(std::get<2>(got[1]), LogKind::Exception);
  EXPECT_NE(std::get<0>(got[1]).find("bad"), std::string::npos);
  EXPECT_EQ(std::get<0>(got[2]), "from worker");
}
