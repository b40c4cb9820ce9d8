// Objects freed inside their own nested runs (pop-ups, messages, prompts, pickers, menus and the
// hooks standing in for them): each run ends, its pop-up closes, and nothing of the freed object
// is touched afterwards (the sanitizer build catches a touch).
#include "i_Edit_colour.h"
#include "i_Edit_date.h"
#include "i_Edit_dialog.h"
#include "i_Edit_fields.h"
#include "i_Edit_filebuttons.h"
#include "i_Edit_filepick.h"
#include "i_Edit_latlong.h"
#include "i_Edit_lists.h"
#include "i_Edit_menu.h"
#include "i_Edit_prompt.h"
#include "i_Lingua.h"
#include "i_NotesPanel.h"
#include "i_Tabs.h"
#include "i_imagePanel.h"
#include "i_message.h"
#include "i_panelPrompts.h"
#include "iu_showImage.h"
#include "test_base_support.h"
#include "test_dialog_support.h"
#include "test_grid_support.h"

using namespace widgets;
using namespace dialogtest;

namespace {

// Frees the object once its run has started.
template <class T> void freeSoon(T*& object)
{
    // The lambda holds a reference to the caller's variable, so the variable must outlive the run.
    // Queued with soon, the delete happens inside the run that starts next, and the variable reads
    // null afterwards.
    soon([&object] {
        delete object;
        object = nullptr;
    });
}

// Frees the object, and whatever pop-up is left open ends as the user would end it.
template <class T> void freeAndClose(T*& object)
{
    // This is called from inside a run, from a hook or a queued lambda, so the object is freed at
    // once. Every pop-up still registered is then closed from the top down, as Esc or a click
    // outside would close it, and dismissMan is checked again on each pass.
    delete object;
    object = nullptr;
    soon([] {
        while (dismissMan && dismissMan->count() > 0)
            dismissMan->clearLast();
    });
}

// The program's messages and the panels' prompts answered by the test, for one row.
struct Answers {
    // setMessageHook returns the hook it replaces, which is kept here; the panel prompts are
    // copied at construction so a case may change any of them freely.
    TmessageHook oldHook;
    TpanelPrompts oldPrompts = panelPrompts();
    explicit Answers(TmessageHook hook = {}) : oldHook(setMessageHook(std::move(hook))) {}
    // Both are put back on leaving the case, so the next row starts with the hooks it had before.
    ~Answers()
    {
        setMessageHook(std::move(oldHook));
        panelPrompts() = oldPrompts;
    }
};

// Each case frees its object while that object's own modal run or hook is active. The case must
// return, leave no pop-up registered, and after deferred deletes are flushed leave nothing touched
// for the sanitizer to report.
TEST(FreedInsideItsRun, EveryModalRunEndsAndLeavesTheFreedObjectAlone)
{
    struct Case {
        const char* name;
        std::function<void(Page&)> run;
    } cases[] = {
        {"list box popped up",
         [](Page& page) {
             auto* list = new TListBox(nullptr);
             list->add(QStringLiteral("one"), 0);
             TListBox* runner = list;
             freeSoon(list);
             // PopUp is called through runner because list is nulled during the run; it reports no
             // choice.
             EXPECT_FALSE(runner->PopUp(&page.w));
         }},
        {"edit with its token list open",
         [](Page& page) {
             auto* e = new TeditPlus(&page.w);
             e->pickList = {QStringLiteral("alpha"), QStringLiteral("beta")};
             e->setGeometry(10, 10, 200, 22);
             e->layout();
             ASSERT_NE(e->tokenBut, nullptr);
             // The handler is copied out so that calling it does not go through the edit, which is
             // freed while it runs.
             const TNotifyEvent open = e->tokenBut->onClick;
             QObject* button = e->tokenBut;
             freeSoon(e);
             open(button);
         }},
        {"date picker",
         [](Page&) {
             auto* p = new TpickDate();
             TpickDate* runner = p;
             freeSoon(p);
             EXPECT_FALSE(runner->execute(QRect(100, 100, 40, 20)));
         }},
        {"text prompt",
         [](Page&) {
             auto* in = new Tinput();
             Tinput* runner = in;
             QString value = QStringLiteral("x");
             freeSoon(in);
             EXPECT_FALSE(runner->getstr(QStringLiteral("Name"), QStringLiteral("Name"), value));
         }},
        {"are-you-sure",
         [](Page&) {
             auto* m = new TpopMessage();
             TpopMessage* runner = m;
             freeSoon(m);
             EXPECT_FALSE(runner->AreYouSure(QStringLiteral("Delete?")));
         }},
        {"yes, no or cancel",
         [](Page&) {
             auto* q = new TyesNoCancel();
             q->caption = QStringLiteral("Keep?");
             TyesNoCancel* runner = q;
             freeSoon(q);
             // A question freed in its run answers idCancel.
             EXPECT_EQ(runner->execute(), idCancel);
         }},
        {"colour picker",
         [](Page&) {
             auto* c = new TcolourPick(nullptr);
             TcolourPick* runner = c;
             freeSoon(c);
             EXPECT_FALSE(runner->execute());
         }},
        {"file picker",
         [](Page&) {
             auto* f = new TfilePick(nullptr);
             // The file picker needs a file type added before it opens.
             f->AddFileType(20);
             TfilePick* runner = f;
             freeSoon(f);
             EXPECT_FALSE(runner->open());
         }},
        {"menu",
         [](Page&) {
             auto* m = new TPopMenu(QRect(100, 80, 60, 20));
             m->root->add(QStringLiteral("Open"), 1);
             TPopMenu* runner = m;
             freeSoon(m);
             EXPECT_FALSE(runner->execute());
         }},
        {"grid showing that a stored value is damaged",
         [](Page&) {
             gridtest::GridWindow w({{"xy", 61}}, {{""}});
             // Three bytes are given as the stored value, which the case name calls damaged. The
             // grid's message reaches the hook below, which frees the grid and answers false.
             w.grid->onWantBlob = [](Tgrid* g) { g->pendingmem = QByteArray("\x01\x02\x03", 3); };
             Answers answers([&w](TmessageKind, const QString&) {
                 freeAndClose(w.grid);
                 return false;
             });
             w.click(0, 0);
             EXPECT_EQ(w.grid, nullptr);
         }},
        {"grid whose owner frees it while asked for a stored value",
         [](Page&) {
             gridtest::GridWindow w({{"xy", 61}}, {{""}});
             // Here the owner frees the grid inside the request itself, before any message.
             w.grid->onWantBlob = [&w](Tgrid*) { freeAndClose(w.grid); };
             w.click(0, 0);
             EXPECT_EQ(w.grid, nullptr);
         }},
        {"text and number prompt with a third answer",
         [](Page&) {
             auto* in = new Tinput();
             // The option button adds the third answer named in the case.
             in->setOptionButton(QStringLiteral("Other"), {});
             Tinput* runner = in;
             QString text = QStringLiteral("x");
             double number = 1;
             // freeAndClose is queued with soon, so both the free and the closing happen inside
             // getStrAndDouble's run.
             soon([&in] { freeAndClose(in); });
             EXPECT_FALSE(runner->getStrAndDouble(QStringLiteral("Size"), QStringLiteral("Name"),
                                                  QStringLiteral("Size"), text, number));
             EXPECT_EQ(in, nullptr);
         }},
        {"text and percentage prompt with a third answer",
         [](Page&) {
             auto* in = new Tinput();
             in->setOptionButton(QStringLiteral("Other"), {});
             Tinput* runner = in;
             QString text = QStringLiteral("x");
             int percent = 50;
             soon([&in] { freeAndClose(in); });
             EXPECT_FALSE(runner->getStrAndPercent(QStringLiteral("Fade"), QStringLiteral("Name"),
                                                   QStringLiteral("Fade"), text, percent, 0, 100));
             EXPECT_EQ(in, nullptr);
         }},
        {"file button's menu",
         [](Page& page) {
             auto* b = new TopenFileButton(&page.w, QStringLiteral("nested"), 20, TtypeSet{20});
             b->withclear = true;
             int aborted = 0;
             b->onAbort = [&aborted](QObject*) { ++aborted; };
             // runMenu stands in for the menu. It frees the button and answers -1; onAbort must
             // not be raised on the freed button.
             b->runMenu = [&b](TopenFileButton*, const QList<TfileMenuEntry>&) {
                 freeAndClose(b);
                 return -1;
             };
             TopenFileButton* runner = b;
             runner->click();
             EXPECT_EQ(b, nullptr);
             EXPECT_EQ(aborted, 0);
         }},
        {"file button's picker",
         [](Page& page) {
             auto* b = new TopenFileButton(&page.w, QStringLiteral("nested"), 20, TtypeSet{20});
             b->withMenu = false;
             int delivered = 0;
             b->onResult = [&delivered](QObject*) { ++delivered; };
             // runPicker stands in for the picker and answers true as if a file were chosen; the
             // freed button must deliver nothing.
             b->runPicker = [&b](TfilePick*, const QString&) {
                 freeAndClose(b);
                 return true;
             };
             TopenFileButton* runner = b;
             runner->click();
             EXPECT_EQ(b, nullptr);
             EXPECT_EQ(delivered, 0);
         }},
        {"file button's own picker",
         [](Page& page) {
             auto* b = new TopenFileButton(&page.w, QStringLiteral("nested"), 20, TtypeSet{20});
             b->withMenu = false;
             int delivered = 0;
             b->onResult = [&delivered](QObject*) { ++delivered; };
             TopenFileButton* runner = b;
             // This is a plain delete with no closing step, so the check after the case expects
             // the button's own picker to close with the button.
             soon([&b] {
                 delete b;
                 b = nullptr;
             });
             runner->click();
             EXPECT_EQ(b, nullptr);
             EXPECT_EQ(delivered, 0);
         }},
        {"file button pausing before it delivers",
         [](Page& page) {
             auto* b = new TopenFileButton(&page.w, QStringLiteral("nested"), 20, TtypeSet{20});
             int delivered = 0;
             b->onResult = [&delivered](QObject*) { ++delivered; };
             TopenFileButton* runner = b;
             // The free is queued before choose, so it lands while choose waits before delivering
             // the "Clear" entry (id 2).
             soon([&b] { freeAndClose(b); });
             TfileMenuEntry clear;
             clear.caption = QStringLiteral("Clear");
             clear.id = 2;
             runner->choose(clear);
             EXPECT_EQ(b, nullptr);
             EXPECT_EQ(delivered, 0);
         }},
        {"colour button's list of names",
         [](Page& page) {
             auto* b = new TopenColourButton(&page.w, QStringLiteral("nested"));
             // The name list is replaced by this hook, which frees the button and still answers a
             // name.
             b->runNameList = [&b](TopenColourButton*, const std::vector<TsavedColour>&) {
                 freeAndClose(b);
                 return QStringLiteral("red");
             };
             TopenColourButton* runner = b;
             runner->onPreResult(runner);
             EXPECT_EQ(b, nullptr);
         }},
        {"attachments panel's menu",
         [](Page& page) {
             auto* p = new TNotesPanel(&page.w);
             // Answers puts the panel prompts back after the case; only the menu prompt is
             // replaced here.
             Answers answers;
             panelPrompts().menu = [&p](const QRect&, const QList<TpanelPromptItem>&) {
                 freeAndClose(p);
                 return 1;
             };
             TNotesPanel* runner = p;
             runner->panelClick();
             EXPECT_EQ(p, nullptr);
         }},
        {"attachments panel's file picker",
         [](Page& page) {
             auto* p = new TNotesPanel(&page.w);
             Answers answers;
             // The picker answers with a path after the panel has already gone.
             panelPrompts().pickFile = [&p](int, const QString&, bool, bool) {
                 freeAndClose(p);
                 return QStringLiteral("/nowhere/a.txt");
             };
             TQVbutton* add = p->addBut;
             add->onClick(add);
             EXPECT_EQ(p, nullptr);
         }},
        {"image panel's file picker",
         [](Page& page) {
             auto* p = new TimagePanel(&page.w);
             Answers answers;
             panelPrompts().pickFile = [&p](int, const QString&, bool, bool) {
                 freeAndClose(p);
                 return QStringLiteral("/nowhere/a.png");
             };
             TQVbutton* change = p->changeBut;
             change->onClick(change);
             EXPECT_EQ(p, nullptr);
         }},
        {"language page's file picker",
         [](Page& page) {
             auto* p = new TlinguaPage(&page.w);
             Answers answers;
             panelPrompts().pickFile = [&p](int, const QString&, bool, bool) {
                 freeAndClose(p);
                 return QStringLiteral("/nowhere/words.db");
             };
             TQVbutton* save = p->saveBut;
             save->onClick(save);
             EXPECT_EQ(p, nullptr);
         }},
        {"image viewer's file picker",
         [](Page&) {
             auto* v = new TshowImage(nullptr);
             Answers answers;
             panelPrompts().pickFile = [&v](int, const QString&, bool, bool) {
                 freeAndClose(v);
                 return QStringLiteral("/nowhere/a.png");
             };
             TQVbutton* save = v->saveBut;
             save->onClick(save);
             EXPECT_EQ(v, nullptr);
         }},
        {"tab strip's drop-down list",
         [](Page& page) {
             auto* strip = new Ttabs(&page.w);
             strip->setGeometry(0, 0, 300, 40);
             strip->withDropDown = true;
             strip->add(QStringLiteral("Map"));
             strip->add(QStringLiteral("Sky"));
             strip->show();
             strip->redrawtabs();
             // menuRunner stands in for the drop-down list; the right click below starts it.
             strip->menuRunner = [&strip](const QVector<TtabMenuItem>&, const QRect&) {
                 freeAndClose(strip);
                 return 1;
             };
             QTest::mouseClick(strip, Qt::RightButton, Qt::NoModifier, QPoint(100, 5));
             EXPECT_EQ(strip, nullptr);
         }},
        {"menu whose sub-menu closes as the pointer comes back to it",
         [](Page&) {
             auto* m = new TPopMenu(QRect(100, 80, 60, 20));
             // add returns the new item, so "Sub" (id 2) becomes a child of "More" (id 1).
             m->root->add(QStringLiteral("More"), 1)->add(QStringLiteral("Sub"), 2);
             TPopMenu* runner = m;
             soon([&m] {
                 // Down selects More, and the Right sent at 763 opens its sub-menu in a nested
                 // run.
                 key(m, Qt::Key_Down);
                 // Inside the sub-menu's run: the pointer back over the menu, which goes meanwhile.
                 soon([&m] {
                     soon([&m] { freeAndClose(m); });
                     if (dismissMan && dismissMan->onOverAncestor)
                         dismissMan->onOverAncestor(nullptr);
                 });
                 QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
                 QCoreApplication::sendEvent(m, &right);
             });
             EXPECT_FALSE(runner->execute());
             EXPECT_EQ(m, nullptr);
         }},
        {"lat/long picker freed itself",
         [](Page& page) {
             auto* p = new TPickLatLong(&page.w);
             p->setbounds(20, 20, 200, uiPx(18));
             TPickLatLong* runner = p;
             soon([&p] { freeAndClose(p); });
             runner->open();
             EXPECT_EQ(p, nullptr);
         }},
        {"attachments pop-up",
         [](Page&) {
             auto* p = new TpopNotes();
             TpopNotes* runner = p;
             soon([&p] { freeAndClose(p); });
             EXPECT_FALSE(runner->execute(QRect(100, 100, 40, 20)));
             EXPECT_EQ(p, nullptr);
         }},
        {"lat/long picker whose page goes",
         [](Page& page) {
             auto* holder = new QWidget(&page.w);
             holder->setGeometry(0, 0, 300, 100);
             holder->show();
             // The QPointer turns null when the picker is destroyed, so the check holds whether
             // the picker goes directly with its parent or through a deferred delete.
             QPointer<TPickLatLong> p = new TPickLatLong(holder);
             p->setbounds(20, 20, 200, uiPx(18));
             // The holder, and with it the picker's page, is freed inside the picker's open.
             freeSoon(holder);
             p->open();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             EXPECT_TRUE(p.isNull()) << "the picker goes with its page";
         }},
    };
    for (const Case& c : cases) {
        // The case name labels every failure raised inside the case.
        SCOPED_TRACE(c.name);
        Page page;
        Watchdog dog;
        c.run(page);
        // dismissMan may not exist, which counts as nothing open.
        EXPECT_EQ(dismissMan ? dismissMan->count() : 0, 0) << c.name << ": its pop-up is closed";
        // Objects left for deferred deletion go now, before the next case's page is made.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
