#include "VantrelMain.h"
#include "s_credit.h"
#include "../clock/test_map_reference.h"
#include "i_base.h"

#include <QImage>
#include <gtest/gtest.h>

using clocktest::ClockTest;

namespace {

// A map whose every column has its own colour, so shifts and wraps show exactly.
QImage columnMap(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, (x / 256) * 16, y % 200));
    return img;
}

} // namespace

TEST(VantrelLayout, ProductNameFromTheFirstArgument)
{
    struct Case {
        QStringList args;
        QString name;
    };
    const Case cases[] = {
        {{"vantrel"}, "Tolvern Brivane 7"},
        {{"vantrel", ""}, "Tolvern Brivane 7"},
        {{"vantrel", "Quorvel"}, "Tolvern Brivane 7"},
        {{"vantrel", "quorvel"}, "Tolvern Brivane 7"},   // the clock started with a switch
        {{"vantrel", "Skyward"}, "Skyward"},
        {{"vantrel", "../../etc/x"}, "Tolvern Brivane 7"},   // it names files later
        {{"vantrel", "a/b"}, "Tolvern Brivane 7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vantrelProductName(c.args), c.name) << c.args.join(' ').toStdString();
    EXPECT_TRUE(creditLine(vantrelProductName({"vantrel"}), QString()).startsWith("Tolvern Brivane 7"));
}

namespace {

// The bounds of the pixels that differ from the background.
QRect inkBox(const QImage& img, QRgb back)
{
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != back)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

} // namespace

TEST(VantrelLayout, CreditLineAddsTheAddressOnlyWhenThereIsOne)
{
    EXPECT_EQ(creditLine("Tolvern Brivane 7", "https://example.org"), "Tolvern Brivane 7 - https://example.org");
    EXPECT_EQ(creditLine("Tolvern Brivane 7", ""), "Tolvern Brivane 7");
    EXPECT_EQ(creditLine("Tolvern Brivane 7", "   "), "Tolvern Brivane 7");
    // One product name wherever the line is drawn: the clock's own name is the product's.
    EXPECT_EQ(creditLine("Quorvel", "https://example.org"), "Tolvern Brivane 7 - https://example.org");
    EXPECT_EQ(creditLine("quorvel", ""), "Tolvern Brivane 7");   // started as "quorvel /a map"
    EXPECT_EQ(creditLine("", ""), "Tolvern Brivane 7");
    EXPECT_EQ(creditLine("Skyward", ""), "Skyward");
    // A hand-edited address of any length: the line takes its first characters only.
    const QString huge = "https://example.org/" + QString(65536, 'a');
    EXPECT_EQ(creditLine("Skyward", huge), "Skyward - " + huge.left(maxCreditAddress));
}

// A line wider than the room there is ends in an ellipsis inside the free area.
TEST(VantrelLayout, CreditLineIsCutToTheFreeArea)
{
    if (!os)
        os = new Tos();
    QImage bm0(300, 200, QImage::Format_RGB32);
    const QRgb back = qRgb(40, 90, 140);
    bm0.fill(back);
    const QRect freeArea(0, 0, 260, 200);
    drawCreditLine(bm0, freeArea, creditLine("Skyward", "https://example.org/" + QString(65536, 'a')));
    const QRect ink = inkBox(bm0, back);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(freeArea.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_GT(ink.left(), 0) << "a margin at the left too";
}

TEST(VantrelLayout, MapFittedToTheScreenWidthAndCentredVertically)
{
    struct Case {
        int w, h, mapW, mapH, dy;
    };
    const Case cases[] = {
        {2560, 1440, 2560, 1280, 80},
        {1920, 1080, 1920, 960, 60},
        {1920, 1200, 1920, 960, 120},
        {1280, 1024, 1280, 640, 192},
        {3840, 1080, 3840, 1920, -420},   // wider than 2:1: the map runs off top and bottom
        {1081, 601, 1081, 540, 30},
    };
    for (const Case& c : cases) {
        const QSize m = wallpaperMapSize(c.w);
        EXPECT_EQ(m, QSize(c.mapW, c.mapH)) << c.w;
        EXPECT_EQ(wallpaperMapTop(c.h, m.height()), c.dy) << c.w << "x" << c.h;
    }
    EXPECT_EQ(wallpaperMapTop(100, 103), -1);   // truncated toward zero
}

TEST(VantrelLayout, HomeShiftMovesHomeToTheMiddle)
{
    EXPECT_EQ(wallpaperHomeShift(90, 1920), -480);   // a quarter of the width to the left
    EXPECT_EQ(wallpaperHomeShift(-90, 1920), 480);
    EXPECT_EQ(wallpaperHomeShift(0, 1920), 0);
    EXPECT_EQ(wallpaperHomeShift(180, 2560), -1280);
    EXPECT_EQ(wallpaperHomeShift(0.09375, 1920), 0);   // half a pixel: to even
    EXPECT_EQ(wallpaperHomeShift(0.28125, 1920), -2);  // one and a half: to even
    EXPECT_EQ(wallpaperHomeShift(45, 0), 0);          // no map, no division
}

TEST(VantrelLayout, CentredMapWrapsRound)
{
    const QImage map = columnMap(400, 200);
    for (const double home : {90.0, -90.0, 172.0, -3.0}) {
        QImage bm0(400, 300, QImage::Format_RGB32);
        bm0.fill(Qt::magenta);
        drawWallpaperMap(bm0, map, 50, true, home);
        const int shift = wallpaperHomeShift(home, 400);
        for (int x = 0; x < 400; ++x) {
            const int src = ((x - shift) % 400 + 400) % 400;
            ASSERT_EQ(bm0.pixel(x, 50), map.pixel(src, 0)) << "home " << home << " x " << x;
            ASSERT_EQ(bm0.pixel(x, 249), map.pixel(src, 199)) << "home " << home << " x " << x;
        }
        // Home itself is in the middle.
        const int homeCol = roundEven((home + 180) * 400 / 360) % 400;
        EXPECT_EQ(bm0.pixel(200, 60), map.pixel(homeCol, 10)) << home;
        EXPECT_EQ(bm0.pixel(0, 49), qRgb(255, 0, 255)) << "nothing drawn above the map";
    }
    // Not centred: drawn once at the left edge.
    QImage bm0(400, 300, QImage::Format_RGB32);
    bm0.fill(Qt::magenta);
    drawWallpaperMap(bm0, map, 50, false, 90);
    EXPECT_EQ(bm0.pixel(0, 50), map.pixel(0, 0));
    EXPECT_EQ(bm0.pixel(399, 249), map.pixel(399, 199));
}

TEST(VantrelLayout, BandsTakeThePolarColours)
{
    QImage map = columnMap(400, 200);
    for (int x = 0; x < 400; ++x) {
        map.setPixel(x, 0, qRgb(10, 20, x % 256));
        map.setPixel(x, 199, qRgb(200, 210, x % 256));
    }
    QImage bm0(400, 300, QImage::Format_RGB32);
    bm0.fill(Qt::magenta);
    drawWallpaperMap(bm0, map, 50, false, 0);
    fillWallpaperBands(bm0, map, 50);
    for (int y : {0, 25, 49})
        for (int x : {0, 100, 399})
            EXPECT_EQ(bm0.pixel(x, y), qRgb(10, 20, 100)) << x << "," << y;
    for (int y : {250, 299})
        for (int x : {0, 100, 399})
            EXPECT_EQ(bm0.pixel(x, y), qRgb(200, 210, 100)) << x << "," << y;
    EXPECT_EQ(bm0.pixel(7, 50), map.pixel(7, 0));
    EXPECT_EQ(bm0.pixel(7, 249), map.pixel(7, 199));

    // A map narrower than 101 pixels has no pixel 100: its last column stands in.
    QImage small = columnMap(60, 30);
    QImage bm1(60, 50, QImage::Format_RGB32);
    fillWallpaperBands(bm1, small, 10);
    EXPECT_EQ(bm1.pixel(0, 0), small.pixel(59, 0));
    EXPECT_EQ(bm1.pixel(0, 49), small.pixel(59, 29));

    // Taller map than screen: no bands, nothing outside the image touched.
    QImage bm2(60, 20, QImage::Format_RGB32);
    bm2.fill(Qt::magenta);
    fillWallpaperBands(bm2, small, -5);
    EXPECT_EQ(bm2.pixel(0, 0), qRgb(255, 0, 255));
}

TEST(VantrelLayout, CreditLineSitsAtTheBottomRightOfTheFreeArea)
{
    if (!os)
        os = new Tos();
    QImage bm0(800, 600, QImage::Format_RGB32);
    const QRgb back = qRgb(40, 90, 140);
    bm0.fill(back);
    // A panel of 40 pixels along the bottom and 60 at the right.
    const QRect freeArea(0, 0, 740, 560);
    drawCreditLine(bm0, freeArea, "Tolvern Brivane 7 - https://example.org");
    const QRect ink = inkBox(bm0, back);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(freeArea.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_GT(ink.right(), freeArea.right() - 40);
    EXPECT_GT(ink.bottom(), freeArea.bottom() - 40);
    EXPECT_GT(ink.width(), 100);   // the whole line, not a stray mark
    // White letters on a dark outline.
    bool white = false, black = false;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x) {
            const QRgb c = bm0.pixel(x, y);
            white = white || (qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230);
            black = black || (qRed(c) < 25 && qGreen(c) < 25 && qBlue(c) < 25);
        }
    EXPECT_TRUE(white);
    EXPECT_TRUE(black);
}

TEST(VantrelLayout, CreditLineDrawnAgainWhenWhatIsUnderItChanges)
{
    if (!os)
        os = new Tos();
    const QRect freeArea(0, 0, 400, 300);
    auto credit = [&](QRgb back, const QString& text) {
        QImage bm0(400, 300, QImage::Format_RGB32);
        bm0.fill(back);
        drawCreditLine(bm0, freeArea, text);
        return bm0;
    };
    const QRgb blue = qRgb(10, 20, 200), green = qRgb(10, 200, 20);
    const QImage onBlue = credit(blue, "Tolvern Brivane 7");
    const QImage onGreen = credit(green, "Tolvern Brivane 7");
    const QImage other = credit(green, "Tolvern Brivane 8");
    const QImage again = credit(green, "Tolvern Brivane 7");
    // the blue line's pixels are not laid on the green: no blue anywhere
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            ASSERT_NE(onGreen.pixel(x, y), blue) << x << "," << y;
    EXPECT_NE(onGreen, onBlue);
    EXPECT_NE(other, onGreen);
    EXPECT_EQ(again, onGreen);
}

TEST(VantrelLayout, WallpaperPlacedOnTheRootAtTheScreensPosition)
{
    QImage bm0(100, 50, QImage::Format_RGB32);
    bm0.fill(Qt::red);
    EXPECT_EQ(wallpaperForRoot(bm0, QRect(0, 0, 100, 50), QSize(100, 50)).cacheKey(), bm0.cacheKey());
    EXPECT_EQ(wallpaperForRoot(bm0, QRect(0, 0, 100, 50), QSize()).size(), QSize(100, 50));
    const QImage root = wallpaperForRoot(bm0, QRect(120, 10, 100, 50), QSize(300, 80));
    ASSERT_EQ(root.size(), QSize(300, 80));
    EXPECT_EQ(root.pixel(120, 10), qRgb(255, 0, 0));
    EXPECT_EQ(root.pixel(219, 59), qRgb(255, 0, 0));
    EXPECT_EQ(root.pixel(119, 10), qRgb(0, 0, 0));
    EXPECT_EQ(root.pixel(220, 60), qRgb(0, 0, 0));
}

// The whole wallpaper of a fixed moment, as recorded: map (fitted or not), mini clocks, marks,
// places and bands; twice, as the per-minute buffers are reused. The credit line lies on the
// band: its antialiased edges may differ by a few levels between the first text drawn in a
// process and later ones (the glyph cache), so it is compared with the line drawn afresh on the
// band's colour, within 4 levels, and left out of the recorded rows.
TEST_F(ClockTest, WallpaperAsRecorded)
{
    clocktest::writeTexturedMapDatabase(mapFile(), 1920);
    TsunBase* s = make(1920);
    s->ini->writeIni("with mini clocks", "yes");
    s->setGmt(clocktest::referenceMoment());
    const QString product = "Tolvern Brivane 7";
    const QString credit = creditLine(product, defaultSiteUrl());   // "url" not set: the default address
    QImage bm0, bm2;
    struct Case {
        QSize screen;
        QRect freeArea;
    };
    for (const Case& c : {Case{QSize(1920, 1080), QRect(0, 0, 1900, 1080)}, Case{QSize(1280, 1024), QRect()}}) {
        const QString name = QString("wallpaper%1").arg(c.screen.width());
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(composeSunWallpaper(bm0, bm2, c.screen, c.freeArea, product));
            ASSERT_EQ(bm0.size(), c.screen);

            const QRgb band = bm0.pixel(0, c.screen.height() - 1);
            QImage fresh(c.screen, QImage::Format_RGB32);
            fresh.fill(band);
            drawCreditLine(fresh, c.freeArea, credit);
            QRect ink;
            for (int y = 0; y < fresh.height(); ++y)
                for (int x = 0; x < fresh.width(); ++x)
                    if (fresh.pixel(x, y) != band) ink |= QRect(x, y, 1, 1);
            ASSERT_FALSE(ink.isEmpty());
            ASSERT_GT(ink.top(), (c.screen.height() + c.screen.width() / 2) / 2) << "on the band";
            int off = 0;
            for (int y = ink.top(); y <= ink.bottom(); ++y)
                for (int x = ink.left(); x <= ink.right(); ++x) {
                    const QRgb a = bm0.pixel(x, y), b = fresh.pixel(x, y);
                    off += std::abs(qRed(a) - qRed(b)) > 4 || std::abs(qGreen(a) - qGreen(b)) > 4 ||
                           std::abs(qBlue(a) - qBlue(b)) > 4;
                }
            EXPECT_EQ(off, 0) << name.toStdString() << " credit line, round " << round;
            clocktest::expectAsRecorded(name, bm0, ink);
        }
    }
}

// The screen's width changes under a running wallpaper (another resolution, another monitor):
// the mini clocks keep the size they were first made at, so the middle clock on the new screen
// is the first screen's, pixel for pixel, not one made again at the new width.
TEST_F(ClockTest, WallpaperMiniClocksKeepTheirSizeOnAScreenOfAnotherWidth)
{
    clocktest::writeTexturedMapDatabase(mapFile(), 1920);
    TsunBase* s = make(1920);
    s->ini->writeIni("with mini clocks", "yes");
    s->setGmt(clocktest::referenceMoment());
    ASSERT_FALSE(s->isWide);
    const int p = 1920 / 36;   // the size unit of the first screen's width
    // The middle clock's disc (less its rim) on the wallpaper of a screen, around its centre.
    const auto middleClock = [&](const QSize& screen) {
        QImage bm0, bm2, disc(2 * p, 2 * p, QImage::Format_RGB32);
        disc.fill(Qt::black);
        if (!composeSunWallpaper(bm0, bm2, screen, QRect(QPoint(0, 0), screen), "Tolvern Brivane 7"))
            return QImage();
        const QSize map = wallpaperMapSize(screen.width());
        const QPoint centre(map.width() / 2,
                            wallpaperMapTop(screen.height(), map.height()) + map.height() - roundEven(1.4 * p));
        for (int y = -p + 2; y < p - 2; ++y)
            for (int x = -p + 2; x < p - 2; ++x)
                if (x * x + y * y < (p - 2) * (p - 2)) disc.setPixel(p + x, p + y, bm0.pixel(centre + QPoint(x, y)));
        return disc;
    };
    const QImage first = middleClock(QSize(1920, 1080));
    ASSERT_FALSE(first.isNull());
    for (const QSize screen : {QSize(1280, 1024), QSize(2560, 1440), QSize(1920, 1080)}) {
        const QImage clock = middleClock(screen);
        ASSERT_FALSE(clock.isNull()) << screen.width();
        int differing = 0;
        for (int y = 0; y < 2 * p; ++y)
            for (int x = 0; x < 2 * p; ++x) differing += clock.pixel(x, y) != first.pixel(x, y);
        EXPECT_EQ(differing, 0) << "pixels of the middle clock unlike the first screen's, at " << screen.width()
                                << "x" << screen.height();
    }
}
