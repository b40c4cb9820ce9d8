#pragma once
// The line and polygon service of the 2-D geometry engine, shared through the global `lineMan`.
//
// Conventions every operation keeps:
// - A position on a polyline is u = i + f: vertex i plus the fraction f (0 <= f < 1) along the
//   segment to vertex i + 1; f = 0 is vertex i itself.
// - The signed area of a ring is the sum of (x[i+1] - x[i]) * (y[i+1] + y[i]) / 2 over consecutive
//   vertices: >= 0 is "clockwise" with y up. Outer rings are kept clockwise, holes counter-clockwise.
// - A ring is not closed implicitly: the closing edge counts only when the last vertex repeats the
//   first.
// - The service keeps the results of its last call in fields (xc, yc, vc, u1, u2, ...), so it is not
//   re-entrant: main thread only, one call at a time.
//
// Its operations are spread over the i_Geom_*.cpp files, one concern each; the helper classes it owns
// or calls have headers of their own (i_GeomIntersect.h, i_GeomClip.h, i_GeomCurve.h, i_GeomBuffer.h,
// i_GeomBox.h).
#include "types.h"
#include "i_util.h"

class QStringList;
class Thitrec;
class TpolyIntersect;
class Tsinuous;
class Tclipper;

class TlineMan {
public:
    TlineMan();
    virtual ~TlineMan();
    TlineMan(const TlineMan&) = delete;
    TlineMan& operator=(const TlineMan&) = delete;

    // Public fields.
    bool debug = false;                  // intersection routines trace what they do
    QStringList* debugList = nullptr;    // reserved for trace lines; never created here
    TpolyIntersect* polyIntersect = nullptr;   // owned
    Tsinuous* curve = nullptr;                 // owned
    bool assumeBounds = false;           // segment tests skip their box pre-test
    double u1 = 0, u2 = 0;               // parameters of the last segment test
    int crossstatus = 0;                 // status bits of the last linesCross without a status argument
    bool snaptocorners = false;          // point-on-line tests snap to vertices

    double xc() const { return fxc; }
    void setXc(double v) { fxc = v; }
    double yc() const { return fyc; }
    void setYc(double v) { fyc = v; }
    double vc() const { return fvc; }
    void setVc(double v) { fvc = v; }
    const Thitrec* hit() const { return fhit; }
    bool clockwise() const { return fclockwise; }

    // ==== core measures: crossing test, distance to a line, lengths, areas, bounds, points along ====


    // ==== distances and point-on-line tests ====


    // ==== points in loops and polygons ====


    // ==== chain crossings, self-cuts and overlap ====


    // ==== shared edges and joining ====


    // ==== stitching lines ====


    // ==== line editing ====


    // ==== transforms and resampling ====


    // ==== polygon structure ====


    // ==== slivers, axes and squaring ====


    // ==== text along a line ====


    // ==== end of operations ====

    // Read by the other classes of the engine.
    double farea = 0;          // signed area of the ring of the last in-or-on test
    bool fclockwise = false;   // orientation of the ring last measured by an area

private:
    double fxc = 0, fyc = 0;   // last foot, crossing or chosen point
    double fvc = 0;            // distance of the last point-on-line test, or segment of the last percentage point
    Thitrec* fhit = nullptr;   // owned

    // ==== private helpers, one block per concern (same order as above) ====


    // ==== end of private helpers ====
};

// The shared service and clipper. `lineMan` is made by its users (the clock window at start, the
// raster code on first use); the first TlineMan made also makes `clipper`. Both are freed by
// `finalizeGeometry`, the clipper first.
extern TlineMan* lineMan;
extern Tclipper* clipper;
void finalizeGeometry();
