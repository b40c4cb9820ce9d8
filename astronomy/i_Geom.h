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

#include <QStringList>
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
    void shift(TpolyXyValues& xy, double dx, double dy);
    void stretch(TpolyXyValues& xy, double x0, double y0, double fx, double fy);
    // Scaling by fx and fy along axes turned by `rotation` degrees about (x0, y0).
    void stretch(TpolyXyValues& xy, double x0, double y0, double fx, double fy, double rotation);
    // Turns about (x0, y0), clockwise with y up.
    void rotate(TpolyXyValues& xy, double x0, double y0, double radians);
    // Cuts each fraction toward zero to a multiple of snap (> 0; otherwise nothing changes).
    void snapOrdinates(TpolyXyValues& xy, double snap);
    // Evenly spaced points along the line (corners cut), about maxgap apart.
    void resample(Txyvalues& xy, double maxgap);
    void resample(Tpoints& xy, double maxgap);
    // Inserts points into segments longer than maxgap, keeping every vertex.
    void resampleWithoutloss(Txyvalues& xy, double maxgap);
    // Merges segments shorter than minlength into their shorter neighbour; true when one merged.
    bool removeShortSegments(Txyvalues& xy, double minlength);


    // ==== polygon structure ====
    // Part 0 clockwise, the others counter-clockwise.
    void CheckClockwise(TpolyXyValues& xy);
    // The part of largest absolute area first, then oriented as CheckClockwise.
    void CheckClockwiseAndOrder(TpolyXyValues& xy);
    // Closes the rings, drops empty ones, orients and orders them by nesting.
    void CheckPolygon(TpolyXyValues& xy);
    // Each ring (closed in place) becomes a polygon with its direct children as holes; without
    // saveInnerIslands a ring with a parent and no children of its own is only a hole.
    void ParentPolys(TpolyXyValues& xy, TpolyPolyXYvalues& polys, bool saveInnerIslands);
    void ParentPolys(TpolyXyValues& xy, TpolyPolyXYvalues& polys);
    // A self-crossing ring split into simple loops; true when it had to be split.
    bool splitIntoLoops(const Txyvalues& xy, TpolyXyValues& pxy);
    // The region inside a ring, box, ellipse or polygon divided by the chains into faces.
    void MakeManifold(const Txyvalues& edge, const TpolyXyValues& chains, TpolyPolyXYvalues& results);
    void MakeManifold(double x1, double y1, double x2, double y2, const TpolyXyValues& chains,
                      TpolyPolyXYvalues& results);
    void MakeManifold(double centrex, double centreY, double xRadius, double yRadius, int ellipseSteps,
                      const TpolyXyValues& chains, TpolyPolyXYvalues& results);
    void MakeManifold(const TpolyXyValues& poly, const TpolyXyValues& chains, TpolyPolyXYvalues& results);


    // ==== slivers, axes and squaring ====
    // Bearings in radians from +y towards +x.
    bool isSliver(const Txyvalues& xy);
    double findPolyAxis(const Txyvalues& xy);
    double findLongPolyAxis(const Txyvalues& xy);
    void MakeSquare(TpolyXyValues& xy);


    // ==== text along a line ====
    // The outline of `value` (straight at a, or letter by letter along a curve through original)
    // is added to `path` in the canvas's drawing units, as the canvas would draw it. The class
    // keys name the Qt types without a header here.
    void GetTextPath(class QPainter* canvas, const QString& fontname, const Tpoints& a, int TextHeight,
                     int hJustify, int vJustify, double rotation, const QString& value, class Tview* view,
                     double maxgap, const Txyvalues& original, class QPainterPath& path);
    // The world extent of the text placed at xy's first point, TextHeight in world units.
    void GetTextBounds(const QString& fontname, double TextHeight, int hJustify, int vJustify,
                       double rotation, const QString& value, double maxgap, const Txyvalues& xy,
                       double& x1, double& y1, double& x2, double& y2);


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
