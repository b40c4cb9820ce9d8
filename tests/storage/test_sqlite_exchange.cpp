// Tables exchanged between two database files: import, export, replace, append and merge.
#include "i_sqlite.h"
#include "test_storage.h"
#include <QFile>
#include <gtest/gtest.h>

namespace {

class ExchangeTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        shipped = dir.filePath(QStringLiteral("it's shipped.db"));   // a quote in the path too
        {
            TliteDB src;
            ASSERT_TRUE(src.open(shipped, TliteOpen::normal));
            ASSERT_TRUE(src.ExecSQL(QStringLiteral("CREATE TABLE ini (key TEXT, value TEXT, blob BLOB)")));
            ASSERT_TRUE(src.ExecSQL(QStringLiteral("INSERT INTO ini VALUES ('cloud url', 'http://x/c.jpg', NULL), ('moon', NULL, x'00FF')")));
            ASSERT_TRUE(src.ExecSQL(QStringLiteral("CREATE TABLE locations (name TEXT, lat DOUBLE, extra TEXT)")));
            ASSERT_TRUE(src.ExecSQL(QStringLiteral("INSERT INTO locations VALUES ('London', 51.5, 'e1'), ('Zürich', 47.4, 'e2'), ('O''Hare', 41.9, 'e3')")));
        }
        ASSERT_TRUE(user.open(dir.filePath(QStringLiteral("user.db")), TliteOpen::normal));
    }
    QStringList values(TliteDB& db, const char* table, const char* column, const QString& where = QString())
    {
        QStringList v;
        db.getColumnValues(QLatin1String(table), QLatin1String(column), where, v);
        return v;
    }

    QString shipped;
    TliteDB user;
};

}   // namespace

TEST_F(ExchangeTest, FirstStartCopiesSettingsAndPlaces)
{
    ASSERT_TRUE(user.ExecSQL(QStringLiteral("CREATE TABLE ini (key TEXT, value TEXT, blob BLOB)")));
    ASSERT_TRUE(user.ExecSQL(QStringLiteral("INSERT INTO ini VALUES ('local', 'old', NULL)")));
    EXPECT_TRUE(user.ImportTable(QStringLiteral("ini"), shipped, QStringLiteral("ini")));
    EXPECT_TRUE(user.ImportTable(QStringLiteral("locations"), shipped, QStringLiteral("locations")));
    EXPECT_EQ(values(user, "ini", "key"), (QStringList{"cloud url", "moon"}));
    EXPECT_EQ(values(user, "locations", "name"), (QStringList{"London", "Zürich", "O'Hare"}));
    QByteArray moon;
    EXPECT_TRUE(user.getColumnBlob(QStringLiteral("ini"), QStringLiteral("blob"), QStringLiteral("`key` = 'moon'"), moon));
    EXPECT_EQ(moon, QByteArray("\x00\xFF", 2));
    EXPECT_TRUE(user.tables().contains(QStringLiteral("ini")));
    EXPECT_TRUE(user.tables().contains(QStringLiteral("locations")));
    EXPECT_EQ(user.tables().size(), 2);   // no temporary table left
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

    // The settings table is usable as such afterwards.
    TliteIni ini(&user, QStringLiteral("ini"));
    EXPECT_EQ(ini.readIni(QStringLiteral("cloud url"), QString()), QStringLiteral("http://x/c.jpg"));
}

TEST_F(ExchangeTest, ImportOfChosenRowsAndColumnsUnderAnotherName)
{
    QStringList wanted{"name", "lat"};
    EXPECT_TRUE(user.ImportTable(QStringLiteral("places"), shipped, QStringLiteral("locations"),
                                 QStringLiteral("lat > 45"), &wanted));
    EXPECT_EQ(user.columnNames(QStringLiteral("places")), wanted);
    EXPECT_EQ(values(user, "places", "name"), (QStringList{"London", "Zürich"}));
}

TEST_F(ExchangeTest, ImportFromAFileWithoutTheTableKeepsTheLocalTable)
{
    ASSERT_TRUE(user.ExecSQL(QStringLiteral("CREATE TABLE words (English TEXT)")));
    ASSERT_TRUE(user.ExecSQL(QStringLiteral("INSERT INTO words VALUES ('OK')")));
    EXPECT_FALSE(user.ImportTable(QStringLiteral("words"), shipped, QStringLiteral("words")));
    EXPECT_EQ(values(user, "words", "English"), QStringList{"OK"});

    // Nor is a missing file created by trying.
    QString missing = dir.filePath(QStringLiteral("missing.db"));
    EXPECT_FALSE(user.ImportTable(QStringLiteral("words"), missing, QStringLiteral("words")));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(values(user, "words", "English"), QStringList{"OK"});
}

// Rows of the other file's tables into tables made anew here, in one transaction: the columns
// made here that the other table has, the rows the condition takes. A failure in any table
// leaves every table as it was.
TEST_F(ExchangeTest, ImportOfRowsIntoTablesMadeHereIsAllOrNothing)
{
    const auto makeIni = [](TliteDB& d) { return d.ExecSQL(QStringLiteral("CREATE TABLE ini (key TEXT, value TEXT, blob BLOB)")); };
    const auto places = [](const char* lat) {
        return [lat](TliteDB& d) {
            return d.ExecSQL(QStringLiteral("CREATE TABLE locations (name TEXT, lat DOUBLE %1, zone TEXT DEFAULT 'UTC')")
                                 .arg(QLatin1String(lat)));
        };
    };
    ASSERT_TRUE(makeIni(user));
    ASSERT_TRUE(user.ExecSQL(QStringLiteral("INSERT INTO ini VALUES ('local', 'old', x'01')")));
    EXPECT_TRUE(user.ImportTables(shipped, {{"ini", {"key", "value"}, "value IS NOT NULL", makeIni},
                                            {"locations", {}, "lat > 45", places("")},
                                            {"words", {}, QString(), makeIni}}))
        << messages.join("\n").toStdString();
    EXPECT_EQ(values(user, "ini", "key"), QStringList{"cloud url"});
    EXPECT_TRUE(user.isColumnNull(QStringLiteral("ini"), QStringLiteral("blob"), QStringLiteral("1")));
    EXPECT_EQ(user.columnNames(QStringLiteral("locations")), (QStringList{"name", "lat", "zone"}));
    EXPECT_EQ(values(user, "locations", "name"), (QStringList{"London", "Zürich"}));
    EXPECT_EQ(values(user, "locations", "zone"), (QStringList{"UTC", "UTC"}));
    EXPECT_EQ(user.tables(), (QStringList{"ini", "locations"})) << "a table the other file lacks is not made";
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

    // a row the table made here refuses, in the second table: the first is as it was too
    ASSERT_TRUE(user.ExecSQL(QStringLiteral("UPDATE ini SET value = 'mine'")));
    EXPECT_FALSE(user.ImportTables(shipped, {{"ini", {"key", "value"}, QString(), makeIni},
                                             {"locations", {"name", "lat"}, QString(), places("CHECK (lat > 45)")}}));
    EXPECT_FALSE(messages.isEmpty()) << "the failure is reported";
    messages.clear();
    EXPECT_EQ(values(user, "ini", "value"), QStringList{"mine"});
    EXPECT_EQ(values(user, "locations", "name"), (QStringList{"London", "Zürich"}));
    EXPECT_EQ(user.tables(), (QStringList{"ini", "locations"}));

    // none inside a transaction (no file is attached in one), and none from a file not there
    ASSERT_TRUE(user.beginUpdate());
    EXPECT_FALSE(user.ImportTables(shipped, {{"ini", {"key", "value"}, QString(), makeIni}}));
    user.rollbackUpdate();
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    EXPECT_FALSE(user.ImportTables(missing, {{"ini", {"key", "value"}, QString(), makeIni}}));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(values(user, "ini", "value"), QStringList{"mine"});

    TliteDB other;
    ASSERT_TRUE(other.open(shipped, TliteOpen::readOnly));
    EXPECT_EQ(values(other, "locations", "name").size(), 3) << "the other file is only read";
}

TEST_F(ExchangeTest, ExportReplacesTheOtherTable)
{
    ASSERT_TRUE(user.ImportTable(QStringLiteral("locations"), shipped, QStringLiteral("locations")));
    ASSERT_TRUE(user.ExecSQL(QStringLiteral("DELETE FROM locations WHERE name = 'London'")));
    QString backup = dir.filePath(QStringLiteral("backup.db"));
    EXPECT_TRUE(user.ExportTable(QStringLiteral("locations"), backup, QStringLiteral("locations")));
    EXPECT_TRUE(user.ExportTable(QStringLiteral("locations"), backup, QStringLiteral("locations")));   // again: replaced
    QStringList wanted{"name"};
    EXPECT_TRUE(user.ExportTable(QStringLiteral("locations"), &wanted, backup, QStringLiteral("names"),
                                 QStringLiteral("lat < 45")));
    EXPECT_TRUE(user.ExportTable(QStringLiteral("locations"), &wanted, backup, QStringLiteral("names"),
                                 QStringLiteral("lat < 45")));   // a different name is replaced too
    TliteDB other;
    ASSERT_TRUE(other.open(backup, TliteOpen::readOnly));
    EXPECT_EQ(values(other, "locations", "name"), (QStringList{"Zürich", "O'Hare"}));
    EXPECT_EQ(values(other, "names", "name"), QStringList{"O'Hare"});
    EXPECT_EQ(other.columnNames(QStringLiteral("names")), wanted);
    EXPECT_EQ(other.tables().size(), 2);
    EXPECT_FALSE(user.tables().contains(QStringLiteral("names")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(ExchangeTest, ReplaceTakesEveryTableOfTheOtherFile)
{
    ASSERT_TRUE(user.ExecSQL(QStringLiteral("CREATE TABLE mine (a)")));
    ASSERT_TRUE(user.ExecSQL(QStringLiteral("CREATE TABLE ini (other)")));
    EXPECT_TRUE(user.Replace(shipped));
    EXPECT_EQ(user.tables(), (QStringList{"ini", "locations"}));
    EXPECT_EQ(values(user, "locations", "name").size(), 3);
    EXPECT_EQ(user.columnNames(QStringLiteral("ini")), (QStringList{"key", "value", "blob"}));

    EXPECT_FALSE(user.Replace(dir.filePath(QStringLiteral("none.db"))));
    EXPECT_EQ(user.tables().size(), 2);
}

TEST_F(ExchangeTest, AppendRecords)
{
    ASSERT_TRUE(user.ExecSQL(QStringLiteral("CREATE TABLE locations (name TEXT, lat DOUBLE, extra TEXT)")));
    ASSERT_TRUE(user.ExecSQL(QStringLiteral("INSERT INTO locations VALUES ('london', 0, 'mine')")));
    EXPECT_TRUE(user.AppendRecords(QStringLiteral("locations"), shipped, QStringLiteral("locations"),
                                   QStringLiteral("name"), QString(), false));
    EXPECT_EQ(values(user, "locations", "extra"), (QStringList{"mine", "e2", "e3"}));

    EXPECT_TRUE(user.AppendRecords(QStringLiteral("locations"), shipped, QStringLiteral("locations"),
                                   QStringLiteral("name"), QStringLiteral("lat > 50"), true));
    EXPECT_EQ(values(user, "locations", "extra"), (QStringList{"e2", "e3", "e1"}));

    EXPECT_TRUE(user.AppendRecords(QStringLiteral("locations"), shipped, QStringLiteral("locations"), QStringLiteral("lat < 45")));
    EXPECT_EQ(values(user, "locations", "name").size(), 4);
    EXPECT_TRUE(user.AppendRecords(QStringLiteral("locations"), QStringLiteral("locations"), QStringLiteral("lat < 45")));
    EXPECT_EQ(values(user, "locations", "name").size(), 6);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(ExchangeTest, MergeUpdatesByKeyAndAddsMissingColumns)
{
    ASSERT_TRUE(user.ExecSQL(QStringLiteral("CREATE TABLE locations (id INTEGER PRIMARY KEY, name TEXT, lat DOUBLE)")));
    ASSERT_TRUE(user.ExecSQL(QStringLiteral("INSERT INTO locations (name, lat) VALUES ('London', 0), ('Paris', 48.9)")));
    EXPECT_TRUE(user.mergeTables(QStringLiteral("locations"), shipped, QStringLiteral("locations"), QStringList{"name"}));
    EXPECT_EQ(user.columnNames(QStringLiteral("locations")), (QStringList{"id", "name", "lat", "extra"}));
    EXPECT_EQ(values(user, "locations", "name"), (QStringList{"London", "Paris", "Zürich", "O'Hare"}));
    EXPECT_EQ(user.getD(QStringLiteral("locations"), QStringLiteral("lat"), QStringLiteral("name = 'London'")), 51.5);
    EXPECT_EQ(user.getS(QStringLiteral("locations"), QStringLiteral("extra"), QStringLiteral("name = 'O''Hare'")),
              QStringLiteral("e3"));
    EXPECT_FALSE(user.mergeTables(QStringLiteral("nowhere"), shipped, QStringLiteral("locations"), QStringList{}));
    EXPECT_FALSE(user.mergeTables(QStringLiteral("locations"), shipped, QStringLiteral("nowhere"), QStringList{}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}
