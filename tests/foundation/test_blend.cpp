#include "bitmap.h"
#include "i_blend.h"
#include <gtest/gtest.h>
#include <QPainter>
#include <cstring>
#include <random>

using namespace raster;

namespace {

QImage filled(int w, int h, TColor c, int bits = 24)
{
    QImage bm = newBitmap(w, h, bits);
    fillBitmap(bm, c);
    return bm;
}

QImage maskOf(const char* rows[], int h)   // '1' white, '0' black
{
    const int w = int(std::strlen(rows[0]));
    QImage m = newMono(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) setPixelColour(m, x, y, rows[y][x] == '1' ? clWhite : clBlack);
    return m;
}

bool allPixels(const QImage& bm, const QRect& r, TColor c)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (pixelColour(bm, x, y) != c) return false;
    return true;
}

} // namespace

TEST(Blend, StripsFollowTheirArithmetic)
{
    Tblend b;
    // 12000 x 1000: strips of 5000, 5000 and 2000 columns; half-width source at 0-2500, 2500-5000, 5000-6000
    EXPECT_EQ(b.strips(12000, 1000, 6000), (std::vector<Tstrip>{{0, 5000, 0, 2500}, {5000, 5000, 2500, 5000}, {10000, 2000, 5000, 6000}}));
    // the map size fits in one strip
    EXPECT_EQ(b.strips(1920, 960, 1920), (std::vector<Tstrip>{{0, 1920, 0, 1920}}));
    // a height of 0 gives no strips (no division by zero); a huge height one column per strip
    EXPECT_TRUE(b.strips(100, 0, 100).empty());
    EXPECT_TRUE(b.strips(100, -5, 100).empty());
    EXPECT_EQ(b.strips(3, 6000000, 3), (std::vector<Tstrip>{{0, 1, 0, 1}, {1, 1, 1, 2}, {2, 1, 2, 3}}));
    QImage t = filled(4, 4, clBlack), s = filled(4, 4, clWhite);
    EXPECT_FALSE(b.PercentBlend(t, 0, 0, 4, 0, s, 0, 0, 4, 4, 50));
    EXPECT_FALSE(b.BitBlt(t, 0, 0, 4, 0, s, 0, 0, SRCCOPY));
    EXPECT_TRUE(allPixels(t, t.rect(), clBlack));
}

TEST(Blend, StretchedBlendSamplesEachStripFromItsOwnColumns)
{
    // a source whose columns carry their own number, stretched twice as wide over three strips
    QImage src = newBitmap(6000, 1000, 24);
    for (int y : {0, 999})
        for (int x = 0; x < 6000; ++x) setPixelColour(src, x, y, RGB(x & 0xFF, x >> 8, 0));
    QImage dst = filled(12000, 1000, clBlack);
    Tblend b;
    ASSERT_TRUE(b.PercentBlend(dst, 0, 0, 12000, 1000, src, 0, 0, 6000, 1000, 100));
    auto column = [&](int x, int y) {
        TColor c = pixelColour(dst, x, y);
        return GetRValue(c) | (GetGValue(c) << 8);
    };
    for (int y : {0, 999}) {
        EXPECT_EQ(column(0, y), 0);
        EXPECT_EQ(column(4999, y), 2499);
        EXPECT_EQ(column(5000, y), 2500);
        EXPECT_EQ(column(10000, y), 5000);
        EXPECT_EQ(column(11999, y), 5999);
    }
}

TEST(Blend, PercentBlendForms)
{
    Tblend b;
    struct Case {
        double percent;
        int channel;   // black under white at that opacity
    } cases[] = {{0, 0}, {50, 128}, {25, 64}, {100, 255}, {-50, 128}, {150, 255}};
    for (const Case& c : cases) {
        QImage t = filled(3, 2, clBlack);
        ASSERT_TRUE(b.PercentBlend(t, filled(3, 2, clWhite), QSize(3, 2), c.percent));
        EXPECT_EQ(pixelColour(t, 2, 1), RGB(c.channel, c.channel, c.channel)) << c.percent;
    }
    // bitmap at (x, y); part of a bitmap; a box
    QImage t = filled(5, 5, clBlack);
    ASSERT_TRUE(b.PercentBlend(t, filled(2, 2, clWhite), 3, 3, 100));
    EXPECT_TRUE(allPixels(t, QRect(3, 3, 2, 2), clWhite));
    EXPECT_EQ(pixelColour(t, 2, 2), clBlack);
    ASSERT_TRUE(b.PercentBlend(t, filled(4, 4, clRed), 0, 0, 1, 1, 100));
    EXPECT_EQ(pixelColour(t, 0, 0), clRed);
    EXPECT_EQ(pixelColour(t, 1, 1), clBlack);
    ASSERT_TRUE(b.PercentBlend(t, filled(5, 5, clBlue), QRect(1, 1, 1, 1), 100));
    EXPECT_EQ(pixelColour(t, 1, 1), clBlue);
    // a source rectangle beyond the bitmap fails and draws nothing
    EXPECT_FALSE(b.PercentBlend(t, filled(2, 2, clWhite), 0, 0, 3, 3, 100));
    EXPECT_EQ(pixelColour(t, 2, 2), clBlack);
}

TEST(Blend, Blend32UsesSourceAlpha)
{
    QImage src(2, 1, QImage::Format_ARGB32_Premultiplied);
    src.setPixel(0, 0, qRgba(0, 0, 0, 255));
    src.setPixel(1, 0, qRgba(0, 0, 0, 0));
    QImage t = filled(2, 1, clWhite);
    Tblend b;
    ASSERT_TRUE(b.Blend32(t, 0, 0, 2, 1, src, 0, 0, 2, 1));
    EXPECT_EQ(pixelColour(t, 0, 0), clBlack);
    EXPECT_EQ(pixelColour(t, 1, 0), clWhite);
    EXPECT_FALSE(b.Blend32(t, 0, 0, 2, 1, filled(2, 1, clBlack), 0, 0, 2, 1));   // 24-bit source
}

TEST(Blend, MaskedBlendShowsWhereTheMaskSays)
{
    Tblend b;
    const QImage night = filled(4, 2, clWhite);
    const QImage black = newMono(4, 2, false);
    QImage t = filled(4, 2, clBlack);
    b.PercentBlend(t, night, QRect(0, 0, 4, 2), 50, &black, false);
    EXPECT_TRUE(allPixels(t, t.rect(), clBlack));   // all-black mask, not inverted: unchanged
    b.PercentBlend(t, night, QRect(0, 0, 4, 2), 50, &black, true);
    EXPECT_TRUE(allPixels(t, t.rect(), RGB(128, 128, 128)));   // inverted: blended everywhere

    // the map's use: night image blended only where the lit mask is black
    const char* lit[] = {"1100", "0110"};
    QImage mask = maskOf(lit, 2);
    QImage day = filled(4, 2, RGB(200, 100, 0));
    b.PercentBlend(day, filled(4, 2, clBlack), 0, 0, 40, &mask, true);
    const TColor dark = RGB(120, 60, 0);
    EXPECT_EQ(pixelColour(day, 0, 0), RGB(200, 100, 0));
    EXPECT_EQ(pixelColour(day, 2, 0), dark);
    EXPECT_EQ(pixelColour(day, 0, 1), dark);
    EXPECT_EQ(pixelColour(day, 1, 1), RGB(200, 100, 0));
    // at 100 percent the source is copied; grey turns the blended pixels grey
    QImage t2 = filled(4, 2, clBlack);
    b.PercentBlend(t2, filled(4, 2, RGB(30, 60, 90)), QRect(0, 0, 4, 2), 100, &mask, false, true);
    EXPECT_EQ(pixelColour(t2, 0, 0), RGB(60, 60, 60));
    EXPECT_EQ(pixelColour(t2, 3, 0), clBlack);
    // without a mask, grey blends the grey source
    QImage t3 = filled(1, 1, clBlack);
    b.PercentBlend(t3, filled(1, 1, RGB(30, 60, 90)), QRect(0, 0, 1, 1), 100, nullptr, false, true);
    EXPECT_EQ(pixelColour(t3, 0, 0), RGB(60, 60, 60));
}

TEST(Blend, PercentBlendWithDrawing)
{
    Tblend b;
    QImage t = filled(4, 4, clBlack);
    int calls = 0;
    ASSERT_TRUE(b.PercentBlend(t, 4, 4, 50, [&](QImage& canvas) {
        ++calls;
        EXPECT_EQ(canvas.size(), QSize(4, 4));
        EXPECT_EQ(pixelColour(canvas, 0, 0), clBlack);   // a copy of the target
        fillBitmap(canvas, QRect(0, 0, 2, 4), clWhite);
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pixelColour(t, 0, 0), RGB(128, 128, 128));
    EXPECT_EQ(pixelColour(t, 3, 3), clBlack);
}

TEST(Blend, Tints)
{
    Tblend b;
    // a system colour at 50 percent: black turns grey 128, white stays white
    QImage t = filled(2, 1, clBlack);
    setPixelColour(t, 1, 0, clWhite);
    b.Tint(t, QRect(0, 0, 2, 1), -16777201, 50);
    EXPECT_EQ(pixelColour(t, 0, 0), RGB(128, 128, 128));
    EXPECT_EQ(pixelColour(t, 1, 0), clWhite);
    // grey first, by the integer mean
    QImage g = filled(1, 1, RGB(10, 20, 31));
    b.Tint(g, QRect(0, 0, 1, 1), -16777201, 0);
    EXPECT_EQ(pixelColour(g, 0, 0), RGB(20, 20, 20));
    // a colour at 50 percent over white; an empty box changes nothing
    QImage w = filled(3, 3, clWhite);
    b.Tint(w, QRect(1, 1, 1, 1), clRed, 50);
    EXPECT_EQ(pixelColour(w, 1, 1), RGB(255, 127, 127));
    EXPECT_EQ(pixelColour(w, 0, 0), clWhite);
    QImage before = w;
    b.Tint(w, QRect(1, 1, 0, 2), clRed, 50);
    b.Tint(w, QRect(1, 1, 2, -1), clRed, 50);
    EXPECT_EQ(w, before);

    // through a mask: where it is black, or white when inverted
    const char* rows[] = {"0011"};
    QImage mask = maskOf(rows, 1);
    for (bool invert : {false, true}) {
        QImage m = filled(4, 1, clWhite);
        b.Tint(m, 4, 1, clBlue, 100, &mask, invert);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelColour(m, x, 0), (x < 2) != invert ? clBlue : clWhite) << x << invert;
    }
    // a box at an offset reads the mask at the box's position
    QImage big = filled(4, 1, clWhite);
    b.Tint(big, QRect(2, 0, 2, 1), clBlack, 50, &mask, true);
    EXPECT_EQ(pixelColour(big, 2, 0), RGB(127, 127, 127));
    EXPECT_EQ(pixelColour(big, 1, 0), clWhite);
}

// The masked tint as a copy into a 24-bit scratch, the plain tint of that, and a masked blit back:
// the one-pass form must give the same bytes for every format, colour, box and mask.
TEST(Blend, MaskedTintMatchesCopyTintBlit)
{
    std::mt19937 rng(37);
    auto randomImage = [&](int w, int h, QImage::Format f) {
        QImage im(w, h, f);
        for (int y = 0; y < h; ++y) {
            uchar* p = im.scanLine(y);
            for (qsizetype i = 0; i < im.bytesPerLine(); ++i) p[i] = uchar(rng());
        }
        return im;
    };
    struct Case { TColor colour; double percent; };
    const Case cases[] = {{clWhite, 3}, {clRed, 50}, {RGB(12, 200, 77), 100}, {clBlack, 0}, {-16777201, 30}, {clBlue, 140}};
    const QRect boxes[] = {QRect(0, 0, 37, 23), QRect(5, 3, 20, 12), QRect(-4, -2, 50, 40), QRect(30, 20, 20, 10)};
    for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_BGR888})
        for (const Case& c : cases)
            for (const QRect& box : boxes)
                for (bool invert : {false, true}) {
                    const QImage canvas = randomImage(37, 23, f);
                    // the mask a little smaller than the canvas: outside it counts as black
                    QImage mask = randomImage(33, 21, QImage::Format_Mono);
                    mask.setColorTable(monoColourTable());
                    QImage expected = canvas;
                    {
                        Tblend old;
                        QImage temp = newBitmap(box.width(), box.height(), 24);
                        const QRect local(0, 0, box.width(), box.height());
                        if (c.percent == 100 && c.colour >= 0) {
                            fillBitmap(temp, local, c.colour);
                        } else {
                            raster::bitBlt(temp, 0, 0, box.width(), box.height(), &expected, box.left(), box.top(), SRCCOPY);
                            old.Tint(temp, local, c.colour, c.percent);
                        }
                        const Rop3 fore = invert ? SRCCOPY : DSTCOPY, back = invert ? DSTCOPY : SRCCOPY;
                        old.MaskBlt(expected, box.left(), box.top(), box.width(), box.height(), temp, 0, 0, mask, box.left(),
                                    box.top(), makeRop4(fore, back));
                    }
                    QImage got = canvas;
                    Tblend b;
                    b.Tint(got, box, c.colour, c.percent, &mask, invert);
                    ASSERT_EQ(got.format(), expected.format());
                    for (int y = 0; y < got.height(); ++y)
                        ASSERT_EQ(std::memcmp(got.constScanLine(y), expected.constScanLine(y), size_t(got.width()) * (got.depth() / 8)), 0)
                            << "format " << f << " colour " << c.colour << " percent " << c.percent << " row " << y << " invert " << invert;
                }
}

TEST(Blend, MasksAndMaskedDraws)
{
    Tblend b;
    // MonoAsColour: the colour where the mono bitmap is black
    const char* rows[] = {"0101"};
    QImage mono = maskOf(rows, 1);
    QImage c = filled(4, 1, clWhite);
    b.MonoAsColour(c, QRect(0, 0, 4, 1), clRed, mono);
    EXPECT_EQ(pixelColour(c, 0, 0), clRed);
    EXPECT_EQ(pixelColour(c, 1, 0), clWhite);
    EXPECT_EQ(pixelColour(c, 2, 0), clRed);

    // MaskDraw: bm (from its origin) where the mask is black; also with bitmap and mask exchanged
    QImage bm = filled(4, 1, clLime);
    for (bool exchanged : {false, true}) {
        QImage canvas = filled(6, 1, clBlack);
        ASSERT_TRUE(exchanged ? b.MaskDraw(canvas, QRect(2, 0, 4, 1), mono, bm) : b.MaskDraw(canvas, QRect(2, 0, 4, 1), bm, mono));
        EXPECT_EQ(pixelColour(canvas, 2, 0), clLime);
        EXPECT_EQ(pixelColour(canvas, 3, 0), clBlack);
        EXPECT_EQ(pixelColour(canvas, 4, 0), clLime);
        EXPECT_EQ(pixelColour(canvas, 1, 0), clBlack);
    }
    QImage canvas = filled(2, 1, clBlack);
    EXPECT_FALSE(b.MaskDraw(canvas, QRect(0, 0, 2, 1), bm, bm));   // no mono mask

    // ColourMaskDraw / WhiteMaskDraw: pixels of the colour are transparent
    QImage sprite = filled(3, 1, clWhite);
    setPixelColour(sprite, 1, 0, clRed);
    QImage back = filled(3, 1, clBlue);
    ASSERT_TRUE(b.WhiteMaskDraw(back, QRect(0, 0, 3, 1), sprite));
    EXPECT_EQ(pixelColour(back, 0, 0), clBlue);
    EXPECT_EQ(pixelColour(back, 1, 0), clRed);

    // ColourToMono: every pixel of the colour gives an all-white mask
    QImage m;
    b.ColourToMono(filled(5, 3, clRed), m, clRed);
    EXPECT_EQ(m.format(), QImage::Format_Mono);
    EXPECT_EQ(m.size(), QSize(5, 3));
    EXPECT_TRUE(allPixels(m, m.rect(), clWhite));
    b.ColourToMono(sprite, m, clRed);
    EXPECT_EQ(pixelColour(m, 0, 0), clBlack);
    EXPECT_EQ(pixelColour(m, 1, 0), clWhite);
}

TEST(Blend, MaskBltAndStretchThroughStrips)
{
    Tblend b;
    // the night lights: keep the day where the mask is white, OR the night in where it is black
    const char* rows[] = {"10"};
    QImage mask = maskOf(rows, 1);
    QImage day = filled(2, 1, RGB(16, 16, 16));
    ASSERT_TRUE(b.MaskBlt(day, 0, 0, 2, 1, filled(2, 1, RGB(0, 0, 240)), 0, 0, mask, 0, 0, makeRop4(DSTCOPY, SRCPAINT)));
    EXPECT_EQ(pixelColour(day, 0, 0), RGB(16, 16, 16));
    EXPECT_EQ(pixelColour(day, 1, 0), RGB(16, 16, 240));
    EXPECT_FALSE(b.MaskBlt(day, 0, 0, 2, 1, day, 0, 0, day, 0, 0, makeRop4(DSTCOPY, SRCPAINT)));   // colour "mask"

    // shrinking smooths, enlarging repeats pixels
    QImage src = filled(4, 1, clBlack);
    setPixelColour(src, 2, 0, clWhite);
    setPixelColour(src, 3, 0, clWhite);
    QImage small = filled(2, 1, clRed);
    ASSERT_TRUE(b.StretchBlt(small, 0, 0, 2, 1, src, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(pixelColour(small, 0, 0), clBlack);
    EXPECT_EQ(pixelColour(small, 1, 0), clWhite);
    QImage large = filled(8, 1, clRed);
    ASSERT_TRUE(b.StretchBlt(large, 0, 0, 8, 1, src, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(pixelColour(large, 3, 0), clBlack);
    EXPECT_EQ(pixelColour(large, 4, 0), clWhite);
    ASSERT_TRUE(b.CopyRect(large, filled(1, 1, clBlue), QRect(7, 0, 1, 1), 0, 0));
    EXPECT_EQ(pixelColour(large, 7, 0), clBlue);

    // the parallelogram blit needs three points
    EXPECT_FALSE(b.PlgBlt(large, {{0, 0}, {1, 0}}, src, 0, 0, 4, 1, nullptr, 0, 0));
    ASSERT_TRUE(b.PlgBlt(large, {{0, 0}, {4, 0}, {0, 1}}, src, 0, 0, 4, 1, nullptr, 0, 0));
    EXPECT_EQ(pixelColour(large, 2, 0), clWhite);
}

TEST(Blend, FeatherEdgeAndMaskPolygonStayInsideThePolygons)
{
    Tblend b;
    const Tpoints square = {{5, 5}, {25, 5}, {25, 25}, {5, 25}, {5, 5}};
    QImage c = filled(30, 30, clWhite);
    b.FeatherEdge(c, 30, 30, square, {}, clRed, 2, 100, 1);
    EXPECT_EQ(pixelColour(c, 2, 2), clWhite);     // outside: untouched
    EXPECT_EQ(pixelColour(c, 27, 15), clWhite);
    EXPECT_EQ(pixelColour(c, 5, 15), clRed);      // along the edge, inside
    EXPECT_EQ(pixelColour(c, 15, 15), clWhite);   // far inside
    // in several steps the band fades towards the inside
    QImage s = filled(30, 30, clWhite);
    b.FeatherEdge(s, 30, 30, square, {5}, clBlack, 3, 60, 3);
    EXPECT_LT(GetRValue(pixelColour(s, 5, 15)), GetRValue(pixelColour(s, 7, 15)));
    EXPECT_LT(GetRValue(pixelColour(s, 7, 15)), 255);
    EXPECT_EQ(pixelColour(s, 15, 15), clWhite);

    // MaskPolygon: the drawing is kept only inside, at the opacity
    QImage m = filled(30, 30, clWhite);
    b.MaskPolygon(m, 30, 30, square, {}, 100, [](QImage& canvas) { fillBitmap(canvas, clBlue); });
    EXPECT_EQ(pixelColour(m, 15, 15), clBlue);
    EXPECT_EQ(pixelColour(m, 2, 2), clWhite);
    QImage half = filled(30, 30, clWhite);
    b.MaskPolygon(half, 30, 30, square, {}, 50, [](QImage& canvas) { fillBitmap(canvas, clBlack); });
    EXPECT_EQ(pixelColour(half, 15, 15), RGB(128, 128, 128));
}

TEST(Blend, Palettes)
{
    Tblend b;
    QVector<QRgb> grey = b.graypalette();
    ASSERT_EQ(grey.size(), 256);
    EXPECT_EQ(grey[0], qRgb(0, 0, 0));
    EXPECT_EQ(grey[200], qRgb(200, 200, 200));
    QVector<QRgb> tint = b.tintPalette(255, 0, 100);
    ASSERT_EQ(tint.size(), 256);
    EXPECT_EQ(tint[0], qRgb(255, 0, 100));   // black maps to the colour
    EXPECT_EQ(tint[255], qRgb(255, 255, 255));   // white stays white
    EXPECT_EQ(tint[128], qRgb(255, 128, 178));   // 128 / 255 x 155 + 100 = 177.8
}
