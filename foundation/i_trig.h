#pragma once
// Plane geometry toolbox shared by the geometry, astronomy and drawing code.
// Angles are radians; y grows upwards.
#include "types.h"

class QRect;

class Ttrig {
public:
    Ttrig();
    virtual ~Ttrig();

    double defEquality = 1e-6;   // the tolerance callers restore after changing `equality`
    double equality = 1e-6;      // tolerance of `equal` and the snapping tolerance of the geometry code
    // Foot point and segment parameter of the last seven-argument DistanceLessThan.
    double xc = 0, yc = 0, u = 0;

    bool clockwise() const { return fclockwise; }

    // ---- angles ----
    double arcTan(double opposite, double adjacent) const;
    void sinCos(double angle, double& sinA, double& cosA) const;
    double ArcSin(double X) const;
    double ArcCos(double X) const;
    double Tan(double angle) const;
    double in2pi(double value) const;
    double inPi(double value) const;
    double changeOfDirection(double x1, double y1, double x2, double y2, double x3, double y3) const;
    double AngleFromKnownSides(double a, double b, double c) const;
    double AngleBetweenLines(double x1, double y1, double x2, double y2, double x3, double y3) const;
    double AngleBetweenLines(double x1, double y1, double z1, double x2, double y2, double z2,
                             double x3, double y3, double z3) const;

    // ---- distances and segments ----
    double getdistance(double x, double y) const;
    double getdistance(double x1, double y1, double x2, double y2) const;
    double getdistance(double x1, double y1, double z1, double x2, double y2, double z2) const;
    double DistanceTo(double x, double y, double x1, double y1, double x2, double y2,
                      double& u, double& xc, double& yc) const;
    double DistanceTo(double x, double y, double x1, double y1, double x2, double y2) const;
    bool DistanceLessThan(double x, double y, double x1, double y1, double x2, double y2, double d);
    bool DistanceLessThan(double x1, double y1, double x2, double y2, double& d) const;
    void getCut(double x1, double y1, double x2, double y2, double u, double& x, double& y) const;
    bool rightOfLine(double x, double y, double x1, double y1, double x2, double y2) const;
    bool rightOfLine(double x, double y, double x1, double y1, double x2, double y2, bool& onTheLine) const;
    bool rightOrOnLine(double x, double y, double x1, double y1, double x2, double y2) const;

    // ---- boxes and triangles (boxes as min and max corner) ----
    bool inBox(double x, double y, double x1, double y1, double x2, double y2) const;
    bool BoxesIntersect(double x1, double y1, double x2, double y2,
                        double x3, double y3, double x4, double y4) const;
    bool BoxesOverlap(double x1, double y1, double x2, double y2,
                      double x3, double y3, double x4, double y4) const;
    bool ExtentsIntersect(double x1, double y1, double x2, double y2,
                          double x3, double y3, double x4, double y4) const;
    bool TriangleInBox(double tx1, double ty1, double tx2, double ty2, double tx3, double ty3,
                       double x1, double y1, double x2, double y2) const;
    // The rectangle in the platform's sense: right = left + width, bottom = top + height.
    bool TriangleInBox(int tx1, int ty1, int tx2, int ty2, int tx3, int ty3, const QRect& box) const;
    void triangleExtent(double x1, double y1, double x2, double y2, double x3, double y3,
                        double& left, double& bottom, double& right, double& top) const;
    bool InOrOnTriangle(double x, double y, double x1, double y1, double x2, double y2,
                        double x3, double y3) const;

    // ---- comparisons and small utilities ----
    bool equal(double a, double b) const { return std::fabs(a - b) <= equality; }
    bool equal(const xyrec& a, const xyrec& b) const { return equal(a.x, b.x) && equal(a.y, b.y); }
    bool greaterEqual(double a, double b) const;
    bool lesserEqual(double a, double b) const;
    bool greater(double a, double b) const;
    bool lesser(double a, double b) const;
    bool lessthan(double v, double v1, double v2) const { return v < v1 && v < v2; }
    bool lessthan(double v, double v1, double v2, double v3) const { return v < v1 && v < v2 && v < v3; }
    bool morethan(double v, double v1, double v2) const { return v > v1 && v > v2; }
    bool morethan(double v, double v1, double v2, double v3) const { return v > v1 && v > v2 && v > v3; }
    double greatest(double a, double b) const { return a > b ? a : b; }
    double greatest(double a, double b, double c) const { return greatest(greatest(a, b), c); }
    double greatest(double a, double b, double c, double d) const { return greatest(greatest(a, b), greatest(c, d)); }
    double least(double a, double b) const { return a < b ? a : b; }
    double least(double a, double b, double c) const { return least(least(a, b), c); }
    double least(double a, double b, double c, double d) const { return least(least(a, b), least(c, d)); }
    void order(double& min, double& max) const { if (max < min) swap(min, max); }
    void order(int& min, int& max) const { if (max < min) { int t = min; min = max; max = t; } }
    void swap(double& a, double& b) const { double t = a; a = b; b = t; }

private:
    bool fclockwise = false;
    double fxc = 0, fyc = 0, fvc = 0, farea = 0;
};
