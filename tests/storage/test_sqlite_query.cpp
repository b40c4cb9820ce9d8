// One-value queries and updates of a connection.
#include "i_sqlite.h"
#include "test_storage.h"
#include <gtest/gtest.h>
#include <algorithm>

namespace {

class QueryTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        ASSERT_TRUE(db.open(dir.filePath(QStringLiteral("q.db")), TliteOpen::normal));
        ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE p (name TEXT, n INTEGER, d DOUBLE, pic BLOB, xy POLYXYBLOB)")));
        ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE empty (n INTEGER)")));
        for (const char* row : {"('b', 3, 1.5, NULL, NULL)", "('a', 1, 2.25, x'0102030405', NULL)",
                                "('B', 7, -1, NULL, NULL)", "('a', 2, 0, NULL, NULL)"})
            ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO p VALUES ") + QLatin1String(row)));
    }
    const QString p = QStringLiteral("p");

    TliteDB db;
};

}   // namespace

TEST_F(QueryTest, Aggregates)
{
    EXPECT_EQ(db.getMaxI(p, QStringLiteral("n")), 7);
    EXPECT_EQ(db.getMinI(p, QStringLiteral("n"), QStringLiteral("n > 1")), 2);
    EXPECT_EQ(db.getMaxD(p, QStringLiteral("d")), 2.25);
    EXPECT_EQ(db.getMinD(p, QStringLiteral("d"), QString()), -1);
    EXPECT_EQ(db.getMaxI(QStringLiteral("empty"), QStringLiteral("n")), 0);
    EXPECT_EQ(db.getTotal(p, QStringLiteral("d"), QString()), 2.75);
    EXPECT_EQ(db.getFunction(QStringLiteral("count"), p, QStringLiteral("name"), QStringLiteral("`name` = 'a'")), 2);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(db.getMaxI(QStringLiteral("missing"), QStringLiteral("n")), -1);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(QueryTest, SingleValues)
{
    EXPECT_EQ(db.getI(p, QStringLiteral("n"), QStringLiteral("`name` = 'B'")), 7);
    EXPECT_EQ(db.getD(p, QStringLiteral("d"), QStringLiteral("n = 3")), 1.5);
    EXPECT_EQ(db.getS(p, QStringLiteral("name"), QStringLiteral("n = 2")), QStringLiteral("a"));
    EXPECT_EQ(db.getI(p, QStringLiteral("n"), QStringLiteral("n = 99")), -1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(db.getI(p, QStringLiteral("n"), QString()), -1);   // a condition is required
    EXPECT_EQ(messages.size(), 1);

    EXPECT_EQ(db.getColumnValue(p, QStringLiteral("name"), QStringLiteral("n = 7")), QStringLiteral("B"));
    EXPECT_EQ(db.getColumnValue(p, QStringLiteral("pic"), QStringLiteral("n = 1")), QStringLiteral("5"));
    EXPECT_EQ(db.getColumnValue(p, QStringLiteral("pic"), QStringLiteral("n = 3")), QStringLiteral("0"));
    EXPECT_EQ(db.getRowID(p, QStringLiteral("n = 7")), 3);
    EXPECT_EQ(db.getRowID(p, QStringLiteral("n = 99")), -1);
    EXPECT_EQ(db.GetRowCount(p, QString()), 4);
    EXPECT_EQ(db.GetRowCount(p, QStringLiteral("n > 1")), 3);
    EXPECT_EQ(db.GetRowCount(QStringLiteral("missing"), QString()), 0);
    TrowIDs ids;
    db.getRowIDs(p, QStringLiteral("n > 1"), ids);
    EXPECT_EQ(ids, (TrowIDs{1, 3, 4}));
    EXPECT_TRUE(db.exists(p, QStringLiteral("n = 2")));
    EXPECT_FALSE(db.exists(p, QStringLiteral("n = 5")));
    EXPECT_TRUE(db.isColumnNull(p, QStringLiteral("pic"), QStringLiteral("n = 3")));
    EXPECT_FALSE(db.isColumnNull(p, QStringLiteral("d"), QStringLiteral("n = 2")));   // 0 is a value
    EXPECT_TRUE(db.isColumnNull(p, QStringLiteral("d"), QStringLiteral("n = 99")));
}

TEST_F(QueryTest, ListsAndFreeNames)
{
    QStringList list{"stale"};
    db.getColumnValues(p, QStringLiteral("name"), QString(), list);
    EXPECT_EQ(list, (QStringList{"b", "a", "B", "a"}));
    db.getColumnValues(p, QStringLiteral("pic"), QStringLiteral("n < 3"), list);
    EXPECT_EQ(list, (QStringList{"5", "0"}));
    db.UniqueValuesList(p, QStringLiteral("name"), QString(), list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], QStringLiteral("a"));
    EXPECT_EQ(list[1].toLower(), QStringLiteral("b"));

    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO p (name) VALUES ('Home'), ('Home (1)'), ('O''Neil')")));
    EXPECT_EQ(db.uniqueName(p, QStringLiteral("name"), QStringLiteral("Home")), QStringLiteral("Home (2)"));
    EXPECT_EQ(db.uniqueName(p, QStringLiteral("name"), QStringLiteral("O'Neil")), QStringLiteral("O'Neil (1)"));
    EXPECT_EQ(db.uniqueName(p, QStringLiteral("name"), QStringLiteral("Away")), QStringLiteral("Away"));
    EXPECT_EQ(db.uniqueName(p, QStringLiteral("name"), QStringLiteral("n IS NULL"), QStringLiteral("home")),
              QStringLiteral("home (2)"));
    EXPECT_TRUE(messages.isEmpty());
}

// A blob handed over in pieces is the value getColumnBlob gives, and where getColumnBlob gives
// none, neither is this one: no row, not a blob column, no value, a value stored as text.
TEST_F(QueryTest, BlobsReadInPieces)
{
    QByteArray big(300000, Qt::Uninitialized);   // over many pages
    for (int i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 251);
    ASSERT_TRUE(db.setColumnBlob(p, QStringLiteral("pic"), QStringLiteral("n = 3"), &big));
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("UPDATE p SET pic = 'text' WHERE n = 7")));
    struct Case { const char* column; const char* where; };
    const Case cases[] = {{"pic", "n = 3"}, {"pic", "n = 1"}, {"pic", "n = 2"}, {"pic", "n = 7"},
                          {"pic", "n = 99"}, {"name", "n = 3"}};
    for (const Case& k : cases) {
        QByteArray whole;
        const bool want = db.getColumnBlob(p, QLatin1String(k.column), QLatin1String(k.where), whole);
        QByteArray got;
        const bool r = db.readColumnBlob(p, QLatin1String(k.column), QLatin1String(k.where),
                                         [&got](qint64 size, const TliteDB::TblobReadAt& read) {
                                             got = QByteArray(qsizetype(size), '\0');
                                             // back to front, in odd pieces, and one past the end refused
                                             for (qint64 at = size; at > 0;) {
                                                 const qint64 n = std::min<qint64>(at, 4099);
                                                 at -= n;
                                                 if (!read(at, n, reinterpret_cast<uchar*>(got.data()) + at)) return false;
                                             }
                                             uchar one;
                                             return !read(size, 1, &one);
                                         });
        EXPECT_EQ(r, want) << k.column << " " << k.where;
        if (want) EXPECT_EQ(got, whole) << k.where;
    }
    // what use says goes
    EXPECT_FALSE(db.readColumnBlob(p, QStringLiteral("pic"), QStringLiteral("n = 3"),
                                   [](qint64, const TliteDB::TblobReadAt&) { return false; }));
    // the large value was read through a mapping of the file that is not kept; a mapping the
    // connection was given stays
    EXPECT_EQ(db.getstr(QStringLiteral("PRAGMA mmap_size")), QStringLiteral("0"));
    db.RawExecSQL(QStringLiteral("PRAGMA mmap_size = 65536"));
    EXPECT_TRUE(db.readColumnBlob(p, QStringLiteral("pic"), QStringLiteral("n = 3"),
                                  [](qint64, const TliteDB::TblobReadAt&) { return true; }));
    EXPECT_EQ(db.getstr(QStringLiteral("PRAGMA mmap_size")), QStringLiteral("65536"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(QueryTest, BlobsAndShapes)
{
    QByteArray jpeg("\xFF\xD8\xFF\xE0 and some more bytes", 24);
    EXPECT_TRUE(db.setColumnBlob(p, QStringLiteral("pic"), QStringLiteral("n = 3"), &jpeg));
    QByteArray back;
    EXPECT_TRUE(db.getColumnBlob(p, QStringLiteral("pic"), back, QStringLiteral("n = 3")));
    EXPECT_EQ(back, jpeg);
    QByteArray untouched("keep");
    EXPECT_FALSE(db.getColumnBlob(p, QStringLiteral("name"), QStringLiteral("n = 3"), untouched));
    EXPECT_EQ(untouched, QByteArray("keep"));

    QByteArray empty;
    EXPECT_TRUE(db.setColumnBlob(p, QStringLiteral("pic"), QStringLiteral("n = 3"), &empty));
    EXPECT_TRUE(db.isColumnNull(p, QStringLiteral("pic"), QStringLiteral("n = 3")));
    EXPECT_TRUE(db.setColumnBlob(p, QStringLiteral("pic"), QStringLiteral("n = 1"), nullptr));
    EXPECT_TRUE(db.isColumnNull(p, QStringLiteral("pic"), QStringLiteral("n = 1")));

    QByteArray shape;
    TsqlBase::XYtoMem({{{10, 20}, {30, 40}}}, shape);
    EXPECT_TRUE(db.setColumnBlob(p, QStringLiteral("xy"), QStringLiteral("n = 7"), &shape));
    TpolyXyValues xy;
    EXPECT_TRUE(db.getColumnXY(p, QStringLiteral("xy"), QStringLiteral("n = 7"), xy));
    ASSERT_EQ(xy.size(), 1u);
    EXPECT_EQ(xy[0][1].y, 40);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(QueryTest, Updates)
{
    EXPECT_TRUE(db.setColumnValue(p, QStringLiteral("name"), QStringLiteral("n = 1"), QStringLiteral("it's ü")));
    EXPECT_EQ(db.getS(p, QStringLiteral("name"), QStringLiteral("n = 1")), QStringLiteral("it's ü"));
    EXPECT_TRUE(db.setColumnValue(p, QStringLiteral("d"), QStringLiteral("9"), QStringLiteral("name"), QStringLiteral("it's ü")));
    EXPECT_EQ(db.getD(p, QStringLiteral("d"), QStringLiteral("n = 1")), 9);
    EXPECT_TRUE(db.setColumnValue(p, QStringLiteral("d"), QStringLiteral("4"), QStringLiteral("name"), QStringLiteral("new")));
    EXPECT_EQ(db.GetRowCount(p, QStringLiteral("`name` = 'new'")), 1);
    EXPECT_TRUE(db.addNewValue(p, QStringLiteral("name"), QStringLiteral("x'y")));
    EXPECT_TRUE(db.exists(p, QStringLiteral("`name` = 'x''y'")));
    EXPECT_TRUE(db.setColumnNull(p, QStringLiteral("d"), QStringLiteral("n = 1")));
    EXPECT_TRUE(db.isColumnNull(p, QStringLiteral("d"), QStringLiteral("n = 1")));
    EXPECT_TRUE(db.Delete(p, QStringLiteral("`name` = 'a'")));
    EXPECT_EQ(db.GetRowCount(p, QString()), 5);
    EXPECT_TRUE(messages.isEmpty());

    // Inside an open transaction the updates join it; a guarded delete is refused.
    ASSERT_TRUE(db.beginUpdate());
    EXPECT_TRUE(db.setColumnValue(p, QStringLiteral("n"), QStringLiteral("n = 7"), QStringLiteral("8")));
    EXPECT_TRUE(db.inTransaction());
    EXPECT_FALSE(db.Delete(p, QString()));
    EXPECT_EQ(messages.size(), 1);
    db.endUpdate();
    EXPECT_EQ(db.GetRowCount(p, QString()), 5);
    EXPECT_EQ(db.getI(p, QStringLiteral("n"), QStringLiteral("`name` = 'B'")), 8);
}
