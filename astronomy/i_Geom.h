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
    // Whether segment p1-p2 crosses or overlaps p3-p4; sets u1, u2, xc, yc and the status bits
    // (1 parallel apart, 2 collinear, 4/8 p3/p4 inside segment 1, 16/32 p1/p2 inside segment 2,
    // 64/128 crossing strictly inside segment 1/2, 256..2048 a shared end point, which is no crossing).
    bool linesCross(const xyrec& p1, const xyrec& p2, const xyrec& p3, const xyrec& p4);
    bool linesCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
    bool linesCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                    int& status);
    // Distance to the infinite line through (x1, y1) and (x2, y2); u is the foot's parameter, (xc, yc)
    // the foot. Two equal line points give u = 0 and the foot (x1, y1).
    double DistanceToInfiniteLine(double x, double y, double x1, double y1, double x2, double y2,
                                  double& u, double& xc, double& yc, bool& rightofline);
    double DistanceToInfiniteLine(double x, double y, double x1, double y1, double x2, double y2,
                                  double& u, double& xc, double& yc);
    double DistanceToInfiniteLine(double x, double y, double z, double x1, double y1, double z1,
                                  double x2, double y2, double z2, double& u, double& xc, double& yc,
                                  double& zc);
    double linelength(const Txyvalues& xy);
    // Length along the line between two positions (in either order), clamped to the line.
    double linelength(const Txyvalues& xy, double startU, double endU);
    double linelength(const TpolyXyValues& xy);
    double linelength(const Tpoints& xy);
    // Signed areas (>= 0 clockwise with y up); each sets fclockwise.
    double area(const Tpoints& xy);
    double area(const Txyvalues& xy);
    double area(const TpolyXyValues& xy);
    double area(const Txyvalues& xy, double lastx, double lasty);
    // Smallest (x1, y1) and largest (x2, y2) corner; outputs untouched when there is no vertex.
    void bounds(double& x1, double& y1, double& x2, double& y2, const Txyvalues& xy);
    void bounds(double& x1, double& y1, double& x2, double& y2, const TpolyXyValues& xy);
    void bounds(int& x1, int& y1, int& x2, int& y2, const Tpoints& xy);
    // The point at percent of the line's length (below 0 and above 100 extrapolated along the first
    // and last segment) and the unit direction of its segment; sets vc (segment) and u1 (fraction).
    // At a target of 0 the first vertex, with dx, dy, vc and u1 left as they were. An empty line
    // leaves every output as it was.
    void LinePercentPoint(double& x, double& y, double& dx, double& dy, const Txyvalues& xy, double percent);
    void LinePercentPoint(double& x, double& y, const Txyvalues& xy, double percent);
    void LinePercentPoint(double& u, const Txyvalues& xy, double percent);
    void LinePercentPoint(int& x, int& y, double& dx, double& dy, const Tpoints& xy, double percent);
    void LinePercentPoint(int& x, int& y, const Tpoints& xy, double percent);
    void LineMidPoint(double& x, double& y, const Txyvalues& xy);
    void LineMidPoint(int& x, int& y, const Tpoints& xy);
    // The point distance pixels from the start or the end, never beyond the middle.
    void lineFromEnd(int& x, int& y, double& dx, double& dy, const Tpoints& xy, double distance, bool fromStart);
    // The point at position u (clamped to the line; an empty line leaves x, y as they were).
    void getCut(const Txyvalues& xy, double u, double& x, double& y);
    bool equal(const xyrec& a, const xyrec& b) const;
    bool closed(const Txyvalues& xy) const;
    // Signed area of the loop over the distance (x1, y1)-(x2, y2), or over its bounds' diagonal.
    double psuedoWidth(double x1, double y1, double x2, double y2, const Txyvalues& loop);
    double psuedoWidth(const Txyvalues& loop);
    // Centroid of a ring (returns its unsigned area) or of a polygon whose parts after the first are
    // holes (returns the outer area less the holes').
    double Centroid(const Txyvalues& xy, double& x, double& y);
    double Centroid(const TpolyXyValues& xy, double& x, double& y);


    // ==== distances and point-on-line tests ====
    // Point to segment: u clamped to [0, 1], (xc, yc) the nearest point.
    double DistanceTo(double x, double y, double x1, double y1, double x2, double y2,
                      double& u, double& xc, double& yc);
    // Point to line (u the nearest position) or to the nearest part of a polygon; 2147483647 when
    // there is no segment.
    double DistanceTo(double x, double y, const Txyvalues& xy, double& u, double& xc, double& yc);
    double DistanceTo(double x, double y, const Txyvalues& xy);
    double DistanceTo(double x, double y, const TpolyXyValues& xy, int& loopIndex, double& u, double& xc, double& yc);
    double DistanceTo(double x, double y, const TpolyXyValues& xy);
    // True when some segment lies nearer than d; d, u, xc, yc then describe the nearest one.
    bool DistanceLessThan(double x, double y, const Txyvalues& xy, double& u, double& xc, double& yc, double& d);
    bool DistanceLessThan(double x, double y, const TpolyXyValues& xy, int& loop, double& u, double& xc,
                          double& yc, double& d);
    bool DistanceLessThan(double x, double y, const Txyvalues& xy, double d);
    bool DistanceLessThan(double x, double y, const TpolyXyValues& xy, double d);
    // Between two lines or polygons, measured at the vertices of each against the other.
    bool DistanceLessThan(const Txyvalues& a, const Txyvalues& b, double& ua, double& xa, double& ya,
                          double& ub, double& xb, double& yb, double& d);
    double DistanceTo(const Txyvalues& a, const Txyvalues& b, double& ua, double& xa, double& ya,
                      double& ub, double& xb, double& yb);
    bool DistanceLessThan(const TpolyXyValues& a, const TpolyXyValues& b, int& loopa, double& ua, double& xa,
                          double& ya, int& loopb, double& ub, double& xb, double& yb, double& d);
    double DistanceTo(const TpolyXyValues& a, const TpolyXyValues& b, int& loopa, double& ua, double& xa,
                      double& ya, int& loopb, double& ub, double& xb, double& yb);
    bool DistanceLessThan(const Txyvalues& a, const Txyvalues& b, double d);
    bool DistanceLessThan(const Txyvalues& a, const TpolyXyValues& b, double d);
    // Whether the point lies within snap (or equality) of a segment or a line; the nearest point in
    // xc, yc and its distance in vc. snaptocorners snaps to vertices.
    bool PointOnLine(double x, double y, double x1, double y1, double x2, double y2, double snap, double& u);
    bool PointOnLine(double x, double y, double x1, double y1, double x2, double y2, double& u);
    bool PointOnLine(double x, double y, double snap, const Txyvalues& xy, int& vertex, double& u, bool findfirst);
    bool PointOnLine(double x, double y, double snap, const Txyvalues& xy, int& vertex, double& u);
    bool PointOnLine(double x, double y, const Txyvalues& xy, int& vertex, double& u);
    // Every hit as (vertex, parameter, distance); closest the index of the nearest record.
    bool PointOnLine(double x, double y, double snap, const Txyvalues& xy, Txyzvalues& vud, int& closest);
    // The nearest vertex within snap (-1 when none); snap becomes its distance.
    bool PointOnVertex(double x, double y, double& snap, const Txyvalues& xy, int& vertex);


    // ==== points in loops and polygons ====
    // On the line within snap or inside the closed ring; fills hit, farea and fclockwise.
    bool inOrOnLoop(double x, double y, double snap, const Txyvalues& xy);
    // Strictly inside the ring (a point on it is outside).
    bool inLoop(double x, double y, const Txyvalues& xy);
    bool inLoop(int x, int y, const Tpoints& xy);
    // The smallest clockwise ring holding the point; -1 when none.
    int inWhichLoop(double x, double y, const TpolyXyValues& xy);
    int inOrOnWhichLoop(double x, double y, double snap, const TpolyXyValues& xy);
    int closestToWhichLoop(double x, double y, const TpolyXyValues& xy);
    bool inLoops(double x, double y, const TpolyXyValues& xy);
    bool inPolygon(double x, double y, const TpolyXyValues& xy);
    // Index of the first polygon holding the point; -1 when none.
    int inPolygon(double x, double y, const TpolyPolyXYvalues& xy);
    bool inOrOnPolygon(double x, double y, double snap, const TpolyXyValues& xy);
    // A point surely inside the ring or polygon, for labels and fills.
    bool seedPoint(double& x, double& y, const Txyvalues& xy);
    bool seedPoint(double& x, double& y, const TpolyXyValues& xy);
    bool seedPointForY(double& x, double y, double x1, double x2, const TpolyXyValues& xy);


    // ==== chain crossings, self-cuts and overlap ====
    // A segment against the segments of xy (all, or first .. last - 1); at the first crossing
    // (xc, yc) is the crossing point on the segment.
    bool linescross(double x1, double y1, double x2, double y2, const Txyvalues& xy);
    bool linescross(double x1, double y1, double x2, double y2, const Txyvalues& xy, int first, int last);
    // Every segment is tried; (xc, yc) is the crossing nearest to (x1, y1).
    bool linescross(double x1, double y1, double x2, double y2, const Txyvalues& xy, int first, int last,
                    bool wantClosest);
    bool linescross(const Txyvalues& a, const Txyvalues& b);
    // All crossings: positions along a in ca, along b in cb, ascending.
    bool linescross(const Txyvalues& a, const Txyvalues& b, Tdlist& ca, Tdlist& cb);
    bool selfCuts(const Txyvalues& xy);
    // Whether the chord from vertex1 to vertex2 cuts the rest of the line.
    bool selfCuts(const Txyvalues& xy, int vertex1, int vertex2);
    bool selfCuts(const TpolyXyValues& xy, int loop, int vertex1, int vertex2);
    bool selfCuts(const TpolyXyValues& xy);
    // All positions where the line cuts itself.
    bool selfcuts(const Txyvalues& xy, Tdlist& u);
    // Positions where different parts cross, per part. Clears assumeBounds on the way out.
    bool selfcuts(const TpolyXyValues& xy, TpolyDlist& u);
    // Inserts a vertex at every position of u; the positions in u are rescaled as it goes.
    void applySelfCuts(Txyvalues& xy, Tdlist& u);
    // Line a against loop b: 0 apart, 1 a inside b, 2 a crosses b, 3 b inside a.
    int Overlap(const Txyvalues& a, const Txyvalues& b);
    int Overlap(const Txyvalues& a, const TpolyXyValues& b);
    int Overlap(const TpolyXyValues& a, const TpolyXyValues& b);
    // Same points; rings match from any starting vertex, in the same direction.
    bool identical(const Txyvalues& a, const Txyvalues& b);
    bool identical(const TpolyXyValues& a, const TpolyXyValues& b);


    // ==== shared edges and joining ====
    // Segments that run back over another; both indexes go into links and their ends are made
    // exactly equal.
    bool SelfAdjacent(Txyvalues& xy, TiList& links);
    bool SelfAdjacent(TpolyXyValues& xy, TpolyIlist& links);
    bool Adjacent(const Txyvalues& a, const Txyvalues& b);
    bool Adjacent(const Txyvalues& a, const Txyvalues& b, TiList& linksA, TiList& linksB, bool checkBounds);
    // Links as (part, segment) pairs.
    bool Adjacent(const TpolyXyValues& a, const TpolyXyValues& b, Tpoints& linksA, Tpoints& linksB,
                  bool checkBounds);
    bool Adjacent(const TpolyXyValues& a, const TpolyXyValues& b);
    // Merges b into a across their shared edges.
    bool Join(Txyvalues& a, const Txyvalues& b, bool checkbounds);
    bool Join(TpolyXyValues& a, const TpolyXyValues& b, bool checkbounds, bool allowseparated);
    // Cuts a at the listed segments and stitches the pieces into xy.
    void SelfJoin(const Txyvalues& a, TpolyXyValues& xy, const TiList& list);
    bool SelfJoin(const Txyvalues& a, TpolyXyValues& xy);
    bool SelfJoin(const TpolyXyValues& a, TpolyXyValues& xy);


    // ==== stitching lines ====
    // Joins lines end to end where exactly one other end meets (within snap, default `equality`)
    // and closes lines whose ends meet. Leaves util->allowduplicates false.
    void StitchLines(TpolyXyValues& lines);
    void StitchLines(TpolyXyValues& lines, double snap);
    // Only ends at least snap away from the box's four edge lines are joined.
    void StitchLines(TpolyXyValues& lines, double minx, double miny, double maxx, double maxy, double snap);
    // Only ends within snap of the edge are joined.
    void StitchLinesOnXedge(TpolyXyValues& lines, double x, double snap);
    void StitchLinesOnYedge(TpolyXyValues& lines, double y, double snap);


    // ==== line editing ====
    void closeLoop(Txyvalues& xy);
    void shorten(Txyvalues& xy, int shortenby);
    void shorten(Txyvalues& xy, int vertex, double u);
    void truncate(Txyvalues& xy, double u);
    void truncate(Txyvalues& xy, int vertex, double u);
    // Keeps the stretch between two positions.
    void truncate(Txyvalues& xy, int vertex1, double u1, int vertex2, double u2);
    void splitChain(Txyvalues& a, Txyvalues& b, int vertex);
    bool splitChain(Txyvalues& a, Txyvalues& b, int vertex, double u);
    // Splits a copy of a at every position of the ascending list u; u is rescaled as it goes.
    bool splitchain(const Txyvalues& a, TpolyXyValues& b, Tdlist& u);
    // a := b (reversed when asked) followed by a. Leaves util->allowduplicates false.
    void prePend(Txyvalues& a, const Txyvalues& b, bool reverse);
    bool extract(Txyvalues& xy, const Txyvalues& source, int vertex1, double u1, int vertex2, double u2);
    bool extract(Txyvalues& xy, const Txyvalues& source, double u1, double u2);
    void eliminateDuplicates(Txyvalues& xy);
    void eliminateSpikes(Txyvalues& xy);
    // Removes vertices whose angle is smaller than minangle (radians).
    void eliminateSpikes(Txyvalues& xy, double minangle);
    // Whether the line turns by more than a right angle somewhere.
    bool acute(const Txyvalues& xy);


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
// The shared service, made here by its first user that finds none.
TlineMan& ensureLineMan();
