// The date picker: the month grid, picking a day across month and year ends, the always box,
// runs without a confirm row, and the value read back with or without its time.
#include "i_Edit_check.h"
#include "i_Edit_date.h"
#include "i_Edit_dialog.h"
#include "i_Edit_fields.h"
#include "i_Edit_lists.h"
#include "test_base_support.h"
#include "test_dialog_support.h"

using namespace widgets;
using namespace dialogtest;

namespace {

// Builds a time with milliseconds zeroed, so comparisons depend only on the given fields.
TlongTime date(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    TlongTime t;
    t.year = y;
    t.month = m;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    t.millisecond = 0;
    return t;
}

struct Picker {
    // Declared before the picker, so the page exists first and outlives it.
    Page page;
    TpickDate p;
    explicit Picker(TlongTime t, bool asDate = true)
    {
        p.asDate = asDate;
        p.setLongTime(t);
    }
    // days() holds one rectangle per day of the month, indexed from 0, so day d is at index d - 1.
    QPoint cell(int day) const { return p.days().at(size_t(day - 1)).center(); }
};

TEST(TpickDate, TheMonthGridStartsOnMondayWithLettersInTheEmptyCells)
{
    // The grid starts on Monday, so a Sunday 1st sits in the last column, 6, leaving six empty
    // cells before it.
    Picker k(date(2026, 2, 1));   // 1 February 2026 is a Sunday
    Watchdog dog;
    QImage img;
    int firstColumn = -1;
    soon([&] {
        // Each column is a seventh of the picker's width.
        const int c = k.p.width() / 7;
        firstColumn = k.p.days().front().x() / c;
        img = k.p.image();
        // Escape ends the run once the grid has been measured and captured.
        key(k.p.pd, Qt::Key_Escape);
    });
    k.p.execute(QRect(100, 100, 40, 20));
    EXPECT_EQ(firstColumn, 6);
    // February 2026 has 28 days, so there are 28 day cells.
    EXPECT_EQ(k.p.days().size(), 28u);
    // Gray letters in the six empty cells before the 1st, none in the cell of the 1st.
    const QRect first = k.p.days().front();
    const int c = k.p.width() / 7;
    for (int col = 0; col < 6; ++col)
        EXPECT_GT(wtest::count(img, QRect(col * c + 2, first.y() + 2, c - 4, first.height() - 4), 0xA0A0A0, 60), 0)
            << "column " << col;
}

TEST(TpickDate, Day31InA30DayMonthSelectsThe30th)
{
    Picker k(date(2026, 3, 31));
    Watchdog dog;
    soon([&] {
        // March 31 moved to April, which has 30 days, must fall back to the 30th.
        click(k.p.monPlus, QPoint(3, 3));   // April
        key(k.p.pd, Qt::Key_Escape);
    });
    k.p.execute(QRect(100, 100, 40, 20));
    const QImage img = k.p.image();
    const QRect c30 = k.p.days().at(29);
    // The pixel inset 3 from the 30th cell's bottom-left must carry the mark the picker draws on
    // the chosen day.
    EXPECT_TRUE(wtest::near(wtest::pixel(img, c30.x() + 3, c30.bottom() - 3), 0xDCDCFF));
    EXPECT_EQ(k.p.days().size(), 30u);
}

TEST(TpickDate, PickingADayAcrossMonthAndYearEnds)
{
    struct Case {
        const char* name;
        TlongTime start;
        std::function<void(TpickDate&)> steps;
        int year, month, day;
    } cases[] = {
        {"back from January", date(2026, 1, 15), [](TpickDate& p) { click(p.monMinus, QPoint(3, 3)); }, 2025, 12, 3},
        {"on from December", date(2025, 12, 15), [](TpickDate& p) { click(p.monPlus, QPoint(3, 3)); }, 2026, 1, 3},
        {"year buttons", date(2024, 2, 29),
         [](TpickDate& p) {
             // 2024 plus two years minus one is 2025; February 2025 has no 29th, but day 3 is
             // clicked in every case.
             click(p.yrplus, QPoint(3, 3));
             click(p.yrplus, QPoint(3, 3));
             click(p.yrminus, QPoint(3, 3));
         },
         2025, 2, 3},
    };
    for (const Case& c : cases) {
        Picker k(c.start);
        Watchdog dog;
        QString yearShown;
        soon([&] {
            c.steps(k.p);
            // The year edit is read after the buttons but before the day click, so it shows the
            // year the buttons reached.
            yearShown = k.p.yrBox->text();
            click(&k.p, k.cell(3));
            // The confirm button makes the run succeed and keeps the picked day.
            click(k.p.pd->but, QPoint(3, 3));
        });
        EXPECT_TRUE(k.p.execute(QRect(100, 100, 40, 20))) << c.name;
        const TlongTime v = k.p.longTime();
        EXPECT_EQ(yearShown, QString::number(c.year)) << c.name << ": the year edit follows";
        EXPECT_EQ(v.year, c.year) << c.name;
        EXPECT_EQ(v.month, c.month) << c.name;
        EXPECT_EQ(v.day, c.day) << c.name;
    }
}

TEST(TpickDate, TheAlwaysBoxDisablesTheControls)
{
    Picker k(date(2026, 5, 5));
    k.p.withAlways = true;
    // alwaysForward makes the ticked always box mean forever.
    k.p.alwaysForward = true;
    Watchdog dog;
    bool disabled = false, enabledAgain = false;
    soon([&] {
        click(k.p.alwaysBox, QPoint(3, 3));
        // Ticking the box disables the year edit and the month and year buttons.
        disabled = !k.p.yrBox->isEnabled() && !k.p.monMinus->enabled() && !k.p.yrplus->enabled();
        EXPECT_TRUE(k.p.value().forever());
        click(k.p.pd->but, QPoint(3, 3));
    });
    EXPECT_TRUE(k.p.execute(QRect(100, 100, 40, 20)));
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(k.p.value().forever());
    soon([&] {
        // Unticking sets the value to now; the run is then left with Escape, yet the new value
        // already holds.
        click(k.p.alwaysBox, QPoint(3, 3));   // unticked: now
        enabledAgain = k.p.yrBox->isEnabled() && k.p.monMinus->enabled();
        key(k.p.pd, Qt::Key_Escape);
    });
    k.p.execute(QRect(100, 100, 40, 20));
    EXPECT_TRUE(enabledAgain);
    EXPECT_FALSE(k.p.value().forever());
    EXPECT_FALSE(k.p.value().always());
}

TEST(TpickDate, WithoutAConfirmRowARunAlwaysCounts)
{
    Picker k(date(2026, 5, 5));
    k.p.withConfirm = false;
    Watchdog dog;
    // Without a confirm row even a click outside ends the run as a success.
    soon([&] { clickOutside(&k.page.w); });
    EXPECT_TRUE(k.p.execute(QRect(100, 100, 40, 20)));
}

TEST(TpickDate, TheValueWithAndWithoutItsTime)
{
    Page page;
    TpickDate p;
    TlongTime t = date(2026, 5, 5, 14, 30, 15);
    p.setLongTime(t);
    // A value with a time of day turns wantTime on.
    EXPECT_TRUE(p.wantTime);
    EXPECT_EQ(p.longTime().hour, 14);
    p.wantTime = false;
    const TlongTime v = p.longTime();
    EXPECT_EQ(v.day, 5);
    // With wantTime off the value keeps its date but its time fields all read 0.
    EXPECT_EQ(v.hour + v.minute + v.second + v.millisecond, 0);
    // Time lists pick the time of day.
    p.asDate = false;
    p.wantTime = true;
    Watchdog dog;
    soon([&] {
        EXPECT_TRUE(p.hrcombo->isEnabled());
        EXPECT_EQ(p.hrcombo->currentIndex(), 14);
        p.pd->close(mrConfirmed);
    });
    EXPECT_TRUE(p.execute(QRect(100, 100, 40, 20)));
    // An always value without the always box becomes today at midnight, the given value as well.
    TlongTime always;
    always.setAlways(true);
    // setLongTime also rewrites the variable it is given, so always itself is checked below.
    p.setLongTime(always);
    const TlongTime now;
    EXPECT_FALSE(always.always());
    EXPECT_EQ(always.year, now.year);
    EXPECT_EQ(always.day, now.day);
    EXPECT_EQ(always.hour, 0);
    // A value set at midnight turns wantTime off.
    EXPECT_FALSE(p.wantTime);
}

} // namespace
