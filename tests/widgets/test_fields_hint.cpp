// The hint window: placement beside a box and at the screen's edges, captions, pictures,
// hiding on the mouse; the side captions of the control manager.
#include "test_fields_support.h"
#include "i_Edit_fields.h"
#include "i_Edit_hint.h"
#include "i_units.h"
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

using namespace fieldstest;
using widgets::TPopHint;

namespace {

// The primary screen's geometry, used to place boxes against its edges.
QRect screen() { return QGuiApplication::primaryScreen()->geometry(); }

} // namespace

TEST(TPopHint, PlacementBesideTheBox)
{
    service();
    const QRect s = screen();
    // Each case gives a box, the alignment flag, and a function that works out the expected
    // top-left from the box and the hint's actual size.
    struct Case {
        const char* name;
        QRect box;
        bool rightaligned;
        // expected left and top from the box and the hint's size
        std::function<QPoint(const QRect& box, const QSize& hint)> where;
    } cases[] = {
        {"room to the right and below", QRect(100, 100, 50, 20), false,
         [](const QRect& b, const QSize&) { return QPoint(b.x() + b.width(), b.y()); }},
        {"at the right edge opens to the left", QRect(s.width() - 30, 100, 20, 20), false,
         [](const QRect& b, const QSize& h) { return QPoint(b.x() - h.width(), b.y()); }},
        {"at the bottom ends at the box's bottom", QRect(100, s.height() - 10, 50, 8), false,
         [](const QRect& b, const QSize& h) { return QPoint(b.x() + b.width(), b.y() + b.height() - h.height()); }},
        {"right-aligned ends at the point", QRect(300, 100, 0, 0), true,
         [](const QRect& b, const QSize& h) { return QPoint(b.x() - h.width(), b.y()); }},
    };
    for (const Case& c : cases) {
        // A fresh hint for each case, so no caption or position carries over from the previous
        // one.
        TPopHint h;
        h.rightaligned = c.rightaligned;
        h.show(c.box, QStringLiteral("A hint of a few words"));
        ASSERT_TRUE(h.isVisible()) << c.name;
        // For the first case, with a box at (100, 100) and 50 px wide, the hint's top-left is
        // expected at (150, 100), the box's right edge at its top.
        EXPECT_EQ(h.pos(), c.where(c.box, h.size())) << c.name;
        // The hint is its label plus gp(8) wide and its label plus gp(3) tall.
        EXPECT_EQ(h.width(), h.lab->width() + os->gp(8)) << c.name;
        EXPECT_EQ(h.height(), h.lab->height() + os->gp(3)) << c.name;
    }
}

TEST(TPopHint, SameCaptionStaysNewCaptionRewrapsAndMoves)
{
    Window win;
    TPopHint h;
    h.show(QRect(50, 50, 10, 10), QStringLiteral("first"));
    const QPoint at = h.pos();
    // The same caption shown again at a new box leaves the hint where it was.
    h.show(QRect(200, 200, 10, 10), QStringLiteral("first"));
    EXPECT_EQ(h.pos(), at) << "the same caption changes nothing";

    // This overload takes a point in the widget's own coordinates and places the hint at that
    // point mapped to global. It also turns the border on.
    h.show(&win.w, 5, 6, QStringLiteral("a much longer caption than the first one was"));
    EXPECT_EQ(h.pos(), win.w.mapToGlobal(QPoint(5, 6)));
    EXPECT_EQ(h.caption, QStringLiteral("a much longer caption than the first one was"));
    EXPECT_TRUE(h.withborder);
    EXPECT_GE(h.width(), h.lab->width() + os->gp(8));

    // An empty caption hides the hint and clears the stored caption.
    h.show(&win.w, 5, 6, QString());
    EXPECT_FALSE(h.isVisible()) << "an empty caption hides";
    EXPECT_TRUE(h.caption.isEmpty());
}

TEST(TPopHint, FixedWidthTrimsTheCaption)
{
    service();
    TPopHint h;
    // Trailing CR, LF and spaces are trimmed. The fixed width is the text's advance in the label's
    // font plus gp(10).
    h.showFixedwidth(10, 10, QStringLiteral("Value 12\r\n  \n"), 0);
    ASSERT_TRUE(h.isVisible());
    EXPECT_EQ(h.lab->text(), QStringLiteral("Value 12"));
    EXPECT_EQ(h.width(), QFontMetrics(h.lab->font()).horizontalAdvance(QStringLiteral("Value 12")) + os->gp(10));

    // A caption made only of spaces and line ends leaves nothing to show, so the hint is hidden.
    h.showFixedwidth(10, 10, QStringLiteral(" \r\n"), 0);
    EXPECT_FALSE(h.isVisible()) << "nothing left to show";
    // A NUL followed by whitespace at the end is dropped along with that whitespace.
    EXPECT_EQ(widgets::trimHintCaption(QStringLiteral("x") + QChar(0) + QStringLiteral(" \n")), QStringLiteral("x"));
}

TEST(TPopHint, AutoWidthFollowsTheCaption)
{
    service();
    TPopHint h;
    h.showAutoWidth(10, 20, QStringLiteral("5"));
    const int narrow = h.width();
    // While visible, the hint takes the new y of 30 but keeps its x of 10 and grows to fit the
    // longer caption.
    h.showAutoWidth(40, 30, QStringLiteral("5000000 units"));
    EXPECT_GT(h.width(), narrow);
    EXPECT_EQ(h.pos(), QPoint(10, 30)) << "a visible hint moves only up or down";
}

TEST(TPopHint, OpacityAndPictures)
{
    service();
    TPopHint h;
    // An opacity of 50 percent maps to an alpha of 128, half of 255 rounded up.
    h.setOpacity(50);
    EXPECT_EQ(h.alpha(), 128);

    QImage empty;
    // A null image has size 0 × 0, so nothing is shown.
    h.showBelow(5, 5, &empty, QStringLiteral("caption"));
    EXPECT_FALSE(h.isVisible()) << "a 0 x 0 picture shows nothing";

    QImage pic(40, 30, QImage::Format_RGB32);
    pic.fill(Qt::red);
    h.showBelow(5, 5, &pic, QString());
    // A picture with no caption sets the hint exactly to the picture's size at the given point.
    EXPECT_EQ(h.geometry(), QRect(5, 5, 40, 30));
    EXPECT_EQ(probe(&h, 20, 15), RGB(255, 0, 0));
    h.showBelow(5, 5, &pic, QStringLiteral("under it"));
    EXPECT_GT(h.height(), 30);
    EXPECT_TRUE(h.lab->isVisibleTo(&h));
    // With a caption, the hint grows below the picture, and the caption's background shows at the
    // bottom row.
    EXPECT_EQ(probe(&h, 20, h.height() - 1), RGB(255, 255, 220)) << "the caption sits on pale yellow";
}

TEST(TPopHint, HidesOnTheMouse)
{
    service();
    TPopHint h;
    h.show(20, 20, QStringLiteral("hover"));
    QTest::mouseMove(&h, QPoint(3, 3));
    EXPECT_TRUE(h.isVisible()) << "stays unless told to close on the mouse";
    h.closeOnMouse = true;
    // The move event is built by hand and sent straight to the hint, so the check does not depend
    // on where the system pointer is.
    QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), h.mapToGlobal(QPointF(4, 4)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&h, &move);
    EXPECT_FALSE(h.isVisible());
    EXPECT_FALSE(h.closeOnMouse) << "hiding resets the switch";

    h.show(20, 20, QStringLiteral("again"));
    // The Leave event hides the hint only once onMouseDown is set, and not before.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&h, &leave);
    EXPECT_TRUE(h.isVisible()) << "leaving hides only a hint that takes clicks";
    h.onMouseDown = [](QObject*) {};
    QApplication::sendEvent(&h, &leave);
    EXPECT_FALSE(h.isVisible());
}

TEST(TPopHint, OnMouseMoveReportsTheMoveAfterItsOwnHandling)
{
    service();
    TPopHint h;
    h.show(20, 20, QStringLiteral("moves"));
    QList<QPoint> seen;
    bool visibleThen = true;
    Qt::KeyboardModifiers shift;
    // The handler records the sender, the modifiers, the visibility at call time and the local
    // position.
    h.onMouseMove = [&](QObject* sender, Qt::KeyboardModifiers s, int x, int y) {
        EXPECT_EQ(sender, &h);
        shift = s;
        visibleThen = h.isVisible();
        seen << QPoint(x, y);
    };
    h.closeOnMouse = true;
    QMouseEvent move(QEvent::MouseMove, QPointF(6, 5), h.mapToGlobal(QPointF(6, 5)), Qt::NoButton, Qt::NoButton,
                     Qt::ShiftModifier);
    QApplication::sendEvent(&h, &move);
    EXPECT_EQ(seen, QList<QPoint>{QPoint(6, 5)});
    EXPECT_EQ(shift, Qt::ShiftModifier);
    // The handler runs after the hint has already hidden itself because of closeOnMouse.
    EXPECT_FALSE(visibleThen) << "the hint has already closed on the mouse";
}

TEST(TcontrolMan, UnitKeywordsAndLeftEdge)
{
    service();
    ASSERT_NE(units, nullptr);
    const struct {
        const char* caption;
        QString expected;
    } cases[] = {
        {"area unit", units->shortUnitName(units->AreaUnits)},
        {"area units", units->LongUnitName(units->AreaUnits)},
        {"linear unit", units->LinearUnitStr()},
        {"linear units", units->LongUnitsName(units->LinearUnits)},
        {"paper unit", units->shortUnitName(units->PaperUnits)},
        {"paper units", units->LongUnitName(units->PaperUnits)},
        {"metres", QStringLiteral("metres")},
        {"Area unit", QStringLiteral("Area unit")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(widgets::TcontrolMan::unitCaption(QString::fromLatin1(c.caption)), c.expected) << c.caption;

    widgets::TcontrolMan man;
    widgets::Tedit e(nullptr);
    // Without a left caption, the left offset is gp(4). With one, it must grow past gp(8).
    EXPECT_EQ(man.left(&e), os->gp(4));
    e.leftCaption = QStringLiteral("Name");
    EXPECT_GT(man.left(&e), os->gp(8));
}

TEST(TPopHint, ShowingAndHidingRunNoOtherHandler)
{
    service();
    TPopHint h;
    bool ran = false;
    // The lambda is queued before the calls. It stays pending unless one of them processes events.
    QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
    h.show(10, 10, QStringLiteral("one"));
    h.showAutoWidth(10, 10, QStringLiteral("two"));
    h.showFixedwidth(10, 10, QStringLiteral("three"), 0);
    h.hide();
    EXPECT_FALSE(ran) << "no pending event is handled inside show or hide";
    // Only an explicit processEvents runs the queued lambda.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}
