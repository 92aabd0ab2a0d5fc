// data.003, picture 4: the closing picture, the pear alone on a wooden table in a dark room.
// It fades in from white and out to black.

#include <cmath>

#include "tools/data/noise.h"
#include "tools/data/quantize.h"
#include "tools/data/recipes.h"
#include "tools/data/tabletop.h"

namespace {
// The seed given to FractalNoise for the table's grain.
constexpr std::uint64_t WoodSeed = 4004;
constexpr double TableHeight = -0.97;

Vec3 Wood(Vec3 p) {
  // With z sampled about thirteen times faster than x, the grain changes quickly front to back, so
  // its streaks run left to right. y is held at 0, so the grain depends only on a point's position
  // on the table.
  const double grain = FractalNoise({p.x * 0.7, 0, p.z * 9}, 4, WoodSeed);
  // Multiplying the slow noise by 18 before the sine turns it into many narrow bands.
  const double streak = 0.5 + 0.5 * std::sin(grain * 18);
  return Mix(Vec3{0.2, 0.09, 0.04}, Vec3{0.46, 0.26, 0.12}, streak * 0.7 + grain * 0.3);
}

Vec3 DarkRoom(const Ray& ray) {
  // The glow falls off as exp(-6x²) for the sideways direction x: at x = 0.5 it is about 0.22.
  const double glow =
      std::exp(-(ray.direction.x * ray.direction.x) * 6) * SmoothStep(0.6, -0.1, ray.direction.y);
  return Vec3{0.03, 0.02, 0.015} + Vec3{0.16, 0.1, 0.06} * glow;
}

Tabletop Scene() {
  TabletopLook look{
      .pearSkin = {0.8, 0.72, 0.2},
      .pearSpeckle = {0.62, 0.28, 0.08},
      .appleSkin = {},
      .appleStreak = {},
      .stalk = {0.22, 0.13, 0.06},
      .leaf = {0.2, 0.42, 0.1},
      .table = Wood,
      .beyond = DarkRoom,
      .fogDistance = 9,
      .toLight = Normalize({-0.65, 0.6, 0.45}),
      .lightColour = {1.15, 0.98, 0.75},
      .ambient = {0.07, 0.06, 0.07},
  };
  // The pear alone, at the origin, turned 2.4 radians, at scale 1. With no apple, only the pear is
  // traced.
  return {.pear = Placement{{0, 0, 0}, 2.4, 1.0},
          .apple = std::nullopt,
          .tableHeight = TableHeight,
          .camera = Camera::LookAt({0, 0.7, 4.0}, {0, -0.05, 0}, 320),
          .look = look};
}
}  // namespace

Picture StillLife() {
  return Quantize(RenderTabletop(Scene()), false);
}
