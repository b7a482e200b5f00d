/*
 * Implements the vector, rotation, scalar and projection helpers for a left-handed world, with
 * angles in degrees at the interface. The vector and rotation helpers give a zero-length vector or
 * axis a defined answer, such as zero, identity or the input unchanged, rather than NaN. Many of
 * them build on Normalized, AngleAxis, Clamp01 and Repeat, so a change to the limits there reaches
 * many callers.
 */
#include "engine/core/math.h"

#include <cfenv>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

namespace engine {

Color Color::Lerp(const Color& x, const Color& y, float t) {
  t = Clamp01(t);
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Vec3 Normalized(const Vec3& v) {
  float m = glm::length(v);
  return m > kEpsilonNormalize ? v / m : Vec3(0);
}
float Magnitude(const Vec3& v) { return glm::length(v); }
float Distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& n) {
  float sq = glm::dot(n, n);
  if (sq < 1e-15f) return v;
  return v - n * (glm::dot(v, n) / sq);
}
float Angle(const Vec3& from, const Vec3& to) {
  float d = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
  if (d < 1e-15f) return 0;
  // Rounding can push the cosine just past 1, where acos returns NaN, hence the clamp.
  return std::acos(std::clamp(glm::dot(from, to) / d, -1.f, 1.f)) * kRad2Deg;
}
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
Vec3 MoveTowards(const Vec3& c, const Vec3& t, float maxDelta) {
  Vec3 d = t - c;
  float m = glm::length(d);
  if (m <= maxDelta || m == 0) return t;
  return c + d / m * maxDelta;
}

Quat AngleAxis(float degrees, const Vec3& axis) {
  Vec3 a = Normalized(axis);
  if (a == Vec3(0)) return QuatIdentity();
  return glm::angleAxis(degrees * kDeg2Rad, a);
}

// Z first, then X, then Y: q = qy * qx * qz.
Quat Euler(const Vec3& e) {
  return AngleAxis(e.y, vec3::up) * AngleAxis(e.x, vec3::right) * AngleAxis(e.z, vec3::forward);
}

static float Wrap360(float a) {
  a = std::fmod(a, 360.f);
  if (a < 0) a += 360.f;
  if (a >= 360.f) a -= 360.f;
  // -0 and tiny negatives round to 360 otherwise.
  if (a > 359.9999f) a = 0;
  return a;
}

Vec3 EulerAngles(const Quat& qIn) {
  Quat q = glm::normalize(qIn);
  Mat3 m = glm::mat3_cast(q);
  auto R = [&](int i, int j) { return m[j][i]; };  // row i, column j
  // For q = qy * qx * qz, row 1, column 2 of the matrix is -sin(x).
  float sx = std::clamp(-R(1, 2), -1.f, 1.f);
  float x = std::asin(sx), y, z;
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(R(0, 2), R(2, 2));
    z = std::atan2(R(1, 0), R(1, 1));
  } else {
    // Within about 0.26 degrees of x = 90 or -90, y and z turn about the same axis and can't be
    // told apart. z becomes 0 and y takes both: Euler(90, 30, 10) reads back as (90, 20, 0).
    z = 0;
    y = std::atan2(-R(2, 0), R(0, 0));
  }
  return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
  Vec3 f = Normalized(from), t = Normalized(to);
  if (f == Vec3(0) || t == Vec3(0)) return QuatIdentity();
  float d = glm::dot(f, t);
  if (d > 0.999999f) return QuatIdentity();
  // Opposite vectors have no unique axis, so any perpendicular one serves. The cross product with
  // right vanishes when f lies along X, and up then takes its place.
  if (d < -0.999999f) {
    Vec3 axis = glm::cross(vec3::right, f);
    if (glm::length(axis) < 1e-4f) axis = glm::cross(vec3::up, f);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  Vec3 axis = glm::cross(f, t);
  // s is twice the cosine of the half angle. At 90 degrees d is 0, s is 1.414, and both w and the
  // axis part's length come to 0.707.
  float s = std::sqrt((1.f + d) * 2.f);
  return glm::normalize(Quat(s * 0.5f, axis.x / s, axis.y / s, axis.z / s));
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  Vec3 f = Normalized(forward);
  if (f == Vec3(0)) return QuatIdentity();
  Vec3 x = glm::cross(up, f);
  // With up parallel to f there is no sideways axis, so up is ignored and the shortest turn from
  // +Z is used.
  if (glm::length(x) < kEpsilonNormalize) return FromToRotation(vec3::forward, f);
  x = glm::normalize(x);
  Vec3 y = glm::cross(f, x);
  Mat3 m(x, y, f);
  return glm::normalize(glm::quat_cast(m));
}

Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, Clamp01(t)); }

float AngleBetween(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped.
  float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
  return d > 0.999999f ? 0.f : 2.f * std::acos(d) * kRad2Deg;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float angle = AngleBetween(from, to);
  if (angle == 0) return to;
  return glm::slerp(from, to, std::min(1.f, maxDegrees / angle));
}

float InverseLerp(float a, float b, float v) { return a == b ? 0.f : Clamp01((v - a) / (b - a)); }
float MoveTowardsF(float c, float t, float d) { return std::abs(t - c) <= d ? t : c + (t > c ? d : -d); }
float Repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.f, length); }
float PingPong(float t, float length) {
  t = Repeat(t, length * 2.f);
  return length - std::abs(t - length);
}
float DeltaAngle(float c, float t) {
  // From 350 to 10, t - c is -340 and Repeat gives 20; from 10 to 350 it gives 340, which becomes
  // -20.
  float d = Repeat(t - c, 360.f);
  if (d > 180.f) d -= 360.f;
  return d;
}
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.f * t * t * t + 3.f * t * t;
  return to * t + from * (1.f - t);
}
int RoundToInt(float v) {
  // Banker's rounding regardless of the process's rounding mode.
  float f = std::floor(v);
  float diff = v - f;
  if (diff > 0.5f) return static_cast<int>(f) + 1;
  if (diff < 0.5f) return static_cast<int>(f);
  int i = static_cast<int>(f);
  // Exact halves get here: 2.5 has floor 2 and stays 2, 3.5 has floor 3 and becomes 4.
  return (i % 2 == 0) ? i : i + 1;
}

Mat4 PerspectiveLH(float fovY, float aspect, float n, float f) {
  return glm::perspectiveLH_NO(fovY * kDeg2Rad, aspect, n, f);
}
Mat4 OrthographicLH(float halfHeight, float aspect, float n, float f) {
  float hw = halfHeight * aspect;
  return glm::orthoLH_NO(-hw, hw, -halfHeight, halfHeight, n, f);
}
Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s) {
  Mat4 m = glm::mat4_cast(r);
  // Scaling the rotation's columns equals multiplying by a scale matrix on the right, so scale
  // applies first, then rotation, then translation.
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = Vec4(t, 1.f);
  return m;
}

int AddSaturated(int a, int b) {
  int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace engine
