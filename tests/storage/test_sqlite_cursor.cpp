// The table cursor and its column values: round trips of every kind of value, the INSERT and
// UPDATE it writes, reading with conditions, and deleting.
#include "i_sqlite.h"
#include "i_base.h"
#include "i_base_run.h"
#include "test_storage.h"
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString tricky = QStringLiteral("O'Hara's \"café\" — Zürich ☀ '' end");

class CursorTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        ASSERT_TRUE(db.open(dir.filePath(QStringLiteral("c.db")), TliteOpen::normal));
        db.startTable(QStringLiteral("t"));
        db.addField(QStringLiteral("id"), 25);
        db.addField(QStringLiteral("name"), 1);
        db.addField(QStringLiteral("n"), 3);
        db.addField(QStringLiteral("d"), 6);
        db.addField(QStringLiteral("flag"), 5);
        db.addField(QStringLiteral("pic"), 15);
        db.addField(QStringLiteral("xy"), 67);
        ASSERT_GE(db.finishTable(), 0);
        lr = std::make_unique<TliteRead>(&db, QStringLiteral("t"));
    }
    void TearDown() override
    {
        lr.reset();
        StorageTest::TearDown();
    }
    TLiteColumn* col(const char* name) { return lr->getnamed(QLatin1String(name)); }

    TliteDB db;
    std::unique_ptr<TliteRead> lr;
};

}   // namespace

TEST_F(CursorTest, BindsColumnsWithTypesAndPrimaryKey)
{
    EXPECT_TRUE(lr->tableexists);
    EXPECT_EQ(lr->columns(), (QStringList{"id", "name", "n", "d", "flag", "pic", "xy"}));
    EXPECT_TRUE(col("id")->primary);
    EXPECT_FALSE(col("n")->primary);
    EXPECT_EQ(col("id")->ftType, 3);
    EXPECT_EQ(col("flag")->ftType, 5);
    EXPECT_EQ(col("xy")->ftType, 67);

    // A creation text without quoted names marks no key; a missing table gives no columns.
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE plain (id INTEGER PRIMARY KEY, a TEXT)")));
    TliteRead plain(&db, QStringLiteral("plain"));
    EXPECT_FALSE(plain.getnamed(QStringLiteral("id"))->primary);
    TliteRead none(&db, QStringLiteral("none"));
    EXPECT_FALSE(none.tableexists);
    EXPECT_TRUE(none.columns().isEmpty());
    TLiteColumn* dummy = none.getnamed(QStringLiteral("a"));
    EXPECT_EQ(dummy, none.getnamed(QStringLiteral("b")));
    EXPECT_TRUE(dummy->s().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CursorTest, EveryKindOfValueRoundTrips)
{
    QByteArray pic("\x89PNG\r\n\x1a\n\x00\x01", 10);
    TpolyXyValues shape{{{-0.5, 51.25}, {1e-7, -89.999999}}, {{180, 0}, {0, 0}, {1, 1}}};
    col("name")->setS(tricky);
    col("n")->setI(-2147483647 - 1);
    col("d")->setD(-1234.5625);
    col("flag")->setS(QStringLiteral("yes"));
    col("pic")->setMem(&pic);
    col("xy")->setxy(shape);
    lr->insertNew();
    EXPECT_FALSE(col("name")->used);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

    // The text is stored as given, quotes and all.
    EXPECT_EQ(db.getS(QStringLiteral("t"), QStringLiteral("name"), QStringLiteral("1")), tricky);

    ASSERT_TRUE(lr->StartRead());
    ASSERT_TRUE(lr->nextRow());
    EXPECT_EQ(col("name")->s(), tricky);
    EXPECT_EQ(col("n")->i(), -2147483647 - 1);
    EXPECT_EQ(col("d")->d(), -1234.5625);
    EXPECT_EQ(col("flag")->s(), QStringLiteral("yes"));
    ASSERT_NE(col("pic")->mem(), nullptr);
    EXPECT_EQ(*col("pic")->mem(), pic);
    TpolyXyValues back;
    EXPECT_TRUE(col("xy")->getXY(back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0][1].y, -89.999999);
    EXPECT_EQ(back[1][2].x, 1);
    EXPECT_EQ(col("id")->i(), 1);
    TPtrStream* direct = col("pic")->memDirect();
    ASSERT_EQ(direct->size(), pic.size());
    EXPECT_EQ(direct->bytes(), pic);
    EXPECT_FALSE(lr->nextRow());
    EXPECT_TRUE(lr->validRead);
    EXPECT_EQ(lr->stmt, nullptr);
    EXPECT_FALSE(lr->nextRow());
}

TEST_F(CursorTest, ConditionsFindTextWithQuotes)
{
    col("name")->setS(tricky);
    lr->insertNew();
    EXPECT_TRUE(lr->getRow(QStringLiteral("name"), tricky));
    EXPECT_EQ(col("name")->s(), tricky);
    EXPECT_TRUE(lr->exists(QStringLiteral("`name` = ") + TsqlBase::q(tricky)));
    EXPECT_EQ(lr->count(QStringLiteral("`name` = ") + TsqlBase::q(tricky)), 1);
    EXPECT_FALSE(lr->getRow(QStringLiteral("name"), QStringLiteral("x' OR '1'='1")));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CursorTest, WrittenStatements)
{
    lr->debug = true;   // each statement is shown before it runs
    struct Case { double value; const char* text; };
    const Case cases[] = {{0.5, "0.5"}, {2.0, "2"}, {1.0 / 3.0, "0.333333"}, {-0.0000001, "0"}};
    for (const Case& c : cases) {
        messages.clear();
        col("d")->setD(c.value);
        lr->insertNew();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], QStringLiteral("INSERT INTO `t` ( `d` ) VALUES ( ") + QLatin1String(c.text)
                                   + QStringLiteral(" );"));
    }
    messages.clear();
    col("name")->setS(QStringLiteral("it's"));
    col("n")->setI(7);
    col("pic")->setNull(true);
    lr->update(QStringLiteral("ROWID = 1"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("UPDATE `t` SET `name` = 'it''s', `n` = 7, `pic` = NULL WHERE ROWID = 1"));

    // Nothing set: an update runs nothing, an insert makes a row of defaults.
    messages.clear();
    lr->update(QStringLiteral("ROWID = 1"));
    EXPECT_TRUE(messages.isEmpty());
    lr->debug = false;
    int before = lr->count();
    lr->insertNew();
    EXPECT_EQ(lr->count(), before + 1);
    ASSERT_TRUE(lr->getRow(QStringLiteral("ROWID = ") + QString::number(before + 1), true));
    EXPECT_EQ(col("flag")->s(), QStringLiteral("no"));
    EXPECT_EQ(col("n")->i(), 0);
    EXPECT_TRUE(col("pic")->null());
}

TEST_F(CursorTest, ColumnConversions)
{
    lr->insertNew();   // a row of defaults, blobs NULL
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("UPDATE t SET n = NULL, d = NULL, pic = x''")));
    ASSERT_TRUE(lr->StartRead());
    ASSERT_TRUE(lr->nextRow());
    EXPECT_EQ(col("n")->s(), QStringLiteral("0"));
    col("d")->decplaces = 2;
    EXPECT_EQ(col("d")->s(), QStringLiteral("0"));
    EXPECT_EQ(col("pic")->mem(), nullptr);   // an empty blob is absent
    EXPECT_FALSE(col("pic")->valid);
    EXPECT_TRUE(col("xy")->null());
    lr->finishRead();

    col("n")->setD(2.5);
    EXPECT_EQ(col("n")->i(), 2);
    col("n")->setD(3.5);
    EXPECT_EQ(col("n")->i(), 4);
    col("name")->setI(7);
    EXPECT_EQ(col("name")->s(), QStringLiteral("7"));
    col("d")->setS(QStringLiteral("1.25"));
    EXPECT_EQ(col("d")->d(), 1.25);
    col("pic")->setMem(nullptr);
    EXPECT_EQ(col("pic")->s(), QString());
}

TEST_F(CursorTest, ReadingBackAndWritingAgainKeepsValues)
{
    col("name")->setS(tricky);
    col("n")->setI(5);
    lr->insertNew();
    ASSERT_TRUE(lr->getRow(QStringLiteral("ROWID = 1"), true));
    col("n")->setI(6);   // the other read values go back unchanged
    lr->update(QStringLiteral("ROWID = 1"));
    EXPECT_EQ(db.getS(QStringLiteral("t"), QStringLiteral("name"), QStringLiteral("ROWID = 1")), tricky);
    EXPECT_EQ(db.getI(QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("ROWID = 1")), 6);

    // A text column read as a number still writes its text back.
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("UPDATE t SET name = '12 apples'")));
    ASSERT_TRUE(lr->StartRead(QStringLiteral("ROWID = 1")));
    ASSERT_TRUE(lr->nextRow());
    EXPECT_EQ(col("name")->i(), 12);
    lr->finishRead();
    lr->update(QStringLiteral("ROWID = 1"));
    EXPECT_EQ(db.getS(QStringLiteral("t"), QStringLiteral("name"), QStringLiteral("ROWID = 1")), QStringLiteral("12 apples"));
}

TEST_F(CursorTest, StandingConditionsRowIdsAndOrder)
{
    for (int i = 1; i <= 5; ++i) {
        col("n")->setI(i);
        col("name")->setS(i % 2 ? QStringLiteral("odd") : QStringLiteral("even"));
        lr->insertNew();
    }
    lr->setWherestr(QStringLiteral("n > 1\r\n`name` = 'odd'"));
    EXPECT_EQ(lr->wherestr(), QStringLiteral("n > 1 AND `name` = 'odd'"));
    lr->setWithrowid(true);
    ASSERT_TRUE(lr->StartRead(QStringLiteral("n < 5"), QStringLiteral("n DESC")));
    QList<int> seen, ids;
    int rows = 0;
    lr->onNextRow = [&](TliteRead*) { ++rows; };
    while (lr->nextRow()) {
        seen << col("n")->i();
        ids << lr->rowid();
    }
    EXPECT_EQ(seen, (QList<int>{3}));
    EXPECT_EQ(ids, (QList<int>{3}));
    EXPECT_EQ(rows, 1);
    EXPECT_TRUE(lr->exists(QStringLiteral("n = 2")));   // ignores the standing conditions
    EXPECT_TRUE(lr->getRow(QStringLiteral("n > 0"), false));
    EXPECT_EQ(col("n")->i(), 3);
    lr->setWherestr(QString());
    EXPECT_EQ(lr->GetRowCount(QStringLiteral("n > 2")), 3);
    EXPECT_EQ(lr->count(), 5);

    ASSERT_TRUE(lr->StartPartialRead(QStringLiteral("`n`, `name`"), QStringLiteral("n = 4")));
    ASSERT_TRUE(lr->nextRow());
    EXPECT_EQ(lr->getrawItem(0), col("n"));
    EXPECT_EQ(col("name")->s(), QStringLiteral("even"));
    EXPECT_EQ(col("n")->i(), 4);
    EXPECT_TRUE(col("d")->null());   // not read
    lr->finishRead();
    EXPECT_EQ(db.state(), 0);
}

TEST_F(CursorTest, UpdateOrAddAndDelete)
{
    col("name")->setS(QStringLiteral("a"));
    lr->updateOrAdd(QStringLiteral("`name` = 'a'"));
    col("name")->setS(QStringLiteral("a"));
    col("n")->setI(9);
    lr->updateOrAdd(QStringLiteral("`name` = 'a'"));
    EXPECT_EQ(lr->count(), 1);
    EXPECT_EQ(db.getI(QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("`name` = 'a'")), 9);

    col("name")->setS(QStringLiteral("b"));
    lr->insertNew();
    lr->Delete(QStringLiteral("`name` = 'b'"));
    EXPECT_EQ(lr->count(), 1);
    lr->Delete(QStringLiteral("`name` = 'missing'"));
    EXPECT_EQ(lr->count(), 1);
    lr->deleteAll();
    EXPECT_EQ(lr->count(), 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CursorTest, ColumnHelpers)
{
    for (int v : {4, -2, 11}) {
        col("n")->setI(v);
        col("name")->setS(QString::number(v * 10));
        lr->insertNew();
    }
    EXPECT_EQ(col("n")->max(), 11);
    EXPECT_EQ(col("n")->min(), -2);
    EXPECT_EQ(col("name")->max(), 40);   // text compares as text, read as a number
    EXPECT_EQ(col("pic")->max(), 0);

    // Values copied from a cursor on another table.
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE u (name TEXT, n INTEGER)")));
    TliteRead other(&db, QStringLiteral("u"));
    ASSERT_TRUE(lr->StartRead(QStringLiteral("n = 11")));
    ASSERT_TRUE(lr->nextRow());
    other.getnamed(QStringLiteral("name"))->assign(col("name"));
    other.getnamed(QStringLiteral("n"))->assign(col("n"));
    lr->finishRead();
    other.insertNew();
    EXPECT_EQ(db.getS(QStringLiteral("u"), QStringLiteral("name"), QStringLiteral("n = 11")), QStringLiteral("110"));

    // A blob column to a file and back.
    QByteArray bytes(3000, 'q');
    lr->clearvalues();   // else the values read above would be written too
    col("pic")->setMem(&bytes);
    lr->update(QStringLiteral("n = 4"));
    ASSERT_TRUE(lr->getRow(QStringLiteral("n = 4"), true));
    QString file = dir.filePath(QStringLiteral("out.bin"));
    EXPECT_TRUE(col("pic")->openFile(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    f.close();
    lr->clearvalues();
    col("pic")->closeFile(file);
    EXPECT_FALSE(QFile::exists(file));
    lr->update(QStringLiteral("n = -2"));
    QByteArray back;
    EXPECT_TRUE(db.getColumnBlob(QStringLiteral("t"), QStringLiteral("pic"), QStringLiteral("n = -2"), back));
    EXPECT_EQ(back, bytes);
}

TEST_F(CursorTest, ColumnsAreAddedAndRemoved)
{
    col("name")->setS(QStringLiteral("kept"));
    lr->insertNew();
    const QString odd = QStringLiteral("Lang]` \"x'");
    int idx = lr->FindOrAddCol(odd, 1);
    EXPECT_EQ(idx, 7);
    EXPECT_EQ(lr->FindOrAddCol(odd, 1), 7);
    EXPECT_TRUE(db.columnExists(QStringLiteral("t"), odd));
    lr->getnamed(odd)->setS(QStringLiteral("v"));
    lr->update(QStringLiteral("ROWID = 1"));
    EXPECT_EQ(db.getS(QStringLiteral("t"), odd, QStringLiteral("ROWID = 1")), QStringLiteral("v"));
    EXPECT_TRUE(lr->DeleteColumn(odd));
    EXPECT_EQ(lr->IndexOf(odd), -1);
    EXPECT_EQ(db.getS(QStringLiteral("t"), QStringLiteral("name"), QStringLiteral("ROWID = 1")), QStringLiteral("kept"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(CursorTest, ADatabaseKeptInABlobColumn)
{
    if (!os)
        os = new Tos();
    QString file = os->tempfilename(QStringLiteral("db3"));
    auto* inner = new TliteDB;
    ASSERT_TRUE(inner->open(file, TliteOpen::normal));
    ASSERT_TRUE(inner->ExecSQL(QStringLiteral("CREATE TABLE notes (name TEXT)")));
    ASSERT_TRUE(inner->ExecSQL(QStringLiteral("INSERT INTO notes VALUES ('inside')")));
    col("pic")->closeDB(inner);   // stored back into the column, temporary file gone
    EXPECT_EQ(inner, nullptr);
    EXPECT_FALSE(QFile::exists(file));
    lr->insertNew();

    ASSERT_TRUE(lr->getRow(QStringLiteral("ROWID = 1"), true));
    TliteDB* opened = nullptr;
    ASSERT_TRUE(col("pic")->openDB(opened));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->getS(QStringLiteral("notes"), QStringLiteral("name"), QStringLiteral("1")), QStringLiteral("inside"));
    QString copy = opened->database();
    delete opened;
    QFile::remove(copy);

    TliteDB* none = nullptr;
    col("pic")->closeDB(none);   // nothing to store
    lr->clearvalues();
    ASSERT_TRUE(lr->getRow(QStringLiteral("ROWID = 1"), false));
    QString name;
    EXPECT_FALSE(lr->getnamed(QStringLiteral("name"))->openFile(name, QStringLiteral("txt")));   // no blob column
    EXPECT_TRUE(name.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}
