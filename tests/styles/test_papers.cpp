// Paper sizes: the default rows, the 2 mm lookup, selection, and the write-back with names the
// SQL must not take for anything but values.
#include "i_papers.h"
#include "i_print.h"
#include "i_sqlite.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A library settings database in a temporary folder for the test's length.
class PapersTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override { libraryIni = new TliteIni(dir.filePath(QStringLiteral("library.db")), QStringLiteral("ini")); }
    void TearDown() override
    {
        delete libraryIni;
        libraryIni = nullptr;
    }
    TliteDB* db() const { return libraryIni->db; }
    int indexOf(const Tpapers& p, const char* name) const { return int(p.names.strings.indexOf(QString::fromUtf8(name))); }
    double column(const QString& name, const char* col) const
    {
        return db()->getD(QStringLiteral("papers"), QString::fromLatin1(col),
                          QStringLiteral("`name` = ") + TsqlBase::q(name));
    }
};

TEST(Papers, DefaultRowsAreIso216AndAnsiSizesInOrder)
{
    const auto rows = Tpapers::defaultRows();
    ASSERT_EQ(rows.size(), 24u);
    struct Case {
        int row;
        const char* name;
        double w, h;
    } cases[] = {
        {0, "Use current printer paper", 0, 0},
        {1, "A5 portrait", 148, 210},        // ISO 216; 148.65 rounded would be 149
        {2, "A5 landscape", 210, 148},
        {3, "A4 portrait", 210, 297},
        {6, "A3 landscape", 420, 297},
        {7, "A2 portrait", 420, 594},
        {9, "A1 portrait", 594, 841},
        {11, "A0 portrait", 841, 1189},
        {13, "ANS1 A (US Letter) portrait", 215.9, 279.4},
        {16, "ANS1 B (US Tabloid) landscape", 431.8, 279.4},
        {17, "ANS1 C portrait", 431.8, 558.8},
        {22, "ANS1 E landscape", 1117.6, 863.6},
        {23, "Custom", 210, 297},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows[size_t(c.row)].name, QString::fromUtf8(c.name)) << "row " << c.row;
        EXPECT_NEAR(rows[size_t(c.row)].widthmm, c.w, 1e-9) << c.name;
        EXPECT_NEAR(rows[size_t(c.row)].heightmm, c.h, 1e-9) << c.name;
    }
}

TEST(Papers, WithoutTheLibraryDatabaseTheListIsEmpty)
{
    ASSERT_EQ(libraryIni, nullptr);
    Tpapers p;
    EXPECT_EQ(p.count(), 0);
    EXPECT_EQ(p.indexfromsize(210, 297), -1);
    EXPECT_FALSE(p.isCustom());
    EXPECT_EQ(p.paperWidth(), ensurePrint()->paperWidth());
    EXPECT_EQ(p.paperHeight(), ensurePrint()->paperHeight());
}

TEST_F(PapersTest, LookupFindsPapersWithin2mm)
{
    Tpapers p;
    ASSERT_EQ(p.count(), 24);
    EXPECT_TRUE(db()->tableExists(QStringLiteral("papers")));
    const int custom = p.count() - 1;
    struct Case {
        double w, h;
        const char* expected;
    } cases[] = {
        {210, 297, "A4 portrait"},
        {211.9, 295.1, "A4 portrait"},
        {212, 299, "A4 portrait"},       // 2 mm is still within
        {297, 210, "A4 landscape"},
        {216, 279, "ANS1 A (US Letter) portrait"},
        {146.5, 211, "A5 portrait"},
        {213, 297, "Custom"},
        {250, 350, "Custom"},            // between A4 and A3
    };
    for (const Case& c : cases) {
        const int i = p.indexfromsize(c.w, c.h, true);
        EXPECT_EQ(i, indexOf(p, c.expected)) << c.w << " x " << c.h;
        if (i == custom) {
            EXPECT_DOUBLE_EQ(p.names.object(i)->width, c.w / 1000);
            EXPECT_DOUBLE_EQ(p.names.object(i)->Height, c.h / 1000);
        }
    }
}

TEST_F(PapersTest, ThePrintersPaperComesFirstUnlessExcluded)
{
    Tpapers p;
    TPrint* pr = ensurePrint();
    const double w = pr->paperWidth(), h = pr->paperHeight();
    EXPECT_EQ(p.indexfromsize(w + 1, h - 1), 0);
    EXPECT_NE(p.indexfromsize(w, h, true), 0);
    EXPECT_DOUBLE_EQ(p.names.object(0)->width, w / 1000);

    // Turned, the printer's paper is found the other way round.
    pr->setLandscape(!pr->landscape());
    EXPECT_EQ(p.indexfromsize(h, w), 0);
    pr->setLandscape(!pr->landscape());

    // The "Use current printer paper" row has no size of its own: the printer's is reported.
    p.names.object(0)->width = 0;
    p.names.object(0)->Height = 0;
    p.setIndex(0);
    EXPECT_EQ(p.paperWidth(), w);
    EXPECT_EQ(p.paperHeight(), h);
    p.setIndex(indexOf(p, "A3 landscape"));
    EXPECT_DOUBLE_EQ(p.paperWidth(), 420);
    EXPECT_DOUBLE_EQ(p.paperHeight(), 297);
}

TEST_F(PapersTest, OnlyTheLastEntryIsCustom)
{
    Tpapers p;
    for (int i : {0, 1, p.count() - 2, p.count() - 1}) {
        p.setIndex(i);
        EXPECT_EQ(p.index(), i);
        EXPECT_EQ(p.isCustom(), i == p.count() - 1) << "index " << i;
    }
}

// Sizes are written back by name, the name bound: a name with quotes finds its own row, and a
// name that is also a column's name changes no other row.
TEST_F(PapersTest, SizesAreWrittenBackToTheRowOfTheirName)
{
    const QString quoted = QStringLiteral("Card \"5\" x 'x'");
    const QString colName = QStringLiteral("name");
    {
        Tpapers p;
        p.indexfromsize(213, 297, true);   // the Custom row takes the size
    }
    EXPECT_DOUBLE_EQ(column("Custom", "width"), 0.213);
    EXPECT_DOUBLE_EQ(column("A4 portrait", "width"), 0.21);
    for (const QString& n : {quoted, colName})
        ASSERT_TRUE(db()->ExecSQL(QStringLiteral("INSERT INTO `papers` (`name`, `width`, `height`, `left`, `top`, `right`, `bottom`) "
                                                 "VALUES (%1, 0.1, 0.1, 15, 15, 15, 15)").arg(TsqlBase::q(n))));
    {
        Tpapers p;   // the table is read as it is now, not made again
        ASSERT_EQ(p.count(), 26);
        EXPECT_DOUBLE_EQ(p.names.object(indexOf(p, "Custom"))->width, 0.213);
        Tpaper* q = p.names.object(int(p.names.strings.indexOf(quoted)));
        Tpaper* c = p.names.object(int(p.names.strings.indexOf(colName)));
        ASSERT_TRUE(q && c);
        q->width = 0.127;
        q->marginLeft = 3;
        c->Height = 0.4;
    }
    EXPECT_DOUBLE_EQ(column(quoted, "width"), 0.127);
    EXPECT_DOUBLE_EQ(column(quoted, "left"), 3);
    EXPECT_DOUBLE_EQ(column(colName, "height"), 0.4);
    EXPECT_DOUBLE_EQ(column("A4 portrait", "height"), 0.297) << "no other row changed";
    EXPECT_DOUBLE_EQ(column("A4 portrait", "left"), 15);
}

// The first entry has no size of its own: after a lookup filled in the printer's paper, the
// write-back keeps it at 0 x 0 (its margins are kept), so that the next run follows the printer.
TEST_F(PapersTest, ThePrintersPaperIsNotWrittenBack)
{
    const QString first = QStringLiteral("Use current printer paper");
    TPrint* pr = ensurePrint();
    {
        Tpapers p;
        EXPECT_EQ(p.indexfromsize(pr->paperWidth(), pr->paperHeight()), 0);
        ASSERT_GT(p.names.object(0)->width, 0);
        p.names.object(0)->marginLeft = 7;
    }
    EXPECT_EQ(column(first, "width"), 0);
    EXPECT_EQ(column(first, "height"), 0);
    EXPECT_DOUBLE_EQ(column(first, "left"), 7);

    // Turned, the printer's paper is the one reported the next time.
    pr->setLandscape(!pr->landscape());
    {
        Tpapers p;
        p.setIndex(0);
        EXPECT_DOUBLE_EQ(p.paperWidth(), pr->paperWidth());
        EXPECT_DOUBLE_EQ(p.paperHeight(), pr->paperHeight());
    }
    pr->setLandscape(!pr->landscape());
}

// Made inside a caller's transaction, the table and its rows join it and leave it open.
TEST_F(PapersTest, MakingTheTableLeavesACallersTransactionOpen)
{
    ASSERT_TRUE(db()->beginUpdate());
    {
        Tpapers p;
        EXPECT_EQ(p.count(), 24);
    }
    EXPECT_TRUE(db()->inTransaction());
    db()->endUpdate();
    EXPECT_DOUBLE_EQ(column(QStringLiteral("A4 portrait"), "width"), 0.21);
}

}  // namespace
