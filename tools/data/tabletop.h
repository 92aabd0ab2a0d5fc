#pragma once
// Fruit on an endless table top under one light: the still lifes of data.003, rendered in
// colour with four samples a pixel.

#include <functional>
#include <optional>
#include <vector>

#include "tools/data/ray_march.h"

struct Placement {
  Vec3 position;  // of the fruit's own origin
  double turn;    // about the vertical axis, radians
  double scale;
};

struct TabletopLook {
  Vec3 pearSkin, pearSpeckle, appleSkin, appleStreak, stalk, leaf;
  double pearMirror = 0;                       // share of the pear's colour that is reflection
  std::function<Vec3(Vec3 point)> table;       // colour of the table top at a point on it
  std::function<Vec3(const Ray& ray)> beyond;  // what a ray that meets nothing sees
  double fogDistance;                          // the table fades into `beyond` towards it
  Vec3 toLight, lightColour, ambient;
};

struct Tabletop {
  std::optional<Placement> pear, apple;
  double tableHeight;
  Camera camera;
  TabletopLook look;
};

// 64000 colours in row order, linear, about 0..1.
std::vector<Vec3> RenderTabletop(const Tabletop& scene);
