#include "bitmap.h"
#include "rasterops.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <QPainter>
#include <vector>

using namespace raster;

namespace {

QImage row24(std::initializer_list<TColor> colours)
{
    QImage bm = newBitmap(int(colours.size()), 1, 24);
    int x = 0;
    for (TColor c : colours) setPixelColour(bm, x++, 0, c);
    return bm;
}

QImage monoRow(const char* bits)   // "1" white, "0" black
{
    const int n = int(std::strlen(bits));
    QImage m = newMono(n, 1, false);
    for (int x = 0; x < n; ++x) setPixelColour(m, x, 0, bits[x] == '1' ? clWhite : clBlack);
    return m;
}

std::vector<TColor> rowOf(const QImage& bm, int y = 0)
{
    std::vector<TColor> out;
    for (int x = 0; x < bm.width(); ++x) out.push_back(pixelColour(bm, x, y));
    return out;
}

std::string bitsOf(const QImage& m, int y = 0)
{
    std::string s;
    for (int x = 0; x < m.width(); ++x) s += pixelColour(m, x, y) == clWhite ? '1' : '0';
    return s;
}

} // namespace

TEST(Raster, NamedOperationsDoWhatTheirNamesSay)
{
    const TColor d = 0x5A3C0F, s = 0x33CC96, p = 0x0F0FF0;
    auto each = [](TColor a, TColor b, TColor c, std::function<int(int, int, int)> f) {
        return RGB(f(GetRValue(a), GetRValue(b), GetRValue(c)) & 0xFF, f(GetGValue(a), GetGValue(b), GetGValue(c)) & 0xFF,
                   f(GetBValue(a), GetBValue(b), GetBValue(c)) & 0xFF);
    };
    struct Case {
        const char* name;
        Rop3 rop;
        std::function<int(int, int, int)> f;   // (p, s, d)
    } cases[] = {
        {"SRCCOPY", SRCCOPY, [](int, int s, int) { return s; }},
        {"SRCPAINT", SRCPAINT, [](int, int s, int d) { return s | d; }},
        {"SRCAND", SRCAND, [](int, int s, int d) { return s & d; }},
        {"SRCINVERT", SRCINVERT, [](int, int s, int d) { return s ^ d; }},
        {"SRCERASE", SRCERASE, [](int, int s, int d) { return s & ~d; }},
        {"DSna", DSna, [](int, int s, int d) { return d & ~s; }},
        {"NOTSRCCOPY", NOTSRCCOPY, [](int, int s, int) { return ~s; }},
        {"NOTSRCERASE", NOTSRCERASE, [](int, int s, int d) { return ~(s | d); }},
        {"MERGEPAINT", MERGEPAINT, [](int, int s, int d) { return ~s | d; }},
        {"MERGECOPY", MERGECOPY, [](int p, int s, int) { return p & s; }},
        {"DSTINVERT", DSTINVERT, [](int, int, int d) { return ~d; }},
        {"DSTCOPY", DSTCOPY, [](int, int, int d) { return d; }},
        {"PATCOPY", PATCOPY, [](int p, int, int) { return p; }},
        {"PATINVERT", PATINVERT, [](int p, int, int d) { return p ^ d; }},
        {"BLACKNESS", BLACKNESS, [](int, int, int) { return 0; }},
        {"WHITENESS", WHITENESS, [](int, int, int) { return 255; }},
    };
    const QImage src = row24({s});
    for (const Case& c : cases) {
        QImage dst = row24({d});
        bitBlt(dst, 0, 0, 1, 1, &src, 0, 0, c.rop, p);
        EXPECT_EQ(pixelColour(dst, 0, 0), each(p, s, d, c.f)) << c.name;
        EXPECT_EQ(applyRop(ropIndex(c.rop), 0x0F, 0x33, 0x55), std::uint8_t(c.f(0x0F, 0x33, 0x55))) << c.name;
    }
}

TEST(Raster, EveryOperationIndexMatchesItsTruthTable)
{
    // the fast paths and the generic evaluation agree for all 256 codes, in 24 and 32 bits
    const TColor d = 0x5A3C0F, s = 0x33CC96, p = 0x0F0FF0;
    for (int bits : {24, 32}) {
        QImage src = newBitmap(1, 1, bits);
        setPixelColour(src, 0, 0, s);
        for (int idx = 0; idx < 256; ++idx) {
            QImage dst = newBitmap(1, 1, bits);
            setPixelColour(dst, 0, 0, d);
            bitBlt(dst, 0, 0, 1, 1, &src, 0, 0, ropFromIndex(std::uint8_t(idx)), p);
            TColor want = RGB(applyRop(std::uint8_t(idx), GetRValue(p), GetRValue(s), GetRValue(d)),
                              applyRop(std::uint8_t(idx), GetGValue(p), GetGValue(s), GetGValue(d)),
                              applyRop(std::uint8_t(idx), GetBValue(p), GetBValue(s), GetBValue(d)));
            ASSERT_EQ(pixelColour(dst, 0, 0), want) << "index " << idx << " at " << bits << " bits";
            if (bits == 32) {
                ASSERT_EQ(dst.pixel(0, 0) >> 24, 0xFFu);
            }
        }
    }
}

TEST(Raster, MonoAndColourConvertAsTheWindowsLayerDoes)
{
    // mono into colour: black and white
    QImage dst = row24({clRed, clRed, clRed});
    QImage m = monoRow("101");
    bitBlt(dst, 0, 0, 3, 1, &m, 0, 0, SRCCOPY);
    EXPECT_EQ(rowOf(dst), (std::vector<TColor>{clWhite, clBlack, clWhite}));
    // colour into mono: the source background colour is white, everything else black
    QImage src = row24({clRed, clWhite, clBlue});
    QImage out = newMono(3, 1, false);
    bitBlt(out, 0, 0, 3, 1, &src, 0, 0, SRCCOPY);
    EXPECT_EQ(bitsOf(out), "010");
    bitBlt(out, 0, 0, 3, 1, &src, 0, 0, SRCCOPY, clWhite, clRed);
    EXPECT_EQ(bitsOf(out), "100");
    // a brush into mono is white only when white
    bitBlt(out, 0, 0, 3, 1, nullptr, 0, 0, PATCOPY, clYellow);
    EXPECT_EQ(bitsOf(out), "000");
    bitBlt(out, 0, 0, 3, 1, nullptr, 0, 0, PATCOPY, clWhite);
    EXPECT_EQ(bitsOf(out), "111");
}

TEST(Raster, MonoBlitsAtBitOffsets)
{
    // a mask shifted to a longitude: copied at x and at x - width, then another ORed in
    QImage mask = monoRow("1100000011");
    QImage shifted = newMono(10, 1, false);
    bitBlt(shifted, 3, 0, 10, 1, &mask, 0, 0, SRCCOPY);
    bitBlt(shifted, 3 - 10, 0, 10, 1, &mask, 0, 0, SRCCOPY);
    EXPECT_EQ(bitsOf(shifted), "0111100000");
    QImage other = monoRow("0000010000");
    bitBlt(shifted, 0, 0, 10, 1, &other, 0, 0, SRCPAINT);
    EXPECT_EQ(bitsOf(shifted), "0111110000");
    // wider than a byte, crossing byte borders
    QImage wide = newMono(21, 2, false);
    QImage ones = newMono(9, 2, true);
    bitBlt(wide, 6, 1, 9, 1, &ones, 0, 0, SRCCOPY);
    EXPECT_EQ(bitsOf(wide, 0), std::string(21, '0'));
    EXPECT_EQ(bitsOf(wide, 1), "000000111111111000000");
}

TEST(Raster, MaskBlitAppliesForegroundOnWhiteAndBackgroundOnBlack)
{
    // the night lights: keep the day where the mask is white, OR the night image in where black
    QImage day = row24({0x101010, 0x101010, 0x101010, 0x101010, 0x101010});
    QImage night = row24({0x0000F0, 0x0000F0, 0x0000F0, 0x0000F0, 0x0000F0});
    QImage mask = monoRow("1010");   // narrower than the blit: the rest takes the background
    maskBlt(day, 0, 0, 5, 1, &night, 0, 0, mask, 0, 0, DSTCOPY, SRCPAINT);
    EXPECT_EQ(rowOf(day), (std::vector<TColor>{0x101010, 0x1010F0, 0x101010, 0x1010F0, 0x1010F0}));
    // a mask read at an offset; a brush as background
    QImage canvas = row24({clWhite, clWhite, clWhite});
    QImage mono = monoRow("00110");
    maskBlt(canvas, 0, 0, 3, 1, &canvas, 0, 0, mono, 1, 0, DSTCOPY, PATCOPY, clRed);
    EXPECT_EQ(rowOf(canvas), (std::vector<TColor>{clRed, clWhite, clWhite}));
    EXPECT_EQ(makeRop4(DSTCOPY, SRCPAINT), 0xEEAA0029u);
    EXPECT_EQ(rop4Fore(makeRop4(DSTCOPY, SRCPAINT)), ropFromIndex(0xAA));
    EXPECT_EQ(rop4Back(makeRop4(DSTCOPY, SRCPAINT)), ropFromIndex(0xEE));
}

TEST(Raster, BlitsClipToEveryBitmap)
{
    QImage dst = row24({clBlack, clBlack, clBlack, clBlack});
    QImage src = row24({clRed, clLime});
    bitBlt(dst, -1, 0, 4, 1, &src, 0, 0, SRCCOPY);   // target starts outside
    EXPECT_EQ(rowOf(dst), (std::vector<TColor>{clLime, clBlack, clBlack, clBlack}));
    bitBlt(dst, 2, 0, 4, 1, &src, 0, 0, SRCCOPY);    // source ends first
    EXPECT_EQ(rowOf(dst), (std::vector<TColor>{clLime, clBlack, clRed, clLime}));
    bitBlt(dst, 0, 0, 4, 5, &src, -4, 0, SRCCOPY);   // source wholly outside
    EXPECT_EQ(rowOf(dst), (std::vector<TColor>{clLime, clBlack, clRed, clLime}));
    // the source may be the target itself
    bitBlt(dst, 1, 0, 3, 1, &dst, 0, 0, SRCCOPY);
    EXPECT_EQ(rowOf(dst), (std::vector<TColor>{clLime, clLime, clBlack, clRed}));
}

TEST(Raster, StretchNearestAndHalftone)
{
    QImage src = row24({clRed, clBlue});
    QImage dst = newBitmap(4, 1, 24);
    stretchBlt(dst, 0, 0, 4, 1, src, 0, 0, 2, 1, SRCCOPY, StretchMode::colorOnColor);
    EXPECT_EQ(rowOf(dst), (std::vector<TColor>{clRed, clRed, clBlue, clBlue}));
    stretchBlt(dst, 4, 0, -4, 1, src, 0, 0, 2, 1, SRCCOPY, StretchMode::colorOnColor);   // mirrored
    EXPECT_EQ(rowOf(dst), (std::vector<TColor>{clBlue, clBlue, clRed, clRed}));
    QImage tall = newBitmap(1, 3, 24);
    stretchBlt(tall, 0, 0, 1, 3, src, 1, 0, 1, 1, SRCCOPY, StretchMode::colorOnColor);
    EXPECT_EQ(pixelColour(tall, 0, 2), clBlue);
    // halftone averages when shrinking
    QImage bw = row24({clBlack, clBlack, clWhite, clWhite});
    QImage half = newBitmap(2, 1, 24);
    stretchBlt(half, 0, 0, 2, 1, bw, 0, 0, 4, 1, SRCCOPY, StretchMode::halftone);
    EXPECT_EQ(rowOf(half), (std::vector<TColor>{clBlack, clWhite}));
    QImage one = newBitmap(1, 1, 24);
    stretchBlt(one, 0, 0, 1, 1, row24({clBlack, clWhite}), 0, 0, 2, 1, SRCCOPY, StretchMode::halftone);
    EXPECT_NEAR(GetRValue(pixelColour(one, 0, 0)), 128, 2);
}

TEST(Raster, ParallelogramBlit)
{
    QImage src = newBitmap(2, 2, 24);
    setPixelColour(src, 0, 0, clRed);
    setPixelColour(src, 1, 0, clLime);
    setPixelColour(src, 0, 1, clBlue);
    setPixelColour(src, 1, 1, clYellow);
    // identity
    QImage dst = newBitmap(2, 2, 24);
    fillBitmap(dst, clBlack);
    const QPoint same[3] = {{0, 0}, {2, 0}, {0, 2}};
    ASSERT_TRUE(plgBlt(dst, same, src, 0, 0, 2, 2));
    EXPECT_EQ(rowOf(dst, 0), rowOf(src, 0));
    EXPECT_EQ(rowOf(dst, 1), rowOf(src, 1));
    // a quarter turn clockwise: the upper-left corner goes to the upper right
    const QPoint turned[3] = {{2, 0}, {2, 2}, {0, 0}};
    ASSERT_TRUE(plgBlt(dst, turned, src, 0, 0, 2, 2));
    EXPECT_EQ(rowOf(dst, 0), (std::vector<TColor>{clBlue, clRed}));
    EXPECT_EQ(rowOf(dst, 1), (std::vector<TColor>{clYellow, clLime}));
    // doubled, with a mask that hides the source's right column
    QImage big = newBitmap(4, 4, 24);
    fillBitmap(big, clBlack);
    QImage mask = newMono(2, 2, true);
    setPixelColour(mask, 1, 0, clBlack);
    setPixelColour(mask, 1, 1, clBlack);
    const QPoint doubled[3] = {{0, 0}, {4, 0}, {0, 4}};
    ASSERT_TRUE(plgBlt(big, doubled, src, 0, 0, 2, 2, &mask, 0, 0));
    EXPECT_EQ(rowOf(big, 0), (std::vector<TColor>{clRed, clRed, clBlack, clBlack}));
    EXPECT_EQ(rowOf(big, 3), (std::vector<TColor>{clBlue, clBlue, clBlack, clBlack}));
    const QPoint flat[3] = {{0, 0}, {2, 2}, {1, 1}};
    EXPECT_FALSE(plgBlt(big, flat, src, 0, 0, 2, 2));
}

TEST(Raster, ConstantAlphaRoundsToNearest)
{
    struct Case {
        int s, d, a, want;
    } cases[] = {
        {255, 0, 128, 128}, {0, 255, 128, 127}, {100, 200, 64, 175}, {7, 9, 0, 9}, {7, 9, 255, 7}, {255, 255, 77, 255},
    };
    for (const Case& c : cases) {
        QImage dst = row24({RGB(c.d, c.d, c.d)});
        QImage src = row24({RGB(c.s, c.s, c.s)});
        ASSERT_TRUE(alphaBlend(dst, 0, 0, 1, 1, src, 0, 0, 1, 1, c.a));
        EXPECT_EQ(pixelColour(dst, 0, 0), RGB(c.want, c.want, c.want)) << c.s << " over " << c.d << " at " << c.a;
    }
    // stretched (nearest), into 32 bits, and the failures
    QImage dst32 = newBitmap(4, 1, 32);
    fillBitmap(dst32, clBlack);
    ASSERT_TRUE(alphaBlend(dst32, 0, 0, 4, 1, row24({clRed, clBlue}), 0, 0, 2, 1, 255));
    EXPECT_EQ(rowOf(dst32), (std::vector<TColor>{clRed, clRed, clBlue, clBlue}));
    EXPECT_EQ(dst32.pixel(0, 0) >> 24, 0xFFu);
    QImage src = row24({clRed, clBlue});
    EXPECT_FALSE(alphaBlend(dst32, 0, 0, 4, 1, src, 1, 0, 2, 1, 100));   // source rectangle outside the source
    EXPECT_FALSE(alphaBlend(dst32, 0, 0, -1, 1, src, 0, 0, 2, 1, 100));
    QImage mono = newMono(2, 1, true);
    EXPECT_FALSE(alphaBlend(mono, 0, 0, 2, 1, src, 0, 0, 2, 1, 100));
    EXPECT_TRUE(alphaBlend(dst32, 0, 0, 0, 1, src, 0, 0, 2, 1, 100));     // nothing to do
}

TEST(Raster, PerPixelAlphaUsesThePremultipliedSource)
{
    QImage src(2, 1, QImage::Format_ARGB32_Premultiplied);
    src.setPixel(0, 0, qRgba(128, 0, 0, 128));   // half-transparent red
    src.setPixel(1, 0, qRgba(0, 0, 0, 0));       // transparent
    QImage dst = row24({clWhite, clLime});
    ASSERT_TRUE(alphaBlendPixels(dst, 0, 0, 2, 1, src, 0, 0, 2, 1));
    EXPECT_EQ(rowOf(dst), (std::vector<TColor>{RGB(255, 127, 127), clLime}));
    QImage straight(1, 1, QImage::Format_ARGB32);
    straight.setPixel(0, 0, qRgba(255, 0, 0, 128));   // the same colour, not premultiplied
    QImage d2 = row24({clWhite});
    ASSERT_TRUE(alphaBlendPixels(d2, 0, 0, 1, 1, straight, 0, 0, 1, 1));
    EXPECT_EQ(pixelColour(d2, 0, 0), RGB(255, 127, 127));
    EXPECT_FALSE(alphaBlendPixels(d2, 0, 0, 1, 1, row24({clRed}), 0, 0, 1, 1));   // no alpha channel
}

TEST(Raster, MaskedBlendOnlyWhereTheMaskSelects)
{
    QImage src = row24({clWhite, clWhite, clWhite, clWhite, clWhite, clWhite, clWhite, clWhite, clWhite, clWhite});
    const char* bits = "1100101001";
    struct Case {
        bool invert, grey;
        const char* blended;
    } cases[] = {{false, false, "1100101001"}, {true, false, "0011010110"}, {true, true, "0011010110"}};
    for (const Case& c : cases) {
        QImage dst = newBitmap(10, 1, 24);
        fillBitmap(dst, clRed);
        maskedBlend(dst, QRect(0, 0, 10, 1), src, monoRow(bits), 128, c.invert, c.grey);
        const TColor blended = c.grey ? RGB(170, 170, 170) : RGB(255, 128, 128);
        for (int x = 0; x < 10; ++x) EXPECT_EQ(pixelColour(dst, x, 0), c.blended[x] == '1' ? blended : clRed) << x;
    }
    // a box at an offset reads the mask at the box's position; outside the mask nothing changes
    QImage dst = newBitmap(12, 1, 24);
    fillBitmap(dst, clBlack);
    QImage white = newBitmap(12, 1, 24);
    fillBitmap(white, clWhite);
    maskedBlend(dst, QRect(2, 0, 9, 1), white, monoRow("0011111"), 255, true);
    EXPECT_EQ(bitsOf(dst), "000000000000");
    maskedBlend(dst, QRect(3, 0, 9, 1), white, monoRow("0111111"), 255, false);
    EXPECT_EQ(bitsOf(dst), "000111100000");
    // formats mixed: a 32-bit target under a 24-bit source keeps its 0xFF byte
    QImage dst32 = newBitmap(3, 1, 32);
    fillBitmap(dst32, clBlack);
    maskedBlend(dst32, QRect(1, 0, 2, 1), white, monoRow("011"), 255, false);
    EXPECT_EQ(rowOf(dst32), (std::vector<TColor>{clBlack, clWhite, clWhite}));
    EXPECT_EQ(dst32.pixel(1, 0) >> 24, 0xFFu);
}

TEST(Raster, PolygonFillsCoverPixelCentres)
{
    QImage bm = newBitmap(6, 6, 24);
    fillBitmap(bm, clBlack);
    const Tpoints square = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
    fillPolygon(bm, square, {}, 0x000102);   // a hit-map value stays exact
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(pixelColour(bm, x, y), (x >= 1 && x < 4 && y >= 1 && y < 4) ? 0x000102 : clBlack) << x << "," << y;

    // two rings: the inner is a hole with the alternate rule, filled with winding when both turn alike
    const Tpoints rings = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {2, 2}, {4, 2}, {4, 4}, {2, 4}};
    QImage alt = newMono(6, 6, false), wind = newMono(6, 6, false);
    fillPolygon(alt, rings, {4, 4}, clWhite);
    fillPolygon(wind, rings, {4, 4}, clWhite, true);
    EXPECT_EQ(bitsOf(alt, 3), "110011");
    EXPECT_EQ(bitsOf(wind, 3), "111111");
    // a triangle clipped by the bitmap's edge
    QImage tri = newMono(4, 4, false);
    fillPolygons(tri, {{{-4, 0}, {4, 0}, {0, 8}}}, clWhite);
    EXPECT_EQ(bitsOf(tri, 0), "1111");
    EXPECT_EQ(bitsOf(tri, 3), "1100");
}

TEST(Bitmaps, FormatsSizesAndConversions)
{
    EXPECT_EQ(newBitmap(3, 2, 1).format(), QImage::Format_Mono);
    EXPECT_EQ(newBitmap(3, 2, 24).format(), QImage::Format_BGR888);
    EXPECT_EQ(newBitmap(3, 2, 32).format(), QImage::Format_RGB32);
    // 24 bit: blue first in memory
    QImage bm = newBitmap(2, 1, 24);
    setPixelColour(bm, 0, 0, RGB(1, 2, 3));
    EXPECT_EQ(bm.constScanLine(0)[0], 3);
    EXPECT_EQ(bm.constScanLine(0)[2], 1);
    EXPECT_EQ(toQRgb(RGB(1, 2, 3)), qRgb(1, 2, 3));
    EXPECT_EQ(fromQRgb(qRgb(1, 2, 3)), RGB(1, 2, 3));

    // resizing keeps the top-left part and makes the new parts white
    QImage r = newBitmap(2, 2, 24);
    fillBitmap(r, clRed);
    resizeBitmap(r, 3, 1);
    EXPECT_EQ(rowOf(r), (std::vector<TColor>{clRed, clRed, clWhite}));
    QImage m = newMono(2, 1, false);
    resizeBitmap(m, 9, 2);
    EXPECT_EQ(bitsOf(m, 0), "001111111");
    EXPECT_EQ(bitsOf(m, 1), "111111111");
    // scratch bitmaps only grow
    QImage g;
    growBitmap(g, 4, 2, 24);
    growBitmap(g, 2, 3, 24);
    EXPECT_EQ(g.size(), QSize(4, 3));

    // a mono image with the table the other way round reads the same after normalising
    QImage inv = newMono(3, 1, false);
    inv.setColorTable({0xFFFFFFFFu, 0xFF000000u});   // bit 0 white
    inv.setPixel(1, 0, 1);                           // black
    normaliseMono(inv);
    EXPECT_EQ(bitsOf(inv), "101");
    // colour to mono by a background colour, and back
    QImage c = row24({clRed, clBlue, clRed});
    convertBitmap(c, 1, clRed);
    EXPECT_EQ(bitsOf(c), "101");
    convertBitmap(c, 24);
    EXPECT_EQ(rowOf(c), (std::vector<TColor>{clWhite, clBlack, clWhite}));

    // the image under a painter
    QImage canvas = newBitmap(2, 2, 24);
    QPainter p(&canvas);
    EXPECT_EQ(painterImage(p), &canvas);
}

// A big bitmap on large pages is a 32-bit bitmap like any other: drawn on in place, copied on
// write, its memory starting on a large page; a small one is an ordinary bitmap.
TEST(Bitmaps, LargePageBitmapsAreOrdinaryBitmaps)
{
    for (const QSize size : {QSize(1920, 1920), QSize(1000, 1100), QSize(100, 50)}) {
        SCOPED_TRACE(size.width());
        QImage bm = newLargePageBitmap(size.width(), size.height());
        ASSERT_EQ(bm.size(), size);
        EXPECT_EQ(bm.format(), QImage::Format_RGB32);
        const bool large = qint64(size.width()) * size.height() * 4 >= (qint64(4) << 20);
        EXPECT_EQ(reinterpret_cast<quintptr>(bm.constBits()) % (quintptr(2) << 20) == 0, large);
        const uchar* at = bm.constBits();
        fillBitmap(bm, clRed);
        {
            QPainter p(&bm);
            p.fillRect(QRect(0, 0, 10, 10), QColor(0, 0, 255));
        }
        EXPECT_EQ(bm.constBits(), at);   // drawn on in place
        QImage copy = bm;
        setPixelColour(copy, 20, 20, RGB(0, 255, 0));
        EXPECT_EQ(pixelColour(bm, 20, 20), clRed);
        EXPECT_EQ(pixelColour(copy, 20, 20), RGB(0, 255, 0));
        EXPECT_EQ(pixelColour(bm, 5, 5), clBlue);
        EXPECT_EQ(pixelColour(bm, size.width() - 1, size.height() - 1), clRed);
    }
    EXPECT_TRUE(newLargePageBitmap(0, 10).isNull());
}

TEST(Bitmaps, DirectConversionTo32BitsAsQtConverts)
{
    // every row length the four-pixel steps and the plain tail can meet
    for (int w : {1, 2, 3, 4, 5, 6, 7, 9, 37, 1920}) {
        QImage src = newBitmap(w, 3, 24);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w * 3; ++x) src.scanLine(y)[x] = uchar(x * 37 + y * 11 + 5);
        QImage out;
        toRgb32(src, out);
        EXPECT_EQ(out, src.convertToFormat(QImage::Format_RGB32)) << w;
    }
    // a target sharing its pixels with another image gets pixels of its own
    const QImage src = row24({clRed, clLime, clBlue});
    QImage other = newBitmap(3, 1, 32);
    fillBitmap(other, clWhite);
    QImage out = other;
    toRgb32(src, out);
    EXPECT_EQ(rowOf(out), (std::vector<TColor>{clRed, clLime, clBlue}));
    EXPECT_EQ(rowOf(other), (std::vector<TColor>{clWhite, clWhite, clWhite}));
    // an unshared target of the size is written in place; the image converted into itself works
    const uchar* before = out.constBits();
    toRgb32(row24({clBlack, clBlack, clWhite}), out);
    EXPECT_EQ(out.constBits(), before);
    EXPECT_EQ(rowOf(out), (std::vector<TColor>{clBlack, clBlack, clWhite}));
    QImage self = row24({clRed, clBlue, clRed});
    toRgb32(self, self);
    EXPECT_EQ(self.format(), QImage::Format_RGB32);
    EXPECT_EQ(rowOf(self), (std::vector<TColor>{clRed, clBlue, clRed}));
    // mono by its black-and-white rule, and nothing from nothing
    QImage mono = monoRow("10");
    toRgb32(mono, out);
    EXPECT_EQ(rowOf(out), (std::vector<TColor>{clWhite, clBlack}));
    toRgb32(QImage(), out);
    EXPECT_TRUE(out.isNull());
}

// Halftone at exactly half size takes a shortcut: it must give what the smooth scale gives.
TEST(RasterStretch, HalftoneAtHalfSizeAsTheSmoothScale)
{
    QImage src = newBitmap(212, 100, 32);
    for (int y = 0; y < src.height(); ++y) {
        quint32* p = reinterpret_cast<quint32*>(src.scanLine(y));
        for (int x = 0; x < src.width(); ++x) p[x] = 0xFF000000u | ((quint32(x * 2654435761u ^ y * 40503u) >> 7) & 0xFFFFFFu);
    }
    struct Case {
        QRect from;
        int bits;
    };
    for (const Case& c : {Case{QRect(0, 0, 212, 100), 32}, Case{QRect(10, 4, 64, 30), 32}, Case{QRect(0, 0, 212, 100), 24},
                          Case{QRect(2, 2, 2, 2), 32}}) {
        const QSize half = c.from.size() / 2;
        QImage got = newBitmap(half.width() + 2, half.height() + 2, c.bits);
        fillBitmap(got, clRed);
        stretchBlt(got, 1, 1, half.width(), half.height(), src, c.from.x(), c.from.y(), c.from.width(), c.from.height(),
                   SRCCOPY, StretchMode::halftone);
        QImage want = newBitmap(half.width() + 2, half.height() + 2, c.bits);
        fillBitmap(want, clRed);
        const QImage scaled = src.copy(c.from).scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        bitBlt(want, 1, 1, half.width(), half.height(), &scaled, 0, 0, SRCCOPY);
        EXPECT_EQ(got, want) << c.from.x() << " " << c.from.width() << " " << c.bits;
    }
}
