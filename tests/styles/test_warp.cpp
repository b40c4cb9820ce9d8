// Triangle warping: pixels against the affine map worked out by hand, subdivision, clip box,
// blending and degenerate triangles.
#include "i_warp.h"
#include "bitmap.h"
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Each pixel says where it is: red = x, green = y.
QImage coordinates(int w = 256, int h = 256)
{
    QImage img(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, 77));
    return img;
}

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// the rounding form hands on halves to the even neighbour
void triD(Tstretch& s, const QImage& src, QImage& target)
{
    s.triD(src, target, 0.5, 0, 20.4, 0, 0, 19.6, 10.5, 10.5, 9.5, 49.5, 50.5, 11.4);
    EXPECT_EQ(s.xi, 9);    // 10.5 -> 10, 9.5 -> 10: both on the left edge, moved out
    EXPECT_EQ(s.yi, 9);    // 10.5 -> 10, 11.4 -> 11
}

// Source (0, 0), (20, 0), (0, 20) onto target (11, 11), (50, 11), (11, 50): the target's top-left
// vertices move out to (10, 10), so the map is t = 10 + 2 s and target pixel (x, y), centre
// (x + 0.5, y + 0.5), takes source pixel ((x - 10) div 2, (y - 10) div 2).
TEST(Warp, PixelsFollowTheAffineMap)
{
    const QImage src = coordinates();
    QImage target = blank(64, 64);
    Tstretch s;
    s.tri(src, target, 0, 0, 20, 0, 0, 20, 11, 11, 50, 11, 11, 50);
    EXPECT_EQ(s.xi, 10);
    EXPECT_EQ(s.yi, 10);
    EXPECT_EQ(s.wi, 40);
    EXPECT_EQ(s.hi, 40);
    for (auto [x, y] : {std::pair{30, 20}, {31, 21}, {12, 12}, {10, 10}, {20, 37}, {45, 13}}) {
        const QRgb p = target.pixel(x, y);
        EXPECT_EQ(qRed(p), (x - 10) / 2) << x << "," << y;
        EXPECT_EQ(qGreen(p), (y - 10) / 2) << x << "," << y;
        EXPECT_EQ(qBlue(p), 77);
    }
    // outside the triangle (beyond the long edge x + y = 60, and above or left of the box)
    for (auto [x, y] : {std::pair{45, 45}, {31, 31}, {9, 20}, {20, 9}, {55, 10}})
        EXPECT_EQ(target.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST(Warp, RotatedAndMirroredTriangles)
{
    const QImage src = coordinates();
    QImage target = blank(64, 64);
    Tstretch s;
    // source x runs down the target, source y across it: t = (10 + 2 sy, 10 + 2 sx)
    s.tri(src, target, 0, 0, 20, 0, 0, 20, 11, 11, 11, 50, 50, 11);
    for (auto [x, y] : {std::pair{30, 20}, {12, 40}, {25, 25}}) {
        const QRgb p = target.pixel(x, y);
        EXPECT_EQ(qRed(p), (y - 10) / 2) << x << "," << y;
        EXPECT_EQ(qGreen(p), (x - 10) / 2) << x << "," << y;
    }
    triD(s, src, target);
}

TEST(Warp, TargetBoxAfterTheOnePixelMove)
{
    QImage target = blank(40, 40);
    Tstretch s;
    s.tri(coordinates(), target, 0, 0, 10, 0, 0, 10, 10, 10, 20, 10, 10, 20);
    EXPECT_EQ(s.xi, 9);
    EXPECT_EQ(s.yi, 9);
    EXPECT_EQ(s.wi, 11);
    EXPECT_EQ(s.hi, 11);
    EXPECT_NE(target.pixel(9, 9), qRgb(255, 255, 255));   // the moved corner is painted
}

TEST(Warp, SubdivisionSteps)
{
    struct Case {
        int tx2, ty3, stepsBefore, stepsAfter;
    };
    // target from (10, 10): widths and heights counted after the move, so 499 + 1 = 500 is whole
    const Case cases[] = {
        {509, 509, 0, 0},     // 500 x 500: drawn whole
        {510, 20, 0, 2},      // 501 wide: 2 x 2 pieces
        {20, 909, 0, 4},      // 900 high: 4 x 4
        {2009, 2009, 1, 1},   // steps 1: one blit however large
        {20, 909, 4, 4},      // after a subdivision steps stays on
        {2000000000, 20, 0, 64},   // far beyond the canvas: the pieces grow instead of their number
    };
    for (const auto& c : cases) {
        Tstretch s;
        s.steps = c.stepsBefore;
        QImage target = blank(8, 8);
        s.tri(coordinates(8, 8), target, 0, 0, 7, 0, 7, 7, 10, 10, c.tx2, 10, c.tx2, c.ty3);
        EXPECT_EQ(s.steps, c.stepsAfter) << c.tx2 << "x" << c.ty3;
    }
}

// The pieces of a subdivided triangle cover it: the big warp matches the one-blit warp almost
// everywhere (the grid points are rounded, so pieces may shift a pixel).
TEST(Warp, PiecesCoverTheWholeTriangle)
{
    const QImage src = coordinates();
    QImage whole = blank(700, 700), pieces = blank(700, 700);
    Tstretch one;
    one.steps = 1;
    one.tri(src, whole, 0, 0, 200, 0, 0, 200, 1, 1, 650, 1, 1, 650);
    Tstretch cut;
    cut.tri(src, pieces, 0, 0, 200, 0, 0, 200, 1, 1, 650, 1, 1, 650);
    EXPECT_EQ(cut.steps, 3);
    int white = 0, far = 0, inside = 0;
    for (int y = 0; y < 700; y += 3)
        for (int x = 0; x < 700; x += 3) {
            if (x + y > 640) continue;   // well inside the long edge
            ++inside;
            const QRgb a = whole.pixel(x, y), b = pieces.pixel(x, y);
            if (b == qRgb(255, 255, 255)) ++white;
            if (std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1) ++far;
        }
    EXPECT_EQ(white, 0);
    EXPECT_LT(far, inside / 100);
}

TEST(Warp, ClipBoxSkipsTrianglesWhollyOutside)
{
    const QRect box(0, 0, 100, 100);   // right and bottom at 100
    for (auto [left, drawn] : {std::pair{102, false}, {101, true}}) {
        QImage target = blank(140, 40);
        Tstretch s;
        s.box = &box;
        s.tri(coordinates(), target, 0, 0, 10, 0, 0, 10, left, 10, left + 10, 10, left, 20);
        EXPECT_EQ(s.xi, left - 1);
        EXPECT_EQ(target.pixel(left + 1, 12) != qRgb(255, 255, 255), drawn) << left;
    }
}

TEST(Warp, HalfOpacityBlendsAndLeavesTheRestAlone)
{
    QImage src(64, 64, QImage::Format_RGB32);
    src.fill(Qt::black);
    QImage target = blank(64, 64);
    Tstretch s;
    s.percent = 50;
    s.tri(src, target, 0, 0, 40, 0, 0, 40, 11, 11, 50, 11, 11, 50);
    for (auto [x, y] : {std::pair{20, 20}, {12, 45}})
        EXPECT_NEAR(qRed(target.pixel(x, y)), 128, 1);
    EXPECT_EQ(target.pixel(40, 40), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(5, 5), qRgb(255, 255, 255));

    // widened: a band along the edges, nothing further out
    QImage wide = blank(64, 64);
    Tstretch w;
    w.widen = true;
    w.tri(src, wide, 0, 0, 40, 0, 0, 40, 11, 11, 50, 11, 11, 50);
    EXPECT_EQ(wide.pixel(30, 30), qRgb(0, 0, 0));   // just outside the long edge, inside the band
    EXPECT_EQ(wide.pixel(33, 33), qRgb(255, 255, 255));
}

TEST(Warp, DegenerateTrianglesDrawNothing)
{
    const QImage src = coordinates();
    const QImage before = blank(64, 64);
    struct Case {
        int s[6], t[6];
    };
    const Case cases[] = {
        {{0, 5, 10, 5, 20, 5}, {11, 11, 50, 11, 11, 50}},    // source on one line
        {{0, 0, 0, 10, 0, 20}, {11, 11, 50, 11, 11, 50}},    // source without width
        {{0, 0, 10, 10, 20, 20}, {11, 11, 50, 11, 11, 50}},  // collinear source
        {{0, 0, 20, 0, 0, 20}, {11, 11, 30, 30, 50, 50}},    // collinear target
        {{0, 0, 20, 0, 0, 20}, {11, 11, 11, 11, 11, 11}},    // target a point
    };
    for (const auto& c : cases) {
        QImage target = before;
        Tstretch s;
        s.tri(src, target, c.s[0], c.s[1], c.s[2], c.s[3], c.s[4], c.s[5], c.t[0], c.t[1], c.t[2], c.t[3], c.t[4],
              c.t[5]);
        EXPECT_EQ(target, before);
    }
    QImage target = before;
    Tstretch s;
    s.tri(QImage(), target, 0, 0, 20, 0, 0, 20, 11, 11, 50, 11, 11, 50);   // no source
    EXPECT_EQ(target, before);
}

}  // namespace

// One warp object taking pictures in turn draws each as a fresh object would, and a picture
// changed in place is drawn as it now is.
TEST(Warp, PicturesInTurnAndChangedInPlace)
{
    QImage a = coordinates(), b = coordinates().mirrored(true, false), c = coordinates().mirrored(false, true);
    auto draw = [](Tstretch& s, const QImage& src) {
        QImage t = blank(60, 60);
        s.tri(src, t, 0, 0, 40, 0, 0, 40, 5, 5, 55, 5, 5, 55);
        return t;
    };
    auto fresh = [&](const QImage& src) {
        Tstretch s;
        return draw(s, src);
    };
    Tstretch shared;
    for (const QImage* src : {&a, &b, &a, &c, &b, &a})
        EXPECT_EQ(draw(shared, *src), fresh(*src));
    a.setPixel(3, 3, qRgb(1, 2, 3));
    EXPECT_EQ(draw(shared, a), fresh(a));
    EXPECT_NE(draw(shared, a), draw(shared, b));
}
