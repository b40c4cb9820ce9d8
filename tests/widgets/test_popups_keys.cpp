// Pop-ups worked from the keyboard and closed by the window manager: Esc closes the innermost
// pop-up, Tab leaves a drop-down list, a host closed by the window manager ends its modal run,
// and the keys of the combo box, the Yes / No / Cancel question, the date picker and the
// latitude/longitude picker.
#include "i_Edit_check.h"
#include "i_Edit_date.h"
#include "i_Edit_dialog.h"
#include "i_Edit_fields.h"
#include "i_Edit_latlong.h"
#include "i_Edit_lists.h"
#include "i_Edit_prompt.h"
#include "test_base_support.h"
#include "test_dialog_support.h"

#include <QLineEdit>
#include <QPaintEvent>
#include <QShortcut>

using namespace widgets;
using namespace dialogtest;

namespace {

TpopDialogue* topDialogue() { return dynamic_cast<TpopDialogue*>(topControl()); }

// Window activation, and the focus with it, arrives a little later on the platform.
bool focusOn(QWidget* w)
{
    return QTest::qWaitFor([w] { return w->hasFocus(); }, 2000);
}

// The key goes where the keyboard focus is, as a user's key does: in the top pop-up when one
// is open.
void press(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::qWaitFor([] {
        QWidget* f = QApplication::focusWidget();
        TDismiss* top = dismissMan ? dismissMan->dismiss() : nullptr;
        return f && (!top || top->isAncestorOf(f));
    }, 2000);
    QWidget* f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr) << "no widget has the focus";
    QTest::keyClick(f, Qt::Key(k), m);
}

// A page with a combo and an edit after it in the Tab order.
struct ComboPage : Page {
    TcomboBox* c = new TcomboBox(&w);
    QLineEdit* after = new QLineEdit(&w);
    QStringList events;
    ComboPage()
    {
        c->setGeometry(20, 20, 160, c->height());
        after->setGeometry(20, 60, 160, 22);
        c->setFocusPolicy(Qt::StrongFocus);
        c->show();
        after->show();
        for (const char* s : {"apple", "banana", "cherry"})
            c->add(QString::fromLatin1(s), int(c->count()) + 1);
        c->setSelId(1);
        c->onClick = [this](QObject*) { events << QStringLiteral("click ") + c->text(); };
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        c->setFocus();
    }
};

TEST(PopUpKeys, EscClosesTheInnermostPopUpFirst)
{
    Page page;
    if (!dismissMan)
        dismissMan = new TdismissMan();
    QWidget* c[2];
    for (int i = 0; i < 2; ++i) {
        c[i] = new QWidget(&page.w);
        c[i]->setFocusPolicy(Qt::StrongFocus);
        c[i]->setGeometry(100 + 30 * i, 100 + 30 * i, 80, 40);
        dismissMan->newHidden(c[i], nullptr);
    }
    ASSERT_EQ(dismissMan->count(), 2);
    QTest::keyClick(c[1], Qt::Key_Escape);
    EXPECT_EQ(dismissMan->count(), 1) << "only the top one";
    EXPECT_EQ(topControl(), c[0]);
    QTest::keyClick(c[0], Qt::Key_Escape);
    EXPECT_EQ(dismissMan->count(), 0);
    QTest::keyClick(&page.w, Qt::Key_Escape);   // nothing open: nothing to do, nothing breaks
    EXPECT_EQ(dismissMan->count(), 0);
}

TEST(PopUpKeys, ComboListFromTheKeyboard)
{
    struct Case {
        const char* name;
        Qt::Key open;
        Qt::KeyboardModifiers mods;
        QList<int> keys;
        const char* text;
        QStringList events;
    } cases[] = {
        {"F4, Down, Enter chooses", Qt::Key_F4, Qt::NoModifier, {Qt::Key_Down, Qt::Key_Return}, "banana",
         {QStringLiteral("click banana")}},
        {"Alt+Down, Down, Esc chooses nothing", Qt::Key_Down, Qt::AltModifier, {Qt::Key_Down, Qt::Key_Escape},
         "apple", {}},
        {"Tab leaves without a choice", Qt::Key_F4, Qt::NoModifier, {Qt::Key_Down, Qt::Key_Tab}, "apple", {}},
    };
    for (const Case& k : cases) {
        ComboPage page;
        ASSERT_TRUE(focusOn(page.c)) << k.name;
        press(k.open, k.mods);
        ASSERT_TRUE(page.c->droppedDown()) << k.name;
        EXPECT_TRUE(focusOn(page.c->dropList())) << k.name << ": the open list takes the keys";
        for (int key : k.keys)
            press(key);
        EXPECT_FALSE(page.c->droppedDown()) << k.name;
        EXPECT_EQ(dismissMan->count(), 0) << k.name;
        EXPECT_EQ(page.c->text(), QString::fromLatin1(k.text)) << k.name;
        EXPECT_EQ(page.events, k.events) << k.name;
        QWidget* focusAfter = k.keys.last() == Qt::Key_Tab ? static_cast<QWidget*>(page.after) : page.c;
        EXPECT_TRUE(focusOn(focusAfter)) << k.name;
    }
}

TEST(PopUpKeys, TabAndEscEndAPoppedUpList)
{
    Page page;
    auto* edit = new QLineEdit(&page.w);
    auto* next = new QLineEdit(&page.w);
    edit->setGeometry(10, 10, 100, 22);
    next->setGeometry(10, 40, 100, 22);
    edit->show();
    next->show();
    page.w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.w));
    for (int k : {Qt::Key_Tab, Qt::Key_Escape}) {
        edit->setFocus();
        ASSERT_TRUE(focusOn(edit));
        TListBox list(nullptr);
        for (const char* s : {"one", "two"})
            list.add(QString::fromLatin1(s), 0);
        Watchdog dog;
        soon([&] {
            QTest::keyClick(&list, Qt::Key_Down);
            QTest::keyClick(&list, Qt::Key(k));
        });
        EXPECT_FALSE(list.PopUp(edit)) << k;
        EXPECT_EQ(dismissMan->count(), 0) << k;
        EXPECT_TRUE(focusOn(k == Qt::Key_Tab ? next : edit)) << k << ": Tab moves on from the field";
    }
}

// A dialogue ready to confirm, with a plain content of its caller's.
struct ReadyDialogue {
    TpopDialogue d{nullptr};
    QWidget content;
    ReadyDialogue()
    {
        content.resize(120, 60);
        d.setWin(&content);
        d.setChanged(true);
    }
    ~ReadyDialogue() { d.setWin(nullptr); }
};

TEST(PopUpKeys, AHostClosedByTheWindowManagerEndsItsRun)
{
    Page page;
    {
        ReadyDialogue r;
        Watchdog dog;
        soon([&] { dismissMan->dismiss()->close(); });
        EXPECT_FALSE(r.d.showmodal(QRect(100, 100, 40, 20)));
        EXPECT_EQ(r.d.modalresult(), mrCancelled);
        EXPECT_EQ(dismissMan->count(), 0);
    }
    TListBox list(nullptr);
    list.add(QStringLiteral("one"), 0);
    Watchdog dog;
    soon([&] { dismissMan->dismiss()->close(); });
    EXPECT_FALSE(list.PopUp(&page.w));
    EXPECT_EQ(dismissMan->count(), 0);
}

// A left-button event at the centre of the widget (where a question puts the pointer), with the
// time the platform gives it.
void timed(QWidget* w, QEvent::Type type, ulong at)
{
    const QPoint p(w->width() / 2, w->height() / 2);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton, held, Qt::NoModifier);
    e.setTimestamp(at);
    QApplication::sendEvent(w, &e);
}

// A question opened by a click puts the pointer on its confirm button, where the rest of a double
// click lands: its release, and its second press (reported as a double click, or as a plain press
// when the pointer's move made the platform start counting again). Neither answers; a click of
// the user's own does, once the double-click time has passed or at once when it is no second press.
TEST(PopUpKeys, AConfirmingClickMustStartOnTheButton)
{
    Page page;
    auto* opener = new Tbutton(&page.w);
    opener->setGeometry(20, 30, 80, 20);
    opener->show();
    const int doubleClick = QApplication::doubleClickInterval();
    ulong base = 1000000;   // the platform's clock, in ms
    struct Case {
        const char* name;
        bool opensByKey;                                      // else by the first click of a double click
        std::function<void(QWidget* but, ulong base)> rest;   // what lands on the confirm button next
        bool answers;                                         // ...and whether that answers at once
    } cases[] = {
        {"second press as a double click", false,
         [](QWidget* b, ulong t) {
             timed(b, QEvent::MouseButtonDblClick, t + 180);
             timed(b, QEvent::MouseButtonRelease, t + 230);
         },
         false},
        {"second press as a plain press", false,
         [](QWidget* b, ulong t) {
             timed(b, QEvent::MouseButtonPress, t + 180);
             timed(b, QEvent::MouseButtonRelease, t + 230);
         },
         false},
        {"the release alone", false, [](QWidget* b, ulong t) { timed(b, QEvent::MouseButtonRelease, t + 100); }, false},
        {"opened by a key, a quick click of its own", true,
         [](QWidget* b, ulong t) {
             timed(b, QEvent::MouseButtonPress, t + 100);
             timed(b, QEvent::MouseButtonRelease, t + 150);
         },
         true},
    };
    for (const Case& c : cases) {
        base += 100000;
        ReadyDialogue r;
        Watchdog dog;
        bool answeredAtOnce = false, confirmed = false;
        opener->onClick = [&](QObject*) {
            soon([&] {
                c.rest(r.d.but, base);
                answeredAtOnce = r.d.modalresult() != mrNone;
                if (answeredAtOnce)
                    return;
                // The user's own click, after the double-click time.
                QTest::qWait(doubleClick + 50);
                timed(r.d.but, QEvent::MouseButtonPress, base + 1000 + ulong(doubleClick));
                timed(r.d.but, QEvent::MouseButtonRelease, base + 1050 + ulong(doubleClick));
            });
            confirmed = r.d.showmodal(QRect(opener->mapToGlobal(QPoint(0, 0)), opener->size()));
        };
        if (c.opensByKey) {
            opener->setFocus();
            QTest::keyClick(opener, Qt::Key_Space);
        } else {
            timed(opener, QEvent::MouseButtonPress, base);
            timed(opener, QEvent::MouseButtonRelease, base + 60);
        }
        EXPECT_EQ(answeredAtOnce, c.answers) << c.name;
        EXPECT_TRUE(confirmed) << c.name << ": a click of its own answers";
        EXPECT_EQ(dismissMan->count(), 0) << c.name;
    }
}

TEST(PopUpKeys, EveryAnswerOfTheQuestionByKeys)
{
    Page page;
    auto* asker = new Tbutton(&page.w);
    asker->setGeometry(20, 30, 80, 20);
    struct Case {
        const char* name;
        QList<int> keys;
        int answer;
    } cases[] = {
        {"Enter", {Qt::Key_Return}, idYes},
        {"Tab Space", {Qt::Key_Tab, Qt::Key_Space}, idNo},
        {"Tab Tab Enter", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, idCancel},
        {"Shift+Tab wraps to Cancel", {Qt::Key_Backtab, Qt::Key_Space}, idCancel},
        {"Esc", {Qt::Key_Escape}, idCancel},
        {"Right Space", {Qt::Key_Right, Qt::Key_Space}, idNo},
        {"Right Right Left Enter", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Return}, idNo},
        {"Left wraps to Cancel", {Qt::Key_Left, Qt::Key_Space}, idCancel},
    };
    for (const Case& c : cases) {
        Watchdog dog;
        QString firstFocus;
        int yesFrame = 0;
        soon([&] {
            auto* q = dynamic_cast<TyesNoCancel*>(topDialogue() ? topDialogue()->win() : nullptr);
            ASSERT_NE(q, nullptr) << c.name;
            firstFocus = focusOn(q->yesBut) ? QStringLiteral("yes") : QStringLiteral("other");
            // the focus on Yes shows, as the keys' focus does
            const QImage yes = wtest::shot(q->yesBut);
            yesFrame = wtest::count(yes, QRect(0, 0, 2, yes.height()), clBlue, 40);
            for (int k : c.keys)
                press(k);
        });
        EXPECT_EQ(askYesNoCancel(asker, QStringLiteral("Keep existing locations?")), c.answer) << c.name;
        EXPECT_EQ(firstFocus, QStringLiteral("yes")) << c.name;
        EXPECT_GT(yesFrame, uiPx(20)) << c.name << ": the frame down Yes's side";
        EXPECT_EQ(dismissMan->count(), 0) << c.name;
    }
}

// A key sent to the window behind a modal run goes nowhere; Esc there ends the top pop-up's run
// at once, as its own Esc would, whether the pop-up shows or is hidden (and so cannot be brought
// back to take the next Esc).
TEST(PopUpKeys, EscInTheWindowBehindEndsTheRunOfAShownOrHiddenPopUp)
{
    for (bool hidden : {false, true}) {
        Page page;
        auto* edit = new QLineEdit(&page.w);
        edit->setGeometry(10, 10, 100, 22);
        edit->show();
        int escapes = 0;
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), &page.w);
        QObject::connect(esc, &QShortcut::activated, [&] { ++escapes; });
        ReadyDialogue r;
        Watchdog dog;
        bool endedByOneEsc = false;
        soon([&] {
            if (hidden)
                dismissMan->dismiss()->hide();
            // the window behind made active, as a window manager may
            QApplication::setActiveWindow(&page.w);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_X);
            QTest::keyClick(edit, Qt::Key_Escape);
            endedByOneEsc = r.d.modalresult() != mrNone;
            if (!endedByOneEsc)
                r.d.close(mrCancelled);
        });
        EXPECT_FALSE(r.d.showmodal(QRect(100, 100, 40, 20))) << hidden;
        EXPECT_TRUE(endedByOneEsc) << "hidden " << hidden;
        EXPECT_EQ(r.d.modalresult(), mrCancelled) << hidden;
        EXPECT_EQ(dismissMan->count(), 0) << hidden;
        EXPECT_EQ(edit->text(), QString()) << hidden << ": the window behind took a key";
        EXPECT_EQ(escapes, 0) << hidden << ": the window behind took the Esc";
    }
}

TEST(PopUpKeys, TheDatePickerByKeys)
{
    struct Case {
        const char* name;
        QList<int> keys;
        int year, month, day;
    } cases[] = {
        {"Right and Left", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}, 2025, 12, 31},
        {"Down crosses into January", {Qt::Key_Down}, 2026, 1, 6},
        {"Up a week", {Qt::Key_Up}, 2025, 12, 23},
        {"PgUp and PgDn step months", {Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageDown}, 2025, 11, 30},
        {"Enter alone keeps the day", {}, 2025, 12, 30},
    };
    for (const Case& c : cases) {
        Page page;
        TpickDate p;
        p.asDate = true;
        TlongTime t;
        t.year = 2025;
        t.month = 12;
        t.day = 30;
        t.hour = t.minute = t.second = t.millisecond = 0;
        p.setLongTime(t);
        Watchdog dog;
        soon([&] {
            for (int k : c.keys)
                press(k);
            press(Qt::Key_Return);
        });
        EXPECT_TRUE(p.execute(QRect(100, 100, 40, 20))) << c.name << ": Enter confirms";
        const TlongTime v = p.longTime();
        EXPECT_EQ(v.year, c.year) << c.name;
        EXPECT_EQ(v.month, c.month) << c.name;
        EXPECT_EQ(v.day, c.day) << c.name;
    }
}

// Counts the page's paints that reach a point left of the picker (where its caption is drawn).
struct PaintCounter : QObject {
    QPoint spot;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && static_cast<QPaintEvent*>(e)->region().contains(spot))
            ++paints;
        return false;
    }
};

TEST(PopUpKeys, TheLatLongPickerTypedFromTheKeyboard)
{
    struct Case {
        bool latitude;
        const char* typed;
        double angle;
    } cases[] = {
        {false, "37 21 E", 37.35},
        {false, "122 25 10 W", -(122 + 25 / 60.0 + 10 / 3600.0)},
        {true, "S 33 52", -(33 + 52 / 60.0)},
        {true, "12 30 E", 12.5},   // a latitude has no East: the angle stays as last understood
    };
    for (const Case& c : cases) {
        Page page;
        auto* p = new TPickLatLong(&page.w);
        p->setNorthSouth(c.latitude);
        p->setbounds(120, 40, 200, uiPx(18));
        p->setAngle(1);
        p->show();
        int results = 0;
        p->onResult = [&](QObject*) { ++results; };
        PaintCounter counter;
        counter.spot = QPoint(60, 45);
        page.w.installEventFilter(&counter);
        Watchdog dog;
        bool typedIntoDegrees = false;
        soon([&] {
            typedIntoDegrees = focusOn(p->degEdit);
            QTest::keyClicks(p->degEdit, QString::fromLatin1(c.typed));
            counter.paints = 0;
            press(Qt::Key_Return);
        });
        QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_TRUE(typedIntoDegrees) << c.typed << ": the degrees edit has the focus on opening";
        EXPECT_EQ(results, 1) << c.typed << ": Enter closes the picker";
        EXPECT_FALSE(p->isOpen()) << c.typed;
        EXPECT_NEAR(p->angle(), c.angle, 1e-9) << c.typed;
        EXPECT_EQ(p->minusBox->checked(), c.angle < 0) << c.typed;
        EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 2000))
            << c.typed << ": the page around the picker is painted again";
        page.w.removeEventFilter(&counter);
    }
}

} // namespace
