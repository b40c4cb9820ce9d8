// Style vocabulary: code<->word tables with their own answers for unknown codes and words, the
// unit helpers of style sizes and the size caption.
#include "i_style.h"
#include "i_base.h"
#include "i_units.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace {

using NameOp = QString (*)(int);
using CodeOp = int (*)(const QString&);

// One row per word table of TstyleMan. The codes are listed in ascending order, because the
// fall-back scan takes front() and back() as the lowest and highest held code.
struct Table {
    const char* label;
    NameOp name;
    CodeOp code;
    std::vector<int> codes;   // every code the table holds
    const char* otherWord;    // the word of a code it does not hold
    // The fall-back code can itself be a held code. For example, lineCode answers 19 for an
    // unknown word, and 19 is also the code of a real line word.
    int otherCode;            // the code of a word it does not hold
};

// Stringizes the first member name for the trace label and takes the addresses of both static
// members. Each row therefore starts with label, name and code in field order, whichever way round
// the pair is named (e.g. TreeFromCode before TreeFromName).
#define PAIR(n, c) #n, &TstyleMan::n, &TstyleMan::c

// The vector is built on the first call as a function-local static and handed out by reference.
// Every test reads the same rows, and the rows are never rebuilt.
const std::vector<Table>& tables()
{
    static const std::vector<Table> t = {
        {PAIR(arrowName, arrowCode), {1, 2, 3, 4, 5}, "none", 0},
        {PAIR(arrowPathName, arrowPathCode), {0, 1, 2, 3, 4, 5, 6}, "", 5},
        {PAIR(captionbackName, captionbackCode), {0, 1, 2}, "", 0},
        {PAIR(captionfillName, captionfillCode), {0, 1, 2, 3, 4}, "", 0},
        {PAIR(captionName, captionCode), {1, 2, 3, 10, 11, 12}, "none", 0},
        {PAIR(captionChoiceName, captionChoiceCode), {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 16},
         "default caption", 1},
        {PAIR(lineName, lineCode), {19, 20, 21, 22, 23, 24, 25, 26, 27, 29, 30, 32, 33, 34}, "none", 19},
        {PAIR(alignmentName, alignmentCode), {0, 1, 2}, "", 0},
        {PAIR(FillName, FillCode), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 21, 22, 23, 24, 25, 26, 27}, "", 0},
        {PAIR(JustifyName, JustifyCode), {0, 1, 2, 100, 500, 1000, 9999}, "", 1},
        {PAIR(lineJustifyName, lineJustifyCode), {0, 1, 2, 3, 4, 5, 6}, "", 1},
        {PAIR(textName, textCode), {0, 1, 2}, "", 0},
        {PAIR(endtypeName, endtypeCode), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "none", 0},
        {PAIR(anchorName, anchorCode), {1, 2, 3, 4}, "none", 1},
        {PAIR(borderName, borderCode), {0, 1, 2, 3}, "", 1},
        {PAIR(furnitureName, furnitureCode), {0, 1, 2, 3, 4}, "", 0},
        {PAIR(paperName, paperCode), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "", 0},
        {PAIR(TreeFromCode, TreeFromName), {0, 1, 2, 3}, "", 0},
        {PAIR(ModName, ModCode), {1, 2, 4, 5, 6, 51, 52, 53, 54, 55, 56}, "fill colour", 1},
        {PAIR(labelName, labelCode), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "caption", 1},
        {PAIR(EffectFromCode, EffectFromName),
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 20, 21, 22, 23, 24, 25, 26, 27, 28}, "", 0},
        {PAIR(sizeFromCode, sizeFromName), {0, 1, 2, 3, 4}, "metres", 0},
        {PAIR(criteriaFromCode, criteriaFromName), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "invalid", -1},
        {PAIR(RelationFromCode, RelationFromName), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "invalid", -1},
        {PAIR(FindFromCode, FindFromName), {0, 1, 2, 3, 4}, "criteria", 0},
        {PAIR(NameFromCollar, CollarFromName), {1, 2}, "none", 0},
        {PAIR(NameFromGrid, gridFromName), {1, 2}, "none", 0},
        {PAIR(NameFromTime, TimeFromName), {0, 1, 2, 3, 4, 5, 6, 7, 10, 11}, "", 0},
        {PAIR(opStr, OpCode), {0, 1, 4, 5, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24}, "=", 4},
        {PAIR(DataRuleName, DataRuleCode), {0, 1, 2, 3, 4, 5, 6}, "none", 0},
        {PAIR(TokenName, TokenCode), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "", 0},
        {PAIR(ruleName, ruleCode), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "no change", 0},
        {PAIR(BasicStyleName, BasicStyleCode),
         {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23}, "", 0},
        {PAIR(ChartName, ChartCode), {1, 2, 3, 4, 5, 6, 7, 8}, "single pie", 3},
        {PAIR(ObjectName, ObjectCode), {0, 1, 2, 6, 14, 15, 16, 17, 18, 20, 53, 54, 101}, "", 6},
        {PAIR(SymbolName, SymbolCode),
         {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,
          100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119,
          120, 121, 122, 123, 124, 125, 1000},
         "", 3},
    };
    return t;
}

#undef PAIR

// Every code comes back through its word; codes around and between the held ones give the
// fall-back word, and a word of no table gives the fall-back code.
TEST(StyleWords, EveryTableRoundTripsAndFallsBack)
{
    // SCOPED_TRACE adds the table's label to every failure inside this iteration. A wrong word
    // then names its table, not just the code.
    for (const Table& t : tables()) {
        SCOPED_TRACE(t.label);
        // Words already produced by this table. If two codes shared a word, the reverse lookup
        // could give back only one of them, so a repeat is reported before the round trip is
        // checked.
        QStringList seen;
        for (int code : t.codes) {
            const QString w = t.name(code);
            EXPECT_FALSE(w.isEmpty()) << code;
            EXPECT_FALSE(seen.contains(w)) << "word used twice: " << w.toStdString();
            seen << w;
            // The round trip must be exact: code to word and back to the same code, with no
            // normalising in between.
            EXPECT_EQ(t.code(w), code) << w.toStdString();
        }
        const int last = t.codes.back();
        // Scans from two below the lowest to two above the highest held code. This covers both the
        // edges and every gap between held codes. For arrowName {1..5} it checks -1, 0, 6 and 7;
        // for lineName it also checks 28 and 31.
        for (int code = t.codes.front() - 2; code <= last + 2; ++code) {
            // Held codes were checked in the loop above; only codes the table does not hold must
            // give the fall-back word.
            if (std::find(t.codes.begin(), t.codes.end(), code) != t.codes.end()) continue;
            EXPECT_EQ(t.name(code), QString::fromLatin1(t.otherWord)) << code;
        }
        // A code far outside any table must still give the fall-back word rather than an indexing
        // error.
        EXPECT_EQ(t.name(-1000000), QString::fromLatin1(t.otherWord));
        EXPECT_EQ(t.code(QStringLiteral("no such word")), t.otherCode);
    }
}

// Words that are easy to get wrong, kept exactly as style texts store them.
TEST(StyleWords, OddWordsAreKeptExactly)
{
    // Each case pairs the word a call actually gives with the exact stored spelling. Forms such as
    // "asymetric", "zig-zag" beside "zigzag", and the mixed case of "object ID" and "object id +
    // area" must not be normalised.
    const struct {
        QString got;
        const char* want;
    } cases[] = {
        {TstyleMan::borderName(3), "asymetric double line"},
        {TstyleMan::FindFromCode(1), "NOT"},
        {TstyleMan::FindFromCode(4), "SQL query"},
        {TstyleMan::captionChoiceName(2), "object ID"},
        {TstyleMan::captionChoiceName(6), "object id + area"},
        {TstyleMan::captionChoiceName(11), "Ordnance Survey grid ref (10-figure)"},
        {TstyleMan::paperName(1), "A4 landscape"},
        {TstyleMan::lineName(26), "zig-zag"},
        {TstyleMan::EffectFromCode(1), "zigzag"},
        {TstyleMan::SymbolName(10), "narrow arrow 75%"},
        {TstyleMan::BasicStyleName(4), "man-made surface"},
        {TstyleMan::JustifyName(0), "centre"},
        {TstyleMan::lineJustifyName(2), "label centred on line"},
        {TstyleMan::opStr(5), "<>"},
        {TstyleMan::opStr(4), "="},
        {TstyleMan::SymbolName(1000), "none"},
        {TstyleMan::ObjectName(53), "compound style"},
        {TstyleMan::captionChoiceName(1), "default caption"},
    };
    // The expected texts are plain Latin-1 literals, so fromLatin1 builds the QString they are
    // compared with.
    for (const auto& c : cases) EXPECT_EQ(c.got, QString::fromLatin1(c.want));
}

// The irregular answers: words a table reads besides its own, case rules and the empty text.
TEST(StyleWords, IrregularCodesOfWords)
{
    // Each case carries a label because the loop below runs many different lookups. The label is
    // streamed into the failure message to tell them apart.
    const struct {
        const char* label;
        int got;
        int want;
    } cases[] = {
        {"lineCode empty", TstyleMan::lineCode(""), 19},
        {"lineCode capitalised", TstyleMan::lineCode("Dashed"), 19},   // case matters
        {"FillCode empty", TstyleMan::FillCode(""), -1},
        {"FillCode unknown", TstyleMan::FillCode("plaid"), 0},
        {"FillCode capitalised", TstyleMan::FillCode("Solid"), 0},
        {"arrowCode none", TstyleMan::arrowCode("none"), 0},
        {"captionCode none", TstyleMan::captionCode("none"), 0},
        {"anchorCode none", TstyleMan::anchorCode("none"), 0},
        {"anchorCode unknown", TstyleMan::anchorCode(""), 1},
        {"RelationFromName inside", TstyleMan::RelationFromName("inside"), 8},
        {"RelationFromName all inside", TstyleMan::RelationFromName("all inside"), 9},
        {"ObjectCode symbol", TstyleMan::ObjectCode("symbol"), 17},
        {"ObjectCode point", TstyleMan::ObjectCode("point"), 1},
        {"ObjectCode fill", TstyleMan::ObjectCode("fill"), 6},
        {"ObjectCode capitalised", TstyleMan::ObjectCode("Point"), 6},
        {"ObjectCode empty", TstyleMan::ObjectCode(""), 6},
        {"SymbolCode capitals", TstyleMan::SymbolCode("Solid Circle"), 1},
        {"SymbolCode all capitals", TstyleMan::SymbolCode("SOLID CIRCLE"), 1},
        {"SymbolCode trailing blank", TstyleMan::SymbolCode("solid circle "), 3},
        {"SymbolCode percent", TstyleMan::SymbolCode("Narrow Arrow 25%"), 12},
        {"TreeFromName capitals", TstyleMan::TreeFromName("GLOBE"), 1},
        {"JustifyCode left", TstyleMan::JustifyCode("left"), 1},
        {"JustifyCode unknown", TstyleMan::JustifyCode("middle"), 1},
        {"arrowPathCode unknown", TstyleMan::arrowPathCode("zig"), 5},
        {"OpCode equals", TstyleMan::OpCode("="), 4},
        {"OpCode unknown", TstyleMan::OpCode("=="), 4},
        {"ChartCode single pie", TstyleMan::ChartCode("single pie"), 3},
        {"criteriaFromName invalid", TstyleMan::criteriaFromName("invalid"), -1},
        {"FindFromName lower case", TstyleMan::FindFromName("not"), 0},
    };
    // Each case is checked on its own, so one wrong answer does not hide the others.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.label;
}

// ObjectNames gives the plural of an object word. It gives "" both for codes with no plural (0,
// 14) and for code 3, which ObjectName does not hold at all.
TEST(StyleWords, PluralObjectNamesHatchFillsAndTools)
{
    const struct {
        int code;
        const char* plural;
    } plurals[] = {{0, ""}, {1, "points"}, {2, "lines"}, {6, "polygons"}, {14, ""}, {20, "text"}, {3, ""}};
    for (const auto& p : plurals) EXPECT_EQ(TstyleMan::ObjectNames(p.code), QString::fromLatin1(p.plural)) << p.code;
    EXPECT_EQ(TstyleMan::ObjectName(3), QString());

    // Scans one code either side of the hatch range. isHatchFill must be true exactly for 2 to 8,
    // so -1, 0, 1 and 9 to 12 must all be false.
    for (int code = -1; code <= 12; ++code)
        EXPECT_EQ(TstyleMan::isHatchFill(code), code >= 2 && code <= 8) << code;

    EXPECT_EQ(TstyleMan::toolname(15), "tape");
    EXPECT_EQ(TstyleMan::ToolCode("tape"), 15);
    // An unknown tool code gives "none". "Tape" with a capital gives 0, so ToolCode matches words
    // case-sensitively.
    EXPECT_EQ(TstyleMan::toolname(999), "none");
    EXPECT_EQ(TstyleMan::ToolCode("Tape"), 0);
}

// Unit tests change the shared units and os settings. This fixture saves them before each test and
// puts them back afterwards, so later tests see the settings they started with.
class StyleUnitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared os object is created here only if nothing has created it yet. It is not
        // deleted by the fixture.
        if (!os) os = new Tos();
        // The whole units setup is kept as its definition text and restored with setDefinition in
        // TearDown.
        saved = units->definition();
        separator = os->decimalseparator;
        thousands = os->thousandseparator;
    }
    void TearDown() override
    {
        units->setDefinition(saved);
        os->decimalseparator = separator;
        os->thousandseparator = thousands;
    }
    QString saved;
    QChar separator, thousands;
};

// Ground sizes go to metres and paper sizes to millimetres through the current units; texts use the
// program's decimal separator both ways.
TEST_F(StyleUnitsTest, SizesConvertThroughTheCurrentUnits)
{
    // Both separators are set explicitly, because every number below is parsed and formatted with
    // them.
    os->decimalseparator = QLatin1Char('.');
    os->thousandseparator = QLatin1Char(',');
    units->LinearUnits = 1;    // kilometres
    units->PaperUnits = 54;    // inches
    // With ground units of kilometres, 1.5 becomes 1500 metres, written with six decimals. A text
    // that does not parse counts as 0.
    EXPECT_EQ(TstyleMan::worldToMetric("1.5"), "1500.000000");
    EXPECT_EQ(TstyleMan::worldToMetric("rubbish"), "0.000000");
    // Going back, 2500 metres reads as 2.5 kilometres and is written with two decimals.
    EXPECT_EQ(TstyleMan::worldFromMetric(2500), "2.50");
    // Paper sizes go to millimetres: 1 inch gives 25.4. In reverse, 50.8 mm gives 2 inches.
    EXPECT_EQ(TstyleMan::ToMetric("1"), "25.400000");
    EXPECT_EQ(TstyleMan::FromMetric(50.8), "2.00");
    // The unit captions are exactly the short names of the current ground and paper unit codes.
    EXPECT_EQ(TstyleMan::worldUnitStr(), units->shortUnitName(1));
    EXPECT_EQ(TstyleMan::UnitStr(true), units->shortUnitName(1));
    EXPECT_EQ(TstyleMan::UnitStr(false), units->shortUnitName(54));

    units->LinearUnits = 2;    // metres
    units->PaperUnits = 4;     // millimetres
    // The separators are swapped, so a comma is now the decimal mark both when reading and
    // writing. "2,25" metres stays 2.25 and is written as "2,250000"; -3.456 rounds to "-3,46".
    os->decimalseparator = QLatin1Char(',');
    os->thousandseparator = QLatin1Char('.');
    EXPECT_EQ(TstyleMan::worldToMetric("2,25"), "2,250000");
    EXPECT_EQ(TstyleMan::ToMetric("0,5"), "0,500000");
    EXPECT_EQ(TstyleMan::FromMetric(0.2), "0,20");
    EXPECT_EQ(TstyleMan::worldFromMetric(-3.456), "-3,46");
}

// The caption stands left of the control and the unit right of it; nothing is drawn over it.
TEST_F(StyleUnitsTest, SizeCaptionFlanksTheControl)
{
    QWidget form;
    // The form and image are both 400 by 40. Widget coordinates then equal pixel coordinates, and
    // the control covers columns 150 to 249.
    form.resize(400, 40);
    QWidget edit(&form);
    edit.setGeometry(150, 10, 100, 20);
    // Millimetres fix the unit text drawn to the right of the control.
    units->PaperUnits = 4;

    QImage img(400, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The painter lives in its own scope so it finishes before any pixel is read.
        QPainter p(&img);
        TstyleMan::SizeCaption(&p, &edit, QStringLiteral("line width"), false);
    }
    // Reports whether any pixel in columns x0 to x1-1, over the full height, is darker than mid
    // grey (gray value below 128).
    auto inkIn = [&](int x0, int x1) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = x0; x < x1; ++x)
                if (qGray(img.pixel(x, y)) < 128) return true;
        return false;
    };
    // Caption to the left, a clear control area, and the unit to the right.
    EXPECT_TRUE(inkIn(0, 150));
    EXPECT_FALSE(inkIn(150, 250));
    EXPECT_TRUE(inkIn(250, 400));

    // A hidden control has no captions.
    img.fill(Qt::white);
    // After hiding the control, SizeCaption must leave the whole image white.
    edit.hide();
    {
        QPainter p(&img);
        TstyleMan::SizeCaption(&p, &edit, QStringLiteral("line width"), false);
    }
    EXPECT_FALSE(inkIn(0, 400));
}

}  // namespace
