// The calendar page: the month view's cells, weekdays and moon discs, the year view's weekday
// headings, grey week starts, week numbers and month names, the boxes and their handler,
// printing, and the page on screen and on paper (saved to /tmp for a look).
#include "shots.h"
#include "test_page_support.h"
#include "recording_painter.h"
#include "i_Edit_lists.h"
#include "i_Sun.h"
#include "i_print.h"
#include "s_Calendar.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>
#include <map>
#include <memory>

using namespace clocktest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The calendar on A4 landscape at 10 dots per millimetre: one device pixel per drawing unit.
constexpr int kPaperW = 2970, kPaperH = 2100;

bool isCell(const RecordedCall& c)
{
    return c.kind == RecordedCall::Rects && c.pen.style() == Qt::SolidLine && c.pen.color() == QColor(Qt::black) &&
           c.pen.widthF() == 2;
}

std::vector<QRectF> cellsOf(const RecordingDevice& dev)
{
    std::vector<QRectF> out;
    for (const RecordedCall& c : dev.calls())
        if (isCell(c)) out.push_back(c.rect);
    return out;
}

// The moon discs: white polygons of the 181 points of the phase shape.
std::vector<QPolygonF> discsOf(const RecordingDevice& dev)
{
    std::vector<QPolygonF> out;
    for (const RecordedCall& c : dev.callsOf(RecordedCall::Polygon))
        if (c.points.size() == 181 && c.brush.color() == QColor(Qt::white)) out.push_back(c.points);
    return out;
}

double area(const QPolygonF& p)
{
    double a = 0;
    for (int i = 0; i < p.size(); ++i) {
        const QPointF& u = p[i];
        const QPointF& v = p[(i + 1) % p.size()];
        a += u.x() * v.y() - v.x() * u.y();
    }
    return std::fabs(a) / 2;
}

// The texts drawn with their left ends inside a rectangle (device units).
QStringList textsIn(const RecordingDevice& dev, const QRectF& box)
{
    QStringList out;
    for (const RecordedCall& c : dev.callsOf(RecordedCall::Text))
        if (box.contains(c.points.value(0))) out << c.text;
    return out;
}

// The x of a polygon's centre of area.
double centroidX(const QPolygonF& p)
{
    double a = 0, cx = 0;
    for (int i = 0; i < p.size(); ++i) {
        const QPointF& u = p[i];
        const QPointF& v = p[(i + 1) % p.size()];
        const double cross = u.x() * v.y() - v.x() * u.y();
        a += cross;
        cx += (u.x() + v.x()) * cross;
    }
    return a != 0 ? cx / (3 * a) : 0;
}

bool turned(const RecordedCall& c) { return std::fabs(c.transform.m12()) > 0.5; }

class CalendarTest : public DrawnClockTest {
protected:
    void SetUp() override
    {
        DrawnClockTest::SetUp();
        TsunBase* s = makeWithoutClouds();
        s->setHomeTZid("UTC");
        s->setGmt(ClockTest::at(2024, 3, 5, 14, 30, 0));
        s->sun->sun();
        cal = std::make_unique<TCalendar>(nullptr);
        ensurePrint()->setLandscape(true);
    }
    void TearDown() override
    {
        cal.reset();
        DrawnClockTest::TearDown();
    }

    // The calendar drawn for a month (0: the whole year).
    void draw(RecordingDevice& dev, int year, int month, int startDay)
    {
        cal->year = year;
        cal->option = month == 0 ? 1 : 0;
        if (month) cal->month = month;
        cal->startDay = startDay;
        dev.clear();
        QPainter p(&dev);
        cal->Draw(&p, 0, 0, 10);
    }

    std::unique_ptr<TCalendar> cal;
};

} // namespace

// Cells in day order: one per day of the month, seven columns by the weekday, rows growing at
// each start day after the 1st, the day's name on its band; leap Februaries have 29 days and a
// February of 28 days starting on the start day fills exactly four rows.
TEST_F(CalendarTest, MonthViewHasACellPerDayInItsWeekdayColumn)
{
    struct Case {
        int year, month, startDay, days, rows;
        int day, column, row;   // a sample day and where its cell is
        const char* name;
    } cases[] = {
        {2024, 2, 0, 29, 5, 29, 4, 4, "Thursday"},   // leap year
        {2000, 2, 0, 29, 5, 1, 2, 0, "Tuesday"},     // leap by the 400-year rule
        {2100, 2, 1, 28, 4, 28, 6, 3, "Sunday"},     // no leap day in a century year
        {2026, 2, 0, 28, 4, 1, 0, 0, "Sunday"},      // 28 days from the start day: four rows
        {2021, 2, 1, 28, 4, 15, 0, 2, "Monday"},
        {2023, 2, 3, 28, 4, 7, 6, 0, "Tuesday"},
        {2023, 2, 0, 28, 5, 26, 0, 4, "Sunday"},
        {2024, 9, 1, 30, 6, 1, 6, 0, "Sunday"},      // six rows
        {2024, 9, 1, 30, 6, 30, 0, 5, "Monday"},
        {2024, 12, 6, 31, 5, 31, 3, 4, "Tuesday"},
    };
    RecordingDevice dev(kPaperW, kPaperH);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2 start %3").arg(c.year).arg(c.month).arg(c.startDay).toStdString());
        draw(dev, c.year, c.month, c.startDay);
        const std::vector<QRectF> cells = cellsOf(dev);
        ASSERT_EQ(int(cells.size()), c.days);
        const double cw = (kPaperW - 200) / 7.0, ch = (kPaperH - 280) / double(c.rows);
        std::map<int, int> perRow;
        for (const QRectF& r : cells) {
            EXPECT_NEAR(r.width(), cw, 0.01);
            EXPECT_NEAR(r.height(), ch, 0.01);
            ++perRow[int(std::lround((r.top() - 180) / ch))];
        }
        EXPECT_EQ(int(perRow.size()), c.rows);
        EXPECT_EQ(perRow.begin()->first, 0);
        EXPECT_EQ(perRow.rbegin()->first, c.rows - 1);

        const QRectF& cell = cells[c.day - 1];
        EXPECT_NEAR(cell.left(), 100 + c.column * cw, 0.01);
        EXPECT_NEAR(cell.top(), 180 + c.row * ch, 0.01);
        // The band holds the number at 80 and the name at 170 units in.
        EXPECT_EQ(textsIn(dev, QRectF(cell.left() + 60, cell.top(), 100, 50)), QStringList{QString::number(c.day)});
        EXPECT_EQ(textsIn(dev, QRectF(cell.left() + 160, cell.top(), 100, 50)), QStringList{c.name});
    }
}

// The heading, the black band of each day and the five dotted note lines that divide the rest
// of the cell into six.
TEST_F(CalendarTest, MonthViewHeadingBandsAndNoteLines)
{
    RecordingDevice dev(kPaperW, kPaperH);
    draw(dev, 2024, 2, 0);
    EXPECT_TRUE(textsIn(dev, QRectF(90, 90, 200, 100)).contains(QStringLiteral("February  2024")));

    int bands = 0, noteLines = 0;
    const double ch = (kPaperH - 280) / 5.0;
    const QRectF first = cellsOf(dev).front();
    for (const RecordedCall& c : dev.calls()) {
        if (c.kind == RecordedCall::Rects && c.brush.color() == QColor(Qt::black) && c.pen.style() == Qt::NoPen) {
            ++bands;
            EXPECT_NEAR(c.rect.height(), 50, 0.01);
        }
        if (c.kind == RecordedCall::Lines && c.pen.color() == QColor(0x80, 0x80, 0x80)) {
            ++noteLines;
            if (std::fabs(c.points[0].x() - first.left()) < 0.01 && c.points[0].y() < first.bottom() &&
                c.points[0].y() > first.top()) {
                const double k = (c.points[0].y() - first.top() - 50) / ((ch - 50) / 6);
                EXPECT_NEAR(k, std::round(k), 1e-6);
                EXPECT_GE(k, 0.5);
                EXPECT_LE(k, 5.5);
                EXPECT_NEAR(c.points[1].x(), first.right(), 0.01);
            }
            EXPECT_EQ(c.pen.style(), Qt::CustomDashLine);
        }
    }
    EXPECT_EQ(bands, 29);
    EXPECT_EQ(noteLines, 29 * 5);
}

// The lit part of the moon at 0 h UT of each day, white on the band, 35 units in and 25 down:
// new moon on 9 February 2024 at 22:59 UT leaves 10 February's disc dark; full moon on
// 24 February at 12:30 UT makes that day's disc whole. The clock's moment is put back.
TEST_F(CalendarTest, MoonDiscsShowThePhaseAtMidnight)
{
    Tobserver* ob = sunBase->sun->ob;
    const observerRec before = ob->Observer();
    sunBase->sun->Moon();
    const double moonRA = sunBase->sun->MoonRA;

    RecordingDevice dev(kPaperW, kPaperH);
    draw(dev, 2024, 2, 0);
    const std::vector<QPolygonF> discs = discsOf(dev);
    ASSERT_EQ(discs.size(), 29u);
    const std::vector<QRectF> cells = cellsOf(dev);
    const double full = kPi * 20 * 20;
    struct Case {
        int day;
        double low, high;   // share of the disc that is lit
    } cases[] = {{10, 0, 0.02}, {24, 0.97, 1.01}, {17, 0.45, 0.75}, {3, 0.4, 0.7}};
    for (const Case& c : cases) {
        const QPolygonF& disc = discs[c.day - 1];
        const double lit = area(disc) / full;
        EXPECT_GE(lit, c.low) << c.day;
        EXPECT_LE(lit, c.high) << c.day;
        const QPointF centre = cells[c.day - 1].topLeft() + QPointF(35, 25);
        EXPECT_LE(disc.boundingRect().right(), centre.x() + 20.5) << c.day;
        EXPECT_GE(disc.boundingRect().top(), centre.y() - 20.5) << c.day;
        EXPECT_LE(disc.boundingRect().bottom(), centre.y() + 20.5) << c.day;
    }
    // Rotation 0: the waxing moon (17 February) is lit on the same side as the waning one (3 February).
    const double side17 = centroidX(discs[16]) - (cells[16].left() + 35);
    const double side3 = centroidX(discs[2]) - (cells[2].left() + 35);
    EXPECT_GT(std::fabs(side17), 3);
    EXPECT_GT(side17 * side3, 0);

    const observerRec after = ob->Observer();
    EXPECT_EQ(after.year, before.year);
    EXPECT_EQ(after.month, before.month);
    EXPECT_EQ(after.day, before.day);
    EXPECT_DOUBLE_EQ(after.gmt, before.gmt);
    EXPECT_DOUBLE_EQ(after.timezone, before.timezone);
    EXPECT_NEAR(sunBase->sun->MoonRA, moonRA, 1e-9) << "the calculator answers for the clock's moment again";
}

// With Monday as start day the turned headings over the columns from the fourth on name the
// weekday of their column: every grey cell (a Monday) sits under "Monday".
TEST_F(CalendarTest, YearViewHeadingsAgreeWithTheCells)
{
    RecordingDevice dev(kPaperW, kPaperH);
    for (int startDay : {1, 0, 5}) {
        SCOPED_TRACE(startDay);
        draw(dev, 2024, 0, startDay);
        const std::vector<QRectF> cells = cellsOf(dev);
        ASSERT_EQ(cells.size(), 366u);
        const double cw = cells.front().width();
        const int columns = int(std::lround((kPaperW - 200) / cw));
        EXPECT_EQ(columns, startDay == 0 ? 36 : 37);

        std::map<int, QString> heading;
        for (const RecordedCall& c : dev.callsOf(RecordedCall::Text))
            if (turned(c)) heading[int(std::floor((c.points[0].x() - 100) / cw))] = c.text;
        ASSERT_EQ(int(heading.size()), columns - 3);
        EXPECT_EQ(heading.begin()->first, 3);

        const QString name = QLocale().standaloneDayName(startDay == 0 ? 7 : startDay);
        int grey = 0;
        for (const RecordedCall& c : dev.calls()) {
            if (!isCell(c) || c.brush.color() != QColor(0xDC, 0xDC, 0xDC)) continue;
            ++grey;
            const int col = int(std::lround((c.rect.left() - 100) / cw));
            EXPECT_EQ(col % 7, 0);
            if (col >= 3) {
                EXPECT_EQ(heading[col], name) << col;
            }
        }
        // 2024 is a leap year starting on a Monday: 53 Mondays, 52 of every other weekday.
        EXPECT_EQ(grey, startDay == 1 ? 53 : 52);
    }
}

// Week numbers on the grey cells count on through the year: the first shows 2 when 1 January
// falls on Sunday to Thursday before the first week start, 1 otherwise, and 1 when 1 January is
// itself a week start (it begins the first week).
TEST_F(CalendarTest, YearViewWeekNumbers)
{
    struct Case {
        int year, startDay, first;
    } cases[] = {
        {2026, 0, 2},   // Thursday 1 January
        {2025, 1, 2},   // Wednesday
        {2027, 0, 1},   // Friday
        {2028, 1, 1},   // Saturday
        {2023, 0, 1},   // Sunday, the start day itself
        {2024, 1, 1},   // Monday, the start day itself
        {2023, 1, 2},   // Sunday, with weeks starting on Monday
    };
    RecordingDevice dev(kPaperW, kPaperH);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 start %2").arg(c.year).arg(c.startDay).toStdString());
        draw(dev, c.year, 0, c.startDay);
        std::vector<QRectF> grey;
        for (const RecordedCall& r : dev.calls())
            if (isCell(r) && r.brush.color() == QColor(0xDC, 0xDC, 0xDC)) grey.push_back(r.rect);
        ASSERT_GE(grey.size(), 52u);
        for (size_t i = 0; i < grey.size(); i += grey.size() - 1) {
            const QRectF& g = grey[i];
            // The bottom left: baseline 15 above the bottom; the day's number stays at the top.
            const QStringList bottom = textsIn(dev, QRectF(g.left(), g.bottom() - 30, 40, 30));
            EXPECT_EQ(bottom, QStringList{QString::number(c.first + int(i))});
            EXPECT_EQ(textsIn(dev, QRectF(g.left(), g.top(), 40, 50)).size(), 1);
        }
    }
}

// Month names in capitals where the row has room: before the 1st at the left margin, after
// the last day against the right margin, or both.
TEST_F(CalendarTest, YearViewMonthNamesWhereTheyFit)
{
    RecordingDevice dev(kPaperW, kPaperH);
    draw(dev, 2024, 0, 0);
    EXPECT_TRUE(textsIn(dev, QRectF(90, 80, 300, 100)).contains(QStringLiteral("2024")));
    struct Case {
        const char* name;
        bool left, right;
    } cases[] = {{"JUNE", true, false}, {"SEPTEMBER", false, true}, {"MARCH", true, false}, {"DECEMBER", false, true},
                 {"MAY", true, false}};   // room on both sides: named once, before the 1st
    for (const Case& c : cases) {
        int left = 0, right = 0;
        for (const RecordedCall& t : dev.callsOf(RecordedCall::Text)) {
            if (t.text != QLatin1String(c.name)) continue;
            if (std::fabs(t.points[0].x() - 100) < 1)
                ++left;
            else if (t.points[0].x() > kPaperW / 2)
                ++right;
            else
                ADD_FAILURE() << c.name << " at " << t.points[0].x();
        }
        EXPECT_EQ(left, c.left ? 1 : 0) << c.name;
        EXPECT_EQ(right, c.right ? 1 : 0) << c.name;
    }
}

// The boxes are filled at the first layout; each choice goes through the one handler.
TEST_F(CalendarTest, BoxesAndTheirHandler)
{
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    dateMan->DecodeDateTime(dateMan->LocalTime(), y, m, d, h, mi, s);
    EXPECT_EQ(cal->year, y);
    EXPECT_EQ(cal->month, m);
    EXPECT_EQ(cal->startDay, 0);
    EXPECT_EQ(cal->option, 0);
    cal->resize(1000, 700);
    cal->show();

    ASSERT_EQ(cal->yearBox->count(), 101);
    EXPECT_EQ(cal->yearBox->itemText(0), QStringLiteral("2000"));
    EXPECT_EQ(cal->yearBox->itemText(100), QStringLiteral("2100"));
    EXPECT_EQ(cal->yearBox->currentIndex(), y - 2000);
    ASSERT_EQ(cal->monthBox->count(), 13);
    EXPECT_EQ(cal->monthBox->itemText(0), QStringLiteral("All year"));
    EXPECT_EQ(cal->monthBox->itemText(2), QStringLiteral("February"));
    EXPECT_EQ(cal->monthBox->currentIndex(), m);
    ASSERT_EQ(cal->startDayBox->count(), 7);
    EXPECT_EQ(cal->startDayBox->itemText(0), QStringLiteral("Sunday"));
    EXPECT_EQ(cal->startDayBox->itemText(6), QStringLiteral("Saturday"));
    EXPECT_EQ(cal->startDayBox->currentIndex(), 0);
    EXPECT_EQ(cal->printersBox->count(), TPrint::printerNames().size());
    cal->resize(1001, 700);
    EXPECT_EQ(cal->yearBox->count(), 101) << "filled once";

    // Layout: in one row 20 high; the printer list 250 from the right edge.
    EXPECT_EQ(cal->yearBox->geometry(), QRect(os->gp(2), os->gp(2), os->gp(60), os->gp(20)));
    EXPECT_EQ(cal->monthBox->x(), os->gp(2) + os->gp(60) + os->gp(2));
    EXPECT_EQ(cal->startDayBox->x(), cal->monthBox->x() + os->gp(110) + os->gp(100));
    EXPECT_EQ(cal->printersBox->x(), 1001 - os->gp(250));
    EXPECT_EQ(cal->printBut->geometry().right() + 1, cal->printersBox->x() - os->gp(2));
    EXPECT_EQ(cal->printBut->caption(), QStringLiteral("Print to"));

    auto pick = [this](widgets::TcomboBox* box, int index) {
        box->setCurrentIndex(index);
        box->onClick(box);
    };
    struct Step {
        widgets::TcomboBox* box;
        int index, option, year, month, startDay;
    } steps[] = {
        {cal->yearBox, 24, 0, 2024, m, 0},       {cal->monthBox, 2, 0, 2024, 2, 0},
        {cal->monthBox, 0, 1, 2024, 2, 0},       {cal->startDayBox, 1, 1, 2024, 2, 1},
        {cal->yearBox, 100, 1, 2100, 2, 1},      {cal->monthBox, 2, 0, 2100, 2, 1},
        {cal->yearBox, 24, 0, 2024, 2, 1},       {cal->startDayBox, 6, 0, 2024, 2, 6},
    };
    for (const Step& st : steps) {
        pick(st.box, st.index);
        EXPECT_EQ(cal->option, st.option);
        EXPECT_EQ(cal->year, st.year);
        EXPECT_EQ(cal->month, st.month);
        EXPECT_EQ(cal->startDay, st.startDay);
    }
    // "All year" and back to February: the month view of February again.
    RecordingDevice dev(kPaperW, kPaperH);
    pick(cal->monthBox, 0);
    {
        QPainter p(&dev);
        cal->Draw(&p, 0, 0, 10);
    }
    EXPECT_EQ(cellsOf(dev).size(), 366u);
    pick(cal->monthBox, 2);
    dev.clear();
    {
        QPainter p(&dev);
        cal->Draw(&p, 0, 0, 10);
    }
    EXPECT_EQ(cellsOf(dev).size(), 29u);

    // A box with nothing chosen changes nothing; a click from elsewhere is ignored.
    pick(cal->yearBox, -1);
    EXPECT_EQ(cal->year, 2024);
    cal->yearBox->setCurrentIndex(0);
    cal->yearBox->onClick(nullptr);
    EXPECT_EQ(cal->year, 2024);
}

// A printer that starts no page: a message names the failure and nothing is drawn or ended.
TEST_F(CalendarTest, PrintingWithoutACanvasSaysSo)
{
    TPrint* pr = ensurePrint();
    const QString savedFile = pr->outputFileName;
    pr->outputFileName.clear();
    if (!TPrint::printerNames().isEmpty()) GTEST_SKIP() << "a real printer is installed";
    pr->setLandscape(false);
    const qsizetype before = messages.size();
    cal->printBut->onClick(cal->printBut);
    pr->outputFileName = savedFile;
    EXPECT_TRUE(pr->landscape());
    EXPECT_FALSE(pr->isPrinting());
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_TRUE(messages.back().contains(QStringLiteral("could not be printed"))) << messages.back().toStdString();
}

// The page on screen: the interface colour behind, the paper centred below the boxes and as
// large as fits; the pictures go to /tmp for a look, with the printed page at 4 dots per mm.
TEST_F(CalendarTest, PageShowsThePaperCentredBelowTheBoxes)
{
    cal->year = 2024;
    cal->month = 2;
    cal->show();
    for (QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        cal->resize(size);
        const QImage img = cal->grab().toImage().convertToFormat(QImage::Format_RGB32);
        saveShot(img, QStringLiteral("calendar-month-%1.png").arg(size.width()));
        const double scale = std::min((size.height() - os->gp(34)) / 210.0, (size.width() - os->gp(20)) / 297.0);
        const int left = int(std::lround((size.width() - 297 * scale) / 2));
        const int top = os->gp(24);
        const QRgb back = widgets::qcolour(os->levelcolour(1)).rgb();
        EXPECT_EQ(img.pixel(2, size.height() - 2), back);
        EXPECT_EQ(img.pixel(left - 3, top + 50), back);
        EXPECT_EQ(img.pixel(size.width() - left + 3, top + 50), back);
        // Inside the paper's frame, above the heading: white.
        EXPECT_EQ(img.pixel(left + 5, top + 5), qRgb(255, 255, 255));
        EXPECT_EQ(img.pixel(size.width() - left - 5, top + 5), qRgb(255, 255, 255));
        // The boxes stay above the paper.
        EXPECT_LE(cal->yearBox->geometry().bottom(), top);
    }
    cal->option = 1;
    cal->resize(1280, 800);
    saveShot(cal->grab().toImage(), QStringLiteral("calendar-year-1280.png"));

    for (int option : {0, 1}) {
        cal->option = option;
        QImage page(297 * 4, 210 * 4, QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::white);
        {
            QPainter p(&page);
            cal->Draw(&p, 0, 0, 4);
        }
        saveShot(page, QStringLiteral("calendar-a4-%1.png").arg(option ? "year" : "month"));
        if (option == 0) {
            // 1 February 2024 is a Thursday: its band, between the moon and the number, is black.
            const double x = 100 + 4 * (2770 / 7.0) + 62, y = 180 + 4;
            EXPECT_EQ(page.pixel(int(x * 0.4), int(y * 0.4)), qRgb(0, 0, 0));
        }
    }
}

// Printing to a file: one landscape page in a PDF, the job closed, no message.
TEST_F(CalendarTest, PrintsToAPdfFile)
{
    TPrint* pr = ensurePrint();
    const QString file = tmp.path() + QStringLiteral("/calendar.pdf");
    pr->outputFileName = file;
    pr->setLandscape(false);
    cal->year = 2024;
    cal->month = 2;
    const qsizetype before = messages.size();
    cal->printBut->onClick(cal->printBut);
    pr->outputFileName.clear();

    EXPECT_EQ(messages.size(), before);
    EXPECT_FALSE(pr->isPrinting());
    EXPECT_TRUE(pr->landscape());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_GT(pdf.size(), 2000);
    const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)"));
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(pdf));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble()) << "landscape";
}

// A job that ends without its file written (here one aborted before it ends): a message, and the
// result says so.
TEST_F(CalendarTest, APrintJobThatDoesNotEndWellSaysSo)
{
    TPrint* pr = ensurePrint();
    const QString file = tmp.path() + QStringLiteral("/calendar.pdf");
    pr->outputFileName = file;
    const qsizetype before = messages.size();
    EXPECT_TRUE(cal->printCalendar());
    EXPECT_EQ(messages.size(), before);
    ASSERT_TRUE(QFile::remove(file));

    pr->aborted = true;
    EXPECT_FALSE(cal->printCalendar());
    pr->aborted = false;
    pr->outputFileName.clear();
    EXPECT_FALSE(pr->isPrinting());
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_TRUE(messages.back().contains(QStringLiteral("could not be printed"))) << messages.back().toStdString();
}
