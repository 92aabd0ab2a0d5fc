/*
 * Builds the pinhole camera's frame and its pixel rays, and clips rays to bounding spheres for the
 * marchers. LookAt derives right, up and forward from the target and world +y, Through offsets
 * forward by each pixel's distance from the screen centre over the focal length, and Clip solves
 * the ray-sphere quadratic.
 */
#include "tools/data/ray_march.h"

#include <cmath>

namespace {
constexpr double PixelAspect = 1.2;
}

Camera Camera::LookAt(Vec3 eye, Vec3 target, double focal) {
  const Vec3 forward = Normalize(target - eye);
  const Vec3 right = Normalize(Cross(forward, {0, 1, 0}));
  const Vec3 up = Cross(right, forward);
  return {eye, right, up, forward, focal};
}

Ray Camera::Through(double px, double py) const {
  const double sx = (px - Width / 2.0) / focal;
  // Screen rows grow downward, so the vertical offset is flipped and then stretched by the pixel
  // aspect.
  const double sy = (Height / 2.0 - py) * PixelAspect / focal;
  return {eye, Normalize(forward + right * sx + up * sy)};
}

std::optional<std::pair<double, double>> Clip(const Ray& ray, const Bounds& bounds) {
  const Vec3 oc = ray.origin - bounds.centre;
  const double b = Dot(oc, ray.direction);
  const double c = Dot(oc, oc) - bounds.radius * bounds.radius;
  // With a unit direction the quadratic is t² + 2bt + c = 0, so its roots are -b ± sqrt(b² - c).
  const double disc = b * b - c;
  if (disc < 0) return std::nullopt;
  const double root = std::sqrt(disc);
  const double far = -b + root;
  if (far < 0) return std::nullopt;
  // A far root behind the origin means the sphere is behind the ray; a near root below zero means
  // the origin is inside, so the span starts at 0.
  return std::pair{std::max(0.0, -b - root), far};
}
