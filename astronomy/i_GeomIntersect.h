#pragma once
// Segment and chain intersection: TlinesIntersect tests two segments, TpolyIntersect two chains.
// Both measure through the shared `lineMan`, which must exist before they are used.
#include "types.h"
#include "i_util.h"

// Whether the shared line service (and the foundation helpers it sets up) exists; without it the
// engine's classes give their empty answer and say so in the log.
bool geometryReady(const char* who);

// Segment 1 runs from p1 = (x1, y1) to p2 = (x2, y2), segment 2 from p3 = (x3, y3) to p4 = (x4, y4).
class TlinesIntersect {
public:
    TlinesIntersect() = default;
    virtual ~TlinesIntersect() = default;
    TlinesIntersect(const TlinesIntersect&) = delete;
    TlinesIntersect& operator=(const TlinesIntersect&) = delete;

    // The end points; each setter keeps its segment's extent current and forgets its bearing.
    double x1() const { return fx1; }
    double y1() const { return fy1; }
    double x2() const { return fx2; }
    double y2() const { return fy2; }
    double x3() const { return fx3; }
    double y3() const { return fy3; }
    double x4() const { return fx4; }
    double y4() const { return fy4; }
    void setX1(double v);
    void setY1(double v);
    void setX2(double v);
    void setY2(double v);
    void setX3(double v);
    void setY3(double v);
    void setX4(double v);
    void setY4(double v);

    // Results of the last `intersects`.
    double x0() const { return fx0; }
    double y0() const { return fy0; }
    double U1() const { return ua; }
    double U2() const { return ub; }
    bool parallel() const { return fparallel; }
    bool congruent() const { return fcongruent; }
    bool endtoend() const { return fendtoend; }
    bool overlaps() const { return fOverLap; }
    bool inSameLine() const { return fInSameLine; }

    // Bearings from +y towards +x in radians, cached until the segment changes.
    double angle1();
    double angle2();

    bool intersects();
    void getOverlap(double& u1a, double& u1b, double& u2a, double& u2b) const;
    bool TeeJunction() const;
    double Distance();

    bool debug = false;                            // not read here
    bool end1 = false, end2 = false, end3 = false, end4 = false;   // free for callers
    double closestXa = 0, closestYa = 0, closestXb = 0, closestYb = 0;   // of the last Distance

private:
    double fx0 = 0, fy0 = 0;
    double fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0, fx3 = 0, fy3 = 0, fx4 = 0, fy4 = 0;
    double minx1 = 0, miny1 = 0, maxx1 = 0, maxy1 = 0;
    double minx2 = 0, miny2 = 0, maxx2 = 0, maxy2 = 0;
    double ua = 0, ub = 0;
    double u3 = 0, u4 = 0;
    double fangleA = -99, fAngleB = -99;   // -99: not computed yet
    bool fparallel = false;
    bool fcongruent = false, fendtoend = false, fOverLap = false, fInSameLine = false;
};

// The stretch of the first segment that a collinear segment overlaps.
struct linkrec {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

class TpolyIntersect {
public:
    TpolyIntersect();
    virtual ~TpolyIntersect();
    TpolyIntersect(const TpolyIntersect&) = delete;
    TpolyIntersect& operator=(const TpolyIntersect&) = delete;

    // Each returns whether `results` holds anything; the lists are cleared first.
    bool intersects(double x1, double y1, double x2, double y2, const Txyvalues& xy);
    bool intersects(double x1, double y1, double x2, double y2, const Txyvalues& xy, bool excludeends);
    bool intersects(double x1, double y1, double x2, double y2, const TpolyXyValues& xy);
    bool intersects(const Txyvalues& a, const TpolyXyValues& xy);
    bool intersects(const Txyvalues& a, const Txyvalues& b);
    bool intersects(int index, const Txyvalues& xy);

    void insertresults(Txyvalues& a, Txyvalues& b);
    void insertresults(Txyvalues& b);
    void getCut(const Txyvalues& b, int index, double& x, double& y) const;
    void breakLine(const Txyvalues& a, TpolyXyValues& xy);
    void spaghetti(TpolyXyValues& xy, bool breakAt);

    TlinesIntersect* li = nullptr;   // owned
    bool excludeends = false;
    std::vector<linkrec> overlaps;
    Tdlist cutB;          // crossing positions along the tested chain, ascending
    Txyzvalues results;   // x: position on the first chain, y: on the tested one, z: tested part

private:
    bool endsMode = false;   // the chain's first and last positions are not recorded

    void clearResults(bool withOverlaps);
    void record(double x, double y, double z, int lastPos);
    // Segment j of a chain (or a lone segment, j = 0) against xy, leaving out segment k of xy and its
    // neighbours when k >= 0; z is xy's part index.
    void segmentAgainstChain(double x1, double y1, double x2, double y2, const Txyvalues& xy, int j, int k,
                             int z);
};
