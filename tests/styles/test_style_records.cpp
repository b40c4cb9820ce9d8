// Style property records: reading keys, sliding, clearing and listing defaults, for the line,
// compound line, symbol, text, caption, panel and fill records.
#include "comma_locale.h"
#include "i_base.h"
#include "i_message.h"
#include "i_style.h"
#include "i_style_records.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QLocale>
#include <QMap>
#include <clocale>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

// A style set in memory: named symbols, a bitmap cache and "bitmap" rows, with counts of the
// reads so a test can tell where a bitmap came from.
class FakeStore : public TsymbolStore {
public:
    // Throws for the name in throwOn, so a test can check what a record does when a lookup fails.
    // It returns false for names it does not hold; otherwise it fills definition and returns true.
    bool getSymbol(const QString& name, QString& definition) override
    {
        if (throwOn == name)
            throw std::runtime_error("broken symbol");
        if (!symbols.contains(name))
            return false;
        definition = symbols.value(name);
        return true;
    }
    // Returns a pointer the cache keeps owning, or null when nothing is cached under that name.
    QImage* cachedBitmap(const QString& name) override
    {
        auto it = cache.find(name);
        return it == cache.end() ? nullptr : it->second.get();
    }
    // Replaces any image already stored under the name, destroying the old one, and returns the
    // address of the new one.
    QImage* cacheBitmap(const QString& name, std::unique_ptr<QImage> bm) override
    {
        auto& slot = cache[name];
        slot = std::move(bm);
        return slot.get();
    }
    bool bitmapRow(const QString& name, QByteArray& data) override
    {
        // Counted before the lookup, so misses count as reads too.
        ++rowReads;
        if (!rows.contains(name))
            return false;
        data = rows.value(name);
        return true;
    }
    // Counts every write and always succeeds, overwriting any row with the same name.
    bool addBitmapRow(const QString& name, const QByteArray& data) override
    {
        ++rowWrites;
        rows.insert(name, data);
        return true;
    }
    QString bitmapFolder() const override { return folder; }

    // "none" maps to an empty definition, while the other two names have non-empty ones.
    QMap<QString, QString> symbols{{"solid circle", "circle"}, {"target", "rings"}, {"none", ""}};
    // Each image lives on the heap behind a unique_ptr, so its address stays valid until its entry
    // is replaced or the cache is cleared.
    std::map<QString, std::unique_ptr<QImage>> cache;
    QMap<QString, QByteArray> rows;
    QString folder, throwOn;
    // Tests compare these before and after a call to tell a cache hit from a row read or write.
    int rowReads = 0, rowWrites = 0;
};

// Stand-ins for style definitions: only their addresses are used.
int pointStyleTag, lineStyleTag;
// The hooks in SetUp tell these two pointers apart by address, giving pointStyle object type 1 and
// lineStyle object type 2.
Tstyledef* const pointStyle = reinterpret_cast<Tstyledef*>(&pointStyleTag);
Tstyledef* const lineStyle = reinterpret_cast<Tstyledef*>(&lineStyleTag);

// Fixture that rebuilds the manager and replaces the two styleRecords hooks, so each record sees
// the fake store and a chosen object type. TearDown puts the original hooks back.
class StyleRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manager is freed before ensureStyleMan runs, so each test starts with a newly made
        // manager instead of one left by an earlier test.
        freeStyleMan();
        ensureStyleMan();
        // The originals are kept so TearDown can restore them. The style-set hook captures this
        // fixture, and it must not be left in place after the fixture is gone.
        keepSet = styleRecords::styleSetOf;
        keepType = styleRecords::objectTypeOf;
        // Both stand-in styles have the fake style set; the null style has none.
        styleRecords::styleSetOf = [this](const Tstyledef* sd) -> TsymbolStore* { return sd ? &store : nullptr; };
        // Any other pointer, null included, gets type 0.
        styleRecords::objectTypeOf = [](const Tstyledef* sd) {
            return sd == pointStyle ? 1 : sd == lineStyle ? 2 : 0;
        };
    }
    void TearDown() override
    {
        // The hooks are restored before the manager is freed.
        styleRecords::styleSetOf = keepSet;
        styleRecords::objectTypeOf = keepType;
        freeStyleMan();
    }

    // The single store that every non-null style definition sees during the test.
    FakeStore store;
    std::function<TsymbolStore*(const Tstyledef*)> keepSet;
    std::function<int(const Tstyledef*)> keepType;
};

// The key part of each listed line, in order.
QStringList keysOf(const QStringList& lines)
{
    // Takes the text before the first '='. A line with no '=' is kept whole, because QString::left
    // returns the whole string for a negative count.
    QStringList keys;
    for (const QString& l : lines)
        keys << l.left(l.indexOf('='));
    return keys;
}

// Appending '=' makes the match exact, so "line.dot" does not also match "line.dot colour".
// "<missing>" makes an absent key fail the comparison visibly instead of looking like an empty
// value.
QString valueOf(const QStringList& lines, const QString& key)
{
    for (const QString& l : lines)
        if (l.startsWith(key + '='))
            return l.mid(key.size() + 1);
    return "<missing>";
}

// One read case: a key, the text given for it, and the number expected back. field turns the
// record's member into a double, so integers, booleans and colours all compare through one
// EXPECT_DOUBLE_EQ.
template <class R>
struct KeyCase {
    const char* key;
    const char* value;
    double expected;
    std::function<double(const R&)> field;
};

template <class R>
void expectReads(R& rec, const std::vector<KeyCase<R>>& cases)
{
    for (const auto& c : cases) {
        // Each case starts from the record's defaults, so no case depends on the cases before it.
        rec.clear();
        rec.setProperty(c.key, c.value);
        // On failure the message shows the key and text that were set.
        EXPECT_DOUBLE_EQ(c.field(rec), c.expected) << c.key << "=" << c.value;
    }
}

// ---- one stroke ----

TEST_F(StyleRecordsTest, LineReadsEveryKeyWithItsOwnReplacementsForBadNumbers)
{
    TLineData line;
    using C = KeyCase<TLineData>;
    // Bad text gets a replacement that differs per key. Width 0 or "thick" becomes 0.1, a dot
    // below 0.1 becomes 0.1, gap -1 becomes 1.5, dash 0 becomes 3.0, spacing 0 becomes 2.0 and an
    // unknown type becomes 19. These differ from the values clear sets in the next test. A
    // "colour:tint" text fills both the colour and its tint.
    expectReads<TLineData>(
        line, {
                  C{"type", "dashed", 21, [](auto& r) { return r.linetype; }},
                  C{"type", "no such line", 19, [](auto& r) { return r.linetype; }},
                  C{"colour", "red:40", 0x0000FF, [](auto& r) { return r.colour; }},
                  C{"colour", "red:40", 40, [](auto& r) { return r.tint; }},
                  C{"dot colour", "blue", 0xFF0000, [](auto& r) { return r.dotcolour; }},
                  C{"dot colour", "blue:70", 70, [](auto& r) { return r.dottint; }},
                  C{"width", "1.25", 1.25, [](auto& r) { return r.width; }},
                  C{"width", "0", 0.1, [](auto& r) { return r.width; }},
                  C{"width", "thick", 0.1, [](auto& r) { return r.width; }},
                  C{"dot", "0.05", 0.1, [](auto& r) { return r.dot; }},
                  C{"dot", "0.1", 0.1, [](auto& r) { return r.dot; }},
                  C{"dot", "0.7", 0.7, [](auto& r) { return r.dot; }},
                  C{"gap", "-1", 1.5, [](auto& r) { return r.gap; }},
                  C{"gap", "4", 4, [](auto& r) { return r.gap; }},
                  C{"dash", "0", 3.0, [](auto& r) { return r.dash; }},
                  C{"dash", "5", 5, [](auto& r) { return r.dash; }},
                  C{"spacing", "0", 2.0, [](auto& r) { return r.spacing; }},
                  C{"spacing", "7", 7, [](auto& r) { return r.spacing; }},
                  C{"back line", "Yes", 1, [](auto& r) { return r.withBackLine; }},
                  C{"back line", "t", 1, [](auto& r) { return r.withBackLine; }},
                  C{"back line", "no", 0, [](auto& r) { return r.withBackLine; }},
                  C{"back colour", "white:30", 0xFFFFFF, [](auto& r) { return r.backcolour; }},
                  C{"back colour", "white:30", 30, [](auto& r) { return r.backtint; }},
                  C{"back extra width", "-1", -1, [](auto& r) { return r.backextrawidth; }},
                  C{"back extra width", "0.4", 0.4, [](auto& r) { return r.backextrawidth; }},
              });
}

TEST_F(StyleRecordsTest, LineClearsToTheManagersDefaultsAndIgnoresUnknownKeys)
{
    // Set before clear, to show that clear takes the line width from the manager rather than from
    // a constant.
    styleMan->defLineWidth = 0.35;
    TLineData line;
    line.setProperty("width", "2");
    line.setProperty("colour", "red");
    line.setProperty("dot colour", "red");
    line.setProperty("back line", "yes");
    line.setProperty("gap", "9");
    line.clear();
    EXPECT_EQ(line.linetype, 20);
    EXPECT_DOUBLE_EQ(line.width, 0.35);
    EXPECT_DOUBLE_EQ(line.dot, 0.5);
    EXPECT_DOUBLE_EQ(line.gap, 1.0);
    EXPECT_DOUBLE_EQ(line.dash, 2.0);
    EXPECT_DOUBLE_EQ(line.spacing, 3.0);
    EXPECT_EQ(line.colour, 0);
    // -1 is the dot colour's "no colour" value, which the slide test below relies on.
    EXPECT_EQ(line.dotcolour, -1);
    EXPECT_FALSE(line.withBackLine);

    // Unknown keys and the empty key are ignored and change nothing.
    line.setProperty("wobble", "3");
    line.setProperty("", "3");
    line.setProperty("Width", "3");   // keys are exact
    EXPECT_DOUBLE_EQ(line.width, 0.35);
}

TEST_F(StyleRecordsTest, LineSlidesNumbersAndEachColourOnItsOwn)
{
    TLineData line;
    // A slide moves a value the given percentage of the way to the target. Here the width goes
    // from 0.2 to 1.0 at 50%: 0.2 + 0.8 × 0.5 = 0.6.
    line.slideProperty("width", 1.0, 50);
    EXPECT_DOUBLE_EQ(line.width, 0.6);
    // At 100% the value lands exactly on the target.
    line.slideProperty("gap", 3.0, 100);
    EXPECT_DOUBLE_EQ(line.gap, 3.0);
    // The back extra width slides from 0: 0 + 2 × 0.25 = 0.5.
    line.slideProperty("back extra width", 2.0, 25);
    EXPECT_DOUBLE_EQ(line.backextrawidth, 0.5);

    // Each channel slides alone: 0 + 255 × 0.5 = 127.5, which rounds to 0x80.
    line.slideProperty("back colour", 0xFFFFFF, 50);   // black half way to white
    EXPECT_EQ(line.backcolour, 0x808080);
    // Sliding the back colour leaves the main colour and the dot colour as they were.
    EXPECT_EQ(line.colour, 0);
    EXPECT_EQ(line.dotcolour, -1);   // no colour stays no colour
    line.slideProperty("dot colour", 0xFFFFFF, 50);
    EXPECT_EQ(line.dotcolour, -1);
    // The main colour slides on its own key, reaching red exactly at 100%.
    line.slideProperty("colour", 0x0000FF, 100);
    EXPECT_EQ(line.colour, 0x0000FF);

    line.slideProperty("back line", 1, 100);   // not a sliding key
    EXPECT_FALSE(line.withBackLine);
}

TEST_F(StyleRecordsTest, LineListsDefaultsInOrderWithTheChoicesOfItsPlace)
{
    QStringList list;
    TLineData line;
    line.setProperty("width", "5");   // the listing reads defaults only
    // Ten keys, always in this order, each carrying the prefix and a dot.
    line.properties("line", list);
    EXPECT_EQ(keysOf(list), QStringList({"line.type", "line.width", "line.dash", "line.gap", "line.dot",
                                          "line.spacing", "line.back extra width", "line.colour",
                                          "line.back colour", "line.dot colour"}));
    // The value is the default, followed by the full list of choices in parentheses.
    EXPECT_EQ(valueOf(list, "line.type"), "solid (none, solid, dashed, dots, dot dash, dot dot dash, symbol, "
                                          "zig-zag, wavy)");
    EXPECT_EQ(valueOf(list, "line.width"), "0.2");
    EXPECT_EQ(valueOf(list, "line.dash"), "2");
    EXPECT_EQ(valueOf(list, "line.gap"), "1");
    EXPECT_EQ(valueOf(list, "line.dot"), "0.5");
    EXPECT_EQ(valueOf(list, "line.spacing"), "3");
    EXPECT_EQ(valueOf(list, "line.dot colour"), "-1");

    list.clear();
    // With an empty prefix the keys carry no prefix or dot.
    line.properties("", list);
    EXPECT_EQ(list.first().left(5), "type=");
    // A prefix whose last part is a side name lists the side default, "none", and a shorter choice
    // list without symbol, zig-zag or wavy. This holds even under another group, as in
    // fill.x.left.
    for (const char* side : {"line.right", "fill.x.left", "line.centre"}) {
        list.clear();
        line.properties(side, list);
        EXPECT_EQ(valueOf(list, QString(side) + ".type"), "none (none, solid, dashed, dots, dot dash, dot dot dash)")
            << side;
    }
}

// ---- effects and ends ----

TEST_F(StyleRecordsTest, EffectAndLineEndReadSlideAssignAndList)
{
    TeffectData effect;
    using E = KeyCase<TeffectData>;
    // "random width" is stored as a whole number, so 2.5 becomes 2, the same rounding readWhole
    // gives at the end of this file. Text that is not a number gives 0.
    expectReads<TeffectData>(effect, {
                                         E{"type", "zipper", 3, [](auto& r) { return r.effectType; }},
                                         E{"width", "2.5", 2.5, [](auto& r) { return r.width; }},
                                         E{"spacing", "4", 4, [](auto& r) { return r.spacing; }},
                                         E{"random width", "2.5", 2, [](auto& r) { return r.randomwidth; }},
                                         E{"random spacing", "7", 7, [](auto& r) { return r.randomspacing; }},
                                         E{"random spacing", "x", 0, [](auto& r) { return r.randomspacing; }},
                                     });
    effect.clear();
    // From the cleared defaults of width 6 and spacing 10: 6 + (10 - 6) × 0.5 = 8 and 10 - 10 ×
    // 0.1 = 9. "random width" is not a sliding key and stays 0.
    effect.slideProperty("width", 10, 50);
    effect.slideProperty("spacing", 0, 10);
    effect.slideProperty("random width", 10, 50);
    EXPECT_DOUBLE_EQ(effect.width, 8);
    EXPECT_DOUBLE_EQ(effect.spacing, 9);
    EXPECT_EQ(effect.randomwidth, 0);

    TeffectData copy;
    copy.setProperty("spacing", "1");
    effect.setProperty("type", "zipper");
    // assign copies every field from the source, including the type and the slid width, over the
    // copy's own spacing of 1.
    copy.assign(&effect);
    EXPECT_EQ(copy.effectType, 3);
    EXPECT_DOUBLE_EQ(copy.width, 8);
    // A null source resets the copy to its defaults.
    copy.assign(nullptr);
    EXPECT_EQ(copy.effectType, 0);
    EXPECT_DOUBLE_EQ(copy.spacing, 10);

    QStringList list;
    // The listing ignores the values set above and reports the defaults.
    effect.properties("e", list);
    EXPECT_EQ(keysOf(list), QStringList({"e.type", "e.width", "e.spacing", "e.random width", "e.random spacing"}));
    const QString type = valueOf(list, "e.type");
    EXPECT_TRUE(type.startsWith("none (none, zigzag, diamonds, zipper")) << type.toStdString();
    EXPECT_TRUE(type.endsWith(")"));
    EXPECT_EQ(type.count(", none,"), 0);   // codes without a name are left out

    TlineEndData end;
    // The ring code, 2, is its place in the listed choices: none 0, blob 1, ring 2.
    end.setProperty("type", "ring");
    end.setProperty("size", "4.5");
    end.setProperty("colour", "red");
    EXPECT_EQ(end.endType, 2);
    EXPECT_DOUBLE_EQ(end.size, 4.5);
    // clear restores type 0 and size 3, which are also the listed defaults.
    end.clear();
    EXPECT_EQ(end.endType, 0);
    EXPECT_DOUBLE_EQ(end.size, 3.0);
    list.clear();
    end.properties("line.start", list);
    EXPECT_EQ(list, QStringList({"line.start.type=none (none, blob, ring, arrow, squat arrow, fine arrow, medium "
                                 "arrow, junction, roundabout, road junction, hammerhead)",
                                 "line.start.size=3"}));
}

// ---- compound line ----

TEST_F(StyleRecordsTest, CompoundLineRoutesKeysToItsSubRecords)
{
    TFancyLineData fancy;
    // The base stroke does not exist until a key needs it.
    EXPECT_FALSE(fancy.base);
    // A side key creates that side alone. It starts at 19, the "none" code, and the width 0 is
    // replaced by 0.1 just as in a plain line.
    fancy.setProperty("right.width", "0");
    ASSERT_TRUE(fancy.right);
    EXPECT_EQ(fancy.right->linetype, 19);   // a side starts with no stroke
    EXPECT_DOUBLE_EQ(fancy.right->width, 0.1);
    // An effect key creates only the effect for the named side.
    fancy.setProperty("right.effect.type", "zipper");
    ASSERT_TRUE(fancy.righteffect);
    EXPECT_EQ(fancy.righteffect->effectType, 3);
    EXPECT_FALSE(fancy.lefteffect);
    // A centre effect can exist without a centre stroke.
    fancy.setProperty("centre.effect.width", "2");
    ASSERT_TRUE(fancy.centreeffect);
    EXPECT_FALSE(fancy.centre);
    // "arrow" is code 3, its place in the listed end types. Each end is created by its own key.
    fancy.setProperty("start.type", "arrow");
    fancy.setProperty("finish.size", "5");
    ASSERT_TRUE(fancy.startEnd && fancy.finishEnd);
    EXPECT_EQ(fancy.startEnd->endType, 3);
    EXPECT_DOUBLE_EQ(fancy.finishEnd->size, 5);

    // Keys without a known first part go to the base stroke, which is created on demand.
    fancy.setProperty("width", "0.7");
    ASSERT_TRUE(fancy.base);
    EXPECT_DOUBLE_EQ(fancy.base->width, 0.7);
    EXPECT_FALSE(fancy.symbol);
    // Choosing the symbol line type, code 25 (19 plus its place in the type list), also creates
    // the symbol record.
    fancy.setProperty("type", "symbol");
    EXPECT_EQ(fancy.base->linetype, 25);
    EXPECT_TRUE(fancy.symbol);

    // These four keys belong to the compound line itself and touch no sub-record.
    fancy.setProperty("symbol orientation", "horizontal axis follows line");
    fancy.setProperty("has second symbol", "yes");
    fancy.setProperty("curved", "y");
    fancy.setProperty("max gap", "4");
    EXPECT_EQ(fancy.symbolOrientation, 2);
    EXPECT_TRUE(fancy.hassecondsymbol);
    EXPECT_TRUE(fancy.curved);
    EXPECT_DOUBLE_EQ(fancy.maxgap, 4);

    // Other first parts change nothing.
    fancy.setProperty("middle.width", "3");
    fancy.setProperty("start2.size", "3");
    EXPECT_FALSE(fancy.left);
    EXPECT_DOUBLE_EQ(fancy.base->width, 0.7);

    // clear frees every sub-record and resets the compound line's own settings.
    fancy.clear();
    EXPECT_FALSE(fancy.base || fancy.right || fancy.righteffect || fancy.centreeffect || fancy.startEnd ||
                 fancy.finishEnd || fancy.symbol);
    EXPECT_EQ(fancy.symbolOrientation, 0);
    EXPECT_FALSE(fancy.curved);
    EXPECT_DOUBLE_EQ(fancy.maxgap, 10);
    EXPECT_TRUE(fancy.hassecondsymbol);   // clear leaves it
}

TEST_F(StyleRecordsTest, CompoundLineSlidesSidesWithSolidDefaults)
{
    TFancyLineData fancy;
    // Sliding creates the base record, which slides from a width of 0.2 to 0.6.
    fancy.slideProperty("width", 1.0, 50);
    EXPECT_DOUBLE_EQ(fancy.base->width, 0.6);
    fancy.slideProperty("left.width", 1.0, 50);
    ASSERT_TRUE(fancy.left);
    // A side created by a slide starts solid, code 20, unlike a side created by setProperty, which
    // starts at 19.
    EXPECT_EQ(fancy.left->linetype, 20);
    EXPECT_DOUBLE_EQ(fancy.left->width, 0.6);
    fancy.slideProperty("left.effect.spacing", 20, 50);
    // The new left effect slides from its default spacing of 10: 10 + 10 × 0.5 = 15.
    EXPECT_DOUBLE_EQ(fancy.lefteffect->spacing, 15);
    fancy.slideProperty("start.size", 9, 50);
    // Sliding an end's size does not create that end.
    EXPECT_FALSE(fancy.startEnd);
    fancy.slideProperty("middle.width", 9, 50);
    // An unknown first part creates no side.
    EXPECT_FALSE(fancy.right || fancy.centre);
}

TEST_F(StyleRecordsTest, CompoundLineListsEveryGroupWithoutCreatingRecords)
{
    TFancyLineData fancy;
    QStringList list;
    fancy.properties("line", list);
    // Listing only reads defaults and creates no record.
    EXPECT_FALSE(fancy.base || fancy.right || fancy.startEnd || fancy.symbol);
    const QStringList keys = keysOf(list);
    EXPECT_EQ(keys.mid(0, 13),
              QStringList({"line.type", "line.width", "line.dash", "line.gap", "line.dot", "line.spacing",
                           "line.back extra width", "line.colour", "line.back colour", "line.dot colour",
                           "line.symbol orientation", "line.max gap", "line.curved"}));
    // Positions 13 to 16 are the two ends, right after the compound line's own three keys.
    EXPECT_EQ(keys.mid(13, 4), QStringList({"line.start.type", "line.start.size", "line.finish.type", "line.finish.size"}));
    EXPECT_TRUE(valueOf(list, "line.type").startsWith("solid (none, "));
    EXPECT_TRUE(valueOf(list, "line.type").endsWith(", wavy)"));
    EXPECT_TRUE(valueOf(list, "line.right.type").startsWith("none ("));
    EXPECT_TRUE(valueOf(list, "line.right.effect.type").startsWith("none (none, zigzag"));
    EXPECT_EQ(valueOf(list, "line.start.size"), "3");
    EXPECT_EQ(valueOf(list, "line.curved"), "no (yes, no)");
    EXPECT_EQ(valueOf(list, "line.max gap"), "10");
    // Order of the later groups.
    const auto at = [&](const char* k) { return keys.indexOf(k); };
    // The groups follow in this order: ends, right, left and centre sides with their effects, then
    // symbol and symbol2.
    EXPECT_LT(at("line.finish.size"), at("line.right.type"));
    EXPECT_LT(at("line.centre.dot colour"), at("line.right.effect.type"));
    EXPECT_LT(at("line.centre.effect.random spacing"), at("line.symbol.type"));
    EXPECT_LT(at("line.symbol.italic"), at("line.symbol2.type"));
    EXPECT_EQ(keys.last(), "line.symbol2.italic");
    // removeDuplicates returns how many lines it removed, so 0 means no key was listed twice. A
    // copy is made because keys is const.
    EXPECT_EQ(QStringList(keys).removeDuplicates(), 0);
}

// ---- point symbol ----

TEST_F(StyleRecordsTest, SymbolReadsEveryKeyWhenItsStyleHasAStyleSet)
{
    // The hook hands lineStyle the fake store, and clear has already fetched the default symbol's
    // definition from it.
    TSymbolData sym(lineStyle);
    EXPECT_EQ(sym.ssr, &store);
    EXPECT_EQ(sym.symbolType, "solid circle");
    EXPECT_EQ(sym.symbDefinition, "circle");   // the default symbol is fetched by clear
    using S = KeyCase<TSymbolData>;
    // Size 0 or -3 reads as 4.0 here only because each case starts from the cleared default of 4.
    // The lines after the cases show that a bad size keeps the current one.
    expectReads<TSymbolData>(sym, {
                                      S{"colour", "red:25", 0x0000FF, [](auto& r) { return r.colour; }},
                                      S{"colour", "red:25", 25, [](auto& r) { return r.tint; }},
                                      S{"transparent", "no", 0, [](auto& r) { return r.transparent; }},
                                      S{"size", "2.5", 2.5, [](auto& r) { return r.size; }},
                                      S{"size", "0", 4.0, [](auto& r) { return r.size; }},
                                      S{"size", "-3", 4.0, [](auto& r) { return r.size; }},
                                      S{"rotation", "45", 45, [](auto& r) { return r.rotation; }},
                                      S{"rotation", "abc", 0, [](auto& r) { return r.rotation; }},
                                      S{"spacing", "7", 7, [](auto& r) { return r.spacing; }},
                                      S{"bold", "TRUE", 1, [](auto& r) { return r.bold; }},
                                      S{"italic", "1", 1, [](auto& r) { return r.italic; }},
                                  });
    sym.setProperty("size", "2.5");
    sym.setProperty("size", "0");   // keeps the previous size
    EXPECT_DOUBLE_EQ(sym.size, 2.5);
    sym.setProperty("font", "Serif");
    sym.setProperty("char", "x");
    EXPECT_EQ(sym.fontname, "Serif");
    EXPECT_EQ(sym.ch, "x");

    // A known name sets the type and the symbol name, and loads the definition from the store.
    sym.setProperty("type", "target");
    EXPECT_EQ(sym.symbolType, "target");
    EXPECT_EQ(sym.symbName, "target");
    EXPECT_EQ(sym.symbDefinition, "rings");
    // An unknown or failing symbol leaves the loaded one.
    sym.setProperty("type", "no such symbol");
    store.throwOn = "broken";
    sym.setProperty("type", "broken");
    EXPECT_EQ(sym.symbolType, "broken");
    EXPECT_EQ(sym.symbDefinition, "rings");

    // clear resets the type and fetches the default definition again.
    sym.clear();
    EXPECT_EQ(sym.symbolType, "solid circle");
    EXPECT_EQ(sym.symbDefinition, "circle");
    EXPECT_EQ(sym.fontname, "Arial");
    EXPECT_EQ(sym.ch, " ");
    EXPECT_TRUE(sym.transparent);
    EXPECT_DOUBLE_EQ(sym.spacing, 5);
}

TEST_F(StyleRecordsTest, SymbolWithoutAStyleSetIgnoresEveryKeyButSlides)
{
    TSymbolData sym;   // no style definition, so no style set
    EXPECT_EQ(sym.ssr, nullptr);
    EXPECT_EQ(sym.symbolType, "solid circle");
    // Without a store every setProperty is ignored, even for keys such as colour and size that
    // need no store.
    sym.setProperty("colour", "red");
    sym.setProperty("type", "target");
    sym.setProperty("size", "9");
    EXPECT_EQ(sym.colour, 0);
    EXPECT_EQ(sym.symbolType, "solid circle");
    EXPECT_DOUBLE_EQ(sym.size, 4.0);

    // Slides still work: 4 → 8 at 50% gives 6, 0 → 90 at 50% gives 45, and 5 → 15 at 10% gives 6.
    // bold is not a sliding key.
    sym.slideProperty("size", 8, 50);
    sym.slideProperty("rotation", 90, 50);
    sym.slideProperty("spacing", 15, 10);
    sym.slideProperty("colour", 0xFFFFFF, 100);
    sym.slideProperty("bold", 1, 100);
    EXPECT_DOUBLE_EQ(sym.size, 6);
    EXPECT_DOUBLE_EQ(sym.rotation, 45);
    EXPECT_DOUBLE_EQ(sym.spacing, 6);
    EXPECT_EQ(sym.colour, 0xFFFFFF);
    EXPECT_FALSE(sym.bold);
}

TEST_F(StyleRecordsTest, SymbolBitmapsComeFromTheCacheTheRowsOrTheSymbolFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Relative bitmap names are looked up in this folder.
    store.folder = dir.path();
    QImage img(3, 2, QImage::Format_RGB888);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.path() + "/mark.png"));

    TSymbolData a(lineStyle), b(lineStyle);
    // The first load reads the file, caches the image and writes it to the store once as a row.
    a.setProperty("filename", "mark.png");
    ASSERT_NE(a.bm, nullptr);
    EXPECT_EQ(a.bm->size(), QSize(3, 2));
    EXPECT_EQ(store.rowWrites, 1);   // stored in the style set once
    const int reads = store.rowReads;
    // A second record with the same name gets the same cached image and reads no row.
    b.setProperty("filename", "mark.png");
    EXPECT_EQ(b.bm, a.bm);   // shared from the cache
    EXPECT_EQ(store.rowReads, reads);

    // After the set is reloaded the bitmap comes from its row, not the file.
    store.cache.clear();
    ASSERT_TRUE(QFile::remove(dir.path() + "/mark.png"));
    TSymbolData c(lineStyle);
    c.setProperty("filename", "mark.png");
    ASSERT_NE(c.bm, nullptr);
    EXPECT_EQ(c.bm->size(), QSize(3, 2));
    EXPECT_EQ(store.rowWrites, 1);

    // Names that exist nowhere, or lead out of the folder, leave the bitmap as it was.
    QDir(dir.path()).mkdir("inner");
    ASSERT_TRUE(img.save(dir.path() + "/outside.png"));
    store.folder = dir.path() + "/inner";
    QImage* kept = c.bm;
    for (const QString& name : {QString("missing.png"), QString("../outside.png"), dir.path() + "/outside.png"}) {
        c.setProperty("filename", name);
        EXPECT_EQ(c.bm, kept) << name.toStdString();
        EXPECT_EQ(c.filename, name);
    }
    EXPECT_EQ(store.rowWrites, 1);
    // clear drops the record's pointer, but the image itself stays owned by the cache.
    c.clear();
    EXPECT_EQ(c.bm, nullptr);
    EXPECT_EQ(store.cache.size(), 1u);   // the cache keeps it
}

TEST_F(StyleRecordsTest, SymbolListsEverySymbolNameAfterTheCustomOne)
{
    TSymbolData sym;
    QStringList list;
    // The keys come out in a fixed order, and the type's choices come from the store.
    sym.properties("symbol", list);
    EXPECT_EQ(keysOf(list), QStringList({"symbol.type", "symbol.size", "symbol.spacing", "symbol.rotation",
                                          "symbol.colour", "symbol.font", "symbol.transparent", "symbol.bold",
                                          "symbol.italic"}));
    const QString type = valueOf(list, "symbol.type");
    // The first choice is a placeholder for a custom name, followed by every symbol name the store
    // holds.
    EXPECT_TRUE(type.startsWith("solid circle ({custom symbol name}, ")) << type.toStdString();
    EXPECT_TRUE(type.contains(", target, "));
    EXPECT_TRUE(type.endsWith(")"));
    EXPECT_EQ(valueOf(list, "symbol.size"), "4");
    // The font is listed with an empty default.
    EXPECT_EQ(valueOf(list, "symbol.font"), "");
    EXPECT_EQ(valueOf(list, "symbol.transparent"), "yes (yes, no)");
    EXPECT_EQ(valueOf(list, "symbol.italic"), "no (yes, no)");
}

// ---- text ----

TEST_F(StyleRecordsTest, FontReadsEveryKeySlidesAndAssigns)
{
    TFontData fd;
    using F = KeyCase<TFontData>;
    // Any of "yes", "y", "true" or "T" sets a flag, and other text clears it. An unknown
    // horizontal justification gives 1, the place of "centre" in the listed choices left, centre,
    // right.
    expectReads<TFontData>(fd, {
                                   F{"bold", "yes", 1, [](auto& r) { return r.bold; }},
                                   F{"italic", "y", 1, [](auto& r) { return r.italic; }},
                                   F{"outline", "true", 1, [](auto& r) { return r.outline; }},
                                   F{"underline", "T", 1, [](auto& r) { return r.underline; }},
                                   F{"underline", "maybe", 0, [](auto& r) { return r.underline; }},
                                   F{"colour", "blue:60", 0xFF0000, [](auto& r) { return r.colour; }},
                                   F{"colour", "blue:60", 60, [](auto& r) { return r.tint; }},
                                   F{"opacity", "40", 40, [](auto& r) { return r.opacity; }},
                                   F{"outline colour", "white:20", 0xFFFFFF, [](auto& r) { return r.outlinecolour; }},
                                   F{"outline colour", "white:20", 20, [](auto& r) { return r.outlinetint; }},
                                   F{"outline width", "1.5", 1.5, [](auto& r) { return r.outlinewidth; }},
                                   F{"height", "6", 6, [](auto& r) { return r.height; }},
                                   F{"hjustify", "right", 2, [](auto& r) { return r.hJustify; }},
                                   F{"hjustify", "sideways", 1, [](auto& r) { return r.hJustify; }},
                                   F{"vjustify", "top", 500, [](auto& r) { return r.vjustify; }},
                                   F{"percent size", "80", 80, [](auto& r) { return r.percentSize; }},
                               });
    fd.clear();
    fd.setProperty("font", "Serif");
    EXPECT_EQ(fd.font, "Serif");
    // clear restores the font name and the height of 3.5.
    fd.clear();
    EXPECT_EQ(fd.font, "Arial");
    EXPECT_DOUBLE_EQ(fd.height, 3.5);

    // The height goes from 3.5 to 5.5 at 50%, giving 4.5, and the outline width goes from 3 to 0
    // at 50%, giving 1.5. Opacity is not a sliding key and stays at 100.
    fd.slideProperty("height", 5.5, 50);
    fd.slideProperty("outline width", 0, 50);
    fd.slideProperty("outline colour", 0xFFFFFF, 100);
    fd.slideProperty("opacity", 0, 100);
    EXPECT_DOUBLE_EQ(fd.height, 4.5);
    EXPECT_DOUBLE_EQ(fd.outlinewidth, 1.5);
    EXPECT_EQ(fd.outlinecolour, 0xFFFFFF);
    EXPECT_EQ(fd.colour, 0);
    EXPECT_EQ(fd.opacity, 100);

    fd.setProperty("colour", "red:30");
    fd.setProperty("hjustify", "right");
    TFontData copy(lineStyle);
    // assign copies every value but keeps the copy's own style definition, lineStyle.
    copy.assign(fd);
    EXPECT_EQ(copy.fsd, lineStyle);
    EXPECT_DOUBLE_EQ(copy.height, 4.5);
    EXPECT_EQ(copy.colour, 0x0000FF);
    EXPECT_EQ(copy.tint, 30);
    EXPECT_EQ(copy.outlinecolour, 0xFFFFFF);
    EXPECT_EQ(copy.hJustify, 2);

    QStringList list;
    // Every key with its default, in a fixed order. The boolean keys also list their yes and no
    // choices.
    fd.properties("text", list);
    EXPECT_EQ(list, QStringList({"text.font=Arial", "text.bold=no (yes, no)", "text.italic=no (yes, no)",
                                 "text.outline=no (yes, no)", "text.underline=no (yes, no)", "text.colour=black",
                                 "text.opacity=100", "text.outline colour=black", "text.outline width=3",
                                 "text.height=3.5", "text.hjustify=centre (left, centre, right)",
                                 "text.vjustify=centre (top, centre, bottom)", "text.percent size=100"}));
}

// ---- caption and panel ----

TEST_F(StyleRecordsTest, PanelReadsItsKeysAndItsBorder)
{
    TpanelData panel;
    using P = KeyCase<TpanelData>;
    // border.* keys reach the panel's line record, where width 0 becomes 0.1 as in a plain line.
    // frame.* is not routed there, so the width keeps its default of 0.2.
    expectReads<TpanelData>(panel, {
                                       P{"type", "round cornered panel", 2, [](auto& r) { return r.backType; }},
                                       P{"colour", "black:50", 0, [](auto& r) { return r.colour; }},
                                       P{"colour", "black:50", 50, [](auto& r) { return r.tint; }},
                                       P{"opacity", "30", 30, [](auto& r) { return r.opacity; }},
                                       P{"vmargin", "2", 2, [](auto& r) { return r.vmargin; }},
                                       P{"hmargin", "3", 3, [](auto& r) { return r.hmargin; }},
                                       P{"shadow", "1", 1, [](auto& r) { return r.shadow; }},
                                       P{"border.width", "0", 0.1, [](auto& r) { return r.linedata->width; }},
                                       P{"border.dash", "4", 4, [](auto& r) { return r.linedata->dash; }},
                                       P{"frame.width", "4", 0.2, [](auto& r) { return r.linedata->width; }},
                                   });
    // The border type is changed first, so the check below shows clear reset it to solid, code 20.
    panel.setProperty("border.type", "dashed");
    panel.clear();
    EXPECT_EQ(panel.linedata->linetype, 20);
    EXPECT_EQ(panel.colour, 0xFFFFFF);
    EXPECT_DOUBLE_EQ(panel.vmargin, 0.8);
    EXPECT_DOUBLE_EQ(panel.hmargin, 1.5);

    // The colour goes from white to black at 50%: 255 - 127.5 = 127.5, which rounds to 0x80. The
    // border width goes from 0.2 to 1.0 at 50%, giving 0.6. vmargin is not a sliding key.
    panel.slideProperty("colour", 0, 50);
    panel.slideProperty("border.width", 1.0, 50);
    panel.slideProperty("vmargin", 5, 50);
    EXPECT_EQ(panel.colour, 0x808080);
    EXPECT_DOUBLE_EQ(panel.linedata->width, 0.6);
    EXPECT_DOUBLE_EQ(panel.vmargin, 0.8);

    QStringList list;
    panel.properties("", list);
    // Six keys of the panel's own, followed by the border's line keys.
    EXPECT_EQ(list.mid(0, 6), QStringList({"type=rectangular panel (none, rectangular panel, round cornered panel)",
                                           "colour=white", "opacity=100", "vmargin=0.8", "hmargin=1.5", "shadow=0"}));
    EXPECT_EQ(list.at(6).left(12), "border.type=");
    // 6 panel keys plus the 10 keys of a line listing make 16.
    EXPECT_EQ(list.size(), 16);
}

TEST_F(StyleRecordsTest, CaptionReadsItsKeysAndPassesTheRestToItsText)
{
    TcaptionData cap(lineStyle);
    using K = KeyCase<TcaptionData>;
    // Unknown arrow text gives 0. Keys the caption does not claim go to its text, with or without
    // a "font." prefix, so "height" and "colour" change the font. "panel." keys go to the panel
    // and its border.
    expectReads<TcaptionData>(
        cap, {
                 K{"line justify", "20", 20, [](auto& r) { return r.lineJustify; }},
                 K{"location", "label above", 3, [](auto& r) { return r.location; }},
                 K{"offset x", "2", 2, [](auto& r) { return r.labeloffsetX; }},
                 K{"point offset y", "3", 3, [](auto& r) { return r.pointLabelOffsetY; }},
                 K{"arrow x", "4", 4, [](auto& r) { return r.arrowx; }},
                 K{"arrow y", "5", 5, [](auto& r) { return r.arrowy; }},
                 K{"tip size", "5", 5, [](auto& r) { return r.tipsize; }},
                 K{"rotation", "30", 30, [](auto& r) { return r.rotation; }},
                 K{"arrow", "ring", 5, [](auto& r) { return r.arrowType; }},
                 K{"arrow", "harpoon", 0, [](auto& r) { return r.arrowType; }},
                 K{"arrow path", "straight line", 0, [](auto& r) { return r.arrowPath; }},
                 K{"arrow path", "spiral", 5, [](auto& r) { return r.arrowPath; }},
                 K{"height", "6", 6, [](auto& r) { return r.font->height; }},
                 K{"font.height", "7", 7, [](auto& r) { return r.font->height; }},
                 K{"colour", "red", 0x0000FF, [](auto& r) { return r.font->colour; }},
                 K{"panel.border.width", "0", 0.1, [](auto& r) { return r.panel->linedata->width; }},
                 K{"panel.colour", "red", 0x0000FF, [](auto& r) { return r.panel->colour; }},
             });

    // "offset y" moves the point offset only in a point style.
    cap.clear();
    // clear sets the point offset to -8, which the next lines check is kept.
    EXPECT_DOUBLE_EQ(cap.pointLabelOffsetY, -8);
    // lineStyle has object type 2, so "offset y" changes only the label offset.
    cap.setProperty("offset y", "5");
    EXPECT_DOUBLE_EQ(cap.labelOffsetY, 5);
    EXPECT_DOUBLE_EQ(cap.pointLabelOffsetY, -8);
    TcaptionData point(pointStyle);
    // pointStyle has object type 1, so the same key sets the point offset as well.
    point.setProperty("offset y", "5");
    EXPECT_DOUBLE_EQ(point.labelOffsetY, 5);
    EXPECT_DOUBLE_EQ(point.pointLabelOffsetY, 5);

    EXPECT_FALSE(cap.symbol);
    // The symbol record is created on the first symbol key and takes the type from the store.
    cap.setProperty("symbol.type", "target");
    ASSERT_TRUE(cap.symbol);
    EXPECT_EQ(cap.symbol->symbolType, "target");
    cap.setProperty("symbol.size", "6");
    // clear keeps the symbol record but resets it to "none" with a size of 4, and resets the
    // caption's own tip size and arrow path.
    cap.clear();
    ASSERT_TRUE(cap.symbol);
    EXPECT_EQ(cap.symbol->symbolType, "none");
    EXPECT_DOUBLE_EQ(cap.symbol->size, 4.0);
    EXPECT_DOUBLE_EQ(cap.tipsize, 3.5);
    EXPECT_EQ(cap.arrowPath, 5);

    // A caption symbol of a style without a style set is created all the same, as no symbol.
    TcaptionData bare;
    // There is no store, so the type is never loaded and stays "none".
    bare.setProperty("symbol.type", "target");
    ASSERT_TRUE(bare.symbol);
    EXPECT_EQ(bare.symbol->symbolType, "none");
}

TEST_F(StyleRecordsTest, CaptionSlidesPanelColourAndTextColourApart)
{
    TcaptionData cap;
    // Only the panel's colour slides from white to black; the text colour stays black.
    cap.slideProperty("panel.colour", 0, 100);
    EXPECT_EQ(cap.panel->colour, 0);
    EXPECT_EQ(cap.font->colour, 0);
    // A plain "colour" slides the text colour and leaves the panel alone.
    cap.slideProperty("colour", 0xFFFFFF, 100);
    EXPECT_EQ(cap.font->colour, 0xFFFFFF);
    EXPECT_EQ(cap.panel->colour, 0);
    // A "text." prefix reaches the font too: 3.5 → 5.5 at 50% gives 4.5.
    cap.slideProperty("text.height", 5.5, 50);
    EXPECT_DOUBLE_EQ(cap.font->height, 4.5);
    cap.slideProperty("tip size", 10, 50);   // not a sliding key
    EXPECT_DOUBLE_EQ(cap.tipsize, 3.5);
}

TEST_F(StyleRecordsTest, CaptionListsItsKeysThenTextPanelAndSymbol)
{
    TcaptionData cap;
    QStringList list;
    cap.properties("caption", list);
    // The symbol group is listed even though no symbol record is created.
    EXPECT_FALSE(cap.symbol);
    EXPECT_EQ(list.mid(0, 10),
              QStringList({"caption.line justify=50",
                           "caption.location=horizontal label (no label, horizontal label, label centred on line, "
                           "label above, label below)",
                           "caption.offset x=0", "caption.offset y=0", "caption.arrow x=0", "caption.arrow y=0",
                           "caption.tip size=3.5", "caption.rotation=0",
                           "caption.arrow=none (none, bubble, simple, sharp arrow, blob, ring)",
                           "caption.arrow path=curved line (straight line, curved line, orthogonal line)"}));
    // The text group starts at the eleventh line, right after the caption's own ten keys.
    EXPECT_EQ(list.at(10), "caption.font=Arial");
    const QStringList keys = keysOf(list);
    // After the caption's own keys the groups run in order: text, panel with its border, then
    // symbol.
    EXPECT_LT(keys.indexOf("caption.percent size"), keys.indexOf("caption.panel.type"));
    EXPECT_LT(keys.indexOf("caption.panel.border.dot colour"), keys.indexOf("caption.symbol.type"));
    EXPECT_EQ(keys.last(), "caption.symbol.italic");
}

// ---- fill ----

TEST_F(StyleRecordsTest, FillReadsEveryKey)
{
    TFillData fill;
    using L = KeyCase<TFillData>;
    // An empty type gives -1 and an unknown one gives 0. Cross hatch is 7 and symbols 9, their
    // places in the listed choices. hatch.* and hatch2.* reach their line records, with hatch2's
    // gap 0 replaced by 1.5 as in a plain line.
    expectReads<TFillData>(
        fill, {
                  L{"type", "cross hatch", 7, [](auto& r) { return r.filltype; }},
                  L{"type", "", -1, [](auto& r) { return r.filltype; }},
                  L{"type", "plaid", 0, [](auto& r) { return r.filltype; }},
                  L{"colour", "red:40", 0x0000FF, [](auto& r) { return r.colour; }},
                  L{"colour", "red:40", 40, [](auto& r) { return r.tint; }},
                  L{"opacity", "75", 75, [](auto& r) { return r.opacity; }},
                  L{"randomness", "0.5", 0.5, [](auto& r) { return r.randomness; }},
                  L{"dot size", "0.8", 0.8, [](auto& r) { return r.dotsize; }},
                  L{"dot colour", "blue:10", 0xFF0000, [](auto& r) { return r.dotcolour; }},
                  L{"dot colour", "blue:10", 10, [](auto& r) { return r.dottint; }},
                  L{"dot size randomness", "2", 2, [](auto& r) { return r.dotsizerandomness; }},
                  L{"dot spacing", "3", 3, [](auto& r) { return r.dotspacing; }},
                  L{"dot space randomness", "4", 4, [](auto& r) { return r.dotspacerandomness; }},
                  L{"edge width", "1.5", 1.5, [](auto& r) { return r.edgewidth; }},
                  L{"edge opacity", "33", 33, [](auto& r) { return r.edgeopacity; }},
                  L{"edge graded", "yes", 1, [](auto& r) { return r.edgegraded; }},
                  L{"has second hatch", "yes", 1, [](auto& r) { return r.hassecondhatch; }},
                  L{"has second symbol", "yes", 1, [](auto& r) { return r.hassecondsymbol; }},
                  L{"symbols spill out", "yes", 1, [](auto& r) { return r.symbolsspillout; }},
                  L{"hatch.width", "0.5", 0.5, [](auto& r) { return r.hatch->width; }},
                  L{"hatch2.gap", "0", 1.5, [](auto& r) { return r.hatch2->gap; }},
              });
    fill.clear();
    // A "colour:tint" text sets both the edge colour and its tint.
    fill.setProperty("edge colour", "red:40");
    EXPECT_EQ(fill.edgecolour, 0x0000FF);
    EXPECT_EQ(fill.edgetint, 40);
    // "edge tint" changes the tint alone.
    fill.setProperty("edge tint", "70");
    EXPECT_EQ(fill.edgecolour, 0x0000FF);
    EXPECT_EQ(fill.edgetint, 70);
    fill.setProperty("second fill", "wood");
    EXPECT_EQ(fill.secondfill, "wood");
}

TEST_F(StyleRecordsTest, FillCreatesSubRecordsOnlyForTheirKeys)
{
    TFillData fill(lineStyle);
    // Choosing the bitmap type creates no symbol record, while choosing symbols does.
    fill.setProperty("type", "bitmap");
    EXPECT_EQ(fill.filltype, 11);
    EXPECT_FALSE(fill.symbol);
    fill.setProperty("type", "symbols");
    EXPECT_EQ(fill.filltype, 9);
    ASSERT_TRUE(fill.symbol);

    // The hatch record is created on its first key, starting solid at code 20.
    fill.setProperty("hatch.colour", "red");
    ASSERT_TRUE(fill.hatch);
    EXPECT_EQ(fill.hatch->linetype, 20);
    EXPECT_EQ(fill.hatch->colour, 0x0000FF);
    // Only hatch, hatch2, symbol and symbol2 are routed. A "3" suffix creates nothing.
    fill.setProperty("hatch3.colour", "red");
    fill.setProperty("symbol3.size", "9");
    EXPECT_FALSE(fill.hatch2 || fill.symbol2);
    fill.setProperty("symbol2.size", "9");
    ASSERT_TRUE(fill.symbol2);
    EXPECT_DOUBLE_EQ(fill.symbol2->size, 9);
}

TEST_F(StyleRecordsTest, FillClearFreesEverythingItOwns)
{
    // Set before clear, to show that clear takes the opacity from the manager.
    styleMan->defOpacity = 45;
    TFillData fill;
    bool secondFreed = false;
    int tag = 0;
    fill.secondfill = "wood";
    // The deleter only records that it ran. The fill holds the only reference, so clear releasing
    // it is what sets secondFreed.
    fill.secondSD = std::shared_ptr<Tstyledef>(reinterpret_cast<Tstyledef*>(&tag),
                                               [&](Tstyledef*) { secondFreed = true; });
    fill.tile = std::make_unique<QImage>(2, 2, QImage::Format_RGB32);
    fill.setProperty("hatch.width", "1");
    fill.setProperty("type", "symbols");
    fill.setProperty("edge width", "2");
    fill.setProperty("colour", "red");
    // clear releases the second style, the hatch, the symbol and the tile, and resets every value
    // set above.
    fill.clear();
    EXPECT_TRUE(secondFreed);
    EXPECT_FALSE(fill.secondSD || fill.hatch || fill.symbol || fill.tile);
    EXPECT_TRUE(fill.secondfill.isEmpty());
    EXPECT_EQ(fill.filltype, 1);
    EXPECT_EQ(fill.opacity, 45);
    EXPECT_EQ(fill.colour, 0xDCFFFF);
    EXPECT_EQ(fill.edgecolour, 0x00FF00);
    EXPECT_EQ(fill.edgeopacity, 10);
    EXPECT_DOUBLE_EQ(fill.dotsize, 0.3);
    EXPECT_DOUBLE_EQ(fill.dotspacing, 1.0);
    EXPECT_DOUBLE_EQ(fill.edgewidth, 0);
}

TEST_F(StyleRecordsTest, RecordsFreedAfterTheManagerDoNotBringItBack)
{
    // Each record creates a sub-record first, so its destructor has nested records to free as
    // well.
    auto fill = std::make_unique<TFillData>();
    auto caption = std::make_unique<TcaptionData>();
    auto fancy = std::make_unique<TFancyLineData>();
    fill->setProperty("hatch.width", "1");
    caption->setProperty("symbol.type", "target");
    fancy->setProperty("right.width", "1");
    // The manager is freed before the records, and destroying them must not create a new manager.
    freeStyleMan();
    fill.reset();
    caption.reset();
    fancy.reset();
    EXPECT_EQ(styleMan, nullptr);
}

TEST_F(StyleRecordsTest, FillSlidesNumbersAndColoursButNotOpacity)
{
    TFillData fill;
    // Worked slides: dot size 0.3 → 1.3 at 50% gives 0.8; edge width 0 → 4 at 25% gives 1; dot
    // spacing 1 → 3 at 50% gives 2; dot colour black → white at 50% gives 0x808080 per channel.
    fill.slideProperty("dot size", 1.3, 50);
    fill.slideProperty("edge width", 4, 25);
    fill.slideProperty("dot spacing", 3, 50);
    fill.slideProperty("edge colour", 0x0000FF, 100);
    fill.slideProperty("dot colour", 0xFFFFFF, 50);
    // Neither opacity key slides, so the values stay at the defaults of 60 and 10.
    fill.slideProperty("opacity", 0, 100);
    fill.slideProperty("edge opacity", 0, 100);
    // Sliding a hatch key creates the hatch, which slides from 0.2 to 0.6.
    fill.slideProperty("hatch.width", 1.0, 50);
    EXPECT_DOUBLE_EQ(fill.dotsize, 0.8);
    EXPECT_DOUBLE_EQ(fill.edgewidth, 1);
    EXPECT_DOUBLE_EQ(fill.dotspacing, 2);
    EXPECT_EQ(fill.edgecolour, 0x0000FF);
    EXPECT_EQ(fill.dotcolour, 0x808080);
    EXPECT_EQ(fill.colour, 0xDCFFFF);
    EXPECT_EQ(fill.opacity, 60);
    EXPECT_EQ(fill.edgeopacity, 10);
    ASSERT_TRUE(fill.hatch);
    EXPECT_DOUBLE_EQ(fill.hatch->width, 0.6);
}

TEST_F(StyleRecordsTest, FillListsItsKeysThenHatchesAndSymbols)
{
    TFillData fill;
    QStringList list;
    // Listing creates no hatch or symbol record.
    fill.properties("fill", list);
    EXPECT_FALSE(fill.hatch || fill.symbol);
    // Eighteen keys of the fill's own, followed by the first line of the hatch group.
    EXPECT_EQ(list.mid(0, 19),
              QStringList({"fill.type=solid (empty, solid, left hatch, right hatch, diamond hatch, vertical hatch, "
                           "horizontal hatch, cross hatch, offset horizontal hatch, symbols, dots)",
                           "fill.opacity=60", "fill.colour=light yellow", "fill.randomness=0",
                           "fill.dot colour=black", "fill.dot size=0.3", "fill.dot size randomness=0",
                           "fill.dot space randomness=0", "fill.dot spacing=1", "fill.edge width=0",
                           "fill.edge colour=green", "fill.edge tint=100", "fill.edge opacity=10",
                           "fill.edge graded=no (yes, no)", "fill.has second hatch=no (yes, no)",
                           "fill.has second symbol=no (yes, no)", "fill.symbols spill out=no (yes, no)",
                           "fill.second fill=", "fill.hatch.type=solid (none, solid, dashed, dots, dot dash, "
                                                "dot dot dash, symbol, zig-zag, wavy)"}));
    const QStringList keys = keysOf(list);
    EXPECT_LT(keys.indexOf("fill.hatch.dot colour"), keys.indexOf("fill.hatch2.type"));
    EXPECT_LT(keys.indexOf("fill.hatch2.dot colour"), keys.indexOf("fill.symbol.type"));
    // The groups end with hatch, hatch2, symbol and finally symbol2.
    EXPECT_EQ(keys.last(), "fill.symbol2.italic");
}

// ---- conventions ----


TEST_F(StyleRecordsTest, StoredNumbersReadAndListWithAPointUnderACommaLocale)
{
    // Stays in effect for the rest of this test.
    CommaLocale comma;
    TFancyLineData fancy;
    fancy.setProperty("width", "2.5");
    fancy.setProperty("right.effect.width", "1.25");
    EXPECT_DOUBLE_EQ(fancy.base->width, 2.5);
    EXPECT_DOUBLE_EQ(fancy.righteffect->width, 1.25);
    TFillData fill;
    fill.setProperty("dot size", "0.75");
    // "1.000" must read as 1, not a thousand, under this locale, which shows stored text is read
    // with a point as the decimal mark.
    fill.setProperty("opacity", "1.000");   // no thousands separator in stored text
    EXPECT_DOUBLE_EQ(fill.dotsize, 0.75);
    EXPECT_EQ(fill.opacity, 1);

    QStringList list;
    // Listed numbers are written with a point as well.
    fancy.properties("line", list);
    EXPECT_EQ(valueOf(list, "line.width"), "0.2");
    EXPECT_EQ(valueOf(list, "line.dot"), "0.5");
    list.clear();
    TcaptionData().properties("caption", list);
    EXPECT_EQ(valueOf(list, "caption.height"), "3.5");
}

TEST_F(StyleRecordsTest, ReadingsOfWholeNumbersRoundAndRejectNonsense)
{
    struct {
        const char* text;
        int whole;
        double number;
    } const cases[] = {
        {"7", 7, 7},     {"2.5", 2, 2.5},  {"3.5", 4, 3.5},     {" 12 ", 12, 12}, {"", 0, 0},
        {"1e3", 1000, 1000}, {"ten", 0, 0}, {"1,5", 0, 0},      {"nan", 0, 0},    {"inf", 0, 0},
        {"5e9", 0, 5e9}, {"-4", -4, -4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(styleRecords::readWhole(c.text), c.whole) << c.text;
        EXPECT_DOUBLE_EQ(styleRecords::readNumber(c.text), c.number) << c.text;
    }
}

// A stored line equal to its key default is dropped and the style then falls back to the
// record's own default, so the two must mean the same value for every listed key.
TEST_F(StyleRecordsTest, KeyDefaultsMeanWhatTheRecordsStartWith)
{
    // Each group pairs a record's listing with the object type passed to defProp for its keys.
    struct Group {
        int obtype;
        std::function<void(QStringList&)> list;
    } const groups[] = {
        {2, [](QStringList& l) { TFancyLineData().properties("line", l); }},
        {1, [](QStringList& l) { TSymbolData().properties("symbol", l); }},
        {1, [](QStringList& l) { TFontData().properties("text", l); }},
        {2, [](QStringList& l) { TcaptionData().properties("caption", l); }},
        {6, [](QStringList& l) { TFillData().properties("fill", l); }},
    };
    int compared = 0;
    for (const Group& g : groups) {
        QStringList lines;
        g.list(lines);
        for (const QString& line : lines) {
            const QString key = line.left(line.indexOf('='));
            QString listed = line.mid(key.size() + 1);
            // Keeps only the default, dropping the list of choices.
            if (listed.contains(" ("))
                listed = listed.left(listed.indexOf(" ("));
            const QString def = styleMan->defProp(g.obtype, key);
            if (def.isEmpty())
                continue;   // keys without a key default
            ++compared;
            // Keys of property type 51 are compared through colourFromName, and those of type 6
            // through readNumber, so different spellings of the same colour or number still match.
            // Every other key must match its text exactly.
            if (TstyleMan::PropertyType(key) == 51)
                EXPECT_EQ(styleMan->colourFromName(def), styleMan->colourFromName(listed)) << key.toStdString();
            else if (TstyleMan::PropertyType(key) == 6)
                EXPECT_DOUBLE_EQ(styleRecords::readNumber(def), styleRecords::readNumber(listed)) << key.toStdString();
            else
                EXPECT_EQ(def, listed) << key.toStdString();
        }
    }
    // Guards against a defProp that returns empty for everything, which would otherwise let the
    // test pass without comparing anything.
    EXPECT_GT(compared, 100);
}

}  // namespace
