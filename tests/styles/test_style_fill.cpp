// Area fills: hatch and lattice layout, the background tint, spill-out symbols and the edge band.
#include "bitmap.h"
#include "i_base.h"
#include "i_style.h"
#include "style_test_util.h"
#include "i_style_draw.h"
#include "i_style_filldraw.h"
#include "i_view.h"
#include "recording_painter.h"
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Each test gets a freshly made style manager, freed afterwards.
class FillTest : public ::testing::Test {
protected:
    void SetUp() override { freshStyleMan(); }
    void TearDown() override { freeStyleMan(); }
};

// Start-point y of each line, to compare rows of horizontal hatches.
std::vector<int> ys(const std::vector<ThatchLine>& lines)
{
    std::vector<int> v;
    for (const auto& l : lines) v.push_back(l.a.y());
    return v;
}

TEST_F(FillTest, StraightHatchesStartOnTheCellGrid)
{
    TfillDraw fd;
    std::vector<ThatchLine> lines;

    // Horizontal, spacing 5, box from x = 12: lines from x = 10 at y = 5, 10, ... up to the bottom.
    fd.filltype = 6;
    fd.hatch1->spacing = 5;
    // Lines start at x = 10, the multiple of 5 at or left of 12, and end at 42, the box's right
    // edge. Rows run from 5, the grid line above y = 7, down to 25.
    fd.hatchLines(fd.pattern(QRect(12, 7, 30, 20)), lines);
    EXPECT_EQ(ys(lines), (std::vector<int>{5, 10, 15, 20, 25}));
    for (const auto& l : lines) {
        EXPECT_EQ(l.a.x(), 10);
        EXPECT_EQ(l.b.x(), 42);
        EXPECT_FALSE(l.second);
    }

    // Two strokes, spacings 5 and 3: the grid starts on the cell of 8, the gaps alternate.
    fd.filltype = 5;
    fd.hassecondhatch = true;
    fd.hatch2->spacing = 3;
    // The cell is 5 + 3 = 8, so the grid starts at 16, the multiple of 8 at or left of x = 20.
    // Lines alternate +5 and +3 from there: 16, 21, 24, … 40. Every second line uses the second
    // stroke.
    fd.hatchLines(fd.pattern(QRect(20, 0, 20, 10)), lines);
    ASSERT_EQ(lines.size(), 7u);
    const int xs[] = {16, 21, 24, 29, 32, 37, 40};   // up to the right edge, inclusive
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].a.x(), xs[i]) << i;
        EXPECT_EQ(lines[i].second, i % 2 == 1) << i;
        EXPECT_EQ(lines[i].b.y(), 10);
    }

    // Offset horizontal: odd lines start half a pattern (or half a cell) further left.
    fd.filltype = 8;
    fd.hassecondhatch = false;
    fd.hatch1->patternRepeat = 6;
    fd.hatchLines(fd.pattern(QRect(10, 10, 10, 10)), lines);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].a.x(), 10);
    // With a pattern repeat of 6 the second line starts 6 / 2 = 3 to the left: 10 − 3 = 7.
    EXPECT_EQ(lines[1].a.x(), 7);
    fd.hatch1->patternRepeat = 0;
    fd.hatchLines(fd.pattern(QRect(10, 10, 10, 10)), lines);
    EXPECT_EQ(lines[1].a.x(), 8);   // 10 - 5 / 2, rounded to even

    // Cross hatch: the vertical lines, then the horizontal ones, each counted from 0.
    fd.filltype = 7;
    fd.hatchLines(fd.pattern(QRect(0, 0, 10, 10)), lines);
    // Spacing 5 over 0..10 gives lines at 0, 5 and 10 each way: 3 vertical and 3 horizontal.
    EXPECT_EQ(lines.size(), 6u);
}

// Diagonal lines lie the spacing apart across the lines and cover the whole box.
TEST_F(FillTest, DiagonalHatchesCoverTheBoxAtTheirSpacing)
{
    const QRect box(30, 40, 120, 50);
    for (int type : {2, 3}) {
        TfillDraw fd;
        fd.filltype = type;
        fd.hatch1->spacing = 7;
        std::vector<ThatchLine> lines;
        fd.hatchLines(fd.pattern(box), lines);
        ASSERT_GT(lines.size(), 2u);
        // Signed distance across the lines (normal of direction (1, 1) or (1, -1)).
        const double sy = type == 2 ? 1 : -1;
        auto across = [&](double x, double y) { return (x * -sy + y) / std::sqrt(2.0); };
        auto offsetOf = [&](const ThatchLine& l) { return across(l.a.x(), l.a.y()); };
        for (size_t i = 1; i < lines.size(); ++i)
            EXPECT_NEAR(std::fabs(offsetOf(lines[i]) - offsetOf(lines[i - 1])), 7, 1.5) << type << " " << i;
        double lo = 1e9, hi = -1e9;
        for (const auto& l : lines) lo = std::min(lo, offsetOf(l)), hi = std::max(hi, offsetOf(l));
        // Each box corner lies within one spacing beyond the outermost lines, so no corner is left
        // uncovered.
        for (QPoint c : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
            EXPECT_GE(across(c.x(), c.y()), lo - 7) << type;
            EXPECT_LE(across(c.x(), c.y()), hi + 7) << type;
        }
    }
}

// With a view the diagonal pattern keeps its place on the map while the view pans.
TEST_F(FillTest, DiagonalHatchesStayOnTheMapWhenPanned)
{
    Tview view;
    view.box = QRect(0, 0, 400, 300);
    view.setMp(2);
    view.centrex = 1000;
    view.centrey = 500;
    TfillDraw fd;
    fd.view = &view;
    fd.filltype = 2;
    fd.hatch1->spacing = 6;   // lines 6 apart: y - x steps by 8.5 pixels
    const QRect box(100, 80, 90, 60);
    std::vector<ThatchLine> before, after;
    fd.hatchLines(fd.pattern(box), before);
    view.centrex += 2 * 2;   // the map moves 2 pixels left and 2 down: y - x grows by 4
    view.centrey += 2 * 2;
    fd.hatchLines(fd.pattern(box), after);
    auto inv = [](const ThatchLine& l) { return l.a.y() - l.a.x(); };
    int lo = 1 << 30, hi = -(1 << 30);
    for (const auto& l : before) lo = std::min(lo, inv(l)), hi = std::max(hi, inv(l));
    int compared = 0;
    for (const auto& l : after) {
        const int v = inv(l) - 4;   // where the line lay before the pan
        // Only lines whose pre-pan position falls within the range of the first run are compared,
        // since lines come and go at the box ends.
        if (v < lo || v > hi) continue;
        ++compared;
        // A match within 2 pixels allows for rounding of the 8.5-pixel steps.
        const bool found = std::any_of(before.begin(), before.end(), [&](const ThatchLine& b) { return std::abs(inv(b) - v) <= 2; });
        EXPECT_TRUE(found) << v;
    }
    // Requiring more than five comparisons keeps the test from passing with nothing compared.
    EXPECT_GT(compared, 5);
}

TEST_F(FillTest, LatticeCellsAndRows)
{
    // The cell is the spacing, raised to a minimum of 6 pixels for symbols and 3 for dots, as the
    // cases show.
    struct Case {
        int type;
        double spacing, cell;
        const char* why;
    } cases[] = {
        {9, 4, 6, "symbols: at least 6 pixels"},
        {9, 10, 10, "symbols at their spacing"},
        {10, 2, 3, "dots: at least 3 pixels"},
        {10, 5, 5, "dots at their spacing"},
    };
    for (const Case& c : cases) {
        TfillDraw fd;
        fd.filltype = c.type;
        fd.symbol1->spacing = c.spacing;
        fd.dotspacing = c.spacing;
        const Tpattern p = fd.pattern(QRect(0, 0, 40, 40));
        EXPECT_DOUBLE_EQ(p.c, c.cell) << c.why;
        // Rows lie cell·√3/2 apart, so points form equilateral triangles: a cell of 10 gives rows
        // 8.66 apart.
        EXPECT_DOUBLE_EQ(p.spacing2, c.cell * std::sqrt(3.0) / 2) << c.why;
        std::vector<TlatticePoint> pts;
        fd.latticePoints(p, pts);
        ASSERT_GT(pts.size(), 4u);
        // The second row is half a cell to the left of the first.
        const int row0 = pts.front().y;
        auto second = std::find_if(pts.begin(), pts.end(), [&](const TlatticePoint& q) { return q.y != row0; });
        ASSERT_NE(second, pts.end());
        // The 0.51 tolerance allows for points rounded to whole pixels.
        EXPECT_NEAR(second->x, pts.front().x - c.cell / 2, 0.51) << c.why;
        EXPECT_NEAR(second->y - row0, p.spacing2, 0.51) << c.why;
    }
}

TEST_F(FillTest, JitteredDotsRepeatAtEveryDrawing)
{
    TfillDraw fd;
    fd.filltype = 10;
    fd.dotspacing = 8;
    fd.dotsize = 2;
    const Tpattern p = fd.pattern(QRect(0, 0, 60, 60));
    std::vector<TlatticePoint> plain, first, again;
    fd.latticePoints(p, plain);
    fd.randomness = 50;
    fd.dotsizerandomness = 50;
    // The same pattern drawn again with jitter must give identical points.
    fd.latticePoints(p, first);
    std::srand(12345);   // the process-wide generator is neither used nor disturbed
    fd.latticePoints(p, again);
    EXPECT_EQ(first, again);
    ASSERT_EQ(first.size(), plain.size());
    bool moved = false, grown = false;
    for (size_t i = 0; i < first.size(); ++i) {
        // Within a quarter of the 8-pixel cell.
        EXPECT_LE(std::abs(first[i].x - plain[i].x), 2) << i;   // within a quarter cell
        EXPECT_LE(std::abs(first[i].y - plain[i].y), 2) << i;
        EXPECT_GE(first[i].dot, 2) << i;
        // With dot size 2 and 50 percent size randomness, dots stay between 2 and 6.
        EXPECT_LE(first[i].dot, 6) << i;
        moved = moved || first[i].x != plain[i].x;
        grown = grown || first[i].dot > 2;
    }
    // Both kinds of jitter must have taken effect somewhere.
    EXPECT_TRUE(moved);
    EXPECT_TRUE(grown);
}

TEST_F(FillTest, SecondSymbolAlternatesAlongRowsAndDownColumns)
{
    TfillDraw fd;
    fd.filltype = 9;
    fd.symbol1->spacing = 10;
    fd.hassecondsymbol = true;
    std::vector<TlatticePoint> pts;
    fd.latticePoints(fd.pattern(QRect(0, 0, 30, 30)), pts);
    ASSERT_GT(pts.size(), 3u);
    // Along a row the second symbol alternates: first, second, first…
    EXPECT_FALSE(pts[0].second);
    EXPECT_TRUE(pts[1].second);
    const auto row1 = std::find_if(pts.begin(), pts.end(), [&](const TlatticePoint& q) { return q.y != pts[0].y; });
    ASSERT_NE(row1, pts.end());
    EXPECT_TRUE(row1->second);   // the counter starts at the row number
}

TEST_F(FillTest, SpilledSymbolsAreDrawnWholeOutsideTheClip)
{
    TfillDraw fd;
    fd.filltype = 9;
    fd.opacity = 0;
    fd.symbol1->spacing = 10;
    // Size 8 gives 20-pixel bitmaps here, as the checks below require.
    fd.symbol1->size = 8;   // bitmaps of 20 pixels
    const QRect clip(20, 20, 30, 30);
    for (bool spill : {false, true}) {
        fd.symbolsspillout = spill;
        // Records each painter call with its target rect, pen and clip state.
        RecordingDevice dev(100, 100);
        {
            QPainter p(&dev);
            p.setClipRect(clip);
            fd.Draw(&p, clip);
            EXPECT_TRUE(p.hasClipping()) << "the caller's clip is kept";
        }
        const auto images = dev.callsOf(RecordedCall::Image);
        ASSERT_FALSE(images.empty());
        for (const auto& c : images) {
            EXPECT_EQ(c.rect.size(), QSizeF(20, 20));
            if (spill) {
                EXPECT_FALSE(c.hasClip);
                // When spilling, symbols draw unclipped but only for lattice points whose centre
                // is inside the clip.
                EXPECT_TRUE(clip.contains(c.rect.center().toPoint())) << "only symbols of points inside";
            } else {
                EXPECT_TRUE(c.hasClip);
            }
        }
    }
}

TEST_F(FillTest, BackgroundOnlyTypesAndTheClip)
{
    // Bitmap and landscape fills show the tint alone; the empty fill nothing.
    for (int type : {0, 1, 11, 20, 27}) {
        TfillDraw fd;
        fd.filltype = type;
        // 0x0000FF is read as red by GetRValue, so 50 percent over white gives about (255, 127,
        // 127).
        fd.colour = 0x0000FF;
        fd.opacity = 50;
        QImage im = whiteCanvas(20, 20);
        {
            QPainter p(&im);
            p.setClipRect(QRect(0, 0, 10, 20));
            fd.Draw(&p, QRect(0, 0, 20, 20));
        }
        const TColor inside = pixelColour(im, 5, 5);
        if (type == 0) {
            EXPECT_EQ(inside, clWhite);
        } else {
            EXPECT_EQ(GetRValue(inside), 255) << type;
            EXPECT_NEAR(GetGValue(inside), 127, 1) << type;
            EXPECT_NEAR(GetBValue(inside), 127, 1) << type;
        }
        // The right half lies outside the caller's clip and stays white.
        EXPECT_EQ(pixelColour(im, 15, 5), clWhite) << "outside the caller's clip, type " << type;
        RecordingDevice dev;
        {
            QPainter p(&dev);
            fd.Draw(&p, QRect(0, 0, 20, 20));
        }
        // The tinted types make exactly one recorded call, and the empty fill none.
        EXPECT_EQ(dev.calls().size(), type == 0 ? 0u : 1u) << type;
    }
}

TEST_F(FillTest, GradedEdgeStrokesFourNarrowingPasses)
{
    TfillDraw fd;
    fd.edgewidth = 8;
    fd.edgeopacity = 50;
    fd.edgegraded = true;
    RecordingDevice dev;
    {
        QPainter p(&dev);
        fd.DrawPerimeter(&p, QRect(10, 10, 50, 40));
        // Each pass was clipped, yet the painter is left with no clip.
        EXPECT_FALSE(p.hasClipping()) << "the clip is removed";
    }
    std::vector<double> widths;
    for (const auto& c : dev.calls()) {
        EXPECT_TRUE(c.hasClip);
        widths.push_back(c.pen.widthF());
    }
    // Four passes, each 2 narrower: 8 / 4 = 2 per step.
    EXPECT_EQ(widths, (std::vector<double>{8, 6, 4, 2}));

    fd.edgewidth = 0;
    dev.clear();
    {
        QPainter p(&dev);
        fd.DrawPerimeter(&p, QRect(10, 10, 50, 40));
    }
    // A zero edge width draws nothing.
    EXPECT_TRUE(dev.calls().empty());
}

TEST_F(FillTest, EdgeBandShowsInsideAtItsOpacity)
{
    TfillDraw fd;
    fd.edgewidth = 8;
    fd.edgeopacity = 50;
    fd.edgecolour = 0x0000FF;
    const Tpoints square{{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    QImage im = whiteCanvas(60, 60);
    {
        QPainter p(&im);
        fd.DrawPerimeter(&p, square, QRect(0, 0, 60, 60));
    }
    // y = 11 is one pixel inside the square's top edge, within the 8-pixel band. Red at 50 percent
    // gives green near 128.
    const TColor band = pixelColour(im, 30, 11);
    EXPECT_EQ(GetRValue(band), 255);
    EXPECT_NEAR(GetGValue(band), 128, 2);
    // Three pixels above the square, so outside the ring.
    EXPECT_EQ(pixelColour(im, 30, 8), clWhite) << "outside the ring";
    // The centre is 20 pixels in, beyond the band's width.
    EXPECT_EQ(pixelColour(im, 30, 30), clWhite) << "beyond the band";
}

}   // namespace
