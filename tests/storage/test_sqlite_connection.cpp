// The database connection: opening, statements, row values, transactions, the catalogue and
// the error report.
#include "i_sqlite.h"
#include "test_storage.h"
#include "immutable.h"
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

class ConnectionTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        ASSERT_TRUE(db.open(path("test.db"), TliteOpen::normal));
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    TliteDB db;
};

}   // namespace

// A fresh file opened normally is created on disk and comes up valid and empty: no tables, no
// update time yet, 8-bit text, and no message shown.
TEST_F(ConnectionTest, OpeningAMissingFileCreatesAnEmptyDatabase)
{
    EXPECT_TRUE(db.valid());
    EXPECT_FALSE(db.FailedToOpen());
    EXPECT_TRUE(db.tables().isEmpty());
    EXPECT_EQ(db.lastUpdate, 0);
    EXPECT_TRUE(db.is8bit());
    EXPECT_EQ(db.database(), path("test.db"));
    EXPECT_TRUE(QFile::exists(path("test.db")));
    EXPECT_TRUE(messages.isEmpty());
}

// Neither shipped nor read-only opening ever creates a missing file. A file of 4096 'x' bytes
// lacks the SQLite header, so even a normal open refuses it without rewriting it. A failed open is
// silent; the message list stays empty.
TEST_F(ConnectionTest, ShippedDataAreNeverCreatedAndNonDatabasesAreRefused)
{
    TliteDB shipped;
    EXPECT_FALSE(shipped.open(path("missing.db"), TliteOpen::shipped));
    EXPECT_TRUE(shipped.FailedToOpen());
    EXPECT_FALSE(QFile::exists(path("missing.db")));
    EXPECT_FALSE(shipped.open(path("missing.db"), TliteOpen::readOnly));

    QFile junk(path("junk.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    TliteDB other;
    EXPECT_FALSE(other.open(path("junk.db"), TliteOpen::normal));
    EXPECT_TRUE(other.FailedToOpen());
    EXPECT_EQ(QFileInfo(path("junk.db")).size(), 4096);   // left as it was
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ConnectionTest, Utf16DatabaseIsNotEightBit)
{
    TliteDB wide;
    ASSERT_TRUE(wide.open(path("wide.db"), TliteOpen::normal));
    wide.RawExecSQL(QStringLiteral("PRAGMA encoding = 'UTF-16le'"));
    wide.ExecSQL(QStringLiteral("CREATE TABLE t (a TEXT)"));
    wide.close();
    ASSERT_TRUE(wide.open(path("wide.db"), TliteOpen::normal));
    EXPECT_FALSE(wide.is8bit());
    // Non-ASCII text must survive the round trip through a UTF-16 database unchanged.
    EXPECT_TRUE(wide.ExecSQL(QStringLiteral("INSERT INTO t VALUES ('ünï ☀')")));
    EXPECT_EQ(wide.getstr(QStringLiteral("SELECT a FROM t")), QStringLiteral("ünï ☀"));
}

TEST_F(ConnectionTest, ErrorReportNamesSqliteMessageAndStatement)
{
    // A report reads "Error raised: ", then SQLite's own message, then a newline and the statement
    // that failed.
    EXPECT_FALSE(db.ExecSQL(QStringLiteral("SELEKT nonsense")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Error raised: near \"SELEKT\": syntax error\nSELEKT nonsense"));

    // A statement that returns rows is no command.
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE t (a)")));
    messages.clear();
    // ExecSQL fails on this statement because it yields a row. The report keeps the same shape,
    // ending in the statement.
    EXPECT_FALSE(db.ExecSQL(QStringLiteral("SELECT 1")));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QLatin1String("Error raised: ")));
    EXPECT_TRUE(messages[0].endsWith(QLatin1String("\nSELECT 1")));

    // With onError set, the failure is handed over instead of shown.
    messages.clear();
    int calls = 0;
    // While onError is set, the failure goes to the handler with the connection as sender, and
    // errorStr holds the statement. Nothing is shown as a message.
    db.onError = [&](TliteDB* sender) {
        EXPECT_EQ(sender, &db);
        ++calls;
    };
    EXPECT_FALSE(db.ExecSQL(QStringLiteral("INSERT INTO nowhere VALUES (1)")));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(db.errorStr, QStringLiteral("INSERT INTO nowhere VALUES (1)"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ConnectionTest, BlobsAreBoundInOrderAndEmptyOnesStoreNull)
{
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE t (a BLOB, b BLOB, c BLOB)")));
    QByteArray bytes("\x00\x01\xFFzz", 5);
    QByteArray empty;
    // The three blobs bind to the ? marks left to right. Both an empty QByteArray and a null
    // pointer store SQL NULL, which is why b and c are null while a gets the five bytes back
    // intact.
    EXPECT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"), memArray{&bytes, &empty, nullptr}));
    EXPECT_TRUE(db.isColumnNull(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("1")));
    EXPECT_TRUE(db.isColumnNull(QStringLiteral("t"), QStringLiteral("c"), QStringLiteral("1")));
    QByteArray back;
    EXPECT_TRUE(db.getColumnBlob(QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("1"), back));
    EXPECT_EQ(back, bytes);
    EXPECT_TRUE(messages.isEmpty());

    // A blob without a parameter for it is reported; the statement still runs.
    EXPECT_TRUE(db.ExecSQL(QStringLiteral("DELETE FROM t"), memArray{&bytes}));
    EXPECT_FALSE(messages.isEmpty());
    EXPECT_EQ(db.GetRowCount(QStringLiteral("t"), QString()), 0);
}

TEST_F(ConnectionTest, TransactionsAreOneLevel)
{
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE t (a)")));
    // Only one transaction level exists. A plain ExecSQL inside it joins that transaction, and a
    // second beginUpdate is refused and reported with an empty SQLite message plus the last query.
    // The refusal leaves the open transaction untouched.
    ASSERT_TRUE(db.beginUpdate());
    EXPECT_EQ(db.state(), 1);
    EXPECT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO t VALUES (1)")));   // joins, commits nothing
    EXPECT_TRUE(db.inTransaction());
    EXPECT_FALSE(db.beginUpdate());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Error raised: \nLast query: INSERT INTO t VALUES (1)"));
    EXPECT_TRUE(db.inTransaction());
    // endUpdate commits, returns the state to 0 and sets lastUpdate above zero. The second
    // connection below proves the row really reached the file.
    db.endUpdate();
    EXPECT_EQ(db.state(), 0);
    EXPECT_GT(db.lastUpdate, 0);

    // Committed: another connection sees the row.
    TliteDB other;
    ASSERT_TRUE(other.open(path("test.db"), TliteOpen::normal));
    EXPECT_EQ(other.GetRowCount(QStringLiteral("t"), QString()), 1);
}

// A commit that fails gives false (reported, rolled back). Another connection's lock: a
// connection waits as long as it was set to (the storage layer's own unless set), and a delete
// the lock holds up gives false.
TEST_F(ConnectionTest, WritesThatFailSaySoAndTheWaitForALockIsTheOneSet)
{
    // a reference checked only at the commit
    db.RawExecSQL(QStringLiteral("PRAGMA foreign_keys = ON"));
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE p (id INTEGER PRIMARY KEY)")));
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE c (pid REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED)")));
    ASSERT_TRUE(db.beginUpdate());
    // The deferred foreign key lets this insert of a missing parent through at the time. It is
    // only checked at COMMIT, so the failure surfaces in endUpdate.
    EXPECT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO c VALUES (7)")));
    EXPECT_FALSE(db.endUpdate());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("COMMIT"))) << messages[0].toStdString();
    // After the failed commit the transaction is rolled back and closed, and a fresh begin and end
    // pair still succeeds. The connection stays usable.
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.GetRowCount(QStringLiteral("c"), QString()), 0);
    ASSERT_TRUE(db.beginUpdate());
    EXPECT_TRUE(db.endUpdate());

    EXPECT_EQ(db.busyTimeout(), TliteDB::defaultBusyTimeout);
    EXPECT_EQ(db.busyTries(), TliteDB::defaultBusyTries);
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE t (a)")));
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO t VALUES (1), (2)")));
    // 50 ms and one try keep the wait for the lock below short. The getters report exactly what
    // was set, in place of the defaults checked just before.
    db.setBusyWait(50, 1);
    EXPECT_EQ(db.busyTimeout(), 50);
    EXPECT_EQ(db.busyTries(), 1);
    TliteDB other;
    ASSERT_TRUE(other.open(path("test.db"), TliteOpen::normal));
    TliteRead lr(&db, QStringLiteral("t"));
    ASSERT_TRUE(other.beginUpdate());
    // other's open transaction blocks the delete. Delete returns false, and its report is the
    // second message; the first came from the failed commit above.
    EXPECT_FALSE(lr.Delete(QStringLiteral("a = 1")));
    EXPECT_EQ(messages.size(), 2);
    other.endUpdate();
    EXPECT_TRUE(lr.Delete(QStringLiteral("a = 1")));
    // A condition that matches no row is still a successful delete. The row count of 1 is the two
    // rows inserted minus the one deleted.
    EXPECT_TRUE(lr.Delete(QStringLiteral("a = 9"))) << "none matching is no failure";
    EXPECT_EQ(db.GetRowCount(QStringLiteral("t"), QString()), 1);
    EXPECT_EQ(messages.size(), 2);
}

// A disk that fails to write the user's file (here: files may not grow past their size, so the
// commit's pages cannot be written): each write refused is said in plain words, as a full disk
// is, and nothing of it is stored.
TEST_F(ConnectionTest, AWriteTheDiskFailsIsRefusedInPlainWords)
{
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE t (a)")));
    // The 100000-byte blob gives the file enough pages that the limit set below, equal to its
    // current size, leaves no room for a commit to grow it.
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO t VALUES (zeroblob(100000))")));
    TliteIni ini(&db, QStringLiteral("ini"));
    ASSERT_TRUE(ini.writeIni(QStringLiteral("k"), QStringLiteral("v")));
    const QByteArray big(65536, 'x');
    const std::vector<std::pair<const char*, std::function<bool()>>> writes = {
        {"ExecSQL", [&] { return db.ExecSQL(QStringLiteral("INSERT INTO t VALUES (zeroblob(65536))")); }},
        {"writeIniBlob", [&] { return ini.writeIniBlob(QStringLiteral("k"), &big); }},
        {"a transaction of the caller's", [&] {
             db.beginUpdate();
             db.ExecSQL(QStringLiteral("INSERT INTO t VALUES (zeroblob(65536))"));
             return db.endUpdate();
         }},
    };
    const QString said = QStringLiteral("Changes could not be saved to \"") + path("test.db")
        + QStringLiteral("\": the disk failed to write it.");
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        messages.clear();
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit limit = old;
        // The size limit is the file's size right now, so any write that extends the file fails.
        // If the file is 110000 bytes, for example, a write reaching byte 110001 is refused.
        limit.rlim_cur = rlim_t(QFileInfo(path("test.db")).size());
        // Going past RLIMIT_FSIZE sends SIGXFSZ, which by default kills the process. The signal is
        // ignored instead, so the write simply fails with an error.
        const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        // The limit and the signal are put back straight after the write, before any expectation
        // runs. gtest's own output and later tests therefore write freely.
        const bool stored = write();
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldSignal);
        EXPECT_FALSE(stored);
        // Each kind of write, including a caller's own transaction, yields exactly one plain-words
        // message. The blob row count and the "k" setting stay as they were.
        EXPECT_EQ(messages.join(QLatin1Char('\n')).toStdString(), said.toStdString());
        EXPECT_EQ(db.GetRowCount(QStringLiteral("t"), QString()), 1);
        EXPECT_EQ(ini.readIni(QStringLiteral("k"), QString()), QStringLiteral("v"));
    }
}

// Another connection's open read holds up the commit: every write that ends a transaction of
// its own answers false and leaves nothing, and its one report comes once the transaction is
// rolled back and over (a message runs the event loop, where other writes may come).
TEST_F(ConnectionTest, ACommitHeldUpByAnotherReadAnswersFalseAndIsSaidAfterItsRollback)
{
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE t (a)")));
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO t VALUES (1), (2)")));
    TliteIni ini(&db, QStringLiteral("ini"));
    ASSERT_TRUE(ini.writeIni(QStringLiteral("k"), QStringLiteral("v")));
    TliteRead lr(&db, QStringLiteral("t"));
    // held() shows what the connection currently sees. The "open: " prefix appears only while a
    // transaction is still open, so a report shown before the rollback would differ from before.
    const auto held = [this] {
        return (db.inTransaction() ? QStringLiteral("open: ") : QString())
            + db.getstr(QStringLiteral("SELECT group_concat(a) FROM t")) + QLatin1Char('|')
            + db.getstr(QStringLiteral("SELECT group_concat(`key` || '=' || `value`) FROM ini"));
    };
    const QString before = held();
    const std::vector<std::pair<const char*, std::function<bool()>>> writes = {
        {"Delete", [&] { return lr.Delete(QStringLiteral("a = 1")); }},
        {"deleteAll", [&] { return lr.deleteAll(); }},
        {"ExecSQL", [&] { return db.ExecSQL(QStringLiteral("INSERT INTO t VALUES (3)")); }},
        {"setColumnValue", [&] { return db.setColumnValue(QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("a = 2"), QStringLiteral("9")); }},
        {"RenameKey", [&] { return ini.RenameKey(QStringLiteral("k"), QStringLiteral("k2")); }},
        {"clear", [&] { return ini.clear(); }},
        {"writeIni", [&] { return ini.writeIni(QStringLiteral("k"), QStringLiteral("w")); }},
        {"deleteKey", [&] { return ini.deleteKey(QStringLiteral("k")); }},
    };
    TliteDB other;
    ASSERT_TRUE(other.open(path("test.db"), TliteOpen::normal));
    // Stepping once and not finishing leaves other's read open. As long as it lasts, db's commits
    // cannot complete.
    sqlite3_stmt* reading = other.start(QStringLiteral("SELECT * FROM t"));
    ASSERT_TRUE(other.getnext(reading));   // its read lock lasts until it is finished
    // 20 ms and one try keep each of the eight refused writes quick.
    db.setBusyWait(20, 1);
    QStringList shown;   // what the connection held as each report was shown
    // The hook snapshots held() at the moment each report is shown. Every snapshot equal to before
    // proves the rollback finished before the message, which may run the event loop.
    const TmessageHook old = setMessageHook([&](TmessageKind, const QString&) {
        shown << held();
        return false;
    });
    for (const auto& [name, write] : writes) {
        shown.clear();
        EXPECT_FALSE(write()) << name;
        EXPECT_EQ(shown.join(QStringLiteral("; ")).toStdString(), before.toStdString()) << name;
        EXPECT_EQ(held().toStdString(), before.toStdString()) << name;
    }
    setMessageHook(old);
    // Once the reading statement is finished the lock is gone, and the same kinds of writes
    // succeed. That leaves row 2 and the renamed key.
    other.finish(reading);
    EXPECT_TRUE(lr.Delete(QStringLiteral("a = 1")));
    EXPECT_TRUE(ini.RenameKey(QStringLiteral("k"), QStringLiteral("k2")));
    EXPECT_EQ(held().toStdString(), "2|k2=v");
}

// tableExists matches the exact name apart from letter case. _ and % are taken literally, not as
// wildcards, and a quote inside a name is handled.
TEST_F(ConnectionTest, TableLookupMatchesNamesExactly)
{
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE axb (a)")));
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE \"it's\" (a)")));
    EXPECT_TRUE(db.tableExists(QStringLiteral("axb")));
    EXPECT_TRUE(db.tableExists(QStringLiteral("AXB")));    // SQLite's names ignore letter case
    EXPECT_FALSE(db.tableExists(QStringLiteral("a_b")));   // no wildcards
    EXPECT_FALSE(db.tableExists(QStringLiteral("a%")));
    EXPECT_TRUE(db.tableExists(QStringLiteral("it's")));
    EXPECT_FALSE(db.tableExists(QStringLiteral("its")));
    EXPECT_TRUE(db.tables().contains(QStringLiteral("it's")));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ConnectionTest, RowValues)
{
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE t (n INTEGER, d DOUBLE, s TEXT, b BLOB, x POLYXYBLOB)")));
    // 4294967297 is 2^32 + 1, so a 32-bit read of it gives 1.
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO t VALUES (4294967297, 2.5, '', NULL, x'1000000000000000')")));
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO t VALUES (0, NULL, 'x', x'00', NULL)")));
    sqlite3_stmt* st = db.start(QStringLiteral("SELECT * FROM t ORDER BY ROWID"));
    ASSERT_NE(st, nullptr);
    ASSERT_TRUE(db.getnext(st));
    EXPECT_EQ(db.getint(st, 0), 1);   // low 32 bits
    EXPECT_EQ(db.getdouble(st, 1), 2.5);
    // getvalid is false for empty text and for NULL. The second row shows it is true for the
    // integer 0 and for a one-byte blob.
    EXPECT_FALSE(db.getvalid(st, 2));   // empty text
    EXPECT_FALSE(db.getvalid(st, 3));   // NULL
    EXPECT_EQ(db.ColumnType(st, 4), 67);
    TpolyXyValues xy{{{1, 1}}};
    // The eight-byte value yields no parts. getXY returns false and also empties xy, which started
    // with one point.
    EXPECT_FALSE(db.getXY(st, 4, xy));   // 8 bytes: no parts
    EXPECT_TRUE(xy.empty());
    // The number is formatted with liteDetail::decimalSeparator, not a fixed dot.
    EXPECT_EQ(db.getAsStr(st, 6, 1), QStringLiteral("2") + liteDetail::decimalSeparator() + QStringLiteral("5"));
    ASSERT_TRUE(db.getnext(st));
    EXPECT_TRUE(db.getvalid(st, 0));   // 0 is present
    EXPECT_TRUE(db.getvalid(st, 3));
    EXPECT_EQ(db.getAsStr(st, 15, 3), QStringLiteral("xxxx"));
    EXPECT_EQ(db.ColumnName(st, 2), QStringLiteral("s"));
    // Stepping past the last row returns false and records sqlDONE in lastGetNext.
    EXPECT_FALSE(db.getnext(st));
    EXPECT_EQ(db.lastGetNext, sqlDONE);
    db.finish(st);
    // finish takes the pointer by reference and nulls it. The next getnext therefore sees null and
    // records sqlMISUSE instead of stepping a freed statement.
    EXPECT_EQ(st, nullptr);
    EXPECT_FALSE(db.getnext(st));
    EXPECT_EQ(db.lastGetNext, sqlMISUSE);
}

TEST_F(ConnectionTest, ClosingFinishesOpenStatements)
{
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE t (a)")));
    sqlite3_stmt* st = db.start(QStringLiteral("SELECT * FROM t"));
    ASSERT_NE(st, nullptr);
    // Closing finishes statements still open. st is then a stale pointer: getnext gives false and
    // finish does nothing, with no message and no crash.
    db.close();
    EXPECT_FALSE(db.valid());
    EXPECT_FALSE(db.getnext(st));   // no call into the freed statement
    db.finish(st);
    EXPECT_TRUE(messages.isEmpty());
    // Reopening finds the table, so closing with an open statement lost nothing already written.
    ASSERT_TRUE(db.open(path("test.db"), TliteOpen::normal));
    EXPECT_TRUE(db.tables().contains(QStringLiteral("t")));
}

TEST_F(ConnectionTest, ReadOnlyFilesReadButRefuseWrites)
{
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE t (a)")));
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO t VALUES ('kept')")));
    db.close();
    TliteDB ro;
    // A connection opened read-only still reads. A write on it fails without any message, though
    // errorStr keeps the refused statement.
    ASSERT_TRUE(ro.open(path("test.db"), TliteOpen::readOnly));
    EXPECT_EQ(ro.getS(QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("1")), QStringLiteral("kept"));
    EXPECT_FALSE(ro.ExecSQL(QStringLiteral("INSERT INTO t VALUES ('lost')")));
    EXPECT_TRUE(messages.isEmpty());   // shipped data: a refused write is skipped silently
    EXPECT_EQ(ro.errorStr, QStringLiteral("INSERT INTO t VALUES ('lost')"));

    // The per-user database says it (in plain words: SettingsTest).
    TliteDB user;
    ASSERT_TRUE(user.open(path("test.db"), TliteOpen::normal));
    // query_only makes this normal connection refuse writes too. Unlike the read-only one, it
    // reports the refusal as a message mentioning read-only.
    user.RawExecSQL(QStringLiteral("PRAGMA query_only = 1"));
    EXPECT_FALSE(user.ExecSQL(QStringLiteral("INSERT INTO t VALUES ('lost')")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String("read-only")));
    EXPECT_EQ(ro.getS(QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("1")), QStringLiteral("kept"));

    // A connection whose file failed to open stays quiet; one never opened says so.
    TliteDB failed;
    // After a failed open, start returns null silently. A connection that was never opened at all
    // returns null and adds a message.
    EXPECT_FALSE(failed.open(path("missing.db"), TliteOpen::shipped));
    EXPECT_EQ(failed.start(QStringLiteral("SELECT 1")), nullptr);
    EXPECT_EQ(messages.size(), 1);
    TliteDB never;
    EXPECT_EQ(never.start(QStringLiteral("SELECT 1")), nullptr);
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(ConnectionTest, SaveAsCopiesTheFileAndReopensConnectionsToIt)
{
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE t (a)")));
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO t VALUES (1)")));
    // Saving to the connection's own file only vacuums it and still returns true.
    EXPECT_TRUE(db.saveAs(path("test.db")));   // its own file: only vacuumed

    TliteDB target;
    ASSERT_TRUE(target.open(path("copy.db"), TliteOpen::normal));
    // target is already open on copy.db. After the copy it is valid again and sees the row, and
    // the file reports as in use.
    EXPECT_TRUE(db.saveAs(path("copy.db")));
    EXPECT_TRUE(target.valid());   // reopened on the new file
    EXPECT_EQ(target.GetRowCount(QStringLiteral("t"), QString()), 1);
    EXPECT_TRUE(sqlBase->inUse(path("copy.db")));
    // isSQLite recognises the copy, and reports false for a file that does not exist.
    EXPECT_TRUE(TsqlBase::isSQLite(path("copy.db")));
    EXPECT_FALSE(TsqlBase::isSQLite(path("none.db")));
}

// A user's file that could only be opened read-only: each write the user asks for is said, not
// only the first; once the file is made writable the next write is stored, without a restart.
TEST_F(ConnectionTest, AFileOpenedReadOnlySaysEachRefusedWriteAndTakesWritesOnceWritable)
{
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE t (a)")));
    db.close();
    // The test needs a file the system refuses to change. Where the immutable flag cannot be set,
    // it skips instead of failing.
    if (!setImmutable(path("test.db"), true))
        GTEST_SKIP() << "no immutable files here";
    // The destructor clears the flag even when an ASSERT returns early. Without it, the temporary
    // directory could be left holding an undeletable file.
    struct Writable {
        QString file;
        ~Writable() { setImmutable(file, false); }
    } writable{path("test.db")};
    TliteDB user;
    ASSERT_TRUE(user.open(path("test.db"), TliteOpen::normal));
    // Each refused write adds its own message, so the count grows by one per try, 1 and then 2.
    for (int i = 1; i <= 2; ++i) {
        EXPECT_FALSE(user.ExecSQL(QStringLiteral("INSERT INTO t VALUES (1)")));
        ASSERT_EQ(messages.size(), i) << messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(messages.last(), QStringLiteral("Changes could not be saved to \"") + path("test.db")
                                       + QStringLiteral("\": the file or its folder is read-only."));
    }
    // Clearing the flag is enough for this same connection's next writes to be stored, both the
    // row and the setting, without reopening. The message count stays at 2.
    setImmutable(path("test.db"), false);
    EXPECT_TRUE(user.ExecSQL(QStringLiteral("INSERT INTO t VALUES (2)")));
    TliteIni(&user, QStringLiteral("ini")).writeIni(QStringLiteral("use miles"), QStringLiteral("yes"));
    EXPECT_EQ(messages.size(), 2) << messages.join(QLatin1Char('\n')).toStdString();
    TliteDB check;
    ASSERT_TRUE(check.open(path("test.db"), TliteOpen::readOnly));
    EXPECT_EQ(check.GetRowCount(QStringLiteral("t"), QStringLiteral("a = 2")), 1);
    EXPECT_EQ(check.getColumnValue(QStringLiteral("ini"), QStringLiteral("value"), QStringLiteral("`key` = 'use miles'")),
              QStringLiteral("yes"));
}
