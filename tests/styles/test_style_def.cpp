// The style definition: top-level keys, routing of dotted keys to the records, the change lists,
// the resolved lines, refresh, and second fills that lead back to themselves.
#include "comma_locale.h"
#include "i_base.h"
#include "i_message.h"
#include "i_sqlite.h"
#include "i_style.h"
#include "style_test_util.h"
#include "i_style_def.h"
#include "i_style_records.h"
#include <QMap>
#include <QWidget>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

class StyleDefTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshStyleMan();
        // secondFillResolver is a static member shared by every Tstyledef, so it is saved here and
        // restored in TearDown; a test that replaces it would otherwise reach later tests.
        keepResolver = Tstyledef::secondFillResolver;
        // Each message is kept as its kind number, a colon and its text, such as
        // "0:Tstyledef.refresh needs styles".
        keepHook = setMessageHook([this](TmessageKind kind, const QString& text) {
            messages << QStringLiteral("%1:%2").arg(int(kind)).arg(text);
            return false;
        });
    }
    void TearDown() override
    {
        setMessageHook(keepHook);
        Tstyledef::secondFillResolver = keepResolver;
        freeStyleMan();
    }
    // A style set on an empty database, for the keys that need one.
    Tstylesetrec* styleSet()
    {
        // Opened lazily, at most once per test, as a database file in the temporary directory;
        // tests that never need a set never create the file.
        if (!set) {
            db = std::make_unique<TliteDB>();
            EXPECT_TRUE(db->open(dir.filePath(QStringLiteral("styles.QVstyle")), TliteOpen::normal));
            set = Tstylesetrec::createEmpty(db.get());
        }
        return set.get();
    }

    QStringList messages;
    TmessageHook keepHook;
    Tstyledef::TsecondFillResolver keepResolver;
    // Declared in this order so the set is destroyed before the database it was made on, and the
    // database before the directory holding its file.
    QTemporaryDir dir;
    std::unique_ptr<TliteDB> db;
    std::unique_ptr<Tstylesetrec> set;
};

TEST_F(StyleDefTest, StartsClearedAsAPolygonStyle)
{
    Tstyledef sd;
    // A new definition is a polygon style, type 6, with caption "Abc" and none of its five records
    // made.
    EXPECT_EQ(sd.obType, 6);
    EXPECT_EQ(sd.caption, QStringLiteral("Abc"));
    EXPECT_EQ(sd.previewscale, 10000);
    EXPECT_TRUE(sd.showInLegend);
    EXPECT_TRUE(sd.rectangularPreview);
    EXPECT_FALSE(sd.straightPreview);
    EXPECT_FALSE(sd.Fill || sd.Line || sd.Symbol || sd.cap || sd.Text);

    sd.setProperties(QStringList{"type=line", "caption=Road", "priority=3", "line.width=1", "fill.colour=red"});
    sd.thisdef << "line.width=1";
    // clear drops what setProperties made, the Line and Fill records, caption and priority, and
    // empties the own list, back to the starting values.
    sd.clear();
    EXPECT_EQ(sd.obType, 6);
    EXPECT_EQ(sd.caption, QStringLiteral("Abc"));
    EXPECT_EQ(sd.priority, 0);
    EXPECT_TRUE(sd.thisdef.isEmpty());
    EXPECT_FALSE(sd.Line || sd.Fill);
}

TEST_F(StyleDefTest, TopLevelKeys)
{
    struct Case {
        QString key, value;
        std::function<bool(const Tstyledef&)> holds;
    };
    const std::vector<Case> cases = {
        {"type", "point", [](const Tstyledef& s) { return s.obType == 1 && s.Symbol; }},
        {"type", "line", [](const Tstyledef& s) { return s.obType == 2 && !s.Symbol; }},
        {"caption", "Main road", [](const Tstyledef& s) { return s.caption == "Main road"; }},
        {"description", "a|b", [](const Tstyledef& s) { return s.description == QStringLiteral("a\rb"); }},
        {"size on ground", "t", [](const Tstyledef& s) { return s.sizeOnTheGround; }},
        {"show in legend", "no", [](const Tstyledef& s) { return !s.showInLegend; }},
        {"priority", "7", [](const Tstyledef& s) { return s.priority == 7; }},
        {"style number", "12.5", [](const Tstyledef& s) { return s.styleNum == 12.5; }},
        {"style number", "twelve", [](const Tstyledef& s) { return s.styleNum == 4; }},   // unchanged
        {"preview scale", "2500", [](const Tstyledef& s) { return s.previewscale == 2500; }},
        {"preview scale", "big", [](const Tstyledef& s) { return s.previewscale == 0; }},
        // Both switches follow the rectangular one, off as well as on.
        {"rectangular preview", "no", [](const Tstyledef& s) { return !s.rectangularPreview && !s.straightPreview; }},
        {"rectangular preview", "yes", [](const Tstyledef& s) { return s.rectangularPreview && s.straightPreview; }},
        {"straight preview", "yes", [](const Tstyledef& s) { return s.rectangularPreview && s.straightPreview; }},
        {"Caption", "case matters", [](const Tstyledef& s) { return s.caption == "Abc"; }},
        {"based on", "parent", [](const Tstyledef& s) { return s.basedon.isEmpty(); }},
    };
    // Each case starts with style number 4 and the straight switch on, so a bad style number is
    // seen to leave 4 and rectangular "no" is seen to turn straight off too; a bad preview scale,
    // unlike a bad style number, gives 0.
    for (const Case& c : cases) {
        Tstyledef sd;
        sd.styleNum = 4;
        sd.straightPreview = true;
        sd.setProperty(c.key, c.value);
        EXPECT_TRUE(c.holds(sd)) << c.key.toStdString() << "=" << c.value.toStdString();
    }
}

TEST_F(StyleDefTest, DottedKeysReachTheirRecords)
{
    struct Case {
        QString key, value;
        std::function<bool(const Tstyledef&)> holds;
    };
    const std::vector<Case> cases = {
        {"fill.colour", "red", [](const Tstyledef& s) { return s.Fill && s.Fill->colour == 0x0000FF; }},
        {"line.width", "0.7", [](const Tstyledef& s) { return s.Line && s.Line->base && s.Line->base->width == 0.7; }},
        {"line.right.width", "2", [](const Tstyledef& s) { return s.Line && s.Line->right && s.Line->right->width == 2; }},
        {"symbol.size", "6", [](const Tstyledef& s) { return s.Symbol && s.Symbol->size == 6; }},
        {"caption.rotation", "30", [](const Tstyledef& s) { return s.cap && s.cap->rotation == 30; }},
        {"text.height", "5", [](const Tstyledef& s) { return s.Text && s.Text->height == 5; }},
        {"bogus.width", "5",
         [](const Tstyledef& s) { return !s.Fill && !s.Line && !s.Symbol && !s.cap && !s.Text; }},
    };
    // The key's prefix picks a record, made on first use, and line.right.width reaches the right
    // sub-record; an unknown prefix makes no record at all.
    for (const Case& c : cases) {
        Tstyledef sd;
        sd.ssr = styleSet();   // symbol keys are read only with a style set
        sd.setProperty(c.key, c.value);
        EXPECT_TRUE(c.holds(sd)) << c.key.toStdString();
    }
    // The records ask the definition for its set and type.
    Tstyledef sd;
    sd.ssr = styleSet();
    sd.obType = 2;
    // The records reach the definition's set, as a TsymbolStore, and its object type through these
    // helpers; with no definition the set is null.
    EXPECT_EQ(styleRecords::styleSetOf(&sd), static_cast<TsymbolStore*>(styleSet()));
    EXPECT_EQ(styleRecords::objectTypeOf(&sd), 2);
    EXPECT_EQ(styleRecords::styleSetOf(nullptr), nullptr);
}

TEST_F(StyleDefTest, PreviewKeyChangesNothing)
{
    Tstyledef sd;
    int calls = 0;
    sd.onChanged = [&](Tstyledef*) { ++calls; };
    // Both store flags are on so that any recording of the preview key, to the own list or to the
    // modifiers, would show.
    sd.storeValues = sd.storeModifiedValues = true;
    sd.setProperty(QStringLiteral("preview"), QStringLiteral("abc"));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(sd.thisdef.isEmpty());
    EXPECT_TRUE(sd.modifiers.isEmpty());

    // Any other key calls the handler once and names itself in modifiedKey.
    sd.setProperty(QStringLiteral("caption"), QStringLiteral("x"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sd.modifiedKey, QStringLiteral("caption"));
}

// Only a value that differs from the inherited one, or else the default, is kept; numbers are
// normalised with a point, whatever the locale.
TEST_F(StyleDefTest, ChangeListsKeepOnlyDifferences)
{
    CommaLocale comma;
    struct Case {
        QString key, value;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"line.width", "0.5", {}},              // the inherited value
        {"line.width", "0.50", {}},             // the same number written another way
        {"line.width", "0.7", {"line.width=0.700000"}},
        {"line.width", "0.2", {"line.width=0.200000"}},   // the default, but the parent says 0.5
        {"priority", "0", {}},                  // the default priority
        {"priority", "2", {"priority=2"}},
        {"line.colour", "red", {"line.colour=red"}},
    };
    // Each case inherits line.width=0.5 and already holds "key=old": the old entry always goes,
    // and a new one is written only when the value differs, numbers with a point and six decimals,
    // such as 0.700000, under the comma locale too.
    for (const Case& c : cases) {
        Tstyledef sd;
        sd.obType = 2;
        sd.basedondef << "line.width=0.5";
        sd.thisdef << c.key + "=old";
        sd.storeValues = true;
        sd.setProperty(c.key, c.value);
        EXPECT_EQ(sd.thisdef, c.expected) << c.key.toStdString() << "=" << c.value.toStdString();
        EXPECT_TRUE(sd.modifiers.isEmpty());
    }
    Tstyledef sd;
    // With only the modifier flag on, the change goes to the modifiers instead of the own list,
    // and revert removes that key from them.
    sd.storeModifiedValues = true;
    sd.setProperty(QStringLiteral("line.gap"), QStringLiteral("3"));
    EXPECT_EQ(sd.modifiers, QStringList{"line.gap=3.000000"});
    EXPECT_TRUE(sd.thisdef.isEmpty());
    sd.revert(QStringLiteral("line.gap"));
    EXPECT_TRUE(sd.modifiers.isEmpty());
}

TEST_F(StyleDefTest, ResolvedListTakesModifiersThenOwnThenInherited)
{
    Tstyledef sd;
    sd.obType = 2;
    sd.modifiers << "line.width=1";
    sd.thisdef << "line.width=2" << "line.colour=red" << "caption=Own";
    sd.basedondef << "line.colour=blue" << "LINE.WIDTH=3" << "line.gap=4";
    // The type line comes first, then modifiers, then own entries for keys not yet taken, then
    // inherited ones likewise; keys compare without case, so LINE.WIDTH=3 is dropped. Width 1
    // beats the own 2, red beats blue, and only line.gap=4 comes from the parent.
    EXPECT_EQ(sd.resolvedList(),
              (QStringList{"type=line", "line.width=1", "line.colour=red", "caption=Own", "line.gap=4"}));
}

TEST_F(StyleDefTest, RefreshWithoutStyleSetOnlyTellsSo)
{
    Tstyledef sd;
    int calls = 0;
    sd.onChanged = [&](Tstyledef*) { ++calls; };
    sd.thisdef << "caption=Own";
    // With no style set, refresh reports and applies nothing: the own caption stays "Abc", and the
    // handler is still attached afterwards.
    sd.refresh();
    EXPECT_EQ(messages, QStringList{"0:Tstyledef.refresh needs styles"});
    EXPECT_EQ(sd.caption, QStringLiteral("Abc"));
    ASSERT_TRUE(sd.onChanged);
    sd.setProperty(QStringLiteral("caption"), QStringLiteral("x"));
    EXPECT_EQ(calls, 1);
}

TEST_F(StyleDefTest, RefreshRebuildsTheRecordsFromTheResolvedLines)
{
    Tstyledef sd;
    sd.ssr = styleSet();
    int calls = 0;
    sd.onChanged = [&](Tstyledef*) { ++calls; };
    sd.storeValues = sd.storeModifiedValues = true;
    sd.description = QStringLiteral("stale");
    sd.setProperty(QStringLiteral("fill.colour"), QStringLiteral("red"));   // a record that goes
    // The handler fired for the fill key; reset so the count below covers refresh alone.
    calls = 0;
    sd.thisdef = QStringList{"line.width=2", "caption=Own"};
    sd.modifiers = QStringList{"line.width=1"};
    sd.basedondef = QStringList{"line.gap=4", "type=line"};
    sd.obType = 2;
    // No handler call during refresh; the fill record made above is dropped because no resolved
    // line names it, and description goes back to empty from "stale".
    sd.refresh();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_TRUE(sd.Line && sd.Line->base);
    EXPECT_EQ(sd.Line->base->width, 1);   // the modifier beats the own line
    EXPECT_EQ(sd.Line->base->gap, 4);
    EXPECT_FALSE(sd.Fill);
    EXPECT_EQ(sd.caption, QStringLiteral("Own"));
    EXPECT_TRUE(sd.description.isEmpty());
    // Nothing applied was recorded, and both lists and the handler are back.
    EXPECT_EQ(sd.thisdef, (QStringList{"line.width=2", "caption=Own"}));
    EXPECT_EQ(sd.modifiers, QStringList{"line.width=1"});
    EXPECT_TRUE(sd.storeValues && sd.storeModifiedValues);
    sd.setProperty(QStringLiteral("priority"), QStringLiteral("2"));
    EXPECT_EQ(calls, 1);
}

TEST_F(StyleDefTest, SetPropertiesSplitsAtTheFirstEquals)
{
    Tstyledef sd;
    // Lines break at \r\n or \n and each splits at its first equals sign only, so the caption
    // keeps "a=b"; blanks round the key are trimmed, as "priority = 4" shows.
    sd.setProperties(QStringLiteral("caption=a=b\r\ntype=line\npriority = 4"));
    EXPECT_EQ(sd.caption, QStringLiteral("a=b"));
    EXPECT_EQ(sd.obType, 2);
    EXPECT_EQ(sd.priority, 4);
}

TEST_F(StyleDefTest, SlidePropertyGoesToTheNamedRecord)
{
    Tstyledef sd;
    sd.setProperty(QStringLiteral("line.width"), QStringLiteral("0.2"));
    // Slides from the current 0.2 toward 1.2 by 50 percent: 0.2 + (1.2 - 0.2) × 50 / 100 = 0.7.
    sd.slideProperty(QStringLiteral("line.width"), 1.2, 50);
    EXPECT_DOUBLE_EQ(sd.Line->base->width, 0.7);
    // A key with no record prefix, and one whose prefix names no record, change nothing and make
    // no record, even at 100 percent.
    sd.slideProperty(QStringLiteral("priority"), 9, 100);
    sd.slideProperty(QStringLiteral("bogus.width"), 9, 100);
    EXPECT_EQ(sd.priority, 0);
    EXPECT_FALSE(sd.Fill || sd.Text);
}

TEST_F(StyleDefTest, PropertiesListTheTemplateThenEveryRecord)
{
    Tstyledef sd;
    QStringList list;
    sd.properties(list);
    ASSERT_GT(list.size(), 10);
    // The first ten lines are the top-level keys as key=value, the fixed choices in brackets after
    // the value.
    EXPECT_EQ(list.mid(0, 10),
              (QStringList{"type=polygon (polygon, line, point, text)", "caption=Abc", "description=",
                           "size on ground=no (yes, no)", "show in legend=yes (yes, no)", "priority=0",
                           "style number=0", "preview scale=10000", "rectangular preview=yes (yes, no)",
                           "straight preview=no (yes, no)"}));
    QStringList prefixes;
    // Collects each record prefix in first-seen order, so the check below fixes both which records
    // are listed and their order.
    for (const QString& line : list.mid(10)) {
        const QString prefix = line.section(QLatin1Char('.'), 0, 0);
        if (!prefixes.contains(prefix))
            prefixes << prefix;
    }
    EXPECT_EQ(prefixes, (QStringList{"fill", "line", "symbol", "caption", "text"}));
    EXPECT_TRUE(sd.Fill && sd.Line && sd.Symbol && sd.cap && sd.Text);
}

// A stand-in for the style store: styles by name, resolved into the definition and refreshed.
class SecondFillTest : public StyleDefTest {
protected:
    void SetUp() override
    {
        StyleDefTest::SetUp();
        // Looks the name up, clears the second definition, gives it the set, name and own lines,
        // and refreshes it; that refresh may resolve the style's own second fill in turn, which is
        // how a chain grows. An unknown name returns false.
        Tstyledef::secondFillResolver = [this](Tstyledef* sd, Tstylesetrec* ssr, const QString& name) {
            ++resolved;
            if (!styles.contains(name))
                return false;
            sd->clear();
            sd->ssr = ssr;
            sd->name = name;
            sd->thisdef = styles.value(name);
            sd->refresh();
            return true;
        };
    }
    // The chain of second fills below sd, by name.
    static QStringList chain(const Tstyledef& sd)
    {
        QStringList names;
        // Follows Fill->secondSD from definition to definition until one has no fill or no second
        // fill.
        for (const Tstyledef* s = &sd; s->Fill && s->Fill->secondSD; s = s->Fill->secondSD.get())
            names << s->Fill->secondSD->name;
        return names;
    }
    QMap<QString, QStringList> styles;
    int resolved = 0;
};

TEST_F(SecondFillTest, ChainsResolveAndLoopsStop)
{
    // long i names long i+1 as its second fill, up to long 20, which no style provides.
    for (int i = 0; i < 20; ++i)
        styles.insert(QStringLiteral("long %1").arg(i), {QStringLiteral("fill.second fill=long %1").arg(i + 1)});
    styles.insert("self", {"fill.second fill=self"});
    styles.insert("a", {"fill.second fill=b"});
    styles.insert("b", {"fill.second fill=c"});
    styles.insert("c", {"fill.second fill=A"});
    styles.insert("plain", {"fill.colour=red"});
    struct Case {
        QString name;
        QStringList chain;
    };
    const std::vector<Case> cases = {
        {"plain", {}},
        {"self", {}},
        {"a", {"b", "c"}},   // c's second fill would be a again
        {"long 0", {"long 1", "long 2", "long 3", "long 4", "long 5", "long 6", "long 7", "long 8"}},
    };
    // The long chain stops after eight levels and no refresh calls the resolver more than eight
    // times; "self" keeps no second fill, and a, b, c stops at c.
    for (const Case& c : cases) {
        resolved = 0;
        Tstyledef sd;
        sd.ssr = styleSet();
        sd.name = c.name;
        sd.thisdef = styles.value(c.name);
        sd.refresh();
        EXPECT_EQ(chain(sd), c.chain) << c.name.toStdString();
        EXPECT_LE(resolved, 8) << c.name.toStdString();
    }
    // A second fill that names no style is not kept.
    Tstyledef sd;
    sd.ssr = styleSet();
    // An unknown name leaves no second fill; a known one brings its whole definition, here plain's
    // red fill; an empty value removes it again.
    sd.setProperty(QStringLiteral("fill.second fill"), QStringLiteral("missing"));
    EXPECT_FALSE(sd.Fill->secondSD);
    sd.setProperty(QStringLiteral("fill.second fill"), QStringLiteral("plain"));
    ASSERT_TRUE(sd.Fill->secondSD);
    EXPECT_EQ(sd.Fill->secondSD->Fill->colour, 0x0000FFu);
    sd.setProperty(QStringLiteral("fill.second fill"), QString());
    EXPECT_FALSE(sd.Fill->secondSD);
}

// A failure part way leaves the style as far as it got, says where in the main window's caption,
// and keeps the change lists and handler working.
TEST_F(SecondFillTest, FailureStopsTheRefreshAndSaysWhere)
{
    // A shown top-level window, to carry the caption the failure writes.
    QWidget window;
    window.show();
    Tstyledef::secondFillResolver = [](Tstyledef*, Tstylesetrec*, const QString&) -> bool {
        throw std::runtime_error("store gone");
    };
    Tstyledef sd;
    sd.ssr = styleSet();
    int calls = 0;
    sd.onChanged = [&](Tstyledef*) { ++calls; };
    sd.storeValues = true;
    sd.thisdef = QStringList{"caption=Own", "fill.second fill=other", "priority=3"};
    // The resolved list begins with the type line, so caption=Own applies at 1 and the failing
    // second fill sits at 2, as the title says; priority=3 after it is never reached, leaving 0.
    sd.refresh();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("styledef refresh: i 2 fill.second fill other"));
    EXPECT_EQ(sd.caption, QStringLiteral("Own"));
    EXPECT_EQ(sd.priority, 0);
    EXPECT_TRUE(sd.storeValues);
    sd.setProperty(QStringLiteral("priority"), QStringLiteral("5"));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(sd.thisdef.contains(QStringLiteral("priority=5")));

    // The chain of styles being resolved was emptied on the way out: a later style resolves.
    Tstyledef::secondFillResolver = [](Tstyledef* second, Tstylesetrec*, const QString& n) {
        second->name = n;
        return true;
    };
    Tstyledef again;
    again.name = QStringLiteral("next");
    again.setProperty(QStringLiteral("fill.second fill"), QStringLiteral("other"));
    EXPECT_TRUE(again.Fill->secondSD);
}

}   // namespace
