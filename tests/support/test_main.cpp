#include <gtest/gtest.h>

#include "engine/core/random.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The engine generator starts from the clock in the game; tests start from one fixed state so
  // that anything drawn (A/B groups, quality steps, particles) repeats run after run.
  engine::Random::InitState(20261230);
  return RUN_ALL_TESTS();
}
