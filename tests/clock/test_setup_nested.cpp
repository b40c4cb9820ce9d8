// Set-up pages freed inside their own nested runs (a picker, a question, a message, each stood in
// for by its hook): nothing of the freed page is touched afterwards (the sanitizer build catches a
// touch).
#include "test_page_support.h"
#include "i_Edit_check.h"
#include "i_Edit_date.h"
#include "i_Edit_lists.h"
#include "i_Edit_prompt.h"
#include "i_message.h"
#include "i_sqlite.h"
#include "s_locations.h"
#include "s_setup.h"
#include "s_setup_general.h"
#include "s_setup_loc.h"
#include "savedenv.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace clocktest;

namespace {

// Each case keeps its page in general or places; a hook that frees the page also nulls that field,
// so TearDown and the case loop delete only a page still alive, and deleting a null pointer does
// nothing.
class SetUpNested : public DrawnClockTest {
protected:
    void SetUp() override
    {
        DrawnClockTest::SetUp();
        // No desktop program runs for this test: its socket would be looked for here.
        env.set("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    void TearDown() override
    {
        // general is deleted before options is reset, because its setup field points at the object
        // options owns.
        delete general;
        delete places;
        options.reset();
        // XDG_RUNTIME_DIR goes back to its earlier value only after the pages are gone.
        env.restore();
        DrawnClockTest::TearDown();
    }

    TsetUpGeneral* openGeneral()
    {
        makeWithoutClouds();
        // The options object has no parent: the unique pointer owns it, and general only borrows
        // it through setup.
        options = std::make_unique<TsetUp2>(nullptr);
        general = new TsetUpGeneral(nullptr);
        general->setup = options.get();
        general->resize(900, 500);
        general->show();
        // Lets the show be handled, so the click that follows reaches a page already laid out.
        QCoreApplication::processEvents();
        return general;
    }
    // The places page on the user database, "A|Mine" its second place and selected.
    TsetUpLoc* openPlaces()
    {
        TsunBase* s = makeWithoutClouds();
        EXPECT_TRUE(s->userDB->ExecSQL("INSERT INTO `locations` (`name`, `zone`, `long`, `lat`) VALUES ('A|Mine', 'GBR', 1, 1)"));
        places = new TsetUpLoc(nullptr);
        // Until a case sets its own hook, any keep question the page asks while it is being set up
        // is answered with cancel.
        places->askKeep = [](QWidget*, const QString&) { return widgets::idCancel; };
        places->resize(1280, 760);
        places->setDb(s->userDB);
        places->listPlaces();
        // Row 1 is made current and selected first; changeRule is then called with the list as
        // sender, as a change of selection would call it, so the page acts on that place.
        places->locBox->setCurrentRow(1);
        places->locBox->item(1)->setSelected(true);
        places->changeRule(places->locBox);
        return places;
    }

    QTemporaryDir runtime;
    SavedEnv env;
    std::unique_ptr<TsetUp2> options;
    TsetUpGeneral* general = nullptr;
    TsetUpLoc* places = nullptr;
};

} // namespace

// Each case runs a nested hook that deletes the page whose own call is still running. It then
// checks that the field was cleared, which shows that the hook ran.
TEST_F(SetUpNested, APageFreedInsideItsRunIsLeftAlone)
{
    struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"general page's time picker",
         [this] {
             TsetUpGeneral* p = openGeneral();
             widgets::TcheckBox* fixed = p->fixedBox;
             // Stands in for the picker's run: it deletes the page from inside the click it is
             // handling, clears the field and reports the picker as accepted.
             p->openPicker = [this](widgets::TpickDate&, QWidget*) {
                 delete general;
                 general = nullptr;
                 return true;
             };
             QTest::mouseClick(fixed, Qt::LeftButton, Qt::NoModifier, fixed->rect().center());
             EXPECT_EQ(general, nullptr);
         }},
        {"places page's import question",
         [this] {
             TsetUpLoc* p = openPlaces();
             p->askKeep = [this](QWidget*, const QString&) {
                 delete places;
                 places = nullptr;
                 return widgets::idYes;
             };
             // The hook answers yes only after freeing the page, so whatever importFrom does with
             // that answer must not reach the page.
             p->importFrom(root + "nowhere.txt");
             EXPECT_EQ(places, nullptr);
         }},
        {"places page's message that another window changed a place",
         [this] {
             TsetUpLoc* p = openPlaces();
             // A second connection to the same user.db changes the place's latitude, so the page's
             // copy of it is out of date when the delete button is handled.
             TliteDB other;
             ASSERT_TRUE(other.open(userFolder() + "user.db", TliteOpen::normal));
             ASSERT_TRUE(other.ExecSQL("UPDATE `locations` SET `lat` = 7 WHERE `name` = 'A|Mine'"));
             // The message hook is swapped for this case only and put back before the check, so
             // later cases and tests see the earlier hook.
             const TmessageHook old = setMessageHook([this](TmessageKind, const QString&) {
                 delete places;
                 places = nullptr;
                 return false;
             });
             p->changeRule(p->delBut);
             setMessageHook(old);
             EXPECT_EQ(places, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        // Whatever the case left is freed and the clock state is ended. user.db is removed, so the
        // next openPlaces starts on a new database.
        delete general;
        general = nullptr;
        delete places;
        places = nullptr;
        options.reset();
        finalizeSunBase();
        QFile::remove(userFolder() + "user.db");
    }
}
