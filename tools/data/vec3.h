/*
 * Inline vector arithmetic on a plain three-double value type: component-wise operators, dot and
 * cross products, reflection, interpolation, smoothing and rotations about the axes. Every
 * function takes its arguments by value and returns a new vector. Turn works out its cosine and
 * sine once, so the Rotate functions do no trigonometry of their own.
 */
#pragma once
// Small vector arithmetic for the picture renderers.

#include <algorithm>
#include <cmath>

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator-(Vec3 a) {
  return {-a.x, -a.y, -a.z};
}
inline Vec3 operator*(Vec3 a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
inline Vec3 operator*(double s, Vec3 a) {
  return a * s;
}
inline Vec3 operator*(Vec3 a, Vec3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline double Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec3 a) {
  return std::sqrt(Dot(a, a));
}
// Scales by the reciprocal of the length, so a nonzero input comes out with length 1: (3,4,0)
// gives (0.6,0.8,0).
inline Vec3 Normalize(Vec3 a) {
  return a * (1.0 / Length(a));
}
// Mirrors d about the plane with normal n, and keeps d's length only when n has length 1:
// d=(1,-1,0) with n=(0,1,0) gives (1,1,0).
inline Vec3 Reflect(Vec3 d, Vec3 n) {
  return d - n * (2 * Dot(d, n));
}
inline Vec3 Mix(Vec3 a, Vec3 b, double t) {
  return a + (b - a) * t;
}

inline double Mix(double a, double b, double t) {
  return a + (b - a) * t;
}
inline double Clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}
// Below edge0 the result is 0 and above edge1 it is 1, with the curve 3t²-2t³ between; v halfway
// between the edges gives t=0.5 and 0.5.
inline double SmoothStep(double edge0, double edge1, double v) {
  const double t = Clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

// An angle in radians with its cosine and sine worked out once, for rotations inside loops.
struct Turn {
  double c, s;
  explicit Turn(double radians) : c(std::cos(radians)), s(std::sin(radians)) {}
};

// Rotations about the coordinate axes.
inline Vec3 RotateY(Vec3 p, Turn t) {
  // A positive angle turns +x toward -z: a quarter turn (c=0, s=1) takes (1,0,0) to (0,0,-1).
  return {t.c * p.x + t.s * p.z, p.y, -t.s * p.x + t.c * p.z};
}
inline Vec3 RotateX(Vec3 p, Turn t) {
  return {p.x, t.c * p.y - t.s * p.z, t.s * p.y + t.c * p.z};
}
inline Vec3 RotateZ(Vec3 p, Turn t) {
  return {t.c * p.x - t.s * p.y, t.s * p.x + t.c * p.y, p.z};
}
