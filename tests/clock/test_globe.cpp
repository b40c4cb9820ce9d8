// The globe dial: the texture facing the sun, the rim brightening and the dial's geometry, the
// labels of the sun, the moon and the Qiblah, and the final round copy; the rim laid only where
// the dial keeps the globe, and the final copy made in bands, against the whole work.
#include "i_Geom.h"
#include "i_blend.h"
#include "i_trig.h"
#include "picture_difference.h"
#include "s_globe.h"
#include "london_sun_days.h"
#include "test_base_support.h"
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <vector>

using namespace clocktest;

struct TglobeDialAccess {
    static void drapeRows(TglobeDial& g, int rows) { g.fdrapeRows = rows; }
};

namespace {

bool hasText(const TglobeDial& g, const QString& text)
{
    for (const auto& t : g.texts())
        if (t.text == text)
            return true;
    return false;
}

const TglobeDial::TglobeText* textMatching(const TglobeDial& g, const QString& pattern)
{
    const QRegularExpression re(pattern);
    for (const auto& t : g.texts())
        if (re.match(t.text).hasMatch())
            return &t;
    return nullptr;
}

QString allTexts(const TglobeDial& g)
{
    QStringList l;
    for (const auto& t : g.texts())
        l << t.text;
    return l.join(" | ");
}

void build(TglobeDial& g, int size, int last = 16)
{
    for (int s = 0; s <= last; ++s)
        g.doStep(size, size, s);
}

int brightness(TColor c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

class GlobeTest : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        if (!lineMan)
            lineMan = new TlineMan();
    }
    void TearDown() override
    {
        finalizeGeometry();
        ClockTest::TearDown();
    }

    // A clock state with home at a place, on UTC, at a UTC moment.
    TsunBase* at(double lon, double lat, int year, int month, int day, int hour, int minute)
    {
        TsunBase* s = sunBase ? sunBase : make();
        s->setHomeTZid("UTC");
        s->setHomeLong(lon);
        s->setHomeLat(lat);
        s->setFixedTime(dateMan->EncodeDateTime(year, month, day, hour, minute, 0));
        return s;
    }

    // The finished map as the page hands it over: 720 x 360.
    QImage texture()
    {
        sunBase->preparedStep = 0;
        return sunBase->finished().scaled(720, 360, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
};

} // namespace

TEST(GlobePhaseText, WordsAndPercent)
{
    ensureServices();
    struct Case {
        double phase;
        bool waxing;
        const char* text;
    };
    for (const Case& c : {Case{2, false, "Waning moon  2%"}, Case{99, false, "Full moon"}, Case{99, true, "Full moon"},
                          Case{2, true, "New moon"}, Case{3, true, "Waxing moon  3%"}, Case{98, false, "Waning moon  98%"},
                          Case{0, false, "Waning moon  0%"},      // only a waxing moon is called new
                          Case{2.5, false, "Waning moon  2%"},    // halves go to the even neighbour
                          Case{50.5, true, "Waxing moon  50%"}})
        EXPECT_EQ(TglobeDial::phaseText(c.phase, c.waxing), QString::fromUtf8(c.text)) << c.phase << " " << c.waxing;
}

// The initial great-circle bearing to Mecca, in whole degrees; the two last are more than a
// quarter of the globe away, where the projected point lies on the far side.
TEST_F(GlobeTest, QiblahIsTheBearingToMecca)
{
    struct Case {
        const char* place;
        double lon, lat;
        const char* text;
    };
    for (const Case& c : {Case{"London", 0, 51.5, "Qiblah 119°"}, Case{"New York", -74, 40.7, "Qiblah 58°"},
                          Case{"Sydney", 151.2, -33.87, "Qiblah 278°"}, Case{"Cape Town", 18.4, -33.9, "Qiblah 23°"},
                          Case{"Honolulu", -157.8, 21.3, "Qiblah 337°"}, Case{"Anchorage", -149.9, 61.2, "Qiblah 351°"}}) {
        at(c.lon, c.lat, 2024, 3, 20, 12, 0);
        TglobeDial g;
        build(g, 130);
        EXPECT_TRUE(hasText(g, QString::fromUtf8(c.text))) << c.place << ": " << allTexts(g).toStdString();
    }
    sunBase->showQiblah = false;
    TglobeDial g;
    build(g, 130);
    EXPECT_EQ(textMatching(g, "^Qiblah"), nullptr);
}

TEST_F(GlobeTest, MoonRiseAndSetLabelsOnlyWhenTheirBearingsAreFarApart)
{
    struct Case {
        int month, day;
        bool riseAndSet;        // rise and set bearings more than 90 degrees apart
        const char* phase;      // the phase label
        double phaseBearing;    // 180 when the moon rises south of east
    };
    for (const Case& c : {Case{1, 5, true, "Waning moon  37%", 180}, Case{1, 9, false, "Waning moon  5%", 180},
                          Case{1, 22, false, "Waxing moon  90%", 0}}) {
        at(0, 51.5, 2024, c.month, c.day, 12, 0);
        TglobeDial g;
        build(g, 130);
        const QString why = QString("%1-%2: %3").arg(c.month).arg(c.day).arg(allTexts(g));
        const auto* phase = textMatching(g, QString("^") + c.phase + "$");
        ASSERT_NE(phase, nullptr) << why.toStdString();
        EXPECT_EQ(phase->bearing, c.phaseBearing) << why.toStdString();
        const auto* rise = textMatching(g, "^\\d{1,2}:\\d\\d [ap]\\.m\\. Moonrise$");
        const auto* set = textMatching(g, "^\\d{1,2}:\\d\\d [ap]\\.m\\. Moonset$");
        EXPECT_EQ(rise != nullptr, c.riseAndSet) << why.toStdString();
        EXPECT_EQ(set != nullptr, c.riseAndSet) << why.toStdString();
    }
}

// The words along the rim that run into each other: pairs at one radius whose arcs (each centred
// on its bearing) overlap.
static QStringList overlappingRimWords(const TglobeDial& g)
{
    QStringList clashes;
    const auto& t = g.texts();
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = i + 1; j < t.size(); ++j)
            if (std::fabs(t[i].radius - t[j].radius) < 1e-9 &&
                std::fabs(std::remainder(t[i].bearing - t[j].bearing, 360.0)) < (t[i].span + t[j].span) / 2)
                clashes << t[i].text + " / " + t[j].text;
    return clashes;
}

// Far north the moon rises and sets near north or south, where the phase is written: there the
// phase moves along the rim, clear of the rise and set words (Tromso, 69.65 N 18.95 E, through
// December 2026, the moon's words running into each other on some evenings before); further
// south it stays north or south as before.
TEST_F(GlobeTest, MoonPhaseClearsTheMoonsRiseAndSetWords)
{
    for (const int size : {130, 400}) {
        for (int day = 1; day <= 31; ++day) {
            at(18.95, 69.65, 2026, 12, day, 19, 0);
            TglobeDial g;
            build(g, size);
            EXPECT_EQ(overlappingRimWords(g).join(" | "), QString())
                << size << " px, 12-" << day << ": " << allTexts(g).toStdString();
        }
    }
}

// The phase label is made of translated words and a number: only its fixed words are looked
// up, so no phase adds a term to the translations table.
TEST_F(GlobeTest, PhaseLabelLooksUpOnlyItsFixedWords)
{
    at(0, 51.5, 2024, 1, 5, 12, 0);
    QStringList asked;
    const auto translations = os->onLingua;
    os->onLingua = [&](QObject* sender) {
        asked << os->linguaTerm;
        if (translations)
            translations(sender);
    };
    for (const int day : {5, 9, 22}) {
        at(0, 51.5, 2024, 1, day, 12, 0);
        TglobeDial g;
        build(g, 130);
        ASSERT_NE(textMatching(g, "^Wa(x|n)ing moon  \\d+%$"), nullptr) << allTexts(g).toStdString();
    }
    os->onLingua = translations;
    EXPECT_TRUE(asked.contains("Waning moon"));
    EXPECT_TRUE(asked.contains("Waxing moon"));
    const QStringList computed = asked.filter(QRegularExpression("\\d|%"));
    EXPECT_TRUE(computed.isEmpty()) << computed.join(" | ").toStdString();
}

TEST_F(GlobeTest, TimesOfTheLabelsFollowTheTwentyFourHourSetting)
{
    at(0, 51.5, 2024, 1, 5, 12, 0);   // moonrise 01:23, sunrise 08:05 UTC
    TglobeDial g;
    build(g, 130);
    EXPECT_NE(textMatching(g, "^1:2\\d a\\.m\\. Moonrise$"), nullptr) << allTexts(g).toStdString();
    EXPECT_NE(textMatching(g, "^8:0\\d a\\.m\\. Sunrise$"), nullptr) << allTexts(g).toStdString();
    EXPECT_NE(textMatching(g, "^4:\\d\\d p\\.m\\. Sunset$"), nullptr) << allTexts(g).toStdString();
    sunBase->use24 = true;
    build(g, 130);
    EXPECT_NE(textMatching(g, "^01:2\\d Moonrise$"), nullptr) << allTexts(g).toStdString();
    EXPECT_NE(textMatching(g, "^16:\\d\\d Sunset$"), nullptr) << allTexts(g).toStdString();
    EXPECT_TRUE(hasText(g, "NORTH") && hasText(g, "SOUTH"));
}

// The MOON word is left out next to the sun (new moon of 8 April 2024 at 15:00 UTC), but the
// moon's dot is drawn.
TEST_F(GlobeTest, MoonWordLeftOutNextToTheSun)
{
    struct Case {
        int month, day, hour;
        bool sun, moon;
    };
    for (const Case& c : {Case{4, 8, 15, true, false}, Case{1, 22, 22, false, true}, Case{1, 22, 14, true, true}}) {
        at(0, 51.5, 2024, c.month, c.day, c.hour, 0);
        TglobeDial g;
        build(g, 130);
        const QString why = QString("%1-%2 %3h: %4").arg(c.month).arg(c.day).arg(c.hour).arg(allTexts(g));
        EXPECT_EQ(hasText(g, "SUN"), c.sun) << why.toStdString();
        EXPECT_EQ(hasText(g, "MOON"), c.moon) << why.toStdString();

        // the clock state is left at the current time: its moon is the one drawn
        Tsun* sun = sunBase->sun;
        ASSERT_GT(sun->MoonElevation(), 0) << why.toStdString();
        const double r = 0.9 * 130, d = std::cos(sun->MoonElevation() * M_PI / 180) * 0.7 * r;
        const double b = sun->MoonBearing() * M_PI / 180;
        const int x = 130 + roundEven(d * std::sin(b)), y = 130 - roundEven(d * std::cos(b));
        EXPECT_EQ(pixelColour(g.picture(), x, y), clWhite) << why.toStdString();
    }
}

// Polar day: no sunrise, so no sunrise labels, no NORTH and SOUTH and no path; the sun itself
// is up and shown.
TEST_F(GlobeTest, PolarDayHasTheSunButNoRiseOrSet)
{
    at(15, 80, 2024, 6, 21, 12, 0);
    TglobeDial g;
    build(g, 130);
    EXPECT_TRUE(hasText(g, "SUN")) << allTexts(g).toStdString();
    EXPECT_FALSE(hasText(g, "NORTH") || hasText(g, "SOUTH")) << allTexts(g).toStdString();
    EXPECT_EQ(textMatching(g, "Sunrise|Sunset"), nullptr) << allTexts(g).toStdString();
}

// Home at 0 E 51.5 N. On the globe east is to the right and north up: the side toward the sun
// is day, the side away from it night.
TEST_F(GlobeTest, DaySideOfTheTextureFacesTheSun)
{
    struct Case {
        const char* when;
        int month, day, hour;
        QPointF lit, dark;   // in globe radii, y up
    };
    for (const Case& c : {Case{"March morning: the sun stands east", 3, 20, 8, {0.5, 0}, {-0.5, 0}},
                          Case{"March evening: the sun stands west", 3, 20, 16, {-0.5, 0}, {0.5, 0}},
                          Case{"June midnight: home is dark, beyond the pole lit", 6, 21, 0, {0, 0.8}, {0, 0}},
                          Case{"December noon: beyond the pole is dark", 12, 21, 12, {0, -0.8}, {0, 0.8}}}) {
        at(0, 51.5, 2024, c.month, c.day, c.hour, 0);
        sunBase->backcolour = RGB(0, 90, 0);
        const QImage map = texture();
        TglobeDial g;
        g.mini = &map;
        build(g, 100, 0);
        const double er = 63;
        auto probe = [&](QPointF f) {
            return pixelColour(g.picture(), roundEven(100 + f.x() * er), roundEven(100 - f.y() * er));
        };
        // the fixture's day is yellow, its night dark blue or, where the moon lights it, a mix
        const TColor day = probe(c.lit), night = probe(c.dark);
        auto yellow = [](TColor c) { return GetRValue(c) - GetBValue(c); };
        EXPECT_GT(brightness(day), brightness(night) + 60) << c.when;
        EXPECT_GT(yellow(day), yellow(night) + 40) << c.when;
        EXPECT_NE(night, sunBase->backcolour) << c.when << ": the night side is textured";
    }
}

// A control of 100 x 100 draws on 200 x 200: dial radius 90, globe radius 63, and the rim
// brightened outside circles from radius 61 down to 36.
TEST_F(GlobeTest, HundredPixelControlGeometry)
{
    // polar night and the moon down all day: nothing of the sky crosses the dial
    at(0, 80, 2024, 1, 10, 12, 0);
    sunBase->backcolour = RGB(40, 60, 80);
    sunBase->showQiblah = false;
    TglobeDial g;
    g.lineColour = RGB(1, 254, 3);
    build(g, 100, 15);
    ASSERT_EQ(g.picture().size(), QSize(200, 200));
    // along the ray east of the centre: pixel k has its centre at k + 0.5
    std::vector<TColor> ray;
    for (int k = 0; k < 100; ++k)
        ray.push_back(pixelColour(g.picture(), 100 + k, 100));
    EXPECT_EQ(ray[35], sunBase->backcolour);
    EXPECT_NE(ray[36], sunBase->backcolour);
    EXPECT_NE(ray[61], ray[60]);
    EXPECT_EQ(ray[62], ray[61]);
    int levels = 1;
    for (int k = 1; k < 63; ++k) {
        EXPECT_GE(brightness(ray[k]), brightness(ray[k - 1])) << k;
        levels += ray[k] != ray[k - 1];
    }
    EXPECT_EQ(levels, 16);

    g.doStep(100, 100, 16);
    ASSERT_TRUE(g.texts().empty()) << allTexts(g).toStdString();
    EXPECT_EQ(pixelColour(g.picture(), 162, 100), ray[62]) << "the globe is kept";
    EXPECT_EQ(pixelColour(g.picture(), 170, 100), Tos::FadeColour(sunBase->backcolour, clBlack, 40)) << "inner ring";
    // the tick of 90 degrees runs from the dial's edge at 90 in to 0.85 r + 1
    EXPECT_EQ(pixelColour(g.picture(), 190, 100), g.lineColour);
    EXPECT_NE(pixelColour(g.picture(), 191, 100), g.lineColour);
    EXPECT_EQ(pixelColour(g.picture(), 178, 100), g.lineColour);
    EXPECT_NE(pixelColour(g.picture(), 177, 100), g.lineColour);
}

// The rim steps, laid together when the picture is next used, leave it as the blender's masked
// tint toward white does step by step: everything whose pixel centre lies outside the step's
// circle tinted 3 percent. For the control, the year clock's full width, some of the steps, a
// step twice, and steps after the dial.
TEST_F(GlobeTest, RimStepsLeaveThePictureAsTheTintsOneByOne)
{
    at(10, 48, 2024, 3, 20, 9, 0);
    const QImage tex = texture();
    auto tintOutside = [](QImage& bm, int c) {
        const double mx = bm.width() / 2, my = bm.height() / 2;
        QImage mask = newMono(bm.width(), bm.height(), false);
        for (int y = 0; y < bm.height(); ++y)
            for (int x = 0; x < bm.width(); ++x) {
                const double dx = x + 0.5 - mx, dy = y + 0.5 - my;
                if (dx * dx + dy * dy <= double(c) * c)
                    setMonoBit(mask.scanLine(y), x, true);
            }
        sunBase->b->Tint(bm, bm.rect(), clWhite, 3, &mask, false);
    };
    struct Case {
        int size;
        double fit;
        std::vector<int> before, steps;   // steps before the copy is taken, then the steps tested
        const char* why;
    } cases[] = {
        {100, 1.0, {0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "all steps"},
        {179, TglobeDial::controlFit(), {0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "the control"},
        {486, 1.0, {0}, {1, 2, 3, 4, 5, 6, 7}, "the year clock, half the steps"},
        {64, 1.0, {0}, {3, 3, 15, 1}, "a step twice, out of order"},
        {80, 1.0, {0, 1, 2, 16}, {4, 5}, "steps after the dial"},
    };
    for (const Case& c : cases) {
        TglobeDial g;
        g.mini = &tex;
        g.fit = c.fit;
        for (int s : c.before)
            g.doStep(c.size, c.size, s);
        QImage expected = g.picture().copy();
        for (int s : c.steps) {
            tintOutside(expected, roundEven((0.7 - 0.02 * s) * 0.45 * c.fit * expected.width()));
            g.doStep(c.size, c.size, s);
        }
        EXPECT_EQ(g.picture(), expected) << c.why;
    }
}

TEST_F(GlobeTest, NothingToDrawIsNoFailure)
{
    at(0, 51.5, 2024, 3, 20, 12, 0);
    TglobeDial g;
    build(g, 0);   // a control of no size
    EXPECT_TRUE(g.picture().isNull());
    EXPECT_TRUE(g.texts().empty());
    QImage canvas(10, 10, QImage::Format_RGB32);
    canvas.fill(Qt::magenta);
    {
        QPainter p(&canvas);
        g.doStep(&p, 0, 0, 10, 10, 17);
    }
    EXPECT_EQ(canvas.pixel(5, 5), QColor(Qt::magenta).rgb());

    build(g, 1);   // the smallest
    EXPECT_EQ(g.picture().size(), QSize(2, 2));

    finalizeSunBase();   // a dial outliving the clock state draws nothing more
    TglobeDial h;
    build(h, 100);
    EXPECT_TRUE(h.picture().isNull());
}

// The final copy shows the picture only inside the circle of the box.
TEST_F(GlobeTest, FinalCopyIsRound)
{
    at(0, 51.5, 2024, 3, 20, 12, 0);
    TglobeDial g;
    build(g, 100);
    QImage canvas(120, 120, QImage::Format_RGB32);
    canvas.fill(Qt::magenta);
    {
        QPainter p(&canvas);
        g.doStep(&p, 10, 10, 100, 100, 17);
    }
    const QRgb magenta = QColor(Qt::magenta).rgb();
    for (QPoint outside : {QPoint(12, 12), QPoint(107, 12), QPoint(12, 107), QPoint(107, 107), QPoint(5, 60)})
        EXPECT_EQ(canvas.pixel(outside), magenta) << outside.x() << "," << outside.y();
    for (QPoint inside : {QPoint(60, 60), QPoint(60, 12), QPoint(12, 60), QPoint(107, 60), QPoint(60, 107)})
        EXPECT_NE(canvas.pixel(inside), magenta) << inside.x() << "," << inside.y();
}

// The control at the sizes of the 1920 x 1080 and 1280 x 1024 pages: round and with the
// labels on it. TOLVERN_GLOBE_PNG names a folder to save the pictures in for a look.
TEST_F(GlobeTest, ControlDrawsRoundAtPageSizes)
{
    at(0, 51.5, 2024, 1, 22, 15, 30);
    const QImage map = texture();
    for (int size : {260, 200}) {
        TglobeDial g;
        g.mini = &map;
        g.resize(size, size);
        g.redraw();
        const QImage shot = g.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.size(), QSize(size, size));
        const QString dir = qEnvironmentVariable("TOLVERN_GLOBE_PNG");
        if (!dir.isEmpty()) {
            shot.save(dir + QString("/globe_%1.png").arg(size));
            shot.scaled(3 * size, 3 * size).save(dir + QString("/globe_%1_x3.png").arg(size));
        }
        // the corners stay in the page colour, the dial's edge is the same all round
        const TColor back = sunBase->backcolour;
        for (QPoint p : {QPoint(1, 1), QPoint(size - 2, 1), QPoint(1, size - 2), QPoint(size - 2, size - 2)})
            EXPECT_EQ(pixelColour(shot, p.x(), p.y()), back) << size;
        EXPECT_FALSE(g.texts().empty());
    }
}

// The control draws its dial just inside its picture: the moon's words, outside the ring, stay
// whole at every size (they ran past the picture's edge, and were cut at the page's foot), and
// the dial is no smaller than that asks.
TEST_F(GlobeTest, ControlKeepsTheMoonWordsInsideItsPicture)
{
    at(0, 51.5, 2026, 12, 14, 5, 10);   // moonrise, moonset and the phase all written
    const QImage map = texture();
    const QRgb back = toQRgb(sunBase->backcolour);
    for (int size : {200, 380, 740}) {
        TglobeDial g;
        g.mini = &map;
        g.resize(size, size);
        g.redraw();
        const QImage pic = g.picture();
        const double half = pic.width() / 2.0, r = g.radius();
        int outside = 0;
        for (const auto& t : g.texts()) outside += t.radius > r;
        EXPECT_GE(outside, 2) << allTexts(g).toStdString();
        // no ink on the picture's outer rows and columns: nothing was cut there
        int inked = 0;
        for (int i = 0; i < pic.width(); ++i)
            for (int e : {0, pic.width() - 1})
                inked += (pic.pixel(i, e) != back) + (pic.pixel(e, i) != back);
        EXPECT_EQ(inked, 0) << size;
        // the moon's phase, at the top or the foot, comes within a few pixels of the edge
        int nearest = pic.height();
        for (int y = 0; y < pic.height(); ++y)
            for (int x = 0; x < pic.width(); ++x)
                if (pic.pixel(x, y) != back) nearest = std::min({nearest, y, pic.height() - 1 - y});
        EXPECT_LE(nearest, 0.02 * half + 3) << size;
    }
}

// Where the sunrise label stands at the Qiblah's bearing (London in December: 128 and 119
// degrees), the Qiblah's inner tick is not drawn across it.
TEST_F(GlobeTest, QiblahTickLeavesTheSunriseLabelAlone)
{
    at(0, 51.5, 2026, 12, 14, 5, 10);
    TglobeDial g;
    build(g, 300);
    const auto* q = textMatching(g, "^Qiblah");
    ASSERT_NE(q, nullptr);
    const auto* rise = textMatching(g, "Sunrise$");
    ASSERT_NE(rise, nullptr);
    ASSERT_LT(std::fabs(rise->bearing - q->bearing), rise->span / 2) << "the case needs the label over the tick";
    const QImage& bm = g.picture();
    const double r = g.radius(), b = q->bearing * M_PI / 180;
    int lime = 0;
    for (double d = 0.72 * r; d <= 0.82 * r; d += 1) {
        const int x = bm.width() / 2 + roundEven(d * std::sin(b)), y = bm.height() / 2 - roundEven(d * std::cos(b));
        const QColor c(bm.pixel(x, y));
        lime += c.green() > 200 && c.red() < 80 && c.blue() < 80;
    }
    EXPECT_EQ(lime, 0);
}

// The dial step lays the rim only over the globe it keeps, and covers the rest: the picture is
// the one the rim laid over the whole picture first gives. For the year clock's globe (at its
// live size too), the control, odd sizes, by day, at twilight and by night.
TEST_F(GlobeTest, TheDialStepLaysTheRimOnlyWhereTheGlobeStays)
{
    struct Case {
        int size;
        double fit;
        int hour;
        const char* why;
    } cases[] = {
        {960, 1.0, 13, "the year clock at 1920 x 1080, by day"},
        {487, 1.0, 16, "an odd year clock at twilight"},
        {260, TglobeDial::controlFit(), 22, "the control by night"},
        {61, 1.0, 9, "small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        at(0, 51.5, 2026, 12, 14, c.hour, 10);
        const QImage tex = texture();
        TglobeDial whole, kept;
        for (TglobeDial* g : {&whole, &kept}) {
            g->mini = &tex;
            g->fit = c.fit;
            for (int s = 0; s <= 15; ++s)
                g->doStep(c.size, c.size, s);
        }
        whole.picture();   // the rim laid over the whole picture
        whole.doStep(c.size, c.size, 16);
        kept.doStep(c.size, c.size, 16);
        const QImage& a = kept.picture();
        const QImage& b = whole.picture();
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(a, b) << firstDifference(a, b);
    }
}

// The final copy of a picture twice the box's size, made a band at a time within the circle, is
// the smooth scale copied through the circle as the box fitter lays it: on a canvas moved and
// with its own clip, at even and odd sizes.
TEST_F(GlobeTest, TheFinalCopyIsTheSmoothScaleLaidThroughTheCircle)
{
    at(0, 51.5, 2026, 12, 14, 13, 10);
    const QImage tex = texture();
    for (int size : {960, 487, 100, 33}) {
        SCOPED_TRACE(size);
        TglobeDial g;
        g.mini = &tex;
        build(g, size);
        const QImage& pic = g.picture();
        ASSERT_EQ(pic.size(), QSize(2 * size, 2 * size));
        const QRect box(17, 9, size, size);
        QImage laid(size + 40, size + 30, QImage::Format_RGB32), expected = laid.copy();
        laid.fill(Qt::magenta);
        expected.fill(Qt::magenta);
        {
            QPainter p(&laid);
            p.translate(-3, 2);
            p.setClipRect(QRect(0, 0, size + 30, size * 3 / 4));
            g.doStep(&p, box.x(), box.y(), size, size, 17);
        }
        {
            // the circle as the final copy clips it, then the box fitter's smooth scale
            QPainter p(&expected);
            p.translate(-3, 2);
            p.setClipRect(QRect(0, 0, size + 30, size * 3 / 4));
            QPolygonF ring;
            for (int i = 0; i <= 90; ++i) {
                double s, c;
                trig->sinCos(4 * i * (M_PI / 180), s, c);
                ring << QPointF(box.x() + size / 2.0 + size / 2.0 * s, box.y() + size / 2.0 - size / 2.0 * c);
            }
            QPainterPath clip;
            clip.addPolygon(ring);
            p.setClipPath(clip, Qt::IntersectClip);
            Tos::BitmapToBox(&p, pic, box);
        }
        EXPECT_EQ(laid, expected) << firstDifference(laid, expected);
    }
}

// The fixed part of the dial, laid from the runs the last dial step took, gives the picture the
// dial drawn afresh gives: for the year clock at its live size and the control, over later moments
// (the sky moves over it), and after a change of colour or size, which takes the runs again.
TEST_F(GlobeTest, TheKeptFixedDialShowsWhatAFreshDialShows)
{
    struct Case {
        int size;
        double fit;
        const char* why;
    } cases[] = {
        {960, 1.0, "the year clock at 1920 x 1080"},
        {260, TglobeDial::controlFit(), "the control"},
        {71, 1.0, "small and odd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        at(0, 51.5, 2026, 12, 14, 9, 10);
        const QImage tex = texture();
        TglobeDial kept;
        kept.mini = &tex;
        kept.fit = c.fit;
        auto compare = [&](const char* when, int size) {
            SCOPED_TRACE(when);
            build(kept, size);
            TglobeDial fresh;
            fresh.mini = &tex;
            fresh.fit = c.fit;
            fresh.redringcolour = kept.redringcolour;
            build(fresh, size);
            EXPECT_EQ(kept.picture(), fresh.picture()) << firstDifference(kept.picture(), fresh.picture());
        };
        compare("first", c.size);
        for (int minute : {11, 40})
            at(0, 51.5, 2026, 12, 14, 9, minute), compare("later", c.size);
        at(0, 51.5, 2026, 12, 14, 23, 0);
        compare("by night", c.size);
        kept.redringcolour = 0x00A000;
        compare("another ring colour", c.size);
        sunBase->backcolour = RGB(30, 0, 60);
        compare("another page colour", c.size);
        compare("another size", c.size + 1);
    }
}

// The texture draped a band of rows at a time gives the globe draped whole: for the year clock
// at its live size, the control and a small globe, by day and by night, at home in the north and
// the south.
TEST_F(GlobeTest, TheGlobeDrapedInBandsIsTheGlobeDrapedWhole)
{
    struct Case {
        int size;
        double lat;
        int hour;
    } cases[] = {{960, 51.5, 13}, {960, -33.9, 2}, {260, 51.5, 8}, {487, 64, 17}, {50, 10, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " at " << c.lat << ", " << c.hour << " h");
        at(151, c.lat, 2026, 6, 21, c.hour, 0);
        const QImage tex = texture();
        TglobeDial banded, whole;
        TglobeDialAccess::drapeRows(whole, 0);
        for (TglobeDial* g : {&banded, &whole}) {
            g->mini = &tex;
            g->doStep(c.size, c.size, 0);
        }
        EXPECT_EQ(banded.picture(), whole.picture()) << firstDifference(banded.picture(), whole.picture());
    }
}

// Halving rows gives each channel of each pixel (sum of its 2 x 2 block + round) / 4, opaque,
// at every length (the four-pixel steps and the pixels left over) and at the extremes.
TEST(GlobeHalving, EachPixelIsItsBlocksAverage)
{
    std::vector<quint32> row0(80), row1(80), out(41);
    quint32 seed = 12345;
    for (size_t i = 0; i < row0.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        row0[i] = seed;
        seed = seed * 1103515245u + 12345u;
        row1[i] = seed;
    }
    row0[0] = row0[1] = row1[0] = row1[1] = 0xFFFFFFFFu;   // white, with the most to carry
    row0[2] = row0[3] = row1[2] = row1[3] = 0;
    for (const quint32 round : {0u, 2u})
        for (int n : {0, 1, 3, 4, 5, 8, 11, 40}) {
            std::fill(out.begin(), out.end(), 0x12345678u);
            halvePixels(row0.data(), row1.data(), out.data(), n, round);
            for (int x = 0; x < n; ++x) {
                quint32 expected = 0xFF000000u;
                for (int shift : {0, 8, 16}) {
                    const quint32 sum = (row0[2 * x] >> shift & 0xFF) + (row0[2 * x + 1] >> shift & 0xFF) +
                                        (row1[2 * x] >> shift & 0xFF) + (row1[2 * x + 1] >> shift & 0xFF);
                    expected |= ((sum + round) >> 2) << shift;
                }
                ASSERT_EQ(out[x], expected) << "pixel " << x << " of " << n << ", round " << round;
            }
            EXPECT_EQ(out[n], 0x12345678u) << "nothing past the end";
        }
}

// Every time the globe writes is in home's offset at that time: the sun's on London's days, and
// the moon's, which are the observer's own rise and set, each in London's offset at it by Qt's
// zone data (on 25 October 2026 it rises at 16:00 GMT, in the other offset from the clock's).
TEST_F(GlobeTest, RiseAndSetTimesAreInTheOffsetOfTheirMoment)
{
    const QTimeZone london("Europe/London");
    ASSERT_TRUE(london.isValid());
    const auto minutesOf = [](const TglobeDial& g, const QString& word) {
        const auto* t = textMatching(g, "^\\d\\d:\\d\\d " + word + "$");
        return t ? t->text.left(2).toInt() * 60 + t->text.mid(3, 2).toInt() : -1;
    };
    for (const TlondonSunDay& k : londonSunDays()) {
        TsunBase* s = sunBase ? sunBase : make();
        setLondonHome(s);
        s->setGmt(k.t);
        TglobeDial g;
        build(g, 130);
        SCOPED_TRACE(std::string(k.why) + ": " + allTexts(g).toStdString());
        EXPECT_NEAR(minutesOf(g, "Sunrise"), k.rise, 1);
        EXPECT_NEAR(minutesOf(g, "Sunset"), k.set, 1);

        TDateTime rise = 0, set = -1;
        double riseBearing = 0, setBearing = 0;
        ASSERT_TRUE(s->sun->moonRiseSetDT(rise, set, riseBearing, setBearing, true));
        const auto inLondon = [&](TDateTime local) {
            const qint64 ms = std::llround((local - s->ob->timeZone() / 24 - 25569) * 86400000.0);
            const QTime t = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toTimeZone(london).time();
            return t.hour() * 60 + t.minute() + t.second() / 60.0;
        };
        // (where the rise and set bearings lie far enough apart to be written; so on 25 October)
        const bool written = minutesOf(g, "Moonrise") >= 0;
        ASSERT_TRUE(written || !(k.t.wMonth == 10 && k.t.wDay == 25));
        if (written) {
            EXPECT_NEAR(minutesOf(g, "Moonrise"), inLondon(rise), 1);
            EXPECT_NEAR(minutesOf(g, "Moonset"), inLondon(set), 1);
        }
    }
}
