// Style keys: the value kind of a key and its default text per group and object type.
#include "comma_locale.h"
#include "i_style.h"
#include "i_base.h"
#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace {

class StyleKeysTest : public ::testing::Test {
protected:
    // Any manager left by an earlier test is freed first, so ensureStyleMan builds a new one and
    // each test reads untouched defaults.
    void SetUp() override { freeStyleMan(); sm = ensureStyleMan(); }
    void TearDown() override { freeStyleMan(); }
    TstyleMan* sm = nullptr;
};

// One PropertyType case: the key, the kind number it must return, and a reason printed when it
// fails.
struct KindCase {
    const char* key;
    int kind;
    const char* why;
};

// Only the part after the last dot is classified, so line.start.size gives 6 even though start
// appears in an earlier part. The rules are tried in order and an earlier match wins: colour type
// takes the type rule's kind, back line colour takes the back line kind, and opacity colour takes
// the opacity kind. Some rules need the whole part, such as caption, arrow, outline, priority and
// transparent; others match any part containing the word, so restart matches start. No matching
// rule, an empty key and an empty last part all give 6.
TEST_F(StyleKeysTest, ValueKindFollowsTheOrderedRulesOnTheLastPart)
{
    const KindCase cases[] = {
        {"unknown", 6, "no rule: a number"},
        {"", 6, "empty key"},
        {"text.height", 6, "no rule"},
        {"fill.edge colour", 51, "contains colour"},
        {"line.right.dot colour", 51, "colour two levels down"},
        {"symbol.type", 1, "contains type"},
        {"colour type", 1, "type overrides colour"},
        {"fill.hatch.attribute", 1, "contains attribute"},
        {"description", 1, "is description"},
        {"caption", 1, "is caption"},
        {"text.location", 1, "is location"},
        {"caption.hjustify", 1, "is hjustify"},
        {"caption.vjustify", 1, "is vjustify"},
        {"chart", 1, "is chart"},
        {"my caption", 6, "caption only as the whole part"},
        {"line.back line", 5, "contains back line"},
        {"line.right.back line", 5, "back line in a sub-group"},
        {"line.has second symbol", 5, "contains has second symbol"},
        {"size on ground", 5, "contains size on ground"},
        {"show in legend", 5, "contains show in legend"},
        {"back line colour", 5, "back line overrides colour"},
        {"priority", 3, "is priority"},
        {"priority colour", 51, "priority only as the whole part"},
        {"style number", 6, "is style number"},
        {"fill.edge graded", 5, "contains edge graded"},
        {"fill.has second hatch", 5, "contains has second"},
        {"line.curved", 5, "is curved"},
        {"fill.symbols spill out", 5, "contains spill"},
        {"rectangular preview", 5, "is rectangular preview"},
        {"straight preview", 5, "is straight preview"},
        {"caption.arrow", 1, "is arrow"},
        {"caption.arrow path", 1, "is arrow path"},
        {"caption.arrow x", 6, "arrow only as the whole part"},
        {"text.bold", 5, "is bold"},
        {"text.italic", 5, "is italic"},
        {"text.underline", 5, "is underline"},
        {"text.outline", 5, "is outline"},
        {"text.outline colour", 51, "outline only as the whole part"},
        {"text.outline width", 6, "no rule"},
        {"symbol.filename", 1, "is filename"},
        {"fill.second fill", 1, "is second fill"},
        {"text.font", 1, "is font"},
        {"symbol.char", 1, "is char"},
        {"caption.panel.opacity", 3, "contains opacity"},
        {"fill.edge opacity", 3, "contains opacity"},
        {"opacity colour", 3, "opacity overrides colour"},
        {"line.start.size", 6, "only the last part counts"},
        {"restart", 1, "contains start"},
        {"finish gap", 1, "contains finish"},
        {"line.symbol orientation", 1, "contains orientation"},
        {"symbol.transparent", 5, "is transparent"},
        {"transparent colour", 51, "transparent only as the whole part"},
        {"a.b.c.d.e.priority", 3, "any depth"},
        {"line.type.", 6, "empty last part"},
    };
    // The key and the reason go into the failure message, so a broken rule names the case it
    // broke.
    for (const auto& c : cases)
        EXPECT_EQ(TstyleMan::PropertyType(QString::fromLatin1(c.key)), c.kind) << c.key << ": " << c.why;
}

// One defProp case: the object type passed, the key, and the exact text expected back.
struct DefaultCase {
    int obtype;
    const char* key;
    const char* value;
};

// The group is the first part of the key and must match exactly, so Line.width, modifier.width and
// .width all give empty text; line sub-groups such as right, left, centre and effect resolve at
// any depth. Some keys also depend on the object type: rectangular preview is no for 2, yes for 6
// and empty for 1, and text.offset y and caption.offset y both give -8 only for type 1. Numbers
// come back either with six decimals, as 0.200000, or as written, as 0.3, and the text is compared
// exactly.
TEST_F(StyleKeysTest, DefaultsPerGroupAndObjectType)
{
    const DefaultCase cases[] = {
        // Keys without a dot.
        {6, "based on", "none"},
        {6, "type", "polygon"},
        {6, "caption", ""},
        {6, "description", ""},
        {6, "size on ground", "no"},
        {6, "show in legend", "yes"},
        {6, "priority", "0"},
        {6, "style number", "0"},
        {6, "preview scale", "10000"},
        {2, "rectangular preview", "no"},
        {6, "rectangular preview", "yes"},
        {1, "rectangular preview", ""},
        {6, "name", ""},
        // fill.
        {6, "fill.type", "solid"},
        {6, "fill.colour", "14483455"},   // the manager's light yellow as a decimal integer
        {6, "fill.opacity", "60"},
        {6, "fill.randomness", "0"},
        {6, "fill.dot size", "0.3"},
        {6, "fill.dot size randomness", "0"},
        {6, "fill.dot space randomness", "0"},
        {6, "fill.dot colour", "black:100"},
        {6, "fill.dot spacing", "1"},
        {6, "fill.edge width", "0"},
        {6, "fill.edge colour", "green:100"},
        {6, "fill.edge opacity", "10"},
        {6, "fill.edge graded", "no"},
        {6, "fill.symbols spill out", "no"},
        {6, "fill.has second hatch", "no"},
        {6, "fill.has second symbol", "no"},
        {6, "fill.hatch.type", "solid"},
        {6, "fill.hatch2.width", "0.200000"},
        {6, "fill.symbol.size", "4.000000"},
        {6, "fill.symbol2.type", "solid circle"},
        {6, "fill.tile.type", ""},
        {6, "fill.width", ""},
        // line. and its sub-groups at any depth.
        {2, "line.type", "solid"},
        {2, "line.colour", "black:100"},
        {2, "line.dot colour", "-1"},
        {2, "line.back colour", "black:100"},
        {2, "line.width", "0.200000"},
        {2, "line.dot", "0.500000"},
        {2, "line.gap", "1.000000"},
        {2, "line.dash", "2.000000"},
        {2, "line.spacing", "3"},
        {2, "line.back extra width", "0"},
        {2, "line.back line", "no"},
        {2, "line.symbol orientation", "upright"},
        {2, "line.has second symbol", "no"},
        {2, "line.curved", "no"},
        {2, "line.right.type", "none"},
        {2, "line.left.width", "0.200000"},
        {2, "line.centre.colour", "black:100"},
        {2, "line.right.effect.width", "6.000000"},
        {2, "line.left.effect.type", "none"},
        {2, "line.centre.effect.spacing", "10.000000"},
        {2, "line.right.effect.random width", "0.000000"},
        {2, "line.right.effect.random spacing", "0.000000"},
        {2, "line.effect.width", "6.000000"},
        {2, "line.symbol.size", "4.000000"},
        {2, "line.symbol2.spacing", "5"},
        {2, "line.start.type", "none"},
        {2, "line.finish.type", "none"},
        {2, "line.start.size", ""},
        {2, "line.middle.width", ""},
        {2, "line.right.middle.width", ""},
        {2, "line.max gap", ""},
        // symbol.
        {1, "symbol.type", "solid circle"},
        {1, "symbol.colour", "black:100"},
        {1, "symbol.size", "4.000000"},
        {1, "symbol.rotation", "0"},
        {1, "symbol.spacing", "5"},
        {1, "symbol.filename", ""},
        // text.
        {1, "text.font", "Arial"},
        {1, "text.bold", "no"},
        {1, "text.italic", "no"},
        {1, "text.outline", "no"},
        {1, "text.underline", "no"},
        {1, "text.colour", "black:100"},
        {1, "text.opacity", "100"},
        {1, "text.outline colour", "black:100"},
        {1, "text.outline width", "3"},
        {1, "text.height", "3.500000"},
        {1, "text.hjustify", "centre"},
        {1, "text.vjustify", "centre"},
        {1, "text.location", "horizontal label"},
        {1, "text.offset x", "0"},
        {1, "text.offset y", "-8"},
        {2, "text.offset y", "0"},
        {1, "text.arrow x", "0"},
        {1, "text.arrow y", "0"},
        {1, "text.line justify", "50"},
        {1, "text.arrow", "none"},
        {1, "text.arrow path", "curved line"},
        {1, "text.tip size", "3.5"},      // as the caption record: a style's 5 must not be dropped as default
        // caption.
        {1, "caption.offset y", "-8"},
        {6, "caption.offset y", "0"},
        {6, "caption.font", "Arial"},
        {6, "caption.tip size", "3.5"},
        {6, "caption.font.height", ""},
        {6, "caption.panel.colour", "white"},
        {6, "caption.panel.opacity", "100"},
        {6, "caption.panel.vmargin", "0.8"},
        {6, "caption.panel.hmargin", "1.5"},
        {6, "caption.panel.type", "rectangular panel"},
        {6, "caption.panel.border.type", "solid"},
        {6, "caption.panel.border.width", "0.200000"},
        {6, "caption.panel.shadow.width", ""},
        {6, "caption.panel.height", ""},
        // Other first parts.
        {6, "modifier.width", ""},
        {6, "Line.width", ""},      // groups match exactly
        {6, ".width", ""},
    };
    // Compared as std::string so gtest prints both texts on a mismatch, followed by the type and
    // key.
    for (const auto& c : cases)
        EXPECT_EQ(sm->defProp(c.obtype, QString::fromLatin1(c.key)).toStdString(), std::string(c.value))
            << c.obtype << " " << c.key;
}

// defProp reads defLineWidth, defaultColour and defFontName when it is called, so changes to the
// manager show at once: 0.35 comes back with six decimals as 0.350000, and the colour as the
// decimal text of its RGB value.
TEST_F(StyleKeysTest, ManagerDefaultsAreReadWhenAsked)
{
    sm->defLineWidth = 0.35;
    sm->defaultColour = RGB(1, 2, 3);
    sm->defFontName = QStringLiteral("DejaVu Sans");
    EXPECT_EQ(sm->defProp(2, "line.width"), "0.350000");
    EXPECT_EQ(sm->defProp(6, "fill.colour"), QString::number(RGB(1, 2, 3)));
    EXPECT_EQ(sm->defProp(1, "text.font"), "DejaVu Sans");
}

// basedOn holds key=value lines that are searched before the built-in defaults. The first line for
// a key wins, so line.width is 1.5, not 9, and a line with nothing after = is still returned as
// empty text. A key absent from the list, such as line.dash, falls through to its default, and an
// empty list changes nothing.
TEST_F(StyleKeysTest, InheritedLinesComeBeforeTheDefault)
{
    const QStringList basedOn = {"line.width=1.5", "fill.colour=red", "line.width=9", "caption.font="};
    EXPECT_EQ(sm->defProp(2, "line.width", basedOn), "1.5");      // the first line of the key
    EXPECT_EQ(sm->defProp(6, "fill.colour", basedOn), "red");
    EXPECT_EQ(sm->defProp(6, "caption.font", basedOn), "");       // held, though empty
    EXPECT_EQ(sm->defProp(2, "line.dash", basedOn), "2.000000");
    EXPECT_EQ(sm->defProp(1, "caption.offset y", {}), "-8");
}

// For these keys, the one-argument forms give what object type 6 gives in the table above, so
// caption.offset y is 0 rather than the -8 of type 1. defPropI rounds the text to a whole number
// and gives 0 for text that is not a number, such as green:100, or for an unknown key; defPropD
// gives 0 for the text solid circle.
TEST_F(StyleKeysTest, PolygonDefaultsAsTextWholeNumberAndNumber)
{
    EXPECT_EQ(sm->defProp("rectangular preview"), "yes");
    EXPECT_EQ(sm->defProp("caption.offset y"), "0");   // not a point
    EXPECT_EQ(sm->defPropI("fill.colour"), 14483455);
    EXPECT_EQ(sm->defPropI("fill.opacity"), 60);
    EXPECT_EQ(sm->defPropI("text.tip size"), 4);       // 3.5 halves to even
    EXPECT_EQ(sm->defPropI("fill.edge colour"), 0);    // not a number
    EXPECT_EQ(sm->defPropI("nothing"), 0);
    EXPECT_DOUBLE_EQ(sm->defPropD("line.width"), 0.2);
    EXPECT_DOUBLE_EQ(sm->defPropD("caption.panel.hmargin"), 1.5);
    EXPECT_DOUBLE_EQ(sm->defPropD("symbol.type"), 0);
}


// CommaLocale switches Qt's default locale to a comma decimal point, as the assert confirms.
// Defaults must still be written with a point and read back with one: text.height is 3.500000, and
// defPropI gives 4 only if that point is read as a decimal point.
TEST_F(StyleKeysTest, NumbersKeepThePointUnderACommaLocale)
{
    CommaLocale comma;
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(sm->defProp(2, "line.width"), "0.200000");
    EXPECT_EQ(sm->defProp(2, "line.right.effect.width"), "6.000000");
    EXPECT_DOUBLE_EQ(sm->defPropD("line.width"), 0.2);
    EXPECT_DOUBLE_EQ(sm->defPropD("caption.panel.vmargin"), 0.8);
    EXPECT_EQ(sm->defPropI("text.height"), 4);
}

}  // namespace
