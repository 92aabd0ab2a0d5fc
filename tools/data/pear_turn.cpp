// data.000: the pear of the word montage, one turn in 20 frames.

#include <cmath>
#include <numbers>

#include "tools/data/lit_frame.h"

namespace {
constexpr int FrameCount = 20;
// The montage writes its words on rows 70..85; the pear darkens around them.
constexpr double WordBandTop = 66, WordBandBottom = 90;
constexpr double WordBandLight = 0.07;

struct TurnedPear {
  Turn back;  // from the scene into the pear's own space
  Surface operator()(Vec3 p) const { return Pear(RotateY(p, back)); }
};

double SkinShade(Material material, Vec3 objectPoint) {
  switch (material) {
    case Material::PearSkin:
      return 0.62 * (1 - 0.45 * PearSpeckles(objectPoint));
    case Material::Stalk:
      return 0.3;
    default:
      return 0.55;
  }
}

double WordBandFactor(int row) {
  const double inside = SmoothStep(WordBandTop - 4, WordBandTop, row) *
                        (1 - SmoothStep(WordBandBottom, WordBandBottom + 4, row));
  return Mix(1.0, WordBandLight, inside);
}

double Light(const TurnedPear& pear, const Bounds& bounds, const Hit& hit, Vec3 view) {
  const Vec3 n = NormalAt(pear, hit.point);
  const Vec3 key = Normalize({-0.6, 0.65, 0.55});
  const Vec3 rim = Normalize({0.8, 0.3, -0.6});
  const double shadow = ShadowTowards(pear, hit.point + n * 0.004, key, bounds, 12.0);
  const double diffuse = std::max(0.0, Dot(n, key)) * shadow;
  const Vec3 half = Normalize(key - view);
  const double specular = std::pow(std::max(0.0, Dot(n, half)), 40) * shadow;
  const double rimLight =
      std::pow(1 - std::max(0.0, Dot(n, -view)), 3) * std::max(0.0, Dot(n, rim));
  const double albedo = SkinShade(hit.material, RotateY(hit.point, pear.back));
  return 0.08 + albedo * (0.12 + 0.95 * diffuse) + 0.55 * specular + 0.45 * rimLight;
}

Picture Frame(int index, const Camera& camera) {
  const TurnedPear pear{Turn(-2 * std::numbers::pi * index / FrameCount)};
  const Bounds bounds{{0, 0.1, 0}, 1.35};
  // Object pixels never fall to 0: that index is the flashing background.
  return LitFrame(camera, pear, bounds, 4, [&](const Hit& hit, const Ray& ray, int row) {
    return Light(pear, bounds, hit, ray.direction) * WordBandFactor(row);
  });
}
}  // namespace

std::vector<Picture> PearTurnFrames() {
  const Camera camera = Camera::LookAt({0, 0.5, 5.2}, {0, 0.06, 0}, 505);
  std::vector<Picture> frames;
  for (int i = 0; i < FrameCount; ++i) frames.push_back(Frame(i, camera));
  return frames;
}
