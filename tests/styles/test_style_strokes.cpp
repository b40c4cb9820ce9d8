// Point symbols and simple strokes: loading line and symbol records into pixels, the dash, zig-zag
// and symbol walks, back lines by road status, two-pass dotted strokes, and symbols drawn without
// a drawing hook.
#include "i_style.h"
#include "style_test_util.h"
#include "i_style_draw.h"
#include "i_style_records.h"
#include "i_symbol.h"
#include "recording_painter.h"
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>
#include <vector>

namespace {

class StrokeDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sm = freshStyleMan();
        // At 4 pixels per millimetre, every millimetre length in the records below turns into four
        // times as many pixels.
        sm->ppmm = 4;
    }
    void TearDown() override { freeStyleMan(); }

    // Draws the stroke along the points and gives back the calls it made.
    std::vector<RecordedCall> record(TSimplelineDraw& s, const Tpoints& xy)
    {
        // The painter ends with the inner scope before the recorded calls are read.
        RecordingDevice dev;
        {
            QPainter p(&dev);
            s.Draw(&p, xy);
        }
        return dev.calls();
    }
    // Keeps the calls of one kind, in the order they were drawn.
    static std::vector<RecordedCall> only(const std::vector<RecordedCall>& calls, RecordedCall::Kind k)
    {
        std::vector<RecordedCall> out;
        for (const auto& c : calls)
            if (c.kind == k)
                out.push_back(c);
        return out;
    }
    // The points are rounded to whole pixels for comparing with integer polygons.
    static QPolygon pts(const RecordedCall& c) { return c.points.toPolygon(); }

    TstyleMan* sm = nullptr;
};

// ---- loading ----

TEST_F(StrokeDrawTest, LoadTurnsMillimetresIntoPixelsAndBuildsThePattern)
{
    struct Row {
        int linetype;
        // Type 25 takes half the spacing for each step (12 / 2 = 6), and its offset is 1. Type 26
        // takes the dash twice (8, 8), and its offset is the gap, 4 pixels.
        std::vector<double> step;   // pixels at 4 per millimetre: dash 8, gap 4, dot 2, spacing 12
        double offset;
    } rows[] = {
        {20, {}, 0},
        {21, {8, 4}, 0},
        {22, {2, 4}, 0},
        {23, {8, 4, 2, 4}, 0},
        {24, {8, 4, 2, 4, 2, 4}, 0},
        {25, {6, 6}, 1},
        {26, {8, 8}, 4},
        {27, {}, 0},
        {34, {}, 0},
    };
    for (const auto& r : rows) {
        TLineData ld;
        ld.linetype = r.linetype;
        ld.dash = 2;
        ld.gap = 1;
        ld.dot = 0.5;
        ld.spacing = 3;
        TSimplelineDraw s;
        s.load(&ld);
        EXPECT_EQ(s.linetype, r.linetype);
        EXPECT_EQ(s.step, r.step) << r.linetype;
        EXPECT_EQ(s.steps, int(r.step.size())) << r.linetype;
        double sum = 0;
        for (double d : r.step)
            sum += d;
        // The pattern repeats after the sum of its steps, for example 8 + 4 + 2 + 4 = 18 for type
        // 23.
        EXPECT_DOUBLE_EQ(s.patternRepeat, sum) << r.linetype;
        EXPECT_DOUBLE_EQ(s.offset, r.offset) << r.linetype;
    }
}

TEST_F(StrokeDrawTest, LoadCorrectsTooShortLengthsInTheRecordItself)
{
    struct Row {
        const char* why;
        double gap, dot, dash, spacing;
        double gapAfter, dotAfter, dashAfter, spacingAfter;
    } rows[] = {
        {"a 0.1 mm dash becomes 3 mm", 1, 0.5, 0.1, 3, 1, 0.5, 3.0, 3},
        {"everything below its limit", 0.05, 0.05, 0.29, 0.2, 2.0, 0.1, 3.0, 2.0},
        {"values at the limits stay", 0.1, 0.1, 0.3, 0.3, 0.1, 0.1, 0.3, 0.3},
    };
    for (const auto& r : rows) {
        TLineData ld;
        ld.linetype = 21;
        ld.gap = r.gap;
        ld.dot = r.dot;
        ld.dash = r.dash;
        ld.spacing = r.spacing;
        TSimplelineDraw s;
        // load writes its corrections back into ld, so the record itself is changed as well as the
        // drawing object.
        s.load(&ld);
        EXPECT_DOUBLE_EQ(ld.gap, r.gapAfter) << r.why;
        EXPECT_DOUBLE_EQ(ld.dot, r.dotAfter) << r.why;
        EXPECT_DOUBLE_EQ(ld.dash, r.dashAfter) << r.why;
        EXPECT_DOUBLE_EQ(ld.spacing, r.spacingAfter) << r.why;
        // The dash in pixels is never under 3. A 0.3 mm dash would give 1.2 pixels, which is
        // raised to 3.
        EXPECT_DOUBLE_EQ(s.dash, std::max(ld.dash * 4, 3.0)) << r.why;
    }
}

TEST_F(StrokeDrawTest, LoadTakesColoursWidthsAndBackLine)
{
    struct Row {
        const char* why;
        int linetype;
        double width, extra;
        TColor dotcolour;
        int expectWidth, expectBack;
        TColor expectDot;
    } rows[] = {
        {"thin line rounds up to a pixel; dot colour -1 is the colour", 21, 0.1, 0, -1, 1, 1, 0x804020},
        {"a dot colour of its own", 23, 1, 0, clRed, 4, 4, clRed},
        {"dots always take the stroke colour", 22, 1, 0, clRed, 4, 4, 0x804020},
        {"back width is width plus extra", 21, 1, 1, -1, 4, 8, 0x804020},
        {"a small extra is raised to 2 pixels beyond the width", 21, 1, 0.1, -1, 4, 6, 0x804020},
        {"a symbol line's back width is the extra alone", 25, 1, 2, -1, 4, 8, 0x804020},
    };
    for (const auto& r : rows) {
        TLineData ld;
        ld.linetype = r.linetype;
        ld.width = r.width;
        ld.colour = 0x804020;
        ld.dotcolour = r.dotcolour;
        ld.withBackLine = true;
        ld.backcolour = clYellow;
        ld.backtint = 50;
        ld.backextrawidth = r.extra;
        TSimplelineDraw s;
        s.load(&ld);
        EXPECT_EQ(s.width, r.expectWidth) << r.why;
        EXPECT_EQ(s.backwidth, r.expectBack) << r.why;
        EXPECT_EQ(s.dotcolour, r.expectDot) << r.why;
        // A tint of 50 moves each channel half way towards white, so yellow's blue channel becomes
        // 128.
        EXPECT_EQ(s.backcolour, RGB(255, 255, 128)) << r.why;   // yellow at half tint
    }
    TLineData tinted;
    tinted.colour = clBlue;
    tinted.tint = 40;
    TSimplelineDraw s;
    s.load(&tinted);
    // At 40 percent, blue's red and green channels become 255 - 0.4 * 255 = 153.
    EXPECT_EQ(s.colour, RGB(153, 153, 255));
    // withBackLine is not set in this record, so the back colour is -1 and no back line is drawn.
    EXPECT_EQ(s.backcolour, -1);
}

TEST_F(StrokeDrawTest, NoRecordAndTooFewPointsDrawNothing)
{
    TSimplelineDraw s;
    s.load(nullptr);
    // With no record, the line type is 19 and nothing is drawn.
    EXPECT_EQ(s.linetype, 19);
    EXPECT_TRUE(record(s, {{0, 0}, {50, 0}}).empty());
    TLineData ld;
    s.load(&ld);
    EXPECT_TRUE(record(s, {{5, 5}}).empty());
    EXPECT_TRUE(record(s, {}).empty());
    // A default record draws the points as a single polyline.
    EXPECT_EQ(only(record(s, {{0, 0}, {50, 0}}), RecordedCall::Polyline).size(), 1u);

    // A stroke of no colour ("none") leaves the picture as it was, its dash ends too.
    ld.linetype = 21;
    ld.colour = -1;
    s.load(&ld);
    QImage img = whiteCanvas(60, 10);
    const QImage before = img;
    {
        QPainter p(&img);
        s.Draw(&p, {{0, 5}, {50, 5}});
    }
    // Colour -1 leaves every pixel of the canvas unchanged.
    EXPECT_EQ(img, before);
}

// ---- walks ----

TEST_F(StrokeDrawTest, DashWalkCarriesItsDistanceFromSegmentToSegment)
{
    TLineData ld;
    ld.linetype = 21;
    ld.dash = 2;   // 8 pixels
    ld.gap = 1;    // 4 pixels
    struct Row {
        const char* why;
        Tpoints line;
        std::vector<QPolygon> dashes;
        std::vector<QPoint> endPixels;
    } rows[] = {
        {"three dashes along 3 x (dash + gap), the first at the first point",
         {{10, 20}, {46, 20}},
         {QPolygon(QList<QPoint>{{10, 20}, {18, 20}}), QPolygon(QList<QPoint>{{22, 20}, {30, 20}}), QPolygon(QList<QPoint>{{34, 20}, {42, 20}})},
         {{18, 20}, {30, 20}, {42, 20}}},
        {"a dash turns the corner",
         {{0, 0}, {6, 0}, {6, 20}},
         {QPolygon(QList<QPoint>{{0, 0}, {6, 0}, {6, 2}}), QPolygon(QList<QPoint>{{6, 6}, {6, 14}}), QPolygon(QList<QPoint>{{6, 18}, {6, 20}})},
         {{6, 2}, {6, 14}}},
    };
    for (const auto& r : rows) {
        TSimplelineDraw s;
        s.load(&ld);
        const auto calls = record(s, r.line);
        const auto lines = only(calls, RecordedCall::Polyline);
        ASSERT_EQ(lines.size(), r.dashes.size()) << r.why;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(pts(lines[i]), r.dashes[i]) << r.why << " dash " << i;
        // The last pixel of each dash is set in the stroke colour as well.
        const auto pixels = only(calls, RecordedCall::Rects);
        ASSERT_EQ(pixels.size(), r.endPixels.size()) << r.why;
        for (size_t i = 0; i < pixels.size(); ++i) {
            EXPECT_EQ(pixels[i].rect, QRectF(r.endPixels[i], QSizeF(1, 1))) << r.why;
            // The default stroke colour draws as black.
            EXPECT_EQ(pixels[i].brush.color(), QColor(Qt::black)) << r.why;
        }
    }
}

TEST_F(StrokeDrawTest, SymbolsAreCentredOnTheLineEverySpacing)
{
    TLineData ld;
    ld.linetype = 25;
    // At 4 pixels per millimetre this gives a spacing of 10 pixels, walked in half-spacing steps
    // of 5.
    ld.spacing = 2.5;   // 10 pixels
    TSimplelineDraw s;
    s.load(&ld);
    // This makes every other symbol the second symbol, and the side of the line it sits on swaps
    // with it.
    s.hasSecondSymbol = true;
    struct Placed {
        int x, y;
        bool second;
        double dx, dy, offset;
    };
    std::vector<Placed> placed;
    s.onSymbol = [&](TSimplelineDraw* sender) {
        placed.push_back({sender->symbolx, sender->symboly, sender->isSecondSymbol, sender->symboldx,
                          sender->symboldy, sender->offset});
    };
    const auto calls = record(s, {{0, 7}, {35, 7}});
    // At 2.5, 12.5, 22.5 and 32.5 pixels, rounded half to even; the offset changes side each time.
    const std::vector<int> xs{2, 12, 22, 32};
    ASSERT_EQ(placed.size(), xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        EXPECT_EQ(placed[i].x, xs[i]);
        EXPECT_EQ(placed[i].y, 7);
        EXPECT_EQ(placed[i].second, i % 2 == 1);
        // The callback also receives the line's unit direction, which here points along +x.
        EXPECT_DOUBLE_EQ(placed[i].dx, 1);
        EXPECT_DOUBLE_EQ(placed[i].dy, 0);
        EXPECT_DOUBLE_EQ(placed[i].offset, i % 2 == 0 ? 1 : -1);
    }
    // A symbol line draws only its symbols, not the line itself.
    EXPECT_TRUE(only(calls, RecordedCall::Polyline).empty());

    // Without a callback each symbol is a small circle of a quarter of the half spacing.
    s.onSymbol = nullptr;
    const auto circles = only(record(s, {{0, 7}, {35, 7}}), RecordedCall::Ellipse);
    ASSERT_EQ(circles.size(), 4u);
    // The second circle is centred at (12, 7) and fills a 2-pixel box.
    EXPECT_EQ(circles[1].rect, QRectF(11, 6, 2, 2));
}

TEST_F(StrokeDrawTest, ZigzagAlternatesSidesOfTheLine)
{
    TLineData ld;
    ld.linetype = 26;
    // The load table above shows type 26 taking the dash twice as its steps and the gap as its
    // offset.
    ld.dash = 2;   // a vertex every 8 pixels
    ld.gap = 1;    // 4 pixels aside
    TSimplelineDraw s;
    s.load(&ld);
    const auto lines = only(record(s, {{0, 50}, {40, 50}}), RecordedCall::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    // On the line, right of travel as seen on screen (+y when heading +x), on, left, on, the end.
    EXPECT_EQ(pts(lines[0]), QPolygon(QList<QPoint>{{0, 50}, {8, 54}, {16, 50}, {24, 46}, {32, 50}, {40, 50}}));
}

TEST_F(StrokeDrawTest, RoadStatusChoosesBackLinesOrStrokes)
{
    TLineData ld;
    ld.width = 1;
    ld.colour = clRed;
    ld.withBackLine = true;
    ld.backcolour = clBlue;
    ld.backextrawidth = 1;
    struct Row {
        int roadstatus;
        std::vector<QColor> colours;   // of the polylines in order
    } rows[] = {
        {0, {QColor(Qt::blue), QColor(Qt::red)}},
        {1, {QColor(Qt::blue)}},
        {2, {QColor(Qt::red)}},
    };
    for (const auto& r : rows) {
        // The road status is set on the manager before the stroke is loaded and drawn.
        sm->roadstatus = r.roadstatus;
        TSimplelineDraw s;
        s.load(&ld);
        // Each pass draws the whole three-point line as a single polyline.
        const auto lines = only(record(s, {{0, 10}, {60, 10}, {60, 40}}), RecordedCall::Polyline);
        ASSERT_EQ(lines.size(), r.colours.size()) << r.roadstatus;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].pen.color(), r.colours[i]) << r.roadstatus;
            EXPECT_EQ(lines[i].points.size(), 3) << r.roadstatus;
        }
        if (r.roadstatus != 2) {
            // The width of 4 pixels plus the extra of 1 mm (4 pixels) gives a back line of 8.
            EXPECT_EQ(lines[0].pen.width(), 8) << "the back line is width plus extra";
        }
    }
}

TEST_F(StrokeDrawTest, WideOrTwoColourDotDashIsDrawnInTwoPasses)
{
    struct Row {
        const char* why;
        double width;
        TColor dotcolour;
        bool twoPass;
    } rows[] = {
        {"3 pixels in one colour", 0.75, -1, true},
        {"1 pixel in two colours", 0.25, clRed, true},
        {"1 pixel in one colour", 0.25, -1, false},
    };
    // Two passes draw all the dashes first and then all the dots. One pass draws them in walk
    // order.
    for (const auto& r : rows) {
        TLineData ld;
        ld.linetype = 23;
        ld.width = r.width;
        ld.dotcolour = r.dotcolour;
        ld.dash = 2;   // 8
        ld.gap = 1;    // 4
        ld.dot = 0.5;  // 2
        TSimplelineDraw s;
        s.load(&ld);
        // Walked with an 18-pixel repeat (8, 4, 2, 4), the 48-pixel line gets dashes at 0, 18 and
        // 36, dots at 12 and 30, and a gap after 44.
        const auto lines = only(record(s, {{0, 0}, {48, 0}}), RecordedCall::Polyline);
        ASSERT_EQ(lines.size(), 5u) << r.why;
        // Dashes start at 0, 18 and 36, dots at 12 and 30.
        const std::vector<int> order = r.twoPass ? std::vector<int>{0, 18, 36, 12, 30} : std::vector<int>{0, 12, 18, 30, 36};
        for (size_t i = 0; i < lines.size(); ++i) {
            const bool isDot = order[i] == 12 || order[i] == 30;
            EXPECT_EQ(lines[i].points.first().x(), order[i]) << r.why;
            EXPECT_EQ(lines[i].points.last().x() - lines[i].points.first().x(), isDot ? 2 : 8) << r.why;
            if (r.twoPass && isDot) {
                EXPECT_EQ(lines[i].pen.color(), r.dotcolour == -1 ? QColor(Qt::black) : QColor(Qt::red)) << r.why;
            }
        }
        if (r.width > 0.5) {
            EXPECT_EQ(lines[0].pen.capStyle(), Qt::FlatCap) << "dashes have flat ends";
            // 0.75 mm is 3 pixels.
            EXPECT_EQ(lines[0].pen.widthF(), 3);
            // In two-pass order the fourth polyline is the first dot.
            EXPECT_EQ(lines[3].pen.capStyle(), Qt::RoundCap) << "dots have round ends";
            EXPECT_EQ(lines[3].pen.widthF(), 3);
        }
    }
}

TEST_F(StrokeDrawTest, LineTypesWithoutAPatternDrawSolid)
{
    for (int type : {20, 27, 29, 30, 32, 33, 34}) {
        TLineData ld;
        ld.linetype = type;
        TSimplelineDraw s;
        s.load(&ld);
        const Tpoints line{{0, 0}, {30, 0}, {30, 30}};
        const auto calls = record(s, line);
        // These types draw exactly one call: the whole polyline, with no end pixels and no
        // symbols.
        ASSERT_EQ(calls.size(), 1u) << type;
        EXPECT_EQ(calls[0].kind, RecordedCall::Polyline) << type;
        EXPECT_EQ(pts(calls[0]), QPolygon(QList<QPoint>{{0, 0}, {30, 0}, {30, 30}})) << type;
    }
    // A pattern that does not move on (all steps 0) is drawn solid too, not walked for ever.
    TLineData ld;
    ld.linetype = 21;
    TSimplelineDraw s;
    s.load(&ld);
    // The pattern is overwritten after load to force a walk that never advances.
    s.step = {0, 0};
    s.patternRepeat = 0;
    EXPECT_EQ(only(record(s, {{0, 0}, {30, 0}}), RecordedCall::Polyline).size(), 1u);
}

TEST_F(StrokeDrawTest, DrawPathDrawsEachFigureOnItsOwn)
{
    TLineData ld;
    ld.linetype = 21;
    ld.dash = 2;
    ld.gap = 1;
    TSimplelineDraw s;
    s.load(&ld);
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(10, 0);
    path.moveTo(0, 30);
    path.lineTo(10, 30);
    RecordingDevice dev;
    {
        QPainter p(&dev);
        s.DrawPath(&p, path);
    }
    const auto lines = dev.callsOf(RecordedCall::Polyline);
    // The 10-pixel figures each hold one 8-pixel dash followed by part of a gap.
    ASSERT_EQ(lines.size(), 2u);   // each figure starts its own pattern with a dash
    EXPECT_EQ(pts(lines[0]), QPolygon(QList<QPoint>{{0, 0}, {8, 0}}));
    EXPECT_EQ(pts(lines[1]), QPolygon(QList<QPoint>{{0, 30}, {8, 30}}));
}

// ---- point symbols ----

class SymbolDrawTest : public StrokeDrawTest {
protected:
    QImage canvasWith(TsymbolDraw& sd, int x, int y)
    {
        // The canvas starts transparent, so any non-zero alpha means the symbol painted that
        // pixel.
        QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        sd.Draw(&p, x, y);
        return img;
    }
    static bool painted(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) != 0; }
};

TEST_F(SymbolDrawTest, LoadTakesTheRecordInPixels)
{
    TSymbolData rec;
    rec.symbolType = QStringLiteral("solid square");
    rec.colour = clRed;
    rec.tint = 40;
    rec.size = 5;
    rec.spacing = 0.25;
    rec.rotation = 30;
    rec.ch = QStringLiteral("x");
    TsymbolDraw sd;
    sd.load(&rec);
    EXPECT_EQ(sd.symbolType, QStringLiteral("solid square"));
    // Tint 40 moves red's green and blue channels from 0 to 153.
    EXPECT_EQ(sd.colour, RGB(255, 153, 153));
    // The size of 5 mm becomes 20 pixels. The rotation below is kept as it is, in degrees.
    EXPECT_DOUBLE_EQ(sd.size, 20);
    EXPECT_DOUBLE_EQ(sd.spacing, 2);   // 1 pixel raised to 2
    EXPECT_DOUBLE_EQ(sd.rotation, 30);
    ASSERT_NE(sd.symb, nullptr);
    EXPECT_EQ(sd.symb->ch, QStringLiteral("x"));
    rec.size = 0.5;
    sd.load(&rec);
    // 0.5 mm gives 2 pixels, which is raised to 4.
    EXPECT_DOUBLE_EQ(sd.size, 4);   // at least 4 pixels
    sd.load(nullptr);               // the default symbol
    EXPECT_EQ(sd.symbolType, QStringLiteral("solid circle"));
    // With no record the symbol is a solid circle of 16 pixels.
    EXPECT_DOUBLE_EQ(sd.size, 16);
}

TEST_F(SymbolDrawTest, NoneOrEmptyDrawsNothingAndKeepsTheExtent)
{
    for (const char* type : {"none", ""}) {
        TsymbolDraw sd;
        sd.symbolType = QString::fromLatin1(type);
        sd.extent = QRect(1, 2, 3, 4);
        int hooked = 0;
        // The hook is set so the test can show that it is not called for these types.
        sm->onSymbolDraw = [&](TsymbolDraw*) { ++hooked; };
        RecordingDevice dev;
        {
            QPainter p(&dev);
            sd.Draw(&p, 20, 20);
        }
        EXPECT_TRUE(dev.calls().empty()) << type;
        EXPECT_EQ(hooked, 0) << type;
        // A symbol that draws nothing does not overwrite the extent it already held.
        EXPECT_EQ(sd.extent, QRect(1, 2, 3, 4)) << type;
    }
}

TEST_F(SymbolDrawTest, TheHookDrawsFromTheRenderersFields)
{
    TsymbolDraw sd;
    sd.size = 9;
    std::vector<TsymbolDraw*> senders;
    QRect extent;
    sm->onSymbolDraw = [&](TsymbolDraw* sender) {
        senders.push_back(sender);
        extent = sender->extent;
    };
    RecordingDevice dev;
    {
        QPainter p(&dev);
        sd.Draw(&p, 30, 40);
        ASSERT_EQ(senders.size(), 1u);
        EXPECT_EQ(senders[0], &sd);
        // The canvas is checked while the painter is still alive, because sd keeps a pointer to
        // it.
        EXPECT_EQ(sd.canvas, &p);
    }
    EXPECT_EQ(sd.xi, 30);
    EXPECT_EQ(sd.yi, 40);
    // Half of 9 is 4.5, which rounds to 4. The extent therefore runs from 30 - 4 to 30 + 4 in x,
    // and likewise in y around 40.
    EXPECT_EQ(extent, QRect(26, 36, 8, 8));   // a = round(4.5) = 4
    // When the hook is set, the symbol paints nothing itself.
    EXPECT_TRUE(dev.calls().empty());
}

// Without a hook the symbol draws itself, silently, in its colour and size.
TEST_F(SymbolDrawTest, BasicShapesDrawThemselvesByName)
{
    struct Probe {
        int x, y;
        bool painted;
    };
    struct Row {
        const char* name;
        std::vector<Probe> probes;   // symbol of 16 pixels at (20, 20)
    } rows[] = {
        {"solid circle", {{20, 20, true}, {13, 20, true}, {13, 13, false}, {10, 20, false}}},
        {"empty circle", {{20, 20, false}, {12, 20, true}, {10, 20, false}}},
        {"solid square", {{20, 20, true}, {13, 13, true}, {26, 26, true}, {10, 10, false}}},
        {"empty square", {{20, 20, false}, {12, 20, true}, {20, 28, true}}},
        {"solid triangle", {{20, 22, true}, {20, 13, true}, {14, 14, false}}},
        {"target", {{20, 20, true}, {16, 20, false}, {12, 20, true}}},
        {"diagonal cross", {{20, 20, true}, {14, 14, true}, {20, 14, false}}},
        {"deciduous tree", {{20, 20, true}, {13, 13, false}}},   // no basic shape: a solid circle
    };
    for (const auto& r : rows) {
        TsymbolDraw sd;
        sd.symbolType = QString::fromLatin1(r.name);
        sd.colour = clRed;
        sd.size = 16;
        const QImage img = canvasWith(sd, 20, 20);
        for (const auto& pr : r.probes) {
            EXPECT_EQ(painted(img, pr.x, pr.y), pr.painted) << r.name << " at " << pr.x << "," << pr.y;
            if (pr.painted) {
                // Painted probe pixels are exactly red, with no blending.
                EXPECT_EQ(img.pixelColor(pr.x, pr.y), QColor(Qt::red)) << r.name;
            }
        }
        // Every shape reports a 16-pixel box centred on (20, 20).
        EXPECT_EQ(sd.extent, QRect(12, 12, 16, 16)) << r.name;
    }
}

TEST_F(SymbolDrawTest, UserSymbolDrawsItsElements)
{
    Tsymbol user;
    auto add = [&](int kind) -> Telement& {
        user.elements.push_back(std::make_unique<Telement>());
        Telement& e = *user.elements.back();
        e.obType = kind;
        e.size = 10;
        e.transparent = false;
        return e;
    };
    // A green rectangle over the left half, a circle in the style's colour on the right.
    Telement& rect = add(6);
    rect.cx = -50;
    rect.cy = 0;
    rect.width = 100;
    rect.height = 200;
    rect.linecolour = clLime;
    rect.fillcolour = clLime;
    Telement& circle = add(4);
    circle.cx = 50;
    circle.cy = 50;
    circle.width = 60;
    TsymbolDraw sd;
    sd.symb = &user;
    sd.symbolType = QStringLiteral("mine");
    sd.colour = clBlue;
    // A 20-pixel symbol spans 200 frame units, so the frame runs from -100 to 100 on each axis
    // around the centre.
    sd.size = 20;   // 0.1 pixel per frame unit
    const QImage img = canvasWith(sd, 20, 20);
    // The rectangle covers frame x from -100 to 0, which is pixels 10 to 20.
    EXPECT_EQ(img.pixelColor(14, 20), QColor(Qt::green));
    // Frame y points up: frame (50, 50) becomes pixel (25, 15). The circle sets no colours of its
    // own and comes out in the style's blue.
    EXPECT_EQ(img.pixelColor(25, 15), QColor(Qt::blue));   // frame (50, 50) is up and right
    // This pixel is frame (50, -50), which no element covers.
    EXPECT_FALSE(painted(img, 25, 25));
}

TEST_F(SymbolDrawTest, TurnedSymbolIsDrawnAtTheTurnedOrigin)
{
    TsymbolDraw sd;
    QTransform seen;
    sm->onSymbolDraw = [&](TsymbolDraw* s) { seen = s->canvas->worldTransform(); };
    RecordingDevice dev;
    QPainter p(&dev);
    // The last two arguments are a direction. The hook draws at the origin, and the painter's
    // transform moves and turns it.
    sd.Draw(&p, 50, 60, 1, 0);   // a quarter turn clockwise
    EXPECT_EQ(sd.xi, 0);
    EXPECT_EQ(sd.yi, 0);
    EXPECT_EQ(seen.map(QPointF(0, 0)), QPointF(50, 60));
    // Frame x now runs along screen +y.
    EXPECT_EQ(seen.map(QPointF(10, 0)), QPointF(50, 70));
    // The painter's transform is put back once the symbol has been drawn.
    EXPECT_TRUE(p.worldTransform().isIdentity());
}

}   // namespace
