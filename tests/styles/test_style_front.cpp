// The style manager's drawing front end, seen through a recording paint device.
#include "i_style.h"
#include "style_test_util.h"
#include "i_base.h"
#include "i_style_def.h"
#include "i_style_records.h"
#include "i_view.h"
#include "recording_painter.h"
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// Each test gets a fresh manager from freshStyleMan and a Tview whose canvas is a QPainter on a
// 400 by 300 RecordingDevice, so every drawing call the manager makes can be read back from the
// device; box and xyBox both cover the whole device.
class StyleFrontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sm = freshStyleMan();
        // The fixture owns this painter and the view only borrows it through canvas.
        painter = std::make_unique<QPainter>(&device);
        view.canvas = painter.get();
        view.box = QRect(0, 0, 400, 300);
        view.xyBox = view.box;
        view.setPpmm(5);
        view.setMp(1);
    }
    // The view's canvas pointer is cleared before the painter is destroyed, and both happen before
    // the manager is freed, so nothing is left pointing at a painter that no longer exists.
    void TearDown() override
    {
        view.canvas = nullptr;
        painter.reset();
        freeStyleMan();
    }
    // A polygon style filled solid red at full opacity.
    void solidRed(Tstyledef& sd)
    {
        sd.setProperty(QStringLiteral("fill.colour"), QStringLiteral("red"));
        sd.setProperty(QStringLiteral("fill.opacity"), QStringLiteral("100"));
    }
    // A copy of everything recorded since the fixture was built or since the last device.clear(),
    // in drawing order.
    std::vector<RecordedCall> calls() const { return device.calls(); }

    TstyleMan* sm = nullptr;
    // Sized to match view.box, so the whole view lands on the recording surface.
    RecordingDevice device{400, 300};
    std::unique_ptr<QPainter> painter;
    Tview view;
    // Corners of a 100 by 100 square from (10, 10) to (110, 110); tests compare recorded bounds
    // against QRectF(10, 10, 100, 100).
    const Tpoints square{{10, 10}, {110, 10}, {110, 110}, {10, 110}};
};

// setStyleDef(nullptr) falls back to defStyleDef, and styleFreed resets the current style only
// when it is handed the current one.
TEST_F(StyleFrontTest, NullSelectsTheDefaultStyleAndAFreedStyleStopsBeingCurrent)
{
    // A fresh manager starts on its default style.
    EXPECT_EQ(sm->styleDef(), sm->defStyleDef.get());
    Tstyledef sd;
    sm->setStyleDef(&sd);
    EXPECT_EQ(sm->styleDef(), &sd);
    sm->setStyleDef(nullptr);
    EXPECT_EQ(sm->styleDef(), sm->defStyleDef.get());

    sm->setStyleDef(&sd);
    Tstyledef other;
    sm->styleFreed(&other);   // not the current one: nothing changes
    EXPECT_EQ(sm->styleDef(), &sd);
    sm->styleFreed(&sd);
    EXPECT_EQ(sm->styleDef(), sm->defStyleDef.get());

    {
        Tstyledef scratch;   // a style going away while current hands the default back
        sm->setStyleDef(&scratch);
    }
    EXPECT_EQ(sm->styleDef(), sm->defStyleDef.get());
}

// Every operation takes its view's scale: pixels per millimetre, and metres per pixel for
// ground-sized styles, whatever a preview left behind.
TEST_F(StyleFrontTest, EveryOperationTakesTheScaleOfItsView)
{
    Tstyledef sd;
    // The world-text overload draws nothing without a text record, so the style gets a text height
    // to make that operation reach the drawing code.
    sd.setProperty(QStringLiteral("text.height"), QStringLiteral("20"));
    const std::function<void()> ops[] = {
        [&] { sm->Point(&view, 5, 5); },
        [&] { sm->Polyline(&view, square, false); },
        [&] { sm->Polygon(&view, square, TiList{}); },
        [&] { sm->TextObject(&view, 50, 50, 12, QStringLiteral("Abc")); },
        [&] { sm->TextObject(&view, Txyvalues{{0, 0}}, &sd); },
        [&] { sm->DrawCaption(&view, 50, 50, QStringLiteral("Abc")); },
        [&] { sm->MeasureCaption(&view, 50, 50, -1000, -1000, 0, QStringLiteral("Abc")); },
        [&] { sm->DrawLineCaption(&view, 50, 50, 1, 0, QStringLiteral("Abc")); },
    };
    // Both values grow on every pass, so the first op runs at ppmm 2.5 and mp 12.5 and the eighth
    // at 6 and 30; a scale left over from the previous op can never match.
    double ppmm = 2, mp = 10;
    for (const auto& op : ops) {
        ppmm += 0.5;
        mp += 2.5;
        view.setPpmm(ppmm);
        view.setMp(mp);
        // Overwritten before each op, so the checks below pass only if the op itself copied the
        // view's scale into the manager.
        sm->ppmm = 1;
        sm->currentMp = 0.001;   // a preview's scale
        op();
        EXPECT_DOUBLE_EQ(sm->ppmm, ppmm);
        // Guards the next check: with view.mp() above 1, it cannot equal the 0.001 planted before
        // the op.
        ASSERT_GT(view.mp(), 1);
        EXPECT_DOUBLE_EQ(sm->currentMp, view.mp());
    }
}

// Drawing with an explicit style, as Point and the world TextObject allow, must not replace the
// style set with setStyleDef.
TEST_F(StyleFrontTest, OperationsGivenAStyleKeepTheCurrentOne)
{
    Tstyledef current, own;
    own.setProperty(QStringLiteral("text.height"), QStringLiteral("20"));
    sm->setStyleDef(&current);
    sm->Point(&view, 5, 5, &own);
    EXPECT_EQ(sm->styleDef(), &current);
    sm->TextObject(&view, Txyvalues{{0, 0}, {10, 0}}, &own);
    EXPECT_EQ(sm->styleDef(), &current);
}

TEST_F(StyleFrontTest, PolygonNeedsMoreThanThreePoints)
{
    Tstyledef sd;
    solidRed(sd);
    sm->setStyleDef(&sd);
    // Only the first three corners: a triangle is refused, and no call reaches the device.
    sm->Polygon(&view, Tpoints(square.begin(), square.begin() + 3), TiList{});
    EXPECT_TRUE(calls().empty());
    sm->Polygon(&view, square, TiList{});
    const auto all = calls();
    ASSERT_FALSE(all.empty());
    // The solid, fully opaque fill is drawn first, as one path with no pen, bounded by the square.
    const RecordedCall& fillCall = all.front();
    EXPECT_EQ(fillCall.kind, RecordedCall::Path);
    EXPECT_EQ(fillCall.brush.color(), qc(0x0000FF));
    EXPECT_EQ(fillCall.pen.style(), Qt::NoPen);
    EXPECT_EQ(fillCall.rect, QRectF(10, 10, 100, 100));
}

TEST_F(StyleFrontTest, SeeThroughFillsDrawInsideAClipBeforeTheBoundary)
{
    // The default style: a 60 percent fill goes through the fill renderer.
    sm->Polygon(&view, square, TiList{});
    const auto all = calls();
    ASSERT_GE(all.size(), 2u);
    // The fill goes first and under a clip; the ring is drawn last as a polyline covering the
    // square, and the clip is removed before returning, so later drawing on the same painter is
    // not cut to this polygon.
    EXPECT_TRUE(all.front().hasClip);
    EXPECT_EQ(all.back().kind, RecordedCall::Polyline);   // the ring in the line style, last
    EXPECT_EQ(all.back().rect, QRectF(10, 10, 100, 100));
    EXPECT_FALSE(painter->hasClipping());
}

TEST_F(StyleFrontTest, QuickPolygonsFillFirstThenOutlineEveryRingUnlessSuppressed)
{
    sm->quickpolys = true;
    // The second ring is the square shifted 200 pixels right, still inside the 400-pixel device;
    // TiList{4, 4} tells Polygon that the eight points form two rings of four.
    Tpoints twoRings = square;
    for (const QPoint& p : square) twoRings.push_back(p + QPoint(200, 0));
    for (const bool suppressed : {false, true}) {
        // Cleared so each pass counts only its own calls.
        device.clear();
        sm->supressBoundaries = suppressed;
        sm->Polygon(&view, twoRings, TiList{4, 4});
        const auto all = calls();
        ASSERT_FALSE(all.empty());
        // Both rings are filled in a single path call, one subpath per ring, before any outline.
        EXPECT_EQ(all.front().kind, RecordedCall::Path);
        EXPECT_EQ(all.front().path.toSubpathPolygons().size(), 2);
        const auto outlines = device.callsOf(RecordedCall::Polyline);
        ASSERT_EQ(outlines.size(), suppressed ? 0u : 2u);
        for (const auto& o : outlines) {
            EXPECT_EQ(o.points.size(), 5);   // closed: the first point again at the end
            EXPECT_EQ(o.points.front(), o.points.back());
        }
    }
}

// With quicktransparent and selected on, exactly three calls come out: a clipped 8-pixel selection
// outline, a clipped tint covering the whole xyBox at alpha 128, and finally the polygon drawn
// with no brush.
TEST_F(StyleFrontTest, TransparentQuickPolygonTintsInsideAClipThenOutlines)
{
    sm->quickpolys = true;
    sm->quicktransparent = true;
    sm->selected = true;
    sm->supressBoundaries = true;
    painter->setBrush(QColor(0, 128, 0));
    sm->Polygon(&view, square, TiList{});
    const auto all = calls();
    ASSERT_EQ(all.size(), 3u);
    // The selection outline and the tint are clipped to the polygon; the clip is gone afterwards.
    EXPECT_TRUE(all[0].hasClip);
    EXPECT_EQ(all[0].pen.width(), 8);
    EXPECT_EQ(all[0].pen.color(), qc(0x00FFFF));
    EXPECT_TRUE(all[1].hasClip);
    EXPECT_EQ(all[1].brush.color().alpha(), 128);
    EXPECT_EQ(all[1].rect, QRectF(view.xyBox));
    EXPECT_FALSE(painter->hasClipping());
    EXPECT_EQ(all[2].kind, RecordedCall::Polygon);
    EXPECT_EQ(all[2].brush.style(), Qt::NoBrush);
}

TEST_F(StyleFrontTest, GhostAndQuickLinesUseTheCanvasPen)
{
    // In ghost mode, a closed line of four points is drawn as one 5-point polyline using the pen
    // from ghostcolour in a non-solid style; a one-point line draws nothing.
    sm->ghost = true;
    sm->Polyline(&view, square, true);
    sm->Polyline(&view, Tpoints{{1, 1}}, false);   // too short
    const auto lines = device.callsOf(RecordedCall::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points.size(), 5);
    EXPECT_EQ(lines[0].pen.color(), qc(sm->ghostcolour));
    EXPECT_NE(lines[0].pen.style(), Qt::SolidLine);
}

// With showLineEnds on, the first and last points each get an 8 by 8 ellipse centred on them (for
// (10, 20) that spans 6 to 14 and 16 to 24), even though the style draws no line; the middle
// vertex gets none.
TEST_F(StyleFrontTest, LineEndsAreMarkedEvenForALineStyleOfNone)
{
    Tstyledef sd;
    sd.setProperty(QStringLiteral("line.type"), QStringLiteral("none"));
    sm->setStyleDef(&sd);
    sm->showLineEnds = true;
    sm->Polyline(&view, Tpoints{{10, 20}, {50, 60}, {90, 20}}, false);
    const auto marks = device.callsOf(RecordedCall::Ellipse);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].rect, QRectF(6, 16, 8, 8));
    EXPECT_EQ(marks[1].rect, QRectF(86, 16, 8, 8));
    for (const auto& m : marks) {
        EXPECT_EQ(m.brush.color(), qc(0x00FFFF));
        EXPECT_EQ(m.pen.color(), qc(0x0000FF));
    }
}

TEST_F(StyleFrontTest, VertexMarkersPointAlongTheLineAndFlagCoincidentVertices)
{
    // With showvertices on, each of the four points gets one image marker, the repeated (60, 50)
    // included, and no ellipse is drawn for this line.
    sm->showvertices = true;
    sm->Polyline(&view, Tpoints{{10, 50}, {60, 50}, {60, 50}, {60, 100}}, false);
    // A repeated vertex still has a direction from its other neighbour.
    const auto images = device.callsOf(RecordedCall::Image);
    EXPECT_EQ(images.size(), 4u);
    EXPECT_TRUE(device.callsOf(RecordedCall::Ellipse).empty());
    // The first marker sits on (10, 50) and points right: the triangle's tip (up in the bitmap)
    // turns to +x.
    ASSERT_FALSE(images.empty());
    // Maps the bitmap point 5 above its centre through the marker's transform; landing on (15,
    // 50), 5 pixels along +x from (10, 50), shows the marker was turned to face along the first
    // segment.
    const QPointF tip = images[0].transform.map(QPointF(0, -5));
    EXPECT_NEAR(tip.x(), 15, 1e-6);
    EXPECT_NEAR(tip.y(), 50, 1e-6);

    // The markers are 32-bit with a transparent background, so white marks would survive too.
    ASSERT_TRUE(sm->vertexBM && sm->vertexBM2);
    // Both marker bitmaps are checked alike: 10 by 10, with a transparent corner and an opaque
    // centre.
    for (const QImage* bm : {sm->vertexBM.get(), sm->vertexBM2.get()}) {
        EXPECT_EQ(bm->size(), QSize(10, 10));
        EXPECT_TRUE(bm->hasAlphaChannel());
        EXPECT_EQ(qAlpha(bm->pixel(0, 0)), 0);
        EXPECT_GT(qAlpha(bm->pixel(5, 5)), 0);
    }
    EXPECT_GT(qBlue(sm->vertexBM2->pixel(5, 5)), qRed(sm->vertexBM2->pixel(5, 5)));

    device.clear();
    // Three identical points have no direction at all; each is drawn as an unfilled 12 by 12
    // ellipse centred on (30, 30), so its rect starts at 30 - 6 = 24.
    sm->Polyline(&view, Tpoints{{30, 30}, {30, 30}, {30, 30}}, false);
    const auto red = device.callsOf(RecordedCall::Ellipse);
    ASSERT_EQ(red.size(), 3u);
    EXPECT_EQ(red[0].rect, QRectF(24, 24, 12, 12));
    EXPECT_EQ(red[0].pen.color(), qc(0x0000FF));
    EXPECT_EQ(red[0].brush.style(), Qt::NoBrush);
}

// A style with only a caption draws no text, while one that also sets text.height draws something.
TEST_F(StyleFrontTest, WorldTextObjectsNeedATextRecord)
{
    Tstyledef bare, withText;
    bare.caption = QStringLiteral("Bare");
    withText.caption = QStringLiteral("Lake");
    withText.setProperty(QStringLiteral("text.height"), QStringLiteral("40"));
    sm->TextObject(&view, Txyvalues{{0, 0}}, &bare);
    EXPECT_TRUE(device.callsOf(RecordedCall::Text).empty());
    sm->TextObject(&view, Txyvalues{{0, 0}}, &withText);
    EXPECT_FALSE(device.calls().empty());
}

TEST_F(StyleFrontTest, CaptionsDropSectionSignsAndKeepTheDefaultSymbol)
{
    // A distinctive symbol type, so the later check catches caption drawing that replaces the
    // default symbol's type.
    sm->defSymbol->symbolType = QStringLiteral("solid square");
    const QRect before(1, 2, 3, 4);
    sm->LastCaptionBox = before;
    // A caption made only of section signs is empty once they are dropped: no call is made,
    // LastCaptionBox is untouched, and measuring gives an empty QRect.
    sm->DrawCaption(&view, 100, 100, QStringLiteral("§§"));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(sm->LastCaptionBox, before);
    EXPECT_EQ(sm->MeasureCaption(&view, 100, 100, -1000, -1000, 0, QStringLiteral("§")), QRect());

    sm->DrawCaption(&view, 100, 100, -1000, -1000, 0.25, QStringLiteral("Ri§ver"));
    EXPECT_EQ(sm->defSymbol->symbolType, QStringLiteral("solid square"));
    EXPECT_DOUBLE_EQ(sm->LastCaptionAngle, 0.25);
    QString drawn;
    for (const auto& c : device.callsOf(RecordedCall::Text)) drawn += c.text;
    EXPECT_FALSE(drawn.contains(QChar(0x00A7)));
    EXPECT_NE(sm->LastCaptionBox, before);
    // Measuring the text without the sign, at the same place and angle, gives the box that drawing
    // left behind, so the sign is dropped before the caption is laid out.
    EXPECT_EQ(sm->MeasureCaption(&view, 100, 100, -1000, -1000, 0.25, QStringLiteral("River")), sm->LastCaptionBox);
}

TEST_F(StyleFrontTest, LineCaptionsAboveTheLineStayUprightWhicheverWayItRuns)
{
    Tstyledef sd;
    // lineJustifyName turns a location number into the text the property expects; setStyleDef must
    // then build a caption record with that location.
    sd.setProperty(QStringLiteral("caption.location"), TstyleMan::lineJustifyName(3));
    sd.setProperty(QStringLiteral("caption.label offset y"), QStringLiteral("2"));
    sm->setStyleDef(&sd);
    ASSERT_TRUE(sd.cap);
    ASSERT_EQ(sd.cap->location, 3);
    // Whether the same horizontal line runs left to right or right to left, the caption stays at
    // angle 0 instead of turning upside down, and its box still sits above y = 150.
    for (const double dx : {1.0, -1.0}) {
        sm->DrawLineCaption(&view, 200, 150, dx, 0, QStringLiteral("High Street"));
        EXPECT_NEAR(sm->LastCaptionAngle, 0, 1e-12) << dx;
        ASSERT_FALSE(sm->LastCaptionBox.isEmpty()) << dx;
        EXPECT_LT(sm->LastCaptionBox.center().y(), 150) << dx;   // above the line on screen
    }
    // Below the line (location 4) on the same right-to-left line.
    sd.setProperty(QStringLiteral("caption.location"), TstyleMan::lineJustifyName(4));
    sm->DrawLineCaption(&view, 200, 150, -1, 0, QStringLiteral("High Street"));
    EXPECT_GT(sm->LastCaptionBox.center().y(), 150);
}

}  // namespace
