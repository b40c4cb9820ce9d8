// The key/value settings table.
#include "i_sqlite.h"
#include "test_storage.h"
#include <QLocale>
#include <gtest/gtest.h>

namespace {

class SettingsTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        // Each test opens its own user.db in the fixture's folder and only then builds the store
        // on table "ini", because the store is given the open connection.
        ASSERT_TRUE(db.open(dir.filePath(QStringLiteral("user.db")), TliteOpen::normal));
        ini = std::make_unique<TliteIni>(&db, QStringLiteral("ini"));
    }
    void TearDown() override
    {
        // Drops the store before the base teardown and puts the default locale back to C, so the
        // German default set in Numbers cannot reach later tests.
        ini.reset();
        QLocale::setDefault(QLocale::c());
        StorageTest::TearDown();
    }
    // Counts the rows for one key, quoting it with TsqlBase::q so a key like O'Hara's key becomes
    // 'O''Hara''s key'; a count of 1 after two writes shows a write updates the row instead of
    // adding one.
    int rowsOf(const QString& key)
    {
        return db.GetRowCount(QStringLiteral("ini"), QStringLiteral("`key` = ") + TsqlBase::q(key));
    }

    // Declared before ini, so the members are destroyed with ini first and db last.
    TliteDB db;
    std::unique_ptr<TliteIni> ini;
};

}   // namespace

TEST_F(SettingsTest, CreatesItsTableOnceAndKeepsExistingRows)
{
    // Making the store created three columns; type codes 1 and 15 are TEXT and BLOB in the
    // binding's TypeName table.
    EXPECT_EQ(db.columnNames(QStringLiteral("ini")), (QStringList{"key", "value", "blob"}));
    EXPECT_EQ(db.columnTypes(), (std::vector<int>{1, 1, 15}));
    ini->writeIni(QStringLiteral("a"), QStringLiteral("1"));
    // A second store on the same existing table must find the row already written, not recreate or
    // empty the table.
    TliteIni again(&db, QStringLiteral("ini"));
    EXPECT_EQ(again.readIni(QStringLiteral("a"), QString()), QStringLiteral("1"));

    // A store on a file of its own.
    {
        // Given a path, the store opens a file of its own with table name "ini"; the block closes
        // it so the read at the next reopen comes from the file.
        TliteIni own(dir.filePath(QStringLiteral("own.db")));
        EXPECT_EQ(own.tableName(), QStringLiteral("ini"));
        own.writeIni(QStringLiteral("k"), QStringLiteral("v"));
    }
    TliteIni reopened(dir.filePath(QStringLiteral("own.db")));
    EXPECT_EQ(reopened.readIni(QStringLiteral("k"), QString()), QStringLiteral("v"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SettingsTest, TextsWithDefaultsAndTruthValues)
{
    EXPECT_EQ(ini->readIni(QStringLiteral("missing"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_FALSE(ini->keyExists(QStringLiteral("missing")));
    // Apostrophes, double quotes, non-ASCII letters and SQL fragments must come back unchanged,
    // which shows the value is quoted rather than pasted into the statement.
    const QString text = QStringLiteral("it's a \"quoted\" ünïcødé ☀ text; DROP TABLE ini; --");
    ini->writeIni(QStringLiteral("text"), text);
    ini->writeIni(QStringLiteral("text"), text);
    EXPECT_EQ(ini->readIni(QStringLiteral("text"), QString()), text);
    EXPECT_EQ(rowsOf(QStringLiteral("text")), 1);

    // Keys are quoted too.
    ini->writeIni(QStringLiteral("O'Hara's key"), QStringLiteral("v"));
    EXPECT_EQ(ini->readIni(QStringLiteral("O'Hara's key"), QString()), QStringLiteral("v"));

    // "yes" and "no" are kept as plain text; the default only matters for a key with no row, as
    // "with sky" shows.
    ini->writeIni(QStringLiteral("with rss"), QStringLiteral("yes"));
    ini->writeIni(QStringLiteral("with clock"), QStringLiteral("no"));
    EXPECT_EQ(ini->readIni(QStringLiteral("with rss"), QStringLiteral("no")), QStringLiteral("yes"));
    EXPECT_EQ(ini->readIni(QStringLiteral("with clock"), QStringLiteral("yes")), QStringLiteral("no"));
    EXPECT_EQ(ini->readIni(QStringLiteral("with sky"), QStringLiteral("yes")), QStringLiteral("yes"));

    // readOrInitIni stores the default when the key is missing, so the key exists afterwards; once
    // a value is stored, that value wins over the default.
    EXPECT_EQ(ini->readOrInitIni(QStringLiteral("language"), QStringLiteral("English")), QStringLiteral("English"));
    EXPECT_TRUE(ini->keyExists(QStringLiteral("language")));
    ini->writeIni(QStringLiteral("language"), QStringLiteral("French"));
    EXPECT_EQ(ini->readOrInitIni(QStringLiteral("language"), QStringLiteral("English")), QStringLiteral("French"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SettingsTest, Numbers)
{
    struct Case { const char* stored; int expected; };
    // readIniI takes an optional sign and hex with $ or 0x; anything that is not a whole number,
    // or that overflows in decimal, gives the default 99, while "0xFFFFFFFF" reads as -1, its 32
    // bits taken as a signed int.
    const Case ints[] = {{"12", 12}, {"-5", -5}, {"+7", 7}, {"$1F", 31}, {"0x10", 16}, {"12abc", 99},
                         {"", 99}, {"1.5", 99}, {"99999999999", 99}, {"0xFFFFFFFF", -1}};
    for (const Case& c : ints) {
        ini->writeIni(QStringLiteral("i"), QLatin1String(c.stored));
        EXPECT_EQ(ini->readIniI(QStringLiteral("i"), 99), c.expected) << c.stored;
    }
    EXPECT_EQ(ini->readIniI(QStringLiteral("none"), -3), -3);
    // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // an int.
    ini->writeIniI(QStringLiteral("i"), -2147483647 - 1);
    EXPECT_EQ(ini->readIniI(QStringLiteral("i"), 0), -2147483647 - 1);

    // Doubles are written with a point and six decimals whatever the user's locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The German locale would write 1,5; writeIniD still writes a point and six decimals, so
    // -0.1234567 rounds to -0.123457.
    ini->writeIniD(QStringLiteral("d"), 1.5);
    EXPECT_EQ(ini->readIni(QStringLiteral("d"), QString()), QStringLiteral("1.500000"));
    EXPECT_EQ(ini->readIniD(QStringLiteral("d"), 0), 1.5);
    ini->writeIniD(QStringLiteral("d"), -0.1234567);
    EXPECT_EQ(ini->readIni(QStringLiteral("d"), QString()), QStringLiteral("-0.123457"));
    // A comma is not read as a decimal sign, so readIniD falls back to 7, while exponent notation
    // such as 2.5e3 is read as 2500.
    ini->writeIni(QStringLiteral("d"), QStringLiteral("1,5"));
    EXPECT_EQ(ini->readIniD(QStringLiteral("d"), 7), 7);
    ini->writeIni(QStringLiteral("d"), QStringLiteral("2.5e3"));
    EXPECT_EQ(ini->readIniD(QStringLiteral("d"), 7), 2500);
    EXPECT_EQ(ini->readIniD(QStringLiteral("none"), 7), 7);
}

TEST_F(SettingsTest, Blobs)
{
    // The explicit length keeps the zero byte inside the data instead of ending the array at it.
    QByteArray bmp("BM\x00\x01\x02", 5);
    ini->writeIniBlob(QStringLiteral("night"), &bmp);
    QByteArray back;
    EXPECT_TRUE(ini->readIniBlob(QStringLiteral("night"), back));
    EXPECT_EQ(back, bmp);
    // The row exists but holds no text, so readIni returns an empty string, not the default.
    EXPECT_EQ(ini->readIni(QStringLiteral("night"), QStringLiteral("dflt")), QString());   // only a blob

    // Text and blob for one key share one row: writing the blob leaves the text alone and adds no
    // row.
    ini->writeIni(QStringLiteral("both"), QStringLiteral("text"));
    ini->writeIniBlob(QStringLiteral("both"), &bmp);
    EXPECT_EQ(ini->readIni(QStringLiteral("both"), QString()), QStringLiteral("text"));
    EXPECT_EQ(rowsOf(QStringLiteral("both")), 1);

    QByteArray empty;
    // An empty blob is stored as NULL; reading it then returns false and clears the buffer, while
    // an absent key returns false and leaves the buffer as it was.
    ini->writeIniBlob(QStringLiteral("night"), &empty);
    EXPECT_TRUE(db.isColumnNull(QStringLiteral("ini"), QStringLiteral("blob"), QStringLiteral("`key` = 'night'")));
    back = "stale";
    EXPECT_FALSE(ini->readIniBlob(QStringLiteral("night"), back));
    EXPECT_TRUE(back.isEmpty());
    back = "kept";
    EXPECT_FALSE(ini->readIniBlob(QStringLiteral("absent"), back));
    EXPECT_EQ(back, QByteArray("kept"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SettingsTest, KeysRenameDeleteAndClear)
{
    for (const char* k : {"a", "b", "c"})
        ini->writeIni(QLatin1String(k), QStringLiteral("v"));
    // Keys come back in the order they were written, and a renamed key keeps its place, so z
    // stands where a was.
    EXPECT_EQ(ini->keys(), (QStringList{"a", "b", "c"}));
    // Renaming onto a key that already exists is refused and changes nothing.
    EXPECT_FALSE(ini->RenameKey(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(ini->keys(), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(ini->RenameKey(QStringLiteral("a"), QStringLiteral("z")));
    EXPECT_EQ(ini->readIni(QStringLiteral("z"), QString()), QStringLiteral("v"));
    ini->deleteKey(QStringLiteral("b"));
    EXPECT_EQ(ini->keys(), (QStringList{"z", "c"}));
    ini->clear();
    EXPECT_TRUE(ini->keys().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SettingsTest, WritesInsideAnOpenTransaction)
{
    // With a transaction already open on db, a write that starts its own is refused with one
    // message; passing false makes the write join the open transaction, which endUpdate then
    // commits.
    ASSERT_TRUE(db.beginUpdate());
    ini->writeIni(QStringLiteral("refused"), QStringLiteral("v"));   // its own transaction is refused
    EXPECT_EQ(messages.size(), 1);
    ini->writeIni(QStringLiteral("joined"), QStringLiteral("v"), false);
    db.endUpdate();
    EXPECT_FALSE(ini->keyExists(QStringLiteral("refused")));
    EXPECT_TRUE(ini->keyExists(QStringLiteral("joined")));
}

// The user's own data where the folder takes no writes (read-only, or a full disk): a refused
// write is said in plain words, without its SQL. A save the user asked for is said each time the
// file refuses it; a write the program makes by itself (Unasked) once for the file, and not again
// after a save was said.
TEST_F(SettingsTest, WritesTheFileRefusesAreSaidEachTimeInPlainWordsAndTheProgramsOwnOnce)
{
    // 64 KiB of data cannot fit once the page count is capped at the pages already there, so every
    // write below is refused.
    const QByteArray big(64 * 1024, 'x');
    const QString file = db.database();
    // query_only refuses as a read-only file does (for the superuser too); a page limit of the
    // pages there are, as a full disk
    const std::vector<std::pair<QString, QString>> refusals = {
        {QStringLiteral("PRAGMA query_only = 1"), QStringLiteral("the file or its folder is read-only.")},
        {QStringLiteral("PRAGMA max_page_count = PAGES"), QStringLiteral("the disk is full.")},
    };
    for (const auto& r : refusals) {
        const QString &refusal = r.first, &reason = r.second;   // captured below: no structured binding
        SCOPED_TRACE(reason.toStdString());
        const std::string said = (QStringLiteral("Changes could not be saved to \"") + file + QStringLiteral("\": ") + reason).toStdString();
        const auto refuse = [&] {
            messages.clear();
            ASSERT_TRUE(db.open(file, TliteOpen::normal));
            db.RawExecSQL(QString(refusal).replace(QStringLiteral("PAGES"), db.getstr(QStringLiteral("PRAGMA page_count"))));
        };
        // Two writes the user asked for give two messages, each the same plain sentence without
        // SQL.
        refuse();
        EXPECT_FALSE(ini->writeIniBlob(QStringLiteral("picture"), &big));
        EXPECT_FALSE(ini->writeIni(QStringLiteral("text"), QString::fromLatin1(big)));
        EXPECT_EQ(messages.size(), 2) << messages.join(QLatin1Char('\n')).toStdString();
        for (const QString& m : messages)
            EXPECT_EQ(m.toStdString(), said);
        EXPECT_FALSE(ini->keyExists(QStringLiteral("picture")));
        {
            // Inside this scope the write counts as the program's own; its refusal is not said
            // again because an asked save on this file was already said.
            const TliteDB::Unasked unasked(&db);
            EXPECT_FALSE(ini->writeIni(QStringLiteral("stamp"), QString::fromLatin1(big)));
        }
        EXPECT_EQ(messages.size(), 2) << "the file's refusal was said";

        // In a fresh round the first of two unasked refusals is said once and the second not at
        // all; an asked write after it is still said, bringing the count to 2.
        refuse();
        for (int i = 0; i < 2; ++i) {
            const TliteDB::Unasked unasked(&db);
            EXPECT_FALSE(ini->writeIni(QStringLiteral("stamp"), QString::fromLatin1(big)));
        }
        EXPECT_EQ(messages.join(QLatin1Char('\n')).toStdString(), said);
        EXPECT_FALSE(ini->writeIni(QStringLiteral("text"), QString::fromLatin1(big)));
        EXPECT_EQ(messages.size(), 2) << "a save asked for after it is said too";
    }
}
