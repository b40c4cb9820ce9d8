// Recent files: listing newest first with the limit of 12, pruning of files and folders that
// are gone, the group's last folder and the default data folder.
#include "i_File.h"
#include "i_sqlite.h"
#include "i_base.h"
#include "savedenv.h"
#include "test_storage.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class RecentTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        if (!os)
            os = new Tos();
        // The recent store keeps its rows in this library file.
        ASSERT_TRUE(db.open(dir.filePath(QStringLiteral("library.db")), TliteOpen::normal));
        // Trecent works through db, so the test can count rows of its recent table directly.
        store = std::make_unique<Trecent>(&db);
    }
    // Creates an empty file under dir, making any missing folders first, so that pruning by
    // existence keeps the entry.
    QString file(const QString& name)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }
    // Number of rows in the recent table that match the given condition.
    int rows(const QString& where) { return db.GetRowCount(QStringLiteral("recent"), where); }

    TliteDB db;
    std::unique_ptr<Trecent> store;
};

}   // namespace

TEST_F(RecentTest, ListsTheTwelveNewestNewestFirst)
{
    EXPECT_TRUE(db.tableExists(QStringLiteral("recent")));
    // The columns, in the order Trecent creates them.
    EXPECT_EQ(db.columnNames(QStringLiteral("recent")), (QStringList{"group", "file", "location", "date"}));
    QStringList added;
    // Fourteen files are added to one group, f0 first and f13 last.
    for (int i = 0; i < 14; ++i) {
        added << file(QStringLiteral("f%1.txt").arg(i));
        store->add(QStringLiteral("maps"), added.last());
    }
    // The same file in a second group counts only there and pushes nothing out of maps.
    store->add(QStringLiteral("other"), added[0]);
    const TrecentList& list = store->getGroup(QStringLiteral("maps"));
    // Only the 12 newest of the 14 are listed: f13 comes first, f2 last, and f0 and f1 drop out.
    ASSERT_EQ(list.count(), 12);
    EXPECT_EQ(list.strings.first(), added[13]);
    EXPECT_EQ(list.strings.last(), added[2]);
    EXPECT_GT(list.objects.front().jd, 2400000.0);
    // Entries past the limit are deleted from the table, not just left out of the list.
    EXPECT_EQ(rows(QStringLiteral("`group` = 'maps' AND `file` IS NOT NULL")), 12);
    EXPECT_EQ(rows(QStringLiteral("`group` = 'other'")), 1);

    // Used again: one row, at the top.
    store->add(QStringLiteral("maps"), added[5]);
    // The file that was already listed keeps a single row rather than gaining a second one.
    EXPECT_EQ(rows(QStringLiteral("`file` = ") + TsqlBase::q(added[5]) + QStringLiteral(" AND `group` = 'maps'")), 1);
    EXPECT_EQ(store->getGroup(QStringLiteral("maps")).strings.first(), added[5]);

    // The time decides before the order of use.
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("UPDATE recent SET date = '2999-01-01 00:00:00' WHERE `file` = ")
                           + TsqlBase::q(added[7])));
    EXPECT_EQ(store->getGroup(QStringLiteral("maps")).strings.first(), added[7]);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(RecentTest, EntriesThatAreGoneArePruned)
{
    const QString kept = file(QStringLiteral("a.txt"));
    const QString gone = file(QStringLiteral("sub/b.txt"));
    // A path ending in a bracketed member name; pack.zip does not exist, yet the entry stays
    // listed.
    const QString archive = dir.filePath(QStringLiteral("pack.zip[inner.txt]"));
    store->add(QStringLiteral("g"), kept);
    store->add(QStringLiteral("g"), gone);
    store->add(QStringLiteral("g"), archive);
    // The file and then its whole folder are removed, so both the entry and the folder row can go.
    QFile::remove(gone);
    QDir(dir.filePath(QStringLiteral("sub"))).removeRecursively();

    const TrecentList& list = store->getGroup(QStringLiteral("g"));
    // Listed newest first, archive before kept, and the removed file's row is deleted as well.
    EXPECT_EQ(list.strings, (QStringList{archive, kept}));
    EXPECT_EQ(rows(QStringLiteral("`file` = ") + TsqlBase::q(gone)), 0);
    // Folders: the one of "sub" is gone; the other stays, listed once.
    const TrecentList& folders = store->recentlocations();
    EXPECT_EQ(folders.strings, QStringList{dir.path() + QLatin1Char('/')});
    // Folder rows have no group; only the folder that still exists keeps one.
    EXPECT_EQ(rows(QStringLiteral("`group` IS NULL")), 1);
}

TEST_F(RecentTest, MultifileRecordsTheFolderOnce)
{
    const QString a = file(QStringLiteral("m/a b.txt"));
    const QString b = file(QStringLiteral("m/c.txt"));
    const QString folder = QFileInfo(a).absolutePath() + QLatin1Char('/');
    // The text gives the folder, then the file names, each set off by " | ".
    store->addMultifile(QStringLiteral("g"), folder + QStringLiteral(" | a b.txt | c.txt"));
    // The folder is recorded once, as a location row with no group.
    EXPECT_EQ(rows(QStringLiteral("`location` = ") + TsqlBase::q(folder) + QStringLiteral(" AND `group` IS NULL")), 1);
    // Every named file is listed, the last one named coming first.
    EXPECT_EQ(store->getGroup(QStringLiteral("g")).strings, (QStringList{b, a}));
    EXPECT_EQ(store->recentlocations().strings, QStringList{folder});
}

TEST_F(RecentTest, LastFolderOrTheDefaultDataFolder)
{
    // The documents folder is the XDG one.
    SavedEnv env;
    // HOME and the XDG config folder point into the test folder, and user-dirs.dirs there names
    // Papers as the documents folder.
    env.set("HOME", dir.path().toUtf8());
    env.set("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    {
        QFile f(dir.filePath(QStringLiteral("config/user-dirs.dirs")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    }
    const QString keep = os->defaultDataDir;
    // Cleared so that getrecent has to work out the default folder itself; the old value is put
    // back at the end.
    os->defaultDataDir.clear();
    const QString expected = dir.path() + QStringLiteral("/Papers/My Maps/");
    // With no row for g, getrecent gives My Maps under the documents folder, ending in a slash,
    // and the folder is created.
    EXPECT_EQ(store->getrecent(QStringLiteral("g")), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());

    const QString folder = dir.path() + QStringLiteral("/last/");
    QDir().mkpath(folder);
    store->setRecent(QStringLiteral("g"), folder);
    // Setting the same folder twice still leaves one location row for the group.
    store->setRecent(QStringLiteral("g"), folder);
    EXPECT_EQ(rows(QStringLiteral("`group` = 'g' AND `location` IS NOT NULL")), 1);
    EXPECT_EQ(store->getrecent(QStringLiteral("g")), folder);
    // A group with no folder of its own still gets the default.
    EXPECT_EQ(store->getrecent(QStringLiteral("other")), expected);
    // Once the stored folder is gone, g falls back to the default as well.
    QDir(folder).removeRecursively();
    EXPECT_EQ(store->getrecent(QStringLiteral("g")), expected);
    os->defaultDataDir = keep;
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}
