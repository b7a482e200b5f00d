#include "engine/core/time.h"

#include <gtest/gtest.h>

#include <limits>

namespace engine {
namespace {

// Both start-up steps that follow the display go through this rule; a tie must round to even
// (the game's own rule), not up, and a broken rate must not leave the frame pacing at 0.
TEST(TimeTest, FollowRefreshRateRoundsTiesToEvenAndTreatsBrokenRatesAsSixty) {
  struct Case {
    double hz;
    int fps;
  };
  for (Case c : {Case{60000.0 / 1001.0, 60}, Case{120, 120}, Case{60.5, 60}, Case{61.5, 62}, Case{29.99, 30},
                 Case{0, 60}, Case{-75, 60}, Case{std::numeric_limits<double>::quiet_NaN(), 60},
                 Case{std::numeric_limits<double>::infinity(), 60}}) {
    Time::Reset();
    Time::FollowRefreshRate(c.hz);
    EXPECT_EQ(Time::targetFrameRate, c.fps) << c.hz;
  }
  Time::Reset();
}

}  // namespace
}  // namespace engine
