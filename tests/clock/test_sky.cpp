// The sky view on the small fixture database: the projection to pixels, the daylight ramp and the
// choice of background, the caption's bearing, the dome's glow about the sun, the ground under
// the horizon, and the star field with its intensity and without its picture.
#include "test_base_support.h"

#include "s_sky.h"

#include <QColor>
#include <QPainter>

using namespace clocktest;

struct TskyAccess {
    static int& starBandRows(Tsky& s) { return s.fstarBandRows; }
    static int groundCover(Tsky& s) { return s.domeRows(); }
    static void layStars(Tsky& s, QImage& canvas, int rows)
    {
        QPainter p(&canvas);
        s.drawStarField(p, rows);
    }
};

namespace {

QColor pixel(const QImage& bm, int x, int y) { return QColor(bm.pixel(x, y)); }

class SkyTest : public ClockTest {
protected:
    // The fixture's map database with another star field (a null picture: none at all).
    void setStarField(const QImage& picture)
    {
        if (!QFile::exists(mapFile())) writeMapDatabase(mapFile(), 720);
        TliteDB db;
        ASSERT_TRUE(db.open(mapFile(), TliteOpen::normal));
        db.ExecSQL("DELETE FROM ini WHERE key = 'night sky'");
        if (picture.isNull()) return;
        TliteRead ini(&db, "ini");
        const QByteArray file = writeBmp(picture);
        ini.clearvalues();
        ini.getnamed("key")->setS("night sky");
        ini.getnamed("blob")->setMem(&file);
        ini.insertNew();
    }

    // A clock state on the fixture at a UTC moment, with the sun computed.
    TsunBase* state(int year, int month, int day, int hour, int minute)
    {
        TsunBase* s = make();
        s->setGmt(ClockTest::at(year, month, day, hour, minute, 3));
        s->sun->sun();
        return s;
    }
    // A moment of that June evening at home with the sun between the given elevations.
    // A star field of many colours, so that a pixel taken from elsewhere shows.
    void setPatternedStarField()
    {
        QImage field = newBitmap(720, 360, 32);
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 720; ++x)
                field.setPixel(x, y, qRgb((x * 7 + y * 13) & 0xFF, (x * 3) & 0xFF, (y * 5 + x) & 0xFF));
        setStarField(field);
    }

    TsunBase* eveningWithSunBetween(double lo, double hi)
    {
        TsunBase* s = make();
        for (int m = 12 * 60; m < 24 * 60; ++m) {
            s->setGmt(ClockTest::at(2024, 6, 21, m / 60, m % 60, 3));
            const double e = s->sun->sunElevation();
            if (e > lo && e < hi) return s;
        }
        ADD_FAILURE() << "no such moment";
        return s;
    }
};

} // namespace

TEST_F(SkyTest, ViewCentreFallsOnTheMiddlePixelWithHalvesToEven)
{
    make();
    Tsky sky;
    struct Row {
        double ix, iy;
        int w, h, x, y;
    } rows[] = {
        {0, 0, 5, 2, 2, 1},        // 2.5 -> 2
        {0.5, 0, 5, 2, 3, 1},      // 3.0
        {1, 0, 5, 2, 4, 1},        // 3.5 -> 4
        {-1, -0.5, 5, 2, 2, 2},    // 1.5 -> 2 across, 1.5 -> 2 down
        {0, 0, 1921, 1081, 960, 540},
    };
    for (const Row& r : rows) {
        sky.width = r.w;
        sky.height = r.h;
        int x = -1, y = -1;
        sky.imageToPixel(r.ix, r.iy, x, y);
        EXPECT_EQ(QPoint(x, y), QPoint(r.x, r.y)) << r.ix << " " << r.iy << " " << r.w;
    }

    // Whatever the view, its own direction lands in the middle; the opposite one is not drawn.
    sky.width = 1920;
    sky.height = 1080;
    for (double b : {0.0, 45.0, 137.0, 270.0}) {
        sky.setView(b, 40);
        EXPECT_NEAR(sky.xc, -400 * std::sin(b * M_PI / 180), 1e-9);
        int x = -1, y = -1;
        ASSERT_TRUE(sky.project(b, 40, x, y)) << b;
        EXPECT_EQ(QPoint(x, y), QPoint(960, 540)) << b;
        // higher in the sky is higher in the picture; to the right is clockwise
        int x2, y2;
        ASSERT_TRUE(sky.project(b + 10, 40, x2, y2));
        EXPECT_GT(x2, x);
        ASSERT_TRUE(sky.project(b, 50, x2, y2));
        EXPECT_LT(y2, y);
        x = y = 7;
        EXPECT_FALSE(sky.project(b + 180, 0, x, y)) << b;
        EXPECT_EQ(QPoint(x, y), QPoint(7, 7)) << "left alone";
    }
}

TEST_F(SkyTest, PicturesOfNoOrOnePixelAreSafe)
{
    state(2024, 6, 21, 12, 0);
    Tsky sky;
    sky.setView(180, 40);
    QImage bm(10, 10, QImage::Format_RGB32);
    for (QSize size : {QSize(0, 0), QSize(0, 50), QSize(50, 0), QSize(1, 1), QSize(2, 1)}) {
        sky.Draw(bm, size.width(), size.height());
        if (size.isEmpty())
            EXPECT_TRUE(bm.isNull());
        else
            EXPECT_EQ(bm.size(), size);
        EXPECT_EQ(sky.viewbox, QRect(QPoint(0, 0), size));
    }
}

TEST_F(SkyTest, DaylightRampsOverEightDegreesAndPicksTheBackground)
{
    make();
    Tsky sky;
    struct Row {
        double sun, light;
        Tsky::TskyKind kind;
    } rows[] = {
        {-4.01, 0, Tsky::skyNight},
        {-4, 0, Tsky::skyTwilight},      // blended at 0 %: the night sky
        {-2, 25, Tsky::skyTwilight},
        {0, 50, Tsky::skyTwilight},      // blended at 100 %
        {0.01, 50.125, Tsky::skyDay},
        {4, 100, Tsky::skyDay},
        {30, 100, Tsky::skyDay},
        {-60, 0, Tsky::skyNight},
    };
    for (const Row& r : rows) {
        EXPECT_DOUBLE_EQ(sky.lightFor(r.sun), r.light) << r.sun;
        EXPECT_EQ(sky.backgroundFor(r.sun), r.kind) << r.sun;
    }
}

TEST(SkyCaption, BearingIsRoundedIntoAWholeTurn)
{
    struct Row {
        double bearing;
        const char* text;
    } rows[] = {{0, "0"}, {400, "40"}, {-30, "330"}, {359.5, "0"}, {44.5, "44"}, {45.5, "46"}, {180.2, "180"}};
    for (const Row& r : rows)
        EXPECT_EQ(Tsky::bearingText(r.bearing), QString::fromLatin1(r.text) + QChar(0x00B0)) << r.bearing;
}

TEST_F(SkyTest, DaySkyGlowsAboutTheSunOverGroundBelowTheHorizon)
{
    TsunBase* s = state(2024, 6, 21, 12, 0);
    const double sunB = s->sun->sunBearing(), sunE = s->sun->sunElevation();
    ASSERT_GT(sunE, 4);
    Tsky sky;
    sky.setView(sunB, 40);
    QImage bm;
    sky.Draw(bm, 960, 540);
    ASSERT_EQ(bm.size(), QSize(960, 540));
    EXPECT_DOUBLE_EQ(sky.light, 100);

    int x, y;
    ASSERT_TRUE(sky.project(sunB, sunE, x, y));
    // the sun's yellow disc where the projection puts it, white glow round it (above its path
    // and labels), blue sky far from it (low in the west)
    EXPECT_EQ(pixel(bm, x, y), QColor(255, 255, 0));
    const QColor glow = pixel(bm, x, y - 40);
    EXPECT_GT(glow.red(), 220);
    EXPECT_GT(glow.blue(), 220);
    int fx, fy;
    ASSERT_TRUE(sky.project(sunB - 60, 25, fx, fy));
    const QColor far = pixel(bm, fx, fy);
    EXPECT_GT(far.blue(), far.red() + 40);

    // the horizon lies below the middle; under it the ground is green, over it the sky is not
    int hx, hy;
    ASSERT_TRUE(sky.project(sunB + 5, 0, hx, hy));
    EXPECT_GT(hy, 270);
    const QColor ground = pixel(bm, hx, hy + 20), sky1 = pixel(bm, hx, hy - 20);
    EXPECT_GT(ground.green(), ground.blue());
    EXPECT_GT(ground.green(), ground.red());
    EXPECT_GE(sky1.blue(), sky1.green());
}

TEST_F(SkyTest, StarFieldFollowsIntensityAndWish)
{
    setStarField(uniform(720, 360, clWhite));
    TsunBase* s = state(2024, 1, 15, 0, 0);   // a winter midnight: the sun far below
    ASSERT_LT(s->sun->sunElevation(), -4);
    struct Row {
        int intensity;
        bool want;
        int lo, hi;   // grey level of a sky pixel (the fixture's picture is white)
    } rows[] = {{100, true, 250, 255}, {50, true, 120, 135}, {0, true, 0, 0}, {100, false, 0, 0}};
    for (const Row& r : rows) {
        s->nightBackgroundIntensity = r.intensity;
        Tsky sky;
        sky.wantstarsbm = r.want;
        sky.setView(7, 40);   // the middle pixel off the grid's lines
        QImage bm;
        sky.Draw(bm, 400, 300);
        EXPECT_DOUBLE_EQ(sky.light, 0);
        const QColor c = pixel(bm, 200, 150);
        EXPECT_GE(c.green(), r.lo) << r.intensity << r.want;
        EXPECT_LE(c.green(), r.hi) << r.intensity << r.want;
    }
}

TEST_F(SkyTest, MissingStarFieldLeavesTheNightBlackAndIsNotSoughtAgain)
{
    setStarField(QImage());
    state(2024, 1, 15, 0, 0);
    Tsky sky;
    sky.setView(7, 40);
    QImage bm;
    sky.Draw(bm, 400, 300);
    EXPECT_TRUE(sky.starsLoaded());
    EXPECT_TRUE(sky.starsbm.isNull());
    EXPECT_EQ(pixel(bm, 200, 150), QColor(Qt::black));
    // a picture put back later is not read in this run
    setStarField(uniform(720, 360, clWhite));
    sky.Draw(bm, 400, 300);
    EXPECT_EQ(pixel(bm, 200, 150), QColor(Qt::black));
    EXPECT_TRUE(sky.starsbm.isNull());
}

TEST_F(SkyTest, TwilightBlendsTheDaySkyOverTheNightSky)
{
    TsunBase* s = eveningWithSunBetween(-3.5, -0.5);
    s->nightBackgroundIntensity = 0;   // a black night, so the blend shows the day sky's share
    const double e = s->sun->sunElevation();
    Tsky sky;
    sky.setView(7, 40);
    QImage bm;
    sky.Draw(bm, 400, 300);
    EXPECT_NEAR(sky.light, (e + 4) * 100 / 8, 1e-9);
    ASSERT_FALSE(sky.dayBm.isNull());
    const QColor day = pixel(sky.dayBm, 200, 150), got = pixel(bm, 200, 150);
    // the day picture at 2 x light percent over black
    EXPECT_NEAR(got.blue(), day.blue() * sky.light * 2 / 100, 3);
    EXPECT_GT(got.blue(), 0);
}

TEST_F(SkyTest, RoseDarkensTheGroundByDaylight)
{
    // The rose's black strokes keep 30 % of the ground at night and 90 % in full daylight; they
    // lie only on the ground, and with north at the top of the rose picture, looking north
    // shows its north tip beyond the centre.
    struct Row {
        int hour;
        double kept;
    } rows[] = {{0, 0.30}, {12, 0.90}};
    for (const Row& r : rows) {
        TsunBase* s = state(2024, 1, 15, r.hour, 0);
        s->nightBackgroundIntensity = 0;
        Tsky sky;
        sky.setView(0, 40);
        QImage with, without;
        sky.Draw(with, 400, 300);
        sky.northBM.fill(1);   // a blank rose
        sky.Draw(without, 400, 300);
        int horizonX, horizonY;
        ASSERT_TRUE(sky.project(0, 0, horizonX, horizonY));
        int darker = 0;
        // the caption, the bearing line and the credit lie over the ground
        const QRect texts[] = {sky.captionLabel.box.adjusted(-2, -2, 2, 2), sky.bearingLabel.box.adjusted(-2, -2, 2, 2),
                               sky.creditLabel.box.adjusted(-2, -2, 2, 2)};
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                const QColor a = pixel(with, x, y), b = pixel(without, x, y);
                if (a == b || std::any_of(std::begin(texts), std::end(texts), [&](const QRect& t) { return t.contains(x, y); }))
                    continue;
                ASSERT_GT(y, horizonY - 3) << "above the horizon at " << x << "," << y;
                if (b.green() < 20) continue;   // too dark to measure a share
                EXPECT_NEAR(a.green(), b.green() * r.kept, 1.5) << x << "," << y;
                ++darker;
            }
        EXPECT_GT(darker, 100) << r.hour;   // (the credit's lines cover much of the ground of so small a picture)
    }
}

TEST_F(SkyTest, StarFieldAcrossGalacticLongitude180TakesOnlyItsEdges)
{
    // A white field with a magenta band about the galactic centre (longitude -45..45). Cells about
    // the anticentre have corners on both sides of longitude 180 (the picture's two edges); they
    // must take the pixels at the edges, never a stretch across the band in the middle.
    QImage field = uniform(720, 360, clWhite);
    fillBitmap(field, QRect(270, 0, 180, 360), RGB(255, 0, 255));
    setStarField(field);
    TsunBase* s = state(2024, 1, 15, 22, 0);   // the anticentre high in the south
    double ra, dec, e, b;
    s->sun->GalacticToRADEC(M_PI, 0, ra, dec);
    s->sun->GetBearingElevation(ra, dec, e, b);
    e *= 180 / M_PI;
    b *= 180 / M_PI;
    ASSERT_GT(e, 30);
    Tsky sky;
    sky.setView(b, 40);
    QImage bm;
    sky.Draw(bm, 800, 600);
    int cx, cy;
    ASSERT_TRUE(sky.project(b, e, cx, cy));
    int white = 0;
    for (int y = std::max(0, cy - 60); y < std::min(600, cy + 60); ++y)
        for (int x = std::max(0, cx - 60); x < std::min(800, cx + 60); ++x) {
            const QColor c = pixel(bm, x, y);
            ASSERT_FALSE(c.red() > 200 && c.blue() > 200 && c.green() < 60) << "band pixel at " << x << "," << y;
            white += c.red() > 240 && c.green() > 240 && c.blue() > 240;
        }
    EXPECT_GT(white, 5000);
}

// The star field is laid in bands of rows (a fill of fewer than 96 rows stays on the drawing
// thread): every pixel is the one the field laid whole gives, by night and in the dusk, over
// views and sizes whose triangles reach over many bands, and large ones cut into pieces.
TEST_F(SkyTest, StarFieldLaidInBandsIsTheStarFieldLaidWhole)
{
    setPatternedStarField();
    TsunBase* dusk = eveningWithSunBetween(-3, -1);
    const SYSTEMTIME duskAt = dusk->gmt();
    struct Case {
        bool night;
        double bearing;
        QSize size;
        int rows;
    } cases[] = {
        {true, 7, {400, 300}, 90},   {true, 200, {1920, 1080}, 90}, {true, 90, {300, 900}, 90},
        {true, 150, {1600, 400}, 7}, {false, 280, {960, 540}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.night ? "night " : "dusk ") << c.bearing << " " << c.size.width() << "x"
                                        << c.size.height() << " in bands of " << c.rows);
        if (c.night)
            sunBase->setGmt(ClockTest::at(2024, 1, 15, 22, 0, 3));
        else
            sunBase->setGmt(duskAt);
        sunBase->sun->sun();
        QImage pictures[2];
        for (int i = 0; i < 2; ++i) {
            Tsky sky;
            TskyAccess::starBandRows(sky) = i == 0 ? 0 : c.rows;
            sky.setView(c.bearing, 40);
            sky.Draw(pictures[i], c.size.width(), c.size.height());
        }
        EXPECT_TRUE(pictures[1] == pictures[0]);
    }
}

// Where the ground's fan covers the picture from side to side the stars would be painted over:
// once that row is known for the view they are laid only above it, and the picture stays the one
// a fresh sky draws, by night and in the dusk.
TEST_F(SkyTest, StarFieldStopsAtTheGroundsCover)
{
    setPatternedStarField();
    TsunBase* dusk = eveningWithSunBetween(-3, -1);
    const SYSTEMTIME duskAt = dusk->gmt();
    for (const bool night : {true, false}) {
        SCOPED_TRACE(night ? "night" : "dusk");
        if (night)
            sunBase->setGmt(ClockTest::at(2024, 1, 15, 22, 0, 3));
        else
            sunBase->setGmt(duskAt);
        sunBase->sun->sun();
        const QSize size(960, 540);
        Tsky kept;
        kept.setView(200, 40);
        QImage first, second, fresh;
        kept.Draw(first, size.width(), size.height());
        const int cover = TskyAccess::groundCover(kept);
        ASSERT_GT(cover, 0);
        ASSERT_LT(cover, size.height());
        kept.Draw(second, size.width(), size.height());
        Tsky other;
        other.setView(200, 40);
        other.Draw(fresh, size.width(), size.height());
        EXPECT_TRUE(second == fresh);

        // The field itself: the rows from the cover down untouched, those above as laid whole.
        QImage whole = newBitmap(size.width(), size.height(), 32), limited = whole.copy();
        whole.fill(Qt::black);
        limited.fill(Qt::black);
        TskyAccess::layStars(kept, whole, size.height());
        TskyAccess::layStars(kept, limited, cover);
        const QRect under(0, cover, size.width(), size.height() - cover), over(0, 0, size.width(), cover);
        QImage none(under.size(), whole.format());
        none.fill(Qt::black);
        ASSERT_FALSE(whole.copy(under) == none) << "laid whole, the field reaches below the cover";
        EXPECT_TRUE(limited.copy(under) == none);
        EXPECT_TRUE(limited.copy(over) == whole.copy(over));
    }
}

TEST(SkyCaption, CreditNamesTheStarDataAsTheReadmeCreditsIt)
{
    QFile readme(QStringLiteral(TOLVERN_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString credits = QString::fromUtf8(readme.readAll());
    const QString line = Tsky::creditText();
    for (const char* name : {"d3-celestial", "Olaf Frohn", "XHIP/Hipparcos", "Davenhall & Leggett", "Jose R. Vieira"}) {
        EXPECT_TRUE(credits.contains(QLatin1String(name))) << name;
        EXPECT_TRUE(line.contains(QLatin1String(name))) << name;
    }
}

// A sky that has drawn before (its grid, ground and rose kept) draws after a change of view, size,
// moment (day, twilight, night), rose or picture format just what a sky drawing for the first
// time draws: nothing kept is stale, and what is laid again is what drawing gives.
TEST_F(SkyTest, AfterAChangeThePictureIsTheFreshOne)
{
    TsunBase* s = state(2024, 6, 21, 12, 0);
    s->nightBackgroundIntensity = 60;
    struct Step {
        double bearing, elevation;
        QSize size;
        int hour, minute;
        bool blankRose;
        const char* why;
    } steps[] = {
        {0, 40, {480, 270}, 12, 0, false, "first"},
        {0, 40, {480, 270}, 12, 1, false, "a minute on, same view"},
        {135, 40, {480, 270}, 12, 1, false, "another bearing"},
        {135, 20, {480, 270}, 12, 1, false, "another elevation"},
        {135, 20, {400, 300}, 12, 1, false, "another size"},
        {135, 20, {400, 300}, 20, 50, false, "twilight"},
        {135, 20, {400, 300}, 20, 52, false, "twilight two minutes on, same view"},
        {135, 20, {400, 300}, 23, 30, false, "night"},
        {135, 20, {400, 300}, 23, 31, false, "night a minute on, same view"},
        {135, 20, {400, 300}, 23, 30, true, "a blank rose"},
    };
    Tsky live;
    for (const Step& st : steps) {
        s->setGmt(ClockTest::at(2024, 6, 21, st.hour, st.minute, 3));
        s->sun->sun();
        if (st.blankRose) live.northBM.fill(1);
        live.setView(st.bearing, st.elevation);
        QImage got;
        live.Draw(got, st.size.width(), st.size.height());
        Tsky fresh;
        if (st.blankRose) fresh.northBM.fill(1);
        fresh.setView(st.bearing, st.elevation);
        QImage expected;
        fresh.Draw(expected, st.size.width(), st.size.height());
        EXPECT_EQ(got, expected) << st.why;
    }
    // a canvas of another format: the ground drawn for 32 bits is not laid on 24
    QImage deep;
    live.Draw(deep, 400, 300);
    QImage shallow(400, 300, QImage::Format_RGB888), freshShallow(400, 300, QImage::Format_RGB888);
    live.Draw(shallow, 400, 300);
    Tsky fresh;
    fresh.northBM.fill(1);
    fresh.setView(135, 20);
    fresh.Draw(freshShallow, 400, 300);
    EXPECT_EQ(shallow, freshShallow);
}
