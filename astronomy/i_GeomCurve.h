#pragma once
// A smooth curve through the vertices of a line, walked by arc length: one cubic Bezier segment
// per edge, with tangents that bisect the turn at each vertex. The parameter runs from 0 (first
// vertex) to 1 (last vertex) in proportion to the length along the curve.
#include "types.h"

class Tsinuous {
public:
    Tsinuous();
    virtual ~Tsinuous();
    Tsinuous(const Tsinuous&) = delete;
    Tsinuous& operator=(const Tsinuous&) = delete;

    // The control polygon: 3n - 2 points for n vertices. Vertex k sits at 3k, its outgoing
    // control point at 3k + 1, the next vertex's incoming control point at 3k + 2.
    Txyvalues a;
    // The curve parameter at each vertex: 0, ..., 1.
    Tdlist control;

    const Txyvalues& xy() const { return fxy; }
    // Stores the vertices; with two or more it rebuilds the curve, with fewer only the vertices
    // change (the getters below then answer from the vertices alone).
    void setXy(const Txyvalues& value);
    double totalLength() const { return total; }

    // The cubic Bezier point at parameter t = control.
    void GetBezier(double& x, double& y, double control, double x0, double y0, double x1, double y1,
                   double x2, double y2, double x3, double y3) const;
    // The point at curve parameter u (clamped into 0..1).
    void getXY(double& x, double& y, double u) const;
    // The direction at u in radians from +x, with y taken as growing downwards.
    double getDirection(double u) const;
    // The curve as a polyline of Trunc(total / maxstep) + 2 evenly spaced points.
    void GetXY(Txyvalues& curve, double maxstep) const;

private:
    Txyvalues fxy;
    double total = 0;
    bool isClosed = false;
    Tdlist lengths;   // length of each Bezier segment
};
