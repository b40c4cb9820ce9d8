// Edit fields: delayed and immediate change events, Enter and leaving, colours of the states,
// and the memo's line figures.
#include "test_fields_support.h"
#include "i_Edit_fields.h"
#include <QClipboard>
#include <QScrollBar>

using namespace fieldstest;
using tk::Tedit;
using tk::Tmemo;

namespace {

// The field's background, probed left of any text.
TColor background(Tedit* e) { return probe(e, e->width() - 4, e->height() / 2); }

} // namespace

TEST(Tedit, DelayedChangeFiresOnceAfterTheLastKeyAndShowsPending)
{
    Window win;
    Tedit e(&win.w);
    e.setGeometry(10, 10, 120, 22);
    e.show();
    e.setFocus();
    int fired = 0;
    e.onChange = [&](QObject* s) {
        ++fired;
        EXPECT_EQ(s, &e);
    };
    e.delay = 150;
    for (char c : {'a', 'b', 'c'}) {
        QTest::keyClick(&e, c);
        QTest::qWait(60);
        EXPECT_EQ(fired, 0);
        EXPECT_TRUE(e.changePending());
        EXPECT_EQ(background(&e), tk::pendingColour);
    }
    QTest::qWait(60);
    EXPECT_EQ(fired, 0) << "the count restarts at each key";
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired > 0; }, 1000));
    QTest::qWait(200);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(e.changePending());
    EXPECT_EQ(background(&e), clWhite);
    EXPECT_EQ(e.text(), QStringLiteral("abc"));
}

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

TEST(Tedit, StateColours)
{
    Window win;
    struct Case {
        const char* name;
        std::function<void(Tedit&)> set;
        TColor brush;
    } cases[] = {
        {"plain", [](Tedit&) {}, clWhite},
        {"invalid", [](Tedit& e) { e.setValid(false); }, tk::invalidColour},
        {"valid again", [](Tedit& e) { e.setValid(false); e.setValid(true); }, clWhite},
        {"disabled", [](Tedit& e) { e.setEnabled(false); }, tk::disabledColour},
        {"mixed", [](Tedit& e) { e.setVarious(true); }, tk::variousColourValue},
        {"mixed over invalid, then off", [](Tedit& e) { e.setValid(false); e.setVarious(true); e.setVarious(false); },
         tk::invalidColour},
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

TEST(Tmemo, LineFiguresAndBreaks)
{
    Window win;
    Tmemo m(&win.w);
    m.setGeometry(0, 0, 200, 10 * m.lineHeight() + 4);
    m.show();
    EXPECT_GT(m.lineHeight(), 0);
    m.setPlainText(tk::normaliseBreaks(QStringLiteral("one\r\ntwo\nthree\rfour")));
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
    EXPECT_EQ(m.brushColour(), tk::variousColourValue);
    m.setVarious(false);
    EXPECT_EQ(m.brushColour(), clWhite);
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    m.paste();
    EXPECT_EQ(pastes, 1);
    EXPECT_TRUE(m.toPlainText().contains(QStringLiteral("pasted")));
}
