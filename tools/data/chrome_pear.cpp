// data.003, picture 2: a chrome pear on an endless board at sunset, the apple beside it. The
// flash blocks warp it between black bars over rows 20..179; the greetings lay a quarter of
// its indices over their background.

#include <cmath>

#include "tools/data/quantize.h"
#include "tools/data/recipes.h"
#include "tools/data/tabletop.h"

namespace {
constexpr double TableHeight = -0.97;
const Vec3 TowardsSun = Normalize({0.42, 0.2, -0.9});

Vec3 Board(Vec3 p) {
  const auto u = static_cast<long>(std::floor(p.x)), v = static_cast<long>(std::floor(p.z));
  return (u + v) % 2 == 0 ? Vec3{0.92, 0.85, 0.7} : Vec3{0.04, 0.16, 0.26};
}

Vec3 SunsetSky(const Ray& ray) {
  const double height = Clamp01(ray.direction.y * 2.2);
  const Vec3 horizon{1.0, 0.5, 0.22}, zenith{0.12, 0.06, 0.3};
  const Vec3 sky = Mix(horizon, zenith, std::sqrt(height));
  const double towardsSun = std::max(0.0, Dot(ray.direction, TowardsSun));
  const double disc = SmoothStep(0.9985, 0.9992, towardsSun);
  const double glow = std::pow(towardsSun, 24) * 0.6;
  return Mix(sky + Vec3{1.0, 0.7, 0.35} * glow, Vec3{1.0, 0.97, 0.85}, disc);
}

Tabletop Scene() {
  TabletopLook look{
      .pearSkin = {1.0, 0.86, 0.55},
      .pearSpeckle = {0.7, 0.5, 0.25},
      .appleSkin = {0.6, 0.06, 0.05},
      .appleStreak = {0.9, 0.6, 0.15},
      .stalk = {0.25, 0.15, 0.08},
      .leaf = {0.2, 0.45, 0.1},
      .pearMirror = 0.85,
      .table = Board,
      .beyond = SunsetSky,
      .fogDistance = 40,
      .toLight = TowardsSun,
      .lightColour = {1.1, 0.85, 0.6},
      .ambient = {0.25, 0.2, 0.3},
  };
  return {.pear = Placement{{-0.2, 0, 0}, 0.8, 1.0},
          .apple = Placement{{1.5, TableHeight + 0.6, -1.3}, 1.0, 0.85},
          .tableHeight = TableHeight,
          .camera = Camera::LookAt({0.3, 0.25, 4.2}, {0.2, 0.05, 0}, 290),
          .look = look};
}
}  // namespace

Picture ChromePear() {
  return Quantize(RenderTabletop(Scene()), false);
}
