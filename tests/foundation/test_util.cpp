#include "i_util.h"
#include <gtest/gtest.h>

namespace {
Txyvalues pts(std::initializer_list<xyrec> l) { return Txyvalues(l); }

bool samePoints(const Txyvalues& a, const Txyvalues& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

const xyrec A{0, 0}, B{1, 0}, C{1, 1}, D{0, 1};
}

TEST(Util, AddingPointsSkipsARepeatedLastPoint)
{
    Tutil u;
    Txyvalues l;
    EXPECT_EQ(u.add(l, 1, 2), 0);
    EXPECT_EQ(u.add(l, 1, 2), 0);   // same as the last point: the existing index
    EXPECT_EQ(l.size(), 1u);
    EXPECT_EQ(u.add(l, xyrec{3, 4}), 1);
    EXPECT_EQ(u.add(l, 1, 2), 2);   // equal to an earlier point only: added
    EXPECT_EQ(u.add(l, 1.05, 2.05, 0.1), 2);
    EXPECT_EQ(u.add(l, 1.2, 2.0, 0.1), 3);

    u.allowduplicates = true;
    EXPECT_EQ(u.add(l, 1.2, 2.0), 4);

    Tutil v;
    Tpoints p;
    EXPECT_EQ(v.add(p, 1, 1), 0);
    EXPECT_EQ(v.add(p, 1, 1), 0);
    EXPECT_EQ(v.add(p, 2, 1), 1);
    Txyzvalues z;
    EXPECT_EQ(v.add(z, 1, 1, 1), 0);
    EXPECT_EQ(v.add(z, 1, 1, 1), 0);
    EXPECT_EQ(v.add(z, 1, 1, 2), 1);

    TiList il;
    EXPECT_EQ(v.add(il, 5), 0);
    EXPECT_EQ(v.add(il, 5), 1);   // plain values always append
    TcList cl;
    EXPECT_EQ(v.add(cl, 7u), 0);
    EXPECT_EQ(v.indexOf(cl, 7u), 0);
}

TEST(Util, ListsOfListsHoldCopies)
{
    Tutil u;
    TpolyXyValues poly;
    u.add(poly, 3, 5.0, 6.0);
    ASSERT_EQ(poly.size(), 4u);
    EXPECT_TRUE(poly[0].empty() && poly[1].empty() && poly[2].empty());
    EXPECT_EQ(u.count(3, poly), 1);
    EXPECT_EQ(u.count(9, poly), 0);
    u.add(poly, 1, 7.0, 8.0);
    EXPECT_EQ(poly.size(), 4u);
    EXPECT_EQ(u.count(1, poly), 1);

    Txyvalues ring = pts({A, B, C});
    TpolyXyValues shapes;
    u.add(shapes, ring);
    u.add(shapes, ring, true);
    ring[0].x = 99;   // the stored parts are copies
    EXPECT_TRUE(samePoints(shapes[0], pts({A, B, C})));
    EXPECT_TRUE(samePoints(shapes[1], pts({C, B, A})));
    u.add(shapes, shapes);   // all parts of a shape, even of itself
    EXPECT_EQ(shapes.size(), 4u);

    TpolyPolyXYvalues all;
    u.add(all, shapes);
    EXPECT_EQ(all[0].size(), 4u);
    u.Delete(all, 0);
    EXPECT_TRUE(all.empty());

    TpolyIlist pil;
    EXPECT_EQ(u.add(pil, TiList{1, 2}), 0);
    EXPECT_EQ(u.add(pil, TiList{3}), 1);
    EXPECT_EQ(u.indexOf(pil, TiList{3}), 1);
    EXPECT_EQ(u.indexOf(pil, TiList{1}), -1);
    u.swap(pil, 0, 1);
    EXPECT_EQ(pil[0], TiList{3});

    TpolyXyValues copy;
    u.copy(shapes, copy);
    shapes[0].clear();
    EXPECT_EQ(copy[0].size(), 3u);
    u.clear(copy);
    EXPECT_TRUE(copy.empty());
}

TEST(Util, InsertAndDelete)
{
    Tutil u;
    TiList l{10, 20};
    u.insert(l, -1, 5);
    EXPECT_EQ(l, (TiList{5, 10, 20}));
    u.insert(l, 1, 15);
    EXPECT_EQ(l, (TiList{5, 10, 15, 20}));
    u.insert(l, 3, 25);
    u.insert(l, 99, 30);
    EXPECT_EQ(l, (TiList{5, 10, 15, 20, 25, 30}));

    Txyvalues p = pts({A, B});
    u.insert(p, 1, 1, 0);   // appending goes through add: a repeat of the last point is refused
    EXPECT_EQ(p.size(), 2u);
    u.insert(p, 0, 1, 0);   // in the middle it is not
    EXPECT_EQ(p.size(), 3u);
    u.insert(p, -1, 5, 5);
    EXPECT_EQ(p[0].x, 5);

    Tdlist d{1, 2, 3};
    u.Delete(d, 1);
    EXPECT_EQ(d, (Tdlist{1, 3}));
    u.Delete(d, 5);
    u.Delete(d, -1);
    EXPECT_EQ(d, (Tdlist{1, 3}));

    Tpoints tp{{1, 1}, {2, 2}};
    u.insert(tp, 0, 9, 9);
    EXPECT_EQ(tp[1], QPoint(9, 9));
    u.Delete(tp, 0);
    EXPECT_EQ(tp.size(), 2u);
}

TEST(Util, AddSorted)
{
    Tutil u;
    Tdlist l{1.0, 2.0, 3.0};
    EXPECT_EQ(u.addSorted(l, 2.0, true, false), 1);   // refused: the equal element's index
    EXPECT_EQ(l, (Tdlist{1.0, 2.0, 3.0}));
    EXPECT_EQ(u.addSorted(l, 3.0, true, false), 2);
    EXPECT_EQ(l.size(), 3u);
    EXPECT_EQ(u.addSorted(l, 2.0, true, true), 2);
    EXPECT_EQ(l, (Tdlist{1.0, 2.0, 2.0, 3.0}));
    EXPECT_EQ(u.addSorted(l, 0.5, true), 0);
    EXPECT_EQ(u.addSorted(l, 9.0, true), 5);

    Tdlist down{3, 2, 1};
    EXPECT_EQ(u.addSorted(down, 2.5, false), 1);
    EXPECT_EQ(down, (Tdlist{3, 2.5, 2, 1}));
    Tdlist empty;
    EXPECT_EQ(u.addSorted(empty, 4.0, true), 0);

    TiList il{1, 5};
    EXPECT_EQ(u.addSorted(il, 3, true), 1);
    EXPECT_EQ(u.addSorted(il, 5, true), 3);
    EXPECT_EQ(il, (TiList{1, 3, 5, 5}));

    // keyed on u (the z of the element), ascending
    Txyzvalues xyu;
    EXPECT_EQ(u.addSorted(xyu, 1, 1, 0.5), 0);
    EXPECT_EQ(u.addSorted(xyu, 2, 2, 0.25), 0);
    EXPECT_EQ(u.addSorted(xyu, 3, 3, 0.75), 2);
    EXPECT_EQ(u.addSorted(xyu, 9, 9, 0.25), 0);   // same key in the middle: refused
    EXPECT_EQ(xyu.size(), 3u);
    EXPECT_EQ(u.addSorted(xyu, 3, 3, 0.75), 2);   // same last point: refused by add
    EXPECT_EQ(u.addSorted(xyu, 4, 4, 0.75), 3);   // same key at the end, another point: added
    EXPECT_EQ(xyu[1].z, 0.5);

    Txyvalues xu;
    u.addSorted(xu, 10, 0.6);
    u.addSorted(xu, 20, 0.2);
    EXPECT_EQ(u.addSorted(xu, 30, 0.4), 1);
    EXPECT_EQ(xu[0].x, 20);
    EXPECT_EQ(xu[1].x, 30);
    EXPECT_EQ(xu[2].x, 10);
}

TEST(Util, SearchingLists)
{
    Tutil u;
    const Txyvalues l = pts({A, B, C, B});
    EXPECT_EQ(u.indexOf(l, 1, 0), 1);
    EXPECT_EQ(u.indexOf(l, C), 2);
    EXPECT_EQ(u.indexOf(l, 5, 5), -1);
    EXPECT_EQ(u.indexOf(l, 1.05, 0.95, 0.1), 2);
    EXPECT_EQ(u.indexOf(l, 1.05, 0.05, 0.1), 1);   // the first point within the snap
    EXPECT_TRUE(u.inList(l, 0, 0));
    EXPECT_FALSE(u.inList(l, 0, 0.5));
    EXPECT_TRUE(u.inList(l, 0, 0.5, 0.5));
    EXPECT_EQ(u.count(l), 4);

    const Tdlist d{1.5, 2.5};
    EXPECT_TRUE(u.inList(d, 2.5));
    EXPECT_FALSE(u.inList(d, 2.4));
    EXPECT_TRUE(u.inList(d, 2.4, 0.1000001));
    EXPECT_EQ(u.indexOf(d, 2.5), 1);
    EXPECT_TRUE(u.inList(TiList{4, 5}, 5));
    EXPECT_EQ(u.indexOf(TiList{4, 5}, 6), -1);

    const Tpoints p{{1, 2}, {3, 4}, {3, 5}};
    EXPECT_EQ(u.indexOf(p, 3, 5), 2);
    EXPECT_EQ(u.indexOf(p, 3), 1);
    const Txyzvalues z{{0, 0, 1}, {0, 0, 2}};
    EXPECT_EQ(u.indexOf(z, 0, 0, 2), 1);
    EXPECT_EQ(u.indexOf(z, 0.01, 0, 2, 0.05), 1);
    EXPECT_EQ(u.indexOf(z, 0.01, 0, 2.01, 0.05), -1);   // z must match exactly
}

TEST(Util, ReverseSwapAndCopy)
{
    Tutil u;
    Txyvalues l = pts({A, B, C});
    u.reverse(l);
    EXPECT_TRUE(samePoints(l, pts({C, B, A})));
    Txyvalues e;
    u.reverse(e);
    EXPECT_TRUE(e.empty());
    u.swap(l, 0, 2);
    EXPECT_TRUE(samePoints(l, pts({A, B, C})));
    u.swap(l, 0, 7);   // not a valid index: nothing happens
    EXPECT_TRUE(samePoints(l, pts({A, B, C})));
    int a = 1, b = 2;
    u.swap(a, b);
    EXPECT_EQ(a, 2);
    double x = 1, y = 2;
    u.swap(x, y);
    EXPECT_EQ(x, 2);

    TiList il{1, 2, 3}, copy;
    u.copy(il, copy);
    u.reverse(il);
    EXPECT_EQ(copy, (TiList{1, 2, 3}));
    EXPECT_EQ(il, (TiList{3, 2, 1}));
}

TEST(Util, AppendJoinsWithoutRepeatingTheJoint)
{
    Tutil u;
    Txyvalues l = pts({A, B, C});
    u.append(l, pts({C, D}));
    EXPECT_TRUE(samePoints(l, pts({A, B, C, D})));

    l = pts({A, B, C});
    u.append(l, pts({D, C}), true);
    EXPECT_TRUE(samePoints(l, pts({A, B, C, D})));

    l = pts({A, B, C});
    u.append(l, pts({C}), true);   // a lone joint point changes nothing
    EXPECT_TRUE(samePoints(l, pts({A, B, C})));
    u.append(l, Txyvalues());
    EXPECT_EQ(l.size(), 3u);

    Txyvalues empty;
    u.append(empty, pts({A, B}), true);
    EXPECT_TRUE(samePoints(empty, pts({B, A})));

    l = pts({A, B});
    u.append(l, l);   // onto itself
    EXPECT_TRUE(samePoints(l, pts({A, B, A, B})));

    TiList il{1, 2};
    u.append(il, TiList{2, 3}, false);
    EXPECT_EQ(il, (TiList{1, 2, 3}));
    Tpoints tp{{0, 0}};
    u.append(tp, Tpoints{{1, 1}, {0, 0}}, true);
    EXPECT_EQ(tp, (Tpoints{{0, 0}, {1, 1}}));

    QString s;
    u.append(s, QStringLiteral("a,b"));
    EXPECT_EQ(s, QStringLiteral("\"a,b\""));
    u.append(s, QStringLiteral("c"));
    EXPECT_EQ(s, QStringLiteral("\"a,b\",c"));
}

TEST(Util, Duplicates)
{
    Tutil u;
    bool rev = true;
    EXPECT_TRUE(u.duplicate(pts({A, B, C}), pts({A, B, C}), rev));
    EXPECT_FALSE(rev);
    EXPECT_TRUE(u.duplicate(pts({A, B, C}), pts({C, B, A}), rev));
    EXPECT_TRUE(rev);
    EXPECT_FALSE(u.duplicate(pts({A, B, C}), pts({A, B}), rev));
    EXPECT_FALSE(u.duplicate(pts({A, B, C}), pts({B, C, A})));
    EXPECT_TRUE(u.duplicate(Txyvalues(), Txyvalues(), rev));
    EXPECT_FALSE(rev);
}
