// Gradients: pixels against hand-computed values, the fall-backs without a fill routine.
#include "i_gradient.h"
#include "bitmap.h"
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

QImage canvas(int w, int h, TColor fill = 0x123456)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(toQRgb(fill));
    return img;
}

void expectNear(QRgb got, int r, int g, int b, int tolerance, const char* where)
{
    EXPECT_NEAR(qRed(got), r, tolerance) << where;
    EXPECT_NEAR(qGreen(got), g, tolerance) << where;
    EXPECT_NEAR(qBlue(got), b, tolerance) << where;
}

TEST(Gradient, VertexChannelsCarryTheColourInTheHighByte)
{
    const TTRIVERTEX w = Tgradient::vertex(3, 4, clWhite);
    EXPECT_EQ(w.Red, 0xFF00);
    EXPECT_EQ(w.Green, 0xFF00);
    EXPECT_EQ(w.Blue, 0xFF00);
    EXPECT_EQ(w.Alpha, 0xFF00);
    const TTRIVERTEX c = Tgradient::vertex(0, 0, RGB(1, 2, 3));
    EXPECT_EQ(c.Red, 0x0100);
    EXPECT_EQ(c.Green, 0x0200);
    EXPECT_EQ(c.Blue, 0x0300);
}

// Box (2, 1)-(5, 12): rows 1..11 run from the top colour to the bottom colour in ten equal steps.
TEST(Gradient, BoxesShadeEdgeToEdge)
{
    Tgradient g;
    QImage img = canvas(8, 14);
    {
        QPainter p(&img);
        g.gradBox(p, QRect(2, 1, 3, 11), clBlack, RGB(200, 100, 250));
    }
    for (int row = 0; row <= 10; ++row) {
        const double t = row / 10.0;
        expectNear(img.pixel(3, 1 + row), int(200 * t + 0.5), int(100 * t + 0.5), int(250 * t + 0.5), 1, "vertical");
    }
    EXPECT_EQ(img.pixel(3, 0), toQRgb(0x123456));    // outside the box untouched
    EXPECT_EQ(img.pixel(3, 12), toQRgb(0x123456));
    EXPECT_EQ(img.pixel(1, 5), toQRgb(0x123456));
    EXPECT_EQ(img.pixel(5, 5), toQRgb(0x123456));

    QImage h = canvas(12, 3);
    {
        QPainter p(&h);
        g.gradBoxH(p, QRect(1, 0, 11, 3), clWhite, clRed);
    }
    for (int col = 0; col <= 10; ++col) {
        const int gb = int(255 - 25.5 * col + 0.5);
        expectNear(h.pixel(1 + col, 1), 255, gb, gb, 1, "horizontal");
    }
}

TEST(Gradient, EmptyBoxesAndTheMissingRoutine)
{
    Tgradient g;
    QImage img = canvas(10, 10);
    {
        QPainter p(&img);
        g.gradBox(p, QRect(0, 0, 10, 0), clBlack, clWhite);   // zero height: nothing
    }
    EXPECT_EQ(img, canvas(10, 10));

    int calls = 0;
    g.pt = [&calls](QPainter&, const std::vector<TTRIVERTEX>& v, const std::vector<TGRADIENT_MESH>& m, TgradientMode mode) {
        ++calls;
        EXPECT_EQ(mode, GRADIENT_FILL_RECT_H);
        EXPECT_EQ(v.size(), 2u);
        EXPECT_EQ(m.size(), 1u);
        return false;
    };
    {
        QPainter p(&img);
        g.gradBoxH(p, QRect(0, 0, 10, 0), clBlack, clWhite);   // handed on despite its zero height
    }
    EXPECT_EQ(calls, 1);

    g.pt = nullptr;   // the entry point missing: a plain fill with the 50 percent mix
    {
        QPainter p(&img);
        g.gradBox(p, QRect(2, 2, 4, 4), clBlack, clWhite);
        g.GradientTriangle(p, 0, 0, clRed, 9, 0, clRed, 0, 9, clRed);   // triangles: nothing
    }
    EXPECT_EQ(img.pixel(3, 3), qRgb(128, 128, 128));
    EXPECT_EQ(img.pixel(5, 5), qRgb(128, 128, 128));
    EXPECT_EQ(img.pixel(1, 1), toQRgb(0x123456));
    EXPECT_EQ(img.pixel(6, 6), toQRgb(0x123456));

    g.pt = [](QPainter&, const std::vector<TTRIVERTEX>&, const std::vector<TGRADIENT_MESH>&, TgradientMode) -> bool {
        throw std::runtime_error("broken");
    };
    {
        QPainter p(&img);
        g.gradBoxH(p, QRect(0, 0, 2, 2), clWhite, clBlack);   // a throwing routine counts as failed
    }
    EXPECT_EQ(img.pixel(0, 0), qRgb(128, 128, 128));
}

// Triangle (0, 0) red, (10, 0) green, (0, 10) blue: the pixel centre (2.5, 3.5) lies at weights
// 0.4, 0.25, 0.35, so its colour is (102, 63.75, 89.25) rounded.
TEST(Gradient, TriangleInterpolatesTheCornersPerPixel)
{
    Tgradient g;
    QImage img = canvas(12, 12);
    {
        QPainter p(&img);
        g.GradientTriangle(p, 0, 0, clRed, 10, 0, clLime, 0, 10, clBlue);
    }
    EXPECT_EQ(img.pixel(2, 3), qRgb(102, 64, 89));
    EXPECT_EQ(img.pixel(1, 0), qRgb(204, 38, 13));     // centre (1.5, 0.5): 0.8, 0.15, 0.05
    EXPECT_EQ(img.pixel(3, 4), qRgb(51, 89, 115));     // centre (3.5, 4.5): 0.2, 0.35, 0.45
    EXPECT_EQ(img.pixel(6, 6), toQRgb(0x123456));      // beyond the long edge
    EXPECT_EQ(img.pixel(11, 0), toQRgb(0x123456));
}

// Only the part on the canvas is shaded: a triangle far beyond it neither allocates its whole box
// nor leaves the canvas blank.
TEST(Gradient, HugeTrianglesShadeTheVisiblePart)
{
    Tgradient g;
    QImage img = canvas(20, 20);
    {
        QPainter p(&img);
        g.GradientTriangle(p, -1000000000, -1000000000, clRed, 2000000000, -1000000000, clRed, -1000000000,
                           2000000000, clRed);
        p.translate(10, 0);   // through a transform: the canvas mapped back
        g.GradientTriangle(p, 0, 0, clLime, 100000, 0, clLime, 0, 100000, clLime);
    }
    EXPECT_EQ(img.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(12, 2), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(19, 19), qRgb(0, 255, 0));
}

// A plain painter on a 32-bit image has the triangles written in place; a painter that clips,
// fades or draws into another format goes the long way. Both give the same pixels.
TEST(Gradient, TrianglesWrittenInPlaceMatchTheBlendedOnes)
{
    struct Tri {
        int x1, y1, x2, y2, x3, y3;
    } tris[] = {
        {0, 0, 30, 3, 7, 25},          // across the canvas
        {-40, 10, 50, -20, 20, 90},    // larger than the canvas on three sides
        {5, 5, 25, 5, 15, 5},          // no area: nothing
        {12, 28, 29, 8, 29, 28},       // a vertical and a horizontal edge through pixel centres
    };
    for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage direct(30, 30, f), scratch(30, 30, f);
        direct.fill(qRgb(18, 52, 86));
        scratch.fill(qRgb(18, 52, 86));
        Tgradient g;
        {
            QPainter a(&direct), b(&scratch);
            b.setClipRect(QRect(0, 0, 30, 30));   // a clip that takes nothing away
            for (const Tri& t : tris) {
                g.GradientTriangle(a, t.x1, t.y1, RGB(250, 10, 30), t.x2, t.y2, RGB(5, 200, 90), t.x3, t.y3, RGB(40, 60, 255));
                g.GradientTriangle(b, t.x1, t.y1, RGB(250, 10, 30), t.x2, t.y2, RGB(5, 200, 90), t.x3, t.y3, RGB(40, 60, 255));
            }
        }
        EXPECT_EQ(direct, scratch) << f;
        EXPECT_NE(direct.pixel(10, 10), qRgb(18, 52, 86));
    }

    // Half opacity is honoured on the long way: the mix of the fill and the shade.
    QImage faded = canvas(10, 10, clBlack);
    {
        QPainter p(&faded);
        p.setOpacity(0.5);
        Tgradient().GradientTriangle(p, -10, -10, clWhite, 30, -10, clWhite, -10, 30, clWhite);
    }
    expectNear(faded.pixel(2, 2), 128, 128, 128, 1, "half opacity");
}

TEST(Gradient, PolygonFansFromTheSeed)
{
    Tgradient g;
    std::vector<TTRIVERTEX> seen;
    std::vector<TGRADIENT_MESH> mesh;
    g.pt = [&](QPainter&, const std::vector<TTRIVERTEX>& v, const std::vector<TGRADIENT_MESH>& m, TgradientMode) {
        seen = v;
        mesh = m;
        return true;
    };
    QImage img = canvas(4, 4);
    QPainter p(&img);
    const QPoint one[] = {{1, 1}};
    g.gradepoly(p, one, 1, 2, 2, clBlack, clWhite);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(mesh.empty());
    const QPoint two[] = {{0, 0}, {3, 0}};
    g.gradepoly(p, two, 2, 2, 3, clBlack, clWhite);
    ASSERT_EQ(mesh.size(), 1u);
    EXPECT_EQ(mesh[0], (TGRADIENT_MESH{0, 1, 2}));
    EXPECT_EQ(seen[2].x, 2);
    EXPECT_EQ(seen[2].Red, 0xFF00);
    p.end();

    // drawn for real: a closed square around a white seed is white at the seed, black at the corners
    Tgradient real;
    QImage sq = canvas(21, 21);
    QPainter q(&sq);
    const QPoint ring[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}};
    real.gradepoly(q, ring, 5, 10, 10, clBlack, clWhite);
    q.end();
    expectNear(sq.pixel(10, 10), 242, 242, 242, 14, "seed");
    expectNear(sq.pixel(0, 10), 13, 13, 13, 14, "edge");
}

}  // namespace
