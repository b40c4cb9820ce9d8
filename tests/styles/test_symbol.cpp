// User symbols: element keys, definition text both ways (in a comma-decimal locale too), and the
// geometry of elements.
#include "comma_locale.h"
#include "i_base.h"
#include "i_style.h"
#include "i_symbol.h"
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// Degrees to radians. Element rotations are set and read in radians, while the cases are written
// in degrees.
constexpr double kDeg = std::numbers::pi / 180;

// An element read from "key=value" items, as a definition would give them.
void read(Telement& e, const QStringList& items)
{
    // Each item is split at its first '='. A value that itself contains '=' keeps the rest of the
    // item. With no '=', indexOf gives -1, so both key and value are the whole item.
    for (const QString& item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        e.setProperty(item.left(eq), item.mid(eq + 1));
    }
}

// Definitions separate their lines with CR LF. Splitting lets tests look for whole
// "element.N.key=value" lines.
QStringList defLines(const Telement& e) { return e.definition().split(QStringLiteral("\r\n")); }

class SymbolTest : public ::testing::Test {
protected:
    // ensureStyleMan runs before every test in this fixture.
    void SetUp() override { ensureStyleMan(); }
};

TEST_F(SymbolTest, RotationSnapsWithinADegreeOfARightAngleAndWrapsIntoOneTurn)
{
    struct Case {
        double degrees, expected;
    } cases[] = {
        {89.5, 90},   {359.5, 359.5}, {0.5, 0},  {180.9, 180}, {268.5, 268.5}, {271, 271},
        {450, 90},    {-90, 270},     {45, 45},  {720.2, 0},   {-0.5, 359.5},
    };
    for (const Case& c : cases) {
        Telement e;
        e.setRotation(c.degrees * kDeg);
        EXPECT_NEAR(e.rotation() / kDeg, c.expected, 1e-9) << c.degrees;
        // Whatever goes in, the stored rotation lies in [0, 2π).
        EXPECT_GE(e.rotation(), 0);
        EXPECT_LT(e.rotation(), 2 * std::numbers::pi);
    }
    Telement exact;
    exact.setRotation(89.5 * kDeg);
    // Exact equality: a snapped angle is stored as the right angle itself, so later comparisons
    // need no tolerance.
    EXPECT_DOUBLE_EQ(exact.rotation(), 90 * kDeg);   // the right angle itself, not a near value

    Telement nan;
    // NaN does not survive into the element; it reads back as 0.
    nan.setRotation(std::nan(""));
    EXPECT_EQ(nan.rotation(), 0);
}

TEST_F(SymbolTest, ReadingKeysFollowsTheKindOfTheElement)
{
    Telement circle;
    // A circle's radius sets its width to the diameter: 95 gives 190.
    read(circle, {"type=circle", "radius=95"});
    EXPECT_EQ(circle.width, 190);
    EXPECT_EQ(circle.height, 200);   // left as clear made it

    // The text box grows to its font height, whichever key comes last.
    for (const QStringList& items : {QStringList{"type=text", "font height=190", "height=100"},
                                     QStringList{"type=text", "height=100", "font height=190"},
                                     QStringList{"type=text", "font height=-190", "height=100"}}) {
        Telement text;
        read(text, items);
        EXPECT_EQ(text.height, 190) << items.join(u' ').toStdString();
        EXPECT_TRUE(text.changed);
    }

    Telement symbol;
    // multiply scales the symbol's box: 0.5 times the base 200 gives width and height 100.
    read(symbol, {"type=symbol", "multiply=0.5", "symbol=cross"});
    EXPECT_EQ(symbol.size, 0.5);
    EXPECT_EQ(symbol.width, 100);
    EXPECT_EQ(symbol.height, 100);
    EXPECT_EQ(symbol.symbolName, QStringLiteral("cross"));

    // A symbol element without multiply draws at its own size, not at a line width's scale.
    Telement plain;
    read(plain, {"type=symbol", "symbol=rock"});
    EXPECT_EQ(plain.size, 1);
    EXPECT_EQ(plain.width, 200);

    // Keys another kind reads are ignored; so are unknown kinds, which keep the kind.
    Telement polygon;
    // On a polygon, radius, font height and cx are ignored. The later "type=hexagon" is not a
    // known kind, so obType stays 1.
    read(polygon, {"type=polygon", "radius=10", "font height=50", "cx=30", "type=hexagon"});
    EXPECT_EQ(polygon.obType, 1);
    EXPECT_EQ(polygon.width, 200);
    EXPECT_EQ(polygon.fontsize, 100);
    EXPECT_EQ(polygon.cx, 0);

    Telement text;
    // The outer quotes of a text value are removed and inner quotes kept. bold reads "no" as
    // false, and italic reads any other word as true. An outline width of 2.6 rounds to 3.
    read(text, {"type=text", "text=\"say \"hi\"\"", "bold=no", "italic=anything", "outline width=2.6"});
    EXPECT_EQ(text.text, QStringLiteral("say \"hi\""));
    EXPECT_FALSE(text.bold);
    EXPECT_TRUE(text.italic);
    EXPECT_EQ(text.outlinewidth, 3);

    Telement line;
    // Points are separated by commas and x from y by a blank. "bad" and the lone "7" do not form a
    // point and are dropped, leaving two. rotation is written in degrees and held in radians.
    read(line, {"type=line", "xy=1.5 2, 3 -4.25,bad,7", "rotation=90", "repeats=3"});
    ASSERT_EQ(line.xy.size(), 2u);
    EXPECT_EQ(line.xy[1].x, 3);
    EXPECT_EQ(line.xy[1].y, -4.25);
    EXPECT_NEAR(line.rotation(), 90 * kDeg, 1e-12);
    EXPECT_EQ(line.repeats, 3);
}

TEST_F(SymbolTest, ColoursKeepTheirTintAndFixedColoursCanBeLetGo)
{
    Telement e;
    // A colour word with ":50" keeps 50 as the tint. The drawn line colour is white faded toward
    // red by that tint. With "fixed fill colour=no" the fill colour stays -1, while the fill code
    // 255 and the default tint of 100 are still kept.
    read(e, {"type=polygon", "line colour=red:50", "fill colour=255", "fixed fill colour=no"});
    EXPECT_EQ(e.linec, 0x0000FF);
    EXPECT_EQ(e.linet, 50);
    EXPECT_EQ(e.linecolour, Tos::FadeColour(clWhite, 0x0000FF, 50));
    EXPECT_EQ(e.fillc, 255);
    EXPECT_EQ(e.fillcolour, -1);   // the style's colour is taken
    EXPECT_EQ(e.fillt, 100);

    Telement kept;
    read(kept, {"type=polygon", "fill colour=blue", "fixed fill colour=yes"});
    // A fixed fill colour is kept. In this integer form blue is 0xFF0000, red 0x0000FF and green
    // 0x00FF00.
    EXPECT_EQ(kept.fillcolour, 0xFF0000);

    Telement text;
    // On a text element "colour" sets the font colour and tint; on a symbol element "none" leaves
    // both code and colour at -1.
    read(text, {"type=text", "colour=green:20"});
    EXPECT_EQ(text.fontc, 0x00FF00);
    EXPECT_EQ(text.fontt, 20);
    Telement symbol;
    read(symbol, {"type=symbol", "colour=none"});
    EXPECT_EQ(symbol.symbolc, -1);
    EXPECT_EQ(symbol.symbolcolour, -1);
}

// present lists whole lines that must appear; absent lists keys whose "element.0.key=" must not
// appear. The values in the items are ones the writer treats as defaults unless they are listed as
// present. Lines are written with two decimals, and colours as number:tint, e.g. red:40 as 255:40.
TEST_F(SymbolTest, WritingLeavesDefaultsOut)
{
    struct Case {
        QStringList items;
        QStringList present, absent;
    } cases[] = {
        {{"type=circle"}, {"element.0.type=circle"}, {"line width", "radius", "width", "cx", "rotation", "repeats"}},
        {{"type=circle", "radius=95"}, {"element.0.radius=95", "element.0.width=190"}, {"line width", "height"}},
        {{"type=symbol", "multiply=0.5"}, {"element.0.multiply=0.5"}, {"width", "cx"}},
        {{"type=symbol"}, {"element.0.type=symbol"}, {"multiply"}},
        {{"type=line", "line width=10", "xy=0 0,86.6 -50"}, {"element.0.xy=0.00 0.00,86.60 -50.00"}, {"line width"}},
        {{"type=text", "font=Arial", "font height=100", "outline width=5"}, {}, {"font", "height", "outline"}},
        {{"type=image", "halftones=no", "bitmap file=a.png"}, {"element.0.bitmap file=a.png", "element.0.halftones=no"}, {}},
        {{"type=image"}, {"element.0.type=image"}, {"halftones", "bitmap file", "transparent colour"}},
        {{"type=rectangle", "transparent=yes", "rotation=30", "repeats=2"},
         {"element.0.transparent=yes", "element.0.rotation=30", "element.0.repeats=2"}, {"halftones"}},
        {{"type=polygon", "fill colour=red:40"}, {"element.0.fill colour=255:40"}, {"line colour"}},
    };
    for (const Case& c : cases) {
        Telement e;
        read(e, c.items);
        const QString text = e.definition();
        const QStringList lines = defLines(e);
        for (const QString& p : c.present)
            EXPECT_TRUE(lines.contains(p)) << text.toStdString() << " lacks " << p.toStdString();
        // Absent keys are matched as substrings. "outline" therefore also catches an "outline
        // width=" line, while "font" does not catch "font height=".
        for (const QString& a : c.absent)
            EXPECT_FALSE(text.contains(QStringLiteral("element.0.") + a + QLatin1Char('=')))
                << text.toStdString() << " has " << a.toStdString();
    }
}

// One symbol with an element of every kind, each with values away from the defaults.
QString everyKind()
{
    // Eight elements, one of each kind. The text value starts with a blank and the description
    // holds a '|', so both quoting and line joining are exercised.
    return QStringLiteral(
        "name=all kinds\r\ncx=1.25\r\ncy=-2.50\r\ncolour=255:60\r\nbold=yes\r\ndescription=first|second\r\ncount=8\r\n"
        "element.0.type=line\r\nelement.0.line width=2.5\r\nelement.0.line colour=65280:30\r\n"
        "element.0.xy=-86.60 -50.00,0.25 99.75\r\nelement.0.rotation=12.5\r\n"
        "element.1.type=polygon\r\nelement.1.fill colour=16711680:100\r\nelement.1.xy=0.00 100.00,86.60 -50.00,-86.60 -50.00\r\n"
        "element.2.type=text\r\nelement.2.font=DejaVu Sans\r\nelement.2.text=\" ?\"\r\nelement.2.font height=190.5\r\n"
        "element.2.colour=0:100\r\nelement.2.cx=0.5\r\nelement.2.cy=-95\r\nelement.2.width=184.53\r\nelement.2.height=191\r\n"
        "element.2.italic=yes\r\nelement.2.outline width=3\r\n"
        "element.3.type=circle\r\nelement.3.transparent=yes\r\nelement.3.cx=10.5\r\nelement.3.radius=47.5\r\n"
        "element.4.type=rectangle\r\nelement.4.line width=0.5\r\nelement.4.cx=-3.5\r\nelement.4.width=40.25\r\nelement.4.height=20.5\r\n"
        "element.5.type=ellipse\r\nelement.5.width=150.5\r\nelement.5.height=60\r\nelement.5.repeats=4\r\n"
        "element.6.type=symbol\r\nelement.6.symbol=cross\r\nelement.6.colour=255:100\r\nelement.6.cx=-20.5\r\n"
        "element.6.multiply=0.25\r\n"
        "element.7.type=image\r\nelement.7.transparent colour=16777215:100\r\nelement.7.width=64.5\r\nelement.7.height=32\r\n"
        "element.7.halftones=no\r\nelement.7.bitmap file=pictures/a b.png");
}

TEST_F(SymbolTest, DefinitionsRoundTripEveryKindInACommaLocale)
{
    // The comma locale stays in force until the end of the test, so both reading and writing run
    // under it.
    CommaLocale comma;
    Tsymbol a;
    a.setDefinition(everyKind());
    ASSERT_EQ(a.count(), 8);
    EXPECT_EQ(a.name(), QStringLiteral("all kinds"));
    EXPECT_EQ(a.anchorx, 1.25);
    EXPECT_EQ(a.anchory, -2.5);
    // A '|' in the description text becomes a CR LF line break in the field.
    EXPECT_EQ(a.description, QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(a.elements[0]->size, 2.5);
    EXPECT_EQ(a.elements[0]->xy[0].x, -86.6);
    EXPECT_EQ(a.elements[2]->fontsize, 190.5);
    EXPECT_EQ(a.elements[2]->text, QStringLiteral(" ?"));
    // A circle radius of 47.5 gives a width of 95.
    EXPECT_EQ(a.elements[3]->width, 95);
    EXPECT_EQ(a.elements[4]->width, 40.25);
    EXPECT_EQ(a.elements[6]->size, 0.25);
    EXPECT_EQ(a.elements[7]->bitmapfile, QStringLiteral("pictures/a b.png"));
    EXPECT_FALSE(a.elements[7]->HalfTones);

    const QString written = a.definition();
    // Even under a comma locale the written numbers keep the point; no "2,5" may appear for the
    // 2.5 line width.
    EXPECT_FALSE(written.contains(QStringLiteral("2,5"))) << written.toStdString();
    Tsymbol b;
    b.setDefinition(written);
    // Writing what was read must give the same text again. The field comparisons below then catch
    // values that would write identically but differ in memory.
    EXPECT_EQ(b.definition().toStdString(), written.toStdString());
    ASSERT_EQ(b.count(), a.count());
    for (int i = 0; i < a.count(); ++i) {
        const Telement& x = *a.elements[size_t(i)];
        const Telement& y = *b.elements[size_t(i)];
        EXPECT_EQ(x.obType, y.obType) << i;
        EXPECT_EQ(x.size, y.size) << i;
        EXPECT_EQ(x.width, y.width) << i;
        EXPECT_EQ(x.height, y.height) << i;
        EXPECT_EQ(x.cx, y.cx) << i;
        EXPECT_EQ(x.cy, y.cy) << i;
        EXPECT_NEAR(x.rotation(), y.rotation(), 1e-12) << i;
        EXPECT_EQ(x.linecolour, y.linecolour) << i;
        EXPECT_EQ(x.fillcolour, y.fillcolour) << i;
        EXPECT_EQ(x.fontcolour, y.fontcolour) << i;
        EXPECT_EQ(x.symbolcolour, y.symbolcolour) << i;
        EXPECT_EQ(x.transparentColour, y.transparentColour) << i;
        EXPECT_EQ(x.xy.size(), y.xy.size()) << i;
    }
}

TEST_F(SymbolTest, SymbolDefinitionTakesElementLinesOfExistingElementsOnly)
{
    Tsymbol s;
    // Element lines before the count still land: the symbol's own keys are read first.
    s.setDefinition(QStringLiteral("element.1.type=circle\nname=two\ncount=2\nelement.0.type=line\n"
                                   "element.5.type=text\nelement.x.type=text\nelement.1.radius=10\nunknown=1"));
    ASSERT_EQ(s.count(), 2);
    EXPECT_EQ(s.elements[0]->obType, 0);
    EXPECT_EQ(s.elements[1]->obType, 4);
    EXPECT_EQ(s.elements[1]->width, 20);
    // Each element points back to its symbol and knows its own position.
    EXPECT_EQ(s.elements[1]->parent, &s);
    EXPECT_EQ(s.elements[1]->index, 1);

    // A damaged count gives no elements rather than exhausting memory.
    Tsymbol damaged;
    // A count of two thousand million and a negative count both leave the symbol with no elements.
    damaged.setDefinition(QStringLiteral("count=2000000000\nelement.0.type=line"));
    EXPECT_EQ(damaged.count(), 0);
    damaged.setDefinition(QStringLiteral("count=-3"));
    EXPECT_EQ(damaged.count(), 0);
}

TEST_F(SymbolTest, ReadingIntoAUsedSymbolKeepsNothingOfTheLastOne)
{
    Tsymbol s;
    // The tint of "red:40" is kept in colourt. count=1 with no element lines is also accepted.
    s.setDefinition(QStringLiteral("name=a\ncx=5\ncy=6\ncolour=red:40\nbold=yes\ndescription=x\ncount=1"));
    EXPECT_EQ(s.colourt, 40);
    // A second definition clears everything from the first. Only name and count are written back,
    // and the colour returns to -1.
    s.setDefinition(QStringLiteral("name=b\ncount=0"));
    EXPECT_EQ(s.definition(), QStringLiteral("name=b\r\ncount=0"));
    EXPECT_EQ(s.colour, -1);
}

TEST_F(SymbolTest, ElementDefinitionSetterTakesItsOwnIndexOnly)
{
    Telement e;
    e.index = 1;
    // With index 1 only element.1 lines are read. element.10 is not mistaken for element.1, so the
    // circle keeps radius 30 and a width of 60.
    e.setDefinition(QStringLiteral("element.0.type=line\nelement.1.type=circle\nelement.10.radius=5\nelement.1.radius=30"));
    EXPECT_EQ(e.obType, 4);
    EXPECT_EQ(e.width, 60);
}

TEST_F(SymbolTest, BoundingBoxesFollowTheKind)
{
    struct Case {
        QStringList items;
        double x1, y1, x2, y2;
    } cases[] = {
        {{"type=line", "xy=-10 5,30 -20,0 40"}, -10, -20, 30, 40},
        {{"type=text", "cx=10", "cy=-95", "width=100", "height=190"}, -40, -95, 60, 95},   // cy is the bottom
        {{"type=circle", "cx=5", "cy=5", "radius=20"}, -15, -15, 25, 25},
        {{"type=rectangle", "cx=0", "cy=10", "width=40", "height=20"}, -20, 0, 20, 20},
        {{"type=symbol", "cx=50", "multiply=0.25"}, 25, -25, 75, 25},
    };
    for (const Case& c : cases) {
        Telement e;
        read(e, c.items);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        e.getboundingbox(x1, y1, x2, y2);
        EXPECT_EQ(x1, c.x1) << c.items.join(u',').toStdString();
        EXPECT_EQ(y1, c.y1) << c.items.join(u',').toStdString();
        EXPECT_EQ(x2, c.x2) << c.items.join(u',').toStdString();
        EXPECT_EQ(y2, c.y2) << c.items.join(u',').toStdString();
    }
    Telement line;
    read(line, {"type=line", "xy=-10 5,30 -20,0 40"});
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    line.getboundingbox(x1, y1, x2, y2);
    // Reading a line's box also sets cx to the lowest x and width and height to its extents.
    EXPECT_EQ(line.cx, -10);
    EXPECT_EQ(line.width, 40);
    EXPECT_EQ(line.height, 60);

    // The corners a text keeps agree with the box it reports.
    Telement text;
    read(text, {"type=text", "cx=10", "cy=-95", "width=100", "height=190"});
    ASSERT_EQ(text.xy.size(), 2u);
    EXPECT_EQ(text.xy[0].y, -95);
    EXPECT_EQ(text.xy[1].y, 95);
}

TEST_F(SymbolTest, SettingTheBoxResizesEachKind)
{
    Telement text;
    read(text, {"type=text"});
    text.changed = false;
    // Setting the box resizes a text. The width is 100 and the exact box height 80.4 becomes the
    // font size. The stored height is rounded to 80, cx is the centre 0 and cy the bottom -20, so
    // reading back gives the top as -20+80=60.
    text.setboundingbox(-50, -20, 50, 60.4);
    EXPECT_EQ(text.width, 100);
    EXPECT_NEAR(text.fontsize, 80.4, 1e-9);
    EXPECT_EQ(text.height, 80);
    EXPECT_EQ(text.cx, 0);
    EXPECT_EQ(text.cy, -20);
    EXPECT_TRUE(text.changed);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    text.getboundingbox(x1, y1, x2, y2);
    EXPECT_EQ(y1, -20);   // the box set is the box read back
    EXPECT_EQ(y2, 60);

    Telement circle;
    read(circle, {"type=circle"});
    // A circle takes the larger extent as its diameter: 30 across and 50 down give width 50,
    // centred at (15, -25).
    circle.setboundingbox(0, 0, 30, -50);
    EXPECT_EQ(circle.width, 50);
    EXPECT_EQ(circle.cx, 15);
    EXPECT_EQ(circle.cy, -25);

    Telement symbol;
    read(symbol, {"type=symbol"});
    // A symbol box of 40 by 60 becomes a 60 square, so multiply is 60/200 = 0.3.
    symbol.setboundingbox(-20, -30, 20, 30);
    EXPECT_EQ(symbol.width, 60);
    EXPECT_EQ(symbol.height, 60);
    EXPECT_NEAR(symbol.size, 0.3, 1e-12);

    // Vertices move away from the fixed point by the ratio of the extents.
    Telement line;
    read(line, {"type=line", "xy=0 0,10 20"});
    // Vertices scale about the fixed corner by new over old extent. Here x is scaled by 30/10 and
    // y by 10/20, so (10,20) becomes (30,10).
    line.setboundingbox(0, 0, 30, 10);
    ASSERT_EQ(line.xy.size(), 2u);
    EXPECT_EQ(line.xy[1].x, 30);
    EXPECT_EQ(line.xy[1].y, 10);
    EXPECT_EQ(line.width, 30);
    EXPECT_EQ(line.height, 10);
    // A flat line keeps its flat direction.
    Telement flat;
    read(flat, {"type=line", "xy=0 5,10 5"});
    // A line with no height cannot be scaled vertically, so its y of 5 stays while x doubles to
    // 20.
    flat.setboundingbox(0, 0, 20, 40, 0, 0);
    EXPECT_EQ(flat.xy[1].x, 20);
    EXPECT_EQ(flat.xy[1].y, 5);
}

TEST_F(SymbolTest, RotateTurnsVerticesAboutTheBoxCentreAndOtherKindsByTheirAngle)
{
    Telement line;
    read(line, {"type=line", "xy=10 10,30 10,30 50"});   // box centre (20, 30), read fresh
    // About the centre (20,30), a vertex offset (dx,dy) becomes (dy,-dx). (10,10) is offset
    // (-10,-20) and lands at (0,40); (30,50) lands at (40,20). Width and height swap to 40 and 20.
    line.rotate(90 * kDeg);                            // clockwise: up becomes right
    ASSERT_EQ(line.xy.size(), 3u);
    EXPECT_NEAR(line.xy[0].x, 0, 1e-9);
    EXPECT_NEAR(line.xy[0].y, 40, 1e-9);
    EXPECT_NEAR(line.xy[2].x, 40, 1e-9);
    EXPECT_NEAR(line.xy[2].y, 20, 1e-9);
    EXPECT_NEAR(line.width, 40, 1e-9);
    EXPECT_NEAR(line.height, 20, 1e-9);

    Telement circle;
    read(circle, {"type=circle"});
    // Rotating a circle changes nothing it stores; its rotation stays 0.
    circle.rotate(1);
    EXPECT_EQ(circle.rotation(), 0);

    Telement rect;
    read(rect, {"type=rectangle", "rotation=60"});
    // 60 plus 29.5 degrees is 89.5, which snaps to exactly 90.
    rect.rotate(29.5 * kDeg);   // 89.5 degrees snaps
    EXPECT_DOUBLE_EQ(rect.rotation(), 90 * kDeg);
}

TEST_F(SymbolTest, ElementListOperations)
{
    Tsymbol s;
    // add returns the index of the new element. containsBitmaps is true only once an image element
    // has a bitmap file.
    EXPECT_EQ(s.add(), 0);
    EXPECT_EQ(s.add(), 1);
    s.elements[0]->setProperty(QStringLiteral("type"), QStringLiteral("symbol"));
    s.elements[0]->setProperty(QStringLiteral("symbol"), QStringLiteral("cross"));
    s.elements[1]->setProperty(QStringLiteral("type"), QStringLiteral("image"));
    EXPECT_TRUE(s.containsSymbols());
    EXPECT_FALSE(s.containsBitmaps());
    s.elements[1]->setProperty(QStringLiteral("bitmap file"), QStringLiteral("a.png"));
    EXPECT_TRUE(s.containsBitmaps());

    EXPECT_EQ(s.duplicate(*s.elements[0]), 2);
    s.elements[2]->setProperty(QStringLiteral("symbol"), QStringLiteral("rock"));
    // Symbol references are joined with '\r' in element order: cross from element 0 and rock from
    // the duplicate at 2.
    EXPECT_EQ(s.symbolRefs(), QStringLiteral("cross\rrock"));

    Telement* image = s.elements[1].get();
    // Swap also rewrites the index fields, so the moved image reports index 0. An index outside
    // the list leaves everything as it was.
    s.Swap(0, 1);
    EXPECT_EQ(s.indexof(image), 0);
    EXPECT_EQ(image->index, 0);
    s.Swap(0, 7);   // outside: nothing
    // Deleting renumbers the elements that remain. Deleting an index past the end changes nothing.
    s.deleteElement(0);
    EXPECT_EQ(s.count(), 2);
    EXPECT_EQ(s.indexof(image), -1);
    EXPECT_EQ(s.elements[1]->index, 1);
    s.deleteElement(5);
    EXPECT_EQ(s.count(), 2);

    s.setDefinition(QStringLiteral("name=src\ncolour=blue:30\ncx=4\ncount=1\nelement.0.type=circle"));
    s.uid = 15;
    s.fontname = QStringLiteral("DejaVu Sans");
    s.ch = QStringLiteral("x");
    Tsymbol copy;
    copy.add();
    // assign replaces the copy's own element. It takes the name, font, character and anchor, and
    // gives the copy new elements whose parent is the copy, so both symbols write the same
    // definition.
    copy.assign(s);
    EXPECT_EQ(copy.name(), QStringLiteral("src"));
    EXPECT_EQ(copy.fontname, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(copy.ch, QStringLiteral("x"));
    EXPECT_EQ(copy.anchorx, 4);
    ASSERT_EQ(copy.count(), 1);
    EXPECT_EQ(copy.elements[0]->parent, &copy);
    EXPECT_NE(copy.elements[0].get(), s.elements[0].get());
    EXPECT_EQ(copy.definition(), s.definition());
}

}   // namespace
