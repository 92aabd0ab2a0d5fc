/*
 * Builds signed distance fields for the pear, the apple and the ring from spheres, capsules and an
 * ellipsoid, joined by smooth unions and carved by smooth subtractions, plus noise patterns for
 * the skins. Each object field returns its distance together with the material of the nearest
 * part, picked through Closer, so a marcher can step by the distance and shade by the material.
 */
#include "tools/data/fruit.h"

#include <cmath>

#include "tools/data/noise.h"

namespace {
constexpr std::uint64_t SpeckleSeed = 1001;
constexpr std::uint64_t StreakSeed = 2002;

double Sphere(Vec3 p, Vec3 centre, double radius) {
  return Length(p - centre) - radius;
}

double Capsule(Vec3 p, Vec3 a, Vec3 b, double radius) {
  const Vec3 pa = p - a, ba = b - a;
  // h is where p projects onto the segment, held to 0..1 so that both ends become rounded caps.
  const double h = Clamp01(Dot(pa, ba) / Dot(ba, ba));
  return Length(pa - ba * h) - radius;
}

// Close to the true distance near the surface, which is all the marcher needs.
double Ellipsoid(Vec3 p, Vec3 radii) {
  const double k0 = Length({p.x / radii.x, p.y / radii.y, p.z / radii.z});
  const double k1 =
      Length({p.x / (radii.x * radii.x), p.y / (radii.y * radii.y), p.z / (radii.z * radii.z)});
  // On an axis this is exact: p = (0.6, 0, 0) with radius 0.3 along x gives k0 = 2, k1 ≈ 6.67 and
  // a distance of 0.3.
  return k0 * (k0 - 1) / k1;
}

double SmoothSubtract(double from, double cut, double k) {
  // Negating the body turns the union into an intersection with the outside of the cut.
  return -SmoothUnion(-from, cut, k);
}

Surface Leaf(Vec3 p) {
  // The leaf hangs from the stalk tip, tilted down and away from the pear.
  static const Turn droop(0.35), sideways(-0.4);
  const Vec3 centre{0.36, 1.0, 0.05};
  // Far from the leaf, the distance to a ball around it is bound enough and much cheaper.
  const double reach = Length(p - centre);
  // The ball of radius 0.36 holds the whole curled leaf, whose points lie within about 0.31 of the
  // centre, so this distance never reaches past the leaf.
  if (reach > 0.5) return {reach - 0.36, Material::Leaf};
  const Vec3 q = RotateY(RotateZ(p - centre, droop), sideways);
  const double curl = 0.35 * q.x * q.x;
  const double d = Ellipsoid({q.x, q.y - curl, q.z}, {0.3, 0.018, 0.12});
  // The curl bends the field, so the distance is scaled down by 0.8 to stay under the true one.
  return {d * 0.8, Material::Leaf};
}
}  // namespace

double SmoothUnion(double a, double b, double k) {
  // Where a and b differ by k or more, h clamps to 0 or 1 and the result is the plain minimum; for
  // a = b, h = 0.5 and the seam sinks by k / 4, which is 0.1 for the pear's k = 0.4.
  const double h = Clamp01(0.5 + 0.5 * (b - a) / k);
  return Mix(b, a, h) - k * h * (1 - h);
}

Surface Pear(Vec3 p) {
  const double belly = Sphere(p, {0, -0.4, 0}, 0.6);
  const double neck = Ellipsoid(p - Vec3{0.03, 0.36, 0}, {0.29, 0.42, 0.29});
  double body = SmoothUnion(belly, neck, 0.4);
  // The small sphere reaches up to y = -0.92, above the belly's bottom at -1.0, so it presses a
  // dimple into the base.
  body = SmoothSubtract(body, Sphere(p, {0, -1.02, 0}, 0.1), 0.06);
  const Surface skin{body, Material::PearSkin};
  const double stalk = std::min(Capsule(p, {0.03, 0.66, 0}, {0.07, 0.9, 0}, 0.035),
                                Capsule(p, {0.07, 0.9, 0}, {0.16, 1.06, 0}, 0.03));
  return Closer(Closer(skin, {stalk, Material::Stalk}), Leaf(p));
}

Surface Apple(Vec3 p) {
  // Wider at the shoulders than at the base.
  const double squash = 1.0 + 0.1 * p.y;
  // squash grows with height: at y = 0.5 the sides are spread by 1.05, giving the wider shoulders.
  double body = (Length({p.x / squash, p.y * 1.04, p.z / squash}) - 0.78) / 1.15;
  body = SmoothSubtract(body, Sphere(p, {0, 0.8, 0}, 0.24), 0.14);
  body = SmoothSubtract(body, Sphere(p, {0, -0.8, 0}, 0.16), 0.1);
  const double stalk = std::min(Capsule(p, {0, 0.5, 0}, {0.02, 0.8, 0}, 0.032),
                                Capsule(p, {0.02, 0.8, 0}, {0.1, 0.98, 0}, 0.028));
  return Closer({body, Material::AppleSkin}, {stalk, Material::Stalk});
}

double Torus(Vec3 p, double majorRadius, double minorRadius) {
  const double ring = std::sqrt(p.x * p.x + p.z * p.z) - majorRadius;
  return std::sqrt(ring * ring + p.y * p.y) - minorRadius;
}

double PearSpeckles(Vec3 p) {
  const double dots = ValueNoise(p * 34.0, SpeckleSeed);
  const double russet = FractalNoise(p * 3.0, 3, SpeckleSeed + 10);
  // Either the fine dots or the broad russet patches can mark the skin, whichever is stronger.
  return std::max(0.8 * SmoothStep(0.8, 0.9, dots), 0.6 * SmoothStep(0.55, 0.75, russet));
}

double AppleStreaks(Vec3 p) {
  const double angle = std::atan2(p.z, p.x);
  const double streak =
      ValueNoise({std::cos(angle) * 14, p.y * 2.5, std::sin(angle) * 14}, StreakSeed);
  const double blush = FractalNoise(p * 1.5, 3, StreakSeed + 1);
  return Clamp01(0.35 * streak + SmoothStep(0.45, 0.7, blush));
}
