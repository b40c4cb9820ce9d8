// Leader paths, caption panels and the text renderer: geometry through a recording painter,
// opacity, shadows and halos through pixel probes on white canvases.
#include "i_style.h"
#include "i_style_draw.h"
#include "i_style_text.h"
#include "i_view.h"
#include "recording_painter.h"
#include "style_canvas.h"
#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>

namespace {

// Expected bearings below are in radians, measured clockwise from straight up with y growing
// downward. The first case runs from (0,0) to (10,-10), up and to the right, and expects pi/4.
constexpr double kPi = std::numbers::pi;

// ---- leader paths ----

struct PathCase {
    const char* what;
    // pathType picks the route. In these rows 0 is a straight line, 1 and 2 are two-bend routes
    // whose first leg is horizontal or vertical, and 6 is the orthogonal route that consults the
    // extent.
    int tipsize, x, y, tipx, tipy, pathType;
    Tpoints expected;   // empty: only the checks below
    // Bearing of the final leg, which is the direction the arrow head faces at the tip.
    double angle;
};

TEST(ArrowPath, StraightAndOrthogonalRoutes)
{
    const QRect extent(0, 0, 100, 40);
    // Worked route 1 row: start x 52 lies within 6 pixels of tipx 50, so the first leg is pushed
    // out to 56 and the last leg runs 6 pixels back to the tip. From x 49 it goes to 44 instead,
    // and from x 150 the leg is already long enough. The orthogonal rows use the 0..100 by 0..40
    // extent: tipy 30 lies within its height, so one level line; tipx 40 lies in the middle half
    // 25..75, so one vertical line.
    const PathCase cases[] = {
        {"straight: bearing clockwise from up", 4, 0, 0, 10, -10, 0, {{0, 0}, {10, -10}}, kPi / 4},
        {"horizontal leg lengthened to tipx + 6", 4, 52, 20, 50, 80, 1, {{56, 20}, {56, 80}, {50, 80}}, -kPi / 2},
        {"horizontal leg lengthened to the left", 4, 49, 20, 50, 80, 1, {{44, 20}, {44, 80}, {50, 80}}, kPi / 2},
        {"long horizontal leg kept", 4, 150, 20, 50, 80, 1, {{150, 20}, {150, 80}, {50, 80}}, -kPi / 2},
        {"vertical leg lengthened", 4, 0, 78, 50, 80, 2, {{0, 74}, {50, 74}, {50, 80}}, kPi},
        {"vertical leg kept, tip above", 4, 0, 90, 50, 10, 2, {{0, 90}, {50, 90}, {50, 10}}, 0},
        {"orthogonal: tip level with the extent", 4, 50, 20, 300, 30, 6, {{50, 30}, {300, 30}}, kPi / 2},
        {"orthogonal: below the middle half", 4, 50, 20, 40, 200, 6, {{40, 20}, {40, 200}}, kPi},
        {"orthogonal: above, beyond the right", 4, 50, 20, 180, -50, 6, {{50, 20}, {180, 20}, {180, -50}}, 0},
        {"orthogonal: above, in the left quarter", 4, 50, 20, 10, -50, 6, {{50, 20}, {50, -50}, {10, -50}},
         -kPi / 2},
    };
    for (const auto& c : cases) {
        // Seeded with a stray point and a nonsense angle, so each call must replace the path and
        // set the angle rather than append to or keep them.
        Tpoints a{{1, 1}};
        double angle = -99;
        // No painter is needed to compute a route. The 0 is the argument that the curved-line case
        // later sets to 0.3.
        TstyleMan::ArrowPath(nullptr, c.tipsize, c.x, c.y, c.tipx, c.tipy, c.pathType, 0, extent, a, angle);
        EXPECT_EQ(a, c.expected) << c.what;
        EXPECT_NEAR(angle, c.angle, 1e-9) << c.what;
    }
    Tpoints a{{1, 1}};
    double angle = 7;
    // Route 7 matches none of the forms, and the path comes back empty; the angle is not checked.
    TstyleMan::ArrowPath(nullptr, 4, 0, 0, 10, 10, 7, 0, extent, a, angle);
    EXPECT_TRUE(a.empty()) << "an unknown route is no path";
}

TEST(ArrowPath, CurvesEndShortOfTheTipByTheTipSize)
{
    const QRect extent(0, 0, 100, 40);
    // With tipsize 0 the path is the 21 curve points, ending on the tip itself. With tipsize 5 the
    // curve stops at x 95 and one more point carries it to the tip, giving 22.
    for (int tipsize : {0, 5}) {
        Tpoints a;
        double angle = 0;
        TstyleMan::ArrowPath(nullptr, tipsize, 0, 0, 100, 60, 3, 0, extent, a, angle);
        ASSERT_EQ(a.size(), size_t(tipsize > 0 ? 22 : 21)) << tipsize;
        EXPECT_EQ(a.front(), QPoint(0, 0));
        EXPECT_EQ(a[20], QPoint(100 - tipsize, 60)) << "the curve ends tipsize short, horizontally";
        EXPECT_EQ(a.back(), QPoint(100, 60)) << "and the path reaches the tip";
        // pi/2 means the head points right, along the level last stretch.
        EXPECT_DOUBLE_EQ(angle, kPi / 2);
        // the curve comes in level: its last stretch runs horizontally
        EXPECT_EQ(a[19].y(), 60);
    }
    // the vertical form ends tipsize short vertically
    Tpoints a;
    double angle = 0;
    // Route 4 with tip (100,60) and tipsize 5: the curve ends at (100,55), and the angle pi points
    // straight down.
    TstyleMan::ArrowPath(nullptr, 5, 0, 0, 100, 60, 4, 0, extent, a, angle);
    ASSERT_EQ(a.size(), 22u);
    EXPECT_EQ(a[20], QPoint(100, 55));
    EXPECT_DOUBLE_EQ(angle, kPi);
}

TEST(ArrowPath, CurvedLineTakesTheFormOfItsGeometry)
{
    const QRect extent(0, 0, 100, 40);
    // Each row gives a tip and the route that route 5 should reproduce with it. A mainly sideways
    // displacement, in either direction, matches route 4; a mainly downward one matches route 3.
    struct {
        int tipx, tipy, as;
    } cases[] = {{100, 10, 4}, {10, 100, 3}, {-100, -10, 4}};
    for (const auto& c : cases) {
        Tpoints curved, expected;
        double a1 = 0, a2 = 0;
        // Same tipsize, start, curvature 0.3 and extent for both calls, so any difference in path
        // or angle comes from the route choice alone.
        TstyleMan::ArrowPath(nullptr, 5, 0, 0, c.tipx, c.tipy, 5, 0.3, extent, curved, a1);
        TstyleMan::ArrowPath(nullptr, 5, 0, 0, c.tipx, c.tipy, c.as, 0.3, extent, expected, a2);
        EXPECT_EQ(curved, expected) << c.tipx << "," << c.tipy;
        EXPECT_EQ(a1, a2);
    }
}

// ---- panels ----

class CaptionPanelTest : public StyleCanvasTest {
protected:
    void SetUp() override
    {
        StyleCanvasTest::SetUp();
        // Each test gets a fresh panel with a 2-pixel border. TColor values here are 0x00BBGGRR,
        // so 0xFF0000 is blue, as the later QColor(255,255,0) for 0x00FFFF confirms.
        panel = std::make_unique<TrectPanel>();
        panel->line->colour = 0xFF0000;   // blue border
        panel->line->width = 2;
    }
    std::unique_ptr<TrectPanel> panel;
};

TEST_F(CaptionPanelTest, ClearUsesMillimetresAtTheCurrentScale)
{
    // At 5 pixels per millimetre, clear gives vmargin 1 mm (5), hmargin 2 mm (10) and tipsize 3 mm
    // (15).
    sm->ppmm = 5;
    panel->clear();
    EXPECT_EQ(panel->vmargin, 5);
    EXPECT_EQ(panel->hmargin, 10);
    EXPECT_EQ(panel->tipsize, 15);
    EXPECT_EQ(panel->opacity, 60);
    EXPECT_EQ(panel->backType, 1);
    EXPECT_EQ(panel->arrowPath, 5);

    TpanelData rec;
    rec.colour = 0x0000FF;
    rec.tint = 50;
    rec.opacity = 80;
    rec.backType = 2;
    rec.shadow = 1;
    // load fades the record's colour toward white by its tint and turns the shadow setting of 1
    // into 5 pixels at this scale. It also resets hmargin to 1.5 mm, that is roundEven(7.5).
    panel->load(&rec);
    EXPECT_EQ(panel->colour, Tos::FadeColour(clWhite, 0x0000FF, 50));
    EXPECT_EQ(panel->shadow, 5);
    EXPECT_EQ(panel->hmargin, roundEven(1.5 * 5));
    EXPECT_EQ(panel->backType, 2);
}

TEST_F(CaptionPanelTest, CornerRadiusFitsTheHeight)
{
    // The worked radii agree with the smaller of half the height and twice hmargin. Height 10
    // gives 5 (not 8), height 40 gives 8 (not 20), height 3 gives 1, and a zero height or zero
    // hmargin gives a square corner.
    struct {
        int height, hmargin, radius;
    } cases[] = {{10, 4, 5}, {40, 4, 8}, {3, 4, 1}, {0, 4, 0}, {40, 0, 0}};
    RecordingDevice dev;
    QPainter p(&dev);
    panel->backType = 2;
    panel->opacity = 100;
    for (const auto& c : cases) {
        panel->hmargin = c.hmargin;
        panel->Draw(&p, QRect(10, 20, 100, c.height), 0);
        // The outline is 41 points, closed by repeating the first, so its length is the same for
        // every radius, including zero.
        ASSERT_EQ(panel->outline.size(), 41u);
        EXPECT_EQ(panel->outline.front(), QPoint(10 + c.radius, 20)) << c.height;
        // the first arc ends on the right edge, radius below the top
        EXPECT_EQ(panel->outline[10], QPoint(10 + 100 - 1, 20 + c.radius)) << c.height;
        EXPECT_EQ(panel->outline.back(), panel->outline.front());
    }
}

TEST_F(CaptionPanelTest, TurnedOutlineStaysAboutTheCentre)
{
    RecordingDevice dev;
    QPainter p(&dev);
    // The rect 100..179 by 100..119 is turned a quarter about its centre (140,110). The bounds
    // become x 130..150 and y 70..150, which is 21 by 81 because both edges of each side are
    // included.
    panel->Draw(&p, QRect(100, 100, 80, 20), kPi / 2);
    QRect bounds;
    // Unions single-pixel rects so the bounds take in every outline point.
    for (const QPoint& q : panel->outline) bounds |= QRect(q, QSize(1, 1));
    EXPECT_EQ(bounds, QRect(130, 70, 21, 81)) << "a quarter turn stands the panel on end";
}

TEST_F(CaptionPanelTest, OpaquePanelFillsDirectlyAndCopiesNothing)
{
    panel->opacity = 100;
    panel->colour = 0x00FFFF;   // yellow
    {
        RecordingDevice dev;
        QPainter p(&dev);
        panel->Draw(&p, QRect(10, 10, 60, 20), 0);
        // At full opacity the fill is one borderless polygon in the panel colour, and no image is
        // drawn.
        ASSERT_EQ(dev.callsOf(RecordedCall::Polygon).size(), 1u);
        const RecordedCall fill = dev.callsOf(RecordedCall::Polygon)[0];
        EXPECT_EQ(fill.brush.color(), QColor(255, 255, 0));
        EXPECT_EQ(fill.pen.style(), Qt::NoPen);
        EXPECT_TRUE(dev.callsOf(RecordedCall::Image).empty());
    }
    QImage img = whiteCanvas();
    QPainter p(&img);
    panel->Draw(&p, QRect(10, 10, 60, 20), 0);
    p.end();
    EXPECT_TRUE(panel->bm.isNull()) << "no background copy at full opacity";
    // (40,20) lies inside the 10..69 by 10..29 panel; (80,20) lies to its right.
    EXPECT_EQ(at(img, 40, 20), 0x00FFFF);
    EXPECT_EQ(at(img, 80, 20), clWhite);
}

TEST_F(CaptionPanelTest, OpacityAndShadowBlendWithTheBackground)
{
    // Worked values for a blue panel over white: opacity 50 leaves red at 255 × 0.5 ≈ 128, and
    // opacity 30 at 255 × 0.7 ≈ 179. The shadow at 40 % black gives 255 × 0.6 = 153; with the
    // panel at 50 % the shadow is halved too, giving 255 − 51 = 204.
    struct {
        int opacity, shadow;
        int panelRed;     // red channel inside the panel (blue panel over white)
        int shadowGrey;   // grey just outside the panel's bottom right corner, in the shadow
    } cases[] = {
        {100, 0, 0, 255},
        {50, 0, 128, 255},
        {30, 0, 179, 255},     // the panel at 30 %, not the background
        {100, 6, 0, 153},      // 40 % black over white
        {50, 6, 128, 204},     // the background laid back at 50 % over the shadow too
        {0, 6, 255, 255},      // an invisible panel throws no shadow
    };
    panel->colour = 0xFF0000;
    panel->line->colour = -1;
    for (const auto& c : cases) {
        panel->opacity = c.opacity;
        panel->shadow = c.shadow;
        QImage img = whiteCanvas();
        QPainter p(&img);
        panel->Draw(&p, QRect(50, 50, 100, 40), 0);
        p.end();
        // A tolerance of 2 absorbs rounding in the blends. (100,70) is the panel's centre, and
        // (152,93) lies just past its bottom right corner (149,89), within a 6-pixel shadow's
        // reach.
        EXPECT_NEAR(GetRValue(at(img, 100, 70)), c.panelRed, 2) << c.opacity << "/" << c.shadow;
        EXPECT_NEAR(GetRValue(at(img, 152, 93)), c.shadowGrey, 2) << c.opacity << "/" << c.shadow;
        // A point away from the panel and its shadow must stay white in every case.
        EXPECT_EQ(at(img, 20, 20), clWhite);
    }
}

TEST_F(CaptionPanelTest, LeaderOnlyForATipOutsideTheWorkingArea)
{
    // arrowType 0 draws nothing. Type 1 draws a leader only when the tip lies more than 4 pixels
    // outside the panel. Type 2 draws a bubble wedge, recorded as a path, wherever the tip is.
    struct {
        int arrowType;
        QPoint tip;
        bool leader, wedge;
    } cases[] = {
        {1, {300, 200}, true, false},
        {1, {152, 92}, false, false},   // within 4 pixels of the panel
        {1, {100, 70}, false, false},   // its centre
        {0, {300, 200}, false, false},
        {2, {300, 200}, false, true},
        {2, {120, 70}, false, true},    // a bubble's wedge shows even from inside
    };
    panel->opacity = 100;
    for (const auto& c : cases) {
        panel->arrowType = c.arrowType;
        // Route 0 is a straight leader, so its ends are simply the outline centre and the tip.
        panel->arrowPath = 0;
        RecordingDevice dev;
        QPainter p(&dev);
        panel->Draw(&p, QRect(50, 50, 100, 40), 0, &c.tip);
        EXPECT_EQ(!panel->leader.empty(), c.leader) << c.arrowType << " " << c.tip.x();
        if (c.leader) {
            EXPECT_EQ(panel->leader.front(), QPoint(100, 70)) << "from the outline's centre";
            EXPECT_EQ(panel->leader.back(), c.tip);
        }
        EXPECT_EQ(!dev.callsOf(RecordedCall::Path).empty(), c.wedge) << c.arrowType;
    }
}

TEST_F(CaptionPanelTest, ArrowHeadsMarkTheTip)
{
    // a sharp arrow's head and a blob are filled in the border colour at the tip; a ring leaves it
    struct {
        int arrowType;
        QPoint probe;   // relative to the tip
        bool border;
    } cases[] = {{3, {-6, 0}, true}, {3, {6, 0}, false}, {4, {0, 0}, true}, {4, {0, 5}, true}, {5, {0, 0}, false}};
    panel->opacity = 100;
    // The 12-pixel tip is at (300,70), to the right of the panel. A probe 6 pixels left of the tip
    // falls on the sharp head and one 6 right of it misses. The blob covers the tip and 5 below
    // it, while the ring leaves the tip itself unfilled.
    panel->tipsize = 12;
    const QPoint tip(300, 70);
    for (const auto& c : cases) {
        panel->arrowType = c.arrowType;
        panel->arrowPath = 0;
        QImage img = whiteCanvas();
        QPainter p(&img);
        panel->Draw(&p, QRect(50, 50, 100, 40), 0, &tip);
        p.end();
        const TColor got = at(img, tip.x() + c.probe.x(), tip.y() + c.probe.y());
        // The border colour 0xFF0000 comes from SetUp.
        EXPECT_EQ(got == 0xFF0000, c.border) << c.arrowType << " at " << c.probe.x() << "," << c.probe.y();
    }
}

TEST_F(CaptionPanelTest, BubbleFramedInTheBorderColour)
{
    panel->arrowType = 2;
    panel->opacity = 100;
    // A white panel on a white canvas, so any non-white pixel comes from the border or the wedge's
    // frame.
    panel->colour = clWhite;
    const QPoint tip(300, 70);
    QImage img = whiteCanvas();
    QPainter p(&img);
    panel->Draw(&p, QRect(50, 50, 100, 40), 0, &tip);
    p.end();
    // the wedge's edge is framed on the way to the tip, its inside left white
    int framed = 0;
    // Column x 250 lies between the panel's right edge at 149 and the tip at 300. At least two
    // border pixels there stand for the wedge's two sides.
    for (int y = 60; y <= 80; ++y) framed += at(img, 250, y) == 0xFF0000;
    EXPECT_GE(framed, 2);
    EXPECT_EQ(at(img, 250, 70), clWhite);
    EXPECT_EQ(at(img, 310, 70), clWhite) << "nothing beyond the tip";
}

TEST_F(CaptionPanelTest, FarTipCostsNoHugeBitmap)
{
    panel->opacity = 50;
    panel->shadow = 3;
    panel->arrowType = 1;
    panel->colour = 0x0000FF;
    // A tip a billion pixels to the right: the panel at 50 % with a shadow must still draw, while
    // bm and sbm stay no wider than the canvas.
    const QPoint tip(2000000000 / 2, 100);
    QImage img = whiteCanvas();
    QPainter p(&img);
    panel->Draw(&p, QRect(50, 50, 100, 40), 0, &tip);
    p.end();
    EXPECT_LE(panel->bm.width(), img.width());
    EXPECT_LE(panel->sbm.width(), img.width());
    // The panel centre still shows the panel colour.
    EXPECT_NE(at(img, 100, 70), clWhite);
}

// ---- text ----

class TextTest : public StyleCanvasTest {
protected:
    void SetUp() override
    {
        StyleCanvasTest::SetUp();
        text = std::make_unique<TtextDraw>();
        // clear gives each test the default settings.
        text->clear();
    }
    std::unique_ptr<TtextDraw> text;
};

TEST_F(TextTest, LoadFadesColoursAndScalesTheHeight)
{
    TFontData fd;
    fd.colour = 0x0000FF;
    fd.tint = 40;
    fd.outlinecolour = 0x00FF00;
    fd.outlinetint = 100;
    fd.height = 4;
    fd.percentSize = 150;
    fd.bold = true;
    fd.opacity = 30;
    // Tint 40 fades the colour toward white, tint 100 leaves the outline colour as given, and
    // height 4 at 150 % becomes 6.
    text->load(&fd);
    EXPECT_EQ(text->colour, Tos::FadeColour(clWhite, 0x0000FF, 40));
    EXPECT_EQ(text->outlinecolour, 0x00FF00u);
    EXPECT_DOUBLE_EQ(text->height, 6);
    EXPECT_TRUE(text->bold);
    EXPECT_EQ(text->opacity, 30);
    text->load(nullptr);   // the manager's default text
    // The default text's height is computed the same way from the manager's defFont.
    EXPECT_DOUBLE_EQ(text->height, sm->defFont->height * sm->defFont->percentSize / 100.0);
    EXPECT_FALSE(text->bold);
}

TEST_F(TextTest, SmallTextIsALine)
{
    struct {
        int height;
        bool result, line, text;
    } cases[] = {{3, false, true, false}, {1, false, true, false}, {0, false, true, false}, {4, true, false, true}};
    for (const auto& c : cases) {
        RecordingDevice dev;
        QPainter p(&dev);
        EXPECT_EQ(text->Draw(&p, 100, 100, c.height, "Wide label", nullptr), c.result) << c.height;
        EXPECT_EQ(!dev.callsOf(RecordedCall::Lines).empty(), c.line) << c.height;
        EXPECT_EQ(!dev.callsOf(RecordedCall::Text).empty(), c.text) << c.height;
        if (c.line) {
            const auto l = dev.callsOf(RecordedCall::Lines)[0].points;
            EXPECT_DOUBLE_EQ(l[0].y(), 100);
            EXPECT_DOUBLE_EQ(l[0].x() + l[1].x(), 200) << "centred on the point";
            // The extent is a square round the point whose half side is the line's length, with a
            // minimum of 10.
            const int w = std::max(10, roundEven(l[1].x() - l[0].x()));
            EXPECT_EQ(text->extent(), QRect(100 - w, 100 - w, 2 * w, 2 * w));
        }
    }
    // measuring draws nothing, even the line
    RecordingDevice dev;
    QPainter p(&dev);
    // With justExtent true, Draw measures only, so a height-2 text records no call at all.
    EXPECT_FALSE(text->Draw(&p, Tpoints{{5, 5}}, 2, 0, 0, 0, "abc", nullptr, nullptr, 0, {}, true));
    EXPECT_TRUE(dev.calls().empty());
    // Without a painter nothing is drawn, even at a drawable height.
    EXPECT_FALSE(text->Draw(nullptr, 5, 5, 20, "abc", nullptr)) << "no canvas";
}

TEST_F(TextTest, VerticalJustificationPlacesTheBaseline)
{
    const int H = 20;
    struct {
        int vjustify, baseline;
    } cases[] = {{0, H / 2}, {100, 0}, {300, -2 * H}, {150, -10}, {500, H}, {700, 3 * H}, {950, 0}};
    for (const auto& c : cases) {
        RecordingDevice dev;
        QPainter p(&dev);
        text->Draw(&p, Tpoints{{100, 150}}, H, 1, c.vjustify, 0, "Baseline", nullptr, nullptr, 0, {}, false);
        const auto t = dev.callsOf(RecordedCall::Text);
        ASSERT_EQ(t.size(), 1u) << c.vjustify;
        EXPECT_NEAR(t[0].points[0].y(), 150 + c.baseline, 0.01) << c.vjustify;
        EXPECT_NEAR(t[0].points[0].x(), 100, 0.01);
        EXPECT_EQ(text->extent().top(), 150 + c.baseline - H) << "the extent runs one height above the baseline";
    }
}

TEST_F(TextTest, BlockLinesShareTheJustifiedStart)
{
    const QStringList lines{"ab", "a much longer line"};
    // Draw reads lines from list while it is set. The lines must outlive the calls, and list is
    // cleared below before the single-line draws.
    text->list = &lines;
    const int H = 16;
    struct {
        int hjustify;
        int xo;   // in units of strWidth / 2
    } cases[] = {{0, -1}, {1, 0}, {2, -2}};
    for (const auto& c : cases) {
        RecordingDevice dev;
        QPainter p(&dev);
        text->Draw(&p, Tpoints{{200, 100}}, H, c.hjustify, 100, 0, lines.join('\n'), nullptr, nullptr, 0, {}, false);
        const auto t = dev.callsOf(RecordedCall::Text);
        ASSERT_EQ(t.size(), 2u);
        // Centred text (0) starts half the width left of the point, rounded by integer division.
        // Left (1) starts at the point, and right (2) a full width left of it. Both lines share
        // that start.
        const int expected = 200 + (c.hjustify == 0 ? -(text->strWidth / 2) : c.xo * text->strWidth / 2);
        EXPECT_NEAR(t[0].points[0].x(), expected, 0.01) << c.hjustify;
        EXPECT_NEAR(t[1].points[0].x(), expected, 0.01) << c.hjustify;
        // Lines are one height apart, and the extent spans two heights starting one height above
        // the first baseline.
        EXPECT_NEAR(t[1].points[0].y() - t[0].points[0].y(), H, 0.01);
        EXPECT_EQ(text->extent(), QRect(expected, 100 - H, text->strWidth, 2 * H));
    }
    // the widest line sets the width
    QImage img = whiteCanvas();
    QPainter p(&img);
    // With list set, the empty value still yields the block, measured only.
    text->Draw(&p, Tpoints{{200, 100}}, H, 2, 100, 0, {}, nullptr, nullptr, 0, {}, true);
    p.end();
    text->list = nullptr;
    QImage probe = whiteCanvas();
    QPainter q(&probe);
    // With list cleared the text is measured as a single line: the extent width equals strWidth,
    // and the short line measures narrower.
    text->Draw(&q, Tpoints{{200, 100}}, H, 2, 100, 0, "a much longer line", nullptr, nullptr, 0, {}, true);
    EXPECT_EQ(text->extent().width(), text->strWidth);
    const int longest = text->strWidth;
    text->Draw(&q, Tpoints{{200, 100}}, H, 2, 100, 0, "ab", nullptr, nullptr, 0, {}, true);
    EXPECT_LT(text->strWidth, longest);
}

TEST_F(TextTest, HaloStrokedOverOpaqueText)
{
    // Setting a pixel halo width alone is enough, because Draw switches outline on itself.
    text->outlinePixelwidth = 3;
    text->outlinecolour = 0x0000FF;
    RecordingDevice dev;
    QPainter p(&dev);
    text->Draw(&p, 50, 50, 20, "Halo", nullptr);
    ASSERT_EQ(dev.callsOf(RecordedCall::Text).size(), 1u);
    const auto paths = dev.callsOf(RecordedCall::Path);
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths[0].pen.widthF(), 3);
    // outlinecolour 0x0000FF is red in QColor terms.
    EXPECT_EQ(paths[0].pen.color(), QColor(255, 0, 0));
    EXPECT_TRUE(text->outline) << "a pixel halo width switches the halo on";
    // the text first, the halo after it
    size_t textAt = 0, pathAt = 0;
    // Records the last index of each kind; the halo path must come after the text.
    for (size_t i = 0; i < dev.calls().size(); ++i) {
        if (dev.calls()[i].kind == RecordedCall::Text) textAt = i;
        if (dev.calls()[i].kind == RecordedCall::Path) pathAt = i;
    }
    EXPECT_LT(textAt, pathAt);
}

TEST_F(TextTest, SemiOpaqueTextObjectIsBlendedAndItsHaloDrawnFull)
{
    text->isTextObject = true;
    // Black text at 25 % over white comes out near 255 × 0.75 ≈ 191 grey. The red halo is expected
    // at full strength.
    text->opacity = 25;
    text->colour = 0;
    text->outline = true;
    text->outlinecolour = 0x0000FF;
    text->outlinePixelwidth = 2;
    QImage img = whiteCanvas();
    QPainter p(&img);
    const QRect box = img.rect();
    // box is the clip rectangle, here the whole canvas; Draw returns true once the text is drawn.
    EXPECT_TRUE(text->Draw(&p, Tpoints{{200, 150}}, 60, 0, 0, 0, "HIM", nullptr, &box, 0, {}, false));
    p.end();
    EXPECT_FALSE(text->temp.isNull()) << "the background was saved";
    int grey = 0, black = 0, red = 0;
    // Counts grey, near-black and near-red pixels in the 200 by 100 area round the text centre
    // (200,150).
    for (int y = 100; y < 200; ++y)
        for (int x = 100; x < 300; ++x) {
            const TColor c = at(img, x, y);
            const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
            grey += std::abs(r - 191) <= 3 && std::abs(g - 191) <= 3 && std::abs(b - 191) <= 3;
            black += r < 60 && g < 60 && b < 60;
            red += r > 240 && g < 15 && b < 15;
        }
    EXPECT_GT(grey, 100) << "the letters show at a quarter strength";
    EXPECT_EQ(black, 0);
    EXPECT_GT(red, 50) << "the halo at full strength";
    // grown by 50 pixels round the text, for the copy to hold the halo
    EXPECT_LE(text->extent().left(), 200 - text->strWidth / 2 - 50);

    // not a text object: always opaque
    TtextDraw plain;
    plain.clear();
    plain.opacity = 50;
    QImage img2 = whiteCanvas();
    QPainter p2(&img2);
    plain.Draw(&p2, Tpoints{{200, 150}}, 60, 0, 0, 0, "HIM", nullptr, &box, 0, {}, false);
    p2.end();
    // Draw forces opacity to 100 for an object that is not a text object and saves no background.
    EXPECT_EQ(plain.opacity, 100);
    EXPECT_TRUE(plain.temp.isNull());
}

TEST_F(TextTest, StretchedBetweenTwoPoints)
{
    const int H = 20;
    const QString value = "ABCDEF";
    QImage img = whiteCanvas(600, 200);
    QPainter p(&img);
    // hjustify 1 draws the plain text, whose width and ink box serve as the baseline for
    // comparison.
    text->Draw(&p, Tpoints{{100, 100}}, H, 1, 100, 0, value, nullptr, nullptr, 0, {}, false);
    p.end();
    const int plainWidth = text->strWidth;
    const QRect plainInk = inkBox(img);
    ASSERT_GT(plainWidth, 40);

    // 100 pixels more than the text needs, over 5 gaps: 20 pixels between characters
    const int d = plainWidth + 100;
    QImage img2 = whiteCanvas(600, 200);
    QPainter p2(&img2);
    // hjustify 1000 with two points stretches the text to fill the distance d between them.
    text->Draw(&p2, Tpoints{{100, 100}, {100 + d, 100}}, H, 1000, 100, 0, value, nullptr, nullptr, 0, {}, false);
    p2.end();
    EXPECT_EQ(text->strWidth, d);
    EXPECT_NEAR(inkBox(img2).width() - plainInk.width(), 5 * 20, 2) << "the spacing goes between characters";
    // The extra spacing goes between characters, so the first one stays where it was.
    EXPECT_EQ(inkBox(img2).left(), plainInk.left());
    EXPECT_EQ(text->extent().width(), d);

    // a semi-opaque text object is measured, then drawn: the drawing pass stretches as well
    text->isTextObject = true;
    text->opacity = 50;
    QImage img4 = whiteCanvas(600, 200);
    QPainter p4(&img4);
    const QRect box = img4.rect();
    // The same stretch through the semi-opaque path, whose ink must match the opaque stretch
    // within 2 pixels.
    text->Draw(&p4, Tpoints{{100, 100}, {100 + d, 100}}, H, 1000, 100, 0, value, nullptr, &box, 0, {}, false);
    p4.end();
    EXPECT_NEAR(inkBox(img4).width(), inkBox(img2).width(), 2);
    // Restored so the single-point check below runs opaque.
    text->isTextObject = false;
    text->opacity = 100;

    // a stretched text needs two points
    RecordingDevice dev;
    QPainter p3(&dev);
    // With only one point, hjustify 1000 draws no text.
    text->Draw(&p3, Tpoints{{100, 100}}, H, 1000, 100, 0, value, nullptr, nullptr, 0, {}, false);
    EXPECT_TRUE(dev.callsOf(RecordedCall::Text).empty());
}

TEST_F(TextTest, AlongACurveOneCharacterAtATime)
{
    // A view with a 400 by 300 box centred at (200,150), ppmm 4 and mp 1. original, holding the
    // level line's values, is passed along with it.
    Tview view;
    view.box = QRect(0, 0, 400, 300);
    view.setPpmm(4);
    view.setMp(1);
    view.centrex = 200;
    view.centrey = 150;
    const Txyvalues original{{50, 150}, {350, 150}};   // a level line across the view
    struct {
        QString value;
        size_t texts;
    } cases[] = {{"Abc", 3}, {"A", 1}};
    for (const auto& c : cases) {
        RecordingDevice dev;
        QPainter p(&dev);
        text->Draw(&p, Tpoints{{50, 150}, {350, 150}}, 20, 1000, 100, 0, c.value, &view, nullptr, 0, original, false);
        const auto t = dev.callsOf(RecordedCall::Text);
        ASSERT_EQ(t.size(), c.texts) << c.value.toStdString();
        if (c.texts == 1) {
            // one character is set left-justified at the first point, not spread along the line
            EXPECT_NEAR(t[0].transform.dx(), 50, 0.5);
            continue;
        }
        double last = -1;
        for (const auto& call : t) {
            const double x = call.transform.dx();
            EXPECT_GT(x, last) << "characters advance along the line";
            EXPECT_NEAR(call.transform.dy(), 150, 0.5);
            // On a level line each character keeps a rotation of zero.
            EXPECT_NEAR(angleOf(call.transform), 0, 1e-6);
            last = x;
        }
        EXPECT_NEAR(t.front().transform.dx(), 50, 15) << "spread from one end to the other";
        EXPECT_NEAR(t.back().transform.dx(), 350, 15);
        EXPECT_TRUE(text->extent().contains(QRect(0, 100, 400, 100))) << "the line's box grown by 50";
    }
}

TEST_F(TextTest, TurnedExtentAndMeasureAgree)
{
    // Draws on a fresh canvas each time, so each extent reflects only that call.
    auto extentAt = [&](double rotation, bool justExtent) {
        QImage img = whiteCanvas();
        QPainter p(&img);
        text->Draw(&p, Tpoints{{200, 150}}, 24, 0, 0, rotation, "Extent", nullptr, nullptr, 0, {}, justExtent);
        return text->extent();
    };
    const QRect level = extentAt(0, false);
    EXPECT_EQ(extentAt(0, true), level) << "measuring gives what drawing covers";
    // A slight turn of 0.01 radians moves the extent by at most a pixel or two on each side.
    const QRect slight = extentAt(0.01, false);
    EXPECT_NEAR(slight.left(), level.left(), 1);
    EXPECT_NEAR(slight.right(), level.right(), 1);
    EXPECT_NEAR(slight.top(), level.top(), 2);
    EXPECT_NEAR(slight.bottom(), level.bottom(), 2);
    // A quarter turn swaps width and height within a pixel.
    const QRect upright = extentAt(kPi / 2, false);
    EXPECT_NEAR(upright.width(), level.height(), 1);
    EXPECT_NEAR(upright.height(), level.width(), 1);
}

TEST_F(TextTest, GapLimitSpacesCharactersOfALabel)
{
    // hjustify below 3 with maxgap: extra spacing of maxgap percent of the text height, on every line
    const QStringList lines{"AAAA", "AAAA"};
    text->list = &lines;
    QImage img = whiteCanvas();
    QPainter p(&img);
    // The first call measures only, giving the unspaced width.
    text->Draw(&p, Tpoints{{50, 100}}, 20, 1, 100, 0, "AAAA\nAAAA", nullptr, nullptr, 0, {}, true);
    const int plain = text->strWidth;
    // maxgap 50 with height 20 gives 10 pixels per step. The width grows by 4 × 10, one step for
    // each of the four characters.
    text->Draw(&p, Tpoints{{50, 100}}, 20, 1, 100, 0, "AAAA\nAAAA", nullptr, nullptr, 50, {}, false);
    p.end();
    EXPECT_EQ(text->strWidth, plain + 4 * 10);
    // With vjustify 100 the first baseline is at y 100, so rows 0..99 hold the first line and rows
    // from 101 the second. Equal ink widths show that both lines are spaced.
    const QRect first = inkBox(img.copy(0, 0, 400, 100)), second = inkBox(img.copy(0, 101, 400, 100));
    EXPECT_EQ(first.width(), second.width()) << "the second line keeps the spacing";
}

}  // namespace
