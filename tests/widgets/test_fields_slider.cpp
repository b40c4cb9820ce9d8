// Slider and splitter: value texts by format, arrows, drags kept on the bar, the value hint,
// painted states; the splitter's drag.
#include "test_fields_support.h"
#include "i_Edit_fields.h"
#include "i_Edit_hint.h"
#include "i_Edit_slider.h"
#include "i_Edit_wait.h"
#include "comma_locale.h"

using namespace fieldstest;
using widgets::Tslider;
using widgets::TVsplit;

namespace {

// Builds the press by hand and hands it to sendEvent, which runs the widget's handler before
// returning. The pressed button is always the left one, and held lists the buttons down during the
// press.
void press(QWidget* w, QPoint p, Qt::MouseButtons held = Qt::LeftButton)
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, held,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void moveTo(QWidget* w, QPoint p, Qt::MouseButtons held)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The left button is released and nothing is held afterwards, so the widget sees the gesture end.
void release(QWidget* w, QPoint p)
{
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A key as X sends it: a repeat of a key held down comes as another press (and release) marked so.
void key(QWidget* w, QEvent::Type type, Qt::Key k, bool repeat = false, const QString& text = QString())
{
    // Passing true for repeat marks the press or release as part of a held key. keyHeld sets it on
    // both halves of every repeat.
    QKeyEvent e(type, k, Qt::NoModifier, text, repeat);
    QApplication::sendEvent(w, &e);
}

// A 240 by 18 slider shown in the test window. Its onChange counts changes reported as the user's.
// The tests below expect its default range to be 0 to 100, since setPosition(150) gives 100.
struct SliderWindow : Window {
    Tslider s{&w};
    int changes = 0;
    SliderWindow()
    {
        s.setGeometry(10, 10, 240, 18);
        s.show();
        s.onChange = [this](QObject*) { ++changes; };
    }
};

} // namespace

// Format 1 shows hours and minutes: 7.5 is 7 h plus 0.5 × 60 = 30 min, so "7:30". Format 2 adds a
// percent sign. With format 3 and two places, 3.1 stays "3.1", not "3.10".
TEST(Tslider, ValueTextsByFormat)
{
    service();
    PointLocale points;   // the texts below are written with a decimal point
    // No parent and never shown: only the conversions between value and text are used.
    Tslider s(nullptr);
    struct Case {
        int format, decplaces;
        double value;
        const char* shown;
    } shown[] = {
        {0, 0, 42, "42"}, {0, 2, 1.5, "1.50"}, {1, 0, 7.5, "7:30"}, {1, 0, 7 + 5 / 60.0, "7:05"},
        {2, 0, 42, "42%"}, {2, 2, 42.5, "42.5%"}, {3, 1, 3.26, "3.3"}, {3, 2, 3.1, "3.1"},
    };
    for (const Case& c : shown) {
        s.format = c.format;
        s.decplaces = c.decplaces;
        EXPECT_EQ(s.valueText(c.value), QString::fromLatin1(c.shown)) << c.format << " " << c.value;
    }
    struct Typed {
        int format;
        const char* text;
        bool accepted;
        double value;
    } typed[] = {
        {1, "7:5", true, 7 + 5 / 60.0}, {1, "25:00", false, 0}, {1, "7:60", false, 0}, {1, ":30", false, 0},
        {1, "seven", false, 0},         {2, "42%", true, 42},    {2, "42", true, 42},   {0, "12.5", true, 12.5},
        {0, "x", false, 0},             {3, "5", false, 0},
    };
    for (const Typed& t : typed) {
        s.format = t.format;
        // v starts at -1, so an accepted text that never wrote v fails EXPECT_NEAR.
        double v = -1;
        EXPECT_EQ(s.readText(QString::fromLatin1(t.text), v), t.accepted) << t.format << " " << t.text;
        if (t.accepted) {
            EXPECT_NEAR(v, t.value, 1e-9) << t.text;
        }
    }
}

TEST(Tslider, PositionIsClampedAndSilent)
{
    SliderWindow sw;
    // Out-of-range values are clamped, and a value set by the program never reaches onChange
    // (changes stays 0).
    sw.s.setPosition(150);
    EXPECT_EQ(sw.s.position(), 100);
    EXPECT_EQ(sw.s.edit->text(), QStringLiteral("100"));
    sw.s.setPosition(-3);
    EXPECT_EQ(sw.s.position(), 0);
    EXPECT_EQ(sw.changes, 0);
}

TEST(Tslider, TypedValueFiresOnlyWithTheFocus)
{
    SliderWindow sw;
    sw.s.max = 24;
    sw.s.format = 1;
    sw.s.setPosition(7.5);
    EXPECT_EQ(sw.s.edit->text(), QStringLiteral("7:30"));
    sw.s.edit->setFocus();
    sw.s.edit->selectAll();
    // The position follows the text as it is typed, with no Enter needed.
    QTest::keyClicks(sw.s.edit, "7:5");
    EXPECT_NEAR(sw.s.position(), 7 + 5 / 60.0, 1e-9);
    EXPECT_GE(sw.changes, 1);
    EXPECT_EQ(sw.s.edit->text(), QStringLiteral("7:5")) << "the typed text is not rewritten";
    const int before = sw.changes;
    sw.s.edit->selectAll();
    // keyClicks types one character at a time. Each partial text "2", "25", "25:", "25:0" and
    // "25:00" must be refused for the position and the count to stay put.
    QTest::keyClicks(sw.s.edit, "25:00");
    EXPECT_NEAR(sw.s.position(), 7 + 5 / 60.0, 1e-9) << "no step of 25:00 is accepted";
    EXPECT_EQ(sw.changes, before);
    // Focus moves off the edit, so the next programmatic value is not reported.
    sw.s.setFocus();
    sw.s.setPosition(3);
    EXPECT_EQ(sw.changes, before) << "a value written by the program is not reported";
}

TEST(Tslider, ArrowStripStepsAndJumps)
{
    SliderWindow sw;
    // At 40 high, the arrow strip has a top, a middle and a bottom region that presses can tell
    // apart.
    sw.s.resize(240, 40);
    sw.s.decplaces = 1;
    sw.s.setPosition(50);
    // x lies in the strip at the right edge. A press near the top steps up by one unit of the last
    // decimal place (0.1 here), a press near the bottom steps down, and a press in the middle
    // jumps to the maximum.
    const int x = sw.s.width() - 3;
    press(&sw.s, QPoint(x, 2));
    EXPECT_NEAR(sw.s.position(), 50.1, 1e-9);
    press(&sw.s, QPoint(x, 39));
    press(&sw.s, QPoint(x, 39));
    EXPECT_NEAR(sw.s.position(), 49.9, 1e-9);
    press(&sw.s, QPoint(x, 20));
    EXPECT_EQ(sw.s.position(), 100);
    press(&sw.s, QPoint(x, 2));
    EXPECT_EQ(sw.s.position(), 100) << "clamped at the maximum";
    // Five presses give five reports, including the last one, which left the value at 100.
    EXPECT_EQ(sw.changes, 5);
}

// Each key is reported even when clamped. For example, 99 Up Up gives 100 with two changes. Format
// 1 steps a whole hour: 7:30 becomes 8:30.
TEST(Tslider, UpAndDownInTheNumberStepIt)
{
    PointLocale points;
    struct Case {
        const char* name;
        int format, decplaces;
        double start;
        QList<int> keys;
        double value;
        const char* shown;
    } cases[] = {
        {"Up a tenth", 0, 1, 50, {Qt::Key_Up}, 50.1, "50.1"},
        {"Down twice", 0, 1, 50, {Qt::Key_Down, Qt::Key_Down}, 49.8, "49.8"},
        {"kept at the maximum", 0, 0, 99, {Qt::Key_Up, Qt::Key_Up}, 100, "100"},
        {"kept at the minimum", 0, 0, 0, {Qt::Key_Down}, 0, "0"},
        {"hours and minutes", 1, 0, 7.5, {Qt::Key_Up}, 8.5, "8:30"},
    };
    for (const Case& c : cases) {
        SliderWindow sw;
        sw.s.format = c.format;
        sw.s.decplaces = c.decplaces;
        sw.s.setPosition(c.start);
        sw.s.edit->setFocus();
        for (int k : c.keys)
            QTest::keyClick(sw.s.edit, Qt::Key(k));
        EXPECT_NEAR(sw.s.position(), c.value, 1e-9) << c.name;
        EXPECT_EQ(sw.s.edit->text(), QString::fromLatin1(c.shown)) << c.name;
        EXPECT_EQ(sw.changes, c.keys.size()) << c.name << ": each step is the user's change";
    }
    // A number typed and not yet taken is stepped from.
    SliderWindow sw;
    sw.s.setPosition(50);
    sw.s.edit->setFocus();
    sw.s.edit->selectAll();
    // "30" is typed but not yet taken. Up then steps from 30 to 31, not from 50.
    QTest::keyClicks(sw.s.edit, "30");
    QTest::keyClick(sw.s.edit, Qt::Key_Up);
    EXPECT_EQ(sw.s.position(), 31);
    EXPECT_EQ(sw.s.edit->text(), QStringLiteral("31"));
}

TEST(Tslider, DragStaysOnTheBar)
{
    SliderWindow sw;
    const int bar = sw.s.barRight();
    // The press sets the value in proportion along the bar. For a bar of 200 pixels, a press at 50
    // gives 25. The press reports nothing.
    press(&sw.s, QPoint(bar / 4, 8));
    EXPECT_NEAR(sw.s.position(), 100.0 * (bar / 4) / bar, 1e-9);
    EXPECT_EQ(sw.changes, 0) << "a press reports nothing yet";
    moveTo(&sw.s, QPoint(bar / 2, 8), Qt::LeftButton);
    EXPECT_TRUE(sw.s.dragging());
    EXPECT_EQ(sw.changes, 1);
    // Past the right end, the value stops at the bar's last pixel. With bar 200, that is 100 × 199
    // / 200 = 99.5.
    moveTo(&sw.s, QPoint(sw.s.width() + 50, 8), Qt::LeftButton);
    EXPECT_NEAR(sw.s.position(), 100.0 * (bar - 1) / bar, 1e-9) << "kept on the bar";
    moveTo(&sw.s, QPoint(-40, 8), Qt::LeftButton);
    EXPECT_EQ(sw.s.position(), 0);
    EXPECT_EQ(sw.changes, 3);
    release(&sw.s, QPoint(-40, 8));
    EXPECT_FALSE(sw.s.dragging());
    EXPECT_EQ(sw.s.position(), 0);
    // Counted reports: first move 1, right 2, left 3, release 4.
    EXPECT_EQ(sw.changes, 4);
    moveTo(&sw.s, QPoint(bar / 2, 8), Qt::NoButton);
    EXPECT_EQ(sw.changes, 4) << "hovering changes nothing";
}

// Each change of one gesture after its first goes on from it: a drag's later steps and its
// release, the repeats of a key held down (an arrow stepping, a digit typed); a click, a key let go
// and pressed again, or a new drag begins again.
TEST(Tslider, ChangesAfterTheFirstOfAGestureGoOnFromIt)
{
    // One press, then repeats release+press pairs flagged as repeats, then a final plain release.
    // With repeats 2, the key is pressed three times.
    const auto keyHeld = [](QWidget* w, Qt::Key k, const QString& text, int repeats) {
        key(w, QEvent::KeyPress, k, false, text);
        for (int i = 0; i < repeats; ++i) {
            key(w, QEvent::KeyRelease, k, true, text);
            key(w, QEvent::KeyPress, k, true, text);
        }
        key(w, QEvent::KeyRelease, k, false, text);
    };
    struct Case {
        const char* what;
        std::function<void(Tslider&)> act;
        QList<bool> continuing;   // continuing() at each change, in turn
    };
    // In "a drag", each press reports nothing. The first move of a drag starts a gesture and later
    // moves and the release continue it, giving false, true, true for the first drag and false,
    // true for the second. A release after a bare press is a lone change.
    const Case cases[] = {
        {"a drag", [](Tslider& s) {
             const int bar = s.barRight();
             press(&s, QPoint(bar / 4, 8));
             moveTo(&s, QPoint(bar / 3, 8), Qt::LeftButton);
             moveTo(&s, QPoint(bar / 2, 8), Qt::LeftButton);
             release(&s, QPoint(bar / 2, 8));
             press(&s, QPoint(bar / 4, 8));
             moveTo(&s, QPoint(bar / 3, 8), Qt::LeftButton);
             release(&s, QPoint(bar / 3, 8));
         }, {false, true, true, false, true}},
        {"clicks on the bar", [](Tslider& s) {
             press(&s, QPoint(10, 8));
             release(&s, QPoint(10, 8));
             press(&s, QPoint(20, 8));
             release(&s, QPoint(20, 8));
         }, {false, false}},
        {"the up arrow clicked twice", [](Tslider& s) {
             press(&s, QPoint(s.width() - 3, 1));
             press(&s, QPoint(s.width() - 3, 1));
         }, {false, false}},
        {"Up held, then pressed again", [&](Tslider& s) {
             s.edit->setFocus();
             keyHeld(s.edit, Qt::Key_Up, QString(), 2);
             keyHeld(s.edit, Qt::Key_Up, QString(), 0);
         }, {false, true, true, false}},
        {"a digit held", [&](Tslider& s) {
             s.edit->setFocus();
             s.edit->selectAll();
             keyHeld(s.edit, Qt::Key_1, QStringLiteral("1"), 2);
         }, {false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SliderWindow sw;
        QList<bool> seen;
        // This replaces the window's counter and records continuing() at the moment of each
        // report.
        sw.s.onChange = [&](QObject*) { seen << sw.s.continuing(); };
        c.act(sw.s);
        EXPECT_EQ(seen, c.continuing);
    }
}

TEST(Tslider, HintShowsTheValueUnderTheMouse)
{
    SliderWindow sw;
    PointLocale points;   // the hints below are written with a decimal point
    sw.s.max = 10;
    const int x = sw.s.barRight() / 3;
    moveTo(&sw.s, QPoint(x, 8), Qt::NoButton);
    ASSERT_NE(sw.s.hint(), nullptr);
    EXPECT_TRUE(sw.s.hint()->isVisible());
    // The hint's text comes from hintText, for the value at the mouse's x.
    EXPECT_EQ(sw.s.hint()->caption, sw.s.hintText(sw.s.valueAt(x)));
    EXPECT_EQ(sw.s.hint()->pos(), sw.s.mapToGlobal(QPoint(x + 8, 8 - os->gp(12))));
    // Leaving the slider hides the hint.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&sw.s, &leave);
    EXPECT_FALSE(sw.s.hint()->isVisible());

    struct Case {
        double min, max;
        int format;
        const char* units;
        double value;
        const char* text;
    } cases[] = {
        {0, 10, 0, "", 2.34, "2.3"}, {0, 1, 0, "", 0.256, "0.26"}, {0, 20, 0, "", 2.6, "3"}, {0, 100, 0, "mm", 42.4, "42 mm"}, {0, 100, 2, "", 42, "42%"},
        {0, 24, 1, "", 7.5, "7:30"}, {0, 100, 3, "", 5, ""},
    };
    // In these cases the decimal places follow the range: 1 gives two places, 10 gives one, and 20
    // or 100 give none. Units follow after a space, and format 3 shows no hint.
    for (const Case& c : cases) {
        sw.s.min = c.min;
        sw.s.max = c.max;
        sw.s.format = c.format;
        sw.s.units = QString::fromLatin1(c.units);
        EXPECT_EQ(sw.s.hintText(c.value), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST(Tslider, PaintedStates)
{
    SliderWindow sw;
    sw.s.setPosition(50);
    const int y = sw.s.height() / 2;
    // At 50, the left end is inside the filled half and the right end of the bar is empty.
    EXPECT_EQ(probe(&sw.s, 3, y), TColor(0xEAC8AC)) << "filled part";
    EXPECT_EQ(probe(&sw.s, sw.s.barRight() - 4, y), clWhite) << "empty part";
    sw.s.setEnabled(false);
    EXPECT_EQ(probe(&sw.s, 3, y), clSilver);
    EXPECT_EQ(probe(&sw.s, sw.s.barRight() - 4, y), TColor(0xF5F5F5));
    sw.s.setEnabled(true);
    // A mixed value fills the bar with variousColour and marks the edit as various too.
    sw.s.setVarious(true);
    EXPECT_EQ(probe(&sw.s, 3, y), widgets::variousColour) << "a mixed value shows an empty bar";
    EXPECT_TRUE(sw.s.edit->various());
}

// At either end of its range the bar still shows where the value stands: a thumb, darker than
// the filled part, inside the bar (a slider at its minimum was an empty box).
TEST(Tslider, ThumbShowsAtBothEnds)
{
    SliderWindow sw;
    sw.s.min = 100;
    sw.s.max = 160;
    // The thumb is the fill colour faded 45 toward black. 130 is halfway between 100 and 160, so
    // its thumb is probed at the middle of the bar.
    const TColor thumb = Tos::FadeColour(0xEAC8AC, clBlack, 45);
    const int y = sw.s.height() / 2;
    const struct { double value; int x; } cases[] = {{100, 2}, {160, sw.s.barRight() - 3}, {130, sw.s.barRight() / 2}};
    for (const auto& c : cases) {
        sw.s.setPosition(c.value);
        EXPECT_EQ(probe(&sw.s, c.x, y), thumb) << c.value;
    }
}

TEST(TVsplit, DragReportsDistanceAndEndsOnce)
{
    Window win;
    TVsplit v(&win.w);
    v.move(100, 0);
    v.show();
    std::vector<int> seen;
    int dragged = 0;
    // dx is the distance from the press point, which is x 1. The press reports 0, the moves to 11,
    // 21 and 31 report 10, 20 and 30, and the release reports 30 again. onDragged fires once, on
    // the release.
    v.onDrag = [&](QObject*) { seen.push_back(v.dx()); };
    v.onDragged = [&](QObject*) { ++dragged; };
    press(&v, QPoint(1, 50));
    for (int x : {11, 21, 31})
        moveTo(&v, QPoint(x, 50), Qt::LeftButton);
    release(&v, QPoint(31, 50));
    EXPECT_EQ(seen, (std::vector<int>{0, 10, 20, 30, 30}));
    EXPECT_EQ(dragged, 1);
    EXPECT_FALSE(v.dragging());

    // In local terms the range spans from x -20 to x 19 (QRect::right is -20 + 40 - 1). With the
    // press at 1, dx stops at 18 however far the mouse goes. The splitter keeps only a pointer, so
    // range has to outlive the drags.
    QRect range(v.mapToGlobal(QPoint(-20, 0)).x(), 0, 40, 1000);
    v.range = &range;
    seen.clear();
    press(&v, QPoint(1, 50));
    moveTo(&v, QPoint(200, 50), Qt::LeftButton);
    EXPECT_EQ(v.dx(), 19 - 1 + 0) << "kept inside the range";
    release(&v, QPoint(200, 50));

    // Once disabled, a press, move and release start no drag and report nothing.
    v.setEnabled(false);
    dragged = 0;
    press(&v, QPoint(1, 50));
    moveTo(&v, QPoint(31, 50), Qt::LeftButton);
    release(&v, QPoint(31, 50));
    EXPECT_FALSE(v.dragging());
    EXPECT_EQ(dragged, 0) << "a disabled splitter does not drag";
}

TEST(TVsplit, PaintsGreyWithShadedEdge)
{
    Window win;
    TVsplit v(&win.w);
    v.resize(8, 40);
    v.colour = clRed;
    // The colour field does not change the fill, which stays 0xDCDCDC.
    EXPECT_EQ(probe(&v, 3, 10), TColor(0xDCDCDC)) << "always grey";
    // The last column (x 7 of 8) and the last row (y 39 of 40) are shaded 25 toward black.
    EXPECT_EQ(probe(&v, 7, 10), Tos::FadeColour(0xDCDCDC, clBlack, 25));
    EXPECT_EQ(probe(&v, 3, 39), Tos::FadeColour(0xDCDCDC, clBlack, 25));
}

// Made at a larger magnification, the slider is high enough for its edit's text: no ink is cut
// off at the edit's bottom edge.
TEST(Tslider, ItsTextIsNotCutOffAtALargerMagnification)
{
    Window win;
    // Magnification is set before the slider is made, so its height is chosen at 1.6. It is set
    // back right after the grab, before any check, so later tests see 1.0 whatever these checks
    // find.
    service().setFontMagnification(1.6);
    Tslider s(&win.w);
    s.resize(300, s.height());
    s.setPosition(72);
    const QRect e = s.edit->geometry();
    const QImage img = s.grab().toImage();
    service().setFontMagnification(1.0);
    // Counts dark pixels in one row across the edit's width. A pixel is dark when all three
    // channels are below 0x80.
    auto inked = [&](int y) {
        int n = 0;
        for (int x = e.left(); x <= e.right(); ++x) {
            const QColor c(img.pixel(x, y));
            n += c.red() < 0x80 && c.green() < 0x80 && c.blue() < 0x80;
        }
        return n;
    };
    int total = 0;
    for (int y = e.top(); y <= e.bottom(); ++y)
        total += inked(y);
    EXPECT_GT(total, 10) << "the value is drawn";
    // Text cut off at either edge leaves ink on the edit's outermost row, so both the bottom and
    // top rows must be blank.
    EXPECT_EQ(inked(e.bottom()), 0) << "the text reaches the bottom edge: cut off";
    EXPECT_EQ(inked(e.top()), 0) << "the text reaches the top edge: cut off";
}
