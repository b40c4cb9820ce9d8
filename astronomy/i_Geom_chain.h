#pragma once
// Helpers shared by the chain files of the line service (crossings, joining, stitching, editing).
#include "i_Geom.h"
#include <QString>
#include <algorithm>
#include <vector>

namespace geomchain {

// An engine trace goes to the log; it shows as a message only while the service's debug switch is
// set, so a drawing in the wallpaper or the screen saver never waits on a message window.
void trace(const TlineMan& man, const QString& text);

// The point at position u, u clamped to the line (an empty line gives (0, 0)).
xyrec pointAt(const Txyvalues& xy, double u);

// The box of one segment of a line (or of a part of a polygon).
struct SegBox {
    double x1, y1, x2, y2;   // smallest and largest corner
    int owner;               // the line or part it belongs to
    int index;               // segment index within it
};

// Adds the boxes of the segments first .. last - 1 of xy; segments with a coordinate that is not a
// finite number are left out, since they cannot cross anything.
void addSegBoxes(std::vector<SegBox>& boxes, const Txyvalues& xy, int owner);

// Calls visit(a, b) once for every two boxes that meet (touching counts), a before b in the sweep's
// order; stops and returns true as soon as visit returns true. Sorting by the left edge keeps the
// cost near n log n for lines whose segments are short against their extent, as map outlines are.
template <class F> bool boxPairs(std::vector<SegBox>& boxes, F&& visit)
{
    std::sort(boxes.begin(), boxes.end(), [](const SegBox& a, const SegBox& b) { return a.x1 < b.x1; });
    const size_t n = boxes.size();
    for (size_t s = 0; s < n; ++s) {
        const SegBox& a = boxes[s];
        for (size_t t = s + 1; t < n && boxes[t].x1 <= a.x2; ++t) {
            const SegBox& b = boxes[t];
            if (b.y1 <= a.y2 && b.y2 >= a.y1 && visit(a, b)) return true;
        }
    }
    return false;
}

// For two collinear segments that overlap, the overlap's ends as parameters along each segment
// (each pair ascending, within 0 .. 1).
void overlapEnds(const xyrec& p1, const xyrec& p2, const xyrec& p3, const xyrec& p4,
                 double& a0, double& a1, double& b0, double& b1);

} // namespace geomchain
