// The year clock: the cells of its rings in leap and common years, the season words north and
// south of the equator, the hour labels, the moon ring's current cell, the highlighted cells as
// drawn, and what the per-second, per-minute and hourly updates change.
#include "i_Geom.h"
#include "i_Sun.h"
#include "s_clock.h"
#include "s_globe.h"
#include "london_sun_days.h"
#include "test_page_support.h"
#include <QLocale>
#include <QPainter>
#include <cmath>
#include <memory>

using namespace clocktest;

struct TfancyClockAccess {
    static TglobeDial& globe(TfancyClock& c) { return *c.globe; }
    static void keepWhole(TfancyClock& c) { c.fkeepWhole = true; }
};

namespace {

constexpr double kPi = 3.14159265358979323846;

class YearClock : public DrawnClockTest {
protected:
    void TearDown() override
    {
        clock.reset();
        DrawnClockTest::TearDown();
    }

    // A clock state at a UTC moment with home on UTC at a latitude, and a clock of width 300
    // showing home's local time.
    TfancyClock* open(const SYSTEMTIME& utc, double lat = 52, int width = 300)
    {
        s = makeWithoutClouds();
        s->setHomeTZid("UTC");
        s->setHomeLat(lat);
        s->setGmt(utc);
        mini = QImage(72, 36, QImage::Format_RGB32);
        mini.fill(QColor(40, 120, 60));
        clock = std::make_unique<TfancyClock>();
        clock->setImage(&mini);
        clock->setWidth(width);
        clock->setLocaltime(local(utc));
        return clock.get();
    }
    static TDateTime local(const SYSTEMTIME& t)
    {
        return dateMan->EncodeDateTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    }

    // The colour of the dial at angle theta (radians from 12 o'clock) and a radius in pixels.
    TColor pixelAt(double theta, double radiusPx) const
    {
        const QPointF p = clock->at(theta, radiusPx);
        int x = int(std::floor(p.x())), y = int(std::floor(p.y()));
        const QImage& img = dialPixel(x, y);
        return pixelColour(img, x, y);
    }
    // Where a pixel of the dial at full size is read: between rebuilds only its inner square is
    // held, and the rest is read off the halved copy (inside a cell of one colour it keeps it).
    const QImage& dialPixel(int& x, int& y) const
    {
        const QImage& held = clock->picture();
        const QPoint o = clock->pictureOrigin();
        if (QRect(o, held.size()).contains(x, y)) {
            x -= o.x(), y -= o.y();
            return held;
        }
        x /= 2, y /= 2;
        return clock->halfPicture();
    }
    QRgb dialRgb(int x, int y) const
    {
        const QImage& img = dialPixel(x, y);
        return img.pixel(x, y);
    }
    double R() const { return clock->width(); }
    // The part of cell k of a ring that is pure white, sampled on a grid over the cell, on the
    // dial or on a canvas the halved dial was laid on at `origin`.
    double whiteShare(const TclockRing& r, int k, const QImage* canvas = nullptr, QPoint origin = QPoint()) const
    {
        const TclockCell& c = r.cells[k];
        const double q = roundEven(R() * r.outer), p = roundEven(R() * r.inner);
        int white = 0, all = 0;
        for (int i = 1; i < 8; ++i)
            for (int j = 1; j < 8; ++j) {
                const QPointF pt = clock->at(c.start + (c.end - c.start) * i / 8, p + (q - p) * j / 8);
                const QRgb v = canvas ? canvas->pixel(origin.x() + int(pt.x() / 2), origin.y() + int(pt.y() / 2))
                                      : dialRgb(int(pt.x()), int(pt.y()));
                white += v == qRgb(255, 255, 255);
                ++all;
            }
        return double(white) / all;
    }

    TsunBase* s = nullptr;
    QImage mini;
    std::unique_ptr<TfancyClock> clock;
};

double span(const TclockCell& c) { return c.end - c.start; }

} // namespace

TEST_F(YearClock, LeapAndCommonYearsHaveTheirDaysAndMonthLengths)
{
    struct Case {
        int year, month, day;
        int days, dayofyear, week;
        const char* why;
    } cases[] = {
        {2024, 3, 1, 366, 61, 9, "leap year: 29 February exists"},
        {2023, 3, 1, 365, 60, 9, "common year"},
        {2024, 12, 30, 366, 365, 1, "ISO week 1 of the next year"},
        {2021, 1, 3, 365, 3, 53, "ISO week 53 of the year before"},
    };
    for (const Case& c : cases) {
        open(at(c.year, c.month, c.day, 10, 0, 0));
        EXPECT_EQ(clock->daysInYear, c.days) << c.why;
        EXPECT_EQ(clock->dayofyear, c.dayofyear) << c.why;
        EXPECT_EQ(clock->weekofyear, c.week) << c.why;
        const TclockRing days = clock->ring(ringYearDays);
        EXPECT_EQ(int(days.cells.size()), c.days) << c.why;
        EXPECT_EQ(days.current, c.dayofyear - 1) << c.why;
        const TclockRing months = clock->ring(ringMonths);
        ASSERT_EQ(months.cells.size(), 12u);
        const int feb = c.days == 366 ? 29 : 28;
        EXPECT_NEAR(span(months.cells[1]), 2 * kPi * feb / c.days, 1e-9) << c.why;
        EXPECT_NEAR(months.cells[2].start, 2 * kPi * (31 + feb) / c.days, 1e-9) << c.why;
        // December closes the circle
        EXPECT_NEAR(months.cells[11].end, 2 * kPi, 1e-9) << c.why;
        double total = 0;
        for (const TclockCell& m : months.cells) total += span(m);
        EXPECT_NEAR(total, 2 * kPi, 1e-9) << c.why;
        EXPECT_EQ(int(clock->ring(ringMonthDays).cells.size()), dateMan->DaysInMonth(c.year, c.month)) << c.why;
    }
}

TEST_F(YearClock, ZodiacCellsFollowTheSignsAndCapricornCrossesTheNewYear)
{
    open(at(2024, 1, 5, 10, 0, 0));
    const TclockRing z = clock->ring(ringZodiac);
    ASSERT_EQ(z.cells.size(), 12u);
    EXPECT_EQ(z.cells[9].label, " - CAPRICORN");
    EXPECT_EQ(z.current, 9);   // 5 January
    // 22 December (day index 356 of 366) to 19 January inclusive: 29 days, over the top
    EXPECT_NEAR(z.cells[9].start, 2 * kPi * 356 / 366, 1e-9);
    EXPECT_NEAR(span(z.cells[9]), 2 * kPi * 29 / 366, 1e-9);
    double total = 0;
    for (const TclockCell& c : z.cells) total += span(c);
    EXPECT_NEAR(total, 2 * kPi, 1e-9);   // the signs cover the year once
}

TEST_F(YearClock, SeasonWordsSwapSouthOfTheEquator)
{
    auto angleOf = [this](const char* text) {
        for (const TseasonLabel& l : clock->seasonLabels())
            if (l.text == QLatin1String(text)) return l.angle;
        return -1.0;
    };
    auto dayAngle = [this](int d) { return 2 * kPi * (d + 0.5) / clock->daysInYear; };

    open(at(2024, 6, 1, 10, 0, 0), 51.5);
    // 2024: equinoxes on 20 March and 22 September, solstices on 20 June and 21 December (UTC)
    EXPECT_EQ(clock->eq1, 79);
    EXPECT_EQ(clock->sol1, 171);
    EXPECT_EQ(clock->eq2, 265);
    EXPECT_EQ(clock->sol2, 355);
    EXPECT_DOUBLE_EQ(angleOf("VERNAL EQUINOX"), dayAngle(79));
    EXPECT_DOUBLE_EQ(angleOf("SUMMER SOLSTICE"), dayAngle(171));

    open(at(2024, 6, 1, 10, 0, 0), -33.9);
    EXPECT_DOUBLE_EQ(angleOf("VERNAL EQUINOX"), dayAngle(265));
    EXPECT_DOUBLE_EQ(angleOf("AUTUMNAL EQUINOX"), dayAngle(79));
    EXPECT_DOUBLE_EQ(angleOf("SUMMER SOLSTICE"), dayAngle(355));
    EXPECT_DOUBLE_EQ(angleOf("WINTER SOLSTICE"), dayAngle(171));
}

TEST_F(YearClock, SeasonDaysAreHomesLocalDays)
{
    // The March equinox of 2024 is at 03:06 UTC on the 20th: still the 19th in New York.
    open(at(2024, 6, 1, 10, 0, 0));
    const int utcDay = clock->eq1;
    s->setHomeTZid("USE");
    ASSERT_LE(s->homeTZdiff(), -240);
    clock->setLocaltime(local(at(2024, 6, 1, 5, 0, 0)));
    EXPECT_EQ(clock->eq1, utcDay - 1);
}

// A season's day is home's local day in the offset home's zone has at the season's moment, seen
// from summer or winter time alike: the December solstice of 2019 is at 04:19 UTC on the 22nd
// (USNO's table of the Earth's seasons), in New York 23:19 EST on the 21st, day 355 of the year.
TEST_F(YearClock, SeasonDaysAreInTheOffsetOfTheirMoment)
{
    for (const int month : {1, 6}) {
        open(at(2019, month, 1, 10, 0, 0));
        s->setHomeTZid("USE");
        clock->setLocaltime(local(at(2019, month, 1, 5, 0, 0)));
        EXPECT_EQ(clock->sol2, 355 - 1) << "seen from month " << month;
    }
}

// The centre globe writes the sun's times in home's offset at each.
TEST_F(YearClock, TheGlobesSunTimesAreInTheOffsetOfTheirMoment)
{
    const auto minutesOf = [](const TglobeDial& g, const QString& word) {
        for (const auto& t : g.texts())
            if (t.text.endsWith(QLatin1Char(' ') + word) && t.text.size() == word.size() + 6)
                return t.text.left(2).toInt() * 60 + t.text.mid(3, 2).toInt();
        return -1;
    };
    for (const TlondonSunDay& k : londonSunDays()) {
        open(k.t);
        setLondonHome(s);
        s->setGmt(k.t);                        // the observer takes home's offset
        clock->setWidth(301);                  // rebuilt for home
        clock->setWidth(300);
        const TglobeDial& g = TfancyClockAccess::globe(*clock);
        QStringList texts;
        for (const auto& t : g.texts()) texts << t.text;
        SCOPED_TRACE(std::string(k.why) + ": " + texts.join(" | ").toStdString());
        EXPECT_NEAR(minutesOf(g, "Sunrise"), k.rise, 1);
        EXPECT_NEAR(minutesOf(g, "Sunset"), k.set, 1);
    }
}

TEST_F(YearClock, HourLabelsInBothForms)
{
    open(at(2024, 6, 1, 10, 0, 0));
    auto labels = [this] {
        QStringList l;
        for (const TclockCell& c : clock->ring(ringHours).cells) l << c.label;
        return l.join(' ');
    };
    s->use24 = false;
    EXPECT_EQ(labels(), "12 1 2 3 4 5 6 7 8 9 10 11 12 1 2 3 4 5 6 7 8 9 10 11");
    s->use24 = true;
    EXPECT_EQ(labels(), "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23");
}

TEST(YearClockMoon, CurrentCellStaysOnTheRing)
{
    struct Case {
        double phase;
        bool waxing;
        int cell;
    } cases[] = {
        {100, false, 50},   // full moon
        {100, true, 50},
        {0, false, 0},      // new moon, waning side
        {1, true, 99},      // 100 - round(0.5) = 100 is off the ring
        {0.4, true, 99},
        {3, true, 98},      // 100 - round(1.5) = 98
        {50, true, 75},
        {50, false, 25},
        {99, false, 50},    // round(49.5) = 50, halves to even
        {97, false, 48},    // round(48.5) = 48
    };
    for (const Case& c : cases) EXPECT_EQ(TfancyClock::moonCell(c.phase, c.waxing), c.cell) << c.phase << " " << c.waxing;
}

TEST_F(YearClock, MoonRingHighlightsTheIconOfThePhase)
{
    struct Case {
        SYSTEMTIME utc;
        bool lit;   // the highlighted icon is nearly all lit, else nearly all dark
        const char* why;
    } cases[] = {
        {at(2024, 1, 25, 19, 0, 0), true, "an hour after full moon: cell 50, icon 49 lit 99 %"},
        {at(2024, 1, 11, 14, 0, 0), false, "two hours after new moon, waxing under 1 %: the last cell"},
    };
    for (const Case& c : cases) {
        open(c.utc, 52, 400);
        const double phase = s->sun->Phase();
        const bool waxing = s->sun->waxing();
        const TclockRing moon = clock->ring(ringMoon);
        EXPECT_EQ(moon.current, TfancyClock::moonCell(phase, waxing)) << c.why;
        ASSERT_GE(moon.current, 0);
        ASSERT_LE(moon.current, 99);
        if (c.lit) {
            ASSERT_FALSE(waxing) << c.why;
            EXPECT_EQ(moon.current, 50) << c.why;
        } else {
            ASSERT_TRUE(waxing && phase <= 1) << c.why << " phase " << phase;
            EXPECT_EQ(moon.current, 99) << c.why;
        }
        // the middle of the highlighted icon
        const double mid = (roundEven(R() * moon.outer) + roundEven(R() * moon.inner)) / 2.0;
        const TColor centre = pixelAt(kPi - 2 * kPi * (moon.current + 0.5) / 100, mid);
        const int v = GetRValue(centre) + GetGValue(centre) + GetBValue(centre);
        if (c.lit)
            EXPECT_GT(v, 700) << c.why;
        else
            EXPECT_LT(v, 60) << c.why;
    }
}

TEST_F(YearClock, CurrentCellsAreDrawnWhite)
{
    open(at(2024, 6, 12, 15, 37, 21));   // Wednesday
    EXPECT_EQ(clock->dayofweek, 2);
    for (int kind : {ringMonthDays, ringWeekdays, ringHours, ringMinutes, ringSeconds}) {
        const TclockRing r = clock->ring(kind);
        const int n = int(r.cells.size());
        EXPECT_GT(whiteShare(r, r.current), 0.5) << "kind " << kind;
        EXPECT_EQ(whiteShare(r, (r.current + 1) % n), 0) << "kind " << kind;
        EXPECT_EQ(whiteShare(r, (r.current + n - 1) % n), 0) << "kind " << kind;
    }
}

TEST_F(YearClock, SecondsMoveOneCellAndReachTheCanvas)
{
    open(at(2024, 6, 12, 15, 37, 21));
    QImage canvas(400, 400, QImage::Format_RGB32);
    canvas.fill(Qt::magenta);
    {
        QPainter p(&canvas);
        clock->Draw(&p, 50, 40);
    }
    const QPoint origin(50, 40);
    const TclockRing r = clock->ring(ringSeconds);
    EXPECT_GT(whiteShare(r, 21, &canvas, origin), 0.3);
    EXPECT_EQ(whiteShare(r, 22, &canvas, origin), 0);

    clock->setLocaltime(local(at(2024, 6, 12, 15, 37, 22)));
    EXPECT_GT(whiteShare(r, 22, &canvas, origin), 0.3);
    EXPECT_EQ(whiteShare(r, 21, &canvas, origin), 0);
    EXPECT_EQ(clock->cnt, 1);   // one globe step each second

    // a new minute redraws the minute ring with its new cell
    clock->setLocaltime(local(at(2024, 6, 12, 15, 38, 0)));
    const TclockRing m = clock->ring(ringMinutes);
    EXPECT_EQ(m.current, 38);
    EXPECT_GT(whiteShare(m, 38), 0.5);
    EXPECT_EQ(whiteShare(m, 37), 0);
    EXPECT_GT(whiteShare(m, 38, &canvas, origin), 0.3);
}

// The globe's picture is held only from its making (step 16) to its laying on the dial (step 17).
TEST_F(YearClock, TheGlobesPictureIsHeldOnlyUntilItIsLaid)
{
    open(at(2024, 6, 12, 15, 37, 0));
    EXPECT_TRUE(TfancyClockAccess::globe(*clock).picture().isNull());   // the rebuild laid it
    for (int k = 1; k <= 20; ++k) {
        const int step = clock->cnt % 20;
        clock->setLocaltime(local(at(2024, 6, 12, 15, 37, k)));
        EXPECT_EQ(TfancyClockAccess::globe(*clock).picture().isNull(), step != 16) << "step " << step;
    }
}

// The dial kept as its inner square (between rebuilds) shows, second by second through a globe
// round, a new minute and a new hour, what the dial kept whole shows.
TEST_F(YearClock, TheDialKeptAsItsInnerSquareShowsWhatTheWholeDialShows)
{
    for (const int width : {300, 301}) {
        SCOPED_TRACE(width);
        const SYSTEMTIME start = at(2024, 6, 12, 15, 58, 30);
        open(start, 52, width);
        TfancyClock whole;
        TfancyClockAccess::keepWhole(whole);
        whole.setImage(&mini);
        whole.setWidth(width);
        whole.setLocaltime(local(start));
        EXPECT_EQ(whole.picture().width(), 2 * width);
        EXPECT_LT(clock->picture().width(), 2 * width * 2 / 3);
        ASSERT_EQ(clock->halfPicture(), whole.halfPicture());
        for (int k = 31; k <= 130; ++k) {
            const int x = (15 * 60 + 58) * 60 + k;   // seconds of the day
            const SYSTEMTIME t = at(2024, 6, 12, x / 3600, x / 60 % 60, x % 60);
            s->setGmt(t);
            clock->setLocaltime(local(t));
            whole.setLocaltime(local(t));
            ASSERT_EQ(clock->halfPicture(), whole.halfPicture()) << "second " << k;
        }
        EXPECT_LT(clock->picture().width(), 2 * width * 2 / 3);
    }
}

// The centre globe's outer words (the moon's times and phase) end inside the hole the seconds
// ring leaves, whole: none of their ink lies on the ring or on the hole's edge, where the globe's
// circle would cut them, at small and large clocks.
TEST_F(YearClock, TheGlobesWordsStayInsideTheSecondsRing)
{
    for (const int width : {300, 480, 960}) {
        SCOPED_TRACE(width);
        open(at(2026, 12, 14, 5, 10, 0), 51.5, width);   // moonrise, moonset and the phase all written
        TglobeDial& g = TfancyClockAccess::globe(*clock);
        g.moonfontcolour = RGB(255, 0, 0);   // a colour nothing else on the ring has
        clock->setWidth(width + 1);          // rebuilt with it
        clock->setWidth(width);
        int outside = 0;
        for (const auto& t : g.texts()) outside += t.radius > g.radius();
        ASSERT_GE(outside, 2);
        // the hole's edge and the seconds ring, from half the dial's radius one ring width out
        const double R = clock->width();
        int red = 0, seen = 0;
        for (double theta = 0; theta < 2 * kPi; theta += 0.5 / R)
            for (double d = 0.5 * R - 1.5; d < (0.5 + 0.32 / 6) * R - 1; d += 1) {
                const QRgb v = toQRgb(pixelAt(theta, d));
                red += qRed(v) > 60 && qRed(v) > qGreen(v) + 50;
                ++seen;
            }
        EXPECT_GT(seen, 1000);
        EXPECT_EQ(red, 0);
    }
}

// The centre globe's moon words at a home far north (Tromso, 69.65 N 18.95 E), where the moon
// rises and sets near north or south: the phase ("Waxing moon  27%") keeps clear of the rise and
// set words along the rim on the evenings about 14 December 2026, where they ran into each other.
TEST_F(YearClock, TheGlobesMoonWordsDoNotRunIntoEachOtherFarNorth)
{
    for (int day = 11; day <= 17; ++day) {
        open(at(2026, 12, day, 19, 0, 0), 69.65, 480);
        s->setHomeLong(18.95);
        clock->setWidth(481);   // rebuilt for the home's longitude
        clock->setWidth(480);
        const auto& t = TfancyClockAccess::globe(*clock).texts();
        for (size_t i = 0; i < t.size(); ++i)
            for (size_t j = i + 1; j < t.size(); ++j)
                if (t[i].radius == t[j].radius)
                    EXPECT_GE(std::fabs(std::remainder(t[i].bearing - t[j].bearing, 360.0)), (t[i].span + t[j].span) / 2)
                        << "12-" << day << ": " << t[i].text.toStdString() << " / " << t[j].text.toStdString();
    }
}

TEST_F(YearClock, MidnightAtTheYearsEndRebuildsTheWholeDial)
{
    open(at(2024, 12, 31, 23, 59, 59));
    EXPECT_EQ(clock->ring(ringYearDays).current, 365);
    clock->cnt = 7;
    clock->setLocaltime(local(at(2025, 1, 1, 0, 0, 0)));
    EXPECT_EQ(clock->cnt, 0);   // rebuilt: the globe steps start again
    EXPECT_EQ(clock->daysInYear, 365);
    const TclockRing days = clock->ring(ringYearDays);
    EXPECT_EQ(days.current, 0);
    EXPECT_EQ(int(days.cells.size()), 365);
    EXPECT_EQ(clock->ring(ringMonths).current, 0);
}

TEST_F(YearClock, WithoutATextureNothingIsBuilt)
{
    make();
    TfancyClock c;
    c.setWidth(200);
    c.setLocaltime(local(at(2024, 6, 12, 15, 37, 21)));
    EXPECT_TRUE(c.halfPicture().isNull());
    QImage canvas(50, 50, QImage::Format_RGB32);
    canvas.fill(Qt::magenta);
    QPainter p(&canvas);
    c.Draw(&p, 0, 0);   // draws nothing, fails nothing
    p.end();
    EXPECT_EQ(canvas.pixel(10, 10), QColor(Qt::magenta).rgb());
}
