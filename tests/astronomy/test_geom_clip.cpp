// Clipping and cutting on small figures with known answers, and the invariants that tie them
// together: clipping twice equals clipping once, and the pieces of a cut add up to the whole.
#include "test_geom_clip.h"
#include "i_GeomBox.h"
#include "i_GeomIntersect.h"
#include "i_view.h"

namespace {

class ClipTest : public GeomClipTest {
protected:
    Tclipper cl;
};

const Txyvalues kSquare = boxRing(0, 0, 4, 4);
const Txyvalues kEll = pts({{0, 0}, {0, 4}, {2, 4}, {2, 2}, {4, 2}, {4, 0}, {0, 0}});
const Txyvalues kU = pts({{0, 0}, {0, 3}, {1, 3}, {1, 1}, {2, 1}, {2, 3}, {3, 3}, {3, 0}, {0, 0}});
const Txyvalues kHole = pts({{1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}});   // counter-clockwise

} // namespace

TEST_F(ClipTest, FindCutsGivesSortedPositionsPerPart)
{
    Tdlist u = {42};
    EXPECT_TRUE(cl.findCuts(pts({{-1, 2}, {5, 2}, {5, 3}, {2, 3}, {2, 9}}), kSquare, u));
    ASSERT_EQ(u.size(), 4u);
    const double want[] = {1.0 / 6, 5.0 / 6, 2 + 1.0 / 3, 3 + 1.0 / 6};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(u[i], want[i], 1e-12);
    EXPECT_FALSE(cl.isOutside());

    // No cut leaves a single line's list as it was; boxes apart say so.
    u = {42};
    EXPECT_FALSE(cl.findCuts(pts({{1, 1}, {3, 3}}), kSquare, u));
    EXPECT_EQ(u, Tdlist{42});
    EXPECT_FALSE(cl.isOutside());
    EXPECT_FALSE(cl.findCuts(pts({{10, 10}, {13, 13}}), kSquare, u));
    EXPECT_TRUE(cl.isOutside());

    // A stretch along the cutter is no cut; its ends touching the cutter's corners are.
    EXPECT_TRUE(cl.findCuts(pts({{0, -1}, {0, 5}}), kSquare, u));
    EXPECT_EQ(u, (Tdlist{1.0 / 6, 5.0 / 6}));

    TpolyDlist parts;
    const TpolyXyValues object = {pts({{-1, 1}, {1, 1}}), pts({{9, 9}, {9, 8}}), pts({{2, 2}, {2, 6}})};
    EXPECT_TRUE(cl.findCuts(object, kSquare, parts));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], Tdlist{0.5});
    EXPECT_TRUE(parts[1].empty());
    EXPECT_EQ(parts[2], Tdlist{0.5});

    // Supplied boxes are believed.
    EXPECT_FALSE(cl.findCuts(10, 10, 11, 11, pts({{-1, 1}, {1, 1}}), kSquare, u));
    EXPECT_TRUE(cl.isOutside());
}

TEST_F(ClipTest, LinesAgainstALoop)
{
    struct Case {
        const char* what;
        Txyvalues loop;
        TpolyXyValues line;
        int code;
        std::vector<Txyvalues> pieces;
    };
    const Case cases[] = {
        {"in once", kSquare, {pts({{-2, 1}, {2, 1}})}, 3, {pts({{0, 1}, {2, 1}})}},
        {"across", kSquare, {pts({{-2, 1}, {6, 1}})}, 3, {pts({{0, 1}, {4, 1}})}},
        {"through a notch", kEll, {pts({{1, 3}, {5, 3}, {5, 1}, {3, 1}})}, 3,
         {pts({{1, 3}, {2, 3}}), pts({{4, 1}, {3, 1}})}},
        {"inside", kSquare, {pts({{1, 1}, {3, 3}})}, 4, {}},
        {"outside in the notch", kEll, {pts({{3, 3}, {3.5, 3.5}})}, 2, {}},
        {"far away", kSquare, {pts({{10, 10}, {13, 13}})}, 2, {}},
        // A second part is clipped as well, not dropped.
        {"two parts", kSquare, {pts({{-2, 1}, {2, 1}}), pts({{1, 3}, {3, 3}}), pts({{-3, -3}, {-1, -2}})}, 3,
         {pts({{0, 1}, {2, 1}}), pts({{1, 3}, {3, 3}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cl.clipToLoop(c.loop, c.line, obTypeLine), c.code);
        ASSERT_EQ(cl.results.size(), c.pieces.size());
        const TpolyPolyXYvalues once = cl.results;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            ASSERT_EQ(cl.results[i].size(), 1u);
            ASSERT_EQ(cl.results[i][0].size(), c.pieces[i].size());
            for (size_t k = 0; k < c.pieces[i].size(); ++k) {
                EXPECT_NEAR(cl.results[i][0][k].x, c.pieces[i][k].x, 1e-9);
                EXPECT_NEAR(cl.results[i][0][k].y, c.pieces[i][k].y, 1e-9);
            }
        }
        // Clipping a piece again keeps it whole.
        for (const TpolyXyValues& piece : once) {
            const int code = cl.clipToLoop(c.loop, piece, obTypeLine);
            ASSERT_TRUE(code == 3 || code == 4) << code;
            if (code == 3) {
                ASSERT_EQ(cl.results.size(), 1u);
                EXPECT_NEAR(lineMan->linelength(cl.results[0][0]), lineMan->linelength(piece[0]), 1e-9);
            }
        }
    }
}

TEST_F(ClipTest, PointsAndUnknownTypes)
{
    EXPECT_EQ(cl.clipToBox(0, 0, 4, 4, {pts({{1, 1}, {9, 9}})}, obTypePoint), 4);
    EXPECT_EQ(cl.clipToBox(0, 0, 4, 4, {pts({{5, 1}, {1, 1}})}, obTypePoint), 2);
    EXPECT_EQ(cl.clipToBox(0, 0, 4, 4, {pts({{1, 1}, {9, 9}})}, 20), 0);
    EXPECT_EQ(cl.clipToPolygon({kSquare, kHole}, {pts({{2, 2}, {9, 9}})}, obTypePoint), 2);
    EXPECT_EQ(cl.clipToPolygon({kSquare, kHole}, {pts({{0.5, 2}, {9, 9}})}, obTypePoint), 4);
    EXPECT_EQ(cl.clipToPolygon({kSquare, kHole}, {pts({{0.5, 2}, {9, 9}})}, 20), 0);
    for (int type : {obTypePoint, obTypeLine, obTypePolygon}) {
        EXPECT_EQ(cl.clipToBox(0, 0, 4, 4, {}, type), 2);
        EXPECT_EQ(cl.clipToBox(0, 0, 4, 4, {{}}, type), 2);
        EXPECT_EQ(cl.clipToLoop({}, {kSquare}, type), 2);
        EXPECT_EQ(cl.clipToPolygon({}, {kSquare}, type), 2);
    }
}

TEST_F(ClipTest, PolygonsAgainstABox)
{
    struct Case {
        const char* what;
        TpolyXyValues poly;
        double x1, y1, x2, y2;
        int code;
        size_t shapes;
        double area;
    };
    const Case cases[] = {
        {"corner overlap", {kSquare}, 2, 2, 6, 6, 3, 1, 4},
        {"box across the L's arms", {kEll}, 1, 1, 3, 3, 3, 1, 3},
        {"box across the U's arms", {kU}, -1, 2, 4, 4, 3, 2, 2},
        {"inside the box", {kSquare}, -1, -1, 5, 5, 4, 0, 0},
        {"the box itself", {kSquare}, 0, 0, 4, 4, 3, 1, 16},
        {"box inside", {kSquare}, 1, 1, 2, 2, 1, 1, 1},
        {"box inside, holes inside it kept", {kSquare, pts({{1.2, 1.2}, {1.4, 1.2}, {1.4, 1.4}, {1.2, 1.4}, {1.2, 1.2}})},
         1, 1, 2, 2, 1, 1, 1 - 0.04},
        // A box lying in a hole is outside the polygon.
        {"box in a hole", {kSquare, kHole}, 1.5, 1.5, 2.5, 2.5, 2, 0, 0},
        {"box across a hole", {kSquare, kHole}, 0, 0, 2, 2, 3, 1, 3},
        // A level edge at the middle height once put the face's seed point on its ring.
        {"notched square", {pts({{0, 0}, {0, 4}, {4, 4}, {4, 0}, {3, 0}, {3, 2}, {1, 2}, {1, 0}, {0, 0}})}, 0.5, -1, 5, 5,
         3, 1, 10},
        {"wholly inside, level edge at the middle", {pts({{16, 14}, {20, 11}, {16, 11}, {13, 8}, {16, 14}})}, 13, 6, 26,
         15, 3, 1, 10.5},
        {"corner at the middle height", {pts({{7, 28}, {14, 28}, {11, 24}, {16, 20}, {11, 12}, {7, 28}})}, 11, 20, 15, 32,
         3, 2, 15.6},
        // An edge through the box's corner: the cut point falls a rounding error outside it.
        {"edge through a corner", {pts({{10, 10}, {18, 23}, {19, 19}, {20, 14}, {16, 16}, {10, 10}})}, 15, 15, 25, 31, 3,
         1, 22.7875},
        // The result touches the box edge at a vertex.
        {"pinched on the edge", {pts({{10, 9}, {8, 8}, {6, 8}, {8, 11}, {7, 14}, {10, 9}})}, 7, 6, 8, 14, 3, 2, 35.0 / 12},
        // Cut points on the box edges a rounding error off the corners of the pieces cut there.
        {"cut end off the loop",
         {pts({{18, 4}, {17, 2}, {5, 9}, {10, 17}, {12, 13}, {16, 13}, {17, 11}, {16, 10}, {19, 12}, {18, 4}})}, 2, 0, 17,
         15, 3, 1, 1087.0 / 12},
        // Holes that touch their ring, at its corner (where both rings start) and on its edge.
        {"hole touching a corner", {kSquare, pts({{0, 0}, {2, 1}, {1, 2}, {0, 0}})}, -1, -1, 1, 1, 3, 1, 0.5},
        {"hole touching an edge", {kSquare, pts({{0, 2}, {2, 1}, {3, 2}, {2, 3}, {0, 2}})}, -1, 0, 1, 4, 3, 1, 3.5},
        {"cut end off a vertex",
         {pts({{8, 5}, {14, 8}, {19, 8}, {20, 4}, {25, 4}, {25, 9}, {20, 6}, {19, 11}, {14, 14}, {8, 8}, {8, 5}})}, 17, 3,
         24, 12, 3, 1, 337.0 / 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(cl.clipToBox(c.x1, c.y1, c.x2, c.y2, c.poly, obTypePolygon), c.code);
        EXPECT_EQ(cl.results.size(), c.shapes);
        EXPECT_NEAR(totalArea(cl.results), c.area, 1e-9);
        if (c.code != 3) continue;
        const TpolyPolyXYvalues once = cl.results;
        EXPECT_NEAR(areaClippedAgain(cl, c.x1, c.y1, c.x2, c.y2, once), c.area, 1e-9);
    }
}

TEST_F(ClipTest, ObjectsApartAreOutsideWithoutCutting)
{
    cl.results = {{kSquare}};
    EXPECT_EQ(cl.clipToBox(5, 5, 6, 6, {kSquare}, obTypePolygon), 2);
    EXPECT_EQ(cl.clipToBox(4, 0, 6, 4, {kSquare}, obTypePolygon), 2);   // touching is no overlap
    EXPECT_EQ(cl.clipToLoop(boxRing(5, 5, 6, 6), {kSquare}, obTypeLine), 2);
    EXPECT_EQ(cl.results.size(), 1u);   // left as the last clip that cut wrote it
}

TEST_F(ClipTest, LinesAndPolygonsAgainstAPolygon)
{
    const TpolyXyValues holed = {kSquare, kHole};
    EXPECT_EQ(cl.clipToPolygon(holed, {pts({{-1, 2}, {5, 2}})}, obTypeLine), 3);
    ASSERT_EQ(cl.results.size(), 2u);
    EXPECT_NEAR(lineMan->linelength(cl.results[0][0]) + lineMan->linelength(cl.results[1][0]), 2, 1e-9);
    EXPECT_EQ(cl.clipToPolygon(holed, {pts({{0.5, 0.5}, {3.5, 0.5}})}, obTypeLine), 4);
    EXPECT_EQ(cl.clipToPolygon(holed, {pts({{1.5, 1.5}, {2.5, 2.5}})}, obTypeLine), 2);
    EXPECT_EQ(cl.clipToPolygon(holed, {pts({{9, 9}, {10, 10}})}, obTypeLine), 2);
    EXPECT_TRUE(cl.isOutside());
    // Several uncut parts give nothing to report.
    EXPECT_EQ(cl.clipToPolygon(holed, {pts({{0.5, 0.5}, {3.5, 0.5}}), pts({{1.5, 1.5}, {2.5, 2.5}})}, obTypeLine), 0);
    EXPECT_TRUE(cl.results.empty());

    // A polygon around the whole of the clipping polygon.
    EXPECT_EQ(cl.clipToPolygon(holed, {boxRing(-1, -1, 5, 5)}, obTypePolygon), 1);
    // The square with the hole against a box across its lower half.
    EXPECT_EQ(cl.clipToPolygon(holed, {boxRing(-1, -1, 5, 2)}, obTypePolygon), 3);
    EXPECT_NEAR(totalArea(cl.results), 8 - 2, 1e-9);
    EXPECT_EQ(cl.clipToPolygon(holed, {boxRing(0.25, 0.25, 0.75, 0.75)}, obTypePolygon), 4);
}

TEST_F(ClipTest, CutPolygonPiecesAddUpToTheWhole)
{
    struct Case {
        const char* what;
        TpolyXyValues poly;
        Txyvalues cutter;
        size_t pieces;
    };
    const Case cases[] = {
        {"square, straight", {kSquare}, pts({{2, -1}, {2, 5}}), 2},
        {"square, bent", {kSquare}, pts({{-1, 1}, {3, 1}, {3, 5}}), 2},
        {"L, one arm", {kEll}, pts({{1, -1}, {1, 5}}), 2},
        {"L, both arms", {kEll}, pts({{-1, 1}, {5, 1}}), 2},
        {"U, both arms", {kU}, pts({{-1, 2}, {4, 2}}), 3},
        {"square with a hole", {kSquare, kHole}, pts({{2, -1}, {2, 5}}), 2},
        // The cutter runs along the edge (26, 5)-(32, 3) and meets the ring at both its ends.
        {"along an edge",
         {pts({{8, 11}, {11, 13}, {19, 11}, {21, 9}, {25, 5}, {26, 5}, {32, 3}, {38, 3}, {38, 7}, {32, 8}, {26, 6}, {25, 6},
               {21, 12}, {19, 14}, {11, 18}, {8, 16}, {8, 11}})},
         pts({{116, -25}, {-55, 32}}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cl.cutPolygon(c.poly, c.cutter), 3);
        EXPECT_EQ(cl.results.size(), c.pieces);
        EXPECT_NEAR(totalArea(cl.results), shapeArea(c.poly), 1e-9);
        for (const TpolyXyValues& piece : cl.results) {
            double x, y;
            ASSERT_TRUE(lineMan->seedPoint(x, y, piece));
            EXPECT_TRUE(lineMan->inPolygon(x, y, c.poly));
            // clear of the rings, not a rounding error off one
            EXPECT_GT(lineMan->DistanceTo(x, y, piece), trig->equality) << x << "," << y;
        }
    }
}

TEST_F(ClipTest, CutPolygonByAClosedOrOpenRingInside)
{
    for (bool clockwise : {true, false}) {
        Txyvalues ring = boxRing(1, 1, 2, 2);
        if (!clockwise) util->reverse(ring);
        ASSERT_EQ(cl.cutPolygon({kSquare}, ring), 4);
        ASSERT_EQ(cl.results.size(), 2u);
        ASSERT_EQ(cl.results[0].size(), 2u);
        EXPECT_GE(lineMan->area(cl.results[0][0]), 0);
        EXPECT_LT(lineMan->area(cl.results[0][1]), 0);
        ASSERT_EQ(cl.results[1].size(), 1u);
        EXPECT_GT(lineMan->area(cl.results[1][0]), 0);
        EXPECT_NEAR(totalArea(cl.results), 16, 1e-9);
    }
    EXPECT_EQ(cl.cutPolygon({kSquare}, pts({{1, 1}, {2, 2}, {1, 3}})), 5);
    EXPECT_EQ(cl.cutPolygon({kSquare}, pts({{6, 1}, {7, 2}})), 2);
}

TEST_F(ClipTest, CutLine)
{
    EXPECT_EQ(cl.cutLine(pts({{-1, 1}, {5, 1}}), kSquare), 3);
    ASSERT_EQ(cl.results.size(), 3u);
    EXPECT_NEAR(lineMan->linelength(cl.results[1][0]), 4, 1e-9);
    double total = 0;
    for (const TpolyXyValues& s : cl.results) total += lineMan->linelength(s[0]);
    EXPECT_NEAR(total, 6, 1e-9);

    EXPECT_EQ(cl.cutLine(pts({{1, 1}, {2, 2}}), kSquare), 2);
    EXPECT_EQ(cl.results.size(), 3u);   // untouched
    EXPECT_EQ(cl.cutLine(-1, 1, 5, 1, pts({{-1, 1}, {5, 1}}), pts({{2, 0}, {2, 2}})), 3);
    EXPECT_EQ(cl.results.size(), 2u);
    EXPECT_EQ(cl.cutLine(10, 10, 11, 11, pts({{-1, 1}, {5, 1}}), pts({{2, 0}, {2, 2}})), 2);
}

TEST_F(ClipTest, ClipToAView)
{
    Tview view;
    view.setPpmm(4);
    view.box = QRect(0, 0, 100, 100);
    view.centrex = 50;
    view.centrey = 50;
    view.setMp(1);   // the view shows (0, 0) to (100, 100)
    const TpolyXyValues across = {pts({{-50, 50}, {150, 50}})};
    EXPECT_EQ(cl.clip(view, {pts({{200, 200}, {300, 300}})}, obTypeLine), 2);
    EXPECT_EQ(cl.clip(view, across, obTypeLine), 3);
    ASSERT_EQ(cl.results.size(), 1u);
    EXPECT_NEAR(cl.results[0][0].front().x, 0, 1e-9);
    EXPECT_NEAR(cl.results[0][0].back().x, 100, 1e-9);
    // A margin of pixels widens the view; a supplied object box is believed.
    EXPECT_EQ(cl.clip(view, across, obTypeLine, 10), 3);
    EXPECT_NEAR(cl.results[0][0].front().x, -10, 1e-9);
    EXPECT_EQ(cl.clip(view, across, 200, 200, 300, 300, obTypeLine, 0), 2);

    // Turned a quarter, the view still shows the same square; the pieces come back in world units.
    view.rotation = 90;
    EXPECT_EQ(cl.clip(view, across, obTypeLine), 3);
    ASSERT_EQ(cl.results.size(), 1u);
    const Txyvalues& piece = cl.results[0][0];
    EXPECT_NEAR(std::fabs(piece.back().x - piece.front().x), 100, 1e-9);
    EXPECT_NEAR(piece.front().y, 50, 1e-9);
    EXPECT_EQ(cl.clip(view, {boxRing(-10, -10, 110, 110)}, obTypePolygon), 1);
    ASSERT_EQ(cl.results.size(), 1u);
    EXPECT_NEAR(shapeArea(cl.results[0]), 100 * 100, 1e-6);
}

TEST_F(ClipTest, DegenerateInputGivesASafeAnswer)
{
    const double n = std::nan("");
    const TpolyXyValues bad[] = {
        {},
        {{}},
        {pts({{1, 1}})},
        {pts({{1, 1}, {1, 1}, {1, 1}})},
        {pts({{n, 1}, {2, n}, {3, 3}})},
        {pts({{-1, 2}, {-1, 2}, {5, 2}, {5, 2}})},   // repeated points at a crossing line's ends
        {pts({{0, 0}, {4, 0}, {0, 0}})},             // out and back along the loop's edge
    };
    for (const TpolyXyValues& xy : bad) {
        for (int type : {obTypePoint, obTypeLine, obTypePolygon}) {
            const int box = cl.clipToBox(0, 0, 4, 4, xy, type);
            EXPECT_TRUE(box >= 0 && box <= 4) << box;
            const int poly = cl.clipToPolygon({kSquare, kHole}, xy, type);
            EXPECT_TRUE(poly >= 0 && poly <= 4) << poly;
            const int back = cl.clipToLoop(kSquare, {kSquare}, type);
            EXPECT_TRUE(back >= 0 && back <= 4) << back;
        }
        if (xy.empty()) continue;
        TpolyDlist u;
        cl.findCuts(xy, kSquare, u);
        for (const Tdlist& part : u) EXPECT_TRUE(std::is_sorted(part.begin(), part.end()));
        const int code = cl.cutLine(xy[0], kSquare);
        EXPECT_TRUE(code == 2 || code == 3) << code;
        const int cut = cl.cutPolygon({kSquare}, xy[0]);
        EXPECT_TRUE(cut >= 0 && cut <= 5) << cut;
        TpolyXyValues lines = xy;
        lines.push_back(pts({{0, 2}, {4, 2}}));
        lineMan->polyIntersect->spaghetti(lines, true);
    }
    // A line of repeated points crossing the box is still cut, and nothing of it is lost.
    EXPECT_EQ(cl.clipToBox(0, 0, 4, 4, {pts({{-1, 2}, {-1, 2}, {5, 2}, {5, 2}})}, obTypeLine), 3);
    ASSERT_EQ(cl.results.size(), 1u);
    EXPECT_NEAR(lineMan->linelength(cl.results[0][0]), 4, 1e-9);
}

TEST_F(ClipTest, WithoutTheLineServiceEveryClassAnswersEmpty)
{
    TlineMan* saved = lineMan;
    lineMan = nullptr;
    TlinesIntersect li;
    li.setX2(2);
    li.setY2(2);
    li.setY3(2);
    li.setX4(2);
    EXPECT_FALSE(li.intersects());
    TpolyIntersect pi;
    EXPECT_FALSE(pi.intersects(0, 0, 2, 2, pts({{0, 2}, {2, 0}})));
    Tbox box;
    box.maxx = box.maxy = 4;
    Tdlist u = {1};
    EXPECT_FALSE(box.lineintersects(pts({{-1, 1}, {5, 1}}), u, 0));
    EXPECT_TRUE(u.empty());
    TCutPoly cp;
    EXPECT_FALSE(cp.cut({kSquare}, pts({{0, 0}, {4, 4}})));
    EXPECT_EQ(cl.clipToBox(0, 0, 2, 2, {kSquare}, obTypePolygon), 0);
    EXPECT_EQ(cl.cutLine(pts({{-1, 1}, {5, 1}}), kSquare), 0);
    lineMan = saved;
}
