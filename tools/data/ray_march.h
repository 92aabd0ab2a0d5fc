#pragma once
// Sphere tracing of distance fields, and a pinhole camera for the 320x200 screen.

#include <optional>

#include "tools/data/fruit.h"
#include "tools/data/vec3.h"

inline constexpr int Width = 320;
inline constexpr int Height = 200;

struct Ray {
  Vec3 origin, direction;
};

// The screen shows its pixels 1.2 times as high as wide, so the camera spreads rays that much
// further apart vertically and round things stay round on the screen.
struct Camera {
  Vec3 eye, right, up, forward;
  double focal;  // in pixel widths

  static Camera LookAt(Vec3 eye, Vec3 target, double focal);
  // px, py in pixels from the top-left corner; fractions sample inside a pixel.
  Ray Through(double px, double py) const;
};

struct Hit {
  Vec3 point;
  double distance;
  Material material;
};

struct Bounds {
  Vec3 centre;
  double radius;
};

// The portion [near, far] of the ray inside the sphere, or nothing.
std::optional<std::pair<double, double>> Clip(const Ray& ray, const Bounds& bounds);

// First surface of the field along the ray within the bounds. Fields that only estimate the
// distance are marched with shorter steps.
template <typename Field>
std::optional<Hit> March(const Field& field, const Ray& ray, const Bounds& bounds) {
  const auto span = Clip(ray, bounds);
  if (!span) return std::nullopt;
  double t = span->first;
  for (int step = 0; step < 160 && t <= span->second; ++step) {
    const Vec3 p = ray.origin + ray.direction * t;
    const Surface s = field(p);
    if (s.distance < 0.0015 * (1 + t)) return Hit{p, t, s.material};
    t += s.distance * 0.9;
  }
  return std::nullopt;
}

template <typename Field>
Vec3 NormalAt(const Field& field, Vec3 p) {
  constexpr double e = 0.0012;
  const Vec3 a{e, -e, -e}, b{-e, -e, e}, c{-e, e, -e}, d{e, e, e};
  return Normalize(a * field(p + a).distance + b * field(p + b).distance +
                   c * field(p + c).distance + d * field(p + d).distance);
}

// 1 where the light reaches the point unhindered, falling towards 0 in the shadow of the field
// within the bounds; sharpness sets how soft the penumbra is.
template <typename Field>
double ShadowTowards(const Field& field, Vec3 p, Vec3 toLight, const Bounds& bounds,
                     double sharpness) {
  const auto span = Clip({p, toLight}, bounds);
  if (!span) return 1.0;
  const double reach = span->second;
  double light = 1.0, t = std::max(0.02, span->first);
  for (int step = 0; step < 64 && t < reach; ++step) {
    const double d = field(p + toLight * t).distance;
    if (d < 0.0005) return 0.0;
    light = std::min(light, sharpness * d / t);
    t += std::clamp(d, 0.01, 0.25);
  }
  return Clamp01(light);
}
