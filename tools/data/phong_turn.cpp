// data.001: "the next one is phong": a pear wobbling inside a tumbling ring, phong-lit, one
// cycle in 20 frames.

#include <cmath>
#include <numbers>

#include "tools/data/lit_frame.h"

namespace {
constexpr int FrameCount = 20;
constexpr double RingTilt = 1.1, PearTilt = 0.3;

struct PearInRing {
  Turn forth, back;  // the phase of the cycle and its inverse
  Surface operator()(Vec3 p) const {
    static const Turn pearTilt(PearTilt), ringTilt(RingTilt);
    const Vec3 pearSpace = RotateY(RotateZ(RotateY(p, forth), pearTilt), back);
    const Vec3 ringSpace = RotateX(RotateY(p, back), ringTilt);
    const Surface pear{Pear(pearSpace + Vec3{0, 0.1, 0}).distance, Material::PearSkin};
    return Closer(pear, {Torus(ringSpace, 1.35, 0.2), Material::Ring});
  }
};

double Phong(const PearInRing& scene, const Hit& hit, Vec3 view) {
  const Vec3 n = NormalAt(scene, hit.point);
  const Vec3 light = Normalize({-0.5, 0.7, 0.6});
  const double diffuse = std::max(0.0, Dot(n, light));
  const double specular = std::pow(std::max(0.0, Dot(Reflect(-light, n), -view)), 24);
  const double albedo = hit.material == Material::Ring ? 0.62 : 0.5;
  return 0.05 + albedo * diffuse + 1.1 * specular;
}

Picture Frame(int index, const Camera& camera) {
  const double phase = 2 * std::numbers::pi * index / FrameCount;
  const PearInRing scene{Turn(phase), Turn(-phase)};
  // Index 0 is the transparent background of the trails, so the object keeps above it.
  return LitFrame(camera, scene, {{0, 0, 0}, 1.6}, 1, [&](const Hit& hit, const Ray& ray, int) {
    return Phong(scene, hit, ray.direction);
  });
}
}  // namespace

std::vector<Picture> PhongTurnFrames() {
  const Camera camera = Camera::LookAt({0, 1.2, 5.4}, {0, 0, 0}, 400);
  std::vector<Picture> frames;
  for (int i = 0; i < FrameCount; ++i) frames.push_back(Frame(i, camera));
  return frames;
}
