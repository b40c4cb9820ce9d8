// The pop-up dialogue: its modal run and results, confirmation checks, placement against an owner,
// modeless dialogs, timers during a run; and the new-name list.
#include "i_Edit_dialog.h"
#include "i_Edit_fields.h"
#include "i_Edit_lists.h"
#include "test_dialog_support.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>

using namespace widgets;
using namespace dialogtest;

namespace {

// A dialogue with a plain content of 120 x 60.
struct Dialog {
    // The dialogue takes the content with setWin; content is owned here and deleted after the
    // dialogue is freed, since the tests expect it handed back without a parent.
    TpopDialogue* d = new TpopDialogue(nullptr);
    QWidget* content = new QWidget();
    Dialog()
    {
        content->resize(120, 60);
        d->setWin(content);
    }
    ~Dialog()
    {
        freeDialogue(d, content);
        delete content;
    }
};

TEST(TpopDialogue, ModalRunEndsWithTheResultOfEachWayOut)
{
    Page page;
    struct Case {
        const char* name;
        std::function<void(TpopDialogue*, QWidget*)> act;
        bool confirmed;
        int result;
    } cases[] = {
        {"click outside", [](TpopDialogue*, QWidget* other) { clickOutside(other); }, false, 2},
        {"confirm button", [](TpopDialogue* d, QWidget*) { click(d->but, QPoint(4, 4)); }, true, 1},
        {"second button", [](TpopDialogue* d, QWidget*) { click(d->secondBut, QPoint(4, 4)); }, false, 6},
        {"Enter", [](TpopDialogue* d, QWidget*) { key(d, Qt::Key_Return); }, true, 1},
        {"Esc", [](TpopDialogue* d, QWidget*) { key(d, Qt::Key_Escape); }, false, 2},
    };
    for (const Case& c : cases) {
        Dialog dlg;
        dlg.d->secondBut->setCaption(QStringLiteral("Other"));
        dlg.d->secondBut->setEnabled(true);
        dlg.d->secondResult = 6;
        // Marking the dialogue changed enables its confirm button; without it Enter and the
        // confirm click would do nothing.
        dlg.d->setChanged(true);
        Watchdog dog;
        bool hosted = false;
        soon([&] {
            // Checked inside the run: the dialogue has a host and is the top control.
            hosted = dlg.d->host() != nullptr && topControl() == dlg.d;
            c.act(dlg.d, &page.w);
        });
        EXPECT_EQ(dlg.d->showmodal(QRect(100, 100, 50, 20)), c.confirmed) << c.name;
        EXPECT_TRUE(hosted) << c.name;
        EXPECT_EQ(dlg.d->modalresult(), c.result) << c.name;
        EXPECT_EQ(dismissMan->count(), 0) << c.name << ": the host is closed";
        EXPECT_EQ(dlg.content->parentWidget(), nullptr) << c.name << ": the content is given back";
    }
}

TEST(TpopDialogue, ConfirmationWaitsForItsButtonAndForTheCheck)
{
    Page page;
    Dialog dlg;
    int checks = 0;
    dlg.d->onCheckConfirm = [&](QObject*) {
        // The first check refuses the confirmation by setting cancelConfirm; the second lets it
        // through.
        if (++checks == 1)
            dlg.d->cancelConfirm = true;
    };
    Watchdog dog;
    bool stillOpen = false, flagCleared = false, disabledIgnored = false;
    soon([&] {
        // Enter with the confirm button still disabled calls no check and leaves the dialogue
        // open.
        key(dlg.d, Qt::Key_Return);   // the confirm button is not enabled yet: nothing happens
        disabledIgnored = checks == 0 && dlg.d->host();
        dlg.d->setChanged(true);
        EXPECT_TRUE(dlg.d->host()->pending) << "the host frame shows pending changes";
        click(dlg.d->but, QPoint(3, 3));   // refused by the check
        stillOpen = dlg.d->host() != nullptr;
        // The dialogue clears cancelConfirm after a refusal, so the next try is checked afresh.
        flagCleared = !dlg.d->cancelConfirm;
        click(dlg.d->but, QPoint(3, 3));
    });
    EXPECT_TRUE(dlg.d->showmodal());
    EXPECT_TRUE(disabledIgnored);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(flagCleared);
    // Two checks: one per click on the confirm button, none for the disabled Enter.
    EXPECT_EQ(checks, 2);
}

TEST(TpopDialogue, PlacementAgainstAnOwner)
{
    Dialog dlg;
    dlg.d->resize(200, 100);
    const QRect scr = screenRect();
    const int title = uiPx(16);
    struct Case {
        const char* name;
        bool control, side, withCaption;
        QRect r;
        QPoint want;
    } cases[] = {
        {"below a control", true, false, false, QRect(50, 60, 80, 20), QPoint(50, 80)},
        {"above a control near the bottom", true, false, false, QRect(50, scr.height() - 100, 80, 20),
         QPoint(50, scr.height() - 200)},
        {"above, title room", true, false, true, QRect(50, scr.height() - 100, 80, 20),
         QPoint(50, scr.height() - 200 - title)},
        {"right edge aligns right", true, false, false, QRect(scr.width() - 60, 60, 50, 20),
         QPoint(scr.width() - 10 - 200, 80)},
        {"beside a control", true, true, false, QRect(50, 60, 80, 20), QPoint(130, 60)},
        {"below a box", false, false, false, QRect(50, 60, 80, 20), QPoint(50, 80)},
        {"zero-width box centres", false, false, false, QRect(300, 60, 0, 20), QPoint(200, 80)},
        {"box near the bottom", false, false, false, QRect(50, scr.height() - 50, 80, 20),
         QPoint(50, scr.height() - 150)},
        {"beside a box, no room right", false, true, false, QRect(scr.width() - 100, 60, 50, 20),
         QPoint(scr.width() - 300, 60)},
        {"never above the screen", false, false, false, QRect(-500, -500, 10, 10), QPoint(0, 0)},
    };
    for (const Case& c : cases) {
        dlg.d->sidealigned = c.side;
        dlg.d->caption = c.withCaption ? QStringLiteral("Title") : QString();
        const QPoint at = c.control ? dlg.d->placeAgainstControl(c.r) : dlg.d->placeAgainstBox(c.r);
        EXPECT_EQ(at, c.want) << c.name;
    }
}

TEST(TpopDialogue, AModelessDialogFreesItselfWhenDismissed)
{
    Page page;
    QPointer<TpopDialogue> d = new TpopDialogue(nullptr);
    auto* content = new QWidget();
    content->resize(80, 40);
    d->setWin(content);
    int freed = 0;
    d->onFree = [&](QObject*) { ++freed; };
    d->move(100, 100);
    d->show();
    ASSERT_TRUE(d->host());
    clickOutside(&page.w);
    EXPECT_EQ(freed, 1);
    // The modeless dialogue was deleted through a deferred delete; sending those events lets the
    // guarded pointer go null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());
    delete content;
}

TEST(TpopDialogue, TimersKeepRunningDuringAModalRun)
{
    Page page;
    Dialog dlg;
    int ticks = 0;
    QTimer clock;
    clock.setInterval(5);
    // The timer closes the dialogue on its fifth tick, which can only happen if timers fire during
    // the modal run.
    QObject::connect(&clock, &QTimer::timeout, [&] {
        if (++ticks == 5)
            dlg.d->close(mrConfirmed);
    });
    clock.start();
    Watchdog dog;
    EXPECT_TRUE(dlg.d->showmodal(100, 100));
    EXPECT_EQ(ticks, 5);
}

TEST(TpopDialogue, FreeingAHostedDialogueClosesItsHost)
{
    Page page;
    auto* d = new TpopDialogue(nullptr);
    auto* content = new QWidget();
    content->resize(80, 40);
    d->setWin(content);
    d->show();
    ASSERT_EQ(dismissMan->count(), 1);
    // Deleting the dialogue while it is shown closes its host and hands the content back.
    delete d;
    EXPECT_EQ(dismissMan->count(), 0);
    EXPECT_EQ(content->parentWidget(), nullptr) << "the content outlives the dialogue";
    delete content;
}

// ---- the new-name list ----

struct NameList {
    // Declared before l, which is set from d.list() and so needs d built first.
    TpopDialogue d{nullptr};
    TnewList* l = d.list();
    explicit NameList(const QStringList& names, bool save = true)
    {
        l->List = names;
        // showNewList opens the list for typing a new name, showList for choosing an existing one.
        if (save)
            d.showNewList();
        else
            d.showList();
    }
    void type(const QString& s)
    {
        l->edit->edit->setFocus();
        // Selecting all first makes the typed text replace what was there.
        l->edit->edit->selectAll();
        QTest::keyClicks(l->edit->edit, s);
        // Typing an empty string sends no keys, so a Backspace clears the selection to leave the
        // edit empty.
        if (s.isEmpty())
            QTest::keyClick(l->edit->edit, Qt::Key_Backspace);
    }
};

TEST(TnewList, NewNameModeAcceptsNewNamesAndSelectsListedOnes)
{
    Page page;
    {
        NameList n({});
        Watchdog dog;
        bool onlyEdit = false, enabledAfterTyping = false, emptyRefused = false;
        soon([&] {
            // With an empty list only the edit is shown and the second button is hidden.
            onlyEdit = n.l->edit->isVisible() && !n.l->ListBox->isVisible() && n.d.secondBut->isHidden();
            n.type(QStringLiteral("Harbour"));
            enabledAfterTyping = n.d.but->enabled();
            n.type(QString());
            emptyRefused = !n.d.but->enabled();
            n.type(QStringLiteral("Quay"));
            key(&n.d, Qt::Key_Return);
        });
        EXPECT_TRUE(n.d.showmodal(QRect(100, 100, 40, 20)));
        EXPECT_TRUE(onlyEdit) << "an empty list shows only the edit";
        EXPECT_TRUE(enabledAfterTyping);
        EXPECT_TRUE(emptyRefused);
        EXPECT_EQ(n.l->edit->text(), QStringLiteral("Quay"));
        // A typed name that is not listed gives index -1.
        EXPECT_EQ(n.l->itemIndex(), -1);
    }
    {
        NameList n({QStringLiteral("Alpha"), QStringLiteral("Beta")});
        Watchdog dog;
        QString second;
        int row = -2;
        soon([&] {
            // Typing a listed name selects its row and turns the second button into a delete for
            // it.
            n.type(QStringLiteral("Beta"));
            second = n.d.secondBut->caption();
            row = n.l->ListBox->currentRow();
            n.d.close(mrCancelled);
        });
        n.d.showmodal();
        EXPECT_EQ(second, QStringLiteral("Delete \"Beta\""));
        EXPECT_EQ(row, 1);
        EXPECT_EQ(n.l->itemIndex(), 1);
    }
}

TEST(TnewList, AListedNameIsRefusedWhenNamesMustBeUnique)
{
    Page page;
    NameList n({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    n.l->uniqueNames = true;
    Watchdog dog;
    bool duplicateRefused = false, newAccepted = false;
    soon([&] {
        n.type(QStringLiteral("Alpha"));
        duplicateRefused = !n.d.but->enabled();
        // Enter while the confirm button is disabled leaves the dialogue open.
        key(&n.d, Qt::Key_Return);   // refused: the dialog stays open
        n.type(QStringLiteral("Alpha2"));
        newAccepted = n.d.but->enabled();
        key(&n.d, Qt::Key_Return);
    });
    EXPECT_TRUE(n.d.showmodal());
    EXPECT_TRUE(duplicateRefused);
    EXPECT_TRUE(newAccepted);
    EXPECT_EQ(n.l->edit->text(), QStringLiteral("Alpha2"));
}

TEST(TnewList, DeleteRemovesTheSelectedEntryAndADoubleClickConfirms)
{
    Page page;
    NameList n({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}, false);
    QStringList deleted;
    // The delete handler reads the entry at itemIndex, so it runs while the entry is still listed.
    n.l->onDelete = [&](QObject*) { deleted << n.l->List.at(n.l->itemIndex()); };
    Watchdog dog;
    bool deleteDisabledAfter = false;
    soon([&] {
        QListWidget* lb = n.l->ListBox;
        click(lb->viewport(), lb->visualItemRect(lb->item(1)).center());
        click(n.d.secondBut, QPoint(3, 3));
        // After a delete nothing is selected: the button is disabled and loses the name from its
        // caption.
        deleteDisabledAfter = !n.d.secondBut->enabled() && n.d.secondBut->caption() == QStringLiteral("Delete");
        // Row 1 now holds "three"; a double click selects and confirms it.
        QTest::mouseDClick(lb->viewport(), Qt::LeftButton, Qt::NoModifier, lb->visualItemRect(lb->item(1)).center());
    });
    EXPECT_TRUE(n.d.showmodal());
    EXPECT_EQ(deleted, QStringList{QStringLiteral("two")});
    EXPECT_EQ(n.l->List, (QStringList{QStringLiteral("one"), QStringLiteral("three")}));
    EXPECT_TRUE(deleteDisabledAfter);
    EXPECT_EQ(n.l->itemIndex(), 1);
    EXPECT_EQ(n.l->edit->text(), QStringLiteral("three"));
}

} // namespace
