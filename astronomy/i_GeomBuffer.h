#pragma once
// Outlines at a distance around lines and polygons.
//
// `execute` offsets a line or polygon by a signed distance v: positive to the right of the
// direction of travel (bearings clockwise from +y, y up), negative to the left, with round joins
// on the outer side of each bend and the loops of the inner side cut away. `executeSimpleLine`
// draws a closed outline around a pixel line, with bevelled outer and trimmed inner corners.
// Both need the shared line service `lineMan`. A line of fewer than two distinct points, a point
// that is not a number, or a distance that is not finite gives no outline.
#include "types.h"

// One piece of the offset chain. A straight link runs from (x1, y1) to (x2, y2), with g1 its
// bearing and g2 its length. An arc link (curve 1: angles rising from g1 to g2, for left offsets;
// curve 2: falling, for right offsets) is centred on (x1, y1), its points |v| away in direction
// (sin a, cos a). A position along the chain is link index + fraction within the link.
struct Tlink {
    int flags = 0;   // 1 on the first link of an input line, 2 on the last link of the run
    int curve = 0;   // 0 straight, 1 or 2 arc
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double g1 = 0, g2 = 0;
};
using Tlinkarray = std::vector<Tlink>;

class TbufferLite {
public:
    TbufferLite();
    virtual ~TbufferLite();
    TbufferLite(const TbufferLite&) = delete;
    TbufferLite& operator=(const TbufferLite&) = delete;

    TpolyPoints resultsi;      // integer results
    TpolyXyValues results;     // results in doubles

    // Offset of one line into `results`.
    void execute(const Txyvalues& xy, double v, bool closed);
    // Offset of every part into `results`; a part is closed when its ends are equal.
    void execute(const TpolyXyValues& xy, double v);
    // The first form on pixel points, then `resultsi` := `results` rounded to whole pixels.
    void execute(const Tpoints& xy, double v, bool closed);
    // Closed outline around a pixel line in `resultsi`[0].
    void executeSimpleLine(const Tpoints& xy, double v);

private:
    double v = 0;      // offset distance of the present run
    Tdlist u;          // cut positions along the chain, ascending, no duplicates
    Tlinkarray q;      // the link chain of the present run
};
