// Math conventions: ZXY Euler angles, left-handed look rotation, round half to even.
#include "engine/core/math.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(MathTest, EulerZXYRoundTripAndConventions) {
  for (Vec3 e : {Vec3{10, 20, 30}, Vec3{350, 0, 90}, Vec3{0, 270, 0}, Vec3{45, 135, 225}}) {
    Vec3 back = EulerAngles(Euler(e));
    Quat a = Euler(e), b = Euler(back);
    // One rotation has several Euler triples, so the rotations are compared and not the angles;
    // the angles read back need only lie in [0, 360).
    EXPECT_LT(AngleBetween(a, b), 0.01f) << e.x << "," << e.y << "," << e.z;
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.f);
      EXPECT_LT(back[i], 360.f);
    }
  }
  // Left-handed: yaw +90 turns forward into right.
  Vec3 f = Euler({0, 90, 0}) * vec3::forward;
  EXPECT_NEAR(f.x, 1, 1e-5f);
  EXPECT_NEAR(f.z, 0, 1e-5f);
  Quat look = LookRotation({1, 0, 0});
  EXPECT_LT(AngleBetween(look, Euler({0, 90, 0})), 0.01f);
  EXPECT_EQ(LookRotation({0, 0, 0}), QuatIdentity());
  // A vector this short counts as having no direction and gives zero, not a unit vector blown up
  // from rounding noise.
  EXPECT_EQ(Normalized({1e-6f, 0, 0}), Vec3(0));
  EXPECT_EQ(RoundToInt(59.94f), 60);
  // Ties go to the even neighbour: 60.5 falls to 60 while 61.5 rises to 62.
  EXPECT_EQ(RoundToInt(60.5f), 60);
  EXPECT_EQ(RoundToInt(61.5f), 62);
  EXPECT_EQ(RoundToInt(-0.5f), 0);
}
