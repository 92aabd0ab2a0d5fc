#pragma once
// Distance fields of the show's objects: the pear, the apple and the ring, each standing
// upright about the y axis of its own space, centred near the origin, about 2 units tall.

#include "tools/data/vec3.h"

enum class Material { None, PearSkin, Stalk, Leaf, AppleSkin, Ring, Floor };

struct Surface {
  double distance;
  Material material;
};

inline Surface Closer(Surface a, Surface b) {
  return a.distance <= b.distance ? a : b;
}

// Union of two distances with a rounded seam of width k.
double SmoothUnion(double a, double b, double k);

// Pear body from y = -0.97 to 0.78, the stalk and a leaf above it.
Surface Pear(Vec3 p);
// Apple body from about y = -0.72 to 0.72, dimpled at both poles, with a stalk.
Surface Apple(Vec3 p);
// Ring about the y axis.
double Torus(Vec3 p, double majorRadius, double minorRadius);

// Skin patterns over object-space points: 0 plain skin, 1 fully marked.
double PearSpeckles(Vec3 p);
double AppleStreaks(Vec3 p);
