// Colour ranges: band lookups, editing, ready-made ranges, definition texts and the range file.
#include "comma_locale.h"
#include "i_base.h"
#include "i_colour_range.h"
#include "i_style.h"
#include "style_test_util.h"
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each test builds a new style manager (freshStyleMan also creates os when it is missing) and
// frees it afterwards, so no style state carries from one test to the next.
class ColourRangeTest : public ::testing::Test {
protected:
    void SetUp() override { freshStyleMan(); }
    void TearDown() override { freeStyleMan(); }

    // Bands of (min, colour, max colour, mode); intensities 100.
    struct B {
        double min;
        TColor colour, maxColour;
        int mode;
    };
    // Appends one band per entry through add() and getItem(), after any bands already present, and
    // then sets the top value.
    static void fill(TcolourRange& r, std::initializer_list<B> list, double top)
    {
        for (const B& b : list) {
            Tbandrec& band = r.getItem(r.add());
            band.min = b.min;
            band.minColour = b.colour;
            band.maxColour = b.maxColour;
            band.mode = b.mode;
        }
        r.topvalue = top;
    }
};

// In the 0x00BBGGRR layout, red sits in the low byte and blue in the third byte.
constexpr TColor red = 0x0000FF, blue = 0xFF0000, green = 0x00FF00, black = 0;

TEST_F(ColourRangeTest, GetColourAtBoundariesAndEnds)
{
    TcolourRange r;
    EXPECT_EQ(r.getColour(5), clWhite) << "no band";
    // Band 0 (mode 1) shades towards its own maximum, band 1 (mode 2) shades towards the next
    // band's minimum colour, and the top of the range is 30.
    fill(r, {{0, red, blue, 1}, {10, green, black, 2}, {20, black, black, 0}}, 30);
    r.getItem(0).minIntensity = 50;
    // Band 0's minimum at intensity 50, which is the start of its shading. For example, 5 lies at
    // (5-0)/(10-0) = 50% of band 0, so the expected colour is halfway from paleRed to blue. 15
    // lies at 50% of band 1 and so is halfway from green to the next band's black.
    const TColor paleRed = Tos::FadeColour(red, clWhite, 50);
    struct Case {
        double v;
        TColor expected;
        const char* why;
    } cases[] = {
        {-5, red, "below the first band: its stored colour, intensity not applied"},
        {0, red, "at the first bound"},
        {5, Tos::FadeColour(paleRed, blue, 50), "use max: halfway to the band's maximum"},
        {10, blue, "exact boundary above a use-max band belongs to it: its maximum"},
        {15, Tos::FadeColour(green, black, 50), "use next min"},
        {20, black, "the last band's bound"},
        {25, black, "above the last bound: the stored colour, not interpolated to the top"},
    };
    for (const Case& c : cases) EXPECT_EQ(r.getColour(c.v), c.expected) << c.why;

    // The grey conversion also applies to the colour below the first bound.
    r.grayscale = true;
    EXPECT_EQ(r.getColour(-5), TstyleMan::colourToGray(red));
}

TEST_F(ColourRangeTest, GetColourWithTwoBandsOfOneBound)
{
    TcolourRange r;
    // Bands 1 and 2 both start at 10, so band 1 spans no width. The test expects its maximum,
    // blue, rather than a division of zero by zero.
    fill(r, {{0, red, red, 2}, {10, green, blue, 1}, {10, black, black, 2}, {20, red, red, 0}}, 30);
    EXPECT_EQ(r.getColour(10), blue);   // the empty use-max band: no 0/0, its maximum
}

TEST_F(ColourRangeTest, PointRangesShadeToTheBandMaximumWhateverTheMode)
{
    TcolourRange r;
    // Definitions are key=value lines joined by \r\n. Each band line holds comma-separated items.
    r.setDefinition(QStringLiteral("type=point\r\ntop value=20\r\nband 0=mincolour=red,maxcolour=blue\r\n"
                                   "band 1=mincolour=green,maxcolour=green,min=10"));
    ASSERT_EQ(r.getItem(0).mode, 0);
    // The band is read with mode 0, yet 5 of the span 0..10 still comes out halfway from red to
    // blue.
    EXPECT_EQ(r.getColour(5), Tos::FadeColour(red, blue, 50));
}

TEST_F(ColourRangeTest, SizesInterpolateUpToTheTopAndStylesFollowTheBand)
{
    TcolourRange r;
    // A range with no bands gives size 1 and no style.
    EXPECT_EQ(r.getSize(3), 1.0);
    EXPECT_EQ(r.getStyle(3), QString());
    fill(r, {{0, red, red, 2}, {10, red, red, 2}}, 20);
    r.getItem(0).minsize = 1;
    r.getItem(0).maxsize = 3;
    r.getItem(1).minsize = 5;
    r.getItem(1).maxsize = 9;
    r.getItem(0).stylename = QStringLiteral("low");
    r.getItem(1).stylename = QStringLiteral("high");
    const struct {
        double v, size;
        const char* style;
    } cases[] = {{-1, 1, "low"}, {5, 2, "low"}, {15, 7, "high"}, {20, 9, "high"}, {99, 9, "high"}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(r.getSize(c.v), c.size) << c.v;
        EXPECT_EQ(r.getStyle(c.v), QString::fromLatin1(c.style)) << c.v;
    }
    // Above the last bound the colour stays, while the size runs on to the top.
    EXPECT_EQ(r.getColour(15), red);
}

TEST_F(ColourRangeTest, StringStylesTakeTheLastMatchingBand)
{
    TcolourRange r;
    r.defaultstyle = QStringLiteral("other");
    for (const char* s : {"a", "b", "a"}) {
        Tbandrec& b = r.getItem(r.add());
        b.strValue = QString::fromLatin1(s);
        // count() right after add() numbers the styles 1, 2 and 3. The value "a" matches bands 1
        // and 3, and the later band wins.
        b.stylename = QStringLiteral("style ") + QString::number(r.count());
    }
    EXPECT_EQ(r.getStrStyle(QStringLiteral("a")), QStringLiteral("style 3"));
    EXPECT_EQ(r.getStrStyle(QStringLiteral("b")), QStringLiteral("style 2"));
    EXPECT_EQ(r.getStrStyle(QStringLiteral("c")), QStringLiteral("other"));
}

TEST_F(ColourRangeTest, InsertHalvesTheBandWithTheMidpointColour)
{
    TcolourRange r;
    fill(r, {{0, black, black, 2}, {100, clWhite, clWhite, 2}}, 200);
    r.getItem(0).minIntensity = 80;
    // Band 0 covers 0..100, so it is split at 50. The new first band runs from black to the
    // midpoint colour and keeps band 0's intensity at both ends and its mode. The old band starts
    // at 50, beginning from that midpoint colour.
    r.insert(0);
    ASSERT_EQ(r.count(), 3);
    const TColor mid = Tos::FadeColour(black, clWhite, 50);
    const Tbandrec& nb = r.getItem(0);
    const Tbandrec& old = r.getItem(1);
    EXPECT_EQ(nb.min, 0);
    EXPECT_EQ(old.min, 50);
    EXPECT_EQ(nb.minColour, black);
    EXPECT_EQ(nb.maxColour, mid);
    EXPECT_EQ(old.minColour, mid);
    EXPECT_EQ(nb.minIntensity, 80);
    EXPECT_EQ(nb.maxIntensity, 80);
    EXPECT_EQ(nb.mode, 2);

    // The last band halves up to the top and shades towards its own maximum.
    TcolourRange one;
    fill(one, {{0, black, clWhite, 1}}, 10);
    // With only one band, the split falls halfway between its bound 0 and the top value 10, which
    // is 5.
    one.insert(0);
    EXPECT_EQ(one.getItem(1).min, 5);
    EXPECT_EQ(one.getItem(0).maxColour, mid);
    // insert() ignores indexes outside 0..count()-1.
    one.insert(7);   // out of range: nothing
    one.insert(-1);
    EXPECT_EQ(one.count(), 2);
}

TEST_F(ColourRangeTest, InitRangeSpreadsTheBoundsAndKeepsTheTop)
{
    TcolourRange r;
    r.topvalue = 55;
    // Three colours from 10 to 30 are spaced (30-10)/(3-1) = 10 apart, giving bounds 10, 20 and
    // 30. The last argument becomes the mode of each band.
    r.initRange({red, green, blue}, 10, 30, 0);
    ASSERT_EQ(r.count(), 3);
    EXPECT_EQ(r.getItem(1).min, 20);
    EXPECT_EQ(r.getItem(2).min, 30);
    EXPECT_EQ(r.getItem(2).maxColour, blue);
    EXPECT_EQ(r.getItem(2).mode, 0);
    EXPECT_EQ(r.topvalue, 100);   // cleared to its default

    // A single colour takes the lower value as its bound.
    r.initRange({red}, 7, 30, 2);
    ASSERT_EQ(r.count(), 1);
    EXPECT_EQ(r.getItem(0).min, 7);
}

TEST_F(ColourRangeTest, ReadyMadeRanges)
{
    TcolourRange r;
    // The test pins the band count, top value, bounds, modes and colours this ready-made range
    // produces for 300.
    r.TerrainColours(300);
    ASSERT_EQ(r.count(), 6);
    EXPECT_EQ(r.topvalue, 300);
    EXPECT_EQ(r.getItem(0).min, -300);
    EXPECT_EQ(r.getItem(1).min, -100);
    EXPECT_EQ(r.getItem(1).mode, 1);
    EXPECT_EQ(r.getItem(1).maxColour, 0xFFF5F0);
    EXPECT_EQ(r.getItem(2).mode, 2);
    EXPECT_EQ(r.getItem(2).maxColour, 0x008000);
    EXPECT_EQ(r.getItem(4).min, 200);

    r.UKterraincolours();
    ASSERT_EQ(r.count(), 7);
    EXPECT_EQ(r.topvalue, 1500);
    EXPECT_EQ(r.getItem(6).min, 1000);
    EXPECT_EQ(r.getItem(2).minColour, 0x46EBB4);

    // Equal arguments still give two bands, and the test pins their bounds and colour.
    r.DataSurface(5, 5);
    ASSERT_EQ(r.count(), 2);
    EXPECT_EQ(r.getItem(0).min, -8000);
    EXPECT_EQ(r.getItem(1).min, 8000);
    EXPECT_EQ(r.getItem(0).maxColour, 0xF42400);
}

TEST_F(ColourRangeTest, DataSurfaceRunsFromBlackToItsTopColour)
{
    TcolourRange r;
    r.DataSurface(0, 100);
    const TColor top = 0xF42400;
    struct Case {
        double v;
        TColor expected;
    } cases[] = {
        {-10, black}, {0, black}, {25, Tos::FadeColour(black, top, 25)}, {50, Tos::FadeColour(black, top, 50)},
        {99, Tos::FadeColour(black, top, 99)}, {100, top}, {150, top},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.getColour(c.v), c.expected) << c.v;
    EXPECT_NE(r.getColour(50), black);
}

TEST_F(ColourRangeTest, WritingTheTypeLeavesOneDefaultBand)
{
    TcolourRange r;
    r.UKterraincolours();
    // Setting the type throws away the seven terrain bands and leaves a single default band.
    r.setRangeType(QStringLiteral("fill"));
    EXPECT_EQ(r.rangeType(), QStringLiteral("fill"));
    ASSERT_EQ(r.count(), 1);
    EXPECT_EQ(r.getItem(0).maxColour, black);   // only colour ranges run to white
}

TEST_F(ColourRangeTest, BandDefinitions)
{
    Tbandrec plain;
    plain.minIntensity = plain.maxIntensity = 100;
    plain.stylename = QStringLiteral("default");
    // A band whose fields are at their defaults writes only its two colours.
    EXPECT_EQ(plain.definition(), QStringLiteral("mincolour=black,maxcolour=black"));

    // A comma locale affects both Qt and the C library. The text must still read 2.5, so the
    // writing must not follow the locale.
    CommaLocale comma;
    Tbandrec b;
    b.minColour = red;
    b.minIntensity = 40;
    b.maxColour = 0x123456;
    b.maxIntensity = 100;
    b.minsize = 2.5;
    b.maxsize = 0.125;
    b.mode = 1;
    b.min = -12.75;
    b.stylename = QStringLiteral("wood, \"old\"");
    b.strValue = QStringLiteral("a,\"b");
    b.caption = QStringLiteral("0, 10");
    const QString text = b.definition();
    EXPECT_TRUE(text.contains(QStringLiteral("minsize=2.5,"))) << text.toStdString();
    // A caption that contains a comma is quoted, so reading it back does not cut it in two.
    EXPECT_TRUE(text.contains(QStringLiteral("caption=\"0, 10\""))) << text.toStdString();

    Tbandrec back;
    back.setDefinition(text);
    EXPECT_EQ(back.minColour, red);
    EXPECT_EQ(back.minIntensity, 40);
    EXPECT_EQ(back.maxColour, 0x123456);
    EXPECT_EQ(back.maxIntensity, 100);
    EXPECT_EQ(back.minsize, 2.5);
    EXPECT_EQ(back.maxsize, 0.125);
    EXPECT_EQ(back.mode, 1);
    EXPECT_EQ(back.min, -12.75);
    EXPECT_EQ(back.stylename, b.stylename);
    EXPECT_EQ(back.strValue, b.strValue);
    EXPECT_EQ(back.caption, b.caption);
    // Reading and then writing again gives the identical text, including the quotes inside the
    // style name and the string value.
    EXPECT_EQ(back.definition(), text);

    // Older unquoted items and unknown keys.
    Tbandrec old;
    // The older form uses colour:intensity, a mode written as words, blanks after commas, an
    // unquoted caption and a key that is not known. The unknown key is skipped and the other items
    // are still read.
    old.setDefinition(QStringLiteral("mincolour=red:20, mode=use next min, colour scheme=x, caption=low,style=\"road\""));
    EXPECT_EQ(old.minIntensity, 20);
    EXPECT_EQ(old.mode, 2);
    EXPECT_EQ(old.caption, QStringLiteral("low"));
    EXPECT_EQ(old.stylename, QStringLiteral("road"));
}

TEST_F(ColourRangeTest, NewRangeDefinition)
{
    TcolourRange r;
    EXPECT_EQ(r.count(), 0);
    const QString font = QLatin1Char('"') + os->fontname() + QLatin1Char('"');
    // A new range has no bands. Its top value is written with six decimals and both legend fonts
    // are written in quotes.
    QString expected = QStringLiteral("top value=100.000000\r\nlegend font=") + font +
                       QStringLiteral("\r\nlegend title font=") + font;
    if (r.allOtherStr != u"Unspecified") expected += QStringLiteral("\r\nall others=\"") + r.allOtherStr + QLatin1Char('"');
    EXPECT_EQ(r.definition(), expected);

    // Reading a definition with no band lines still gives one band, running from black to white in
    // mode use next min.
    r.setDefinition(QStringLiteral("top value=100.000000"));
    ASSERT_EQ(r.count(), 1);
    EXPECT_EQ(r.definition().split(QStringLiteral("\r\n")).at(1),
              QStringLiteral("band 0=mincolour=black,maxcolour=white,mode=use next min"));
}

TEST_F(ColourRangeTest, TextFieldsKeepLineBreaksQuotesAndEdgeBlanks)
{
    // A line break in a text once split it into a key of its own: here it would set the width.
    const QString tricky = QStringLiteral(" two\r\nlegend width=5\nlines \"quoted\" ");
    TcolourRange r;
    r.DataSurface(0, 10);
    r.legTitle = tricky;
    r.legUserUnits = QStringLiteral(" m ");
    r.allOtherStr = QStringLiteral("rest\rof it");
    r.contourColour = QStringLiteral(" red ");
    r.legFont = QStringLiteral("Open Sans\n");
    r.legTitleFont = QStringLiteral("\"Serif\"");
    // The caption holds a line that would look like a band of its own if it were written as it is.
    r.getItem(0).caption = QStringLiteral("low\r\nband 7=mincolour=red");
    TcolourRange back;
    back.setDefinition(r.definition());
    EXPECT_EQ(back.legTitle, r.legTitle);
    EXPECT_EQ(back.legUserUnits, r.legUserUnits);
    EXPECT_EQ(back.allOtherStr, r.allOtherStr);
    EXPECT_EQ(back.contourColour, r.contourColour);
    EXPECT_EQ(back.legFont, r.legFont);
    EXPECT_EQ(back.legTitleFont, r.legTitleFont);
    // 80 is what the range had before reading, so the width=5 hidden inside the title was not read
    // as a key.
    EXPECT_EQ(back.legWidth, 80);
    // DataSurface made two bands, and the band 7 text in the caption added none.
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.getItem(0).caption, r.getItem(0).caption);
    EXPECT_EQ(back.definition(), r.definition());

    // Older definitions wrote the texts as they are: they read as before.
    TcolourRange old;
    old.setDefinition(QStringLiteral("top value=10\r\nlegend title= Heights, \"m\" \r\nlegend font=Arial\r\n"
                                     "all others=\"Rest\" of it\r\ncontour colour=1,2,3\r\nlegend width=20"));
    // In the older text the blanks around the value are trimmed, while quotes that do not enclose
    // the whole value stay as part of it.
    EXPECT_EQ(old.legTitle, QStringLiteral("Heights, \"m\""));
    EXPECT_EQ(old.legFont, QStringLiteral("Arial"));
    EXPECT_EQ(old.allOtherStr, QStringLiteral("\"Rest\" of it"));
    EXPECT_EQ(old.contourColour, QStringLiteral("1,2,3"));
    EXPECT_EQ(old.legWidth, 20);
}

TEST_F(ColourRangeTest, RangeDefinitionRoundTripsInACommaLocale)
{
    CommaLocale comma;
    TcolourRange r;
    r.UKterraincolours();
    r.getItem(3).caption = QStringLiteral("150, lowland");
    r.topvalue = 1500.5;
    r.withcontours = false;
    r.contourspacing = 12.5;
    r.contourColour = QStringLiteral("1,2,3");
    r.slopemax = 40;
    r.legTitle = QStringLiteral("Height, m");
    r.legWidth = 55.25;
    r.legFontSize = 2.5;
    r.LegTerrain = true;
    r.legTitleBold = true;
    r.Legbackcolour = QStringLiteral("light yellow");
    r.allOtherStr = QStringLiteral("rest");
    const QString text = r.definition();
    // Even under the comma locale, the top value is written with a point and six decimals.
    EXPECT_TRUE(text.startsWith(QStringLiteral("top value=1500.500000\r\n"))) << text.toStdString();

    TcolourRange back;
    back.setDefinition(text);
    EXPECT_EQ(back.definition(), text);
    EXPECT_EQ(back.count(), 7);
    EXPECT_EQ(back.topvalue, 1500.5);
    EXPECT_EQ(back.getItem(3).caption, QStringLiteral("150, lowland"));
    EXPECT_EQ(back.contourspacing, 12.5);
    EXPECT_EQ(back.legWidth, 55.25);
    EXPECT_TRUE(back.LegTerrain);
    EXPECT_EQ(back.Legbackcolour, QStringLiteral("light yellow"));

    // Ranges of strings carry their unmatched colour or style instead of a top value.
    TcolourRange s;
    s.asStrings = true;
    Tbandrec& b = s.getItem(s.add());
    b.strValue = QStringLiteral("x");
    const QString st = s.definition();
    // A string range writes "as strings" and its unmatched colour (colour:intensity) in place of
    // the top value, before the first band.
    EXPECT_TRUE(st.startsWith(QStringLiteral("as strings=yes\r\ndefault colour=0:30\r\nband 0="))) << st.toStdString();
    // setRangeType resets the range, so asStrings has to be set again before the default style is
    // given.
    s.setRangeType(QStringLiteral("point"));
    s.asStrings = true;
    s.defaultstyle = QStringLiteral("dot \"red\"");
    TcolourRange s2;
    s2.setDefinition(s.definition());
    EXPECT_TRUE(s2.asStrings);
    EXPECT_EQ(s2.defaultstyle, s.defaultstyle);
}

// Every field the definition carries, band by band.
void expectSameRange(const TcolourRange& a, const TcolourRange& b, const std::string& what)
{
    EXPECT_EQ(a.rangeType(), b.rangeType()) << what;
    EXPECT_EQ(a.topvalue, b.topvalue) << what;
    EXPECT_EQ(a.asStrings, b.asStrings) << what;
    EXPECT_EQ(a.withcontours, b.withcontours) << what;
    EXPECT_EQ(a.withseacontour, b.withseacontour) << what;
    EXPECT_EQ(a.contourColour, b.contourColour) << what;
    EXPECT_EQ(a.contourspacing, b.contourspacing) << what;
    EXPECT_EQ(a.singlecontour, b.singlecontour) << what;
    EXPECT_EQ(a.withedges, b.withedges) << what;
    EXPECT_EQ(a.hidden, b.hidden) << what;
    EXPECT_EQ(a.units, b.units) << what;
    EXPECT_EQ(a.slopemin, b.slopemin) << what;
    EXPECT_EQ(a.slopemax, b.slopemax) << what;
    EXPECT_EQ(a.altPercent, b.altPercent) << what;
    EXPECT_EQ(a.slopePercent, b.slopePercent) << what;
    EXPECT_EQ(a.bearPercent, b.bearPercent) << what;
    EXPECT_EQ(a.allOtherStr, b.allOtherStr) << what;
    EXPECT_EQ(a.defaultcolour, b.defaultcolour) << what;
    EXPECT_EQ(a.defaultintensity, b.defaultintensity) << what;
    EXPECT_EQ(a.defaultstyle, b.defaultstyle) << what;
    EXPECT_EQ(a.legTitle, b.legTitle) << what;
    EXPECT_EQ(a.legUserUnits, b.legUserUnits) << what;
    EXPECT_EQ(a.legWidth, b.legWidth) << what;
    EXPECT_EQ(a.legHeight, b.legHeight) << what;
    EXPECT_EQ(a.legMargin, b.legMargin) << what;
    EXPECT_EQ(a.legColWidth, b.legColWidth) << what;
    EXPECT_EQ(a.legTitleFont, b.legTitleFont) << what;
    EXPECT_EQ(a.legFont, b.legFont) << what;
    EXPECT_EQ(a.legTitleFontColour, b.legTitleFontColour) << what;
    EXPECT_EQ(a.legFontColour, b.legFontColour) << what;
    EXPECT_EQ(a.Legbackcolour, b.Legbackcolour) << what;
    EXPECT_EQ(a.legTitleBold, b.legTitleBold) << what;
    EXPECT_EQ(a.legTitleItalic, b.legTitleItalic) << what;
    EXPECT_EQ(a.legTitleUnderline, b.legTitleUnderline) << what;
    EXPECT_EQ(a.legBold, b.legBold) << what;
    EXPECT_EQ(a.legItalic, b.legItalic) << what;
    EXPECT_EQ(a.legUnderline, b.legUnderline) << what;
    EXPECT_EQ(a.legTitleFontSize, b.legTitleFontSize) << what;
    EXPECT_EQ(a.legFontSize, b.legFontSize) << what;
    EXPECT_EQ(a.LegTerrain, b.LegTerrain) << what;
    EXPECT_EQ(a.LegUnits, b.LegUnits) << what;
    ASSERT_EQ(a.count(), b.count()) << what;
    for (int i = 0; i < a.count(); ++i) {
        // Reads the bands through bands because the ranges are const, which requires an index i
        // below count().
        const Tbandrec& x = *a.bands[size_t(i)];
        const Tbandrec& y = *b.bands[size_t(i)];
        EXPECT_EQ(x.minColour, y.minColour) << what << " band " << i;
        EXPECT_EQ(x.minIntensity, y.minIntensity) << what << " band " << i;
        EXPECT_EQ(x.maxColour, y.maxColour) << what << " band " << i;
        EXPECT_EQ(x.maxIntensity, y.maxIntensity) << what << " band " << i;
        EXPECT_EQ(x.mode, y.mode) << what << " band " << i;
        EXPECT_EQ(x.min, y.min) << what << " band " << i;
        EXPECT_EQ(x.minsize, y.minsize) << what << " band " << i;
        EXPECT_EQ(x.maxsize, y.maxsize) << what << " band " << i;
        EXPECT_EQ(x.strValue, y.strValue) << what << " band " << i;
        EXPECT_EQ(x.caption, y.caption) << what << " band " << i;
        EXPECT_EQ(x.stylename, y.stylename) << what << " band " << i;
    }
}

// A range written and read again is the same range: each field away from what clear() gives it,
// and at the values a definition once left out although reading gave them something else.
TEST_F(ColourRangeTest, ARangeReadsBackAsTheRangeWritten)
{
    using Change = std::function<void(TcolourRange&)>;
    // Every band the test adds is named "default", and one case clears that name to check a band
    // with no style.
    auto band = [](TcolourRange& r) -> Tbandrec& {
        Tbandrec& b = r.getItem(r.add());
        b.stylename = QStringLiteral("default");
        return b;
    };
    // Each case changes one group of fields away from what a fresh range holds, and is written and
    // read back on its own.
    const std::vector<std::pair<const char*, Change>> cases = {
        {"type", [](TcolourRange& r) { r.setRangeType(QStringLiteral("fill")); }},
        {"top value", [](TcolourRange& r) { r.topvalue = 12.5; }},
        {"strings, black at full strength", [](TcolourRange& r) {
             r.asStrings = true;
             r.defaultintensity = 100;
         }},
        {"strings, default colour", [](TcolourRange& r) {
             r.asStrings = true;
             r.defaultcolour = red;
             r.defaultintensity = 55;
         }},
        {"strings, top value", [](TcolourRange& r) {
             r.asStrings = true;
             r.topvalue = 50;
         }},
        {"strings of styles, default style", [](TcolourRange& r) {
             r.setRangeType(QStringLiteral("point"));
             r.asStrings = true;
             r.defaultstyle = QStringLiteral("well");
         }},
        {"strings of styles, empty default style", [](TcolourRange& r) {
             r.setRangeType(QStringLiteral("line"));
             r.asStrings = true;
             r.defaultstyle.clear();
         }},
        {"numbers, default colour and style", [](TcolourRange& r) {
             r.defaultcolour = blue;
             r.defaultintensity = 100;
             r.defaultstyle = QStringLiteral("other");
         }},
        {"surface fields", [](TcolourRange& r) {
             r.withcontours = false;
             r.withseacontour = r.withedges = r.hidden = true;
             r.contourColour = QStringLiteral("red");
             r.contourspacing = 25;
             r.singlecontour = 120.5;
             r.slopemin = 4;
             r.slopemax = 30;
             r.altPercent = 10;
             r.slopePercent = 0;
             r.bearPercent = 60;
             r.units = 1;
         }},
        {"legend texts", [](TcolourRange& r) {
             r.legTitle = QStringLiteral("Heights");
             r.legUserUnits = QStringLiteral("m");
             r.legTitleFontColour = QStringLiteral("blue");
             r.legFontColour = QStringLiteral("red");
             r.Legbackcolour = QStringLiteral("white");
             r.allOtherStr = QStringLiteral("rest");
         }},
        {"legend sizes and styles", [](TcolourRange& r) {
             r.legWidth = 100;
             r.legHeight = 50;
             r.legMargin = 2;
             r.legColWidth = 10;
             r.legTitleFontSize = 6;
             r.legFontSize = 2;
             r.legTitleBold = r.legTitleItalic = r.legTitleUnderline = true;
             r.legBold = r.legItalic = r.legUnderline = true;
             r.LegTerrain = true;
             r.LegUnits = 54;
         }},
        {"legend fonts named", [](TcolourRange& r) {
             r.legFont = QStringLiteral("Serif");
             r.legTitleFont = QStringLiteral("Sans");
         }},
        {"legend fonts empty", [](TcolourRange& r) { r.legFont.clear(); r.legTitleFont.clear(); }},
        {"no label for the others", [](TcolourRange& r) { r.allOtherStr.clear(); }},
        {"bands", [&band](TcolourRange& r) {
             Tbandrec& a = band(r);
             a.minColour = red;
             a.minIntensity = 0;
             a.maxColour = 0x123456;
             a.maxIntensity = 40;
             a.min = -3.25;
             a.minsize = 1;
             a.maxsize = 8;
             a.mode = 1;
             a.strValue = QStringLiteral("oak");
             a.caption = QStringLiteral("low");
             a.stylename = QStringLiteral("wood");
             Tbandrec& b = band(r);
             b.mode = 2;
             b.min = 7;
             Tbandrec& c = band(r);
             c.mode = 0;
             c.min = 9;
         }},
        {"a band of no style", [&band](TcolourRange& r) { band(r).stylename.clear(); }},
        {"ready-made bands", [](TcolourRange& r) { r.UKterraincolours(); }},
    };
    for (const auto& [what, change] : cases) {
        TcolourRange r;
        band(r);   // reading always gives a range a band
        change(r);
        const QString text = r.definition();
        TcolourRange back;
        back.setDefinition(text);
        // A failure message carries the case name and the whole text, so the field that went wrong
        // can be found in the text.
        expectSameRange(r, back, std::string(what) + ": " + text.toStdString());
        EXPECT_EQ(back.definition(), text) << what;
    }
}

// The unmatched label a range starts with is the translated one, and only a label that differs
// from it is written, whatever the language.
TEST_F(ColourRangeTest, TheOthersLabelIsComparedWithItsTranslation)
{
    const auto keep = os->onLingua;
    // While the test runs, this translation hook replaces the "Unspecified" term in the styles
    // group with a Spanish one. Each check is an EXPECT, which does not return early, so the old
    // hook is always restored at the end.
    os->onLingua = [](QObject*) {
        if (os->linguaGroup == u"styles" && os->linguaTerm == u"Unspecified")
            os->linguaTerm = QStringLiteral("Sin especificar");
    };
    TcolourRange r;
    // A new range takes the translated label, and since the label equals that translation it is
    // not written.
    EXPECT_EQ(r.allOtherStr, QStringLiteral("Sin especificar"));
    EXPECT_FALSE(r.definition().contains(QStringLiteral("all others"))) << r.definition().toStdString();
    // The untranslated word now differs from the translation, so it is written and read back as it
    // is.
    r.allOtherStr = QStringLiteral("Unspecified");
    TcolourRange back;
    back.setDefinition(r.definition());
    EXPECT_EQ(back.allOtherStr, QStringLiteral("Unspecified")) << r.definition().toStdString();
    os->onLingua = keep;
}

TEST_F(ColourRangeTest, FileSaveAndLoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing.range"));
    TcolourRange r;
    r.UKterraincolours();
    // A failed load returns false, creates no file and leaves the seven bands the range already
    // had.
    EXPECT_FALSE(r.loadFromFile(missing));
    EXPECT_FALSE(QFile::exists(missing)) << "loading never creates the file";
    EXPECT_EQ(r.count(), 7) << "a failed load leaves the range";

    const QString file = dir.filePath(QStringLiteral("terrain.range"));
    // An existing file with other content must be replaced by the save.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file");
    old.close();
    // The apostrophe checks that quote characters in a text survive the file round trip.
    r.legTitle = QStringLiteral("O'Hara's hills");
    ASSERT_TRUE(r.saveToFile(file));
    // The save leaves no temporary .saving file beside the range file.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".saving")));

    TcolourRange back;
    ASSERT_TRUE(back.loadFromFile(file));
    EXPECT_EQ(back.definition(), r.definition());
}

}   // namespace

// ---- swatches and legends ----
#include "bitmap.h"
#include "recording_painter.h"
#include <QPainter>
#include <map>

namespace {

constexpr double kPpmm = 4;   // legend columns: cx1 = 176, cx2 = 296 at the default sizes

// Records the painter calls a legend makes. The painter sits in its own block so that it ends
// before the calls are read.
std::vector<RecordedCall> legendCalls(TcolourRange& r)
{
    RecordingDevice dev(400, 400);
    {
        QPainter p(&dev);
        r.DrawLegend(&p, 0, 0, kPpmm);
    }
    return dev.calls();
}

QStringList texts(const std::vector<RecordedCall>& calls)
{
    QStringList t;
    for (const auto& c : calls)
        if (c.kind == RecordedCall::Text) t << c.text;
    return t;
}

// The background starts out transparent so a test can tell whether the legend painted its own
// background.
QImage legendImage(TcolourRange& r)
{
    QImage im(400, 400, QImage::Format_ARGB32_Premultiplied);
    im.fill(Qt::transparent);
    QPainter p(&im);
    r.DrawLegend(&p, 0, 0, kPpmm);
    return im;
}

TEST_F(ColourRangeTest, WholeNumberBandsAreLabelledAsRuns)
{
    TcolourRange r;
    // With three colours over 0..20 the bounds are 0, 10 and 20, and the top value is 30.
    // Whole-number bounds are labelled from each bound up to one less than the next: 0...9,
    // 10...19 and 20...29.
    r.initRange({red, green, blue}, 0, 20, 0);
    r.topvalue = 30;
    const QStringList t = texts(legendCalls(r));
    EXPECT_TRUE(t.contains(QStringLiteral("10...19"))) << t.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("20...29")));
    EXPECT_TRUE(t.contains(QStringLiteral("0...9")));
}

TEST_F(ColourRangeTest, AtLeastLabelsAreDrawnInPieces)
{
    TcolourRange r;
    // Two colours from 0 to 2.5 give the bounds 0 and 2.5.
    r.initRange({red, green}, 0, 2.5, 0);
    r.topvalue = 10;
    std::vector<RecordedCall> pieces;
    for (const auto& c : legendCalls(r))
        if (c.kind == RecordedCall::Text) pieces.push_back(c);
    // The test expects exactly three text pieces: the label "< 2.5", the value of the "at least"
    // label, and its ≥ sign drawn separately.
    ASSERT_EQ(pieces.size(), 3u);
    // Legend values are shown in the user's own notation.
    const QString value = QStringLiteral("2") + os->decimalseparator + QStringLiteral("5");
    EXPECT_EQ(pieces[0].text, QStringLiteral("< ") + value);
    EXPECT_EQ(pieces[1].text, QLatin1Char(' ') + value);
    EXPECT_EQ(pieces[2].text, QString(QChar(0x2265)));
    EXPECT_LT(pieces[2].points.at(0).x(), pieces[1].points.at(0).x()) << "the sign stands left of the value";
}

TEST_F(ColourRangeTest, TerrainTicksReachTheSilhouettePeak)
{
    TcolourRange r;
    r.UKterraincolours();   // -100 to 1500
    r.LegTerrain = true;
    const auto calls = legendCalls(r);
    // Column 176..296 from y = 30 to 290; the peak at 176 + 98; sea level at 290 - 16.
    std::map<int, int> reach;   // furthest x of the horizontal strokes at each y
    for (const auto& c : calls) {
        if (c.kind != RecordedCall::Lines) continue;
        // Lines calls hold their points in pairs, one pair per stroke. Only pairs whose ends round
        // to the same y count as horizontal strokes.
        for (int i = 0; i + 1 < c.points.size(); i += 2) {
            const int y = int(std::lround(c.points[i].y()));
            if (y != int(std::lround(c.points[i + 1].y()))) continue;
            reach[y] = std::max(reach[y], int(std::lround(std::max(c.points[i].x(), c.points[i + 1].x()))));
        }
    }
    // 30 is the row of the top value and 274 is the row of sea level. The leader stops within 5
    // pixels short of its target: the peak at x 274, or the column edge at x 176.
    ASSERT_TRUE(reach.count(30) && reach.count(274));
    EXPECT_LE(reach[30], 274);
    EXPECT_GT(reach[30], 274 - 5) << "the top value's leader runs to the peak";
    EXPECT_LE(reach[274], 176);
    EXPECT_GT(reach[274], 176 - 5) << "the sea-level leader stops at the column";
    EXPECT_TRUE(texts(calls).contains(os->wd(QStringLiteral("surface"), QStringLiteral("Sea level"))));
    const auto paths = std::count_if(calls.begin(), calls.end(),
                                     [](const RecordedCall& c) { return c.kind == RecordedCall::Path; });
    EXPECT_GE(paths, 1) << "the silhouette is stroked";
}

TEST_F(ColourRangeTest, StringRangesGetARowForAllOthers)
{
    TcolourRange r;
    r.asStrings = true;
    r.allOtherStr = QStringLiteral("all others");
    for (const char* s : {"oak", "ash"}) {
        Tbandrec& b = r.getItem(r.add());
        b.strValue = QString::fromLatin1(s);
        b.minColour = green;
    }
    // The two bands plus the unmatched row make three rows of (296-24)/3, about 91 pixels each. y
    // 290 falls in the last row and y 30 in the first, both read at the column's middle x,
    // (176+296)/2 = 236.
    EXPECT_TRUE(texts(legendCalls(r)).contains(QStringLiteral("all others")));
    const QImage im = legendImage(r);
    // Column 176..296, rows of (bottom - top) / 3 from the top at 24 down to 296.
    const TColor unmatched = Tos::FadeColour(clWhite, black, 30);
    EXPECT_EQ(pixelColour(im, 236, 290), unmatched);
    EXPECT_EQ(pixelColour(im, 236, 30), green);
}

TEST_F(ColourRangeTest, LegendBackgroundOnlyWhenNotNone)
{
    TcolourRange r;
    r.initRange({red}, 0, 0, 0);
    // With the default background, the corner of the legend stays fully transparent.
    EXPECT_EQ(qAlpha(legendImage(r).pixel(2, 2)), 0);
    r.Legbackcolour = QStringLiteral("yellow");
    EXPECT_EQ(pixelColour(legendImage(r), 2, 2), 0x00FFFF);
}

TEST_F(ColourRangeTest, EmptyAndSingleValueRangesDrawSafely)
{
    TcolourRange empty;
    // A range with no bands draws no text.
    EXPECT_TRUE(texts(legendCalls(empty)).isEmpty());

    TcolourRange flat;
    flat.TerrainColours(0);   // every bound and the top at 0
    flat.LegTerrain = true;
    // Nothing is checked here. The call itself must cope with a range whose bounds and top all
    // equal 0.
    legendCalls(flat);
    TcolourRange one;
    // The bound and the top are both 100, so the band spans no values but still has to fill the
    // column.
    one.initRange({red}, 100, 100, 0);
    one.topvalue = 100;
    const QImage im = legendImage(one);
    EXPECT_EQ(pixelColour(im, 236, 150), red) << "the one band fills the column";
}

// A bound far beyond the column (a band at -1e300 listed after the others, whose place would be
// billions of pixels below) is held near the column rather than overflowing the pixel sums:
// everything drawn stays within a band of the legend, and the bands in view still show.
TEST_F(ColourRangeTest, AFarBoundStaysInPixelRange)
{
    for (const bool terrain : {false, true}) {
        TcolourRange r;
        // The band at -1e300 comes after the others, so it is not in order.
        fill(r, {{0, red, red, 2}, {50, green, green, 2}, {-1e300, blue, blue, 2}}, 100);
        r.LegTerrain = terrain;
        const auto calls = legendCalls(r);
        ASSERT_FALSE(calls.empty());
        // 2^25 = 33554432 pixels. Every drawn extent must stay below this, far beyond the
        // 400-pixel device but far below where pixel sums overflow.
        constexpr double sane = 1 << 25;
        for (const auto& c : calls) {
            // A path is measured by its bounding box, a call without points by its rectangle, and
            // any other call by the box around its points.
            const QRectF b = c.kind == RecordedCall::Path ? c.path.boundingRect()
                             : c.points.isEmpty()         ? c.rect
                                                          : c.points.boundingRect();
            EXPECT_LT(std::max({std::abs(b.left()), std::abs(b.right()), std::abs(b.top()), std::abs(b.bottom())}), sane)
                << "call " << int(c.kind) << " '" << c.text.toStdString() << "' terrain " << terrain;
        }
        const QStringList t = texts(calls);
        // The tick of the band at 50 still has to be labelled with its value.
        EXPECT_TRUE(std::any_of(t.begin(), t.end(), [](const QString& s) { return s.startsWith(QStringLiteral("50")); }))
            << "the value tick of the band in view: " << t.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(ColourRangeTest, BandSwatchesShadeByMode)
{
    TcolourRange r;
    fill(r, {{0, red, blue, 1}, {10, green, green, 2}, {20, black, clWhite, 2}}, 30);
    r.getItem(2).minIntensity = 50;
    QImage im(30, 40, QImage::Format_ARGB32_Premultiplied);
    im.fill(Qt::transparent);
    {
        QPainter p(&im);
        // The three swatches sit side by side, each 10 pixels wide.
        r.DrawBand(&p, 0, QRect(0, 0, 10, 40), kPpmm);
        r.DrawBand(&p, 1, QRect(10, 0, 10, 40), kPpmm);
        // Index -1 draws the unmatched swatch. Index 3 names no band and draws nothing, so the
        // pixel at (25, 20) keeps the colour of the -1 swatch.
        r.DrawBand(&p, -1, QRect(20, 0, 10, 40), kPpmm);
        r.DrawBand(&p, 3, QRect(20, 0, 10, 40), kPpmm);   // no such band: nothing
    }
    // Allows 8 per channel, since the shading across the 40 pixels is not expected to land on
    // exact values.
    auto near = [](TColor a, TColor b) {
        return std::abs(GetRValue(a) - GetRValue(b)) <= 8 && std::abs(GetGValue(a) - GetGValue(b)) <= 8 &&
               std::abs(GetBValue(a) - GetBValue(b)) <= 8;
    };
    EXPECT_TRUE(near(pixelColour(im, 5, 0), blue)) << "use max: the maximum at the top";
    EXPECT_TRUE(near(pixelColour(im, 5, 39), red));
    // Band 1 shades towards band 2's black at minimum intensity 50, so the top of the swatch is a
    // grey near 127.
    const TColor nextTop = pixelColour(im, 15, 0);   // use next min: the next band's colour at its intensity
    EXPECT_NEAR(GetRValue(nextTop), 127, 8);
    EXPECT_EQ(pixelColour(im, 25, 20), Tos::FadeColour(clWhite, black, 30));
}

}   // namespace

// ---- style bands ----
#include "style_store_fixture.h"

namespace {

// Reuses the row fixture so that the bands can look up the styles the test writes into the set.
class RangeStyleBandTest : public StyleRowsFixture {};

// The manager's current style is the caller's again after a style band, and never the range's
// scratch style once the range is gone.
TEST_F(RangeStyleBandTest, StyleBandsLeaveTheCurrentStyleAlone)
{
    row(QStringLiteral("wood"), QStringLiteral("polygon"), QStringLiteral("fill.colour=red"));
    Tstyledef mine;
    // mine is the caller's style. The style bands must leave it current once they have drawn.
    sm->setStyleDef(&mine);
    {
        TcolourRange r;
        r.setRangeType(QStringLiteral("fill"));
        // The name only matches the row above once ssr gives the range the set to look the style
        // up in.
        r.getItem(0).stylename = QStringLiteral("wood");
        r.ssr = ssr.get();
        QImage im(40, 20, QImage::Format_ARGB32_Premultiplied);
        im.fill(Qt::transparent);
        QPainter p(&im);
        r.DrawBand(&p, 0, QRect(5, 5, 30, 10), 4);
        EXPECT_EQ(sm->styleDef(), &mine);
        EXPECT_FALSE(sm->actualSizePointsInPatch);
        const TColor c = pixelColour(im, 20, 10);   // the style's red fill over the swatch's white box
        EXPECT_GT(GetRValue(c), 200);
        EXPECT_LT(GetGValue(c), 160);
        // Equal green and blue mean the red was laid evenly over the white box.
        EXPECT_EQ(GetGValue(c), GetBValue(c));
        // Sets the range's own style as current. Once the range is destroyed, the manager must
        // fall back to its default style rather than keep a style that is gone.
        sm->setStyleDef(r.sd.get());   // as a caller that kept the scratch style current
    }
    EXPECT_EQ(sm->styleDef(), sm->defStyleDef.get());
    // mine lives on the stack, so the current style is cleared before the test ends.
    sm->setStyleDef(nullptr);
}

}   // namespace

namespace {

// Legend swatches and range patches paint style bands through the same swatch: both hand the
// manager's scale and current style back, and a point band that changes between its ends shows
// its two halves with one arrow on the middle.
TEST_F(RangeStyleBandTest, LegendAndPatchSwatchesAgree)
{
    row(QStringLiteral("wood"), QStringLiteral("polygon"), QStringLiteral("fill.colour=red"));
    row(QStringLiteral("road"), QStringLiteral("line"), QStringLiteral("line.colour=blue"));
    row(QStringLiteral("well"), QStringLiteral("point"), QStringLiteral("symbol.colour=green"));
    struct {
        const char* type;
        const char* style;
        size_t arrows;
    } cases[] = {{"fill", "wood", 0}, {"line", "road", 0}, {"point", "well", 1}};
    Tstyledef mine;
    for (const auto& c : cases) {
        TcolourRange r;
        r.setRangeType(QString::fromLatin1(c.type));
        Tbandrec& b = r.getItem(0);
        b.stylename = QString::fromLatin1(c.style);
        b.minsize = 2;
        b.maxsize = 5;
        r.ssr = ssr.get();
        sm->setStyleDef(&mine);
        // The scale and current value set here must be the same after either way of drawing.
        sm->ppmm = 7;
        sm->currentMp = 3;
        for (const bool legend : {true, false}) {
            RecordingDevice dev(200, 100);
            {
                QPainter p(&dev);
                if (legend)
                    r.DrawBand(&p, 0, QRect(10, 10, 100, 30), 4);
                else
                    sm->RangePatch(&p, QRect(10, 10, 100, 30), ssr.get(), &r, 4);
            }
            const std::string what = std::string(c.type) + (legend ? " legend" : " patch");
            EXPECT_DOUBLE_EQ(sm->ppmm, 7) << what;
            EXPECT_DOUBLE_EQ(sm->currentMp, 3) << what;
            EXPECT_EQ(sm->styleDef(), &mine) << what;
            EXPECT_GT(dev.calls().size(), 1u) << what << ": the frame and the style";
            std::vector<RecordedCall> arrows;
            for (const auto& t : dev.callsOf(RecordedCall::Text))
                if (t.text == QString(QChar(0x2192))) arrows.push_back(t);
            ASSERT_EQ(arrows.size(), c.arrows) << what;
            // The arrow stands near the middle of the swatch: 10 + 100/2 = 60.
            if (c.arrows) EXPECT_NEAR(arrows[0].points.front().x(), 60, 8) << what;
        }
    }
    // Clears the current style so it no longer refers to the local mine.
    sm->setStyleDef(nullptr);
}

}   // namespace
