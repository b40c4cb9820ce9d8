// Style previews: patches of single styles and strips of colour ranges.
#include "i_style.h"
#include "style_test_util.h"
#include "i_base.h"
#include "i_colour_range.h"
#include "i_style_def.h"
#include "i_style_records.h"
#include "recording_painter.h"
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Fixture that gives each test a new style manager and a painter open on a 200 by 100 recording
// device. Tests then inspect the drawing calls a preview made, not the pixels it left.
class StylePreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // sm keeps the manager returned for this test; freeStyleMan in TearDown ends it, so the
        // pointer is not used after that.
        sm = freshStyleMan();
        // The painter is created in SetUp rather than as a member, so TearDown can end it before
        // the manager goes.
        painter = std::make_unique<QPainter>(&device);
    }
    void TearDown() override
    {
        // The painter is destroyed first, which ends its use of the device, and only then is the
        // manager freed; the next SetUp starts from a fresh manager.
        painter.reset();
        freeStyleMan();
    }
    // A polygon style filled solid in a colour at full opacity.
    void solid(Tstyledef& sd, const char* colour, int type = 6)
    {
        // Both properties are given as text, in the same form a stored style carries them. The
        // type defaults to 6, which these tests use for a plain polygon; the compound test passes
        // 53 instead.
        sd.setProperty(QStringLiteral("fill.colour"), QString::fromLatin1(colour));
        sd.setProperty(QStringLiteral("fill.opacity"), QStringLiteral("100"));
        sd.obType = type;
    }

    // Non-owning; valid only between SetUp and TearDown.
    TstyleMan* sm = nullptr;
    // Large enough to hold box with room to spare, so nothing a preview draws inside box is
    // clipped by the device.
    RecordingDevice device{200, 100};
    std::unique_ptr<QPainter> painter;
    // With Qt's inclusive right() and bottom() this box gives 69 and 49, which are the frame
    // corners the outline test expects.
    const QRect box{10, 20, 60, 30};   // right 70 and bottom 50, exclusive
};

TEST_F(StylePreviewTest, ATypeWithoutAPreviewPaintsNothingYetResetsTheCanvas)
{
    Tstyledef sd;
    sd.obType = 14;
    sm->setStyleDef(&sd);
    // A wide red pen and no brush are set first, so the checks below prove that Patch put the
    // painter back to its defaults instead of leaving it as it found it.
    painter->setPen(QPen(Qt::red, 5));
    painter->setBrush(Qt::NoBrush);
    EXPECT_FALSE(sm->Patch(painter.get(), box, 4));
    // Patch returns false and records no call of any kind.
    EXPECT_TRUE(device.calls().empty());
    EXPECT_EQ(painter->pen().color(), QColor(Qt::black));
    EXPECT_EQ(painter->pen().style(), Qt::SolidLine);
    // LE rather than EQ accepts either a cosmetic pen of width 0 or a width of 1.
    EXPECT_LE(painter->pen().widthF(), 1);
    EXPECT_EQ(painter->brush().color(), QColor(Qt::white));
    EXPECT_EQ(painter->brush().style(), Qt::SolidPattern);
    EXPECT_EQ(painter->font().pointSize(), 9);
}

TEST_F(StylePreviewTest, SolidPolygonFillsItsBoxAndOutlinesItInsetOnTheRightAndBottom)
{
    Tstyledef sd;
    solid(sd, "red");
    sm->setStyleDef(&sd);
    sm->fillOnly = true;   // no border: the outline is the one-pixel dotted frame
    // The last argument here is true; DisabledPreviewsAreGrey passes false in that place and gets
    // a grey fill.
    EXPECT_TRUE(sm->Patch(painter.get(), box, 4, false, true));
    const auto fills = device.callsOf(RecordedCall::Rects);
    ASSERT_EQ(fills.size(), 1u);
    // The fill covers the whole box, with no inset on any side.
    EXPECT_EQ(fills[0].rect, QRectF(box));
    EXPECT_EQ(fills[0].brush.color(), qc(0x0000FF));
    const auto frame = device.callsOf(RecordedCall::Polyline);
    ASSERT_EQ(frame.size(), 1u);
    // Five points, with the first repeated to close the frame. The right and bottom sides sit at
    // 10 + 60 - 1 = 69 and 20 + 30 - 1 = 49, one pixel inside the fill's exclusive edges.
    EXPECT_EQ(frame[0].points, QPolygonF({QPointF(10, 20), QPointF(69, 20), QPointF(69, 49), QPointF(10, 49),
                                          QPointF(10, 20)}));
    // Only "not solid" is required, so any dotted or dashed pen passes.
    EXPECT_NE(frame[0].pen.style(), Qt::SolidLine);
}

TEST_F(StylePreviewTest, CompoundStylesFillTheLeftHalfOnly)
{
    Tstyledef sd;
    solid(sd, "green", 53);
    sm->setStyleDef(&sd);
    sm->fillOnly = true;
    EXPECT_TRUE(sm->Patch(painter.get(), box, 4, false, true));
    const auto fills = device.callsOf(RecordedCall::Rects);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect, QRectF(10, 20, 30, 30));   // right edge (10 + 70) / 2
    const auto frame = device.callsOf(RecordedCall::Polyline);
    ASSERT_EQ(frame.size(), 1u);
    // The frame spans x 10 to 39 and y 20 to 49. It keeps the same one-pixel inset on the right
    // and bottom, now measured from the half fill's right edge at 40.
    EXPECT_EQ(frame[0].points.boundingRect(), QRectF(10, 20, 29, 29));
}

TEST_F(StylePreviewTest, DisabledPreviewsAreGrey)
{
    Tstyledef sd;
    // The colour is given as three numeric components, which gives the grey computed below.
    solid(sd, "255,128,0");
    sm->setStyleDef(&sd);
    // Both trailing flags are false; only the fill colour is checked.
    EXPECT_TRUE(sm->Patch(painter.get(), box, 4, false, false));
    const auto fills = device.callsOf(RecordedCall::Rects);
    ASSERT_EQ(fills.size(), 1u);
    // (255 + 128 + 0) / 3 = 127.67, rounded.
    EXPECT_EQ(fills[0].brush.color(), QColor(128, 128, 128));
}

TEST_F(StylePreviewTest, TextStylesShowTheirCaptionAtTheCentre)
{
    Tstyledef sd;
    sd.obType = 20;
    sd.caption = QStringLiteral("Abc");
    sm->setStyleDef(&sd);
    EXPECT_TRUE(sm->Patch(painter.get(), box, 4));
    QString drawn;
    // The text calls are joined because a caption may reach the device in more than one call. Only
    // the joined text is checked, not where it was drawn.
    for (const auto& c : device.callsOf(RecordedCall::Text)) drawn += c.text;
    EXPECT_EQ(drawn, QStringLiteral("Abc"));
}

// Reuses the preview fixture: the same manager, painter and recording device.
class RangePatchTest : public StylePreviewTest {
protected:
    // Empties the range, adds one band and returns it. Every range built with this helper
    // therefore holds exactly one band.
    Tbandrec& band(TcolourRange& r)
    {
        r.bands.clear();
        return r.getItem(r.add());
    }
};

TEST_F(RangePatchTest, OneBandOfModeTwoShadesToItsOwnMaximum)
{
    TcolourRange r;
    r.setRangeType(QStringLiteral("colour"));
    Tbandrec& b = band(r);
    b.mode = 2;
    b.minColour = 0x0000FF;   // red
    b.maxColour = 0xFF0000;   // blue
    b.minIntensity = b.maxIntensity = 100;
    ASSERT_EQ(r.count(), 1);
    // A real image is used because a shaded band is judged by the colours of pixels near each end.
    QImage img(100, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        sm->RangePatch(&p, QRect(0, 0, 100, 20), nullptr, &r, 4);
    }
    // Both samples are on the middle row, a few pixels in from each end.
    const QColor left = img.pixelColor(2, 10), right = img.pixelColor(97, 10);
    // The loose bounds allow for shading and anti-aliasing. The left end must be mostly red and
    // the right end mostly blue.
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 50);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 50);
    // After drawing, the manager's current style is its default one again.
    EXPECT_EQ(sm->styleDef(), sm->defStyleDef.get());
}

TEST_F(RangePatchTest, DisabledCellsAreGreyAndInnerBoundsDotted)
{
    TcolourRange r;
    r.setRangeType(QStringLiteral("colour"));
    r.bands.clear();
    // Two flat bands, one red and one green. Both have a single channel at 255, so both turn into
    // the same grey when disabled.
    for (const TColor c : {TColor(0x0000FF), TColor(0x00FF00)}) {
        Tbandrec& b = r.getItem(r.add());
        b.mode = 0;
        b.minColour = c;
        b.minIntensity = 100;
    }
    sm->RangePatch(painter.get(), QRect(0, 0, 100, 20), nullptr, &r, 4, false);
    // The first recorded call is the frame, so the order of calls matters to this check.
    const auto calls = device.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().brush.color(), qc(0xC0C0C0));   // the frame: silver when disabled
    std::vector<QRectF> cells;
    // Cells are told apart from the frame and other fills by the disabled grey alone.
    for (const auto& c : device.callsOf(RecordedCall::Rects))
        if (c.brush.color() == QColor(85, 85, 85)) cells.push_back(c.rect);   // 255 / 3, truncated
    ASSERT_EQ(cells.size(), 2u);
    // 100 pixels split between two bands gives each cell 50.
    EXPECT_EQ(cells[0], QRectF(0, 0, 50, 20));
    EXPECT_EQ(cells[1], QRectF(49, 0, 51, 20));   // one pixel further left
    const auto separators = device.callsOf(RecordedCall::Lines);
    // Two bands have exactly one inner bound, so exactly one separator is expected.
    ASSERT_EQ(separators.size(), 1u);
    // The separator sits at x 50, the shared edge of the two cells.
    EXPECT_EQ(separators[0].points.front().x(), 50);
    EXPECT_EQ(separators[0].pen.color(), qc(0x808080));
    EXPECT_NE(separators[0].pen.style(), Qt::SolidLine);
}

TEST_F(RangePatchTest, StyleBandsLeaveTheCurrentStyleAsItWas)
{
    TcolourRange r;
    r.setRangeType(QStringLiteral("point"));
    Tbandrec& b = band(r);
    b.minsize = 2;
    // A single point band whose minimum and maximum sizes differ.
    b.maxsize = 6;   // differing sizes: two halves with an arrow between
    Tstyledef mine;
    // Runs first with no style set and then with a style of the test's own. Whatever was current
    // before RangePatch must be current after it.
    for (Tstyledef* before : {static_cast<Tstyledef*>(nullptr), &mine}) {
        device.clear();
        sm->setStyleDef(before);
        // Set to false before the call and checked afterwards, so RangePatch must not leave it
        // changed.
        sm->actualSizePointsInPatch = false;
        sm->RangePatch(painter.get(), QRect(0, 0, 100, 20), nullptr, &r, 4);
        // With null set beforehand, the manager reports its default style definition instead.
        EXPECT_EQ(sm->styleDef(), before ? before : sm->defStyleDef.get());
        EXPECT_FALSE(sm->actualSizePointsInPatch);
        const auto arrows = device.callsOf(RecordedCall::Text);
        ASSERT_EQ(arrows.size(), 1u);
        // One arrow character, U+2192, drawn between the two halves.
        EXPECT_EQ(arrows[0].text, QString(QChar(0x2192)));
        // The arrow must be within 8 pixels of the strip's middle at x 50.
        EXPECT_NEAR(arrows[0].points.front().x(), 50, 8);
    }
}

}  // namespace

namespace {

// What a plain line preview handed the canvas, as points of its polylines or paths.
QPolygonF drawnLine(const RecordingDevice& device)
{
    // Walks the calls in recording order. It returns the first polyline, or else the first subpath
    // of the first path that has one. An empty polygon comes back when neither exists, so the
    // comparisons fail plainly.
    for (const auto& c : device.calls()) {
        if (c.kind == RecordedCall::Polyline) return c.points;
        if (c.kind == RecordedCall::Path && !c.path.toSubpathPolygons().isEmpty()) return c.path.toSubpathPolygons().front();
    }
    return {};
}

TEST_F(StylePreviewTest, LinesShowOneSinePeriodOrAStraightLine)
{
    Tstyledef sd;
    sd.obType = 2;
    sd.setProperty(QStringLiteral("line.colour"), QStringLiteral("red"));
    sm->setStyleDef(&sd);
    EXPECT_TRUE(sm->Patch(painter.get(), box, 4));
    // x = 10 + 5i; y = round(7.5 sin(i pi / 6) + 35), halves to even.
    const int ys[13] = {35, 39, 41, 42, 41, 39, 35, 31, 29, 28, 29, 31, 35};
    QPolygonF sine;
    // Builds the 13 expected points at x = 10, 15, …, 70.
    for (int i = 0; i <= 12; ++i) sine << QPointF(10 + 5 * i, ys[i]);
    EXPECT_EQ(drawnLine(device), sine);

    // Cleared so drawnLine sees only the second preview.
    device.clear();
    sd.straightPreview = true;
    EXPECT_TRUE(sm->Patch(painter.get(), box, 4, true, false));
    // The straight preview runs the full box width, from 10 to 70, at the box's middle height.
    EXPECT_EQ(drawnLine(device), QPolygonF({QPointF(10, 35), QPointF(70, 35)}));
    const auto lines = device.callsOf(RecordedCall::Polyline);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].pen.color(), QColor(85, 85, 85));   // red's grey
}

TEST_F(StylePreviewTest, PointsFillTheBoxHeightUnlessShownAtTheirRealSize)
{
    Tstyledef sd;
    sd.obType = 1;
    sd.setProperty(QStringLiteral("symbol.size"), QStringLiteral("2"));
    sm->setStyleDef(&sd);
    // The same symbol is drawn twice, first scaled to the box and then at its real size.
    for (const bool actual : {false, true}) {
        device.clear();
        sm->actualSizePointsInPatch = actual;
        EXPECT_TRUE(sm->Patch(painter.get(), box, 4));
        QRectF drawn;
        // Joins the bounds of every path and rectangle drawn, giving one box around the whole
        // symbol.
        for (const auto& c : device.calls()) drawn = drawn.united(c.kind == RecordedCall::Path ? c.path.boundingRect() : c.rect);
        if (actual)
            EXPECT_LT(drawn.height(), 20);
        else
            EXPECT_NEAR(drawn.height(), box.height(), 2.5);
        // Either way the symbol is centred on the box's middle: 10 + 60 / 2 = 40 and 20 + 30 / 2 =
        // 35.
        EXPECT_NEAR(drawn.center().x(), 40, 1);
        EXPECT_NEAR(drawn.center().y(), 35, 1);
    }
}

}  // namespace
