// Random: a saved state replays its sequence; ranges and shapes stay in bounds.
#include "engine/core/random.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(RandomTest, StateSwapRestoresTheSequence) {
  Random::InitState(42);
  // The state is copied before the two draws, so setting it back must give a and b again, although
  // the generator was reseeded and used in between.
  RandomState saved = Random::state();
  float a = Random::value(), b = Random::value();
  Random::InitState(7);
  float other = Random::value();
  Random::SetState(saved);
  EXPECT_EQ(Random::value(), a);
  EXPECT_EQ(Random::value(), b);
  EXPECT_NE(other, a);
}

TEST(RandomTest, RangesAndShapes) {
  Random::InitState(1);
  // Range(3, 6) can give 3, 4 or 5; the flag proves that 5 is really reached, which the bounds
  // checks alone would not show.
  bool sawMax = false;
  for (int i = 0; i < 20000; ++i) {
    float v = Random::value();
    ASSERT_GE(v, 0.f);
    ASSERT_LE(v, 1.f);
    int r = Random::Range(3, 6);
    ASSERT_GE(r, 3);
    ASSERT_LT(r, 6) << "int max is exclusive";
    sawMax |= r == 5;
    float f = Random::Range(-2.f, 2.f);
    ASSERT_GE(f, -2.f);
    ASSERT_LE(f, 2.f);
    // The small excess over 1 leaves room for float rounding in the length.
    ASSERT_LE(glm::length(Random::insideUnitSphere()), 1.0001f);
    ASSERT_NEAR(glm::length(Random::onUnitSphere()), 1.f, 1e-4f);
    ASSERT_LE(glm::length(Random::insideUnitCircle()), 1.0001f);
    float n = Random::PerlinNoise(i * 0.137f, i * 0.071f);
    ASSERT_GE(n, 0.f);
    ASSERT_LE(n, 1.f);
  }
  EXPECT_TRUE(sawMax);
  // An empty or reversed integer range returns its first argument.
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 2), 5);
}
