// data.003, picture 1: pear and apple side by side, for the mirror morph. The scene shows it in
// greys of a quarter of each value; only columns 72..246 and rows 10..194 morph, so the fruit
// stay inside them and everything outside is the same in the mirror.

#include <cmath>

#include "tools/data/noise.h"
#include "tools/data/recipes.h"
#include "tools/data/tabletop.h"

namespace {
constexpr std::uint64_t GrainSeed = 3003;
constexpr double TableHeight = -0.97;

// Checks centred on x = 0, so the mirror image of the table is the table.
Vec3 Checks(Vec3 p) {
  const auto u = static_cast<long>(std::floor(p.x * 2 + 0.5));
  const auto v = static_cast<long>(std::floor(p.z * 2 + 0.5));
  return (u + v) % 2 == 0 ? Vec3{0.62, 0.6, 0.56} : Vec3{0.24, 0.23, 0.22};
}

Vec3 DarkRoom(const Ray& ray) {
  const double glow = std::exp(-ray.direction.x * ray.direction.x * 10);
  const double height = Clamp01(ray.direction.y * 4 + 0.3);
  const double level = Mix(0.2, 0.05, height) + 0.12 * glow * (1 - height);
  return {level, level, level};
}

Tabletop Scene() {
  TabletopLook look{
      .pearSkin = {0.78, 0.8, 0.3},
      .pearSpeckle = {0.45, 0.4, 0.15},
      .appleSkin = {0.55, 0.1, 0.08},
      .appleStreak = {0.85, 0.55, 0.2},
      .stalk = {0.25, 0.18, 0.1},
      .leaf = {0.25, 0.5, 0.15},
      .table = Checks,
      .beyond = DarkRoom,
      .fogDistance = 16,
      .toLight = Normalize({-0.3, 0.8, 0.6}),
      .lightColour = {1.05, 1.0, 0.95},
      .ambient = {0.12, 0.12, 0.13},
  };
  return {.pear = Placement{{-0.74, 0, 0}, 0.5, 1.0},
          .apple = Placement{{0.8, TableHeight + 0.6, 0}, 2.0, 0.85},
          .tableHeight = TableHeight,
          .camera = Camera::LookAt({0, 1.0, 5.6}, {0, -0.1, 0}, 340),
          .look = look};
}
}  // namespace

Picture PearAndApple() {
  const std::vector<Vec3> colours = RenderTabletop(Scene());
  FixedRandom grain(GrainSeed);
  Picture picture;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Vec3 c = colours[i];
    const double luminance = 0.3 * c.x + 0.59 * c.y + 0.11 * c.z;
    // Four values make one grey step on the screen: the grain dithers between the steps.
    const double value = luminance * 255 + (grain.Unit() - 0.5) * 6;
    picture.pixels[i] = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
  }
  return picture;
}
