/*
 * Ray-traces the tabletop scene, averaging four rays on a 2×2 grid within each pixel. Tracer holds
 * the placed fruit as distance fields. Its call operator returns the nearest surface and is the
 * scene passed to March, NormalAt and ShadowTowards. Trace compares the fruit hit with the table
 * plane and shades whichever is nearer, fading the table into the background with distance. When
 * the pear has a mirror share, it traces reflected rays, up to MirrorDepth bounces deep.
 */
#include "tools/data/tabletop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int MirrorDepth = 2;

// A fruit placed in the scene: its field in scene space, scaled and turned.
struct PlacedFruit {
  Placement placement;
  Turn back;
  Surface (*shape)(Vec3);

  // Undoes the placement: moves the fruit's origin to zero, divides out the scale, then turns by
  // the stored inverse turn.
  Vec3 OwnSpace(Vec3 p) const {
    return RotateY((p - placement.position) * (1 / placement.scale), back);
  }
  Surface operator()(Vec3 p) const {
    Surface s = shape(OwnSpace(p));
    // Distances measured in the fruit's own space shrink with the scale, so they are scaled back
    // to scene units for marching. At scale 2, an own-space distance of 0.1 is 0.2 in the scene.
    s.distance *= placement.scale;
    return s;
  }
};

class Tracer {
 public:
  explicit Tracer(const Tabletop& scene) : scene_(scene), look_(scene.look) {
    // The inverse turn is computed once here instead of at every sample point.
    if (scene.pear) fruit_.push_back({*scene.pear, Turn(-scene.pear->turn), Pear});
    if (scene.apple) fruit_.push_back({*scene.apple, Turn(-scene.apple->turn), Apple});
    // Computed after fruit_ is filled, because it reads the placements.
    bounds_ = EnclosingBounds();
  }

  Surface operator()(Vec3 p) const {
    // Starting at the largest double lets any fruit win. With no fruit, the result stays at
    // Material::None.
    Surface nearest{std::numeric_limits<double>::max(), Material::None};
    for (const PlacedFruit& f : fruit_) nearest = Closer(nearest, f(p));
    return nearest;
  }

  Vec3 Trace(const Ray& ray, int depth) const {
    const auto hit = fruit_.empty() ? std::nullopt : March(*this, ray, bounds_);
    const double table = TableDistance(ray);
    if (hit && hit->distance < table) return ShadeFruit(*hit, ray, depth);
    // The ray meets neither fruit nor table, so only the background is seen.
    if (table == std::numeric_limits<double>::max()) return look_.beyond(ray);
    const Vec3 point = ray.origin + ray.direction * table;
    // The table is mixed towards `beyond` as its distance goes from a quarter of fogDistance to
    // fogDistance.
    const double fog = SmoothStep(look_.fogDistance * 0.25, look_.fogDistance, table);
    return Mix(ShadeTable(point), look_.beyond(ray), fog);
  }

 private:
  Bounds EnclosingBounds() const {
    Vec3 centre{};
    for (const PlacedFruit& f : fruit_) centre = centre + f.placement.position;
    // The max with 1 avoids a division by zero when there is no fruit.
    centre = centre * (1.0 / std::max<std::size_t>(1, fruit_.size()));
    double radius = 0;
    for (const PlacedFruit& f : fruit_) {
      radius = std::max(radius, Length(f.placement.position - centre) + 1.3 * f.placement.scale);
    }
    return {centre, radius};
  }

  double TableDistance(const Ray& ray) const {
    // Only rays heading down can meet the table. A ray starting below the table gets a negative t
    // and misses it.
    if (ray.direction.y >= 0) return std::numeric_limits<double>::max();
    const double t = (scene_.tableHeight - ray.origin.y) / ray.direction.y;
    return t > 0 ? t : std::numeric_limits<double>::max();
  }

  Vec3 Albedo(const Hit& hit) const {
    switch (hit.material) {
      case Material::PearSkin:
        return Mix(look_.pearSkin, look_.pearSpeckle, PearSpeckles(OwnSpace(hit, Pear)));
      case Material::AppleSkin:
        return Mix(look_.appleSkin, look_.appleStreak, AppleStreaks(OwnSpace(hit, Apple)));
      case Material::Leaf:
        return look_.leaf;
      default:
        return look_.stalk;
    }
  }

  // Finds the fruit by its shape function, so a texture is sampled in the space of the fruit that
  // was hit. Without a match, the scene point is used.
  Vec3 OwnSpace(const Hit& hit, Surface (*shape)(Vec3)) const {
    for (const PlacedFruit& f : fruit_) {
      if (f.shape == shape) return f.OwnSpace(hit.point);
    }
    return hit.point;
  }

  Vec3 ShadeFruit(const Hit& hit, const Ray& ray, int depth) const {
    const Vec3 n = NormalAt(*this, hit.point);
    // The point is lifted a little along the normal, so shadow and reflection rays do not meet the
    // surface they start from.
    const Vec3 lifted = hit.point + n * 0.004;
    const double shadow = ShadowTowards(*this, lifted, look_.toLight, bounds_, 10);
    const double diffuse = std::max(0.0, Dot(n, look_.toLight)) * shadow;
    // The half vector between the light and the viewer, as -ray.direction points back towards the
    // camera.
    const Vec3 half = Normalize(look_.toLight - ray.direction);
    const double specular = std::pow(std::max(0.0, Dot(n, half)), 40) * shadow;
    Vec3 colour = Albedo(hit) * (look_.ambient + look_.lightColour * diffuse);
    if (hit.material == Material::PearSkin && look_.pearMirror > 0 && depth < MirrorDepth) {
      const Vec3 mirrored = Trace({lifted, Reflect(ray.direction, n)}, depth + 1);
      // The reflection is tinted by the pear's skin colour before it is mixed in by the mirror
      // share.
      colour = Mix(colour, mirrored * look_.pearSkin, look_.pearMirror);
    }
    return colour + look_.lightColour * (0.35 * specular);
  }

  Vec3 ShadeTable(Vec3 point) const {
    const double shadow =
        fruit_.empty() ? 1.0 : ShadowTowards(*this, point, look_.toLight, bounds_, 8);
    // The table's normal points straight up, so the diffuse term is just the light direction's y.
    const double diffuse = std::max(0.0, look_.toLight.y) * shadow;
    return look_.table(point) * (look_.ambient + look_.lightColour * diffuse);
  }

  const Tabletop& scene_;
  const TabletopLook& look_;
  std::vector<PlacedFruit> fruit_;
  Bounds bounds_{};
};
}  // namespace

std::vector<Vec3> RenderTabletop(const Tabletop& scene) {
  const Tracer tracer(scene);
  std::vector<Vec3> colours(Width * Height);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      Vec3 sum{};
      // The offsets 0.25 and 0.75 on each axis give four evenly spread samples, and the sum is
      // averaged by × 0.25.
      for (const double dy : {0.25, 0.75}) {
        for (const double dx : {0.25, 0.75})
          sum = sum + tracer.Trace(scene.camera.Through(x + dx, y + dy), 0);
      }
      colours[y * Width + x] = sum * 0.25;
    }
  }
  return colours;
}
