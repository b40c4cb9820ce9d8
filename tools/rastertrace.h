#pragma once
// Outlines of the regions of a raster. Each cell holds a region number (0 .. regions - 1) or -1
// for none; cell (x, y) spans the lattice square (x, y) .. (x + 1, y + 1), y growing downward.
// Each region becomes a set of closed rings of lattice points (outer rings and holes alike;
// filled with the even-odd rule they give the region back). A boundary between two regions is
// simplified once, the same way for both, so that neighbours still meet without gaps.
#include <vector>

#include "types.h"

namespace databuilder {

// rings[region] = the rings of that region, each without a repeated first point.
std::vector<TpolyXyValues> traceRegions(const std::vector<int>& cells, int cols, int rows, int regions,
                                        double tolerance);

}  // namespace databuilder
