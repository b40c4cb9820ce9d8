// Opening per-user data with a check, and storage reports in a background program.
#include "i_sqlite.h"
#include "test_storage.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

const std::vector<TliteExpectedTable> settingsTables = {
    {QStringLiteral("ini"), {QStringLiteral("key"), QStringLiteral("value")}}};

class CheckTest : public StorageTest {
public:
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    static void writeBytes(const QString& name, const QByteArray& bytes)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readBytes(const QString& name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A settings database of several pages.
    void makeSettings(const QString& name, bool withValue = true)
    {
        TliteDB db;
        ASSERT_TRUE(db.open(name, TliteOpen::normal));
        db.ExecSQL(withValue ? QStringLiteral("CREATE TABLE ini (key TEXT, value TEXT, blob BLOB)")
                             : QStringLiteral("CREATE TABLE ini (key TEXT, blob BLOB)"));
        db.ExecSQL(QStringLiteral("CREATE TABLE places (name TEXT)"));
        db.ExecSQL(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                  "INSERT INTO places SELECT printf('place %d with a longer name', i) FROM n"));
    }
};

}   // namespace

TEST_F(CheckTest, SoundFileOpensUntouchedAndAbsentTablesAreNoFault)
{
    const QString name = path("user.db");
    makeSettings(name);
    const QByteArray before = readBytes(name);
    TliteDB db;
    std::vector<TliteExpectedTable> expected = settingsTables;
    expected.push_back({QStringLiteral("maps"), {QStringLiteral("key")}});   // not there yet
    expected.push_back({QStringLiteral("PLACES"), {QStringLiteral("NAME")}}); // letter case as SQLite
    TliteCheckResult r = openChecked(db, name, expected);
    EXPECT_TRUE(r.opened);
    EXPECT_FALSE(r.replaced);
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_TRUE(r.movedTo.isEmpty());
    EXPECT_TRUE(db.valid());
    EXPECT_EQ(db.GetRowCount(QStringLiteral("places"), QString()), 2000);
    db.close();
    EXPECT_EQ(readBytes(name), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    TliteDB fresh;   // a missing file is simply made
    r = openChecked(fresh, path("new.db"), settingsTables);
    EXPECT_TRUE(r.opened && !r.replaced && r.message.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

// Each unusable file is moved aside whole, a fresh database takes its place, the user gets
// one text naming where the old one went, and nothing is shown.
TEST_F(CheckTest, UnusableFilesAreMovedAsideAndReplaced)
{
    struct Case {
        const char* what;
        std::function<void(CheckTest*, const QString&)> make;
        const char* problem;
    };
    const Case cases[] = {
        {"random bytes", [](CheckTest*, const QString& n) { writeBytes(n, QByteArray(3000, '\x5a')); },
         "not a database"},
        {"a folder",
         [](CheckTest*, const QString& n) {
             QDir().mkpath(n);
             writeBytes(n + QStringLiteral("/inside.txt"), "kept");
         },
         "folder"},
        {"settings without their value column",
         [](CheckTest* t, const QString& n) { t->makeSettings(n, false); }, "no column \"value\""},
        {"damaged pages",
         [](CheckTest* t, const QString& n) {
             t->makeSettings(n);
             QFile f(n);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_GT(f.size(), 5 * 4096);
             f.seek(3 * 4096);
             f.write(QByteArray(4096, '\x7f'));
         },
         "damaged"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = path("user") + QString::number(++i) + QStringLiteral(".db");
        c.make(this, name);
        const bool folder = QFileInfo(name).isDir();
        const QByteArray before = folder ? QByteArray() : readBytes(name);

        TliteDB db;
        TliteCheckResult r = openChecked(db, name, settingsTables);
        EXPECT_TRUE(r.opened);
        EXPECT_TRUE(r.replaced);
        EXPECT_TRUE(r.problem.contains(QLatin1String(c.problem))) << r.problem.toStdString();
        EXPECT_TRUE(r.movedTo.startsWith(name + QStringLiteral(".damaged-"))) << r.movedTo.toStdString();
        EXPECT_TRUE(r.message.contains(r.movedTo));
        if (folder)
            EXPECT_EQ(readBytes(r.movedTo + QStringLiteral("/inside.txt")), QByteArray("kept"));
        else
            EXPECT_EQ(readBytes(r.movedTo), before);
        EXPECT_TRUE(db.valid());
        EXPECT_TRUE(db.tables().isEmpty());
        EXPECT_TRUE(QFileInfo(name).isFile());
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CheckTest, MovedNamesNeverOverwriteAndJournalsGoAlong)
{
    const QString name = path("user.db");
    QStringList moved;
    for (char fill : {'a', 'b', 'c'}) {
        writeBytes(name, QByteArray(2048, fill));
        TliteDB db;
        TliteCheckResult r = openChecked(db, name, {});
        ASSERT_TRUE(r.replaced);
        EXPECT_EQ(readBytes(r.movedTo), QByteArray(2048, fill));
        moved << r.movedTo;
        db.close();
        QFile::remove(name);
    }
    moved.removeDuplicates();
    EXPECT_EQ(moved.size(), 3);
    for (int k = 0; k < 3; ++k)   // each moved file still holds its own bytes
        EXPECT_EQ(readBytes(moved[k]), QByteArray(2048, "abc"[k]));

    // A journal left beside the fresh database would be played back into it. (A folder in the
    // database's place: SQLite never reads, nor clears, the journal then.)
    QFile::remove(name);
    ASSERT_TRUE(QDir().mkpath(name));
    writeBytes(name + QStringLiteral("-journal"), QByteArray(512, 'j'));
    TliteDB db;
    TliteCheckResult r = openChecked(db, name, {});
    ASSERT_TRUE(r.replaced);
    EXPECT_FALSE(QFileInfo::exists(name + QStringLiteral("-journal")));
    EXPECT_EQ(readBytes(r.movedTo + QStringLiteral("-journal")), QByteArray(512, 'j'));
}

namespace {

struct LogCapture {
    static inline QStringList warnings;
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("tolvern.storage"))
            warnings << text;
    }
    LogCapture()
    {
        warnings.clear();
        old = qInstallMessageHandler(&handler);
    }
    ~LogCapture() { qInstallMessageHandler(old); }
    QtMessageHandler old;
};

}   // namespace

TEST_F(CheckTest, BackgroundReportsAreLoggedOnceNotShown)
{
    TliteDB db;
    ASSERT_TRUE(db.open(path("user.db"), TliteOpen::normal));
    db.ExecSQL(QStringLiteral("CREATE TABLE ini (key TEXT)"));
    ASSERT_FALSE(backgroundReports());
    setBackgroundReports(true);
    {
        LogCapture log;
        for (int k = 0; k < 29; ++k)
            db.ExecSQL(QStringLiteral("UPDATE ini SET value = 'x' WHERE key = 'k%1'").arg(k));
        db.ExecSQL(QStringLiteral("SELECT x FROM nowhere"));
        ASSERT_EQ(LogCapture::warnings.size(), 3);
        EXPECT_TRUE(LogCapture::warnings[0].startsWith(QLatin1String("Error raised: no such column: value")));
        EXPECT_TRUE(LogCapture::warnings[0].contains(QLatin1String("k0")));
        EXPECT_TRUE(LogCapture::warnings[1].contains(QLatin1String("(reported 10 times)")));
        EXPECT_TRUE(LogCapture::warnings[2].contains(QLatin1String("no such table: nowhere")))
            << LogCapture::warnings.join(QLatin1Char('|')).toStdString();
    }
    setBackgroundReports(false);
    EXPECT_TRUE(messages.isEmpty());
    db.ExecSQL(QStringLiteral("SELECT x FROM nowhere"));
    EXPECT_EQ(messages.size(), 1);   // shown again once switched off
}

// Two programs starting at once on one damaged file, both judging it before either sets it
// aside: it is set aside once, and the second opens the fresh file the first made.
TEST_F(CheckTest, ADamagedFileTwoProgramsJudgeAtOnceIsSetAsideOnce)
{
    const QString name = path("user.db");
    const QByteArray garbage(3000, '\x5a');
    writeBytes(name, garbage);
    TliteDB first, second;
    TliteCheckResult firstResult;
    bool judged = false;
    struct Unhook {
        ~Unhook() { openCheckedJudged = nullptr; }
    } unhook;
    // The first program sets the file aside after the second has judged it, before the second would.
    openCheckedJudged = [&](const QString&) {
        if (!std::exchange(judged, true))
            firstResult = openChecked(first, name, settingsTables);
    };
    const TliteCheckResult secondResult = openChecked(second, name, settingsTables);
    ASSERT_TRUE(judged);
    EXPECT_TRUE(firstResult.opened && firstResult.replaced);
    EXPECT_TRUE(secondResult.opened && secondResult.replaced);
    EXPECT_EQ(secondResult.movedTo.toStdString(), firstResult.movedTo.toStdString());
    EXPECT_EQ(secondResult.message.toStdString(), firstResult.message.toStdString());
    EXPECT_EQ(readBytes(firstResult.movedTo), garbage);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("user.db*")}, QDir::AllEntries | QDir::NoDotAndDotDot)
                  .join(QLatin1Char(' ')).toStdString(),
              "user.db " + QFileInfo(firstResult.movedTo).fileName().toStdString());
    // One file: what the one writes, the other reads.
    ASSERT_TRUE(first.ExecSQL(QStringLiteral("CREATE TABLE ini (key TEXT, value TEXT, blob BLOB)")));
    ASSERT_TRUE(second.ExecSQL(QStringLiteral("INSERT INTO ini (key, value) VALUES ('use 24 hour format', 'no')")));
    EXPECT_EQ(first.GetRowCount(QStringLiteral("ini"), QString()), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// Two programs starting at once on a file to be made afresh, the second judging it before the
// first makes it: the one that makes it fills it before the other can open it, and the other
// opens it filled. A file that was missing or empty is not made twice; the fresh one of a file
// set aside is filled once and found filled by the other.
TEST_F(CheckTest, AFreshFileIsFilledBeforeAnotherProgramOpensIt)
{
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
        bool setAside;
    };
    const Case cases[] = {
        {"missing", [](const QString&) {}, false},
        {"empty", [](const QString& n) { writeBytes(n, QByteArray()); }, false},
        {"no database", [](const QString& n) { writeBytes(n, QByteArray(3000, '\x5a')); }, true},
    };
    struct Unhook {
        ~Unhook() { openCheckedJudged = nullptr; }
    } unhook;
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = path("user") + QString::number(++i) + QStringLiteral(".db");
        c.make(name);
        const TliteFreshFill fill = [](TliteDB& fresh) {
            if (!fresh.tables().isEmpty())
                return QStringLiteral("found filled");
            fresh.ExecSQL(QStringLiteral("CREATE TABLE ini (key TEXT, value TEXT, blob BLOB)"));
            fresh.ExecSQL(QStringLiteral("INSERT INTO ini (key, value) VALUES ('language', 'Deutsch')"));
            return QStringLiteral("filled");
        };
        TliteDB first, second;
        TliteCheckResult firstResult;
        bool judged = false;
        openCheckedJudged = [&](const QString&) {
            if (!std::exchange(judged, true))
                firstResult = openChecked(first, name, settingsTables, QStringLiteral("defaults"), fill);
        };
        const TliteCheckResult secondResult = openChecked(second, name, settingsTables, QStringLiteral("defaults"), fill);
        openCheckedJudged = nullptr;
        ASSERT_TRUE(judged);
        EXPECT_TRUE(firstResult.opened && secondResult.opened);
        if (c.setAside) {
            EXPECT_TRUE(firstResult.message.endsWith(QLatin1String("in its place: filled."))) << firstResult.message.toStdString();
            EXPECT_TRUE(secondResult.message.endsWith(QLatin1String("in its place: found filled.")))
                << secondResult.message.toStdString();
        } else {
            EXPECT_EQ(firstResult.message.toStdString(),
                      ("The database \"" + name + "\" was made afresh: filled.").toStdString());
            EXPECT_TRUE(secondResult.message.isEmpty()) << secondResult.message.toStdString();
        }
        EXPECT_EQ(second.GetRowCount(QStringLiteral("ini"), QString()), 1);
        EXPECT_EQ(first.GetRowCount(QStringLiteral("ini"), QString()), 1);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}
