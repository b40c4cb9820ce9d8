// The style manager's range, chart and symbol rows.
#include "i_symbol.h"
#include "style_set_fixture.h"
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QString kRange = QStringLiteral("range");
const QString kChart = QStringLiteral("chart");

// Fixture over RowsSetTest, which supplies `ssr`, `db`, `insert`, `rows`, `path` and
// `makeRowsTable` as used below. `sm` is bound once per test to the manager from `ensureStyleMan`.
class StyleRowsTest : public RowsSetTest {
protected:
    // A reference rather than a copy, so every call below and every check of `sm.fsym` or
    // `sm.symbolMan` acts on the one shared manager.
    TstyleMan& sm = *ensureStyleMan();

    // A second style-set file with its own table.
    void makeSetFile(const QString& file, const std::vector<std::pair<QString, QString>>& ranges)
    {
        // Opens the file with `TliteOpen::normal`, which the missing-file tests rely on to create
        // it, then gives it the same table layout as the fixture's database.
        TliteDB other;
        ASSERT_TRUE(other.open(file, TliteOpen::normal));
        makeRowsTable(other);
        // Rows go in the order given. Callers pass them unsorted, such as b before a, so a sorted
        // listing proves the reader sorts. `TsqlBase::q` quotes each value, so names with
        // apostrophes are stored as they are.
        for (const auto& [name, definition] : ranges)
            other.ExecSQL(QStringLiteral("INSERT INTO qv_styles (qv_name, qv_type, qv_definition) VALUES (")
                          + TsqlBase::q(name) + QStringLiteral(",'range',") + TsqlBase::q(definition) + QLatin1Char(')'));
    }

    // Reads one range row's definition from any open database. It is used on the fixture's `db`
    // and on separately opened target and export files. The name is quoted into the where clause.
    QString definitionOf(TliteDB& in, const QString& name)
    {
        return in.getColumnValue(QStringLiteral("qv_styles"), QStringLiteral("qv_definition"),
                                 QStringLiteral("qv_type = 'range' AND qv_name = ") + TsqlBase::q(name));
    }
};

// `NewRangeName` returns the base name when it is free and otherwise counts up with a space and a
// number. Only rows of the asked type block a name. With "Range" and "Range 1" taken as ranges and
// "Range 2" only as a chart, the answer is "Range 2". Without a base name it starts from "New".
TEST_F(StyleRowsTest, NewRangeNamesCountUpFromOne)
{
    EXPECT_EQ(sm.NewRangeName(kRange, ssr.get(), QStringLiteral("Range")), QStringLiteral("Range"));
    insert(QStringLiteral("Range"), kRange, QString());
    insert(QStringLiteral("Range 1"), kRange, QString());
    insert(QStringLiteral("Range 2"), kChart, QString());   // a chart does not take a range's name
    EXPECT_EQ(sm.NewRangeName(kRange, ssr.get(), QStringLiteral("Range")), QStringLiteral("Range 2"));
    EXPECT_EQ(sm.NewRangeName(kRange, ssr.get()), QStringLiteral("New"));
    insert(QStringLiteral("New"), kRange, QString());
    EXPECT_EQ(sm.NewRangeName(kRange, ssr.get()), QStringLiteral("New 1"));
}

// `addRange` never overwrites. An empty name becomes "default", and a taken range name gets the
// next free suffix. A chart may share a range's name, so two rows named "default" exist. A null
// set adds nothing and returns an empty string.
TEST_F(StyleRowsTest, AddingNeverHidesARangeOfTheSameName)
{
    EXPECT_EQ(sm.addRange(kRange, ssr.get(), QString(), QStringLiteral("a")), QStringLiteral("default"));
    EXPECT_EQ(sm.addRange(kRange, ssr.get(), QStringLiteral("default"), QStringLiteral("b")), QStringLiteral("default 1"));
    EXPECT_EQ(sm.addRange(kChart, ssr.get(), QStringLiteral("default"), QStringLiteral("type=pie")),
              QStringLiteral("default"));
    QString definition = QStringLiteral("unchanged");
    ASSERT_TRUE(sm.getRange(kRange, ssr.get(), QStringLiteral("default"), definition));
    EXPECT_EQ(definition, QStringLiteral("a"));
    EXPECT_EQ(rows(QStringLiteral("qv_name = 'default'")), 2);
    EXPECT_EQ(sm.addRange(kRange, nullptr, QStringLiteral("x"), QString()), QString());
}

// A failed `getRange` returns false and leaves the out-parameter untouched. Among duplicate rows
// the later one is read. `UpdateRange` changes only existing rows. `RenameRange` refuses a name
// already in use, and `deleteRange` removes every row of that name.
TEST_F(StyleRowsTest, ReadUpdateRenameAndDelete)
{
    QString definition = QStringLiteral("unchanged");
    EXPECT_FALSE(sm.getRange(kRange, ssr.get(), QStringLiteral("heights"), definition));
    EXPECT_EQ(definition, QStringLiteral("unchanged"));
    EXPECT_FALSE(sm.getRange(kRange, nullptr, QStringLiteral("heights"), definition));

    insert(QStringLiteral("heights"), kRange, QStringLiteral("old"));
    insert(QStringLiteral("heights"), kRange, QStringLiteral("newer"));   // left by an older program
    insert(QStringLiteral("depths"), kRange, QStringLiteral("d"));
    ASSERT_TRUE(sm.getRange(kRange, ssr.get(), QStringLiteral("heights"), definition));
    EXPECT_EQ(definition, QStringLiteral("newer"));   // the last row wins
    EXPECT_TRUE(sm.RangeExists(kRange, ssr.get(), QStringLiteral("depths")));
    EXPECT_FALSE(sm.RangeExists(kChart, ssr.get(), QStringLiteral("depths")));

    // The apostrophe checks that the new definition is quoted on the way into SQL.
    sm.UpdateRange(kRange, ssr.get(), QStringLiteral("heights"), QStringLiteral("it's updated"));
    ASSERT_TRUE(sm.getRange(kRange, ssr.get(), QStringLiteral("heights"), definition));
    EXPECT_EQ(definition, QStringLiteral("it's updated"));
    // Updating a name that has no row must not create one, as the next check confirms.
    sm.UpdateRange(kRange, ssr.get(), QStringLiteral("missing"), QStringLiteral("x"));
    EXPECT_FALSE(sm.RangeExists(kRange, ssr.get(), QStringLiteral("missing")));

    // Renaming onto an existing name changes nothing.
    EXPECT_FALSE(sm.RenameRange(kRange, ssr.get(), QStringLiteral("depths"), QStringLiteral("heights")));
    EXPECT_EQ(rows(QStringLiteral("qv_name = 'depths'")), 1);
    EXPECT_EQ(rows(QStringLiteral("qv_name = 'heights'")), 2);
    EXPECT_TRUE(sm.RenameRange(kRange, ssr.get(), QStringLiteral("depths"), QStringLiteral("sea's depths")));
    EXPECT_TRUE(sm.RangeExists(kRange, ssr.get(), QStringLiteral("sea's depths")));
    EXPECT_FALSE(sm.RangeExists(kRange, ssr.get(), QStringLiteral("depths")));

    // Both duplicate "heights" rows go, not just the one `getRange` reads.
    sm.deleteRange(kRange, ssr.get(), QStringLiteral("heights"));
    EXPECT_EQ(rows(QStringLiteral("qv_name = 'heights'")), 0);
}

// Chart lists carry a code read from the definition's `type` key. The key may sit on any line,
// lines may be separated by CR LF, and the key matches in upper case too. Rows with no type or an
// unknown type get the same code, 3.
TEST_F(StyleRowsTest, ListsAreSortedAndChartsCarryTheirCodes)
{
    struct Case {
        const char* name;
        const char* definition;
        int code;
    } cases[] = {
        {"wind", "type=rose\r\nsize=3", 7},
        {"Bars", "title=x\r\ntype=histogram", 4},
        {"plain", "size=3", 3},          // no type: a pie
        {"odd", "type=spiral", 3},       // unknown: a pie
        {"line", "TYPE=graph", 6},
    };
    for (const Case& c : cases)
        insert(QString::fromUtf8(c.name), kChart, QString::fromUtf8(c.definition));
    insert(QStringLiteral("a range"), kRange, QString());
    // The stale entry shows that `getRangeList` replaces the list rather than appending. Only the
    // five chart rows come back, not the range row.
    std::vector<TnamedCode> list{{QStringLiteral("stale"), 1}};
    sm.getRangeList(kChart, ssr.get(), list);
    ASSERT_EQ(list.size(), std::size(cases));
    // The list comes back sorted by name: "Bars" first and "wind" last.
    EXPECT_EQ(list.front().name, QStringLiteral("Bars"));
    EXPECT_EQ(list.back().name, QStringLiteral("wind"));
    for (const Case& c : cases) {
        auto it = std::find_if(list.begin(), list.end(), [&](const TnamedCode& item) { return item.name == QLatin1String(c.name); });
        ASSERT_NE(it, list.end()) << c.name;
        EXPECT_EQ(it->code, c.code) << c.name;
    }
    QStringList names;
    sm.getRangeList(kRange, ssr.get(), names);
    EXPECT_EQ(names, QStringList{QStringLiteral("a range")});
    // The null pointer is cast to pick the set overload over the file-path one. A null set empties
    // the list.
    sm.getRangeList(kRange, static_cast<Tstylesetrec*>(nullptr), names);
    EXPECT_TRUE(names.isEmpty());
}

// The file-path overloads read only. A missing file gives an empty list and a false import, and
// neither the source nor the target file is created. A file that is not a database also gives an
// empty list.
TEST_F(StyleRowsTest, FilesAreReadWithoutBeingMade)
{
    const QString missing = path("missing.QVstyle");
    QStringList names{QStringLiteral("stale")};
    // `names` starts with a stale entry, so the empty result shows it was cleared.
    sm.getRangeList(kRange, missing, names);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_FALSE(sm.ImportRanges(kRange, ssr.get(), missing));
    EXPECT_FALSE(sm.ImportRanges(kRange, missing, path("target.QVstyle")));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo::exists(path("target.QVstyle")));

    QFile text(path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database");
    text.close();
    sm.getRangeList(kRange, path("notes.txt"), names);
    EXPECT_TRUE(names.isEmpty());

    // Rows go in as b then a. The listing comes back a, b, so it is sorted.
    makeSetFile(path("ranges.QVstyle"), {{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("1")}});
    sm.getRangeList(kRange, path("ranges.QVstyle"), names);
    EXPECT_EQ(names, (QStringList{"a", "b"}));
}

// Copying between two open sets. Without overwrite, a clashing name gets a suffix ("default 1")
// and names missing from the source ("absent") are passed over. With overwrite, only the listed
// names that the source holds are replaced.
TEST_F(StyleRowsTest, ImportingBetweenSetsKeepsOrReplaces)
{
    TliteDB otherDb;
    ASSERT_TRUE(otherDb.open(path("other.db"), TliteOpen::normal));
    makeRowsTable(otherDb);
    // `createEmpty` wraps `otherDb` without importing any default styles, so it holds only the two
    // rows inserted next.
    auto other = Tstylesetrec::createEmpty(&otherDb);
    otherDb.ExecSQL(QStringLiteral("INSERT INTO qv_styles (qv_name, qv_type, qv_definition) VALUES "
                                   "('default','range','from other'),('extra','range','x')"));
    insert(QStringLiteral("default"), kRange, QStringLiteral("mine"));
    insert(QStringLiteral("kept"), kRange, QStringLiteral("mine too"));

    sm.ImportRanges(kRange, other.get(), ssr.get(), {QStringLiteral("default"), QStringLiteral("absent")}, false);
    EXPECT_EQ(definitionOf(db, QStringLiteral("default")), QStringLiteral("mine"));
    EXPECT_EQ(definitionOf(db, QStringLiteral("default 1")), QStringLiteral("from other"));

    // Overwriting replaces what the source holds and leaves the rest.
    sm.ImportRanges(kRange, other.get(), ssr.get(), {QStringLiteral("default"), QStringLiteral("kept")}, true);
    // After the overwrite, exactly one "default" row remains. The replaced row is not left as a
    // duplicate.
    EXPECT_EQ(rows(QStringLiteral("qv_name = 'default'")), 1);
    EXPECT_EQ(definitionOf(db, QStringLiteral("default")), QStringLiteral("from other"));
    EXPECT_EQ(definitionOf(db, QStringLiteral("kept")), QStringLiteral("mine too"));

    // A set copied onto itself loses nothing.
    sm.ImportRanges(kRange, ssr.get(), ssr.get(), {QStringLiteral("kept")}, true);
    EXPECT_EQ(definitionOf(db, QStringLiteral("kept")), QStringLiteral("mine too"));
}

// Import from a file, import file to file, and export. The source holds only ranges, so a chart
// import finds nothing and returns false. Without the flag, the import replaces "default", so the
// defaulted argument overwrites.
TEST_F(StyleRowsTest, ImportAndExportThroughFiles)
{
    makeSetFile(path("source.QVstyle"), {{QStringLiteral("default"), QStringLiteral("from file")}});
    insert(QStringLiteral("default"), kRange, QStringLiteral("mine"));
    EXPECT_FALSE(sm.ImportRanges(kChart, ssr.get(), path("source.QVstyle")));   // no charts there
    // With overwrite false the file's row lands as "default 1" and "mine" stays under "default".
    EXPECT_TRUE(sm.ImportRanges(kRange, ssr.get(), path("source.QVstyle"), false));
    EXPECT_EQ(definitionOf(db, QStringLiteral("default 1")), QStringLiteral("from file"));
    EXPECT_TRUE(sm.ImportRanges(kRange, ssr.get(), path("source.QVstyle")));
    EXPECT_EQ(definitionOf(db, QStringLiteral("default")), QStringLiteral("from file"));

    makeSetFile(path("target.QVstyle"), {{QStringLiteral("default"), QStringLiteral("old")}});
    // File to file without overwrite: the target keeps "old" and gains "default 1".
    EXPECT_TRUE(sm.ImportRanges(kRange, path("source.QVstyle"), path("target.QVstyle"), false));
    {
        TliteDB target;
        ASSERT_TRUE(target.open(path("target.QVstyle"), TliteOpen::readOnly));
        EXPECT_EQ(definitionOf(target, QStringLiteral("default")), QStringLiteral("old"));
        EXPECT_EQ(definitionOf(target, QStringLiteral("default 1")), QStringLiteral("from file"));
    }

    insert(QStringLiteral("second"), kRange, QStringLiteral("2"));
    // An explicitly empty name list returns false. The export file does not exist yet and is not
    // made.
    EXPECT_FALSE(sm.ExportRanges(kRange, ssr.get(), path("export.QVstyle"), QStringList()));
    makeSetFile(path("export.QVstyle"), {{QStringLiteral("second"), QStringLiteral("old")}});
    // Without a name list every range is exported, all three of them. "second" replaces the file's
    // older row, as the definition check shows.
    EXPECT_TRUE(sm.ExportRanges(kRange, ssr.get(), path("export.QVstyle")));
    QStringList names;
    sm.getRangeList(kRange, path("export.QVstyle"), names);
    EXPECT_EQ(names, (QStringList{"default", "default 1", "second"}));
    TliteDB exported;
    ASSERT_TRUE(exported.open(path("export.QVstyle"), TliteOpen::readOnly));
    EXPECT_EQ(definitionOf(exported, QStringLiteral("second")), QStringLiteral("2"));

    // A new target file is made with its style table.
    EXPECT_TRUE(sm.ExportRanges(kRange, ssr.get(), path("fresh.QVstyle"), {QStringLiteral("second")}));
    sm.getRangeList(kRange, path("fresh.QVstyle"), names);
    EXPECT_EQ(names, QStringList{QStringLiteral("second")});
    EXPECT_TRUE(sm.ImportRanges(kRange, path("source.QVstyle"), path("fresh too.QVstyle")));
    sm.getRangeList(kRange, path("fresh too.QVstyle"), names);
    EXPECT_EQ(names, QStringList{QStringLiteral("default")});
}

// ---- symbols ----

class SymbolRowsTest : public StyleRowsTest {
protected:
    // Puts back the symbol manager that `keptMan` saved and clears the manager's working symbol,
    // so later tests see neither this test's library nor a leftover symbol.
    void TearDown() override
    {
        sm.symbolMan = std::move(keptMan);
        sm.fsym->clear();
    }
    // Basic symbols from a library database of the test's own.
    void useBasicSymbols()
    {
        // Switches the manager to a symbol manager on the test's own library file. `lib` is a
        // member, so it outlives the manager built on it until `TearDown` swaps that manager out.
        ASSERT_TRUE(lib.open(path("library.db"), TliteOpen::normal));
        sm.symbolMan = std::make_unique<TsymbolMan>(&lib, false);
    }

    TliteDB lib;
    // Built at construction: the manager's symbol manager is exchanged for one with no database,
    // so by default no basic symbols are available. `lib` is declared first and so exists before
    // this runs.
    std::unique_ptr<TsymbolMan> keptMan = std::exchange(sm.symbolMan, std::make_unique<TsymbolMan>(nullptr));
};

TEST_F(SymbolRowsTest, WithNothingToGiveThereIsNoSymbol)
{
    // A non-null junk pointer shows that a failed `getSymbol` writes `nullptr` rather than leaving
    // the old value.
    Tsymbol* sym = reinterpret_cast<Tsymbol*>(this);
    EXPECT_FALSE(sm.getSymbol(ssr.get(), QStringLiteral("rock"), sym));
    EXPECT_EQ(sym, nullptr);
    sym = reinterpret_cast<Tsymbol*>(this);
    EXPECT_FALSE(sm.getSymbol(nullptr, QStringLiteral("rock"), sym));
    EXPECT_EQ(sym, nullptr);
}

// With a library, a missing user symbol is served from the basic symbols. "rock" comes back with
// uid 106 and tagged with the asking set. An unknown name falls back to "solid circle", and a null
// set leaves its `ssr` null.
TEST_F(SymbolRowsTest, BasicSymbolsStandInForMissingOnes)
{
    useBasicSymbols();
    Tsymbol* sym = nullptr;
    ASSERT_TRUE(sm.getSymbol(ssr.get(), QStringLiteral("rock"), sym));
    EXPECT_EQ(sym->name(), QStringLiteral("rock"));
    EXPECT_EQ(sym->uid, 106);
    EXPECT_EQ(sym->ssr, ssr.get());
    ASSERT_TRUE(sm.getSymbol(nullptr, QStringLiteral("no such symbol"), sym));
    EXPECT_EQ(sym->name(), QStringLiteral("solid circle"));
    EXPECT_EQ(sym->ssr, nullptr);

    // A user symbol of that name comes first.
    insert(QStringLiteral("rock"), QStringLiteral("symbol"), QStringLiteral("name=rock\ncount=1\nelement.0.type=circle"));
    // A user row named "rock" now beats the basic one. The result is the manager's own `fsym`, not
    // a predefined symbol, and its circle element reads back as obType 4.
    ASSERT_TRUE(sm.getSymbol(ssr.get(), QStringLiteral("rock"), sym));
    EXPECT_EQ(sym, sm.fsym.get());
    EXPECT_FALSE(sym->isPredefined);
    ASSERT_EQ(sym->count(), 1);
    EXPECT_EQ(sym->elements[0]->obType, 4);
}

// Two image elements point at one `QImage` and one bitmap file name. `picture` must outlive `s`,
// because each element holds only the raw pointer.
TEST_F(SymbolRowsTest, StoredSymbolsComeBackWithTheirBitmapsShared)
{
    auto picture = std::make_unique<QImage>(4, 3, QImage::Format_ARGB32);
    picture->fill(qRgba(0, 0, 255, 128));
    Tsymbol s;
    s.setName(QStringLiteral("sign's"));
    s.anchorx = 2.5;
    for (int i = 0; i < 2; ++i) {
        // `add` returns the new element's index, which is used to reach it in `elements`.
        Telement& e = *s.elements[size_t(s.add())];
        e.setProperty(QStringLiteral("type"), QStringLiteral("image"));
        e.setProperty(QStringLiteral("bitmap file"), QStringLiteral("sign.png"));
        e.setProperty(QStringLiteral("cx"), QString::number(i * 50));
        e.bm = picture.get();
    }
    sm.addSymbol(&s, ssr.get());
    // Storing the same symbol twice still leaves one symbol row and one bitmap row for "sign.png".
    sm.addSymbol(&s, ssr.get());   // stored again: the rows are rewritten
    EXPECT_EQ(rows(QStringLiteral("qv_type = 'symbol'")), 1);
    EXPECT_EQ(rows(QStringLiteral("qv_type = 'bitmap' AND qv_name = 'sign.png'")), 1);
    // A null set or a null symbol stores nothing. The calls must simply return.
    sm.addSymbol(&s, nullptr);
    sm.addSymbol(nullptr, ssr.get());

    Tsymbol* sym = nullptr;
    ASSERT_TRUE(sm.getSymbol(ssr.get(), QStringLiteral("sign's"), sym));
    EXPECT_EQ(sym->name(), QStringLiteral("sign's"));
    EXPECT_EQ(sym->ssr, ssr.get());
    EXPECT_EQ(sym->anchorx, 2.5);
    ASSERT_EQ(sym->count(), 2);
    EXPECT_EQ(sym->elements[1]->cx, 50);
    ASSERT_NE(sym->elements[0]->bm, nullptr);
    // On reading back, both elements share one decoded image held in the set's bitmap cache. The
    // half-transparent alpha survives the round trip.
    EXPECT_EQ(sym->elements[0]->bm, sym->elements[1]->bm);   // one bitmap for both
    EXPECT_EQ(ssr->bitmaps().size(), 1u);
    EXPECT_EQ(sym->elements[0]->bm->size(), QSize(4, 3));
    EXPECT_EQ(qAlpha(sym->elements[0]->bm->pixel(0, 0)), 128);
    QImage* first = sym->elements[0]->bm;
    // A second read finds the cached bitmap and decodes nothing new, so the pointer and the cache
    // size stay the same.
    ASSERT_TRUE(sm.getSymbol(ssr.get(), QStringLiteral("sign's"), sym));
    EXPECT_EQ(sym->elements[0]->bm, first);   // loaded once
    EXPECT_EQ(ssr->bitmaps().size(), 1u);
}

// An unused bitmap row survives storing while `bitmapschanged` is false. With the flag set,
// storing drops bitmap rows the symbol does not use and resets the flag. "plain" has no image, so
// the orphan goes.
TEST_F(SymbolRowsTest, StoringPurgesBitmapsWhenTheSetChangedThem)
{
    insertBitmap(QStringLiteral("orphan.png"), png(qRgb(1, 2, 3)));
    Tsymbol s;
    s.setName(QStringLiteral("plain"));
    sm.addSymbol(&s, ssr.get());
    EXPECT_EQ(rows(QStringLiteral("qv_type = 'bitmap'")), 1);
    ssr->bitmapschanged = true;
    sm.addSymbol(&s, ssr.get());
    EXPECT_EQ(rows(QStringLiteral("qv_type = 'bitmap'")), 0);
    EXPECT_FALSE(ssr->bitmapschanged);
}

// `getSymbolList` is static and reads any cursor. It keeps only "symbol" rows, in the cursor's
// table order and without sorting, so "zeta" stays before "alpha". It replaces the list, and a
// null cursor empties it.
TEST_F(SymbolRowsTest, SymbolListReadsThroughTheCursorInTableOrder)
{
    insert(QStringLiteral("zeta"), QStringLiteral("symbol"), QString());
    insert(QStringLiteral("a style"), QStringLiteral("point"), QString());
    insert(QStringLiteral("alpha"), QStringLiteral("symbol"), QString());
    TliteRead lr(&db, QStringLiteral("qv_styles"));
    QStringList list{QStringLiteral("stale")};
    TstyleMan::getSymbolList(&lr, list);
    EXPECT_EQ(list, (QStringList{"zeta", "alpha"}));
    TstyleMan::getSymbolList(nullptr, list);
    EXPECT_TRUE(list.isEmpty());
}

}   // namespace

namespace {

// A copy the target refuses part of leaves the target as it was and says so.
TEST_F(StyleRowsTest, ARefusedCopyReportsFailureAndKeepsTheTarget)
{
    makeSetFile(path("source.QVstyle"), {{QStringLiteral("default"), QStringLiteral("from file")},
                                         {QStringLiteral("bad"), QStringLiteral("refused")}});
    insert(QStringLiteral("default"), kRange, QStringLiteral("mine"));
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON qv_styles WHEN NEW.qv_name = 'bad' "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // Each pass starts from the same state, because the previous pass was rolled back.
    for (const bool overwrite : {true, false}) {
        EXPECT_FALSE(sm.ImportRanges(kRange, ssr.get(), path("source.QVstyle"), overwrite)) << overwrite;
        EXPECT_EQ(definitionOf(db, QStringLiteral("default")), QStringLiteral("mine")) << overwrite;
        EXPECT_EQ(db.GetRowCount(QStringLiteral("qv_styles"), QString()), 1) << overwrite;
        EXPECT_FALSE(db.inTransaction());
    }
}

}   // namespace
