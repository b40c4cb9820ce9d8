// The clock state on user files another program holds (a write lock kept past the wait): at the
// start, and between the opening of the user's file and the looks at its tables.
#include "test_base_support.h"
#include "eventwait.h"
#include "held_files.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

using namespace clocktest;

namespace {

QString refusal(const QString& file)
{
    return "Changes could not be saved to \"" + file + "\": another program is using it; try again.";
}

std::string placesIn(const QString& file)
{
    TliteDB db;
    if (!db.open(file, TliteOpen::readOnly)) return "not opened";
    QStringList names;
    db.getColumnValues("locations", "name", QString(), names);
    return names.join(", ").toStdString();
}

std::string settingIn(const QString& file, const QString& key)
{
    TliteDB db;
    if (!db.open(file, TliteOpen::readOnly)) return "not opened";
    return db.getColumnValue("ini", "value", "`key` = " + TsqlBase::q(key)).toStdString();
}

} // namespace

// A start while another program holds the user's files: they are the user's, held, not missing.
// The run goes on with the defaults; a change while they are held is refused aloud; the first
// change once they are free is refused too, and the program starts again with what they hold.
// Nothing stored is written over with a default, the backup beside included.
TEST_F(ClockTest, AStartUnderAnotherProgramsLockTakesUpTheFilesAtTheFirstChangeAfterIt)
{
    productName = "Quorvel";
    const QString user = userFolder() + "user.db", words = userFolder() + "words.db";
    const QString backup = userFolder() + "Tolvern Brivane 7 backup.db";
    TsunBase* s = make();
    s->ini->writeIni("use 24 hour format", "yes");
    s->ini->writeIni("language", "Deutsch");
    ASSERT_TRUE(s->userDB->ExecSQL("INSERT INTO `locations` (`name`, `zone`, `long`, `lat`) "
                                   "VALUES ('Albania|Tirana', 'ALB', 19.8, 41.3)"));
    finalizeSunBase();
    {
        TliteDB db;
        ASSERT_TRUE(db.open(words, TliteOpen::normal));
        ASSERT_TRUE(db.addField("words", "Deutsch", 1, QString()));
        ASSERT_TRUE(db.ExecSQL("INSERT INTO `words` (`group`, `English`, `Deutsch`) VALUES ('brivane', 'Use miles', 'Meilen')"));
        TliteDB created;
        ASSERT_TRUE(created.open(backup, TliteOpen::normal));
    }
    s = make();
    ASSERT_EQ(os->wd("brivane", "Use miles"), "Meilen");
    finalizeSunBase();   // the backup holds the user's settings and places
    ASSERT_EQ(settingIn(backup, "use 24 hour format"), "yes");
    messages.clear();

    int restarts = 0;
    QString said;
    {
        HeldFiles held({user, words});
        s = make();
        s->onHeldFileFree = [&](const QString& notice) {
            ++restarts;
            said = notice;
            return true;
        };
        EXPECT_EQ(messages.join("\n---\n").toStdString(),
                  (heldFileMessage(user) + "\n" + heldFileMessage(words)).toStdString());
        EXPECT_EQ(s->userDB->database().toStdString(), user.toStdString());
        EXPECT_FALSE(s->use24);
        EXPECT_EQ(os->wd("brivane", "Use miles"), "Use miles");

        messages.clear();
        EXPECT_FALSE(s->ini->writeIni("use miles", "yes"));
        EXPECT_EQ(messages.join("\n---\n").toStdString(), refusal(user).toStdString());

        held.letGo();
        messages.clear();
        EXPECT_FALSE(s->ini->writeIni("use 24 hour format", "no"));
        EXPECT_FALSE(s->ini->writeIni("use miles", "yes"));
        EXPECT_EQ(restarts, 0) << "not from within the write";
        QCoreApplication::processEvents();
        EXPECT_EQ(restarts, 1);
        EXPECT_EQ(said.toStdString(), ("The database \"" + user + "\" is free again. The program starts again to take up "
                                       "what it holds; the change just made was not saved.")
                                          .toStdString());
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n---\n").toStdString();
    }
    finalizeSunBase();
    EXPECT_EQ(settingIn(backup, "use 24 hour format"), "yes");
    EXPECT_EQ(placesIn(backup), "London, Albania|Tirana");

    // the next start: the user's settings, places and captions
    s = make();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n---\n").toStdString();
    EXPECT_TRUE(s->use24);
    EXPECT_FALSE(s->useMiles);
    EXPECT_EQ(os->wd("brivane", "Use miles"), "Meilen");
    EXPECT_EQ(placesIn(user), "London, Albania|Tirana");
    EXPECT_EQ(restarts, 1);
}

// The start, a change and the end under another program's lock on the user's file each wait for
// it about a second in all, not once for each statement: the start says the file is held, the
// change that it was refused, and the end skips the backup's refresh and logs it, never shown.
TEST_F(ClockTest, TheStartAChangeAndTheEndUnderAnotherProgramsLockWaitForItOnce)
{
    productName = "Quorvel";
    const QString user = userFolder() + "user.db", backup = userFolder() + "Tolvern Brivane 7 backup.db";
    make()->ini->writeIni("use 24 hour format", "yes");
    finalizeSunBase();
    {
        TliteDB created;
        ASSERT_TRUE(created.open(backup, TliteOpen::normal));
    }
    make();
    finalizeSunBase();
    ASSERT_EQ(settingIn(backup, "use 24 hour format"), "yes");
    messages.clear();
    {
        HeldFiles held({user});
        TsunBase* s = make();
        EXPECT_GE(held.waits, 1) << "the lock was not met";
        EXPECT_LE(held.waitedMs, 2000) << "the start";
        EXPECT_EQ(messages.join("\n---\n").toStdString(), heldFileMessage(user).toStdString());
        held.waitedMs = 0;
        messages.clear();
        EXPECT_FALSE(s->ini->writeIni("use miles", "yes"));
        EXPECT_LE(held.waitedMs, 2000) << "a change";
        EXPECT_EQ(messages.join("\n---\n").toStdString(), refusal(user).toStdString());
    }
    TsunBase* s = make();
    ASSERT_TRUE(s->ini->writeIni("use miles", "yes"));
    messages.clear();
    {
        HeldFiles held({user});
        s->userDB->setBusyWait(s->userDB->busyTimeout(), s->userDB->busyTries());   // its own wait, counted
        ClockLog log("was not refreshed");
        finalizeSunBase();
        EXPECT_GE(held.waits, 1) << "the lock was not met";
        EXPECT_LE(held.waitedMs, 2000) << "the end";
        ASSERT_EQ(log.count(), 1) << log.lines.join("\n").toStdString();
        EXPECT_TRUE(log.lines[0].startsWith("The backup " + backup + " was not refreshed: database is locked"))
            << log.lines[0].toStdString();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n---\n").toStdString();
    EXPECT_EQ(settingIn(backup, "use miles"), "");
    EXPECT_EQ(settingIn(backup, "use 24 hour format"), "yes");
}

// The other program's lock taken after the user's file was opened and checked, before its tables
// are looked at, and let go at any of the waits for it or kept: a look it held up is no missing
// table, so no table is made or imported over the user's, and the file is never taken for one that
// cannot be made (the run is never moved to memory). A start whose looks were held up goes on as
// a start under the lock.
TEST_F(ClockTest, AUserFileTheLockHoldsUpBeforeItsTablesAreLookedAtIsKeptAsTheUsers)
{
    const QString user = userFolder() + "user.db";
    for (int letGoAt : {0, 1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(letGoAt);
        finalizeSunBase();
        QDir(root + "user").removeRecursively();
        TsunBase* s = make();
        s->ini->writeIni("use miles", "yes");
        ASSERT_TRUE(s->userDB->ExecSQL("INSERT INTO `locations` (`name`, `zone`, `long`, `lat`) "
                                       "VALUES ('Albania|Tirana', 'ALB', 19.8, 41.3)"));
        finalizeSunBase();
        messages.clear();
        QString said;
        {
            HeldFiles held({user}, letGoAt, true);
            s = make();
            EXPECT_GE(held.waits, 1) << "the lock was not met";
        }
        s->onHeldFileFree = [&said](const QString& notice) {
            said = notice;
            return true;
        };
        QCoreApplication::processEvents();
        EXPECT_FALSE(said.endsWith("was not saved.")) << "the start itself wrote to the file";
        EXPECT_EQ(s->userDB->database().toStdString(), user.toStdString());
        if (s->userDB->held()) {
            EXPECT_EQ(messages.join("\n---\n").toStdString(), heldFileMessage(user).toStdString());
            EXPECT_FALSE(s->useMiles);
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.join("\n---\n").toStdString();
            EXPECT_TRUE(s->useMiles);
        }
        finalizeSunBase();
        EXPECT_EQ(settingIn(user, "use miles"), "yes");
        EXPECT_EQ(placesIn(user), "London, Albania|Tirana");
    }
}

// The other program lets go while the start says that the files are held: the start itself
// writes nothing to them, and the program, once it has started (its hook set), takes them up
// at the next look, without a change.
TEST_F(ClockTest, FilesFreedWhileTheStartSaysTheyAreHeldAreTakenUpOnceTheProgramHasStarted)
{
    const QString user = userFolder() + "user.db", words = userFolder() + "words.db";
    make();
    finalizeSunBase();
    QStringList said;
    HeldFiles held({user, words});
    const TmessageHook previous = setMessageHook([&](TmessageKind, const QString& text) {
        messages << text;
        held.letGo();
        return false;
    });
    TsunBase* s = make();
    setMessageHook(previous);
    EXPECT_EQ(messages.size(), 1) << messages.join("\n---\n").toStdString();
    TsunBaseAccess::lookAtHeldFiles(*s);   // no program yet to start again
    s->onHeldFileFree = [&](const QString& notice) {
        said << notice;
        return true;
    };
    TsunBaseAccess::lookAtHeldFiles(*s);
    EXPECT_EQ(said.join("\n---\n").toStdString(),
              ("The database \"" + user + "\" is free again. The program starts again to take up what it holds.")
                  .toStdString());
    EXPECT_EQ(settingIn(user, "use miles"), "");
}

// A state freed before its call to start the program again is made (the program ended meanwhile):
// the call is dropped, and never reaches the state made next.
TEST_F(ClockTest, AStartAgainAskedForByAFreedStateIsDropped)
{
    const QString user = userFolder() + "user.db";
    make();
    finalizeSunBase();
    TsunBase* s = nullptr;
    {
        HeldFiles held({user});
        s = make();
    }
    EXPECT_FALSE(s->ini->writeIni("use miles", "yes"));
    s = make();
    int restarts = 0;
    s->onHeldFileFree = [&restarts](const QString&) { return ++restarts > 0; };
    QCoreApplication::processEvents();
    EXPECT_EQ(restarts, 0);
}

// A start while another program holds the user's file alone (the words file is free): settings
// that answered nothing get no record of the carried-over translations. Held through the start,
// the start does not wait for the file again once it has said it is held (a refused record would
// stand it still for the whole wait); let go meanwhile, the start does not take the file up
// through that write, which would start the program again at once and tell of a change the user
// never made.
TEST_F(ClockTest, AStartWithOnlyTheSettingsHeldRecordsNoCarriedOverTranslationsInThem)
{
    const QString user = userFolder() + "user.db";
    make();   // makes the words file's table
    make();   // records that it holds what there was to carry over
    finalizeSunBase();
    ASSERT_EQ(settingIn(user, "translations carried over"), "yes");
    for (const bool letGoAtTheMessage : {false, true}) {
        SCOPED_TRACE(letGoAtTheMessage ? "let go at the start's message" : "held through the start");
        messages.clear();
        ClockLog log("carry-over");
        int restarts = 0, waitsWhenSaid = -1;
        {
            HeldFiles held({user});
            const TmessageHook previous = setMessageHook([&](TmessageKind, const QString& text) {
                messages << text;
                waitsWhenSaid = held.waits;
                if (letGoAtTheMessage) held.letGo();
                return false;
            });
            TsunBase* s = make();
            setMessageHook(previous);
            s->onHeldFileFree = [&restarts](const QString&) {
                ++restarts;
                return true;
            };
            QCoreApplication::processEvents();
            EXPECT_TRUE(s->userDB->held());
            EXPECT_EQ(held.waits, waitsWhenSaid) << "waits for the file after the start said it is held";
        }
        EXPECT_EQ(messages.join("\n---\n").toStdString(), heldFileMessage(user).toStdString());
        EXPECT_EQ(restarts, 0) << "the start itself took the file up";
        EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join("\n").toStdString();
        finalizeSunBase();
        EXPECT_EQ(settingIn(user, "translations carried over"), "yes");
    }
}

// A start while another program holds the user's file, the words file, or both: the files are
// looked at every few seconds, without waiting for the other program, and once they are free the
// program is started again with no change made (so none is said to be lost). Nothing is written.
TEST_F(ClockTest, FilesHeldAtTheStartAreTakenUpWithoutAChangeOnceTheyAreFree)
{
    const QString user = userFolder() + "user.db", words = userFolder() + "words.db";
    struct Case {
        const char* what;
        QStringList held;
        QString named;   // the file the notice names
    };
    const Case cases[] = {{"user.db", {user}, user}, {"words.db", {words}, words}, {"both", {user, words}, user}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TsunBase* s = make();
        s->ini->writeIni("use 24 hour format", "yes");
        finalizeSunBase();
        QStringList said;
        {
            HeldFiles held(c.held);
            s = make();
            s->onHeldFileFree = [&said](const QString& notice) {
                said << notice;
                return true;
            };
            TsunBaseAccess::lookAtHeldFiles(*s);
            EXPECT_TRUE(said.isEmpty()) << "taken up while held";
            held.letGo();
            messages.clear();
            EXPECT_TRUE(waitFor([&] { return !said.isEmpty(); }, 20000)) << "not taken up";
        }
        EXPECT_EQ(said.join("\n---\n").toStdString(),
                  ("The database \"" + c.named + "\" is free again. The program starts again to take up what it holds.")
                      .toStdString());
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n---\n").toStdString();
        TsunBaseAccess::lookAtHeldFiles(*s);
        EXPECT_EQ(said.size(), 1) << "started again once";
        finalizeSunBase();
        EXPECT_EQ(settingIn(user, "use 24 hour format"), "yes");
    }
}

// A start again that fails (the program could not start its new copy, and said so) leaves the
// run as it is, on its defaults, and no look tries it again; the next change does, and is said
// to be lost. Nothing is written.
TEST_F(ClockTest, AStartAgainThatFailsIsTriedAgainAtTheNextChange)
{
    const QString user = userFolder() + "user.db";
    make();
    finalizeSunBase();
    QStringList said;
    bool starts = false;
    TsunBase* s = nullptr;
    {
        HeldFiles held({user});
        s = make();
        s->onHeldFileFree = [&](const QString& notice) {
            said << notice;
            return starts;
        };
    }
    messages.clear();
    TsunBaseAccess::lookAtHeldFiles(*s);
    ASSERT_EQ(said.size(), 1);
    TsunBaseAccess::lookAtHeldFiles(*s);
    EXPECT_EQ(said.size(), 1) << "tried again by a look";
    starts = true;
    EXPECT_FALSE(s->ini->writeIni("use miles", "yes"));
    QCoreApplication::processEvents();
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(said[1].toStdString(), ("The database \"" + user + "\" is free again. The program starts again to take up "
                                      "what it holds; the change just made was not saved.")
                                         .toStdString());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n---\n").toStdString();
    finalizeSunBase();
    EXPECT_EQ(settingIn(user, "use miles"), "");
}

// A change made while the file held at the start is held still is refused aloud at once: the
// start waited for the other program, a change does not (however long the connection waits).
TEST_F(ClockTest, AChangeWhileTheFileHeldAtTheStartIsHeldStillIsRefusedAtOnce)
{
    const QString user = userFolder() + "user.db";
    make();
    finalizeSunBase();
    TsunBase* s = nullptr;
    {
        HeldFiles held({user});
        s = make();
    }
    TliteDB other;
    ASSERT_TRUE(other.open(user, TliteOpen::normal));
    other.RawExecSQL("BEGIN EXCLUSIVE");
    s->userDB->setBusyWait(30000, 1);
    messages.clear();
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(s->ini->writeIni("use miles", "yes"));
    EXPECT_LT(t.elapsed(), 15000) << "waited for the other program";
    EXPECT_EQ(messages.join("\n---\n").toStdString(), refusal(user).toStdString());
    other.RawExecSQL("ROLLBACK");
    finalizeSunBase();
    EXPECT_EQ(settingIn(user, "use miles"), "");
}
