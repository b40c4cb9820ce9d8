// Style manager: colour notation, named colours, pixel sizes, type lists.
#include "i_style.h"
#include "i_style_def.h"
#include "i_base.h"
#include <gtest/gtest.h>

namespace {

class StyleManTest : public ::testing::Test {
protected:
    void SetUp() override { freeStyleMan(); sm = ensureStyleMan(); }
    void TearDown() override { freeStyleMan(); }
    TstyleMan* sm = nullptr;
};

struct Parsed {
    const char* text;
    TColor colour;
    int tint;
};

TEST_F(StyleManTest, ParsesEveryFormOfTheNotation)
{
    const Parsed cases[] = {
        {"red", 0x0000FF, 100},
        {"red:40", 0x0000FF, 40},
        {"255,128,0", 0x0080FF, 100},
        {"300,0,0", 0x00002C, 100},        // channels keep their low 8 bits
        {" 1 , 2 ,3x", RGB(1, 2, 3), 100}, // blanks trimmed, each item read to its first non-digit
        {"1,2", RGB(1, 2, 0), 100},
        {"16711680", 0xFF0000, 100},
        {"$FF", 255, 100},
        {"0xff00", 0xFF00, 100},
        {"-1", -1, 100},
        {"", 0xDCDCDC, 100},
        {"Red", 0xDCDCDC, 100},            // names match exactly
        {"none", -1, 100},
        {"none:50", 0xDCDCDC, 50},         // "none" only as the whole text
        {"red:", 0x0000FF, 0},
        {"red:150", 0x0000FF, 150},        // the tint is not clamped
        {"red:-20", 0x0000FF, -20},
        {"red:40%", 0x0000FF, 40},
        {"12abc", 0xDCDCDC, 100},          // not wholly a number, no comma, no name
        {"99999999999", 0xDCDCDC, 100},    // beyond 32 bits: not a number
        {"light cyan:10:20", 0xFFFFDC, 10},
    };
    for (const auto& c : cases) {
        TColor colour = 12345;
        int tint = -99;
        EXPECT_TRUE(sm->colourFromName(QString::fromLatin1(c.text), colour, tint));
        EXPECT_EQ(colour, c.colour) << c.text;
        EXPECT_EQ(tint, c.tint) << c.text;
    }
}

TEST_F(StyleManTest, SingleResultAppliesTheTint)
{
    EXPECT_EQ(sm->colourFromName("red"), 0x0000FF);
    EXPECT_EQ(sm->colourFromName("red:40"), Tos::FadeColour(clWhite, 0x0000FF, 40));
    EXPECT_EQ(sm->colourFromName("red:40"), RGB(255, 153, 153));
    EXPECT_EQ(sm->colourFromName("red:"), clWhite);
    EXPECT_EQ(sm->colourFromName("red:-5"), clWhite);
    EXPECT_EQ(sm->colourFromName("red:250"), 0x0000FF);
    EXPECT_EQ(sm->colourFromName("none"), -1);
}

TEST_F(StyleManTest, GrayModeTurnsColoursButNotNone)
{
    sm->grayscale = true;
    EXPECT_EQ(sm->colourFromName("red"), 0x555555);
    TColor c = 0;
    int tint = 0;
    sm->colourFromName("none", c, tint);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(TstyleMan::colourToGray(RGB(10, 20, 31)), 0x141414);   // 61 div 3
}

// Every named colour at every tint: written as its name and tint, read back to its value and tint,
// and the written name reads back to the same value.
TEST_F(StyleManTest, NamedColoursAndTintsRoundTrip)
{
    QStringList names;
    TstyleMan::colourList(names);
    ASSERT_EQ(names.size(), 23);
    for (int code = 2001; code <= 2023; ++code) {
        const QString name = TstyleMan::colourNameFromCode(code);
        EXPECT_EQ(name, names[code - 2001]);
        EXPECT_EQ(TstyleMan::colourCodeFromName(name), code);
        const TColor value = TstyleMan::colourFromCode(code);
        const QString written = TstyleMan::colourNameFromRGB(value);
        for (int tint = 0; tint <= 100; ++tint) {
            TColor c = 0;
            int t = 0;
            sm->colourFromName(written + ':' + QString::number(tint), c, t);
            ASSERT_EQ(c, value) << name.toStdString() << " " << tint;
            ASSERT_EQ(t, tint);
            EXPECT_EQ(sm->colourFromName(written + ':' + QString::number(tint)), Tos::FadeColour(clWhite, value, tint));
        }
    }
    // values that are not named are written as numbers and read back the same
    for (TColor v : {TColor(1), TColor(0x123456), TColor(0xFFFFFE), TColor(0)}) {
        TColor c = -5;
        int t = 0;
        sm->colourFromName(TstyleMan::colourNameFromRGB(v) + ":55", c, t);
        EXPECT_EQ(c, v);
        EXPECT_EQ(t, 55);
    }
}

TEST_F(StyleManTest, NamesCodesAndTheirFallBacks)
{
    EXPECT_EQ(TstyleMan::colourNameFromRGB(0xFFFFDC), "pale blue");   // last equal value wins
    EXPECT_EQ(TstyleMan::colourCodeFromRGB(0xFFFFDC), 2015);
    EXPECT_EQ(TstyleMan::colourNameFromRGB(1), "1");
    EXPECT_EQ(TstyleMan::colourCodeFromRGB(1), 2004);
    EXPECT_EQ(TstyleMan::colourNameFromRGB(0), "black");
    EXPECT_EQ(TstyleMan::colourFromCode(2023), RGB(254, 3, 253));
    EXPECT_EQ(TstyleMan::colourFromCode(2024), 0xDCDCDC);
    EXPECT_EQ(TstyleMan::colourNameFromCode(0), "light gray");
    EXPECT_EQ(TstyleMan::colourCodeFromName("purple "), 2004);
}

TEST_F(StyleManTest, PixelWidths)
{
    EXPECT_DOUBLE_EQ(sm->ppmm, 4.0);
    EXPECT_DOUBLE_EQ(sm->PixelWidthD(0.1), 1);   // raised to the minimum
    EXPECT_DOUBLE_EQ(sm->PixelWidthD(0), 0);
    EXPECT_DOUBLE_EQ(sm->PixelWidthD(-2), -8);
    EXPECT_DOUBLE_EQ(sm->PixelWidthD(0.1, 0.2), 0.4);
    EXPECT_EQ(sm->PixelWidth(0.625), 2);          // 2.5 rounds to even
    EXPECT_EQ(sm->PixelWidth(0.875), 4);          // 3.5 rounds to even
    sm->styleDef()->sizeOnTheGround = true;
    sm->currentMp = 0;
    EXPECT_DOUBLE_EQ(sm->PixelWidthD(5), 5);
    EXPECT_DOUBLE_EQ(sm->currentMp, 1.0);
    sm->currentMp = 10;
    EXPECT_DOUBLE_EQ(sm->PixelWidthD(5), 1);      // 0.5 raised to 1
}

TEST_F(StyleManTest, CreationSetsGlobalDefaultsAndTypeLists)
{
    EXPECT_EQ(styleMan, sm);
    EXPECT_EQ(ensureStyleMan(), sm);              // created once
    EXPECT_EQ(sm->defaultColour, 0xDCFFFF);
    EXPECT_EQ(sm->defFontName, "Arial");
    EXPECT_EQ(sm->currentLinestyle, "none");
    EXPECT_TRUE(sm->withtext);
    EXPECT_NE(sm->blend, nullptr);
    EXPECT_NE(sm->trans, nullptr);
    ASSERT_EQ(sm->filltypes().size(), 12u);
    EXPECT_EQ(sm->filltypes().front(), (TnamedCode{"empty", 0}));
    EXPECT_EQ(sm->filltypes().back(), (TnamedCode{"bitmap", 11}));
    std::vector<int> lineCodes;
    for (const auto& t : sm->linetypes()) lineCodes.push_back(t.code);
    EXPECT_EQ(lineCodes, (std::vector<int>{19, 20, 21, 22, 23, 24, 25, 26, 27, 29, 30}));
    EXPECT_EQ(sm->linetypes()[8].name, "wavy");
    freeStyleMan();
    EXPECT_EQ(styleMan, nullptr);
}

}  // namespace
