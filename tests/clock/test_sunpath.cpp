// The sun path page on the small fixture: the table against the sun routines run directly, its
// header lines, polar days and nights, the hour figures of a year, what each graph option draws,
// the copy to the clipboard and printing without a print job.
#include "test_page_support.h"
#include "i_sunPath.h"

#include "i_Edit_base.h"
#include "i_Edit_fields.h"
#include "i_Edit_lists.h"
#include "i_print.h"
#include "i_units.h"
#include "recording_painter.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>
#include <memory>

using namespace clocktest;

namespace {

// Holds a home place as home() copies it into the settings and as Sky takes it for its own
// observer; the tests expect only the text before the '|' in the place, "Greenwich", in the
// table's first line and the page heading.
struct Home {
    const char* place;
    const char* zone;
    double lon, lat;
};

// Greenwich stands at British Summer Time on the default midsummer date; Tromso gives a day of
// midnight sun on 21 June and a polar night on 21 December.
const Home kGreenwich{"Greenwich|Royal Observatory", "GMT Standard Time", 0, 51.4769};
const Home kTromso{"Tromso", "W. Europe Standard Time", 18.96, 69.65};

// The sun seen by an observer of its own, for the expectations.
struct Sky {
    // Declared before sun, so the observer is constructed before sun{&ob} takes its address, since
    // members are initialised in declaration order.
    Tobserver ob;
    Tsun sun{&ob};
    // The zone offset comes in as hours from the caller, as 1 for British Summer Time, so the
    // expected values do not depend on how the page turns a zone name into an offset.
    Sky(const Home& h, int y, int m, int d, double zoneHours)
    {
        ob.setLat(h.lat);
        ob.setLon(h.lon);
        ob.setYear(y);
        ob.setMonth(m);
        ob.setDay(d);
        ob.setTimeZone(zoneHours);
        ob.setGmt(12);
    }
    // Local day fractions of the search's rise and set; false when it found none.
    bool riseSet(double& rise, double& set, int y, int m, int d)
    {
        // Turns the search's rise and set into fractions of the local day by subtracting local
        // midnight: a rise at 04:43 gives about 0.1965.
        TDateTime r, s;
        double rb, sb;
        if (!sun.sunRiseSetDT(r, s, rb, sb)) return false;
        const TDateTime midnight = dateMan->EncodeDateTime(y, m, d, 0, 0, 0);
        rise = r - midnight;
        set = s - midnight;
        return true;
    }
    // The hour argument is a day fraction, as the page's moments store it, so it is multiplied by
    // 24 before going to the observer: 0.5 becomes 12.
    void at(double hour, double& bearing, double& ele)
    {
        ob.setLocalTime(hour * 24);
        sun.sun();
        bearing = sun.sunBearing();
        ele = sun.sunElevation();
    }
};

// Raises elevations below 15 degrees by 0.55 * (15 - e) / 15 and leaves the rest alone: 0 becomes
// 0.55, 7.5 becomes 7.775, -15 becomes -13.9, and 15 or more stays as it is.
double lifted(double e) { return e < 15 ? e + (15 - e) * 0.55 / 15 : e; }

} // namespace

class SunPathPage : public DrawnClockTest {
protected:
    // Each test starts from fresh settings without clouds, with a printer prepared before the page
    // is made, at Greenwich on 21 June 2024.
    void SetUp() override
    {
        DrawnClockTest::SetUp();
        s = makeWithoutClouds();
        ensurePrint();
        page = std::make_unique<TSunPath>(nullptr);
        home(kGreenwich);
        on(2024, 6, 21);
    }
    // The page goes before the base class tears down the fixture it was built on.
    void TearDown() override
    {
        page.reset();
        DrawnClockTest::TearDown();
    }
    // Changes only the settings; the page notices the new home place the next time it draws, as
    // the path test checks.
    void home(const Home& h)
    {
        s->homePlace = QString::fromUtf8(h.place);
        s->homeTZname = QString::fromUtf8(h.zone);
        s->setHomeLong(h.lon);
        s->setHomeLat(h.lat);
    }
    // Writes the page's date fields directly; a new date makes the next paint compute the path
    // again.
    void on(int y, int m, int d)
    {
        page->date.year = y;
        page->date.month = m;
        page->date.day = d;
    }
    // The texts the page drawing writes for an option.
    QStringList pageTexts(int option, std::vector<RecordedCall>* lines = nullptr)
    {
        page->option = option;
        RecordingDevice dev(1200, 850);
        {
            QPainter p(&dev);
            page->drawPage(&p, 0, 0, 4);
        }
        QStringList texts;
        for (const RecordedCall& c : dev.callsOf(RecordedCall::Text)) texts << c.text;
        if (lines) {
            for (const RecordedCall& c : dev.calls())
                if (c.kind == RecordedCall::Lines) lines->push_back(c);
        }
        return texts;
    }

    TsunBase* s = nullptr;
    std::unique_ptr<TSunPath> page;
};

TEST_F(SunPathPage, TableRowsAreTheSunsPositionsEveryFiveMinutesFromSunriseToSunset)
{
    // Taken before the page computes, to show that the page works with an observer of its own and
    // leaves the clock's untouched.
    const observerRec before = s->ob->Observer();
    page->reenter();
    const Tmoments& m = page->moments;

    Sky sky(kGreenwich, 2024, 6, 21, 1);   // British Summer Time
    double rise = 0, set = 0;
    ASSERT_TRUE(sky.riseSet(rise, set, 2024, 6, 21));
    ASSERT_GE(m.count(), 3);
    EXPECT_DOUBLE_EQ(m[0].hour, rise);
    EXPECT_DOUBLE_EQ(m[m.count() - 1].hour, set);
    // Counts the five-minute marks (1/288 of a day) strictly between rise and set; the table adds
    // the sunrise and sunset rows to them.
    int between = 0;
    for (int i = 0; i <= 288; ++i)
        if (i / 288.0 > rise && i / 288.0 < set) ++between;
    EXPECT_EQ(m.count(), between + 2);
    // Starts at the third row and stops before the last, because the steps from sunrise to the
    // first mark and from the last mark to sunset are shorter than five minutes.
    for (int i = 2; i < m.count() - 1; ++i) EXPECT_NEAR(m[i].hour - m[i - 1].hour, 1 / 288.0, 1e-12);

    const QStringList lines = page->memo->toPlainText().split(QLatin1Char('\n'));
    // Eight header lines come before the rows, one row per moment.
    ASSERT_EQ(lines.size(), 8 + m.count());
    // Checks the first, second, middle and last rows; cells are split on two spaces and a tab,
    // with the time first, then bearing and lifted elevation to one decimal.
    for (int i : {0, 1, m.count() / 2, m.count() - 1}) {
        SCOPED_TRACE(i);
        double b, e;
        sky.at(m[i].hour, b, e);
        EXPECT_NEAR(m[i].bearing, b, 1e-9);
        EXPECT_NEAR(m[i].ele, lifted(e), 1e-9);
        const QStringList cells = lines[8 + i].split(QStringLiteral("  \t"));
        ASSERT_EQ(cells.size(), 3);
        EXPECT_EQ(cells[1], QString::number(b, 'f', 1));
        EXPECT_EQ(cells[2], QString::number(lifted(e), 'f', 1));
    }
    // Sunrise lifted towards -0.25 degrees; the rows between on whole 5 minutes; the highest
    // row at the BST noon, about 13:02.
    EXPECT_NEAR(m[0].ele, -0.83 + 15.83 * 0.55 / 15, 0.02);
    // Characters 3 and 4 of the second row's time are its minutes, which fall on a whole five.
    EXPECT_EQ(lines[8 + 1].mid(3, 2).toInt() % 5, 0);
    int highest = 0;
    for (int i = 0; i < m.count(); ++i)
        if (m[i].ele > m[highest].ele) highest = i;
    EXPECT_NEAR(m[highest].hour * 24, 13.03, 0.06);

    // The clock's observer is as it was.
    const observerRec after = s->ob->Observer();
    EXPECT_EQ(after.lat, before.lat);
    EXPECT_EQ(after.lon, before.lon);
    EXPECT_EQ(after.gmt, before.gmt);
    EXPECT_EQ(after.timezone, before.timezone);
    EXPECT_EQ(after.day, before.day);
}

TEST_F(SunPathPage, LiftRaisesLowElevationsUpTo15Degrees)
{
    const struct {
        double e, lifted;
    } cases[] = {{0, 0.55}, {15, 15}, {40, 40}, {-15, -15 + 30 * 0.55 / 15}, {7.5, 7.5 + 0.275}};
    // Compares the page's own lift with the cases above, worked out by the same formula as
    // lifted().
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(TSunPath::liftElevation(c.e), c.lifted) << c.e;
}

TEST_F(SunPathPage, HeaderLinesNameThePlaceTheDateAndTheZoneOffset)
{
    const struct {
        const char* zone;
        int y, m, d;
        const char* offset;
    } cases[] = {
        {"GMT Standard Time", 2024, 6, 21, "GMT+1:00  Dayight Saving time"},
        {"GMT Standard Time", 2024, 1, 15, "GMT+0:00"},
        {"Eastern Standard Time", 2024, 1, 15, "GMT-5:00"},
        {"India Standard Time", 2024, 6, 21, "GMT+5:30"},
    };
    // Each case changes only the zone name and the date; the place and coordinates stay those of
    // Greenwich.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        s->homeTZname = QString::fromUtf8(c.zone);
        on(c.y, c.m, c.d);
        const QStringList lines = page->tableLines();
        ASSERT_GE(lines.size(), 8);
        EXPECT_EQ(lines[0], QStringLiteral("Greenwich"));
        EXPECT_EQ(lines[1], dateMan->LongDateStr(c.y, c.m, c.d));
        EXPECT_EQ(lines[2], QStringLiteral("Longitude: ") + units->EastWestStr(0, 201, 2, true));
        EXPECT_EQ(lines[3], QStringLiteral("Latitude: ") + units->NorthSouthStr(51.4769, 201, 2, true));
        EXPECT_TRUE(lines[3].endsWith(QStringLiteral("North")));
        EXPECT_EQ(lines[4], QStringLiteral("Time zone: ") + QString::fromUtf8(c.zone));
        // The summer date adds the daylight-saving note after the offset; India's case shows a
        // half-hour offset.
        EXPECT_EQ(lines[5], QString::fromUtf8(c.offset));
        EXPECT_EQ(lines[6], QString());
        EXPECT_EQ(lines[7], QStringLiteral("time  \tbearing  \televation  \t"));
    }
}

TEST_F(SunPathPage, PolarDayRunsMidnightToMidnightAndWrapsRoundNorth)
{
    home(kTromso);
    Sky sky(kTromso, 2024, 6, 21, 2);
    double rise, set;
    // The direct search finds no rise or set on this day, which the path checks below depend on.
    ASSERT_FALSE(sky.riseSet(rise, set, 2024, 6, 21)) << "the fixture is a day of midnight sun";

    Tmoments path;
    // Without a sunrise the day path runs from midnight to midnight: 289 samples, the last at
    // exactly one day.
    page->dayPath(2024, 6, 21, path);
    ASSERT_EQ(path.count(), 289);
    EXPECT_EQ(path[0].hour, 0);
    EXPECT_EQ(path[288].hour, 1);
    int crossings = 0;
    for (int i = 0; i < path.count(); ++i) {
        EXPECT_GT(path[i].ele, 0);
        // A jump of more than 120 degrees between neighbouring samples is taken as the bearing
        // wrapping through north.
        if (i > 0 && std::fabs(path[i].bearing - path[i - 1].bearing) > 120) ++crossings;
    }
    EXPECT_EQ(crossings, 1);

    // The crossing step leaves the frame at one side and comes back at the other.
    const QRectF frame(100, 280, 2400, 600);
    int outside = 0;
    for (const QLineF& l : TSunPath::pathLines(path, frame))
        if (l.x1() < frame.left() || l.x2() < frame.left() || l.x1() > frame.right() || l.x2() > frame.right())
            ++outside;
    // The one wrapping step is drawn as two pieces, each running past one side of the frame, so
    // exactly two lines leave it.
    EXPECT_EQ(outside, 2);
}

TEST_F(SunPathPage, DayWithoutSunriseHasNoPathAndTheTableOnlyItsHeader)
{
    home(kTromso);
    Sky sky(kTromso, 2024, 12, 21, 1);
    double rise = 0, set = 0;
    ASSERT_FALSE(sky.riseSet(rise, set, 2024, 12, 21)) << "the fixture is a day of polar night";

    on(2024, 12, 21);
    // A leftover moment shows that reenter clears the moments before finding none for this day.
    page->moments.add(0.5, 180, 1);   // what an earlier day left
    page->reenter();
    EXPECT_EQ(page->moments.count(), 0);
    const QStringList lines = page->memo->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[7], QStringLiteral("time  \tbearing  \televation  \t"));
    // The graph of that day has its frame and labels and no path.
    std::vector<RecordedCall> drawn;
    // Option 0 still draws its frame and labels for a day without a path.
    pageTexts(0, &drawn);
    EXPECT_FALSE(drawn.empty());
}

TEST_F(SunPathPage, HourFiguresSpanTheYearIn37And38Samples)
{
    page->hourFigures(2024);
    Sky sky(kGreenwich, 2024, 1, 1, 0);
    for (int h : {0, 9, 12, 13, 23}) {
        SCOPED_TRACE(h);
        // Hour h keeps its first half in hours[h] and its second in hours[h + 24].
        const Tmoments& winter = page->hours[size_t(h)];
        const Tmoments& summer = page->hours[size_t(h + 24)];
        ASSERT_EQ(winter.count(), 37);
        ASSERT_EQ(summer.count(), 38);
        // Captions use a twelve-hour clock, so 13 is labelled "1"; the second half has none.
        EXPECT_EQ(winter.caption, QString::number(h > 12 ? h - 12 : h));
        EXPECT_TRUE(summer.caption.isEmpty());
        // The halves meet at the 37th sample; the year closes on 21 December at the same clock hour.
        EXPECT_EQ(summer[0].hour, winter[36].hour);
        EXPECT_EQ(summer[0].bearing, winter[36].bearing);
        EXPECT_NEAR(winter[0].hour, h / 24.0, 1e-9);
        EXPECT_NEAR(summer[37].hour, h / 24.0, 1e-9);
        // A sample in British Summer Time stands at the clock hour one later, the sun at the same UT.
        EXPECT_NEAR(summer[2].hour, std::fmod(h + 1, 24) / 24.0, 1e-9);
        for (int k : {0, 20}) {
            // Sample k stands 5 * k days after 21 December 2023 at h UT, since a TDateTime counts
            // in days.
            const TDateTime ut = dateMan->EncodeDateTime(2023, 12, 21, h, 0, 0) + 5 * k;
            sky.ob.setTimeZone(0);
            sky.ob.setDateTime(ut);
            sky.sun.sun();
            const Tmoment& got = k < 37 ? winter[k] : summer[k - 36];
            EXPECT_NEAR(got.bearing, sky.sun.sunBearing(), 1e-6) << k;
            EXPECT_NEAR(got.ele, lifted(sky.sun.sunElevation()), 1e-6) << k;
        }
    }
}

TEST_F(SunPathPage, OnlyTheSkyGraphsDrawMoreThanTheHeading)
{
    // Options 2 to 5 draw only the two heading lines and no path lines.
    for (int option = 2; option <= 5; ++option) {
        SCOPED_TRACE(option);
        std::vector<RecordedCall> lines;
        const QStringList texts = pageTexts(option, &lines);
        ASSERT_EQ(texts.size(), 2);
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Greenwich,   Longitude: "))) << texts[0].toStdString();
        EXPECT_FALSE(texts[0].contains(QLatin1Char('|')));
        EXPECT_EQ(texts[1], dateMan->LongDateStr(2024, 6, 21) + QStringLiteral("  (Daylight Saving Time)"));
        EXPECT_TRUE(lines.empty());
    }
    std::vector<RecordedCall> lines;
    QStringList texts = pageTexts(0, &lines);
    // The sky graph labels bearings every 30 degrees from 30 to 330.
    for (int b = 30; b <= 330; b += 30) EXPECT_TRUE(texts.contains(QString::number(b))) << b;
    EXPECT_TRUE(texts.contains(QStringLiteral("1")));   // 13:00 on the day path
    EXPECT_FALSE(lines.empty());

    texts = pageTexts(1);
    // The annual graph's second text is the year, followed by the month names.
    EXPECT_EQ(texts[1], QStringLiteral("2024"));
    EXPECT_TRUE(texts.contains(dateMan->MonthName(0)));
    EXPECT_TRUE(texts.contains(dateMan->MonthName(11)));

    // The daylight-saving note goes with the date shown, whatever the day it is printed on.
    on(2024, 1, 15);
    texts = pageTexts(0);
    EXPECT_EQ(texts[1], dateMan->LongDateStr(2024, 1, 15));
}

TEST_F(SunPathPage, AnnualMonthNamesStayOnThePrintedPaperInOrder)
{
    print->setLandscape(true);
    // Paper height times 10 gives the page bottom in dots at this scale.
    const double paperBottom = print->paperHeight() * 10;
    page->option = 1;
    RecordingDevice dev(2970, 2100, 254);
    {
        QPainter p(&dev);
        page->drawPage(&p, 0, 0, 10);   // the printer's 10 dots per millimetre: page units are dots
    }
    double last = 0;
    for (int m = 0; m < 12; ++m) {
        SCOPED_TRACE(m);
        const QString name = dateMan->MonthName(m);
        double y = -1;
        for (const RecordedCall& c : dev.callsOf(RecordedCall::Text))
            if (c.text == name) y = c.points[0].y();
        // Each month must lie lower than the one before and at least 50 dots, 5 millimetres, above
        // the paper's bottom.
        ASSERT_GT(y, last);
        EXPECT_LT(y, paperBottom - 50);
        last = y;
    }
}

// The screen shows the printed page made smaller: dots, ticks and the month rows are page
// measures, drawn at any scale as on paper (10 dots per millimetre).
TEST_F(SunPathPage, TheScreenPageIsThePrintedPageScaled)
{
    print->setLandscape(true);
    struct Drawn {
        std::vector<QRectF> dots;
        std::vector<double> monthY;
    };
    // Draws the same page at a given number of dots per millimetre and collects the dots and the
    // heights of the month names.
    auto draw = [&](int option, double dpmm) {
        page->option = option;
        RecordingDevice dev(2970, 2100, 254);
        {
            QPainter p(&dev);
            page->drawPage(&p, 0, 0, dpmm);
        }
        Drawn d;
        for (const RecordedCall& c : dev.callsOf(RecordedCall::Ellipse)) d.dots.push_back(c.rect);
        for (int m = 0; m < 12; ++m)
            for (const RecordedCall& c : dev.callsOf(RecordedCall::Text))
                if (c.text == dateMan->MonthName(m)) d.monthY.push_back(c.points[0].y());
        return d;
    };
    const double small = 4;
    const Drawn paper = draw(0, 10), screen = draw(0, small);
    ASSERT_FALSE(paper.dots.empty());
    ASSERT_EQ(screen.dots.size(), paper.dots.size());
    for (size_t i = 0; i < paper.dots.size(); ++i) {
        // Dots are 2 mm across at any scale: 20 dots at 10 per millimetre, 8 at 4.
        EXPECT_NEAR(paper.dots[i].width(), 2 * 10, 1e-6) << "2 mm across";
        EXPECT_NEAR(screen.dots[i].width(), 2 * small, 1e-6);
        EXPECT_NEAR(screen.dots[i].center().x(), paper.dots[i].center().x() * small / 10, 1e-6);
    }
    const Drawn yearPaper = draw(1, 10), yearScreen = draw(1, small);
    ASSERT_EQ(yearPaper.monthY.size(), 12u);
    ASSERT_EQ(yearScreen.monthY.size(), 12u);
    for (size_t m = 0; m < 12; ++m) EXPECT_NEAR(yearScreen.monthY[m], yearPaper.monthY[m] * small / 10, 1.5) << m;
}

// A repaint draws the stored paths; they are computed again when the date, the option or the
// home place changes.
TEST_F(SunPathPage, PathsAreComputedWhenTheirDateOptionOrHomeChangesNotOnEveryPaint)
{
    // The "1" label for 13:00 is drawn only while the page holds a day path.
    auto hourLabelled = [&] { return pageTexts(0).contains(QStringLiteral("1")); };   // 13:00 on the path
    ASSERT_TRUE(hourLabelled());
    page->moments.clear();
    // Clearing the moments without any change must leave them empty after a paint.
    EXPECT_FALSE(hourLabelled()) << "the repaint computed the path again";
    on(2024, 6, 22);
    EXPECT_TRUE(hourLabelled()) << "a new date, a new path";
    page->moments.clear();
    home(kTromso);
    EXPECT_TRUE(hourLabelled()) << "a new home place, a new path";

    // Option 0 never fills the hour figures.
    EXPECT_EQ(page->hours[0].count(), 0) << "the sky graph needs no hour figures";
    page->option = 1;
    page->computePaths();
    EXPECT_EQ(page->hours[0].count(), 37);
    EXPECT_EQ(page->months[0].count(), 0) << "no sunrise at Tromso on 1 January";
    EXPECT_GT(page->months[5].count(), 0);
    page->hours[0].clear();
    pageTexts(1);
    EXPECT_EQ(page->hours[0].count(), 0) << "the repaint computed the year again";
    on(2024, 7, 1);
    pageTexts(1);
    // A date in the same year keeps the cleared figures; only a new year computes them again.
    EXPECT_EQ(page->hours[0].count(), 0) << "the same year";
    on(2025, 7, 1);
    pageTexts(1);
    EXPECT_EQ(page->hours[0].count(), 37);
}

TEST_F(SunPathPage, CopyPutsTheTableOnTheClipboard)
{
    // Filling the clipboard first shows that the copy replaced its text.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    page->reenter();
    ASSERT_FALSE(page->memo->toPlainText().isEmpty());
    page->copyBut->onClick(page->copyBut);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), page->memo->toPlainText());
}

TEST_F(SunPathPage, PrintingWithoutAJobSaysSoAndGoesOn)
{
    // A job that can start here is ended at once, and the test is skipped because it needs
    // printing to fail.
    if (print->startEX(10)) {
        print->abort();
        GTEST_SKIP() << "a print job could start here";
    }
    messages.clear();
    page->printBut->onClick(page->printBut);
    // The failed print gives exactly one message and does not stop the page.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("could not be printed")));
    EXPECT_FALSE(page->printPage());
}

TEST_F(SunPathPage, APrintJobThatDoesNotEndWellSaysSo)
{
    const QString file = root + "sunpath.pdf";
    print->outputFileName = file;
    messages.clear();
    // Printing to a file lets the test check that the job wrote its output.
    EXPECT_TRUE(page->printPage());
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    ASSERT_TRUE(QFile::remove(file));

    // a job that ends without its file written (here one aborted before it ends)
    print->aborted = true;
    EXPECT_FALSE(page->printPage());
    print->aborted = false;
    print->outputFileName.clear();
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("could not be printed"))) << messages[0].toStdString();
}

TEST_F(SunPathPage, LayoutPlacesTheControlsAndTheOptionBoxPicksTheGraph)
{
    page->resize(1280, 800);
    page->show();
    QCoreApplication::processEvents();
    const QRect date = page->dateBut->geometry(), copy = page->copyBut->geometry(), memo = page->memo->geometry();
    const QRect opt = page->optbox->geometry(), printers = page->printersBox->geometry(),
                printBut = page->printBut->geometry();
    EXPECT_EQ(copy.width(), date.width());
    // Gaps come from os->gp; a QRect's bottom and right are inclusive, hence the - 1.
    EXPECT_EQ(copy.bottom(), 800 - os->gp(2) - 1);
    EXPECT_GT(memo.left(), date.right());
    EXPECT_EQ(memo.bottom(), 800 - os->gp(4) - 1);
    EXPECT_GT(opt.left(), memo.right() + os->gp(16));
    EXPECT_EQ(printers.right(), 1280 - os->gp(2) - 1);
    EXPECT_EQ(printBut.right(), printers.left() - os->gp(2) - 1);
    EXPECT_LT(opt.right(), printBut.left());

    ASSERT_EQ(page->optbox->count(), 6);
    EXPECT_EQ(page->optbox->itemText(5), QStringLiteral("Annual dial with inclided gnomon"));
    EXPECT_EQ(page->optbox->currentIndex(), 0);
    page->optbox->setCurrentIndex(1);
    // Choosing an entry does not change the option by itself; the box's click handler copies the
    // index into it.
    page->optbox->onClick(page->optbox);
    EXPECT_EQ(page->option, 1);
}
