// Two connections to one per-user database, and one connection shared by two threads.
#include "i_sqlite.h"
#include "i_message.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

class ConcurrencyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        old = setMessageHook([this](TmessageKind, const QString& text) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread()) << "message off the main thread";
            messages << text;
            return false;
        });
        file = dir.filePath(QStringLiteral("user.db"));
        TliteDB db;
        ASSERT_TRUE(db.open(file, TliteOpen::normal));
        TliteIni ini(&db, QStringLiteral("ini"));
        for (int i = 0; i < 50; ++i)
            ini.writeIni(QStringLiteral("seed %1").arg(i), QString::number(i));
    }
    void TearDown() override { setMessageHook(old); }

    QTemporaryDir dir;
    QString file;
    QStringList messages;
    TmessageHook old;
};

}   // namespace

TEST_F(ConcurrencyTest, AWriterWhileAnotherConnectionReadsLosesNothing)
{
    std::atomic<bool> readerStarted{false};
    std::thread reader([&] {
        // The other program walks the settings slowly, holding its read open.
        TliteDB db;
        ASSERT_TRUE(db.open(file, TliteOpen::normal));
        TliteRead lr(&db, QStringLiteral("ini"));
        ASSERT_TRUE(lr.StartRead());
        int n = 0;
        while (lr.nextRow()) {
            if (n++ == 0)
                readerStarted = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(lr.validRead);
    });
    while (!readerStarted)
        std::this_thread::yield();

    TliteDB db;
    ASSERT_TRUE(db.open(file, TliteOpen::normal));
    TliteIni ini(&db, QStringLiteral("ini"));
    for (int i = 0; i < 20; ++i)
        ini.writeIni(QStringLiteral("written %1").arg(i), QStringLiteral("value %1").arg(i));
    reader.join();

    TliteDB check;
    ASSERT_TRUE(check.open(file, TliteOpen::normal));
    TliteIni fresh(&check, QStringLiteral("ini"));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(fresh.readIni(QStringLiteral("written %1").arg(i), QString()), QStringLiteral("value %1").arg(i));
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(ConcurrencyTest, OneStoreSharedWithAWorkerThread)
{
    TliteDB db;
    ASSERT_TRUE(db.open(file, TliteOpen::normal));
    TliteIni ini(&db, QStringLiteral("ini"));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread worker([&] {
        while (!stop) {
            QString v = ini.readIni(QStringLiteral("cloud url"), QStringLiteral("none"));
            if (v != QLatin1String("none") && !v.startsWith(QLatin1String("http://host/")))
                ++bad;
            ini.readIniD(QStringLiteral("cloud time"), 0);
        }
    });
    for (int i = 0; i < 100; ++i) {
        ini.writeIni(QStringLiteral("cloud url"), QStringLiteral("http://host/%1.jpg").arg(i));
        ini.writeIniD(QStringLiteral("cloud time"), i);
    }
    stop = true;
    worker.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(ini.readIni(QStringLiteral("cloud url"), QString()), QStringLiteral("http://host/99.jpg"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(ConcurrencyTest, AFailureOnAWorkerIsShownOnTheMainThread)
{
    TliteDB db;
    ASSERT_TRUE(db.open(file, TliteOpen::normal));
    std::thread worker([&] { db.ExecSQL(QStringLiteral("INSERT INTO nowhere VALUES (1)")); });
    worker.join();
    EXPECT_TRUE(messages.isEmpty());   // queued, not shown from the worker
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QLatin1String("Error raised: no such table: nowhere\n")));
}

namespace {

// Another program's write lock on the file, past this connection's wait: each wait for it gives
// up at once, and with letGo the other commits at the first of them.
struct OtherProgramsLock {
    TliteDB* other;
    bool letGo;
    int waits = 0;
    static int handler(void* self, int)
    {
        auto* l = static_cast<OtherProgramsLock*>(self);
        if (++l->waits == 1 && l->letGo)
            l->other->RawExecSQL(QStringLiteral("COMMIT"));
        return 0;
    }
};

}   // namespace

// A setting written while another program holds the lock is stored in its one row, or refused
// and said; a read the lock held up is never taken for a key that is not there.
TEST_F(ConcurrencyTest, ASettingUnderAnotherProgramsLockIsStoredOnceOrRefusedAloud)
{
    const QString key = QStringLiteral("seed 7");
    const QByteArray picture("picture");
    struct Case {
        const char* name;
        bool letGo;
        std::function<QString(TliteIni&)> act;
        QString answer, stored;
        int said;
    };
    const auto written = [](bool ok) { return ok ? QStringLiteral("stored") : QStringLiteral("refused"); };
    const std::vector<Case> cases = {
        {"writeIni, the lock let go meanwhile", true,
         [&](TliteIni& ini) { return written(ini.writeIni(key, QStringLiteral("no"))); }, "stored", "no", 0},
        {"writeIni, the lock kept", false,
         [&](TliteIni& ini) { return written(ini.writeIni(key, QStringLiteral("no"))); }, "refused", "7", 1},
        {"writeIniBlob, the lock let go meanwhile", true,
         [&](TliteIni& ini) { return written(ini.writeIniBlob(key, &picture)); }, "stored", "7", 0},
        {"readOrInitIni, its read held up", true,
         [&](TliteIni& ini) { return ini.readOrInitIni(key, QStringLiteral("default")); }, "default", "7", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        TliteDB mine, other;
        ASSERT_TRUE(mine.open(file, TliteOpen::normal));
        ASSERT_TRUE(other.open(file, TliteOpen::normal));
        TliteIni ini(&mine, QStringLiteral("ini"));
        ini.deleteKey(key);
        ini.writeIni(key, QStringLiteral("7"));
        other.RawExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
        OtherProgramsLock lock{&other, c.letGo};
        mine.setBusyWait(0, 1);
        sqlBase->SQLite3_BusyHandler(mine.db(), &OtherProgramsLock::handler, &lock);
        EXPECT_EQ(c.act(ini), c.answer);
        EXPECT_GE(lock.waits, 1) << "the lock was not met";
        if (!c.letGo)
            other.RawExecSQL(QStringLiteral("ROLLBACK"));
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.size(), c.said) << messages.join("\n").toStdString();
        EXPECT_EQ(mine.GetRowCount(QStringLiteral("ini"), QStringLiteral("`key` = ") + TsqlBase::q(key)), 1);
        EXPECT_EQ(ini.readIni(key, QString()), c.stored);
    }
}

// A look at the settings' table that another program's lock held up is no missing table: the
// table is neither dropped nor made again, whichever of the waits the other program lets go at.
TEST_F(ConcurrencyTest, ASettingsTableTheLockHidesIsNeitherDroppedNorMade)
{
    struct LetGoAt {
        TliteDB* other;
        int at, waits = 0;
        static int handler(void* self, int)
        {
            auto* l = static_cast<LetGoAt*>(self);
            if (++l->waits != l->at)
                return 0;
            l->other->RawExecSQL(QStringLiteral("COMMIT"));
            return 1;   // tried again, now free
        }
    };
    for (int at = 1; at <= 6; ++at) {
        SCOPED_TRACE(at);
        TliteDB mine, other;
        ASSERT_TRUE(mine.open(file, TliteOpen::normal));
        ASSERT_TRUE(other.open(file, TliteOpen::normal));
        TliteIni(&mine, QStringLiteral("ini")).writeIni(QStringLiteral("seed"), QStringLiteral("7"));
        other.RawExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
        LetGoAt lock{&other, at};
        mine.setBusyWait(0, 1);
        sqlBase->SQLite3_BusyHandler(mine.db(), &LetGoAt::handler, &lock);
        QCoreApplication::processEvents();
        messages.clear();
        TliteIni ini(&mine, QStringLiteral("ini"));
        other.RawExecSQL(QStringLiteral("ROLLBACK"));
        sqlBase->SQLite3_BusyHandler(mine.db(), nullptr, nullptr);
        EXPECT_EQ(ini.readIni(QStringLiteral("seed"), QString()), QStringLiteral("7"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    }
}

// A write under another program's lock kept past the wait: the lock is waited for once, not again
// by each statement of the write, and the refusal is said in plain words.
TEST_F(ConcurrencyTest, AWriteUnderAnotherProgramsLockWaitsOnceAndIsRefusedInPlainWords)
{
    const QString key = QStringLiteral("seed 7");
    const std::vector<std::pair<const char*, std::function<bool(TliteIni&)>>> writes = {
        {"writeIni", [&](TliteIni& ini) { return ini.writeIni(key, QStringLiteral("no")); }},
        {"ExecSQL", [&](TliteIni& ini) {
             return ini.db->ExecSQL(QStringLiteral("UPDATE `ini` SET `value` = 'no' WHERE `key` = ") + TsqlBase::q(key));
         }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        messages.clear();
        TliteDB mine, other;
        ASSERT_TRUE(mine.open(file, TliteOpen::normal));
        ASSERT_TRUE(other.open(file, TliteOpen::normal));
        TliteIni ini(&mine, QStringLiteral("ini"));
        other.RawExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
        OtherProgramsLock lock{&other, false};
        mine.setBusyWait(0, 1);
        sqlBase->SQLite3_BusyHandler(mine.db(), &OtherProgramsLock::handler, &lock);
        EXPECT_FALSE(write(ini));
        EXPECT_EQ(lock.waits, 1);
        other.RawExecSQL(QStringLiteral("ROLLBACK"));
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.join("\n").toStdString(),
                  ("Changes could not be saved to \"" + file + "\": another program is using it; try again.").toStdString());
        EXPECT_EQ(ini.readIni(key, QString()), QStringLiteral("7"));
    }
}

// A user's file another program holds past the wait as it is opened is that file, kept as it is.
// Each write while it is held is refused aloud; the first write after the lock has gone opens it,
// and goes on, or is refused as the connection's owner asks (who then takes up the file itself).
TEST_F(ConcurrencyTest, AFileHeldAtItsOpenIsOpenedAtTheFirstWriteAfterTheLock)
{
    const QString key = QStringLiteral("seed 7");
    for (const bool ownerRefuses : {false, true}) {
        SCOPED_TRACE(ownerRefuses ? "the owner takes the file up itself" : "no owner's word");
        messages.clear();
        TliteDB other;
        ASSERT_TRUE(other.open(file, TliteOpen::normal));
        TliteIni(&other, QStringLiteral("ini")).writeIni(key, QStringLiteral("7"));
        other.RawExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
        TliteDB mine;
        mine.setBusyWait(0, 1);
        int freed = 0;
        if (ownerRefuses)
            mine.onFreed = [&freed](TliteDB*) { return ++freed, false; };
        const TliteCheckResult checked = openChecked(mine, file, {{QStringLiteral("ini"), {QStringLiteral("key")}}});
        EXPECT_FALSE(checked.opened);
        EXPECT_TRUE(checked.held);
        EXPECT_FALSE(checked.replaced);
        EXPECT_EQ(checked.message.toStdString(), heldFileMessage(file).toStdString());
        EXPECT_EQ(mine.database(), file);
        TliteIni ini(&mine, QStringLiteral("ini"));
        EXPECT_EQ(ini.readIni(key, QStringLiteral("default")), QStringLiteral("default"));

        EXPECT_FALSE(ini.writeIni(key, QStringLiteral("held")));
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.join("\n").toStdString(),
                  ("Changes could not be saved to \"" + file + "\": another program is using it; try again.").toStdString());

        other.RawExecSQL(QStringLiteral("ROLLBACK"));
        messages.clear();
        EXPECT_EQ(ini.writeIni(key, QStringLiteral("free")), !ownerRefuses);
        EXPECT_EQ(freed, ownerRefuses ? 1 : 0);
        EXPECT_EQ(mine.held(), ownerRefuses);
        QCoreApplication::processEvents();
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
        TliteDB check;
        ASSERT_TRUE(check.open(file, TliteOpen::readOnly));
        EXPECT_EQ(check.getColumnValue(QStringLiteral("ini"), QStringLiteral("value"), "`key` = " + TsqlBase::q(key)),
                  ownerRefuses ? QStringLiteral("7") : QStringLiteral("free"));
        EXPECT_EQ(check.GetRowCount(QStringLiteral("ini"), QString()), 50);
    }
}

namespace {

// What a connection's waits for another program's lock would add up to, each given up at once:
// every statement that meets the lock counts the busy timeout its connection had then. With
// letGo, the other program lets go at that wait, which then tries again and gets the file.
class WaitLedger {
public:
    WaitLedger()
    {
        self() = this;
        original = sqlBase->SQLite3_BusyTimeout;
        sqlBase->SQLite3_BusyTimeout = &busyTimeout;
    }
    ~WaitLedger()
    {
        sqlBase->SQLite3_BusyTimeout = original;
        self() = nullptr;
    }
    WaitLedger(const WaitLedger&) = delete;
    WaitLedger& operator=(const WaitLedger&) = delete;
    int waits = 0, waitedMs = 0;
    std::function<bool()> letGo;

private:
    static int busyTimeout(sqlite3* db, int ms)
    {
        return sqlBase->SQLite3_BusyHandler(db, ms > 0 ? &waited : nullptr, reinterpret_cast<void*>(intptr_t(ms)));
    }
    static int waited(void* ms, int count)
    {
        WaitLedger* l = self();
        if (count == 0) {
            ++l->waits;
            l->waitedMs += int(reinterpret_cast<intptr_t>(ms));
        }
        return l->letGo && l->letGo() ? 1 : 0;
    }
    static WaitLedger*& self()
    {
        static WaitLedger* s = nullptr;
        return s;
    }
    int (*original)(sqlite3*, int) = nullptr;
};

}   // namespace

// What one action does under another program's lock kept past the wait (the start: an open, its
// check and reads; a change: a write; the end: reads, then a write) waits for it once in all,
// not once for each statement, and each write refused is said.
TEST_F(ConcurrencyTest, AnActionUnderAnotherProgramsLockWaitsForItOnceInAll)
{
    const QString key = QStringLiteral("seed 7");
    struct Case {
        const char* what;
        bool heldAtOpen;
        std::function<void(TliteDB&)> act;
    };
    const auto reads = [&](TliteDB& db) {
        TliteIni ini(&db, QStringLiteral("ini"));
        for (int i = 0; i < 10; ++i)
            ini.readIni(QStringLiteral("seed %1").arg(i), QString());
        db.tableExists(QStringLiteral("ini"));
        db.GetRowCount(QStringLiteral("ini"), QString());
    };
    const auto write = [&](TliteDB& db) {
        EXPECT_FALSE(TliteIni(&db, QStringLiteral("ini")).writeIni(key, QStringLiteral("no")));
    };
    const Case cases[] = {
        {"the start", true, [&](TliteDB& db) {
             const TliteCheckResult checked = openChecked(db, file, {{QStringLiteral("ini"), {QStringLiteral("key")}}});
             EXPECT_TRUE(checked.held);
             reads(db);
         }},
        {"the start, held after the open", false, [&](TliteDB& db) {
             checkDatabase(db, {{QStringLiteral("ini"), {QStringLiteral("key")}}});
             reads(db);
         }},
        {"a change", false, write},
        {"the end", false, [&](TliteDB& db) {
             reads(db);
             write(db);
             write(db);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        WaitLedger ledger;
        TliteDB other, mine;
        ASSERT_TRUE(other.open(file, TliteOpen::normal));
        if (!c.heldAtOpen)
            ASSERT_TRUE(mine.open(file, TliteOpen::normal));
        other.RawExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
        c.act(mine);
        other.RawExecSQL(QStringLiteral("ROLLBACK"));
        EXPECT_GE(ledger.waits, 1) << "the lock was not met";
        EXPECT_EQ(ledger.waitedMs, TliteDB::defaultBusyTimeout);
        EXPECT_LE(ledger.waitedMs, 2000);
        QCoreApplication::processEvents();
        for (const QString& m : messages)
            EXPECT_EQ(m.toStdString(),
                      ("Changes could not be saved to \"" + file + "\": another program is using it; try again.").toStdString());
    }
}

// A write the other program lets go of in its wait is stored, with the storage layer's own wait,
// and so is one once the waits have come back after a lock kept past one.
TEST_F(ConcurrencyTest, AWriteTheOtherProgramLetsGoOfInTimeIsStored)
{
    const QString key = QStringLiteral("seed 7");
    WaitLedger ledger;
    TliteDB other, mine;
    ASSERT_TRUE(other.open(file, TliteOpen::normal));
    ASSERT_TRUE(mine.open(file, TliteOpen::normal));
    TliteIni ini(&mine, QStringLiteral("ini"));
    EXPECT_EQ(ini.readIni(key, QString()), QStringLiteral("7"));
    bool holding = false;
    ledger.letGo = [&] {
        if (holding)
            other.RawExecSQL(QStringLiteral("COMMIT"));
        holding = false;
        return true;
    };
    const auto hold = [&] {
        other.RawExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
        holding = true;
    };
    hold();
    EXPECT_TRUE(ini.writeIni(key, QStringLiteral("first")));
    EXPECT_EQ(ledger.waits, 1);

    // kept past the wait: no statement waits for it again for a while
    const auto keep = std::exchange(ledger.letGo, nullptr);
    hold();
    EXPECT_FALSE(ini.writeIni(key, QStringLiteral("refused")));
    EXPECT_EQ(ini.readIni(key, QStringLiteral("unread")), QStringLiteral("unread"));
    EXPECT_EQ(ledger.waits, 2);
    other.RawExecSQL(QStringLiteral("COMMIT"));
    ledger.letGo = keep;
    QThread::msleep(TliteDB::waitAgainAfter + 100);
    hold();
    EXPECT_TRUE(ini.writeIni(key, QStringLiteral("second")));
    EXPECT_EQ(ledger.waits, 3);
    EXPECT_EQ(ini.readIni(key, QString()), QStringLiteral("second"));
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.size(), 1) << messages.join("\n").toStdString();
}
