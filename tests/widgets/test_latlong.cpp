// The latitude/longitude picker: the angle's parts, its text in each notation, typing in each of
// the three edits and the sign box, and opening over its own place.
#include "i_Edit_check.h"
#include "i_Edit_dialog.h"
#include "i_Edit_fields.h"
#include "i_Edit_latlong.h"
#include "test_base_support.h"
#include "test_dialog_support.h"
#include "comma_locale.h"

using namespace widgets;
using namespace dialogtest;

namespace {

TEST(TPickLatLong, AnAngleSplitsIntoThousandthsOfASecond)
{
    Page page;
    TPickLatLong p(&page.w);
    // Each case gives the angle, the degrees, minutes and seconds it splits into, and whether the
    // minus box is ticked.
    struct Case {
        double angle;
        int deg, min;
        double sec;
        bool ticked;
    } cases[] = {
        {-0.5, 0, 30, 0.0, true},
        {51.4772, 51, 28, 37.92, false},
        {-179.9999999, 180, 0, 0.0, true},   // rounds up into the next degree
        {0.0000001, 0, 0, 0.0, false},
    };
    // Worked: 51.4772 gives 0.4772 x 60 = 28.632, so 28 minutes and 0.632 x 60 = 37.92 seconds;
    // -179.9999999 is 179 degrees 59 minutes 59.99964 seconds, which rounds to 60.000 and carries
    // up to 180 degrees 0 0; 0.0000001 rounds to 0 seconds and stays unticked.
    for (const Case& c : cases) {
        p.setAngle(c.angle);
        EXPECT_EQ(p.degrees(), c.deg) << c.angle;
        EXPECT_EQ(p.minutes(), c.min) << c.angle;
        EXPECT_NEAR(p.seconds(), c.sec, 1e-9) << c.angle;
        EXPECT_EQ(p.minusBox->checked(), c.ticked) << c.angle;
        // positive() follows the sign, so zero counts as positive.
        EXPECT_EQ(p.positive(), c.angle >= 0) << c.angle;
    }
}

TEST(TPickLatLong, TheTextInEachNotation)
{
    PointLocale points;   // the texts below are written with a decimal point
    Page page;
    TPickLatLong p(&page.w);
    // Per the cases, format 202 writes degrees, minutes and seconds to three places, 201 degrees
    // and minutes to five, and 200 decimal degrees to six; ns picks North/South over East/West.
    struct Case {
        bool ns;
        int format;
        double angle;
        const char* prefix;   // the digits' form
        const char* word;
    } cases[] = {
        {true, 202, 51.4772, "51\u00B028'37.920\"", "North"},
        {true, 201, -0.5, "0\u00B030.00000'", "South"},
        {false, 200, 12.25, "12.250000\u00B0", "East"},
        {false, 202, -0.5, "0\u00B030'00.000\"", "West"},
    };
    for (const Case& c : cases) {
        p.setNorthSouth(c.ns);
        p.setFormat(c.format);
        p.setAngle(c.angle);
        const QString t = p.angleText();
        // The hemisphere word comes last, after a space, and carries the sign, since the digits
        // are written without a minus.
        EXPECT_TRUE(t.endsWith(QLatin1Char(' ') + QString::fromLatin1(c.word))) << t.toStdString();
        QString digits = t;
        // Spaces are dropped so the prefix check ignores how the parts are spaced.
        digits.remove(QLatin1Char(' '));
        EXPECT_TRUE(digits.startsWith(QString::fromUtf8(c.prefix))) << t.toStdString() << " format " << c.format;
    }
}

// The picker open in its pop-up, with the edits shown.
struct OpenPicker {
    Page page;
    TPickLatLong* p = new TPickLatLong(&page.w);
    // Counts onResult calls, one for each closing of the pop-up in these tests.
    int results = 0;
    explicit OpenPicker(bool latitude, double angle)
    {
        p->setNorthSouth(latitude);
        p->setbounds(30, 40, 200, uiPx(18));
        p->setAngle(angle);
        p->onResult = [this](QObject*) { ++results; };
    }
    // Select-all and Backspace empty the edit, then keyClicks types one key at a time, so each
    // prefix of s is its own change.
    void type(Tedit* e, const QString& s)
    {
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, s);
    }
};

TEST(TPickLatLong, TypingInEachEditKeepsTheOthersConsistent)
{
    PointLocale points;   // typed with a decimal point
    OpenPicker o(true, 10.5);
    Watchdog dog;
    QPoint openedAt;
    bool opened = false;
    // The block runs while the picker is open after the click below, and ends by clicking outside
    // to close it.
    soon([&] {
        TPickLatLong* p = o.p;
        opened = p->isOpen() && p->degEdit->isVisible() && p->secEdit->isVisible();
        openedAt = p->window()->mapToGlobal(QPoint(0, 0));
        // Each key is a change: "9" is taken, "95" is beyond a latitude and changes nothing.
        o.type(p->degEdit, QStringLiteral("95"));
        EXPECT_DOUBLE_EQ(p->angle(), 9);
        // 45.25 degrees leaves 0.25 x 60 = 15 minutes and no seconds, shown to five and three
        // places.
        o.type(p->degEdit, QStringLiteral("45.25"));
        EXPECT_DOUBLE_EQ(p->angle(), 45.25);
        EXPECT_EQ(p->minedit->text(), QStringLiteral("15.00000"));
        EXPECT_EQ(p->secEdit->text(), QStringLiteral("0.000"));
        o.type(p->minedit, QStringLiteral("60"));   // "6" is taken, "60" is marked invalid
        EXPECT_FALSE(p->minedit->valid());
        // Worked: the taken "6" gives 45 + 6/60 = 45.1, and the invalid "60" leaves it there.
        EXPECT_DOUBLE_EQ(p->angle(), 45.1);
        o.type(p->minedit, QStringLiteral("59.5"));
        EXPECT_TRUE(p->minedit->valid());
        // 45 + 59.5/60 = 45.991667 to six places, and the half minute is 30 seconds.
        EXPECT_NEAR(p->angle(), 45 + 59.5 / 60, 1e-12);
        EXPECT_EQ(p->degEdit->text(), QStringLiteral("45.991667"));
        EXPECT_EQ(p->secEdit->text(), QStringLiteral("30.000"));
        o.type(p->secEdit, QStringLiteral("12.5"));
        // Worked: the whole 59 minutes stay, and 59 + 12.5/60 = 59.208333 shows as 59.20833.
        EXPECT_NEAR(p->angle(), 45 + 59 / 60.0 + 12.5 / 3600, 1e-12);
        EXPECT_EQ(p->minedit->text(), QStringLiteral("59.20833"));
        click(p->minusBox, QPoint(3, 3));
        EXPECT_NEAR(p->angle(), -(45 + 59 / 60.0 + 12.5 / 3600), 1e-12) << "the sign flips, the digits stay";
        EXPECT_EQ(p->degrees(), 45);
        clickOutside(&o.page.w);
    });
    click(o.p, QPoint(5, 5));
    EXPECT_TRUE(opened);
    EXPECT_EQ(o.results, 1);
    // Closed by the click outside, which counted as one result.
    EXPECT_FALSE(o.p->isOpen());
    EXPECT_EQ(o.p->parentWidget(), &o.page.w);
    EXPECT_EQ(o.p->geometry(), QRect(30, 40, 200, uiPx(18))) << "back at its place, one line high";
    EXPECT_FALSE(o.p->degEdit->isVisible());
}

TEST(TPickLatLong, ALongitudeTakesUpTo180AndADisabledPickerStaysShut)
{
    OpenPicker o(false, 1);
    o.p->setFormat(201);
    Watchdog dog;
    bool minutesOnly = false;
    soon([&] {
        minutesOnly = o.p->minedit->isVisible() && !o.p->secEdit->isVisible();
        // Unlike a latitude, "95" is within a longitude's range, so both keys are taken and the
        // angle ends at 95.
        o.type(o.p->degEdit, QStringLiteral("95"));
        clickOutside(&o.page.w);
    });
    click(o.p, QPoint(5, 5));
    EXPECT_TRUE(minutesOnly) << "degrees and decimal minutes: no seconds edit";
    EXPECT_DOUBLE_EQ(o.p->angle(), 95);
    // Once disabled, a click neither opens the picker nor yields another result.
    o.p->setEnabled(false);
    click(o.p, QPoint(5, 5));
    EXPECT_EQ(o.results, 1) << "no second run";
    const QImage img = wtest::shot(o.p);
    // Disabled, the text is drawn in silver, with no black inside a 2-pixel inset.
    EXPECT_GT(wtest::count(img, img.rect(), 0xC0C0C0, 10), 10) << "silver text";
    EXPECT_EQ(wtest::count(img, img.rect().adjusted(2, 2, -2, -2), clBlack, 60), 0);
}

TEST(TPickLatLong, TabReachesThePickerAndSpaceOrEnterOpensIt)
{
    OpenPicker o(true, 10.5);
    auto* before = new Tedit(&o.page.w);
    before->setGeometry(30, 10, 100, 20);
    before->show();
    // The tab order puts the picker right after the edit.
    QWidget::setTabOrder(before, o.p);
    o.page.w.activateWindow();
    QApplication::setActiveWindow(&o.page.w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&o.page.w));
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), o.p) << "Tab stops at the picker";
    const QImage img = wtest::shot(o.p);
    // The frame is blue in the two leftmost columns, giving more blue pixels than one column's
    // height.
    EXPECT_GT(wtest::count(img, QRect(0, 0, 2, img.height()), clBlue, 40), img.height()) << "with the focus frame";

    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(k);
        Watchdog dog;
        bool opened = false;
        // The result count before this key, so each round checks for exactly one more.
        const int results = o.results;
        soon([&] {
            opened = o.p->isOpen() && o.p->degEdit->isVisible();
            o.type(o.p->degEdit, QStringLiteral("12.5"));
            QTest::keyClick(o.p->degEdit, Qt::Key_Return);   // takes the angle and closes
        });
        QTest::keyClick(o.p, k);
        EXPECT_TRUE(opened);
        EXPECT_FALSE(o.p->isOpen());
        EXPECT_EQ(o.results, results + 1);
        EXPECT_DOUBLE_EQ(o.p->angle(), 12.5);
        EXPECT_EQ(QApplication::focusWidget(), o.p) << "the keys go on from the picker";
    }
}

} // namespace
