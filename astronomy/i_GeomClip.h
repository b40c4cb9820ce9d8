#pragma once
// Clipping lines and polygons to boxes, loops, polygons and views, and cutting them; the shared `clipper`.
#include "types.h"
#include "i_util.h"

class Tbox;
class TlinesIntersect;
class Tview;

// Object types of the styles, as the clip operations take them.
constexpr int obTypePoint = 1;
constexpr int obTypeLine = 2;
constexpr int obTypePolygon = 6;

// Result codes of the clip and cut operations:
// 0 nothing to report, 1 the clip region lies inside the object, 2 the object lies outside,
// 3 cut (pieces in `results`), 4 the object lies wholly inside, 5 (cutPolygon) an open cutter inside.
class Tclipper {
public:
    Tclipper();
    virtual ~Tclipper();
    Tclipper(const Tclipper&) = delete;
    Tclipper& operator=(const Tclipper&) = delete;

    // Positions along the object xy where the cutter crosses it. (x1, y1, x2, y2) is the cutter's
    // box, (x3, y3, x4, y4) the object's; a box not given is computed.
    bool findCuts(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                  const TpolyXyValues& xy, const TpolyXyValues& cutter, TpolyDlist& u);
    bool findCuts(double x1, double y1, double x2, double y2,
                  const TpolyXyValues& xy, const TpolyXyValues& cutter, TpolyDlist& u);
    bool findCuts(const TpolyXyValues& xy, const TpolyXyValues& cutter, TpolyDlist& u);
    bool findCuts(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                  const Txyvalues& xy, const TpolyXyValues& cutter, Tdlist& u);
    bool findCuts(double x1, double y1, double x2, double y2,
                  const Txyvalues& xy, const TpolyXyValues& cutter, Tdlist& u);
    bool findCuts(const Txyvalues& xy, const TpolyXyValues& cutter, Tdlist& u);
    bool findCuts(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                  const TpolyXyValues& xy, const Txyvalues& cutter, TpolyDlist& u);
    bool findCuts(double x1, double y1, double x2, double y2,
                  const TpolyXyValues& xy, const Txyvalues& cutter, TpolyDlist& u);
    bool findCuts(const TpolyXyValues& xy, const Txyvalues& cutter, TpolyDlist& u);
    bool findCuts(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                  const Txyvalues& xy, const Txyvalues& cutter, Tdlist& u);
    bool findCuts(double x1, double y1, double x2, double y2,
                  const Txyvalues& xy, const Txyvalues& cutter, Tdlist& u);
    bool findCuts(const Txyvalues& xy, const Txyvalues& cutter, Tdlist& u);

    int clipToBox(double x1, double y1, double x2, double y2, const TpolyXyValues& xy, int obType);
    int clipToLoop(const Txyvalues& loop, const TpolyXyValues& xy, int obType);
    int clipToPolygon(const TpolyXyValues& poly, const TpolyXyValues& xy, int obType);
    int clip(const Tview& view, const TpolyXyValues& xy, double minx, double miny, double maxx, double maxy,
             int obType, int marginPx);
    int clip(const Tview& view, const TpolyXyValues& xy, int obType, int marginPx);
    int clip(const Tview& view, const TpolyXyValues& xy, int obType);
    int cutPolygon(const TpolyXyValues& poly, const Txyvalues& cutter);
    int cutLine(const Txyvalues& line, const Txyvalues& cutter);
    int cutLine(double x1, double y1, double x2, double y2, const Txyvalues& line, const Txyvalues& cutter);

    bool isOutside() const { return outside; }   // the boxes of the last findCuts did not meet

    TpolyPolyXYvalues results;   // the shapes of the last clip or cut

private:
    Tbox* bx = nullptr;              // owned
    bool outside = false;
    TlinesIntersect* li = nullptr;   // owned
    TpolyXyValues chains;

    int clipLoop(const Txyvalues& loop, const TpolyXyValues& xy, int obType);
};
