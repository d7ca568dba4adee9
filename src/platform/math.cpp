/*
 * Does the vector, angle and quaternion arithmetic for rotations. Euler angles become a quaternion
 * as qy * qx * qz, and euler_angles() inverts exactly that product, so the two must change
 * together. Input without a direction, such as a zero-length vector, gives a zero vector or the
 * identity instead of a division by zero. Cosines and sines are clamped before acos and asin,
 * since rounding can push them just past 1 and yield NaN.
 */
#include "platform/math.h"

#include <algorithm>

namespace platform {

Vec3 Vec3::normalized() const {
  const float m = magnitude();
  return m > 1e-9f ? *this / m : Vec3{};
}

float wrap_degrees(float degrees) {
  // Already in range (most angles a frame writes): fmod would give it back unchanged.
  if (degrees >= 0.0f && degrees < 360.0f) return degrees;
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  // Adding 360 to a tiny negative remainder can round up to 360 itself, as -0.000001 does, and
  // that lies outside the range.
  return d >= 360.0f ? 0.0f : d;
}

Quat Quat::angle_axis(float degrees, Vec3 axis) {
  const Vec3 n = axis.normalized();
  const float half = degrees * kDegToRad * 0.5f;
  const float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

namespace {
// angle_axis about one of the world's axes, which needs no normalising.
Quat about_axis(float degrees, Vec3 unit) {
  const float half = degrees * kDegToRad * 0.5f;
  const float s = std::sin(half);
  return {unit.x * s, unit.y * s, unit.z * s, std::cos(half)};
}
}  // namespace

Quat Quat::euler(Vec3 d) {
  // Applied Z, then X, then Y: q = qy * qx * qz.
  return about_axis(d.y, Vec3::up()) * about_axis(d.x, Vec3::right()) *
         about_axis(d.z, Vec3::forward());
}

Vec3 Quat::euler_angles() const {
  // Inverse of q = qy * qx * qz, read off the rotation matrix.
  const Quat q = normalized();
  const float sin_x = std::clamp(2.0f * (q.w * q.x - q.y * q.z), -1.0f, 1.0f);
  float ex, ey, ez;
  // Within about a quarter degree of straight up or down, yaw and roll turn about the same axis
  // and can't be told apart.
  if (std::fabs(sin_x) > 0.99999f) {
    // Gimbal lock: fold the roll into the yaw.
    ex = std::copysign(90.0f, sin_x);
    ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) *
         kRadToDeg;
    ez = 0;
  } else {
    ex = std::asin(sin_x) * kRadToDeg;
    ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) *
         kRadToDeg;
    ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) *
         kRadToDeg;
  }
  auto tidy = [](float a) {
    const float w = wrap_degrees(a);
    // Hides rounding noise around the wrap, so -0.0001 reads as 0 and not as 359.9999.
    return (w > 359.9995f || w < 0.0005f) ? 0.0f : w;
  };
  return {tidy(ex), tidy(ey), tidy(ez)};
}

Quat Quat::normalized() const {
  const float m = std::sqrt(x * x + y * y + z * z + w * w);
  return m > 1e-9f ? Quat{x / m, y / m, z / m, w / m} : Quat{};
}

Quat Quat::from_to_rotation(Vec3 from, Vec3 to) {
  const Vec3 a = from.normalized();
  const Vec3 b = to.normalized();
  if (a.magnitude() < 1e-6f || b.magnitude() < 1e-6f) return {};
  const float d = std::clamp(dot(a, b), -1.0f, 1.0f);
  if (d < -0.999999f) {  // opposite: half a turn about any axis square to `from`
    Vec3 axis = cross(Vec3::right(), a);
    // `from` lies along X, where the first cross product vanishes.
    if (axis.magnitude() < 1e-6f) axis = cross(Vec3::up(), a);
    return angle_axis(180, axis.normalized());
  }
  const Vec3 c = cross(a, b);
  // Normalising (cross, 1 + dot) halves the angle without trigonometry: for a quarter turn it is
  // length 1 beside 1, so w becomes 0.707, the cosine of 45 degrees.
  return Quat{c.x, c.y, c.z, 1 + d}.normalized();
}

Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
  const Vec3 f = forward.normalized();
  if (f.magnitude() < 1e-6f) return {};
  Vec3 r = cross(up, f);
  if (r.magnitude() < 1e-6f) r = cross(Vec3::forward(), f);  // looking straight up or down
  r = r.normalized();
  const Vec3 u = cross(f, r);
  // Columns r, u, f form the rotation matrix.
  const float m00 = r.x, m01 = u.x, m02 = f.x;
  const float m10 = r.y, m11 = u.y, m12 = f.y;
  const float m20 = r.z, m21 = u.z, m22 = f.z;
  const float trace = m00 + m11 + m22;
  Quat q;
  // The branches pick a component that is large enough to divide by: s is four times that
  // component and at least 2 for a proper rotation matrix.
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quat operator*(Quat a, Quat b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vec3 operator*(Quat q, Vec3 v) {
  // Rotates without building a matrix; this holds only for a unit quaternion, and any other length
  // distorts the result.
  const Vec3 u{q.x, q.y, q.z};
  const Vec3 t = cross(u, v) * 2.0f;
  return v + t * q.w + cross(u, t);
}

float dot(Quat a, Quat b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Quat lerp(Quat a, Quat b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // q and -q are the same rotation; flipping one takes the shorter way round.
  if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
              a.w + (b.w - a.w) * t}
      .normalized();
}

Quat slerp(Quat a, Quat b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float c = dot(a, b);
  if (c < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    c = -c;
  }
  // For nearly equal rotations sin(theta) nears zero and the division loses precision, while lerp
  // gives almost the same result.
  if (c > 0.9995f) return lerp(a, b, t);
  const float theta = std::acos(c);
  const float s = std::sin(theta);
  const float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
      .normalized();
}

float angle_between(Quat a, Quat b) {
  // The absolute value makes q and -q count as equal, so the result stays within 0 to 180.
  const float c = std::min(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
  return 2.0f * std::acos(c) * kRadToDeg;
}

}  // namespace platform
