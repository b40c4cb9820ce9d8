// The symbol manager: symbol and bitmap rows of a style set, and the basic symbols.
#include "comma_locale.h"
#include "i_base.h"
#include "i_symbol.h"
#include "style_set_fixture.h"
#include <QFile>
#include <QDir>
#include <gtest/gtest.h>

namespace {

class SymbolManTest : public RowsSetTest {
protected:
    // The manager is built without a library, so it holds no basic symbols; these tests use only
    // its calls on the rows and bitmaps of the fixture's style set ssr.
    TsymbolMan man{nullptr};
};

TEST_F(SymbolManTest, NewSymbolsGetFreeNames)
{
    // NewSymbol takes "New", then "New (n)" with n counting up from 1 until the name is free among
    // symbol rows.
    EXPECT_EQ(man.NewSymbol(ssr.get()), QStringLiteral("New"));
    EXPECT_EQ(man.NewSymbol(ssr.get()), QStringLiteral("New (1)"));
    // A range row named "New (2)" does not take that name from symbols, so free names are checked
    // among symbol rows only.
    insert(QStringLiteral("New (2)"), QStringLiteral("range"), QString());   // another kind of row
    EXPECT_EQ(man.NewSymbol(ssr.get()), QStringLiteral("New (2)"));
    QStringList names;
    man.SymbolList(ssr.get(), names);
    // SymbolList returns only symbol rows, so the range row is absent.
    EXPECT_EQ(names, (QStringList{"New", "New (1)", "New (2)"}));
    EXPECT_TRUE(man.symbolExists(ssr.get(), QStringLiteral("New (1)")));
    // Names compare case-sensitively: "new" does not find "New".
    EXPECT_FALSE(man.symbolExists(ssr.get(), QStringLiteral("new")));

    // Without a style set nothing is done.
    EXPECT_EQ(man.NewSymbol(nullptr), QString());
    // names still holds three entries here, and the expectation below shows SymbolList empties the
    // list even when it has no set to read.
    man.SymbolList(nullptr, names);
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(SymbolManTest, DuplicateRenameAndDelete)
{
    // The apostrophe checks that names are quoted in the manager's SQL; the definition carries its
    // own name= line.
    insert(QStringLiteral("O'Hara"), QStringLiteral("symbol"), QStringLiteral("name=O'Hara\ncount=0"));
    insert(QStringLiteral("other"), QStringLiteral("symbol"), QStringLiteral("count=0"));
    // The copy takes the first free suffix, " (1)".
    const QString copy = man.DuplicateSymbol(ssr.get(), QStringLiteral("O'Hara"));
    EXPECT_EQ(copy, QStringLiteral("O'Hara (1)"));
    // The definition is copied verbatim, so its name= line still says O'Hara; TsqlBase::q quotes
    // the copy's name for the condition.
    EXPECT_EQ(db.getColumnValue(QStringLiteral("qv_styles"), QStringLiteral("qv_definition"),
                                QStringLiteral("qv_name = ") + TsqlBase::q(copy)),
              QStringLiteral("name=O'Hara\ncount=0"));

    // Renaming onto a symbol that exists would hide one of the two.
    EXPECT_FALSE(man.RenameSymbol(ssr.get(), copy, QStringLiteral("other")));
    // A refused rename leaves exactly one row named other, so nothing was written.
    EXPECT_EQ(rows(QStringLiteral("qv_name = 'other'")), 1);
    // A free target name is accepted, apostrophe and all, and the old name then no longer exists.
    EXPECT_TRUE(man.RenameSymbol(ssr.get(), copy, QStringLiteral("it's new")));
    EXPECT_TRUE(man.symbolExists(ssr.get(), QStringLiteral("it's new")));
    EXPECT_FALSE(man.symbolExists(ssr.get(), copy));

    man.DeleteSymbol(ssr.get(), QStringLiteral("O'Hara"));
    EXPECT_FALSE(man.symbolExists(ssr.get(), QStringLiteral("O'Hara")));
    insert(QStringLiteral("a range"), QStringLiteral("range"), QString());
    // DeleteAllSymbols removes only symbol rows; the range row inserted just before survives.
    man.DeleteAllSymbols(ssr.get());
    EXPECT_EQ(rows(QStringLiteral("qv_type = 'symbol'")), 0);
    EXPECT_EQ(rows(QStringLiteral("qv_type = 'range'")), 1);
}

TEST_F(SymbolManTest, SymbolRefsNameTheSymbolsTheElementsShow)
{
    // CRLF line ends; count=3, where elements 0 and 2 are symbol elements naming cross and rock
    // and element 1 is a line.
    insert(QStringLiteral("pair"), QStringLiteral("symbol"),
           QStringLiteral("name=pair\r\ncount=3\r\nelement.0.type=symbol\r\nelement.0.symbol=cross\r\n"
                          "element.1.type=line\r\nelement.2.type=symbol\r\nelement.2.symbol=rock"));
    // Referenced names are joined with '~' in element order; the line element adds nothing.
    EXPECT_EQ(man.SymbolRefs(ssr.get(), QStringLiteral("pair")), QStringLiteral("cross~rock"));
    // An unknown symbol gives an empty string rather than a failure.
    EXPECT_EQ(man.SymbolRefs(ssr.get(), QStringLiteral("missing")), QString());
}

TEST_F(SymbolManTest, PurgeBitmapsKeepsTheBitmapsSymbolsName)
{
    // Symbol s uses used.png through an image element's "bitmap file" key; symbol t uses no
    // bitmap.
    insert(QStringLiteral("s"), QStringLiteral("symbol"),
           QStringLiteral("count=1\r\nelement.0.type=image\r\nelement.0.bitmap file=used.png"));
    insert(QStringLiteral("t"), QStringLiteral("symbol"), QStringLiteral("count=0"));
    insertBitmap(QStringLiteral("used.png"), png(qRgb(255, 0, 0)));
    insertBitmap(QStringLiteral("unused.png"), png(qRgb(0, 255, 0)));
    // Sharing a symbol's name does not keep a bitmap: no element refers to it, so the purge drops
    // it.
    insertBitmap(QStringLiteral("s"), png(qRgb(0, 0, 255)));   // named like a symbol, used by none
    // Styles name bitmaps of their own records too.
    insert(QStringLiteral("p"), QStringLiteral("point"), QStringLiteral("symbol.filename=point.png"));
    // Point, text and polygon styles name bitmaps through symbol.filename, caption.symbol.filename
    // and fill.symbol.filename, and each such bitmap must survive the purge.
    insert(QStringLiteral("c"), QStringLiteral("text"), QStringLiteral("caption.symbol.filename=caption.png"));
    insert(QStringLiteral("f"), QStringLiteral("polygon"), QStringLiteral("fill.colour=red\r\nfill.symbol.filename=fill.png"));
    for (const char* name : {"point.png", "caption.png", "fill.png"})
        insertBitmap(QString::fromLatin1(name), png(qRgb(9, 9, 9)));
    // The flag is set beforehand so the expectation after the purge shows that PurgeBitmaps clears
    // it.
    ssr->bitmapschanged = true;
    man.PurgeBitmaps(ssr.get());
    QStringList left;
    // The order of BitmapList is not relied on, hence the sort before comparing.
    EXPECT_TRUE(man.BitmapList(ssr.get(), left));
    left.sort();
    EXPECT_EQ(left, (QStringList{"caption.png", "fill.png", "point.png", "used.png"}));
    EXPECT_FALSE(ssr->bitmapschanged);
    // Purging removes bitmap rows only; both symbol rows remain.
    EXPECT_EQ(rows(QStringLiteral("qv_type = 'symbol'")), 2);
}

TEST_F(SymbolManTest, BitmapsComeFromTheCacheTheRowsOrTheSymbolFolder)
{
    insertBitmap(QStringLiteral("row.png"), png(qRgb(255, 0, 0)));
    // The first lookup decodes the bitmap row and keeps the image in the set's cache.
    QImage* fromRow = man.getBitmap(ssr.get(), QStringLiteral("row.png"));
    ASSERT_NE(fromRow, nullptr);
    EXPECT_EQ(fromRow->pixel(0, 0), qRgb(255, 0, 0));
    // Lookups are cached by name: the same pointer comes back and no second entry is made.
    EXPECT_EQ(man.getBitmap(ssr.get(), QStringLiteral("row.png")), fromRow);   // loaded once
    EXPECT_EQ(ssr->bitmaps().size(), 1u);

    // Files are read only inside the set's symbol folder, and then kept as rows.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("symbols/sub")));
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(picture.save(path("symbols/sub/file.png")));
    ASSERT_TRUE(picture.save(path("outside.png")));
    // With no symbol folder, no file is read at all.
    ssr->symbolFolder.clear();
    EXPECT_EQ(man.getBitmap(ssr.get(), QStringLiteral("sub/file.png")), nullptr);   // no folder: no files
    ssr->symbolFolder = path("symbols");
    // A relative path climbing out with "..", an absolute path to an existing file outside the
    // folder, and a missing file are all refused.
    for (const QString& refused : {QStringLiteral("../outside.png"), path("outside.png"), QStringLiteral("missing.png")})
        EXPECT_EQ(man.getBitmap(ssr.get(), refused), nullptr) << refused.toStdString();
    // A file found inside the folder is loaded and stored as a new bitmap row under its relative
    // name, giving two bitmap rows.
    QImage* fromFile = man.getBitmap(ssr.get(), QStringLiteral("sub/file.png"));
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->size(), QSize(3, 2));
    EXPECT_EQ(rows(QStringLiteral("qv_type = 'bitmap' AND qv_name = 'sub/file.png'")), 1);
    EXPECT_EQ(rows(QStringLiteral("qv_type = 'bitmap'")), 2);
    // Without a style set the lookup gives nullptr.
    EXPECT_EQ(man.getBitmap(nullptr, QStringLiteral("row.png")), nullptr);
}

TEST_F(SymbolManTest, UpdateBitmapReplacesInPlaceOrDrops)
{
    auto red = std::make_unique<QImage>(2, 2, QImage::Format_RGB32);
    red->fill(qRgb(255, 0, 0));
    // UpdateBitmap takes the unique_ptr by reference and moves the image out of it.
    man.UpdateBitmap(ssr.get(), QStringLiteral("a.png"), red);
    EXPECT_EQ(red, nullptr);   // the cache took it
    QImage* cached = man.getBitmap(ssr.get(), QStringLiteral("a.png"));
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(rows(QStringLiteral("qv_type = 'bitmap'")), 1);

    // A symbol showing the bitmap sees the new picture; the row is rewritten, not doubled.
    Telement* shown = nullptr;
    {
        // The element's bm is pointed at the cached image so the test can check that a holder of
        // the pointer keeps a valid object through replacing and dropping.
        Tsymbol& sym = *ensureStyleMan()->fsym;
        sym.clear();
        // add returns the index of the new element.
        shown = sym.elements[size_t(sym.add())].get();
        shown->bm = cached;
    }
    auto green = std::make_unique<QImage>(5, 5, QImage::Format_RGB32);
    green->fill(qRgb(0, 255, 0));
    // The new image is assigned into the existing cached QImage: the pointer stays the same and
    // the size becomes 5x5, while the one bitmap row is rewritten.
    man.UpdateBitmap(ssr.get(), QStringLiteral("a.png"), green);
    EXPECT_EQ(man.getBitmap(ssr.get(), QStringLiteral("a.png")), cached);
    EXPECT_EQ(cached->size(), QSize(5, 5));
    EXPECT_EQ(rows(QStringLiteral("qv_type = 'bitmap'")), 1);
    QByteArray data;
    // The row's qv_preview blob holds the encoded image; its decoded first pixel being green shows
    // the row was rewritten.
    ASSERT_TRUE(db.getColumnBlob(QStringLiteral("qv_styles"), QStringLiteral("qv_preview"),
                                 QStringLiteral("qv_type = 'bitmap'"), data));
    EXPECT_EQ(QImage::fromData(data).pixel(0, 0), qRgb(0, 255, 0));

    // Dropping it empties the cached object, which records and renderers may still point at;
    // the bitmap coming back fills that same object again.
    std::unique_ptr<QImage> none;
    // An empty pointer drops the bitmap: its row is deleted and the cached object is nulled but
    // kept, so shown->bm still points at it while lookups give nullptr.
    man.UpdateBitmap(ssr.get(), QStringLiteral("a.png"), none);
    EXPECT_EQ(rows(QStringLiteral("qv_type = 'bitmap'")), 0);
    EXPECT_EQ(shown->bm, cached);
    EXPECT_TRUE(cached->isNull());
    EXPECT_EQ(man.getBitmap(ssr.get(), QStringLiteral("a.png")), nullptr);
    auto blue = std::make_unique<QImage>(3, 3, QImage::Format_RGB32);
    blue->fill(qRgb(0, 0, 255));
    // Bringing the bitmap back refills that same object, and the cache still has a single entry.
    man.UpdateBitmap(ssr.get(), QStringLiteral("a.png"), blue);
    EXPECT_EQ(man.getBitmap(ssr.get(), QStringLiteral("a.png")), cached);
    EXPECT_EQ(cached->pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(ssr->bitmaps().size(), 1u);
    // Leaves the shared symbol empty, with no element pointing at this test's cached image.
    ensureStyleMan()->fsym->clear();
}

// ---- basic symbols ----

class BasicSymbolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureStyleMan();
        ASSERT_TRUE(dir.isValid());
        // The library database is created in a fresh temporary folder for each test, so the basic
        // symbols table starts absent.
        ASSERT_TRUE(lib.open(dir.filePath(QStringLiteral("library.db")), TliteOpen::normal));
    }
    // The empty condition counts every row of the "basic symbols" table.
    int rowCount() { return lib.GetRowCount(QStringLiteral("basic symbols"), QString()); }

    QTemporaryDir dir;
    TliteDB lib;
};

TEST_F(BasicSymbolsTest, CountWithAndWithoutTheUkSplitCircle)
{
    TsymbolMan none(nullptr);
    EXPECT_TRUE(none.basicSymbols.isEmpty());
    EXPECT_EQ(none.getbasic(QStringLiteral("solid circle")), nullptr);

    // With false there are 40 symbols, no split circle, and the manager writes 40 rows into the
    // library's table.
    TsymbolMan elsewhere(&lib, false);
    EXPECT_EQ(elsewhere.basicSymbols.size(), 40);
    EXPECT_FALSE(elsewhere.basicSymbols.contains(QStringLiteral("split circle")));
    EXPECT_EQ(rowCount(), 40);

    TsymbolMan uk(&lib, true);   // made anew, not added to
    EXPECT_EQ(uk.basicSymbols.size(), 41);
    // Split circle goes in at index 38, before bitmap symbol and font symbol, which move to 39 and
    // 40, so font symbol stays last.
    EXPECT_EQ(uk.basicSymbols.at(38), QStringLiteral("split circle"));
    EXPECT_EQ(uk.basicIds.at(38), 20);
    EXPECT_EQ(rowCount(), 41);
    EXPECT_EQ(uk.basicSymbols.at(1), QStringLiteral("solid circle"));
    EXPECT_EQ(uk.basicSymbols.last(), QStringLiteral("font symbol"));

    // Lookups use the definitions kept at build, not the table.
    ASSERT_TRUE(lib.ExecSQL(QStringLiteral("UPDATE \"basic symbols\" SET qv_definition = 'count=0'")));
    Tsymbol* circle = uk.getbasic(QStringLiteral("solid circle"));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->count(), 1);
}

TEST_F(BasicSymbolsTest, EachBasicSymbolHasItsIdElementsAndFrame)
{
    // Listed in the order of basicSymbols without the split circle, with the expected uid and
    // element count.
    struct Case {
        const char* name;
        int id, elements;
    } cases[] = {
        {"none", 1000, 0},           {"solid circle", 1, 1},      {"empty circle", 2, 1},     {"solid square", 3, 1},
        {"empty square", 4, 1},      {"solid triangle", 5, 1},    {"empty triangle", 6, 1},   {"solid star", 7, 1},
        {"empty star", 8, 1},        {"arrow", 9, 1},             {"narrow arrow 75%", 10, 1}, {"narrow arrow 50%", 11, 1},
        {"narrow arrow 25%", 12, 1}, {"arrow head", 13, 1},       {"question mark", 14, 1},   {"target", 16, 2},
        {"diagonal cross", 17, 2},   {"deciduous tree", 100, 2},  {"coniferous tree", 102, 5}, {"pasture", 104, 9},
        {"rock", 106, 3},            {"marsh", 108, 10},          {"radio tower", 110, 3},    {"lighthouse", 111, 12},
        {"wind generator", 112, 7},  {"mound", 113, 24},          {"airstrip", 114, 1},       {"airport", 115, 2},
        {"heliport", 116, 4},        {"lightship", 117, 14},      {"windmill", 118, 6},       {"battle", 119, 2},
        {"benchmark", 120, 3},       {"flow arrow", 121, 4},      {"cross", 122, 2},          {"boundary post", 123, 3},
        {"pylon", 124, 3},           {"flow direction", 125, 2},  {"bitmap symbol", 18, 0},   {"font symbol", 15, 0},
    };
    TsymbolMan man(&lib, false);
    ASSERT_EQ(man.basicSymbols.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(man.basicSymbols.at(qsizetype(i)), name);
        Tsymbol* s = man.getbasic(name);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->uid, c.id) << c.name;
        EXPECT_TRUE(s->isPredefined);
        EXPECT_EQ(s->name(), name);
        EXPECT_EQ(s->count(), c.elements) << c.name;
        // Only ids from 100 to 999 are checked against TstyleMan::SymbolCode; lower ids and 1000
        // are not.
        if (c.id >= 100 && c.id < 1000) {
            EXPECT_EQ(TstyleMan::SymbolCode(name), c.id) << c.name;
        }
        // Every point of every element lies within ±100 on both axes.
        for (const auto& e : s->elements)
            for (const xyrec& p : e->xy) {
                EXPECT_LE(std::abs(p.x), 100) << c.name;
                EXPECT_LE(std::abs(p.y), 100) << c.name;
            }
    }
    EXPECT_EQ(man.getbasic(QStringLiteral("no such symbol")), nullptr);

    Tsymbol* deciduous = man.getbasic(QStringLiteral("deciduous tree"));
    EXPECT_EQ(deciduous->elements[0]->xy.size(), 26u);
    Tsymbol* airport = man.getbasic(QStringLiteral("airport"));
    EXPECT_EQ(airport->elements[0]->xy.size(), 37u);
    Tsymbol* cross = man.getbasic(QStringLiteral("diagonal cross"));
    EXPECT_EQ(cross->elements[1]->size, 35);

    // The question mark's box runs from its bottom at -95 to the top of the frame.
    Tsymbol* question = man.getbasic(QStringLiteral("question mark"));
    const Telement& q = *question->elements[0];
    EXPECT_EQ(q.obType, 3);
    EXPECT_EQ(q.text, QStringLiteral("?"));
    EXPECT_TRUE(q.bold);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The bounding box is taken from a copy made by assign, not from the stored element.
    Telement copy;
    copy.assign(q);
    copy.getboundingbox(x1, y1, x2, y2);
    EXPECT_EQ(y1, -95);
    EXPECT_EQ(y2, 95);
    // A width of 184.53 matches the element's width field, checked again under the comma locale
    // below.
    EXPECT_NEAR(x2 - x1, 184.53, 1e-9);
}

TEST_F(BasicSymbolsTest, BuiltInACommaLocaleTheyReadTheSame)
{
    // With the comma locale in force, the exact values 86.6, -50 and 184.53 are still expected, so
    // the definitions must parse the same under it.
    CommaLocale comma;
    TsymbolMan man(&lib, false);
    Tsymbol* triangle = man.getbasic(QStringLiteral("solid triangle"));
    ASSERT_EQ(triangle->count(), 1);
    ASSERT_EQ(triangle->elements[0]->xy.size(), 4u);
    EXPECT_EQ(triangle->elements[0]->xy[1].x, 86.6);
    EXPECT_EQ(triangle->elements[0]->xy[1].y, -50);
    Tsymbol* question = man.getbasic(QStringLiteral("question mark"));
    EXPECT_EQ(question->elements[0]->width, 184.53);
}

}   // namespace
