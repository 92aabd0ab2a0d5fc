#pragma once
// The show's pictures, each computed from nothing but code and fixed seeds.

#include <vector>

#include "tools/picture/encoder.h"

using picture_codec::Picture;

// data.000: a pear turning once about its axis, dim where the words of the montage go.
std::vector<Picture> PearTurnFrames();
// data.001: a phong-shaded pear inside a tumbling ring.
std::vector<Picture> PhongTurnFrames();
// data.003, in file order.
Picture PearAndApple();
Picture ChromePear();
Picture PearContours();
Picture StillLife();
