/*
 * Draws random values from one shared state and computes gradient noise. Start-up, InitState and
 * SetState set g_state and NextUInt advances it; floats, ranges, directions and rotations are
 * built from its output, so the order and number of draws decide a replayed sequence. PerlinNoise
 * depends on its arguments and the permutation table alone, so seeding does not change it.
 */
#include "engine/core/random.h"

#include <chrono>

namespace engine {

namespace {
RandomState MakeState(uint32_t seed) {
  RandomState s;
  s.s0 = seed;
  // The + 1 keeps the state from being all zero, from which NextUInt would yield zeros forever:
  // seed 0 gives s0 = 0 but s1 = 1.
  s.s1 = s.s0 * 1812433253u + 1u;
  s.s2 = s.s1 * 1812433253u + 1u;
  s.s3 = s.s2 * 1812433253u + 1u;
  return s;
}
RandomState g_state = MakeState(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}  // namespace

void Random::InitState(int seed) { g_state = MakeState(static_cast<uint32_t>(seed)); }
RandomState Random::state() { return g_state; }
void Random::SetState(const RandomState& s) { g_state = s; }

uint32_t Random::NextUInt() {
  uint32_t t = g_state.s0 ^ (g_state.s0 << 11);
  g_state.s0 = g_state.s1;
  g_state.s1 = g_state.s2;
  g_state.s2 = g_state.s3;
  g_state.s3 = g_state.s3 ^ (g_state.s3 >> 19) ^ t ^ (t >> 8);
  return g_state.s3;
}

float Random::value() { return static_cast<float>(NextUInt() & 0x7FFFFFu) / 8388607.0f; }
float Random::Range(float min, float max) { return min + (max - min) * value(); }
int Random::Range(int min, int max) {
  if (max <= min) return min;
  // The 64-bit subtraction cannot overflow, and even the full int range has a span that fits
  // uint32_t. Range(-2, 3) has span 5, so a draw of 13 gives 13 % 5 = 3 and returns 1.
  uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
  return static_cast<int>(min + static_cast<int64_t>(NextUInt() % span));
}
Vec3 Random::onUnitSphere() {
  // Uniform on the sphere: z uniform in [-1, 1], angle uniform.
  float z = Range(-1.f, 1.f);
  float a = Range(0.f, 6.2831853f);
  float r = std::sqrt(std::max(0.f, 1.f - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}
// Volume grows with the cube of the radius, so the cube root evens out the density: a value of
// 0.125 gives radius 0.5, which encloses an eighth of the ball.
Vec3 Random::insideUnitSphere() { return onUnitSphere() * std::cbrt(value()); }
Vec2 Random::insideUnitCircle() {
  float a = Range(0.f, 6.2831853f);
  // Area grows with the square of the radius, so 0.25 must map to 0.5.
  float r = std::sqrt(value());
  return {r * std::cos(a), r * std::sin(a)};
}
Quat Random::rotation() {
  float u1 = value(), u2 = value() * 6.2831853f, u3 = value() * 6.2831853f;
  // The squares of a and b add up to 1, so the four products below already have unit length up to
  // rounding.
  float a = std::sqrt(1 - u1), b = std::sqrt(u1);
  return glm::normalize(Quat(b * std::cos(u3), a * std::sin(u2), a * std::cos(u2), b * std::sin(u3)));
}

namespace {
// Ken Perlin's reference permutation.
const int kPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};
int P(int i) { return kPerm[i & 255]; }
// The slope is zero at t = 0 and t = 1, so neighbouring cells join without a crease.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
float Grad(int h, float x, float y) {
  switch (h & 7) {
    case 0:
      return x + y;
    case 1:
      return -x + y;
    case 2:
      return x - y;
    case 3:
      return -x - y;
    case 4:
      return x;
    case 5:
      return -x;
    case 6:
      return y;
    default:
      return -y;
  }
}
}  // namespace

float Random::PerlinNoise(float x, float y) {
  float fx = std::floor(x), fy = std::floor(y);
  // The mask wraps negative cells too: x = -0.25 has floor -1, cell 255 and offset 0.75.
  int xi = static_cast<int>(fx) & 255, yi = static_cast<int>(fy) & 255;
  x -= fx;
  y -= fy;
  float u = Fade(x), v = Fade(y);
  int aa = P(P(xi) + yi), ab = P(P(xi) + yi + 1), ba = P(P(xi + 1) + yi), bb = P(P(xi + 1) + yi + 1);
  // At a lattice point the offsets and fades are 0, so n is 0 and the result 0.5.
  float n = glm::mix(glm::mix(Grad(aa, x, y), Grad(ba, x - 1, y), u),
                     glm::mix(Grad(ab, x, y - 1), Grad(bb, x - 1, y - 1), u), v);
  // 2-D gradient noise with these gradients spans about [-1, 1].
  return Clamp01(n * 0.5f + 0.5f);
}

}  // namespace engine
