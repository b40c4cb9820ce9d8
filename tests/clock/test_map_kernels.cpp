// The pixel work of the day/night map on small fixtures: clouds, grid, zone colours and fills,
// day masks and their shift.
#include "bitmap.h"
#include "s_base_map.h"
#include "rasterops.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

constexpr double kD2R = M_PI / 180, kR2D = 180 / M_PI;

QImage filled(int w, int h, TColor c, int bits = 24)
{
    QImage bm = newBitmap(w, h, bits);
    fillBitmap(bm, c);
    return bm;
}

// The horizon circle about (0, d), computed on the sphere: the point 90 degrees away in a bearing.
sunmap::TrimPoint sphereRim(double d)
{
    return [d](double bearing, double& lon, double& lat) {
        const double p = d * kD2R, b = bearing * kD2R;
        const double lat2 = std::asin(std::cos(p) * std::cos(b));
        const double lon2 = std::atan2(std::sin(b) * std::cos(p), -std::sin(p) * std::sin(lat2));
        lat = lat2 * kR2D;
        lon = lon2 * kR2D;
    };
}

bool white(const QImage& m, int x, int y) { return pixelColour(m, x, y) == clWhite; }

} // namespace

TEST(MapClouds, BrightenByTheBlueByte)
{
    // cloud value -> day value 100 becomes
    struct Case { int c, v, expected; };
    const Case cases[] = {{0, 100, 100}, {35, 100, 100}, {36, 100, 101}, {255, 0, 255}, {255, 100, 255},
                          {128, 0, 108}, {128, 200, 223}};
    for (const Case& k : cases) {
        QImage day = filled(3, 2, RGB(k.v, k.v, k.v));
        QImage clouds = filled(3, 2, RGB(0, 0, k.c));   // only blue counts
        // the cloud image itself, and its 8-bit plane kept between minutes
        for (const QImage& layer : {clouds, sunmap::cloudValues(clouds)}) {
            QImage d = day;
            ASSERT_TRUE(sunmap::applyClouds(d, layer));
            EXPECT_EQ(pixelColour(d, 1, 1), RGB(k.expected, k.expected, k.expected))
                << k.c << " " << k.v << " " << layer.format();
        }
    }
    // red and green of the cloud image are ignored
    QImage day = filled(2, 2, RGB(10, 20, 30));
    ASSERT_TRUE(sunmap::applyClouds(day, filled(2, 2, RGB(255, 255, 0))));
    EXPECT_EQ(pixelColour(day, 0, 0), RGB(10, 20, 30));
}

TEST(MapClouds, OnlyTheCommonPartAndBothDepths)
{
    QImage day = filled(6, 4, RGB(50, 60, 70), 32);
    const QImage clouds = filled(4, 2, clWhite, 24);
    ASSERT_TRUE(sunmap::applyClouds(day, clouds));
    EXPECT_EQ(pixelColour(day, 3, 1), clWhite);
    EXPECT_EQ(pixelColour(day, 4, 1), RGB(50, 60, 70));
    EXPECT_EQ(pixelColour(day, 0, 2), RGB(50, 60, 70));
    QImage mono = newMono(4, 2, true);
    EXPECT_FALSE(sunmap::applyClouds(mono, clouds));
    EXPECT_TRUE(sunmap::cloudValues(mono).isNull());
    // the plane of a 32-bit cloud image, on a 24-bit day, touches the same part
    QImage clouds32 = filled(4, 2, clBlack, 32);
    setPixelColour(clouds32, 3, 1, RGB(0, 0, 255));
    const QImage plane = sunmap::cloudValues(clouds32);
    ASSERT_EQ(plane.size(), QSize(4, 2));
    QImage day24 = filled(6, 4, RGB(50, 60, 70), 24);
    ASSERT_TRUE(sunmap::applyClouds(day24, plane));
    EXPECT_EQ(pixelColour(day24, 3, 1), clWhite);
    EXPECT_EQ(pixelColour(day24, 2, 1), RGB(50, 60, 70));
    EXPECT_EQ(pixelColour(day24, 4, 1), RGB(50, 60, 70));
}

TEST(MapGrid, LinesAtTheirLatitudesAndLongitudes)
{
    const int w = 96, h = 48;
    QImage bm = filled(w, h, clBlack);
    sunmap::drawGridLines(bm);
    const TColor grey = RGB(220, 220, 220);
    EXPECT_EQ(pixelColour(bm, 0, 7), grey);          // meridian 180 W
    EXPECT_EQ(pixelColour(bm, 48, 7), grey);         // Greenwich
    EXPECT_EQ(pixelColour(bm, 44, 7), grey);         // 15 E steps: x = 4 i
    EXPECT_EQ(pixelColour(bm, 46, 7), clBlack);
    EXPECT_EQ(pixelColour(bm, 2, 4), grey);          // 75 N
    EXPECT_EQ(pixelColour(bm, 2, 24), clRed);        // the equator, two rows
    EXPECT_EQ(pixelColour(bm, 2, 23), clRed);
    EXPECT_EQ(pixelColour(bm, 2, 25), clBlack);
    EXPECT_EQ(pixelColour(bm, 2, 18), clYellow);     // tropic: round(48 x 66.5 / 180) = 18
    EXPECT_EQ(pixelColour(bm, 2, 30), clYellow);     // round(30.27) = 30
    EXPECT_EQ(pixelColour(bm, 2, 6), clLime);        // polar circles: round(6.27), round(41.73)
    EXPECT_EQ(pixelColour(bm, 2, 42), clLime);
    EXPECT_EQ(pixelColour(bm, 2, 5), clBlack);
}

TEST(MapZones, TintColoursByOffset)
{
    struct Case { double hours; TColor colour; };
    const Case cases[] = {{0, clRed},      {1, clLime},    {2, clBlue},   {3, clYellow}, {-1, clYellow},
                          {-2, clBlue},    {-12, clRed},   {12, clRed},   {14, clBlue},  {5.5, RGB(254, 3, 253)},
                          {5.75, RGB(254, 3, 253)}, {-3.5, RGB(254, 3, 253)},
                          {4 + 59.9 / 60, clLime}};   // to the nearest minute first
    for (const Case& k : cases) EXPECT_EQ(sunmap::zoneTintColour(k.hours + 1 + 24), k.colour) << k.hours;
    // neighbouring whole hours never share a colour
    for (int h = -12; h < 14; ++h)
        EXPECT_NE(sunmap::zoneTintColour(h + 25), sunmap::zoneTintColour(h + 26)) << h;
}

TEST(MapZones, OutlineFillIsExactAndHonoursParts)
{
    QImage hit = filled(720, 360, clBlack);
    // a square 10 W .. 10 E, 10 S .. 10 N, and a second part that cuts a hole in it
    const TpolyXyValues square = {{{-10, -10}, {10, -10}, {10, 10}, {-10, 10}},
                                  {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}};
    const TColor id = 4711 + 1;
    sunmap::fillOutline(hit, square, 0.5, id);
    EXPECT_EQ(pixelColour(hit, 345, 165), id);      // 7.5 W 7.5 N
    EXPECT_EQ(pixelColour(hit, 340, 160), id);      // first pixel inside the corner
    EXPECT_EQ(pixelColour(hit, 339, 160), clBlack);
    EXPECT_EQ(pixelColour(hit, 379, 199), id);
    EXPECT_EQ(pixelColour(hit, 380, 199), clBlack);
    EXPECT_EQ(pixelColour(hit, 360, 180), clBlack); // the hole
    Tpoints pts;
    TiList counts;
    sunmap::outlineToPixels(square, 0.5, 720, 360, pts, counts);
    ASSERT_EQ(counts, (TiList{4, 4}));
    EXPECT_EQ(pts[0], QPoint(340, 200));
    // the same view scaled to a day image: 1920 wide, 0.1875 degrees a pixel
    QImage tint = filled(1920, 960, clBlack);
    sunmap::fillOutline(tint, {{{0, 0}, {90, 0}, {90, 45}, {0, 45}}}, 360.0 / 1920, clBlue);
    EXPECT_EQ(pixelColour(tint, 960, 479), clBlue);
    EXPECT_EQ(pixelColour(tint, 1439, 240), clBlue);
    EXPECT_EQ(pixelColour(tint, 1440, 240), clBlack);
    EXPECT_EQ(pixelColour(tint, 960, 480), clBlack);
}

TEST(MapMasks, DayMaskFollowsTheHorizonCircle)
{
    const int w = 720, h = 360;
    for (double d : {23.5, 0.0, -10.0, 5.0}) {
        const QImage m = sunmap::dayMask(w, d, sphereRim(d));
        ASSERT_EQ(m.size(), QSize(w, h));
        ASSERT_EQ(m.format(), QImage::Format_Mono);
        int checked = 0;
        for (int y = 1; y < h; y += 7)
            for (int x = 3; x < w; x += 11) {
                const double lon = (x + 0.5) * 360.0 / w - 180, lat = 90 - (y + 0.5) * 180.0 / h;
                const double sinEl = std::sin(lat * kD2R) * std::sin(d * kD2R) +
                                     std::cos(lat * kD2R) * std::cos(d * kD2R) * std::cos(lon * kD2R);
                const double el = std::asin(sinEl) * kR2D;
                if (std::fabs(el) < 1) continue;   // the edge itself is a pixel wide
                EXPECT_EQ(white(m, x, y), el > 0) << d << " at " << lon << " " << lat;
                ++checked;
            }
        EXPECT_GT(checked, 2000);
    }
    // declination 0: lit from 90 W to 90 E, with the polygon closed through the top corners
    const QImage eq = sunmap::dayMask(w, 0, sphereRim(0));
    for (int y : {1, 100, 358}) {
        EXPECT_TRUE(white(eq, 181, y));
        EXPECT_FALSE(white(eq, 178, y));
        EXPECT_TRUE(white(eq, 538, y));
        EXPECT_FALSE(white(eq, 541, y));
    }
    EXPECT_TRUE(sunmap::dayMask(0, 10, sphereRim(10)).isNull());
}

TEST(MapMasks, ShiftWrapsAndOrs)
{
    for (int w : {64, 70}) {
        QImage mask = newMono(w, 3, false);
        for (int x = 0; x < w; x += 3) setPixelColour(mask, x, 1, clWhite);
        setPixelColour(mask, 5, 0, clWhite);
        for (int a : {0, 1, 7, 8, 13, w - 1, w}) {
            QImage out;
            sunmap::shiftMask(out, mask, a, false);
            ASSERT_EQ(out.size(), mask.size());
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(white(out, x, y), white(mask, ((x - a) % w + w) % w, y)) << w << " " << a << " " << x;
        }
        QImage both;
        sunmap::shiftMask(both, mask, 2, false);
        sunmap::shiftMask(both, mask, 0, true);
        EXPECT_TRUE(white(both, 5, 0));
        EXPECT_TRUE(white(both, 7, 0));
        EXPECT_FALSE(white(both, 6, 0));
    }
    EXPECT_EQ(sunmap::maskShift(1920, 0), 0);
    EXPECT_EQ(sunmap::maskShift(1920, 90), 480);
    EXPECT_EQ(sunmap::maskShift(1920, -90), 1440);
    EXPECT_EQ(sunmap::maskShift(1920, 450), 480);
    EXPECT_EQ(sunmap::maskShift(1920, 359.95), 1920);
}

TEST(MapMarks, PixelOfAPointWrapsAndKeepsTheScale)
{
    int x = 0, y = 0;
    sunmap::mapPixel(1920, 90, 0, 0, x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(960, 480));
    sunmap::mapPixel(1920, 72, 180, -58, x, y);   // a band from 72 N: the same pixels a degree
    EXPECT_EQ(QPoint(x, y), QPoint(1920, 693));
    sunmap::mapPixel(1920, 90, 200, 0, x, y);
    EXPECT_EQ(x, 2027 - 1920);
    sunmap::mapPixel(1920, 90, -190, 0, x, y);
    EXPECT_EQ(x, 1920 - 53);
}

namespace {

// Bytes that differ from their neighbours, so that a blend of the wrong pixel shows.
QImage texture32(int w, int h, int seed)
{
    QImage bm = newBitmap(w, h, 32);
    for (int y = 0; y < h; ++y) {
        quint32* p = reinterpret_cast<quint32*>(bm.scanLine(y));
        for (int x = 0; x < w; ++x) p[x] = 0xFF000000u | ((quint32(x * 2654435761u + y * 40503u + seed) >> 5) & 0xFFFFFFu);
    }
    return bm;
}

QImage noiseMask(int w, int h, int seed)
{
    QImage m = newMono(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((((x / 3) * 7 + (y / 2) * 5 + seed) % 11) < 5) setPixelColour(m, x, y, clWhite);
    return m;
}

} // namespace

// The one pass gives the pixels of the three: moonlight where neither body is up, 40 % night
// where the sun is down, then the night image ORed in there.
TEST(MapNight, OnePassAsTheThreePasses)
{
    for (int w : {8, 13, 64, 101}) {
        const int h = 7;
        const QImage day = texture32(w, h, 1), night = texture32(w, h, 2);
        const QImage lit = noiseMask(w, h, 3);
        QImage up = noiseMask(w, h, 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (white(lit, x, y)) setPixelColour(up, x, y, clWhite);   // the sun's part of it
        for (int moonOpacity : {0, 64, 255})
            for (const bool moon : {false, true}) {
                QImage want = day.copy();
                if (moon) raster::maskedBlend(want, want.rect(), night, up, moonOpacity, true);
                raster::maskedBlend(want, want.rect(), night, lit, 102, true);
                raster::maskBlt(want, 0, 0, w, h, &night, 0, 0, lit, 0, 0, raster::DSTCOPY, raster::SRCPAINT);
                QImage got = day.copy();
                ASSERT_TRUE(sunmap::darkenNight(got, night, lit, moon ? &up : nullptr, moonOpacity, 102));
                EXPECT_EQ(got, want) << w << " " << moonOpacity << " " << moon;
            }
    }
    // images it cannot take are left alone
    QImage day = texture32(16, 4, 1);
    const QImage copy = day.copy();
    EXPECT_FALSE(sunmap::darkenNight(day, texture32(8, 4, 2), noiseMask(16, 4, 3), nullptr, 10, 102));
    EXPECT_FALSE(sunmap::darkenNight(day, filled(16, 4, clBlack), noiseMask(16, 4, 3), nullptr, 10, 102));
    EXPECT_FALSE(sunmap::darkenNight(day, texture32(16, 4, 2), noiseMask(16, 5, 3), nullptr, 10, 102));
    EXPECT_EQ(day, copy);
}

// The grid blended where its pixels are gives what the grid drawn on a copy and the copy
// blended over the whole map gives: a pixel blended with itself stays.
TEST(MapGrid, BlendedInPlaceAsDrawnAndBlended)
{
    for (int bits : {24, 32})
        for (const QSize size : {QSize(720, 360), QSize(100, 50), QSize(37, 11)})
            for (int opacity : {0, 56, 255}) {
                QImage map = texture32(size.width(), size.height(), 5);
                convertBitmap(map, bits);
                QImage grid = map.copy();
                sunmap::drawGridLines(grid);
                QImage want = map.copy();
                raster::alphaBlend(want, 0, 0, size.width(), size.height(), grid, 0, 0, size.width(), size.height(), opacity);
                sunmap::blendGridLines(map, opacity);
                EXPECT_EQ(map, want) << bits << " " << size.width() << " " << opacity;
            }
}

TEST(MapMasks, WordWiseShiftAsBitByBit)
{
    for (int w : {64, 72, 200, 1920}) {
        const QImage mask = noiseMask(w, 5, 7);
        const QImage under = noiseMask(w, 5, 2);
        for (int a : {0, 1, 7, 8, 9, 63, 64, 65, w / 2 + 3, w - 1, w}) {
            QImage out = under.copy();
            sunmap::shiftMask(out, mask, a, true);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(white(out, x, y), white(under, x, y) || white(mask, ((x - a) % w + w) % w, y))
                        << w << " " << a << " " << x;
        }
    }
}
