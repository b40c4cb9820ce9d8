// Edit fields: delayed and immediate change events, Enter and leaving, colours of the states,
// and the memo's line figures.
#include "test_fields_support.h"
#include "i_Edit_fields.h"
#include <QClipboard>
#include <QElapsedTimer>
#include <QScrollBar>
#include <vector>

using namespace fieldstest;
using widgets::Tedit;
using widgets::Tmemo;

namespace {

// The field's background, probed left of any text.
TColor background(Tedit* e) { return probe(e, e->width() - 4, e->height() / 2); }

} // namespace

// With delay 300 the firing may come no earlier than least = 270 ms after the last key. Each of
// the three keys, 50 ms apart, restarts the count and shows the pending colour.
TEST(Tedit, DelayedChangeFiresOnceAfterTheLastKeyAndShowsPending)
{
    Window win;
    Tedit e(&win.w);
    e.setGeometry(10, 10, 120, 22);
    e.show();
    e.setFocus();
    // Judged by the times of the keys and the firings, not by a fixed window: a busy machine only
    // makes the waits longer. A coarse timer may fire up to 5% early (Qt's QTimer documentation).
    e.delay = 300;
    const qint64 least = e.delay * 9 / 10;
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> keyAt, fires;
    e.onChange = [&](QObject* s) {
        fires.push_back(clock.elapsed());
        EXPECT_EQ(s, &e);
    };
    for (char c : {'a', 'b', 'c'}) {
        keyAt.push_back(clock.elapsed());   // taken before the key, so the count starts later
        QTest::keyClick(&e, c);
        EXPECT_TRUE(e.changePending());
        EXPECT_EQ(background(&e), widgets::pendingColour);
        QTest::qWait(50);
    }
    // Waits up to 10 s for a firing no earlier than the last key's time; this only fails if none
    // comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fires.empty() && fires.back() >= keyAt.back(); }, 10000));
    QTest::qWait(e.delay);   // room for a second firing that must not come
    // Every firing follows a quiet spell of the full delay since the latest key, and no two share
    // that key. Without a stall between the keys that is one firing, counted from the last key.
    EXPECT_GE(fires.back() - keyAt.back(), least) << "the count restarts at each key";
    // Starts at keyAt.size(), an index no key has, so the first firing is never taken as a repeat.
    size_t previousKey = keyAt.size();
    // Pairs each firing with the latest key taken before it. For keys at 0, 55 and 110 and a
    // firing at 415, k is 2 and the gap of 305 meets the 270 floor.
    for (qint64 f : fires) {
        size_t k = 0;
        while (k + 1 < keyAt.size() && keyAt[k + 1] <= f)
            ++k;
        EXPECT_GE(f - keyAt[k], least);
        EXPECT_NE(k, previousKey) << "fired twice after one key";
        previousKey = k;
    }
    EXPECT_FALSE(e.changePending());
    EXPECT_EQ(background(&e), clWhite);
    EXPECT_EQ(e.text(), QStringLiteral("abc"));
}

// setText is not a user change: neither with delay 0 nor with 50 does anything fire within 120 ms,
// which is longer than the delay.
TEST(Tedit, TextFromCodeFiresNothingNowOrLater)
{
    for (int delay : {0, 50}) {
        Tedit e(nullptr);
        int fired = 0;
        e.onChange = [&](QObject*) { ++fired; };
        e.delay = delay;
        e.setText(QStringLiteral("set by the program"));
        QTest::qWait(120);
        EXPECT_EQ(fired, 0) << "delay " << delay;
        EXPECT_FALSE(e.changePending());
    }
}

// A key with no handler marks nothing pending. Once a handler is set, with the delay left as
// constructed, one key gives one firing at once, and the white brush shows nothing pending.
TEST(Tedit, ImmediateChangeWithoutDelayAndNoneWithoutHandler)
{
    Window win;
    Tedit e(&win.w);
    e.show();
    e.setFocus();
    QTest::keyClick(&e, 'x');   // no handler: nothing pending, nothing coloured
    EXPECT_FALSE(e.changePending());
    int fired = 0;
    e.onChange = [&](QObject*) { ++fired; };
    QTest::keyClick(&e, 'y');
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(e.brushColour(), clWhite);
}

// Return is reported only for an edit whose text changed: leaving an unchanged edit fires nothing.
// After typing, Enter fires it twice and takes the focus away.
TEST(Tedit, EnterAndLeavingFireReturnOnlyAfterAChange)
{
    Window win;
    Tedit e(&win.w);
    Tedit other(&win.w);
    other.move(0, 40);
    e.show();
    other.show();
    int returns = 0;
    e.onReturn = [&](QObject*) { ++returns; };

    e.setFocus();
    other.setFocus();
    EXPECT_EQ(returns, 0) << "leaving an unchanged edit fires nothing";

    e.setFocus();
    QTest::keyClick(&e, 'q');
    QTest::keyClick(&e, Qt::Key_Return);
    // Once through the exit rule as the parent takes the focus, once after it.
    EXPECT_EQ(returns, 2);
    EXPECT_FALSE(e.hasFocus());
    EXPECT_EQ(e.text(), QStringLiteral("q"));
}

// Each case gets a new edit, so states never carry over. Switching the mixed state off shows the
// invalid colour again, because validity is kept apart from it.
TEST(Tedit, StateColours)
{
    Window win;
    struct Case {
        const char* name;
        std::function<void(Tedit&)> set;
        TColor brush;
    } cases[] = {
        {"plain", [](Tedit&) {}, clWhite},
        {"invalid", [](Tedit& e) { e.setValid(false); }, widgets::invalidColour},
        {"valid again", [](Tedit& e) { e.setValid(false); e.setValid(true); }, clWhite},
        {"disabled", [](Tedit& e) { e.setEnabled(false); }, widgets::disabledColour},
        {"mixed", [](Tedit& e) { e.setVarious(true); }, widgets::variousColour},
        {"mixed over invalid, then off", [](Tedit& e) { e.setValid(false); e.setVarious(true); e.setVarious(false); },
         widgets::invalidColour},
    };
    for (const Case& c : cases) {
        Tedit e(&win.w);
        e.resize(100, 22);
        e.show();
        c.set(e);
        EXPECT_EQ(background(&e), c.brush) << c.name;
    }
    Tedit m(&win.w);
    m.setVarious(true);
    EXPECT_EQ(m.textColour(), 0x000080) << "maroon text on a mixed value";
}

// CR LF, LF and CR are all turned into LF, so the text has four lines. NaturalHeight allows one
// line more than the count, plus both frames and 2 pixels.
TEST(Tmemo, LineFiguresAndBreaks)
{
    Window win;
    Tmemo m(&win.w);
    m.setGeometry(0, 0, 200, 10 * m.lineHeight() + 4);
    m.show();
    EXPECT_GT(m.lineHeight(), 0);
    m.setPlainText(widgets::normaliseBreaks(QStringLiteral("one\r\ntwo\nthree\rfour")));
    EXPECT_EQ(m.lineCount(), 4) << "CR LF, LF and CR each end one line";
    EXPECT_EQ(m.toPlainText(), QStringLiteral("one\ntwo\nthree\nfour"));
    EXPECT_EQ(m.NaturalHeight(), 5 * m.lineHeight() + 2 * m.frameWidth() + 2);
    EXPECT_EQ(m.TopLine(), 0);
    EXPECT_EQ(m.LastLine(), 3) << "never past the last line";

    QStringList many;
    for (int i = 0; i < 50; ++i)
        many << QString::number(i);
    m.setVerticalScroll(true);
    m.setPlainText(many.join(QLatin1Char('\n')));
    m.verticalScrollBar()->setValue(20);
    EXPECT_EQ(m.TopLine(), 20);
    EXPECT_EQ(m.LastLine(), 20 + m.VisibleLines() - 1);
    m.ScrollToTop();
    EXPECT_EQ(m.TopLine(), 0);
}

// A repaint calls onPostDraw exactly once, with no follow-up paint after 50 ms. paste calls
// onPostPaste once, and the pasted text lands in the memo.
TEST(Tmemo, PaintAndPasteEventsAndMixedColour)
{
    Window win;
    Tmemo m(&win.w);
    m.resize(150, 80);
    m.show();
    int draws = 0, pastes = 0;
    m.onPostDraw = [&](QObject*) { ++draws; };
    m.onPostPaste = [&](QObject*) { ++pastes; };
    QTest::qWait(50);
    const int before = draws;
    m.viewport()->repaint();
    EXPECT_EQ(draws, before + 1);
    QTest::qWait(50);
    EXPECT_EQ(draws, before + 1) << "a paint does not ask for another";
    m.setVarious(true);
    EXPECT_EQ(m.brushColour(), widgets::variousColour);
    m.setVarious(false);
    EXPECT_EQ(m.brushColour(), clWhite);
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    m.paste();
    EXPECT_EQ(pastes, 1);
    EXPECT_TRUE(m.toPlainText().contains(QStringLiteral("pasted")));
}

// ---- composite editors ----

using widgets::TeditPlus;
using widgets::TMemoPlus;

// A text on the prohibited list fails unless it equals permitted ("A" passes, "B" fails); any
// other text passes. An empty text passes only when emptyallowed is set. Status 1 gives the green
// colours and -1 the invalid ones.
TEST(TeditPlus, StatusAgainstProhibitedTexts)
{
    service();
    const QStringList names{QStringLiteral("A"), QStringLiteral("B")};
    struct Case {
        const char* text;
        bool emptyallowed;
        int status;
    } cases[] = {
        {"A", true, 1}, {"B", true, -1}, {"C", true, 1}, {"", true, 1}, {"", false, -1}, {"C", false, 1},
    };
    for (const Case& c : cases) {
        TeditPlus e(nullptr);
        e.resize(150, e.height());
        e.prohibited = &names;
        e.permitted = QStringLiteral("A");
        e.emptyallowed = c.emptyallowed;
        e.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(e.status(), c.status) << c.text << " " << c.emptyallowed;
        EXPECT_EQ(e.valid(), c.status == 1);
        EXPECT_EQ(e.edit->brushColour(), c.status == 1 ? TColor(0xEBFFEB) : widgets::invalidColour);
        EXPECT_EQ(e.edit->textColour(), c.status == 1 ? TColor(0x00A000) : TColor(0x0000A0));
    }
    TeditPlus plain(nullptr);
    plain.setText(QStringLiteral("B"));
    // With no prohibited list set, status stays 0 whatever the text.
    EXPECT_EQ(plain.status(), 0) << "no list, no check";
}

// With both handlers set, typing and Enter report through onFinish only, once. With only onChange
// and a delay of 80 it fires once, after the typing, not during it.
TEST(TeditPlus, ChangeReportsThroughFinishWhenBothAreSet)
{
    Window win;
    TeditPlus e(&win.w);
    e.setGeometry(10, 10, 150, e.height());
    e.show();
    int changes = 0, finishes = 0;
    e.onChange = [&](QObject*) { ++changes; };
    e.onFinish = [&](QObject*) { ++finishes; };
    e.edit->setFocus();
    ASSERT_TRUE(e.edit->hasFocus());
    QTest::keyClicks(e.edit, "abc");
    QTest::keyClick(e.edit, Qt::Key_Return);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(finishes, 1) << "Enter moves the focus away, the exit reports";
    EXPECT_FALSE(e.edit->hasFocus());

    TeditPlus f(&win.w);
    f.show();
    int fchanges = 0;
    f.onChange = [&](QObject* s) {
        ++fchanges;
        EXPECT_EQ(s, &f);
    };
    f.delay = 80;
    f.edit->setFocus();
    QTest::keyClicks(f.edit, "xy");
    EXPECT_EQ(fchanges, 0) << "delayed";
    EXPECT_TRUE(QTest::qWaitFor([&] { return fchanges > 0; }, 1000));
    // Leaves room for a second firing that must not come.
    QTest::qWait(150);
    EXPECT_EQ(fchanges, 1);
    EXPECT_EQ(f.text(), QStringLiteral("xy"));
}

TEST(TeditPlus, LayoutLeavesRoomForTheButtons)
{
    Window win;
    TeditPlus e(&win.w);
    e.show();
    e.resize(200, e.height());
    // a is the width of one button; the edit fills what is left: width 200-a, button at x=200-a.
    const int a = os->gp(10);
    EXPECT_EQ(e.edit->width(), 200 - a);
    EXPECT_EQ(e.button->x(), 200 - a);
    EXPECT_EQ(e.tokenBut, nullptr);
    e.pickList << QStringLiteral("one") << QStringLiteral("two");
    e.customIndent = 5;
    // A non-empty pickList makes layout add the token button. With the indent of 5 the edit loses
    // a second button width and 5 more, and the token button sits at 200-a-5.
    e.layout();
    ASSERT_NE(e.tokenBut, nullptr);
    EXPECT_EQ(e.edit->width(), 200 - 2 * a - 5);
    EXPECT_EQ(e.tokenBut->x(), 200 - a - 5);
    // Turning the char pick off hides its button and gives its width back to the edit.
    e.withCharPick = false;
    e.layout();
    EXPECT_FALSE(e.button->isVisibleTo(&e));
    EXPECT_EQ(e.edit->width(), 200 - a - 5);
}

TEST(TMemoPlus, BartextRoundTrip)
{
    service();
    TMemoPlus m(nullptr);
    EXPECT_EQ(m.bartext(), QString()) << "an empty memo";
    EXPECT_EQ(m.text(), QString());
    // Parts split on '|' become lines with surrounding spaces trimmed, so " middle " becomes
    // "middle". text() ends every line with a newline, while bartext joins lines with no trailing
    // bar.
    m.setBartext(QStringLiteral("first| middle |last"));
    EXPECT_EQ(m.memo->lineCount(), 3);
    EXPECT_EQ(m.memo->toPlainText(), QStringLiteral("first\nmiddle\nlast"));
    EXPECT_EQ(m.bartext(), QStringLiteral("first|middle|last"));
    EXPECT_EQ(m.text(), QStringLiteral("first\nmiddle\nlast\n"));
    m.setText(QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(m.bartext(), QStringLiteral("a|b")) << "CR LF read as line ends";
    m.setText(m.text());
    EXPECT_EQ(m.bartext(), QStringLiteral("a|b")) << "written back unchanged";
}

// The memo's own bar and its inner bar follow each other both ways. With line numbers on, the memo
// moves right by gp(18) to leave a gutter, and the highlit row's gutter is painted yellow.
TEST(TMemoPlus, OwnScrollBarAndLineNumbers)
{
    Window win;
    TMemoPlus m(&win.w);
    m.setGeometry(0, 0, 200, 120);
    m.show();
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("line %1").arg(i);
    m.setList(lines);
    QScrollBar* own = m.scrollBar();
    ASSERT_NE(own, nullptr);
    QTest::qWait(20);
    EXPECT_TRUE(own->isEnabled()) << "more lines than fit";
    own->setValue(10);
    EXPECT_EQ(m.memo->verticalScrollBar()->value(), 10);
    EXPECT_EQ(m.memo->TopLine(), 10);

    m.setWithLineNumbers(true);
    EXPECT_EQ(m.memo->x(), os->gp(18));
    own->setValue(12);
    EXPECT_EQ(m.topLine(), 12);
    m.setHighlitLine(13);   // the second row shown
    const int h = m.memo->lineHeight();
    const int y0 = m.memo->frameWidth() + int(m.memo->document()->documentMargin());   // the first line's top
    EXPECT_EQ(probe(&m, os->gp(18) - 3, y0 + h + h / 2 - 1), RGB(255, 255, 0)) << "highlit row in yellow";
    EXPECT_EQ(probe(&m, os->gp(18) - 3, y0 + 2 * h + h / 2), clWhite) << "other rows white";

    m.memo->verticalScrollBar()->setValue(0);
    EXPECT_EQ(own->value(), 0) << "the own bar follows the memo";
    TMemoPlus few(&win.w);
    few.resize(200, 120);
    few.show();
    few.setBartext(QStringLiteral("one|two"));
    // Lets the bar's enabled state catch up; two lines fit, so it stays disabled.
    QTest::qWait(20);
    EXPECT_FALSE(few.scrollBar()->isEnabled());
}

// ---- rescale ----

#include "i_Edit_fontpick.h"
#include "i_Edit_lists.h"
#include "i_Edit_slider.h"

// After the magnification changes, a rescale event makes each control measure itself again; the
// font picker keeps its row height.
TEST(Rescale, ControlsMeasureThemselvesAgain)
{
    Window win;
    const double keep = os->fontMagnification();
    widgets::TcomboBox combo(&win.w);
    widgets::TListBox list(&win.w);
    widgets::ToptionBox options(&win.w);
    widgets::TfontPick fonts(&win.w);
    Tmemo memo(&win.w);
    widgets::Tslider slider(&win.w);
    const int fontsItem = fonts.itemHeight();
    os->setFontMagnification(1.6);
    QEvent rescale{QEvent::Type(widgets::rescaleEventType)};
    for (QWidget* w : std::initializer_list<QWidget*>{&combo, &list, &options, &fonts, &memo, &slider})
        QApplication::sendEvent(w, &rescale);
    EXPECT_EQ(combo.itemHeight(), os->gp(16));
    EXPECT_EQ(combo.height(), os->gp(16) + 4);
    // what they are made with at the new magnification: the combo's font, the slider's value area
    EXPECT_EQ(combo.font().pointSize(), os->ArialFontSize(9));
    EXPECT_EQ(slider.thumbWidth(), os->gp(40));
    EXPECT_EQ(list.itemHeight(), os->gp(16));
    EXPECT_EQ(options.rowHeight(), os->gp(2) + os->fontsize());
    EXPECT_EQ(fonts.itemHeight(), fontsItem) << "the font picker keeps its rows";
    EXPECT_EQ(memo.lineHeight(), QFontMetrics(memo.font()).height());
    // Restores the magnification for later tests; the checks above are EXPECTs, which do not end
    // the test, so this line still runs when one fails.
    os->setFontMagnification(keep);
}

// Counts pixels darker than gray 100; a read-only memo showing wide letters must paint more than
// 20 of them.
TEST(Tmemo, ReadOnlyMemoStillShowsItsText)
{
    Window win;
    Tmemo m(&win.w);
    m.resize(150, 60);
    m.setPlainText(QStringLiteral("WWWWWWWW"));
    m.setReadOnly(true);
    m.show();
    const QImage img = m.grab().toImage();
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            dark += qGray(img.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20);
}

// Even when the parent takes no focus, Enter still takes the focus off the edit and reports the
// change twice.
TEST(Tedit, EnterLeavesTheEditUnderAParentThatTakesNoFocus)
{
    Window win;
    QWidget panel(&win.w);
    panel.setFocusPolicy(Qt::NoFocus);
    panel.show();
    Tedit e(&panel);
    e.show();
    int returns = 0;
    e.onReturn = [&](QObject*) { ++returns; };
    e.setFocus();
    QTest::keyClick(&e, 'a');
    QTest::keyClick(&e, Qt::Key_Return);
    EXPECT_FALSE(e.hasFocus());
    EXPECT_EQ(returns, 2);
}
