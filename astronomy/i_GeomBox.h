#pragma once
// Crossing tests against a box or the ellipse inscribed in it, and cutting loops and polygons by a chord.
#include "types.h"
#include "i_util.h"

class Tbox {
public:
    Tbox() = default;
    virtual ~Tbox() = default;
    Tbox(const Tbox&) = delete;
    Tbox& operator=(const Tbox&) = delete;

    bool lineintersects(double x1, double y1, double x2, double y2);
    bool lineintersects(const Txyvalues& xy);
    bool lineintersects(const Txyvalues& xy, Tdlist& u);
    bool lineintersects(const Txyvalues& xy, Tdlist& u, int ellipseSteps);
    bool PolygonIntersects(const TpolyXyValues& xy, bool isLine);

    double minx = 0, miny = 0, maxx = 0, maxy = 0;
    double snap = 0;              // inward tolerance of the quick test
    double minu = 0, maxu = 0;    // smallest and largest crossing along the last segment
    bool isOutside = false, minfound = false, maxfound = false;
};

// A closed loop cut in two along a line whose ends lie on it.
class TCutLoop {
public:
    TCutLoop() = default;
    virtual ~TCutLoop() = default;
    TCutLoop(const TCutLoop&) = delete;
    TCutLoop& operator=(const TCutLoop&) = delete;

    bool cut(const Txyvalues& loop, const Txyvalues& xy);
    const Txyvalues& left() const { return a; }
    const Txyvalues& right() const { return b; }

private:
    Txyvalues a, b;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double u1 = 0, u2 = 0;
    int v1 = 0, v2 = 0;
};

// The same for a polygon of several rings; a cut between two rings joins them.
class TCutPoly {
public:
    TCutPoly();
    virtual ~TCutPoly();
    TCutPoly(const TCutPoly&) = delete;
    TCutPoly& operator=(const TCutPoly&) = delete;

    bool cut(const TpolyXyValues& poly, const Txyvalues& xy);

    TpolyPolyXYvalues results;

private:
    TCutLoop* cl = nullptr;   // owned
};
