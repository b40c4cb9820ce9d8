// Shared edges between rings, lines that double back, and joining across them.
#include "test_geom_chain.h"

namespace {

// A clockwise (y up) unit square with its lower left corner at (x, y), starting at vertex `from`.
Txyvalues square(double x, double y, int from = 0)
{
    const Txyvalues corners = {{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}};
    Txyvalues ring;
    for (int k = 0; k < 4; ++k) ring.push_back(corners[(from + k) % 4]);
    ring.push_back(ring.front());
    return ring;
}

bool hasPoint(const Txyvalues& xy, double x, double y)
{
    for (const xyrec& p : xy)
        if (p.x == x && p.y == y) return true;
    return false;
}

} // namespace

TEST_F(ChainTest, AdjacentRingsShareEdgesRunningOppositeWays)
{
    struct Case {
        const char* what;
        Txyvalues a, b;
        TiList linksA, linksB;
    };
    Txyvalues ccw = square(1, 0);
    std::reverse(ccw.begin(), ccw.end());
    const Case cases[] = {
        {"side by side", square(0, 0), square(1, 0), {2}, {0}},
        // wherever b starts, also when the shared edge is its closing segment
        {"b from its second corner", square(0, 0), square(1, 0, 1), {2}, {3}},
        {"a from its third corner", square(0, 0, 2), square(1, 0), {0}, {0}},
        {"corner only", square(0, 0), square(1, 1), {}, {}},
        {"same direction", square(0, 0), ccw, {}, {}},
        {"within the tolerance", square(0, 0), L({{1 + 1e-7, 0}, {1, 1}, {2, 1}, {2, 0}, {1 + 1e-7, 0}}), {2}, {0}},
        {"one point", L({{1, 1}}), square(1, 0), {}, {}},
    };
    for (const Case& c : cases) {
        for (bool checkBounds : {false, true}) {
            TiList la{9}, lb{9};
            EXPECT_EQ(m->Adjacent(c.a, c.b, la, lb, checkBounds), !c.linksA.empty()) << c.what;
            EXPECT_EQ(la, c.linksA) << c.what;
            EXPECT_EQ(lb, c.linksB) << c.what;
        }
        EXPECT_EQ(m->Adjacent(c.a, c.b), !c.linksA.empty()) << c.what;
        EXPECT_EQ(m->Adjacent(TpolyXyValues{c.a}, TpolyXyValues{c.b}), !c.linksA.empty()) << c.what;
    }

    // polygons: links name the part and the segment
    Tpoints la, lb;
    EXPECT_TRUE(m->Adjacent(TpolyXyValues{square(5, 5), square(0, 0)}, TpolyXyValues{square(1, 0, 1)}, la, lb, true));
    EXPECT_EQ(la, (Tpoints{QPoint(1, 2)}));
    EXPECT_EQ(lb, (Tpoints{QPoint(0, 3)}));
    EXPECT_FALSE(m->Adjacent(TpolyXyValues{square(0, 0)}, TpolyXyValues{square(5, 5)}, la, lb, true));
    EXPECT_TRUE(la.empty());
}

TEST_F(ChainTest, JoinMergesRingsAcrossSharedEdges)
{
    // two squares make the 2 x 1 rectangle, the ends of the former shared edge kept on its sides
    for (int from = 0; from < 4; ++from) {
        Txyvalues a = square(0, 0);
        ASSERT_TRUE(m->Join(a, square(1, 0, from), true)) << from;
        EXPECT_TRUE(m->closed(a)) << show(a).toStdString();
        EXPECT_EQ(a.size(), 7u) << show(a).toStdString();
        EXPECT_DOUBLE_EQ(m->area(a), 2) << show(a).toStdString();
        EXPECT_TRUE(hasPoint(a, 1, 0) && hasPoint(a, 1, 1)) << show(a).toStdString();
    }
    // an L of three squares: the parts add up to the whole
    Txyvalues l = square(0, 0);
    ASSERT_TRUE(m->Join(l, square(1, 0), false));
    ASSERT_TRUE(m->Join(l, square(1, 1), false));
    EXPECT_DOUBLE_EQ(m->area(l), 3) << show(l).toStdString();

    // touching at a corner only: nothing changes
    Txyvalues a = square(0, 0);
    EXPECT_FALSE(m->Join(a, square(1, 1), true));
    EXPECT_TRUE(sameLine(a, square(0, 0), 0));

    // a ring against itself reversed: every edge is shared, nothing is left
    Txyvalues back = square(0, 0);
    std::reverse(back.begin(), back.end());
    Txyvalues all = square(0, 0);
    EXPECT_TRUE(m->Join(all, back, true));
    EXPECT_TRUE(all.empty());
}

TEST_F(ChainTest, JoinPolygonsPartByPart)
{
    const Txyvalues far1 = square(10, 10), far2 = square(20, 20);
    struct Case {
        const char* what;
        TpolyXyValues a, b;
        bool allowSeparated, joined;
        size_t parts;
        double area;
    };
    const Case cases[] = {
        {"one part each", {square(0, 0)}, {square(1, 0)}, false, true, 1, 2},
        {"apart", {square(0, 0)}, {far1}, false, false, 1, 1},
        {"apart, separated allowed", {square(0, 0)}, {far1}, true, true, 2, 2},
        {"several parts", {square(0, 0), far1}, {far2, square(1, 0)}, false, true, 3, 4},
        // nothing shared: a stays as it was unless separate parts are welcome
        {"several apart", {square(0, 0), far1}, {square(3, 3), square(0, 5)}, false, false, 2, 2},
        {"several apart, separated allowed", {square(0, 0), far1}, {far2}, true, true, 3, 3},
    };
    for (const Case& c : cases) {
        TpolyXyValues a = c.a;
        EXPECT_EQ(m->Join(a, c.b, true, c.allowSeparated), c.joined) << c.what;
        EXPECT_EQ(a.size(), c.parts) << c.what << ": " << show(a).toStdString();
        double total = 0;
        for (const Txyvalues& part : a) total += m->area(part);
        EXPECT_DOUBLE_EQ(total, c.area) << c.what;
        if (!c.joined) {
            ASSERT_EQ(a.size(), c.a.size()) << c.what;
            for (size_t k = 0; k < a.size(); ++k) EXPECT_TRUE(sameLine(a[k], c.a[k], 0)) << c.what;
        }
    }
}

TEST_F(ChainTest, SelfAdjacentAndSelfJoin)
{
    // out and back: segments 0 and 3 run over each other; 1 and 2, neighbours, are not compared
    Txyvalues line = L({{0, 0}, {1, 0}, {2, 0}, {1 + 1e-7, 0}, {0, 0}});
    TiList links;
    EXPECT_TRUE(m->SelfAdjacent(line, links));
    EXPECT_EQ(links, (TiList{0, 3}));
    EXPECT_EQ(line[3].x, 1.0);   // made exactly equal

    Txyvalues plain = square(0, 0);
    EXPECT_FALSE(m->SelfAdjacent(plain, links));
    EXPECT_TRUE(links.empty());

    // a keyhole: the outer ring runs up a channel, round a hole and back down the channel
    const Txyvalues keyhole = L({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, 0}, {5, 4}, {6, 4}, {6, 6}, {4, 6},
                                 {4, 4}, {5, 4}, {5, 0}, {0, 0}});
    Txyvalues copy = keyhole;
    EXPECT_TRUE(m->SelfAdjacent(copy, links));
    EXPECT_EQ(links, (TiList{4, 10}));
    TpolyXyValues rings{L({{9, 9}})};
    EXPECT_TRUE(m->SelfJoin(keyhole, rings));
    ASSERT_EQ(rings.size(), 2u) << show(rings).toStdString();
    EXPECT_DOUBLE_EQ(m->area(rings[0]), 100);
    EXPECT_DOUBLE_EQ(m->area(rings[1]), -4);   // the hole runs counter-clockwise
    EXPECT_TRUE(m->closed(rings[0]) && m->closed(rings[1]));

    // without doubled-back edges nothing is touched
    TpolyXyValues untouched{L({{9, 9}})};
    EXPECT_FALSE(m->SelfJoin(square(0, 0), untouched));
    EXPECT_EQ(untouched.size(), 1u);

    // polygon: parts without such edges come along unchanged
    TpolyXyValues parts;
    EXPECT_TRUE(m->SelfJoin(TpolyXyValues{square(20, 20), keyhole}, parts));
    EXPECT_EQ(parts.size(), 3u);
    EXPECT_TRUE(sameLine(parts[0], square(20, 20), 0));
    EXPECT_FALSE(m->SelfJoin(TpolyXyValues{square(20, 20)}, parts));
    EXPECT_TRUE(parts.empty());

    TpolyIlist perPart;
    TpolyXyValues both{square(0, 0), keyhole};
    EXPECT_TRUE(m->SelfAdjacent(both, perPart));
    EXPECT_EQ(perPart, (TpolyIlist{{}, {4, 10}}));
}
