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
