// Style store: resolution through the based-on chain, the allowed bases, adding, amending,
// renaming and deleting styles, the one-line form, and the style commands of the macro language.
#include "i_macro.h"
#include "style_store_fixture.h"
#include <functional>

namespace {

class StyleStoreTest : public StyleRowsFixture {
protected:
    // A based on B based on C, and D standing alone.
    void chain()
    {
        row("C", "line", "line.width=3\r\nline.colour=red\r\nline.gap=5");
        row("B", "line", "line.width=2\r\nline.colour=blue", "C");
        row("A", "line", "line.width=1", "B");
        row("D", "line", "line.type=dashed");
    }
};

}   // namespace

// A's basedondef holds B's lines first, then only those of C's lines whose keys B does not set. So
// B's width=2 and colour=blue stay, C's width=3 and colour=red are dropped, and C's gap=5 is
// added. A's own width=1 stays in thisdef and is not merged into that list.
TEST_F(StyleStoreTest, ChainLayersTheNearestAncestorFirstAndModifiersOverAll)
{
    chain();
    Tstyledef sd;
    const QStringList mods{QStringLiteral("line.colour=green")};
    // The false last argument means a missing name would not be written as a new row. Object type
    // 2 is stored as "line", as the names("line") checks further down show.
    ASSERT_TRUE(sm->getStyle(ssr.get(), QStringLiteral("A"), &sd, &mods, 2, false));
    EXPECT_EQ(sd.name, QStringLiteral("A"));
    EXPECT_EQ(sd.basedon, QStringLiteral("B"));
    EXPECT_EQ(sd.obType, 2);
    EXPECT_EQ(sd.ssr, ssr.get());
    EXPECT_EQ(sd.thisdef, QStringList{QStringLiteral("line.width=1")});
    EXPECT_EQ(sd.basedondef, (QStringList{"line.width=2", "line.colour=blue", "line.gap=5"}));
    EXPECT_EQ(sd.modifiers, mods);
    // Each lookup tries the modifiers, then thisdef, then basedondef, and falls back to defProp
    // when no list has the key.
    EXPECT_EQ(sm->getProperty(&sd, QStringLiteral("line.width")), QStringLiteral("1"));    // A over B and C
    EXPECT_EQ(sm->getProperty(&sd, QStringLiteral("line.gap")), QStringLiteral("5"));      // only C
    EXPECT_EQ(sm->getProperty(&sd, QStringLiteral("line.colour")), QStringLiteral("green"));   // the modifier
    EXPECT_EQ(sm->getProperty(&sd, QStringLiteral("fill.opacity")), sm->defProp(QStringLiteral("fill.opacity")));

    // Without the modifier, B's colour beats C's.
    ASSERT_TRUE(sm->getStyle(ssr.get(), QStringLiteral("A"), 2, &sd));
    // The four-argument form takes no modifier list, so the modifiers from the call before are
    // cleared, not carried over.
    EXPECT_TRUE(sd.modifiers.isEmpty());
    EXPECT_EQ(sm->getProperty(&sd, QStringLiteral("line.colour")), QStringLiteral("blue"));

    // The whole-text form: its based-on line names the style, the rest are modifiers.
    ASSERT_TRUE(sm->getStyle(ssr.get(), QStringLiteral("qv_based on=B\r\nline.gap=9"), 2, &sd));
    EXPECT_EQ(sd.name, QStringLiteral("B"));
    EXPECT_EQ(sd.modifiers, QStringList{QStringLiteral("line.gap=9")});
    EXPECT_EQ(sd.basedondef, (QStringList{"line.width=3", "line.colour=red", "line.gap=5"}));

    // getBasedon adds to what the list already holds and skips keys already present. Here width=7
    // stays, B's own colour=blue and C's gap=5 are added, and B's width=2 and C's width=3 and
    // colour=red are not.
    QStringList inherited{QStringLiteral("line.width=7")};
    sm->getBasedon(ssr.get(), QStringLiteral("B"), 2, inherited);
    EXPECT_EQ(inherited, (QStringList{"line.width=7", "line.colour=blue", "line.gap=5"}));
    // The fixture gathers any warnings the manager raises into messages, and this resolution must
    // raise none.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(StyleStoreTest, BasedOnLoopsEndAtTheFirstRepeatedName)
{
    // A is based on B, B on C and C on A, so the based-on walk has to stop when it comes back to a
    // name it has already seen.
    row("A", "polygon", "fill.colour=red\r\npriority=4", "B");
    row("B", "polygon", "fill.opacity=50\r\nline.width=1", "C");
    row("C", "polygon", "line.width=2\r\nfill.colour=blue", "A");
    Tstyledef sd;
    ASSERT_TRUE(sm->getStyle(ssr.get(), QStringLiteral("A"), 6, &sd));
    // The walk takes B's two lines, then C's fill.colour=blue; C's line.width=2 is skipped because
    // B set it. It stops when it reaches A again. The list is deduplicated only among the bases,
    // so blue stays even though A's own lines set fill.colour=red.
    EXPECT_EQ(sd.basedondef, (QStringList{"fill.opacity=50", "line.width=1", "fill.colour=blue"}));
    QStringList list{QStringLiteral("x=1")};
    // Starting from B, the list gains B's two lines, then C's colour=blue, then A's priority=4.
    // A's colour=red is skipped because colour is already there, so the list ends with five
    // entries, x=1 included.
    sm->getBasedon(ssr.get(), QStringLiteral("B"), 6, list);
    EXPECT_EQ(list.size(), 5);
    // C sets no priority itself; its base A gives 4, and the walk goes round the loop only once.
    EXPECT_EQ(sm->GetPriority(ssr.get(), QStringLiteral("C"), 6), 4);   // through the loop, once
    // D -> A closes no loop through D; A -> C is the loop itself.
    EXPECT_TRUE(sm->CanBeBasedOn(ssr.get(), 6, QStringLiteral("D"), QStringLiteral("A")));
    EXPECT_FALSE(sm->CanBeBasedOn(ssr.get(), 6, QStringLiteral("A"), QStringLiteral("C")));
    // The table's own loop, not passing the new name, still ends.
    row("E", "polygon", "");
    // B's chain loops through B, C and A without ever reaching E, so the check must end on the
    // repeated name and answer true.
    EXPECT_TRUE(sm->CanBeBasedOn(ssr.get(), 6, QStringLiteral("E"), QStringLiteral("B")));
}

TEST_F(StyleStoreTest, ANameThatIsANumberAboveZeroSelectsByNumber)
{
    // The last argument is the style number. Here "alpha" carries number 12 and the row named "12"
    // carries number 3.
    row("alpha", "point", "symbol.colour=red", QString(), 12);
    row("12", "point", "symbol.colour=blue", QString(), 3);
    row("0", "point", "symbol.colour=green");
    row("-3", "point", "symbol.colour=yellow");
    // This row is of type line, so it cannot answer the point lookups (type 1) made below, even
    // though its number is 12.
    row("alpha", "line", "line.width=9", QString(), 12);   // another type
    struct Case {
        const char* name;
        const char* own;
    } cases[] = {
        {"12", "symbol.colour=red"},     // by number
        {"3", "symbol.colour=blue"},
        {"0", "symbol.colour=green"},    // not above zero: by name
        {"-3", "symbol.colour=yellow"},
        {"alpha", "symbol.colour=red"},
    };
    for (const Case& c : cases) {
        Tstyledef sd;
        // The result is not checked; the test only looks at which row's lines were loaded.
        sm->getStyle(ssr.get(), QLatin1String(c.name), 1, &sd);
        EXPECT_EQ(sd.thisdef, QStringList{QLatin1String(c.own)}) << c.name;
    }
    Tstyledef sd;
    sm->getStyle(ssr.get(), QStringLiteral("12"), 1, &sd);
    // Selection by number also fills styleNum from the row's number column.
    EXPECT_EQ(sd.styleNum, 12);
}

TEST_F(StyleStoreTest, MissingStylesAndAllowNew)
{
    row("x", "line", "line.width=1");
    Tstyledef sd;
    // With no style set there is nothing to look in, and the call fails.
    EXPECT_FALSE(sm->getStyle(nullptr, QStringLiteral("x"), 2, &sd));
    // An unknown name still succeeds, but with no lines of its own and without adding a row, as
    // the next names check confirms.
    EXPECT_TRUE(sm->getStyle(ssr.get(), QStringLiteral("ghost"), 2, &sd));
    EXPECT_TRUE(sd.thisdef.isEmpty());
    EXPECT_EQ(names("line"), QStringList{"x"});
    // The true last argument writes the missing name as a new row. The second identical call finds
    // that row and adds no duplicate.
    EXPECT_TRUE(sm->getStyle(ssr.get(), QStringLiteral("new one"), &sd, nullptr, 2, true));
    EXPECT_TRUE(sm->getStyle(ssr.get(), QStringLiteral("new one"), &sd, nullptr, 2, true));
    EXPECT_EQ(names("line"), (QStringList{"x", "new one"}));
    // A number that selects nothing makes no second row of a name that exists.
    row("7", "line", "line.width=2");
    // No line style has number 7, so the lookup falls back to the name "7". That row exists, so no
    // new row is made.
    EXPECT_TRUE(sm->getStyle(ssr.get(), QStringLiteral("7"), &sd, nullptr, 2, true));
    EXPECT_EQ(names("line"), (QStringList{"x", "new one", "7"}));
}

TEST_F(StyleStoreTest, AllowedBasesLeaveOutTheStyleAndItsDescendants)
{
    chain();
    row("E", "line", "", "D");
    row("P", "polygon", "");
    QStringList list;
    // The answer is both an SQL condition and, through list, the names themselves. For C, the
    // style itself and its descendants B and A are left out, and D and E are left in table order.
    EXPECT_EQ(sm->getAllowableBasedOn(ssr.get(), QStringLiteral("C"), 2, list), QStringLiteral("qv_name IN ('D','E')"));
    EXPECT_EQ(list, (QStringList{"D", "E"}));
    // E is based on D, so only the C chain remains allowed for D.
    sm->getAllowableBasedOn(ssr.get(), QStringLiteral("D"), 2, list);
    EXPECT_EQ(list, (QStringList{"C", "B", "A"}));
    // P is the only polygon style, so nothing is left to offer and the condition is an empty
    // string.
    EXPECT_EQ(sm->getAllowableBasedOn(ssr.get(), QStringLiteral("P"), 6), QString());

    // A descends from C, so basing C on A would close a loop.
    EXPECT_FALSE(sm->CanBeBasedOn(ssr.get(), 2, QStringLiteral("C"), QStringLiteral("A")));
    EXPECT_FALSE(sm->CanBeBasedOn(ssr.get(), 2, QStringLiteral("A"), QStringLiteral("A")));
    EXPECT_TRUE(sm->CanBeBasedOn(ssr.get(), 2, QStringLiteral("A"), QStringLiteral("D")));
    // A base that names no row cannot close a loop, so it is allowed.
    EXPECT_TRUE(sm->CanBeBasedOn(ssr.get(), 2, QStringLiteral("A"), QStringLiteral("nowhere")));
}

TEST_F(StyleStoreTest, AddStyleRefusesLoopsAndSecondStylesOfOneName)
{
    chain();
    // The arguments are name, base, object type, number and definition lines. Basing a new C on A
    // is refused because A already reaches C through its chain.
    EXPECT_FALSE(sm->addStyle(ssr.get(), QStringLiteral("C"), QStringLiteral("A"), 2, 0, {}));      // a loop
    EXPECT_FALSE(sm->addStyle(ssr.get(), QStringLiteral("B"), QString(), 2, 0, {"line.width=4"}));   // taken
    // Neither refusal changed the table.
    EXPECT_EQ(names("line"), (QStringList{"C", "B", "A", "D"}));

    // With type 0, the "type=line" entry chooses the row's type. It is taken out of the stored
    // definition, and the other lines keep their order.
    ASSERT_TRUE(sm->addStyle(ssr.get(), QStringLiteral("F"), QStringLiteral("D"), 0, 5,
                             {"line.width=4", "type=line", "line.gap=2"}));
    const StoredStyle added = rows().back();
    EXPECT_EQ(added, (StoredStyle{"F", "line", "line.width=4\r\nline.gap=2", "D", 5}));
    // The same name of another type is another style.
    EXPECT_TRUE(sm->addStyle(ssr.get(), QStringLiteral("F"), QString(), 6, 0, {}));
    EXPECT_EQ(rows().back(), (StoredStyle{"F", "polygon", "", "", 0}));
    // Each addStyle call leaves no open transaction behind, whether it failed or succeeded.
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(StyleStoreTest, OneLineStylesParseQuotedValues)
{
    row("minor road", "line", "");
    // The one-line form is the style name, then '=' or ',', then comma-separated key=value items.
    // "type" sets the row type, "based on" sets the base, and the other items become definition
    // lines.
    ASSERT_TRUE(sm->AddStyle(ssr.get(), QStringLiteral("road=type=line,based on=minor road,line.width=1")));
    EXPECT_EQ(rows().back(), (StoredStyle{"road", "line", "line.width=1", "minor road", 0}));
    // A line style named road already exists, so the second road is refused.
    EXPECT_FALSE(sm->AddStyle(ssr.get(), QStringLiteral("road=type=line,line.width=2")));   // exists

    struct Case {
        const char* text;
        StoredStyle expected;
    } cases[] = {
        {"plain=fill.colour=red", {"plain", "polygon", "fill.colour=red", "", 0}},
        {"num=type=point, style number=2.5 ,symbol.size=3", {"num", "point", "symbol.size=3", "", 2.5}},
        {"wood,type=polygon,fill.colour=green:40,description=\"Wood, \"\"old\"\" trees\"",
         {"wood", "polygon", "fill.colour=green:40\r\ndescription=Wood, \"old\" trees", "", 0}},
        {"\"a,b=c\r\nd\"=type=text,caption=\"x, y\",fill.colour=\"255,128,0\",",
         {"a,b=c\r\nd", "text", "caption=x, y\r\nfill.colour=255,128,0", "", 0}},
        {"O'Hara=type=line,line.colour= blue ", {"O'Hara", "line", "line.colour=blue", "", 0}},
    };
    for (const Case& c : cases) {
        // Each case adds a new row, so rows().back() is always the row that case just added.
        ASSERT_TRUE(sm->AddStyle(ssr.get(), QString::fromUtf8(c.text))) << c.text;
        EXPECT_EQ(rows().back(), c.expected) << c.text;
    }
}

TEST_F(StyleStoreTest, AmendDropsDefaultTextsButNotEqualNumbers)
{
    row("r", "line", "line.width=0.5\r\nline.colour=red");
    // defProp for type 2 gives this exact text, and amendStyle compares against it as text.
    ASSERT_EQ(sm->defProp(2, QStringLiteral("line.width")), QStringLiteral("0.200000"));
    // An item whose text equals the default removes the key: width=0.5 goes, colour=red keeps its
    // place, and gap=3 is appended. The second argument, 4, becomes the row's number.
    EXPECT_TRUE(sm->amendStyle(ssr.get(), 2, 4, QStringLiteral("r"), {"line.width=0.200000", "line.gap=3"}));
    EXPECT_EQ(column("qv_definition", "line", "r"), QStringLiteral("line.colour=red\r\nline.gap=3"));
    EXPECT_EQ(column("qv_number", "line", "r").toDouble(), 4);
    // 0.2 equals the default as a number but not as text, so it is stored and appended after gap.
    EXPECT_TRUE(sm->amendStyle(ssr.get(), 2, 4, QStringLiteral("r"), {"line.width=0.2"}));
    EXPECT_EQ(column("qv_definition", "line", "r"), QStringLiteral("line.colour=red\r\nline.gap=3\r\nline.width=0.2"));

    // A style that does not exist is added with the type and number given.
    EXPECT_TRUE(sm->amendStyle(ssr.get(), 1, 9, QStringLiteral("new"), {"symbol.size=6"}));
    EXPECT_EQ(rows().back(), (StoredStyle{"new", "point", "symbol.size=6", "", 9}));

    // An update the database refuses is no success.
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON qv_styles "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // The failed update is reported as false, the stored definition is left as it was, and no
    // transaction is left open.
    EXPECT_FALSE(sm->amendStyle(ssr.get(), 2, 4, QStringLiteral("r"), {"line.gap=7"}));
    EXPECT_EQ(column("qv_definition", "line", "r"), QStringLiteral("line.colour=red\r\nline.gap=3\r\nline.width=0.2"));
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(StyleStoreTest, RenameFollowsBasedOnNamesAndRefusesATakenName)
{
    chain();
    // This row is a polygon style, so the line rename below must leave its based-on C alone.
    row("B", "polygon", "", "C");   // another type keeps its based-on name
    // Renaming B to D' updates B's row in place and rewrites the based-on of every line style that
    // named B (here A) to the new name.
    EXPECT_TRUE(sm->RenameStyle(ssr.get(), 2, QStringLiteral("B"), QStringLiteral("D'")));
    EXPECT_EQ(column("qv_based on", "line", "A"), QStringLiteral("D'"));
    EXPECT_EQ(column("qv_definition", "line", "D'"), QStringLiteral("line.width=2\r\nline.colour=blue"));
    // A line style called C already exists, so the rename is refused and the name order is
    // unchanged.
    EXPECT_FALSE(sm->RenameStyle(ssr.get(), 2, QStringLiteral("A"), QStringLiteral("C")));
    EXPECT_EQ(names("line"), (QStringList{"C", "D'", "A", "D"}));

    Tstyledef sd;
    // A now resolves through D' to C, giving the same based-on lines as before the rename.
    sm->getStyle(ssr.get(), QStringLiteral("A"), 2, &sd);
    EXPECT_EQ(sd.basedondef, (QStringList{"line.width=2", "line.colour=blue", "line.gap=5"}));

    // Deleting a base leaves the based-on names that point at it as they are, so D' still names C.
    sm->deleteStyle(ssr.get(), 2, QStringLiteral("C"));
    EXPECT_EQ(column("qv_based on", "line", "D'"), QStringLiteral("C"));
    QStringList list;
    // Without a filter, the list holds each name once across all types, sorted, so the polygon B
    // still appears.
    sm->getStyleList(ssr.get(), list);
    EXPECT_EQ(list, (QStringList{"A", "B", "D", "D'"}));
    TstyleFilter f;
    f.types = QStringList{QStringLiteral("line")};
    // Both filter parts must hold: a line style whose base is C.
    f.basedOn = QStringLiteral("C");
    sm->getStyleList(ssr.get(), list, f);
    EXPECT_EQ(list, QStringList{"D'"});
    f.basedOn.reset();
    // An empty names list matches no style; it is not the same as leaving the filter unset.
    f.names = QStringList{};
    sm->getStyleList(ssr.get(), list, f);
    EXPECT_TRUE(list.isEmpty());
    // Each name is compared as literal text, so the quote and SQL words select nothing and only A
    // comes back.
    f.names = QStringList{QStringLiteral("x' OR 1=1 --"), QStringLiteral("A")};
    sm->getStyleList(ssr.get(), list, f);
    EXPECT_EQ(list, QStringList{"A"});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Another connection's open read holds up the commit: each write answers false once it is
// rolled back, and the table is as it was.
TEST_F(StyleStoreTest, WritesWhoseCommitIsRefusedAnswerFalse)
{
    chain();
    const std::vector<StoredStyle> before = rows();
    const std::vector<std::pair<const char*, std::function<bool()>>> writes = {
        {"RenameStyle", [&] { return sm->RenameStyle(ssr.get(), 2, QStringLiteral("B"), QStringLiteral("E")); }},
        {"setProperty", [&] { return sm->setProperty(ssr.get(), 2, QStringLiteral("A"), QStringLiteral("line.gap"), QStringLiteral("2")); }},
        {"addStyle", [&] { return sm->addStyle(ssr.get(), QStringLiteral("E"), QStringLiteral("A"), QStringList{}); }},
    };
    // This second connection opens the same database file.
    TliteDB other;
    ASSERT_TRUE(other.open(db.database(), TliteOpen::normal));
    sqlite3_stmt* reading = other.start(QStringLiteral("SELECT * FROM qv_styles"));
    // The statement is stepped once and not finished, so the reader keeps holding the table while
    // the writes below run.
    ASSERT_TRUE(other.getnext(reading));   // its read lock lasts until it is finished
    // This bounds how long each write waits for the lock before it gives up.
    db.setBusyWait(20, 1);
    for (const auto& [name, write] : writes) {
        // Each write has to fail and roll back completely, leaving the rows identical to the
        // snapshot.
        EXPECT_FALSE(write()) << name;
        EXPECT_EQ(rows(), before) << name;
    }
    other.finish(reading);
    // Every refused write reports exactly one message.
    EXPECT_EQ(messages.size(), writes.size()) << messages.join('\n').toStdString();
    // Once the reader is finished, the same rename goes through.
    EXPECT_TRUE(sm->RenameStyle(ssr.get(), 2, QStringLiteral("B"), QStringLiteral("E")));
}

TEST_F(StyleStoreTest, DefaultStyleNames)
{
    QString name;
    // With no polygon styles, the name becomes "none".
    sm->checkDefaultStyle(ssr.get(), 6, name);
    EXPECT_EQ(name, QStringLiteral("none"));
    row("first", "polygon", "");
    row("second", "polygon", "");
    name = QStringLiteral("second");
    // A name that exists is kept.
    sm->checkDefaultStyle(ssr.get(), 6, name);
    EXPECT_EQ(name, QStringLiteral("second"));
    name = QStringLiteral("gone");
    // A name that no longer exists is replaced by the first polygon row.
    sm->checkDefaultStyle(ssr.get(), 6, name);
    EXPECT_EQ(name, QStringLiteral("first"));
}

TEST_F(StyleStoreTest, SetPropertyWritesKeysNumbersAndTypes)
{
    // An older table without the number column.
    TliteDB old;
    ASSERT_TRUE(old.open(dir.filePath(QStringLiteral("old.QVstyle")), TliteOpen::normal));
    // This table has no qv_number column.
    ASSERT_TRUE(old.ExecSQL(QStringLiteral("CREATE TABLE qv_styles (qv_name TEXT, qv_type TEXT, qv_preview BLOB, "
                                           "`qv_based on` TEXT, qv_definition TEXT)")));
    ASSERT_TRUE(old.ExecSQL(QStringLiteral("INSERT INTO qv_styles (qv_name, qv_type, qv_definition) VALUES "
                                           "('s', 'line', 'line.width=1'), ('s', 'polygon', '')")));
    // The style set wraps the older database directly.
    std::unique_ptr<Tstylesetrec> set = Tstylesetrec::createEmpty(&old);
    Tstylesetrec* s = set.get();
    auto value = [&](const char* col, const char* type) {
        return old.getColumnValue(QStringLiteral("qv_styles"), QLatin1String(col),
                                  QStringLiteral("qv_name = 's' AND qv_type = '%1'").arg(QLatin1String(type)));
    };
    // An existing key is replaced in place, and a new key is appended after the existing lines.
    EXPECT_TRUE(sm->setProperty(s, 2, QStringLiteral("s"), QStringLiteral("line.width"), QStringLiteral("3")));
    EXPECT_TRUE(sm->setProperty(s, 2, QStringLiteral("s"), QStringLiteral("line.gap"), QStringLiteral("2")));
    EXPECT_EQ(value("qv_definition", "line"), QStringLiteral("line.width=3\r\nline.gap=2"));
    // The number column can be written on this older table as well; afterwards the line row reads
    // 1.5 and the polygon row, which was not touched, reads 0.
    EXPECT_TRUE(sm->setProperty(s, 2, QStringLiteral("s"), QStringLiteral("style number"), QStringLiteral("1.5")));
    EXPECT_EQ(value("qv_number", "line").toDouble(), 1.5);
    EXPECT_EQ(value("qv_number", "polygon").toDouble(), 0);
    // Changing the type to polygon is refused because a polygon style named s already exists.
    EXPECT_FALSE(sm->setProperty(s, 2, QStringLiteral("s"), QStringLiteral("type"), QStringLiteral("polygon")));
    // The type change moves the line row to text type and keeps its definition.
    EXPECT_TRUE(sm->setProperty(s, 2, QStringLiteral("s"), QStringLiteral("type"), QStringLiteral("text")));
    EXPECT_EQ(value("qv_definition", "text"), QStringLiteral("line.width=3\r\nline.gap=2"));
    // Setting a property on the name "none" reports success but adds no row.
    EXPECT_TRUE(sm->setProperty(s, 2, QStringLiteral("none"), QStringLiteral("line.gap"), QStringLiteral("2")));
    EXPECT_EQ(old.GetRowCount(QStringLiteral("qv_styles"), QString()), 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(StyleStoreTest, SaveModifiedStyleBasedOnOrStandingAlone)
{
    row("base", "polygon", "fill.colour=red");
    row("s", "polygon", "fill.opacity=40\r\nline.width=1", "base");
    Tstyledef sd;
    const QStringList mods{QStringLiteral("line.width=2")};
    sm->getStyle(ssr.get(), QStringLiteral("s"), &sd, &mods, 6, false);
    // A style called base already exists, so saving under that name is refused.
    EXPECT_FALSE(sm->saveModifiedStyle(ssr.get(), &sd, QStringLiteral("base"), true));
    // Saved with a base, the new row stores only the modifiers and is based on s. Then sd is
    // renamed, its modifiers are cleared, and basedondef becomes s's lines followed by base's
    // lines.
    ASSERT_TRUE(sm->saveModifiedStyle(ssr.get(), &sd, QStringLiteral("s2"), true));
    EXPECT_EQ(rows().back(), (StoredStyle{"s2", "polygon", "line.width=2", "s", 0}));
    EXPECT_EQ(sd.name, QStringLiteral("s2"));
    EXPECT_TRUE(sd.modifiers.isEmpty());
    EXPECT_EQ(sd.basedondef, (QStringList{"fill.opacity=40", "line.width=1", "fill.colour=red"}));

    sm->getStyle(ssr.get(), QStringLiteral("s"), &sd, &mods, 6, false);
    // Saved standing alone, the row stores the modifiers first and then s's own lines that the
    // modifiers do not override. The lines s takes from base are not copied.
    ASSERT_TRUE(sm->saveModifiedStyle(ssr.get(), &sd, QStringLiteral("s3"), false));
    EXPECT_EQ(rows().back(), (StoredStyle{"s3", "polygon", "line.width=2\r\nfill.opacity=40", "", 0}));
}

TEST_F(StyleStoreTest, DefineStyleSkipsTheMacroParameters)
{
    row("woods", "polygon", "fill.colour=red\r\nfill.opacity=30");
    Tmacro mc;
    mc.command = 90;
    // Key=value lines that come before the first bare line are parameters. Each bare line starts a
    // style, and the key=value lines after it are that style's changes. The blank line adds
    // nothing, and "empty" has no lines after it, so no row is made for it.
    mc.raw = QStringList{"command=define style", "object type=polygon", "filename=/tmp/x.QVstyle", "name=woods",
                         "woods", "fill.colour=green", "", "lake", "fill.colour=blue", "line.width=0.200000", "empty"};
    EXPECT_TRUE(sm->macro(&mc, ssr.get()));
    EXPECT_EQ(names("polygon"), (QStringList{"woods", "lake"}));
    // The existing woods row is amended: its colour is replaced in place and its opacity is kept.
    EXPECT_EQ(column("qv_definition", "polygon", "woods"), QStringLiteral("fill.colour=green\r\nfill.opacity=30"));
    // Unlike amendStyle, this command keeps the default-valued text 0.200000.
    EXPECT_EQ(column("qv_definition", "polygon", "lake"), QStringLiteral("fill.colour=blue\r\nline.width=0.200000"));

    mc.command = 91;
    mc.name = QStringLiteral("woods");
    // Command 91 deletes the style named in mc.name.
    EXPECT_TRUE(sm->macro(&mc, ssr.get()));
    EXPECT_EQ(names("polygon"), QStringList{"lake"});
    mc.command = 11;
    EXPECT_FALSE(sm->macro(&mc, ssr.get()));
    // With a null style set the macro fails.
    EXPECT_FALSE(sm->macro(&mc, nullptr));
    // No "filename": no style set is opened (and no file made).
    EXPECT_FALSE(sm->macro(&mc));
}

TEST_F(StyleStoreTest, DefineStyleTakesEveryLineWithoutEqualsAsAStyleName)
{
    // Only key=value lines are parameters: a style may be named like one.
    for (const char* name : {"Name", "filename", "Object Type", "define style", "command"}) {
        SCOPED_TRACE(name);
        Tmacro mc;
        mc.command = 90;
        mc.raw = QStringList{"object type=polygon", "name=ignored", "first", "fill.colour=green",
                             QString::fromLatin1(name), "fill.colour=blue", "line.width=0.200000"};
        // The names and parameters are those laid out in mc.raw just above.
        EXPECT_TRUE(sm->macro(&mc, ssr.get()));
        EXPECT_EQ(column("qv_definition", "polygon", "first"), QStringLiteral("fill.colour=green"));
        EXPECT_EQ(column("qv_definition", "polygon", QString::fromLatin1(name)),
                  QStringLiteral("fill.colour=blue\r\nline.width=0.200000"));
        // Both styles are deleted so that the next name starts from an empty polygon set.
        sm->deleteStyle(ssr.get(), 6, QStringLiteral("first"));
        sm->deleteStyle(ssr.get(), 6, QString::fromLatin1(name));
    }
}

TEST_F(StyleStoreTest, BasicStylesFillTheLibraryDatabase)
{
    // loadBasicStyles writes through the global libraryIni, so it is pointed at the scratch
    // database only for the length of the call and then restored.
    TliteIni* keep = libraryIni;
    TliteDB lib;
    ASSERT_TRUE(lib.open(dir.filePath(QStringLiteral("library.db")), TliteOpen::normal));
    TliteIni ini(&lib, QStringLiteral("ini"));
    libraryIni = &ini;
    sm->loadBasicStyles();
    libraryIni = keep;
    // The first load fills basicstyles with 18 name-and-code pairs and writes 18 rows.
    ASSERT_EQ(sm->basicstyles.size(), 18u);
    EXPECT_EQ(sm->basicstyles[6], (TnamedCode{QStringLiteral("highlit area"), 7}));
    EXPECT_EQ(sm->basicstyles[17], (TnamedCode{QStringLiteral("text"), 23}));
    const std::vector<StoredStyle> got = rows(&lib);
    ASSERT_EQ(got.size(), 18u);
    EXPECT_EQ(got[4], (StoredStyle{"building", "polygon", "fill.colour=black:12\r\nline.width=0.4", "", 5}));
    EXPECT_EQ(got[17], (StoredStyle{"text", "text", "", "", 18}));
    // An existing table is left alone.
    libraryIni = &ini;
    // When the table already exists, basicstyles is left empty and the table keeps its 18 rows.
    sm->loadBasicStyles();
    libraryIni = keep;
    EXPECT_TRUE(sm->basicstyles.empty());
    EXPECT_EQ(rows(&lib).size(), 18u);
}

TEST_F(StyleStoreTest, SecondFillsResolveOnceAndLoopsEnd)
{
    // A and B name each other as second fill, and C names itself.
    row("A", "polygon", "fill.colour=red\r\nfill.second fill=B");
    row("B", "polygon", "fill.colour=blue\r\nfill.second fill=A");
    row("C", "polygon", "fill.second fill=C");
    Tstyledef sd;
    ASSERT_TRUE(sm->getStyle(ssr.get(), QStringLiteral("A"), 6, &sd));
    // The second fill is resolved into a complete style definition hanging from Fill.
    ASSERT_TRUE(sd.Fill && sd.Fill->secondSD);
    EXPECT_EQ(sd.Fill->secondSD->name, QStringLiteral("B"));
    EXPECT_EQ(sd.Fill->secondSD->thisdef.first(), QStringLiteral("fill.colour=blue"));
    // A style whose second fill is itself still resolves, and its own line is kept as text.
    ASSERT_TRUE(sm->getStyle(ssr.get(), QStringLiteral("C"), 6, &sd));
    EXPECT_EQ(sd.thisdef, QStringList{"fill.second fill=C"});
}

// The manager's own resolver: a second fill naming no style of the set is no fill at all (the
// default fill would be drawn over the real one), and a loop is cut where it comes back.
TEST_F(StyleStoreTest, SecondFillsOfMissingStylesAreDroppedAndLoopsCutOnce)
{
    row("A", "polygon", "fill.colour=red\r\nfill.second fill=B");
    row("B", "polygon", "fill.colour=blue\r\nfill.second fill=A");
    row("D", "polygon", "fill.colour=green\r\nfill.second fill=Missing");
    row("L", "line", "line.width=2");
    row("E", "polygon", "fill.second fill=L");
    Tstyledef sd;
    // D names a style that is not in the set, and E names L, which is a line style, not a polygon.
    // In both cases no second style is attached.
    for (const char* name : {"D", "E"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(sm->getStyle(ssr.get(), QString::fromLatin1(name), 6, &sd));
        ASSERT_TRUE(sd.Fill);
        EXPECT_FALSE(sd.Fill->secondSD);
    }
    // The name of the second fill is still kept as text, even when no style is attached for it.
    EXPECT_EQ(sd.Fill->secondfill, QStringLiteral("L"));
    ASSERT_TRUE(sm->getStyle(ssr.get(), QStringLiteral("A"), 6, &sd));
    ASSERT_TRUE(sd.Fill && sd.Fill->secondSD && sd.Fill->secondSD->Fill);
    EXPECT_EQ(sd.Fill->secondSD->name, QStringLiteral("B"));
    // B is resolved as A's second fill, but B's own second fill (A) is cut at that point.
    EXPECT_FALSE(sd.Fill->secondSD->Fill->secondSD);
    EXPECT_EQ(rows().size(), 5u);   // no row made for the missing name
}
