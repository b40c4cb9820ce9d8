// Pop-up hosts and their manager: the stack, clicks outside, focus, title drags, the frame.
#include "i_Edit.h"
#include "test_base_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <memory>

using namespace widgets;
using wtest::count;
using wtest::shot;

namespace {

// Each test starts from a shown form holding a button that stands outside every pop-up and an edit
// that holds the focus, plus a new manager in the shared dismissMan. Tests open controls of this
// form as pop-ups, so closing one can be checked by its return to the form.
struct DismissTest : wtest::ToolkitTest {
    void SetUp() override
    {
        ToolkitTest::SetUp();
        form = std::make_unique<QWidget>();
        form->setGeometry(50, 50, 400, 300);
        outside = new Tbutton(form.get());
        outside->setGeometry(300, 250, 80, 24);
        // Counts only clicks that reach the button, so a test can tell a swallowed outside click
        // (count unchanged) from one that passed through.
        outside->onClick = [this](QObject*) { ++outsideClicks; };
        edit = new QLineEdit(form.get());
        edit->setGeometry(10, 10, 120, 22);
        form->show();
        // Activation and focus below need a window that the platform has exposed; the ASSERT ends
        // SetUp early if the form never shows.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        // The focus test relies on this edit being the focus before any pop-up opens; it expects
        // the focus back here after the last one closes.
        edit->setFocus();
        dismissMan = new TdismissMan();
    }
    void TearDown() override
    {
        // Pop-ups are finalised before the form is destroyed, while the form that their controls
        // return to still exists.
        finalizeDismiss();
        form.reset();
        ToolkitTest::TearDown();
    }
    // A control made by the form, placed at a screen position, opened as a pop-up.
    QWidget* control(int w = 100, int h = 60, QPoint at = QPoint(100, 100))
    {
        // A child of the form, so the tests can check that closing hands it back to the form,
        // hidden. The host takes its position: a 100×60 control at (150,120) gets a 104×64 host at
        // (150,120).
        auto* c = new QWidget(form.get());
        c->resize(w, h);
        c->move(at);
        c->setFocusPolicy(Qt::StrongFocus);
        return c;
    }
    TDismiss* open(QWidget* c, int tag = 0)
    {
        // The tag is set before the host is made; the menu test relies on tag 1 against tag 0.
        setTag(c, tag);
        // The callback records the control and the sender in closing order, which the stack test
        // compares with top-down order.
        TDismiss* d = dismissMan->newHidden(c, [this, c](QObject* sender) {
            dismissed << c;
            senders << sender;
        });
        // Lets the new host lay itself out and show before the test looks at its geometry or
        // focus.
        QCoreApplication::processEvents();
        return d;
    }
    // Always the same point of the button, so lastClearPoint can be checked against
    // outside->mapToGlobal(QPoint(5, 5)).
    void clickOutside() { QTest::mouseClick(outside, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }

    std::unique_ptr<QWidget> form;
    Tbutton* outside = nullptr;
    QLineEdit* edit = nullptr;
    int outsideClicks = 0;
    QList<QWidget*> dismissed;
    QList<QObject*> senders;
};

// Focus moves with window activation, which the platform reports a little later.
bool focusOn(QWidget* w)
{
    // Polls at most 50 times with 10 ms waits, about half a second, then reports whatever focus
    // there is.
    for (int i = 0; i < 50 && !w->hasFocus(); ++i)
        QTest::qWait(10);
    return w->hasFocus();
}

void send(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    // The event's own button is Left for press and release and none for a move; `buttons` is the
    // held state, which callers pass as NoButton on a release.
    QMouseEvent e(type, local, w->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

// Three hosts push and pop in order: the last opened is the only topmost, and clearLast pops from
// the top, so the controls come back in the order c2, c1, c0.
TEST_F(DismissTest, AStackOpensAndClosesTopDownAndItsControlsSurvive)
{
    QWidget* c[3] = {control(), control(80, 40, {150, 120}), control(60, 30, {200, 140})};
    TDismiss* d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = open(c[i]);
    ASSERT_EQ(dismissMan->count(), 3);
    EXPECT_EQ(dismissMan->dismiss(), d[2]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d[i]->topmost(), i == 2);
        EXPECT_EQ(c[i]->parentWidget(), d[i]);
        // Every control sits 2 pixels in from its host's corner, and the host is 4 pixels wider
        // and taller: a 2-pixel frame on each side.
        EXPECT_EQ(c[i]->pos(), QPoint(2, 2));
        EXPECT_EQ(d[i]->size(), c[i]->size() + QSize(4, 4));
    }
    EXPECT_EQ(d[1]->pos(), QPoint(150, 120));
    // The frame animation runs while any host is open; the end of this test checks that it stops
    // with the last one.
    EXPECT_TRUE(dismissMan->animating());
    dismissMan->clearLast();
    EXPECT_TRUE(d[1]->topmost());
    dismissMan->clearLast();
    dismissMan->clearLast();
    EXPECT_EQ(dismissMan->count(), 0);
    EXPECT_EQ(dismissed, QList<QWidget*>({c[2], c[1], c[0]}));
    for (QObject* s : senders)
        EXPECT_EQ(s, dismissMan);
    for (QWidget* w : c) {
        EXPECT_EQ(w->parentWidget(), form.get());
        EXPECT_FALSE(w->isVisible());
    }
    // the animation ends with the last pop-up
    EXPECT_FALSE(dismissMan->animating());
}

// Deleting a host directly must also take it off the manager's stack and stop the animation when
// none is left.
TEST_F(DismissTest, TheAnimationStopsWhenItsLastHostIsGoneWithoutTheManager)
{
    QWidget* c = control();
    TDismiss* d = open(c);
    delete d;   // the host went with its window
    // Gives the manager time to notice the deletion before the counts are checked.
    QTest::qWait(250);
    EXPECT_FALSE(dismissMan->animating());
    EXPECT_EQ(dismissMan->count(), 0);
}

// clear(d) closes d and every host above it; a host that was never opened changes nothing.
// clearAll empties the stack without calling any onDismiss.
TEST_F(DismissTest, ClearAllAndClearCloseTheirShareOfTheStack)
{
    QWidget* c[3] = {control(), control(), control()};
    TDismiss* d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = open(c[i]);
    TDismiss stray;
    dismissMan->clear(&stray);   // not open: nothing closes
    EXPECT_EQ(dismissMan->count(), 3);
    dismissMan->clear(d[1]);
    // Of three hosts, clearing the middle one leaves only the bottom one: 3 becomes 1, and c2
    // closes before c1.
    EXPECT_EQ(dismissMan->count(), 1);
    EXPECT_EQ(dismissed, QList<QWidget*>({c[2], c[1]}));
    // New opens on top of what is left, so marked becomes topmost over d[0].
    TDismiss* marked = dismissMan->New(control(), [this](QObject*) { dismissed << nullptr; });
    ASSERT_EQ(dismissMan->dismiss(), marked);
    EXPECT_TRUE(marked->topmost());
    EXPECT_FALSE(d[0]->topmost());
    dismissMan->clearAll();
    EXPECT_EQ(dismissMan->count(), 0);
    EXPECT_EQ(dismissed.size(), 2);   // clearAll fires no onDismiss
    EXPECT_EQ(c[0]->parentWidget(), form.get());
    EXPECT_FALSE(dismissMan->animating());
}

// The same control is laid out at two magnifications: with no title a 120×50 control at (60,70)
// gets the host (60,70,124,54); a title adds a band of o.gp(16) above the control.
TEST_F(DismissTest, TheHostLaysItselfOutAroundItsControlAndTitle)
{
    for (double m : {1.0, 1.6}) {
        Tos& o = wtest::services(m);
        QWidget* c = control(120, 50, {60, 70});
        TDismiss* d = open(c);
        EXPECT_EQ(d->geometry(), QRect(60, 70, 124, 54)) << m;
        d->setWindowTitle(QStringLiteral("Places"));
        d->UpdateSize();
        // The expected band is read from the services object set up for m rather than fixed, so
        // both passes use the same check.
        EXPECT_EQ(c->pos(), QPoint(2, o.gp(16) + 2)) << m;
        EXPECT_EQ(d->size(), QSize(124, o.gp(16) + 54)) << m;
        dismissMan->clearAll();
    }
}

// A host that would cross the right or bottom edge of the work area is moved back inside; one past
// the left or top edge stays where it was put.
TEST_F(DismissTest, AHostIsKeptInsideTheWorkAreaOnTheRightAndBottomOnly)
{
    const QRect area = Tos::workarea();
    ASSERT_TRUE(area.isValid());
    const int right = area.x() + area.width(), bottom = area.y() + area.height();
    struct Case {
        QPoint at, expected;
    } cases[] = {
        {{right - 50, 100}, {right - 104, 100}},
        {{100, bottom - 20}, {100, bottom - 64}},
        {{right - 10, bottom - 10}, {right - 104, bottom - 64}},
        {{area.x() - 30, area.y() - 20}, {area.x() - 30, area.y() - 20}},
    };
    for (const Case& c : cases) {
        TDismiss* d = open(control(100, 60, c.at));
        EXPECT_EQ(d->pos(), c.expected) << c.at.x() << "," << c.at.y();
        dismissMan->clearAll();
    }
}

// A click outside closes only the top host, and the click is swallowed. With one host left, the
// second click closes it and is swallowed too; only the third reaches the button.
TEST_F(DismissTest, AClickOutsideClosesTheTopPopUpAndReachesNothing)
{
    QWidget* c = control();
    open(control());
    open(c);
    clickOutside();
    EXPECT_EQ(outsideClicks, 0);
    EXPECT_EQ(dismissMan->count(), 1);
    EXPECT_EQ(dismissed, QList<QWidget*>({c}));
    EXPECT_EQ(dismissMan->lastClearPoint, outside->mapToGlobal(QPoint(5, 5)));
    // with no pop-up open the button works again
    clickOutside();
    clickOutside();
    EXPECT_EQ(dismissMan->count(), 0);
    EXPECT_EQ(outsideClicks, 1);
}

// Clicks inside the pop-up's own control go through, and so do clicks on a window listed in
// allowed; neither closes the host.
TEST_F(DismissTest, ClicksInsideThePopUpOrOnAnAllowedWindowCloseNothing)
{
    QWidget* c = control(120, 60);
    auto* inner = new Tbutton(c);
    inner->setGeometry(5, 5, 60, 24);
    int innerClicks = 0;
    inner->onClick = [&](QObject*) { ++innerClicks; };
    TDismiss* d = open(c);
    d->allowed.push_back(outside);
    QTest::mouseClick(inner, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    clickOutside();
    EXPECT_EQ(innerClicks, 1);
    EXPECT_EQ(outsideClicks, 1);
    EXPECT_EQ(dismissMan->count(), 1);
}

// Hosts opened with tag 1 all close on one outside click. A tag-0 host above a tag-1 host closes
// alone, leaving the tagged one on top.
TEST_F(DismissTest, AClickOutsideMenusClosesEveryLevelButOnlyADialogueAboveThem)
{
    for (int i = 0; i < 3; ++i)
        open(control(), 1);
    clickOutside();
    EXPECT_EQ(dismissMan->count(), 0);

    QWidget* menu = control();
    open(menu, 1);
    open(control(), 0);
    clickOutside();
    ASSERT_EQ(dismissMan->count(), 1);
    EXPECT_EQ(dismissMan->dismiss()->win(), menu);
    EXPECT_EQ(tagOf(dismissed.first()), 0);
}

// The combo's list opens in a window of its own outside the host; a click on its third row must
// pick index 2 without closing the pop-up.
TEST_F(DismissTest, TheListOfAComboBoxInsideAPopUpStaysUsable)
{
    auto* combo = new QComboBox(form.get());
    combo->addItems({"one", "two", "three"});
    combo->resize(120, 24);
    combo->move(100, 100);
    open(combo);
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const QRect item = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(dismissMan->count(), 1);
}

// The context menu is another window outside the host; choosing its action must trigger it and
// leave the host open.
TEST_F(DismissTest, AContextMenuOpenedFromAPopUpStaysUsable)
{
    QWidget* c = control();
    open(c);
    QMenu menu(c);
    bool triggered = false;
    QAction* a = menu.addAction(QStringLiteral("Copy"));
    QObject::connect(a, &QAction::triggered, [&] { triggered = true; });
    menu.popup(c->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(a).center());
    EXPECT_TRUE(triggered);
    EXPECT_EQ(dismissMan->count(), 1);
}

// Focus moves to each newly opened control and back to the one below as they close. After the last
// one closes it returns to the edit that had it before the first.
TEST_F(DismissTest, FocusGoesToThePopUpAndComesBackWhenTheLastCloses)
{
    ASSERT_TRUE(edit->hasFocus());
    auto* first = new QLineEdit(form.get());
    first->move(100, 100);
    auto* second = new QLineEdit(form.get());
    second->move(150, 150);
    open(first);
    EXPECT_TRUE(focusOn(first));
    open(second);
    EXPECT_TRUE(focusOn(second));
    dismissMan->clearLast();
    EXPECT_TRUE(focusOn(first));
    dismissMan->clearLast();
    EXPECT_TRUE(focusOn(edit));
}

// A press in the title band followed by a move drags the host by the same offset: press at (10,5),
// move to (40,25), host moved by (30,20).
TEST_F(DismissTest, ATitleDragMovesTheHostAndTheCloseBoxClosesIt)
{
    TDismiss* d = open(control(120, 60, {100, 100}));
    d->setWindowTitle(QStringLiteral("Places"));
    d->UpdateSize();
    const QPoint start = d->pos();
    send(d, QEvent::MouseButtonPress, {10, 5}, Qt::LeftButton);
    send(d, QEvent::MouseMove, {40, 25}, Qt::LeftButton);
    EXPECT_TRUE(d->isDragging());
    EXPECT_EQ(d->pos(), start + QPoint(30, 20));
    // the frame keeps its colour until the release
    d->pending = true;
    // With pending set during the drag, no pixel of the top row is yet in the pending colour;
    // after the release more than ten are.
    EXPECT_EQ(count(shot(d), QRect(0, 0, d->width(), 1), 0x00C800, 10), 0);
    send(d, QEvent::MouseButtonRelease, {40, 25}, Qt::NoButton);
    EXPECT_FALSE(d->isDragging());
    EXPECT_GT(count(shot(d), QRect(0, 0, d->width(), 1), 0x00C800, 10), 10);
    EXPECT_EQ(dismissMan->count(), 1);
    // a press below the title band drags nothing
    send(d, QEvent::MouseButtonPress, {10, 40}, Qt::LeftButton);
    send(d, QEvent::MouseMove, {60, 60}, Qt::LeftButton);
    send(d, QEvent::MouseButtonRelease, {60, 60}, Qt::NoButton);
    EXPECT_EQ(d->pos(), start + QPoint(30, 20));
    // The close box is found gp(10) in from the right edge and gp(8) down; a press and release
    // there closes the host.
    const QPoint close(d->width() - os->gp(10), os->gp(8));
    send(d, QEvent::MouseButtonPress, close, Qt::LeftButton);
    send(d, QEvent::MouseButtonRelease, close, Qt::NoButton);
    EXPECT_EQ(dismissMan->count(), 0);
}

// The top host's frame row shows blue dashes with white gaps. Pending turns that row to the
// pending colour with no blue left. A lower host still shows blue in its top row, and none in a
// row two pixels down.
TEST_F(DismissTest, TheFrameIsBlueGreenWhilePendingAndDottedBelowTheTop)
{
    TDismiss* lower = open(control(100, 60, {100, 100}));
    TDismiss* top = open(control(100, 60, {150, 150}));
    const QRect edgeRow(0, 0, 104, 1);
    QImage img = shot(top);
    EXPECT_GT(count(img, edgeRow, clBlue, 10), 20);
    EXPECT_GT(count(img, edgeRow, clWhite, 10), 20);   // the gaps of the dashes
    top->pending = true;
    img = shot(top);
    EXPECT_GT(count(img, edgeRow, 0x00C800, 10), 20);
    EXPECT_EQ(count(img, edgeRow, clBlue, 10), 0);
    img = shot(lower);
    EXPECT_GT(count(img, edgeRow, clBlue, 10), 20);
    EXPECT_EQ(count(img, QRect(1, 2, 102, 1), clBlue, 10), 0);   // one pixel wide
}

// The manager's phase advances on its own timer within 350 ms and stays in the range 0 to 9.
TEST_F(DismissTest, TheFrameCrawlsWithTheTimer)
{
    TDismiss* d = open(control());
    const int before = dismissMan->phase();
    QTest::qWait(350);
    EXPECT_NE(dismissMan->phase(), before);
    EXPECT_GE(dismissMan->phase(), 0);
    EXPECT_LT(dismissMan->phase(), 10);
    (void)d;
}

// UsesReturn answers true only while the host's fBut has the focus; the check with ok focused also
// fires onReturn with ok as sender.
TEST_F(DismissTest, ReturnFiresForTheDefaultButtonOnlyWhenItHasTheFocus)
{
    QWidget* c = control();
    auto* ok = new Tbutton(c);
    ok->setFocusPolicy(Qt::StrongFocus);
    auto* other = new QLineEdit(c);
    other->move(0, 30);
    TDismiss* d = open(c);
    QObject* fired = nullptr;
    d->fBut = ok;
    d->onReturn = [&](QObject* s) { fired = s; };
    other->setFocus();
    EXPECT_FALSE(dismissMan->UsesReturn());
    ok->setFocus();
    EXPECT_TRUE(dismissMan->UsesReturn());
    EXPECT_EQ(fired, ok);
}

TEST_F(DismissTest, TheWheelOutsideTurnsTheTopControlOncePerTurn)
{
    // Each list holds 100 rows in 100×80 pixels, so one notch always has room to scroll.
    auto makeList = [this](QPoint at) {
        auto* l = new QListWidget(form.get());
        for (int i = 0; i < 100; ++i)
            l->addItem(QString::number(i));
        l->setGeometry(QRect(at, QSize(100, 80)));
        l->show();
        return l;
    };
    // One notch down: an angle delta of -120 and no pixel delta. Each call carries its own
    // timestamp so every call counts as a separate turn.
    auto turn = [](QWidget* w, ulong time) {
        QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        e.setTimestamp(time);
        QCoreApplication::sendEvent(w, &e);
    };
    // one notch on a list of its own, with no pop-up open
    QListWidget* other = makeList({150, 150});
    QCoreApplication::processEvents();
    // Measures what one notch does to a list when no pop-up is open; the checks below are given in
    // these notch units.
    turn(other->viewport(), 1);
    const int notch = other->verticalScrollBar()->value();
    ASSERT_GT(notch, 0);

    QListWidget* list = makeList({100, 100});
    open(list);
    QCoreApplication::processEvents();
    ASSERT_EQ(list->verticalScrollBar()->value(), 0);
    // Over the outside button the turn moves the pop-up's list by exactly one notch.
    turn(outside, 2);
    EXPECT_EQ(list->verticalScrollBar()->value(), notch);
    // over a scrolled control outside, which hands the turn on to its scroll bar
    turn(other->viewport(), 3);
    // The turn over the other list reaches that list's scroll bar as well, yet the pop-up's list
    // moves only one further notch, to 2*notch, not two.
    EXPECT_EQ(list->verticalScrollBar()->value(), 2 * notch);
}

// The preview sees each key before the edit does, with the manager as sender; setting key to 0
// swallows it, so typing "ab" leaves "b".
TEST_F(DismissTest, KeyPreviewsCanSwallowAKey)
{
    QList<int> seen;
    dismissMan->onKeyDownPreview = [&](QObject* sender, int& key, Qt::KeyboardModifiers) {
        EXPECT_EQ(sender, dismissMan);
        seen << key;
        if (key == Qt::Key_A)
            key = 0;
    };
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(edit->text(), QStringLiteral("b"));
    EXPECT_EQ(seen, QList<int>({Qt::Key_A, Qt::Key_B}));
}

// A press on a lower host while another is on top reports onOverAncestor with the top host as
// sender. The release, outside the top host, then closes that host.
TEST_F(DismissTest, PressesOnTheHostBelowFireOnOverAncestor)
{
    TDismiss* lower = open(control(100, 60, {100, 100}));
    TDismiss* top = open(control(100, 60, {300, 300}));
    QObject* sender = nullptr;
    dismissMan->onOverAncestor = [&](QObject* s) { sender = s; };
    QTest::mousePress(lower->win(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(sender, top);
    QTest::mouseRelease(lower->win(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(dismissMan->count(), 1);   // the release outside the top closed it
}

// With no pop-up open, hovering gives the focus to a list but never to an edit, and never takes
// the keys from an edit that has them. It moves from one list to another, and from no focus to a
// list.
TEST_F(DismissTest, WithNoPopUpAListUnderTheMouseTakesTheFocusAnEditDoesNot)
{
    auto* list = new QListWidget(form.get());
    list->setGeometry(150, 10, 100, 80);
    auto* other = new QLineEdit(form.get());
    other->setGeometry(150, 120, 100, 22);
    auto* second = new QListWidget(form.get());
    second->setGeometry(270, 10, 100, 80);
    list->show();
    other->show();
    second->show();
    ASSERT_TRUE(edit->hasFocus());
    QTest::mouseMove(other, QPoint(5, 5));
    EXPECT_TRUE(edit->hasFocus());
    QTest::mouseMove(list->viewport(), QPoint(10, 10));
    EXPECT_TRUE(edit->hasFocus()) << "an edit being typed into keeps the keys";
    second->setFocus();
    QTest::mouseMove(list->viewport(), QPoint(12, 12));
    EXPECT_TRUE(list->hasFocus()) << "from one list to the next";
    list->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    QTest::mouseMove(second->viewport(), QPoint(10, 10));
    EXPECT_TRUE(second->hasFocus()) << "from nothing";
}

// Geometry is scaled by the ratio of the new magnification to the old, 1.6: (10,20,100,50) becomes
// (16,32,160,80). The child's y of 6 gives 9.6 and is expected as 10.
TEST_F(DismissTest, AdjustControlsScalesATreeForTheMagnification)
{
    Tos& o = wtest::services(1.6);
    o.oldmagnification = 1.0;
    auto* panel = new QWidget(form.get());
    panel->setGeometry(10, 20, 100, 50);
    auto* child = new QWidget(panel);
    child->setGeometry(5, 6, 30, 10);
    auto* b = new TQVbutton(panel);
    b->setFontsize(3);
    dismissMan->adjustcontrols(panel);
    EXPECT_EQ(panel->geometry(), QRect(16, 32, 160, 80));
    EXPECT_EQ(child->geometry(), QRect(8, 10, 48, 16));
    // The button's font change arrives as a posted event, so it is delivered before its font size
    // is read.
    QCoreApplication::sendPostedEvents(b);
    EXPECT_EQ(b->fontsize(), o.fontsize());
}
