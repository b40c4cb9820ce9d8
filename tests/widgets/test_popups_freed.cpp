// Objects freed inside their own modal run: each run ends, its pop-up closes, and nothing of the
// freed object is touched afterwards (the sanitizer build catches a touch).
#include "i_Edit_colour.h"
#include "i_Edit_date.h"
#include "i_Edit_dialog.h"
#include "i_Edit_fields.h"
#include "i_Edit_filepick.h"
#include "i_Edit_latlong.h"
#include "i_Edit_lists.h"
#include "i_Edit_menu.h"
#include "i_Edit_prompt.h"
#include "test_base_support.h"
#include "test_dialog_support.h"

using namespace widgets;
using namespace dialogtest;

namespace {

// Frees the object once its run has started.
template <class T> void freeSoon(T*& object)
{
    soon([&object] {
        delete object;
        object = nullptr;
    });
}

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
             EXPECT_FALSE(runner->PopUp(&page.w));
         }},
        {"edit with its token list open",
         [](Page& page) {
             auto* e = new TeditPlus(&page.w);
             e->pickList = {QStringLiteral("alpha"), QStringLiteral("beta")};
             e->setGeometry(10, 10, 200, 22);
             e->layout();
             ASSERT_NE(e->tokenBut, nullptr);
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
        {"lat/long picker whose page goes",
         [](Page& page) {
             auto* holder = new QWidget(&page.w);
             holder->setGeometry(0, 0, 300, 100);
             holder->show();
             QPointer<TPickLatLong> p = new TPickLatLong(holder);
             p->setbounds(20, 20, 200, uiPx(18));
             freeSoon(holder);
             p->open();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             EXPECT_TRUE(p.isNull()) << "the picker goes with its page";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        Watchdog dog;
        c.run(page);
        EXPECT_EQ(dismissMan ? dismissMan->count() : 0, 0) << c.name << ": its pop-up is closed";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
