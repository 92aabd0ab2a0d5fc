#pragma once
// Frames whose palette index is the brightness of what each pixel sees.

#include <algorithm>
#include <cmath>

#include "tools/data/ray_march.h"
#include "tools/data/recipes.h"

// Pixels whose ray meets the field get their brightness (0..1 from brightness(hit, ray, row))
// as an index from lowest to 255; the others keep index 0.
template <typename Field, typename Brightness>
Picture LitFrame(const Camera& camera, const Field& field, const Bounds& bounds, double lowest,
                 const Brightness& brightness) {
  Picture picture;
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      const Ray ray = camera.Through(x + 0.5, y + 0.5);
      const auto hit = March(field, ray, bounds);
      if (!hit) continue;
      const double level = std::clamp(brightness(*hit, ray, y) * 255, lowest, 255.0);
      picture.pixels[y * Width + x] = static_cast<std::uint8_t>(std::lround(level));
    }
  }
  return picture;
}
