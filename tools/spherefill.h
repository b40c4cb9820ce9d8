#pragma once
// Which cells of a longitude/latitude grid lie inside a set of rings on the sphere (even-odd),
// found by counting the ring crossings down each column from the north pole. Rings may cross
// the date line and may go round the south pole (as Antarctica's does); the north pole must lie
// outside them.
#include <vector>

#include "types.h"

namespace databuilder {

// rings: points (longitude -180..180, latitude) in degrees, closed or not. Cell (x, y) spans
// longitudes -180 + x * 360 / cols onward and latitudes 90 - y * 180 / rows downward; the
// result holds 1 for a cell whose centre is inside.
std::vector<char> coverSphere(const std::vector<Txyvalues>& rings, int cols, int rows);

// Shapes that do not overlap (countries), each with its rings: every cell gets the index of the
// shape that holds its centre, or -1. A shape smaller than a cell still claims the cells its
// points lie in, when no other shape holds them.
std::vector<int> labelSphere(const std::vector<std::vector<Txyvalues>>& shapes, int cols, int rows);

}  // namespace databuilder
