// Table definition and schema changes: column definitions, rebuilds that keep the rows, and
// a rebuild whose copy fails leaving the table as it was.
#include "i_sqlite.h"
#include "test_storage.h"
#include <gtest/gtest.h>

namespace {

class SchemaTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        ASSERT_TRUE(db.open(dir.filePath(QStringLiteral("s.db")), TliteOpen::normal));
    }

    // A table a, b, c with three rows.
    void makeAbc(const QString& name = QStringLiteral("t"))
    {
        ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE ") + TsqlBase::quoteName(name)
                               + QStringLiteral(" (a TEXT, b INTEGER DEFAULT 0, c TEXT DEFAULT 'x,y')")));
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO ") + TsqlBase::quoteName(name)
                                   + QStringLiteral(" VALUES ('a%1', %1, 'c''%1')").arg(i)));
    }
    QString rows(const QString& table, const QString& column)
    {
        QStringList values;
        db.getColumnValues(table, column, QString(), values);
        return values.join(QLatin1Char('|'));
    }

    TliteDB db;
};

}   // namespace

TEST_F(SchemaTest, ColumnDefinitionsByTypeAndDefault)
{
    struct Case { const char* name; int type; const char* def; const char* expected; };
    const Case cases[] = {
        {"name", 1, "", "`name` TEXT"},
        {"name", 1, "empty", "`name` TEXT DEFAULT ''"},
        {"name", 1, "null", "`name` TEXT DEFAULT 'null'"},
        {"name", 1, "it's", "`name` TEXT DEFAULT 'it''s'"},
        {"count", 3, "", "`count` INTEGER DEFAULT 0"},
        {"count", 3, "null", "`count` INTEGER"},
        {"count", 3, "12", "`count` INTEGER DEFAULT 12"},
        {"area", 27, "", "`area` AREADOUBLE DEFAULT 0"},
        {"flag", 5, "", "`flag` BOOLTEXT DEFAULT 'no'"},
        {"flag", 5, "'yes'", "`flag` BOOLTEXT DEFAULT 'yes'"},
        {"memo", 16, "", "`memo` MEMOTEXT"},
        {"colour", 51, "", "`colour` COLOURTEXT DEFAULT 'black:40'"},
        {"id", 25, "", "`id` INTEGER PRIMARY KEY"},
        {"shape", 67, "", "`shape` POLYXYBLOB"},
        {"we]ird`", 1, "", "`we]ird``` TEXT"},
    };
    for (const Case& c : cases) {
        db.startTable(QStringLiteral("x"));
        db.addField(QLatin1String(c.name), c.type, QLatin1String(c.def));
        EXPECT_EQ(db.NewTableStr(QStringLiteral("x")),
                  QStringLiteral("CREATE TABLE `x` (") + QString::fromUtf8(c.expected) + QStringLiteral(");"));
    }
}

TEST_F(SchemaTest, FinishTableCreatesAndReplaces)
{
    db.startTable(QStringLiteral("t"));
    EXPECT_EQ(db.finishTable(), -1);   // nothing defined
    EXPECT_FALSE(db.tableExists(QStringLiteral("t")));

    db.startTable(QStringLiteral("t"));
    db.addField(QStringLiteral("id"), 25);
    db.addField(QStringLiteral("v"), 1);
    int index = db.finishTable();
    EXPECT_EQ(db.tables().value(index), QStringLiteral("t"));
    EXPECT_EQ(db.columnNames(QStringLiteral("t")), (QStringList{"id", "v"}));
    EXPECT_EQ(db.columnTypes(), (std::vector<int>{3, 1}));
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO t (v) VALUES ('old')")));

    db.startTable(QStringLiteral("t"));
    db.addField(QStringLiteral("w"), 3);
    db.finishTable();
    EXPECT_EQ(db.columnNames(QStringLiteral("t")), (QStringList{"w"}));
    EXPECT_EQ(db.GetRowCount(QStringLiteral("t"), QString()), 0);
    EXPECT_TRUE(messages.isEmpty());

    EXPECT_TRUE(db.deleteTable(QStringLiteral("missing")));
    EXPECT_TRUE(db.deleteTable(QStringLiteral("`t`")));
    EXPECT_FALSE(db.tableExists(QStringLiteral("t")));
    EXPECT_FALSE(db.tables().contains(QStringLiteral("t")));

    // Inside a caller's transaction the table is made in it, and the transaction stays open.
    ASSERT_TRUE(db.beginUpdate());
    db.startTable(QStringLiteral("u"));
    db.addField(QStringLiteral("v"), 1);
    EXPECT_GE(db.finishTable(), 0);
    EXPECT_TRUE(db.inTransaction());
    db.endUpdate();
    EXPECT_TRUE(db.tableExists(QStringLiteral("u")));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SchemaTest, SchemaQueries)
{
    makeAbc();
    EXPECT_EQ(db.ColumnType(QStringLiteral("t"), QStringLiteral("b")), 3);
    EXPECT_TRUE(db.columnExists(QStringLiteral("t"), QStringLiteral("c")));
    EXPECT_FALSE(db.columnExists(QStringLiteral("t"), QStringLiteral("zz")));
    EXPECT_FALSE(db.columnExists(QStringLiteral("nowhere"), QStringLiteral("a")));
    EXPECT_TRUE(messages.isEmpty());   // asked silently
    EXPECT_TRUE(db.TableCreationStr(QStringLiteral("t")).startsWith(QLatin1String("CREATE TABLE")));
    EXPECT_EQ(db.TableCreationStr(QStringLiteral("t"), QStringList{"c", "a"}),
              QStringLiteral("CREATE TABLE `t` (c TEXT DEFAULT 'x,y',\na TEXT)"));
    EXPECT_TRUE(db.TableCreationStr(QStringLiteral("t"), QStringList{"zz"}).isEmpty());
}

TEST_F(SchemaTest, RebuildsKeepTheRows)
{
    makeAbc();
    EXPECT_TRUE(db.insertField(QStringLiteral("t"), QStringLiteral("new"), 3, 1, QStringLiteral("5")));
    EXPECT_EQ(db.columnNames(QStringLiteral("t")), (QStringList{"a", "new", "c", "b"}));
    EXPECT_EQ(rows(QStringLiteral("t"), QStringLiteral("c")), QStringLiteral("c'1|c'2|c'3"));
    EXPECT_EQ(rows(QStringLiteral("t"), QStringLiteral("new")), QStringLiteral("5|5|5"));
    EXPECT_FALSE(db.insertField(QStringLiteral("t"), QStringLiteral("a"), 1, 0, QString()));   // exists
    EXPECT_FALSE(db.insertField(QStringLiteral("t"), QStringLiteral("z"), 1, 9, QString()));   // beyond

    EXPECT_TRUE(db.swapColumns(QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(db.columnNames(QStringLiteral("t")), (QStringList{"b", "new", "c", "a"}));
    EXPECT_FALSE(db.swapColumns(QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("zz")));

    EXPECT_TRUE(db.DeleteColumns(QStringLiteral("t"), QStringLiteral("new|x|c")));
    EXPECT_EQ(db.columnNames(QStringLiteral("t")), (QStringList{"b", "a"}));
    EXPECT_TRUE(db.DeleteColumn(QStringLiteral("t"), QStringLiteral("b")));
    EXPECT_FALSE(db.DeleteColumn(QStringLiteral("t"), QStringLiteral("b")));
    EXPECT_EQ(rows(QStringLiteral("t"), QStringLiteral("a")), QStringLiteral("a1|a2|a3"));
    // No backup table is left behind.
    for (const QString& t : db.tables())
        EXPECT_FALSE(t.startsWith(QLatin1String("x-"))) << t.toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(SchemaTest, FailedRebuildLeavesTheTableAsItWas)
{
    makeAbc();
    // A stale backup of an earlier run is not touched either.
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE `x-t` (keep TEXT)")));
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO `x-t` VALUES ('old')")));
    EXPECT_FALSE(db.ReorderColumns(QStringLiteral("t"), QStringList{"nothing", "here"}));
    EXPECT_EQ(db.columnNames(QStringLiteral("t")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(rows(QStringLiteral("t"), QStringLiteral("a")), QStringLiteral("a1|a2|a3"));
    EXPECT_EQ(rows(QStringLiteral("x-t"), QStringLiteral("keep")), QStringLiteral("old"));

    // The same inside a transaction the caller holds.
    ASSERT_TRUE(db.beginUpdate());
    EXPECT_FALSE(db.ReorderColumns(QStringLiteral("t"), QStringList{"nothing"}));
    db.endUpdate();
    EXPECT_EQ(rows(QStringLiteral("t"), QStringLiteral("b")), QStringLiteral("1|2|3"));
    EXPECT_EQ(db.tables().size(), 2);
}

TEST_F(SchemaTest, CopiesAndRenames)
{
    makeAbc();
    EXPECT_TRUE(db.copyTable(QStringLiteral("t"), QStringLiteral("u"), QStringLiteral("b > 1")));
    EXPECT_EQ(rows(QStringLiteral("u"), QStringLiteral("a")), QStringLiteral("a2|a3"));
    QStringList wanted{"c", "a"};
    EXPECT_TRUE(db.copyTable(QStringLiteral("t"), QStringLiteral("v"), QString(), &wanted));
    EXPECT_EQ(db.columnNames(QStringLiteral("v")), wanted);
    EXPECT_TRUE(db.copyTableStructure(QStringLiteral("t"), QStringLiteral("w")));
    EXPECT_EQ(db.GetRowCount(QStringLiteral("w"), QString()), 0);

    EXPECT_FALSE(db.renameTable(QStringLiteral("u"), QStringLiteral("v")));   // taken
    EXPECT_FALSE(db.renameTable(QStringLiteral("u"), QString()));
    EXPECT_TRUE(db.renameTable(QStringLiteral("u"), QStringLiteral("it's")));
    EXPECT_TRUE(db.tables().contains(QStringLiteral("it's")));
    EXPECT_FALSE(db.tables().contains(QStringLiteral("u")));
    EXPECT_EQ(db.GetRowCount(QStringLiteral("it's"), QString()), 2);

    db.createtable(QStringLiteral("CREATE TABLE z (q)"));
    EXPECT_TRUE(db.tables().contains(QStringLiteral("z")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// Rebuilds read each definition by SQLite's rules: whatever white space, quotes, comments or
// constraints a stored definition holds, no column goes missing while the rebuild says it worked.
TEST_F(SchemaTest, RebuildsFindEveryColumnHoweverItIsWritten)
{
    struct Case { const char* what; const char* columns; const char* first; };
    const Case cases[] = {
        {"tab after the name", "a\tTEXT, b INTEGER, c TEXT", "a"},
        {"carriage return after the name", "a\r\nTEXT, b INTEGER, c TEXT", "a"},
        {"quoted type after the name", "a\"TEXT\", b INTEGER, c TEXT", "a"},
        {"string type after the name", "a'TEXT', b INTEGER, c TEXT", "a"},
        {"line break inside a quoted name", "`a\nb` TEXT, b INTEGER, c TEXT", "a\nb"},
        {"doubled quotes and brackets", "\"x\"\"y\" TEXT, [b] INTEGER, 'c' TEXT", "x\"y"},
        {"comments with commas", "a TEXT, -- one, two\n b INTEGER /* , z INT */, c TEXT -- last, )", "a"},
        {"constraints and nested commas",
         "a TEXT DEFAULT ('p,q'), b INTEGER CHECK (b IN (1, 2, 3)), c TEXT, UNIQUE (a, c), "
         "CONSTRAINT k CHECK (length(c) > 0)", "a"},
        {"a comma inside a bracketed name", "[a,1] TEXT, b INTEGER, c TEXT", "a,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString a = QString::fromUtf8(c.first);
        const QStringList only{a};
        db.deleteTable(QStringLiteral("t"));
        ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE t (") + QString::fromUtf8(c.columns)
                               + QStringLiteral("\n)")));
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO t VALUES ('a%1', %1, 'c%1')").arg(i)));
        ASSERT_EQ(db.columnNames(QStringLiteral("t")), (QStringList{a, "b", "c"}));

        EXPECT_TRUE(db.ReorderColumns(QStringLiteral("t"), QStringList{"c", a, "b"}));
        EXPECT_EQ(db.columnNames(QStringLiteral("t")), (QStringList{"c", a, "b"}));
        EXPECT_EQ(rows(QStringLiteral("t"), a), QStringLiteral("a1|a2|a3"));
        EXPECT_TRUE(db.copyTable(QStringLiteral("t"), QStringLiteral("u"), QString(), &only));
        EXPECT_EQ(rows(QStringLiteral("u"), a), QStringLiteral("a1|a2|a3"));
        EXPECT_TRUE(db.DeleteColumn(QStringLiteral("t"), QStringLiteral("b")));
        EXPECT_EQ(db.columnNames(QStringLiteral("t")), (QStringList{"c", a}));
        EXPECT_EQ(rows(QStringLiteral("t"), a), QStringLiteral("a1|a2|a3"));
        EXPECT_EQ(rows(QStringLiteral("t"), QStringLiteral("c")), QStringLiteral("c1|c2|c3"));
        db.deleteTable(QStringLiteral("u"));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(SchemaTest, CopiesNamingAMissingColumnFail)
{
    makeAbc();
    const QStringList wanted{"a", "zz"};
    EXPECT_FALSE(db.copyTable(QStringLiteral("t"), QStringLiteral("u"), QString(), &wanted));
    EXPECT_TRUE(db.TableCreationStr(QStringLiteral("t"), wanted).isEmpty());
    EXPECT_FALSE(db.ReorderColumns(QStringLiteral("t"), wanted));
    EXPECT_EQ(db.columnNames(QStringLiteral("t")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(rows(QStringLiteral("t"), QStringLiteral("c")), QStringLiteral("c'1|c'2|c'3"));
    // Its own column list handed straight back rebuilds it unchanged.
    EXPECT_TRUE(db.ReorderColumns(QStringLiteral("t"), db.columnNames(QStringLiteral("t"))));
    EXPECT_EQ(rows(QStringLiteral("t"), QStringLiteral("b")), QStringLiteral("1|2|3"));
}
