// Math types and the conventions every module shares.
//
// World space is left-handed: +X right, +Y up, +Z forward. glm is right-handed by default, so only
// the helpers here build rotations and view matrices; never call glm::lookAt / glm::perspective
// directly from game code. Euler angles are degrees applied Z, then X, then Y, and read back in
// [0, 360). A vector is normalised only above length 1e-5 (else it becomes zero).
#pragma once

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;
using IVec2 = glm::ivec2;

inline constexpr float kEpsilonNormalize = 1e-5f;
inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color FromBytes(int r, int g, int b, int a = 255) {
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
  }
  Vec4 vec() const { return {r, g, b, a}; }
  bool operator==(const Color&) const = default;
  static Color Lerp(const Color& x, const Color& y, float t);
};
namespace colors {
inline constexpr Color white{1, 1, 1, 1}, black{0, 0, 0, 1}, clear{0, 0, 0, 0}, red{1, 0, 0, 1}, green{0, 1, 0, 1},
    blue{0, 0, 1, 1}, yellow{1, 0.92f, 0.016f, 1}, cyan{0, 1, 1, 1}, gray{0.5f, 0.5f, 0.5f, 1};
}

namespace vec3 {
inline constexpr Vec3 zero{0, 0, 0}, one{1, 1, 1}, up{0, 1, 0}, down{0, -1, 0}, right{1, 0, 0}, left{-1, 0, 0},
    forward{0, 0, 1}, back{0, 0, -1};
}

inline Quat QuatIdentity() { return Quat(1, 0, 0, 0); }

// Vector helpers with the engine's rules.
Vec3 Normalized(const Vec3& v);
float Magnitude(const Vec3& v);
float Distance(const Vec3& a, const Vec3& b);
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal);
float Angle(const Vec3& from, const Vec3& to);     // degrees, [0, 180]
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);  // t clamped to [0, 1]
Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);

// Rotations.
Quat Euler(const Vec3& degrees);  // Z, then X, then Y
Vec3 EulerAngles(const Quat& q);  // inverse of Euler, each in [0, 360)
Quat AngleAxis(float degrees, const Vec3& axis);
Quat LookRotation(const Vec3& forward, const Vec3& up = vec3::up);  // zero forward -> identity
Quat FromToRotation(const Vec3& from, const Vec3& to);
Quat Slerp(const Quat& a, const Quat& b, float t);  // t clamped to [0, 1]
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
float AngleBetween(const Quat& a, const Quat& b);  // degrees

// Scalars (the game's Mathf-style helpers).
inline float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
inline float LerpF(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float InverseLerp(float a, float b, float v);  // 0 when a == b
float MoveTowardsF(float current, float target, float maxDelta);
float DeltaAngle(float current, float target);  // shortest signed difference, degrees
float LerpAngle(float a, float b, float t);
float SmoothStep(float from, float to, float t);
float Repeat(float t, float length);
float PingPong(float t, float length);
// Round half to even, as the game's frame-rate rule needs (59.94 -> 60, 60.5 -> 60).
int RoundToInt(float v);
// a + b held to the int range: a counter at the top of the range stays there instead of wrapping.
int AddSaturated(int a, int b);

// Left-handed projection / view (clip z in [-1, 1] for GL).
Mat4 PerspectiveLH(float fovYDegrees, float aspect, float nearZ, float farZ);
Mat4 OrthographicLH(float halfHeight, float aspect, float nearZ, float farZ);
Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s);

}  // namespace engine
