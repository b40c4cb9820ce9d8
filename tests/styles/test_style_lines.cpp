// Line ends and compound lines: end bitmaps and shapes, casings by road status, which sides the
// side strokes fall on, line symbols by orientation, and the effects' marks.
#include "i_print.h"
#include "i_style.h"
#include "style_test_util.h"
#include "i_style_def.h"
#include "i_style_draw.h"
#include "i_style_records.h"
#include "recording_painter.h"
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <gtest/gtest.h>
#include <vector>

namespace {

class LineDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sm = freshStyleMan();
        sm->ppmm = 4;
        sd = std::make_unique<Tstyledef>();
        sd->Line = std::make_unique<TFancyLineData>(sd.get());
    }
    void TearDown() override
    {
        sd.reset();
        freeStyleMan();
    }
    TFancyLineData& rec() { return *sd->Line; }
    void set(const char* key, const char* value) { rec().setProperty(QString::fromLatin1(key), QString::fromLatin1(value)); }

    static QImage blank(QColor background = Qt::transparent)
    {
        QImage img(120, 120, QImage::Format_ARGB32_Premultiplied);
        img.fill(background);
        return img;
    }
    static bool opaque(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) != 0; }
    std::vector<RecordedCall> record(const Tpoints& xy, bool closed)
    {
        RecordingDevice dev;
        {
            QPainter p(&dev);
            ld.Draw(&p, xy, closed);
        }
        return dev.calls();
    }
    // The rows of a bitmap column that are painted.
    static int paintedRows(const QImage& img, int x)
    {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            n += opaque(img, x, y);
        return n;
    }

    TstyleMan* sm = nullptr;
    std::unique_ptr<Tstyledef> sd;
    TlineDraw ld;
};

// ---- line ends ----

TEST_F(LineDrawTest, BlobBitmapIsCentredOnTheEndPoint)
{
    set("colour", "red");
    set("finish.type", "blob");
    ld.load(sd.get());
    ld.finish->size = 9;
    QImage img = blank();
    {
        QPainter p(&img);
        // A line running up the screen from its finish: the local frame is not turned.
        ld.finish->Draw(&p, 30, 30, 30, 60);
    }
    const TlineEnd& end = *ld.finish;
    EXPECT_EQ(end.bm.size(), QSize(15, 15));   // k = round(6.75) = 7
    EXPECT_EQ(end.box, QRect(23, 23, 15, 15));
    EXPECT_EQ(end.bmbox, QRect(0, 0, 15, 15));
    // The circle (-4, -4, 5, 5) round the centre pixel: d = round(4.5) = 4.
    for (const auto& [x, y, in] : std::vector<std::tuple<int, int, bool>>{
             {7, 7, true}, {3, 7, true}, {11, 7, true}, {7, 3, true}, {7, 11, true},
             {2, 7, false}, {12, 7, false}, {7, 2, false}, {7, 12, false}, {3, 3, false}}) {
        EXPECT_EQ(opaque(end.bm, x, y), in) << x << "," << y;
        EXPECT_EQ(opaque(img, 23 + x, 23 + y), in) << "canvas " << x << "," << y;
    }
    EXPECT_EQ(img.pixelColor(30, 30), QColor(Qt::red));
}

TEST_F(LineDrawTest, AHugeEndWorksOnlyOnWhatTheCanvasShows)
{
    // A ground-sized end zoomed in: its square would be thousands of pixels on a side (or far
    // beyond memory); the work bitmap is cut to the 120 pixel canvas, and the end still draws.
    set("colour", "red");
    set("finish.type", "blob");
    set("start.type", "blob");
    ld.load(sd.get());
    for (double size : {4000.0, 1e9}) {
        SCOPED_TRACE(size);
        ld.finish->size = size;
        QImage img = blank();
        {
            QPainter p(&img);
            ld.finish->PreDraw(&p, 60, 60, 60, 100);
            EXPECT_LE(ld.finish->bm.width(), 122);
            EXPECT_LE(ld.finish->bm.height(), 122);
            ld.finish->Draw(&p, 60, 60, 60, 100);
        }
        EXPECT_LE(ld.finish->bm.width(), 122);
        EXPECT_LE(ld.finish->bm.height(), 122);
        EXPECT_EQ(ld.finish->box, ld.finish->box & QRect(-1, -1, 122, 122));
        for (const QPoint& at : {QPoint(0, 0), QPoint(60, 60), QPoint(119, 119)})
            EXPECT_EQ(img.pixelColor(at), QColor(Qt::red)) << at.x() << "," << at.y();
    }
    // Off the canvas, the cut bitmap keeps the end's own frame: a blob of radius 200 centred 150
    // pixels left of the canvas reaches 50 pixels into it.
    ld.start->size = 400;
    QImage img = blank();
    {
        QPainter p(&img);
        ld.start->Draw(&p, -150, 60, 0, 60);
    }
    EXPECT_LE(ld.start->bm.width(), 122);
    EXPECT_EQ(img.pixelColor(45, 60), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_FALSE(opaque(img, 55, 60));
    EXPECT_FALSE(opaque(img, 45, 5)) << "outside the circle";
    // Wholly off the canvas: nothing to draw, no bitmap to fill.
    {
        QPainter p(&img);
        ld.start->Draw(&p, -5000, 60, -4000, 60);
    }
    EXPECT_TRUE(ld.start->box.isEmpty());
}

// The print job's picture has no extent and no clip of its own; the page it was opened for bounds
// the work bitmap of a huge end, as a bitmap's own size does.
TEST_F(LineDrawTest, AHugeEndInThePrintPictureWorksOnlyOnThePage)
{
    set("colour", "red");
    set("finish.type", "blob");
    ld.load(sd.get());
    ld.finish->size = 4000;   // a square of 6001 units on a side
    TPrint job;
    QPicture pic;
    job.meta = &pic;
    QPainter* canvas = job.startEX(10, 100, 50);   // 1000 x 500 units of 0.1 mm
    ASSERT_NE(canvas, nullptr);
    ASSERT_FALSE(canvas->hasClipping());
    ld.finish->Draw(canvas, 500, 250, 500, 400);
    job.finish();
    job.meta = nullptr;
    const TlineEnd& end = *ld.finish;
    EXPECT_LE(end.bm.width(), 1002 + 1);
    EXPECT_LE(end.bm.height(), 502 + 1);
    ASSERT_FALSE(end.bm.isNull());
    EXPECT_EQ(end.bm.pixelColor(end.bm.width() / 2, end.bm.height() / 2), QColor(Qt::red)) << "the end still draws";

    // A picture with no frame given shows nothing of its extent: the end is drawn whole, as before.
    ld.finish->size = 40;
    QPicture plain;
    {
        QPainter p(&plain);
        ld.finish->Draw(&p, 500, 250, 500, 400);
    }
    EXPECT_EQ(end.bm.size(), QSize(61, 61));
}

TEST_F(LineDrawTest, RingIsOpenInTheMiddleAndHammerheadCrossesTheLine)
{
    set("colour", "red");
    set("width", "1");   // 4 pixels: the hammerhead's bar is 4 thick
    set("start.type", "ring");
    set("finish.type", "hammerhead");
    ld.load(sd.get());
    ld.start->size = 16;
    ld.finish->size = 16;
    QImage img = blank();
    {
        QPainter p(&img);
        ld.start->Draw(&p, 60, 20, 60, 100);    // heading down the screen
        ld.finish->Draw(&p, 60, 100, 60, 20);   // coming down to its end
    }
    // Ring: d = 8, rim t = 2 thick.
    EXPECT_FALSE(opaque(img, 60, 20));
    EXPECT_TRUE(opaque(img, 60 + 7, 20));
    EXPECT_TRUE(opaque(img, 60 - 7, 20));
    EXPECT_FALSE(opaque(img, 60 + 10, 20));
    // Hammerhead: a bar of half length 8 across the line, 2 pixels either side of the end point,
    // nothing beyond the end.
    for (int x : {53, 60, 67})
        EXPECT_TRUE(opaque(img, x, 100)) << x;
    EXPECT_FALSE(opaque(img, 70, 100));
    EXPECT_FALSE(opaque(img, 60, 104));
    EXPECT_TRUE(opaque(img, 60, 97)) << "the fillets join the bar to the line";
    EXPECT_FALSE(opaque(img, 53, 94)) << "the bar's ends stay thin";
}

TEST_F(LineDrawTest, StartArrowPointsOutOfTheLine)
{
    set("start.type", "arrow");
    ld.load(sd.get());
    ld.start->size = 16;   // d = 8: tip at the end point, base 8 pixels into the line
    QImage img = blank();
    {
        QPainter p(&img);
        ld.start->Draw(&p, 20, 40, 80, 40);
    }
    const QImage& bm = ld.start->bm;
    const int k = 12;   // the end point's pixel
    EXPECT_TRUE(opaque(bm, k + 1, k));
    EXPECT_TRUE(opaque(bm, k + 7, k));
    EXPECT_FALSE(opaque(bm, k - 2, k)) << "nothing beyond the tip";
    EXPECT_FALSE(opaque(bm, k + 10, k)) << "the base is 8 pixels in";
    EXPECT_GE(paintedRows(bm, k + 7), 13) << "the arrow widens towards its base";
    EXPECT_LE(paintedRows(bm, k + 1), 4);
    EXPECT_TRUE(opaque(img, 27, 40));
    EXPECT_FALSE(opaque(img, 17, 40));
}

TEST_F(LineDrawTest, WideBaseRaisesTheArrowToItsWidth)
{
    struct Row {
        const char* width;
        int minAcross, maxAcross;
    } rows[] = {
        {"0.25", 3, 5},   // a = 8 div 4 = 2: about 4 pixels across at the base
        {"3", 11, 13},    // a raised to half of 12 pixels
    };
    for (const auto& r : rows) {
        set("width", r.width);
        set("start.type", "fine arrow");
        ld.load(sd.get());
        ld.start->size = 16;
        QImage img = blank();
        {
            QPainter p(&img);
            ld.start->Draw(&p, 40, 20, 40, 80);   // down the screen: +y into the line
        }
        int widest = 0;
        for (int y = 0; y < ld.start->bm.height(); ++y) {
            int n = 0;
            for (int x = 0; x < ld.start->bm.width(); ++x)
                n += opaque(ld.start->bm, x, y);
            widest = std::max(widest, n);
        }
        EXPECT_GE(widest, r.minAcross) << r.width;
        EXPECT_LE(widest, r.maxAcross) << r.width;
    }
}

TEST_F(LineDrawTest, WhiteEndsShowOnTheCanvas)
{
    set("colour", "white");
    set("width", "1");
    set("finish.type", "blob");
    set("start.type", "hammerhead");
    ld.load(sd.get());
    ld.start->size = 12;
    ld.finish->size = 12;
    QImage img = blank(Qt::blue);
    {
        QPainter p(&img);
        ld.Draw(&p, {{20, 60}, {100, 60}}, false);
    }
    EXPECT_EQ(img.pixelColor(100, 60), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(100, 55), QColor(Qt::white)) << "the blob is wider than the line";
    EXPECT_EQ(img.pixelColor(20, 55), QColor(Qt::white)) << "the hammerhead bar crosses the line";
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::blue));
}

TEST_F(LineDrawTest, CasingIsDrawnOnlyForABaseWithABackLine)
{
    set("width", "1");
    set("colour", "red");
    set("finish.type", "blob");
    ld.load(sd.get());
    ld.finish->size = 16;
    QImage img = blank(Qt::white);
    const QImage before = img;
    {
        QPainter p(&img);
        ld.finish->PreDraw(&p, 60, 60, 20, 60);
    }
    EXPECT_EQ(img, before) << "no back line: no casing";

    set("back line", "yes");
    set("back colour", "black");
    set("back extra width", "1");
    ld.load(sd.get());
    ld.finish->size = 16;
    {
        QPainter p(&img);
        ld.finish->PreDraw(&p, 60, 60, 20, 60);
    }
    EXPECT_EQ(img.pixelColor(60, 52), QColor(Qt::black)) << "the casing runs round the circle";
    EXPECT_EQ(img.pixelColor(60, 60), QColor(Qt::white)) << "and leaves its middle";
}

TEST_F(LineDrawTest, RoadStatusOneDrawsBackLinesAndCasingsOnly)
{
    set("width", "1");
    set("colour", "red");
    set("back line", "yes");
    set("back colour", "blue");
    set("back extra width", "1");
    set("centre.type", "solid");
    set("centre.colour", "green");
    set("right.type", "solid");
    set("right.effect.type", "lines");
    set("finish.type", "blob");
    ld.load(sd.get());
    sm->roadstatus = 1;
    const Tpoints line{{10, 60}, {100, 60}};
    const auto calls = record(line, false);
    for (const auto& c : calls) {
        if (c.kind == RecordedCall::Polyline)
            EXPECT_EQ(c.pen.color(), QColor(Qt::blue)) << "only the back line";
        else
            EXPECT_EQ(c.kind, RecordedCall::Image) << "and the end bitmaps";
    }
    QImage img = blank(Qt::white);
    {
        QPainter p(&img);
        ld.Draw(&p, line, false);
    }
    EXPECT_EQ(img.pixelColor(50, 60), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(100, 54), QColor(Qt::blue)) << "the casing round the end";
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            red += img.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_EQ(red, 0) << "neither the stroke nor the end itself";
}

TEST_F(LineDrawTest, ClosedLinesHaveNoEnds)
{
    set("start.type", "blob");
    set("finish.type", "arrow");
    set("back line", "yes");
    set("back extra width", "1");
    ld.load(sd.get());
    const Tpoints ring{{10, 10}, {80, 10}, {80, 80}, {10, 10}};
    const auto closed = record(ring, true);
    for (const auto& c : closed)
        EXPECT_NE(c.kind, RecordedCall::Image);
    int images = 0;
    for (const auto& c : record(ring, false))
        images += c.kind == RecordedCall::Image;
    EXPECT_EQ(images, 4) << "casing and end at each end of the open line";
    ld.start->size = 0;
    ld.finish->size = 0;
    for (const auto& c : record(ring, false))
        EXPECT_NE(c.kind, RecordedCall::Image) << "ends of no size";
}

// ---- compound lines ----

TEST_F(LineDrawTest, SideStrokesRunAlongTheEdgeOfTheBase)
{
    set("width", "2");   // 8 pixels: the sides lie 4 pixels out
    set("right.type", "solid");
    set("right.colour", "red");
    set("left.type", "solid");
    set("left.colour", "green");
    set("centre.type", "solid");
    set("centre.colour", "blue");
    ld.load(sd.get());
    const auto calls = record({{10, 50}, {90, 50}}, false);
    std::vector<QColor> order;
    for (const auto& c : calls) {
        ASSERT_EQ(c.kind, RecordedCall::Polyline);
        order.push_back(c.pen.color());
        const double y = c.points.first().y();
        if (c.pen.color() == QColor(Qt::red))
            EXPECT_EQ(y, 54) << "right of the direction of travel on screen";
        else if (c.pen.color() == QColor(Qt::green))
            EXPECT_EQ(y, 46);
        else
            EXPECT_EQ(y, 50);
    }
    EXPECT_EQ(order, (std::vector<QColor>{Qt::black, Qt::blue, Qt::red, Qt::green}));
}

TEST_F(LineDrawTest, LineSymbolsFollowTheirOrientation)
{
    set("type", "symbol");
    set("spacing", "20");   // 80 pixels: one symbol, in the middle of a 40-pixel line
    struct Row {
        int orientation;
        QPointF unitX;   // where the symbol's +x points on screen
        bool drawn;
    } rows[] = {
        {0, {1, 0}, true},    // upright
        {1, {-1, 0}, true},   // across: a quarter turn from the line heading down the screen
        {2, {0, 1}, true},    // along the line
        {3, {0, 0}, false},
    };
    for (const auto& r : rows) {
        rec().symbolOrientation = r.orientation;
        ld.load(sd.get());
        std::vector<QPointF> seen;
        sm->onSymbolDraw = [&](TsymbolDraw* s) {
            const QTransform t = s->canvas->worldTransform();
            seen.push_back(t.map(QPointF(s->xi, s->yi)));
            seen.push_back(t.map(QPointF(s->xi + 1, s->yi)) - t.map(QPointF(s->xi, s->yi)));
        };
        record({{50, 10}, {50, 50}}, false);
        if (!r.drawn) {
            EXPECT_TRUE(seen.empty()) << r.orientation;
            continue;
        }
        ASSERT_EQ(seen.size(), 2u) << r.orientation;
        EXPECT_EQ(seen[0], QPointF(50, 30)) << r.orientation;
        EXPECT_NEAR(seen[1].x(), r.unitX.x(), 1e-9) << r.orientation;
        EXPECT_NEAR(seen[1].y(), r.unitX.y(), 1e-9) << r.orientation;
    }
}

TEST_F(LineDrawTest, SecondSymbolAlternatesWithTheFirst)
{
    set("type", "symbol");
    set("spacing", "2.5");   // 10 pixels
    set("has second symbol", "yes");
    rec().symbol2 = std::make_unique<TSymbolData>(sd.get());
    rec().symbol->size = 4;
    rec().symbol2->size = 8;
    ld.load(sd.get());
    std::vector<double> sizes;
    sm->onSymbolDraw = [&](TsymbolDraw* s) { sizes.push_back(s->size); };
    record({{0, 10}, {40, 10}}, false);
    EXPECT_EQ(sizes, (std::vector<double>{16, 32, 16, 32}));
}

// ---- effects ----

class LineEffectTest : public LineDrawTest {
protected:
    // The calls of one effect drawn along the points, as a side effect (not centred) unless said.
    std::vector<RecordedCall> effect(int type, const Tpoints& xy, bool centred = false, double width = 6,
                                     double spacing = 4, int randomwidth = 0)
    {
        TeffectData fx;
        fx.effectType = type;
        fx.width = width;
        fx.spacing = spacing;
        fx.randomwidth = randomwidth;
        RecordingDevice dev;
        {
            QPainter p(&dev);
            ld.drawEffect(&p, xy, centred, false, clRed, 1, &fx);
        }
        return dev.calls();
    }
    const Tpoints east{{0, 100}, {64, 100}};
};

TEST_F(LineEffectTest, ZigzagAndDiamondVertices)
{
    // Spacing 4 mm = 16 pixels, mark 6 mm = 24 pixels.
    struct Row {
        const char* why;
        int type;
        bool centred;
        std::vector<QPolygon> lines;
    } rows[] = {
        {"on the line at 0 and 32, off it at 16 and 48", 1, false,
         {QPolygon(QList<QPoint>{{0, 100}, {0, 100}, {16, 124}, {32, 100}, {48, 124}})}},
        {"centred: straddling the line", 1, true, {QPolygon(QList<QPoint>{{0, 100}, {0, 88}, {16, 112}, {32, 88}, {48, 112}})}},
        {"diamonds: the zigzag and its mirror image", 2, false,
         {QPolygon(QList<QPoint>{{0, 100}, {0, 100}, {16, 124}, {32, 100}, {48, 124}}),
          QPolygon(QList<QPoint>{{0, 100}, {0, 100}, {16, 76}, {32, 100}, {48, 76}})}},
    };
    for (const auto& r : rows) {
        const auto calls = effect(r.type, east, r.centred);
        ASSERT_EQ(calls.size(), r.lines.size()) << r.why;
        for (size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i].points.toPolygon(), r.lines[i]) << r.why;
    }
}

TEST_F(LineEffectTest, FootstepsAlternateFeet)
{
    const auto calls = effect(28, east);
    ASSERT_EQ(calls.size(), 8u);   // four feet of a sole and a heel
    for (size_t foot = 0; foot < 4; ++foot) {
        const RecordedCall& sole = calls[2 * foot];
        EXPECT_EQ(sole.kind, RecordedCall::Polygon);
        const double angle = std::atan2(sole.transform.m12(), sole.transform.m11()) * 180 / M_PI;
        const bool odd = foot % 2 == 1;
        EXPECT_NEAR(angle, odd ? 15 : -15, 1e-9) << foot;
        // The first sole point, (0, 30) in the foot's frame, falls below the line for the even
        // feet and is mirrored above it for the odd ones.
        const double below = sole.points.first().y() - 100;
        EXPECT_EQ(below > 0, !odd) << foot;
        EXPECT_NEAR(sole.points.first().x(), 16.0 * foot + 30 * 0.24 * std::sin(15 * M_PI / 180), 1e-9) << foot;
        EXPECT_EQ(sole.brush.color(), QColor(Qt::red));
    }
}

TEST_F(LineEffectTest, RandomWidthsRepeatAndLeaveOtherRandomNumbersAlone)
{
    std::srand(7);
    const int expected = std::rand();
    std::srand(7);
    const auto first = effect(4, east, false, 6, 4, 80);
    EXPECT_EQ(std::rand(), expected) << "the program's generator is not reseeded";
    const auto second = effect(4, east, false, 6, 4, 80);
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(first.size(), second.size());
    bool varied = false;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].rect, second[i].rect) << i;
        varied = varied || first[i].rect.width() != first[0].rect.width();
    }
    EXPECT_TRUE(varied) << "beads of random width";
}

TEST_F(LineEffectTest, ZeroWidthOrSpacingDrawsNothingAndSmallWidthsAreRaised)
{
    EXPECT_TRUE(effect(24, east, false, 0, 4).empty());
    EXPECT_TRUE(effect(24, east, false, 6, 0).empty());
    EXPECT_TRUE(effect(24, {{5, 5}}).empty());
    const auto lines = effect(24, east, false, 0.1, 4);   // 0.4 pixels raised to 3
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].points, QPolygonF({QPointF(0, 100), QPointF(0, 103)}));
}

TEST_F(LineEffectTest, MarksByEffect)
{
    // One mark at the start of a short line heading +x; n = (0, 1) points down the screen.
    const Tpoints shortLine{{10, 50}, {20, 50}};
    struct Row {
        int type;
        RecordedCall::Kind kind;
        int calls;
        QRectF bounds;   // of all the mark's points
    } rows[] = {
        {24, RecordedCall::Lines, 1, QRectF(10, 50, 0, 24)},          // across the line
        {26, RecordedCall::Lines, 1, QRectF(10, 50, 24, 24)},         // sloped forward
        {7, RecordedCall::Lines, 3, QRectF(10 - 8.4, 50, 16.8, 24)},  // a fan of three
        {5, RecordedCall::Lines, 2, QRectF(-2, 50, 24, 24)},          // a cross standing on the line
        {4, RecordedCall::Ellipse, 1, QRectF(-2, 50, 24, 24)},        // a bead touching the line
    };
    for (const auto& r : rows) {
        const auto calls = effect(r.type, shortLine, false, 6, 40);
        ASSERT_EQ(int(calls.size()), r.calls) << r.type;
        QRectF bounds;
        for (const auto& c : calls) {
            EXPECT_EQ(c.kind, r.kind) << r.type;
            const QRectF b = c.kind == RecordedCall::Ellipse ? c.rect : c.points.boundingRect();
            bounds = bounds.isNull() ? b : bounds.united(b);
        }
        EXPECT_NEAR(bounds.left(), r.bounds.left(), 1e-9) << r.type;
        EXPECT_NEAR(bounds.top(), r.bounds.top(), 1e-9) << r.type;
        EXPECT_NEAR(bounds.width(), r.bounds.width(), 1e-9) << r.type;
        EXPECT_NEAR(bounds.height(), r.bounds.height(), 1e-9) << r.type;
    }
}

TEST_F(LineEffectTest, EmbankmentTicksStandBetweenPoints)
{
    const auto calls = effect(22, east);
    // Points at 0, 16, 32, 48 and the end 64: four ticks in silver, each on its pair's middle.
    ASSERT_EQ(calls.size(), 4u);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, RecordedCall::Polygon);
        EXPECT_EQ(calls[i].brush.color(), QColor(0xC0, 0xC0, 0xC0));
        const QRectF b = calls[i].points.boundingRect();
        EXPECT_NEAR(b.center().x(), 8 + 16.0 * i, 1e-9);
        EXPECT_NEAR(b.top(), 100, 1e-9);
        EXPECT_NEAR(b.height(), 24, 1e-9);   // 100 frame units at 24 / 100
    }
}

}   // namespace
