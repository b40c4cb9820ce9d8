// Style sets: the style table, filling a new database from the default styles, style levels,
// bitmap rows and the bitmap cache; hierarchy lines; the style unit's shut-down.
#include "i_Font.h"
#include "i_base.h"
#include "i_sqlite.h"
#include "i_style.h"
#include "style_test_util.h"
#include "i_style_def.h"
#include "i_macro.h"
#include "i_style_draw.h"
#include "i_view.h"
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// `SetUp` starts a fresh manager and then points the base directory at an empty "install" folder
// in the temporary directory. The default-styles file is looked for there, so tests control
// whether it exists. `TearDown` restores the base directory before freeing the manager.
class StyleSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshStyleMan();
        keepBase = os->basedir();
        os->setBasedir(dir.filePath(QStringLiteral("install")) + QLatin1Char('/'));
        QDir().mkpath(os->basedir());
        ASSERT_TRUE(db.open(dir.filePath(QStringLiteral("map.db")), TliteOpen::normal));
    }
    void TearDown() override
    {
        os->setBasedir(keepBase);
        freeStyleMan();
    }
    // A style database file with rows of name, type and definition.
    void writeStyles(const QString& file, const std::vector<QStringList>& rows)
    {
        TliteDB sdb;
        ASSERT_TRUE(sdb.open(file, TliteOpen::normal));
        TstyleMan::initStylesTable(&sdb);
        for (const QStringList& r : rows)
            ASSERT_TRUE(sdb.ExecSQL(QStringLiteral("INSERT INTO qv_styles (qv_name, qv_type, qv_definition) VALUES (") +
                                    TsqlBase::q(r[0]) + ", " + TsqlBase::q(r[1]) + ", " + TsqlBase::q(r[2]) + ")"));
    }
    // The defaults file lives directly under the current base directory, so `SetUp` must change
    // the base directory before this is called.
    QString defaultsFile() const { return os->basedir() + QStringLiteral("default styles.QVstyle"); }
    int rows(const QString& where = QString()) { return db.GetRowCount(QStringLiteral("qv_styles"), where); }

    QTemporaryDir dir;
    QString keepBase;
    TliteDB db;
};

// `initStylesTable` creates the table once with six columns. Calling it again keeps existing rows.
// It can also make a table under another name, and given no database it does nothing.
TEST_F(StyleSetTest, StyleTableIsMadeOnceWithItsColumns)
{
    TstyleMan::initStylesTable(&db);
    EXPECT_EQ(db.columnNames(QStringLiteral("qv_styles")),
              (QStringList{"qv_name", "qv_type", "qv_preview", "qv_based on", "qv_definition", "qv_number"}));
    // The type codes follow the column order listed above.
    EXPECT_EQ(db.columnTypes(), (std::vector<int>{1, 1, 17, 1, 1, 6}));
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO qv_styles (qv_name) VALUES ('kept')")));
    TstyleMan::initStylesTable(&db);
    EXPECT_EQ(rows(), 1);
    TstyleMan::initStylesTable(&db, QStringLiteral("other styles"));
    EXPECT_TRUE(db.tableExists(QStringLiteral("other styles")));
    TstyleMan::initStylesTable(nullptr);   // no database: nothing
}

// Constructing a set on a database without a style table copies every row of the defaults file.
// `StylesWithCapSymbols` lists only styles whose definition sets `caption.symbol.type`, reading
// lines split by LF or CR. "lake" has none and is left out.
TEST_F(StyleSetTest, EmptyDatabaseTakesTheDefaultStyles)
{
    writeStyles(defaultsFile(), {{"road", "line", "line.width=1\ncaption.symbol.type=solid circle"},
                                 {"lake", "polygon", "fill.colour=blue"},
                                 {"town", "point", "caption.symbol.type=target\rpriority=2"}});
    Tstylesetrec set(&db);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(set.StylesWithCapSymbols(), (QStringList{"road", "town"}));
    EXPECT_EQ(set.pointstyle, QStringLiteral("none"));
    EXPECT_EQ(set.polystyle, QStringLiteral("none"));
    ASSERT_TRUE(set.styles());
    // The styles object's `tag` holds the owning set's address.
    EXPECT_EQ(set.styles()->tag, reinterpret_cast<intptr_t>(&set));
    EXPECT_EQ(set.db(), &db);
    EXPECT_EQ(set.bitmapFolder(), os->basedir() + QStringLiteral("data/symbols/"));

    // A set that has its table keeps it: the defaults are not read again.
    writeStyles(defaultsFile(), {{"extra", "line", ""}});
    set.reload();
    EXPECT_EQ(rows(), 3);
}

// With no defaults file, the table is still created, but empty, and looking for defaults does not
// create the file.
TEST_F(StyleSetTest, WithoutDefaultsTheTableStartsEmptyAndNoFileIsMade)
{
    Tstylesetrec set(&db);
    EXPECT_TRUE(db.tableExists(QStringLiteral("qv_styles")));
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(set.StylesWithCapSymbols().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(defaultsFile()));
}

// With no defaults file, the set takes its styles from the database behind `libraryIni`. The
// global is swapped only around the constructor and restored before any assertion can return
// early.
TEST_F(StyleSetTest, LibraryDatabaseServesWhenThereIsNoDefaultsFile)
{
    const QString libFile = dir.filePath(QStringLiteral("library.db"));
    writeStyles(libFile, {{"from library", "line", ""}});
    TliteDB lib;
    ASSERT_TRUE(lib.open(libFile, TliteOpen::normal));
    TliteIni ini(&lib, QStringLiteral("settings"));
    TliteIni* keep = libraryIni;
    libraryIni = &ini;
    Tstylesetrec set(&db);
    libraryIni = keep;
    EXPECT_EQ(rows(QStringLiteral("qv_name = 'from library'")), 1);
}

// A table made without `qv_number` has the column added when a set opens it.
TEST_F(StyleSetTest, OlderTablesGetTheNumberColumn)
{
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE qv_styles (qv_name TEXT, qv_type TEXT, qv_definition TEXT)")));
    Tstylesetrec set(&db);
    EXPECT_TRUE(db.columnExists(QStringLiteral("qv_styles"), QStringLiteral("qv_number")));
}

// `createEmpty` makes the table but skips the defaults file even when one exists. Its default line
// style is "none".
TEST_F(StyleSetTest, CreateEmptyMakesTheTableButImportsNothing)
{
    writeStyles(defaultsFile(), {{"road", "line", ""}});
    auto set = Tstylesetrec::createEmpty(&db);
    EXPECT_TRUE(db.tableExists(QStringLiteral("qv_styles")));
    EXPECT_EQ(rows(), 0);
    ASSERT_TRUE(set->styles());
    EXPECT_EQ(set->styles()->tag, reinterpret_cast<intptr_t>(set.get()));
    EXPECT_EQ(set->linestyle, QStringLiteral("none"));
}

// `StyleLevel` reads the `priority` key of the style matching name and type. The names are
// inserted quoted, so the apostrophe and the SQL-like text are plain characters. Each row is
// inserted after the set exists, because the set made the table.
TEST_F(StyleSetTest, StyleLevelReadsThePriority)
{
    Tstylesetrec set(&db);
    for (const QStringList& r : std::vector<QStringList>{{"O'Hara", "line", "priority=4"},
                                                         {"plain", "polygon", "caption=x\r\npriority=2"},
                                                         {"wordy", "line", "priority=high"},
                                                         {"x' OR '1'='1", "text", "priority=9"},
                                                         {"road", "point", "priority=5"}})
        ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO qv_styles (qv_name, qv_type, qv_definition) VALUES (") +
                               TsqlBase::q(r[0]) + ", " + TsqlBase::q(r[1]) + ", " + TsqlBase::q(r[2]) + ")"));
    struct Case {
        QString name;
        int obType, level;
    };
    // Going by the rows, type 2 finds the line row, 6 the polygon, 1 the point and 20 the text.
    // Type 0 also finds "O'Hara", while 6 does not. A non-numeric priority, an unknown name, or
    // "x" (which does not match the longer name) each give 0.
    const std::vector<Case> cases = {
        {"O'Hara", 2, 4}, {"O'Hara", 0, 4},       {"O'Hara", 6, 0},   // the quote is part of the name
        {"plain", 6, 2},  {"wordy", 2, 0},        {"missing", 2, 0},
        {"road", 1, 5},   {"x' OR '1'='1", 20, 9}, {"x", 20, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(set.StyleLevel(c.name, c.obType), c.level) << c.name.toStdString() << " " << c.obType;
}

TEST_F(StyleSetTest, BitmapRowsAndTheCache)
{
    Tstylesetrec set(&db);
    // The embedded NUL bytes check that bitmap rows are stored as binary, with all 11 bytes read
    // back.
    const QByteArray bytes("BM\0\1\2binary", 11);
    QByteArray read;
    EXPECT_FALSE(set.bitmapRow(QStringLiteral("flag"), read));
    ASSERT_TRUE(set.addBitmapRow(QStringLiteral("flag"), bytes));
    // Outside a caller's transaction, `addBitmapRow` leaves no transaction open.
    EXPECT_FALSE(db.inTransaction());
    ASSERT_TRUE(set.bitmapRow(QStringLiteral("flag"), read));
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(rows(QStringLiteral("qv_type = 'bitmap'")), 1);

    // Inside a caller's transaction the row joins it.
    ASSERT_TRUE(db.beginUpdate());
    EXPECT_TRUE(set.addBitmapRow(QStringLiteral("it's"), bytes));
    EXPECT_TRUE(db.inTransaction());
    db.endUpdate();
    EXPECT_TRUE(set.bitmapRow(QStringLiteral("it's"), read));

    // Cache keys ignore case, so "FLAG" finds the "flag" entry. Caching under "Flag" replaces it,
    // leaving one entry that now holds the newer 3×3 image. `reload` empties the cache.
    EXPECT_EQ(set.cachedBitmap(QStringLiteral("flag")), nullptr);
    QImage* first = set.cacheBitmap(QStringLiteral("flag"), std::make_unique<QImage>(2, 2, QImage::Format_RGB32));
    EXPECT_EQ(set.cachedBitmap(QStringLiteral("FLAG")), first);
    QImage* second = set.cacheBitmap(QStringLiteral("Flag"), std::make_unique<QImage>(3, 3, QImage::Format_RGB32));
    EXPECT_EQ(set.bitmaps().size(), 1u);
    EXPECT_EQ(set.cachedBitmap(QStringLiteral("flag")), second);
    EXPECT_EQ(second->width(), 3);
    set.reload();
    EXPECT_TRUE(set.bitmaps().empty());
}

// `macro` hands the command to the manager. A null macro and a non-style command return false.
// Deleting removes the type-6 style added just before.
TEST_F(StyleSetTest, MacroRunsTheManagersStyleCommands)
{
    Tstylesetrec set(&db);
    EXPECT_FALSE(set.macro(nullptr));
    ensureStyleMan()->addStyle(&set, QStringLiteral("wood"), QString(), 6, 0, QStringList{QStringLiteral("fill.colour=green")});
    ASSERT_TRUE(styleMan->styleExists(&set, 6, QStringLiteral("wood")));
    Tmacro mc;
    mc.command = 91;   // "delete style"
    mc.name = QStringLiteral("wood");
    EXPECT_TRUE(set.macro(&mc));
    EXPECT_FALSE(styleMan->styleExists(&set, 6, QStringLiteral("wood")));
    mc.command = 0;   // "goto" is no style command
    EXPECT_FALSE(set.macro(&mc));
}

// What the line drawer is handed: the manager's own style definition after the call.
class HierarchyLinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sm = freshStyleMan();
        image.fill(Qt::transparent);
        painter.begin(&image);
        view.canvas = &painter;
        view.box = QRect(0, 0, 64, 64);
        view.setPpmm(5);
    }
    void TearDown() override
    {
        painter.end();
        freeStyleMan();
    }
    // Draws a short diagonal at the given level and returns the base line data from the
    // hierarchy's style definition. If there is none, it returns a static default `TLineData`. The
    // reference points into the style definition, so it is only good until the next draw.
    const TLineData& draw(int level)
    {
        sm->LineHierarchy->DrawHierarchicalLine(&view, level, Txyvalues{{0, 0}, {10, 10}});
        const Tstyledef* sd = sm->LineHierarchy->styledef;
        EXPECT_EQ(sd->obType, 2);
        static const TLineData none;
        return sd->Line && sd->Line->base ? *sd->Line->base : none;
    }

    TstyleMan* sm = nullptr;
    QImage image{64, 64, QImage::Format_ARGB32_Premultiplied};
    QPainter painter;
    Tview view;
};

// With nothing loaded, each level has its own width, gap, dash, line type and colour. Level 7
// keeps the default width with a grey colour. Drawing also copies the view's 5 pixels per mm into
// the manager.
TEST_F(HierarchyLinesTest, BuiltInLevels)
{
    const int solid = TstyleMan::lineCode(QStringLiteral("solid"));
    const int dashed = TstyleMan::lineCode(QStringLiteral("dashed"));
    struct Case {
        int level;
        double width, gap, dash;
        int type;
        TColor colour;
    };
    const TLineData plain;
    const std::vector<Case> cases = {
        {0, 2, plain.gap, plain.dash, solid, 0},   {1, 1, plain.gap, plain.dash, solid, 0},
        {2, 0.5, plain.gap, plain.dash, dashed, 0}, {3, 0.3, 2, plain.dash, dashed, 0},
        {4, 0.2, 3, 1, dashed, 0},                  {7, plain.width, plain.gap, plain.dash, solid, 0xC0C0C0},
    };
    for (const Case& c : cases) {
        const TLineData& l = draw(c.level);
        EXPECT_DOUBLE_EQ(l.width, c.width) << c.level;
        EXPECT_DOUBLE_EQ(l.gap, c.gap) << c.level;
        EXPECT_DOUBLE_EQ(l.dash, c.dash) << c.level;
        EXPECT_EQ(l.linetype, c.type) << c.level;
        EXPECT_EQ(l.colour, c.colour) << c.level;
    }
    EXPECT_DOUBLE_EQ(sm->ppmm, 5);
}

TEST_F(HierarchyLinesTest, LoadedLevelsReplaceTheBuiltInOnes)
{
    // One string per level, with properties separated by commas. Red reads back as 0x0000FF in
    // `TColor`.
    sm->LineHierarchy->loadDefs({"line.width=3, line.colour=red", "", "line.type=dotted"});
    EXPECT_DOUBLE_EQ(draw(0).width, 3);
    EXPECT_EQ(draw(0).colour, 0x0000FFu);
    // A loaded empty string still occupies level 1 but sets nothing. So level 1 gets the default
    // width, not the built-in 1.
    EXPECT_DOUBLE_EQ(draw(1).width, TLineData().width);   // a loaded empty level sets nothing
    EXPECT_EQ(draw(2).linetype, TstyleMan::lineCode(QStringLiteral("dotted")));
    EXPECT_DOUBLE_EQ(draw(3).gap, 2);                     // past the loaded ones: built in
    // After `clear`, level 0 is built in again, with width 2.
    sm->LineHierarchy->clear();
    EXPECT_DOUBLE_EQ(draw(0).width, 2);
}

// The style unit's shut-down frees the manager and then the font service, once, whatever the
// foundation frees after it.
TEST(StyleUnitEnd, ProgramEndsCleanlyWithManagerAndFonts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!os)
                os = new Tos();
            if (!fontMan)
                fontMan = new TfontMan();
            ensureStyleMan();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}   // namespace
