// The base control and the owner-drawn buttons: state and mouse rules, painted states, sizes.
#include "i_Edit.h"
#include "test_base_support.h"

#include "i_Font.h"

#include <QDialog>
#include <QPainter>
#include <QTest>
#include <memory>

using namespace widgets;
using wtest::count;
using wtest::near;
using wtest::pixel;
using wtest::shot;

namespace {

// Fixture with a 300x200 form holding a 100x24 button captioned Apply, shown and exposed before
// each test so grabbing pixels and sending mouse events work.
struct ButtonTest : wtest::ToolkitTest {
    void SetUp() override
    {
        ToolkitTest::SetUp();
        form = std::make_unique<QWidget>();
        form->resize(300, 200);
        b = new Tbutton(form.get());
        b->setGeometry(20, 20, 100, 24);
        b->setCaption(QStringLiteral("Apply"));
        // The window keeps the focus: the button is painted without the focus frame.
        form->setFocusPolicy(Qt::StrongFocus);
        form->setFocus();
        form->show();
        // Pixel grabs and mouse events need the window exposed first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    std::unique_ptr<QWidget> form;
    Tbutton* b = nullptr;
};

} // namespace

TEST_F(ButtonTest, TheOwnerIsTheParentAndWaitAndHandExcludeEachOther)
{
    TCustomControl c(form.get());
    EXPECT_EQ(c.parentWidget(), form.get());
    EXPECT_EQ(b->parentWidget(), form.get());
    // Wait and hand cursors exclude each other: setting one clears the other and the cursor shows
    // the one set last; clearing wait returns the arrow.
    c.setWait(true);
    EXPECT_EQ(c.cursor().shape(), Qt::WaitCursor);
    c.setHandpoint(true);
    EXPECT_TRUE(c.handpoint());
    EXPECT_FALSE(c.wait());
    EXPECT_EQ(c.cursor().shape(), Qt::PointingHandCursor);
    c.setWait(true);
    EXPECT_FALSE(c.handpoint());
    c.setWait(false);
    EXPECT_EQ(c.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ButtonTest, PressMoveReleaseFireInOrderAndAClickFiresOnAnyRelease)
{
    QStringList log;
    b->onDown = [&](QObject*) { log << QStringLiteral("down %1").arg(b->state()); };
    b->onMove = [&](QObject*) { log << QStringLiteral("move"); };
    b->onUp = [&](QObject*) { log << QStringLiteral("up %1").arg(b->state()); };
    b->onClick = [&](QObject*) { log << QStringLiteral("click"); };
    // The press records its point in downTp and the held Shift in shift().
    QTest::mousePress(b, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 10));
    EXPECT_EQ(b->downTp, QPoint(10, 10));
    EXPECT_TRUE(b->shift() & Qt::ShiftModifier);
    // released far outside the button: the click fires all the same (kept as the controls do)
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(250, 150));
    EXPECT_EQ(b->moveTp, QPoint(250, 150));
    // The log holds the numeric states read in onDown and onUp, with the move reported between
    // them and the click last.
    EXPECT_EQ(log, QStringList({"down 513", "move", "up 514", "click"}));
    EXPECT_EQ(b->state(), stateUp);
}

TEST_F(ButtonTest, AToggleStaysPressedUntilPressedAgain)
{
    int clicks = 0;
    // isStateBut makes each click flip the state between pressed and up; both clicks still fire
    // onClick.
    b->isStateBut = true;
    b->onClick = [&](QObject*) { ++clicks; };
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(b->state(), statePressed);
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(b->state(), stateUp);
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, ModalResultEndsTheDialogueOnlyWithoutOnClick)
{
    // Run without and then with an onClick handler: the modalResult of 2 reaches the dialogue only
    // without a handler, otherwise the 0 set beforehand stays.
    for (bool withClick : {false, true}) {
        QDialog dlg;
        dlg.resize(200, 100);
        auto* ok = new Tbutton(&dlg);
        ok->setGeometry(10, 10, 80, 24);
        ok->modalResult = 2;
        if (withClick)
            ok->onClick = [](QObject*) {};
        dlg.setResult(0);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_EQ(dlg.result(), withClick ? 0 : 2) << withClick;
    }
}

TEST_F(ButtonTest, PaintedStatesShowTheirFaceColours)
{
    const int h = b->height();
    // x = 4 at mid height lies on the face, left of where the caption is drawn.
    const QPoint probe(4, h / 2);   // left of the caption, clear of the gradients
    const TColor face = b->colour;
    // Each case puts a reset button into one state and names the face colour expected at the
    // probe; the hot face is the face faded towards white by 50 and then towards red by 3.
    struct Case {
        const char* name;
        std::function<void()> set;
        TColor expected;
    } cases[] = {
        {"normal", [&] {}, face},
        {"hot", [&] { QTest::mouseMove(b, QPoint(30, 10)); }, Tos::FadeColour(Tos::FadeColour(face, clWhite, 50), clRed, 3)},
        {"pressed", [&] { b->setState(statePressed); }, 0xEAEAEA},
        {"disabled", [&] { b->setEnabled(false); }, 0xDCDCDC},
    };
    for (const Case& c : cases) {
        // Reset before each case: enabled, up, and the mouse moved off the button so no hot state
        // carries over.
        b->setEnabled(true);
        b->setState(stateUp);
        QTest::mouseMove(form.get(), QPoint(250, 150));
        c.set();
        const QImage img = shot(b);
        EXPECT_TRUE(near(pixel(img, probe.x(), probe.y()), c.expected, 4))
            << c.name << " " << std::hex << pixel(img, probe.x(), probe.y()) << " != " << c.expected;
        const std::string name = c.name;
        // Expected left edge: 0x808080 when pressed, 0xDCDCDC faded towards red by 3 when hot,
        // 0xDCDCDC otherwise.
        const TColor edge = name == "pressed" ? 0x808080 : name == "hot" ? Tos::FadeColour(0xDCDCDC, clRed, 3) : 0xDCDCDC;
        EXPECT_TRUE(near(pixel(img, 0, h / 2), edge, 1)) << c.name;
    }
}

TEST_F(ButtonTest, ADisabledParentMakesTheButtonInactiveWithAShadowedGreyCaption)
{
    int clicks = 0;
    b->onClick = [&](QObject*) { ++clicks; };
    // Disabling the form, not the button, must already make active() false.
    form->setEnabled(false);
    EXPECT_FALSE(b->active());
    const QImage img = shot(b);
    EXPECT_EQ(pixel(img, 4, b->height() / 2), TColor(0xDCDCDC));
    const QRect text(6, 2, b->width() - 8, b->height() - 4);
    // The caption area holds both grey and white pixels: the grey text with its white shadow.
    EXPECT_GT(count(img, text, 0x808080, 48), 5);
    EXPECT_GT(count(img, text, clWhite, 10), 5);
    // A click on an inactive button does not reach onClick.
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, BoldAndFocusedButtonsAreFramed)
{
    b->bold = true;
    QImage img = shot(b);
    // bold frames the button in black, seen at the left edge.
    EXPECT_EQ(pixel(img, 0, b->height() / 2), clBlack);
    b->bold = false;
    b->setFocusPolicy(Qt::StrongFocus);
    form->activateWindow();
    // Reached by the keyboard (the window's activation alone may have given it the focus).
    b->clearFocus();
    b->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(b->hasFocus());
    img = shot(b);
    // Keyboard focus draws a frame two pixels wide: columns 0 and 1 are blue.
    EXPECT_EQ(pixel(img, 0, b->height() / 2), clBlue);
    EXPECT_EQ(pixel(img, 1, b->height() / 2), clBlue);
}

TEST_F(ButtonTest, AutosizeFollowsTheCaptionAtEachMagnification)
{
    // At magnifications 1.0 and 1.6 the autosized width is the caption's text width plus gp(12);
    // option 6 adds gp(18), and a minwidth of 400 lifts the width to 400.
    for (double m : {1.0, 1.6}) {
        Tos& o = wtest::services(m);
        auto* x = new Tbutton(form.get());
        x->setCaption(QStringLiteral("Places"));
        const int text = fontMan->TextWidth(o.fontname(), o.fontsize(), QStringLiteral("Places"));
        EXPECT_EQ(x->width(), text + o.gp(12)) << m;
        x->option = 6;
        x->setCaption(QStringLiteral("Places"));
        EXPECT_EQ(x->width(), text + o.gp(12) + o.gp(18)) << m;
        x->minwidth = 400;
        x->setCaption(QStringLiteral("Places"));
        EXPECT_EQ(x->width(), 400) << m;
    }
}

TEST_F(ButtonTest, TheRescaleEventMeasuresTheButtonAgain)
{
    // A non-default font size, which the rescale must bring back to the service's size.
    b->setFontsize(3);
    const int before = b->width();
    wtest::services(1.6);
    // With the old magnification at 1.0 and the current one at 1.6, RescaleControl posts its event
    // to the button; it is delivered here before the checks.
    os->oldmagnification = 1.0;
    os->RescaleControl(form.get());
    QCoreApplication::sendPostedEvents(b);
    EXPECT_EQ(b->fontsize(), os->fontsize());
    EXPECT_GT(b->width(), before);
}

TEST_F(ButtonTest, AZeroSizedButtonPaintsNothing)
{
    // Clearing tempbm first shows whether painting a zero-width button allocated it; it must stay
    // null.
    delete os->tempbm;
    os->tempbm = nullptr;
    b->resize(0, 20);
    QPaintEvent pe(QRect(0, 0, 1, 1));
    QCoreApplication::sendEvent(b, &pe);
    EXPECT_EQ(os->tempbm, nullptr);
}

TEST_F(ButtonTest, EveryGlyphOptionPaintsItsSign)
{
    // Each listed option is painted without a caption; more than 4 pixels in the inner box that
    // are near neither the face colour nor white count as its sign.
    b->resize(40, 24);
    b->widthLimit = 0.6;
    const QRect inner(3, 3, 34, 18);
    for (int option : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                       27, 28, 29, 30, 31}) {
        b->option = option;
        // Setting the caption can autosize the button, so the size is restored after it.
        b->setCaption(QString());
        b->resize(40, 24);
        const QImage img = shot(b);
        int ink = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x)
                if (!near(pixel(img, x, y), b->colour, 40) && !near(pixel(img, x, y), clWhite, 40))
                    ++ink;
        EXPECT_GT(ink, 4) << "option " << option;
    }
}

TEST_F(ButtonTest, OnDrawPaintsOverTheButtonShiftedWhilePressed)
{
    std::vector<std::pair<QRect, int>> calls;
    // onDraw gets the button, index 0, the rectangle and the owner-draw state; canvas() is usable
    // only during the call, and what it paints lands on top of the button.
    b->onDraw = [&](QWidget* control, int index, const QRect& r, int state) {
        EXPECT_EQ(control, b);
        EXPECT_EQ(index, 0);
        calls.emplace_back(r, state);
        ASSERT_NE(b->canvas(), nullptr);
        b->canvas()->fillRect(QRect(r.x() + 10, r.y() + 5, 4, 4), Qt::green);
    };
    QImage img = shot(b);
    EXPECT_EQ(pixel(img, 11, 6), TColor(0x00FF00));
    b->setState(statePressed);
    img = shot(b);
    const int p = os->gp(2);
    // While pressed the rectangle is shifted by gp(2) both ways, and the green square moves with
    // it.
    EXPECT_EQ(pixel(img, 11 + p, 6 + p), TColor(0x00FF00));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(b->rect(), int(odNone)));
    EXPECT_EQ(calls[1], std::make_pair(b->rect().translated(p, p), int(odSelected)));
    // The canvas is gone once painting ends.
    EXPECT_EQ(b->canvas(), nullptr);
}

TEST_F(ButtonTest, OneCharacterReplacesGlyphAndCaption)
{
    b->ch = QLatin1Char('W');
    b->widthLimit = 0.8;
    const QImage img = shot(b);
    const int mid = b->width() / 2;
    // The single character is drawn in black around the centre, within a column 10 pixels wide.
    EXPECT_GT(count(img, QRect(mid - 5, 4, 10, 16), clBlack, 90), 5);
    // the caption "Apply" would start at the left
    EXPECT_EQ(count(img, QRect(2, 4, mid - 8, 16), clBlack, 90), 0);
}

namespace {

// A tab strip as the help button finds it: by class name, with its help domain.
class Ttabs : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString helpdomain MEMBER helpdomain)
public:
    using QWidget::QWidget;
    // Read by the help button through the Q_PROPERTY by its name, the same as the dynamic property
    // set on a plain widget.
    QString helpdomain;
};

} // namespace

TEST_F(ButtonTest, HelpButtonHandsItsTopicWithTheTabStripsDomain)
{
    // A tab strip with a domain prefixes the topic with it; an empty domain, or an ancestor that
    // is not a tab strip even with the property set, leaves the topic plain.
    struct Case {
        const char* domain;
        bool onTabs;
        const char* expected;
    } cases[] = {{"clock", true, "clock.places"}, {"", true, "places"}, {"clock", false, "places"}};
    for (const Case& c : cases) {
        auto tabs = std::make_unique<Ttabs>();
        std::unique_ptr<QWidget> plain = std::make_unique<QWidget>();
        QWidget* top = c.onTabs ? static_cast<QWidget*>(tabs.get()) : plain.get();
        tabs->helpdomain = QString::fromLatin1(c.domain);
        plain->setProperty("helpdomain", QString::fromLatin1(c.domain));
        auto* page = new QWidget(top);
        auto* help = new ThelpButton(page);
        help->setTopic(QStringLiteral("places"));
        // setTopic also switches the button to glyph option 29 and sets the tooltip.
        EXPECT_EQ(help->option, 29);
        EXPECT_EQ(help->toolTip(), QStringLiteral("Help on \"places\""));
        EXPECT_EQ(help->helpTopic(), QString::fromLatin1(c.expected)) << c.domain << c.onTabs;
        top->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
        // Clicking hands the computed topic to the service object.
        QTest::mouseClick(help, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        EXPECT_EQ(os->HelpTopic(), QString::fromLatin1(c.expected));
    }
}

#include "test_base.moc"
