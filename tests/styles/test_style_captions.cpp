// Captions: symbol-only captions, placement by location and justification, upright text on a
// turned panel, and measuring that draws nothing and agrees with drawing.
#include "i_style.h"
#include "i_style_draw.h"
#include "i_style_text.h"
#include "i_message.h"
#include "i_symbol.h"
#include "recording_painter.h"
#include "style_canvas.h"
#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
// The caption's own marker for no leader tip; both helpers pass it as tipx by default, so a
// caption drawn through them has no leader unless a case gives a real tip.
constexpr int noTip = TcaptionDraw::noTip;

// Each test starts from a caption loaded with no record, whose defaults are location 1, no
// justification, no turn and panel type 1, holding the text "Caption".
class CaptionTest : public StyleCanvasTest {
protected:
    void SetUp() override
    {
        StyleCanvasTest::SetUp();
        cap = std::make_unique<TcaptionDraw>();
        cap->load(nullptr);
        cap->setCaption("Caption");
        // Set after load so the record-free defaults do not decide the text size; every measured
        // box in these tests scales with this height.
        cap->text->height = 5;   // 20 pixels at 4 pixels a millimetre
    }
    // The rectangle measured and the calls a drawing makes, on a recording canvas.
    QRect drawRecorded(RecordingDevice& dev, int x, int y, int tipx = noTip, int tipy = 0, double rot = 0,
                       double offsety = 0, double offsetpercent = 0)
    {
        QPainter p(&dev);
        return cap->draw(&p, x, y, tipx, tipy, rot, offsety, offsetpercent);
    }
    // Measures on a fresh recording device and fails the current test if anything was recorded, so
    // every measurement in this file also checks that measuring paints nothing.
    QRect measured(int x, int y, int tipx = noTip, int tipy = 0, double rot = 0, double offsety = 0,
                   double offsetpercent = 0)
    {
        RecordingDevice dev;
        QPainter p(&dev);
        const QRect r = cap->measure(&p, x, y, tipx, tipy, rot, offsety, offsetpercent);
        EXPECT_TRUE(dev.calls().empty()) << "measuring draws nothing";
        return r;
    }
    std::unique_ptr<TcaptionDraw> cap;
};

// Lines break at \r\n, a lone \r or \n, and a trailing break adds no line: "one\r\ntwo\n" gives 2
// and "a\rb\nc" gives 3. Empty text and just_symbol both mark the caption symbol-only, the latter
// still counting one line.
TEST_F(CaptionTest, CaptionTextSetsTheLines)
{
    struct {
        const char* value;
        int lines;
        bool justSymbol;
    } cases[] = {{"", 0, true}, {"just_symbol", 1, true}, {"one", 1, false}, {"one\r\ntwo\n", 2, false},
                 {"a\rb\nc", 3, false}};
    for (const auto& c : cases) {
        cap->setCaption(c.value);
        EXPECT_EQ(cap->list.size(), c.lines) << c.value;
        EXPECT_EQ(cap->justSymbol, c.justSymbol) << c.value;
    }
    cap->setCaption("one\ntwo");
    EXPECT_EQ(cap->caption(), "one\ntwo");
}

TEST_F(CaptionTest, SymbolOnlyCaptionsDrawNoText)
{
    for (const char* value : {"", "just_symbol"}) {
        cap->setCaption(value);
        RecordingDevice dev;
        EXPECT_TRUE(drawRecorded(dev, 100, 100).isNull()) << value;
        EXPECT_TRUE(dev.callsOf(RecordedCall::Text).empty()) << value;
        EXPECT_TRUE(dev.callsOf(RecordedCall::Polygon).empty()) << "no panel either";
    }
    // a split circle shows the pending area in hectares, named by the first line
    Tsymbol sym;
    sym.uid = 20;
    cap->symbol->symb = &sym;
    cap->symbol->symbolType = "split circle";
    cap->setCaption("Field 7\nsecond");
    // 15000 divided by 10000 gives 1.5, written with two decimals; the first caption line becomes
    // the symbol's font name.
    sm->pendingArea = 15000;
    RecordingDevice dev;
    EXPECT_TRUE(drawRecorded(dev, 100, 100).isNull());
    EXPECT_EQ(sym.fontname, "Field 7");
    EXPECT_EQ(sym.ch, os->DoubleToStr(1.5, 2));
    // sym dies at the end of this test while cap lives on until teardown, so the pointer is
    // cleared to leave nothing dangling.
    cap->symbol->symb = nullptr;
}

TEST_F(CaptionTest, LoadTakesTheRecord)
{
    TcaptionData rec;
    rec.tipsize = 3.5;
    rec.arrowType = 3;
    rec.arrowPath = 1;
    rec.location = 4;
    rec.labelOffsetY = 2;
    rec.pointLabelOffsetY = -8;
    rec.rotation = 0.5;
    rec.font->hJustify = 2;
    rec.font->vjustify = 500;
    rec.font->height = 4;
    rec.panel->backType = 0;
    cap->load(&rec);
    // Record sizes are millimetres turned into pixels at 4 a millimetre: tipsize 3.5 gives 14.
    EXPECT_EQ(cap->panel->tipsize, 14);
    EXPECT_EQ(cap->panel->arrowType, 3);
    EXPECT_EQ(cap->panel->arrowPath, 1);
    EXPECT_EQ(cap->panel->backType, 0);
    EXPECT_EQ(cap->location, 4);
    EXPECT_EQ(cap->hjustify, 2);
    EXPECT_EQ(cap->vjustify, 500);
    EXPECT_DOUBLE_EQ(cap->text->height, 4);
    EXPECT_DOUBLE_EQ(cap->labelOffsetY, 2) << "not a point style: the label offset";
    EXPECT_EQ(cap->symbol->symbolType, "none") << "no symbol record, no symbol";
    cap->load(nullptr);
    EXPECT_EQ(cap->location, 1);
    EXPECT_EQ(cap->hjustify, 0);
    EXPECT_DOUBLE_EQ(cap->rotation, 0);
    EXPECT_EQ(cap->panel->backType, 1);
}

TEST_F(CaptionTest, PanelGrowsByItsMarginsAroundTheText)
{
    cap->panel->backType = 0;
    const QRect bare = measured(200, 150);
    cap->panel->backType = 1;
    cap->panel->hmargin = 8;
    cap->panel->vmargin = 5;
    const QRect boxed = measured(200, 150);
    // Width grows by the full margin of 8 on each side, but height by 3 above and 6 below, 9 in
    // all rather than 5 on each side.
    EXPECT_EQ(boxed, bare.adjusted(-8, -3, 8, 6));
}

TEST_F(CaptionTest, LocationAndJustificationMoveTheBox)
{
    cap->panel->backType = 1;
    // The reference box: location 1 with no justification centres the caption on the anchor (200,
    // 150); each case below is this box moved, never resized.
    const QRect centred = measured(200, 150);
    const int w = centred.width(), h = centred.height();
    struct {
        const char* what;
        int location, hjustify, vjustify;
        double offsety, offsetpercent;
        QPoint shift;
    } cases[] = {
        {"above by half the box plus offsety", 3, 0, 0, 4, 50, {0, -roundEven(4 + h / 2.0)}},
        {"below", 4, 0, 0, 6, 0, {0, 6}},
        {"to the left", 5, 0, 0, 0, 0, {-roundEven(w / 2.0), 0}},
        {"to the right, offset", 6, 0, 0, 3, 0, {roundEven(w / 2.0 + 3), 0}},
        {"left-justified: anchor at the left edge", 1, 1, 0, 0, 0, {roundEven(w / 2.0), 0}},
        {"right-justified", 1, 2, 0, 0, 0, {-roundEven(w / 2.0), 0}},
        {"bottom-justified: anchor at the bottom", 1, 0, 100, 0, 0, {0, -roundEven(h / 2.0)}},
        {"top-justified", 1, 0, 500, 0, 0, {0, roundEven(h / 2.0)}},
        {"no label location keeps the box", 0, 1, 100, 5, 0, {0, 0}},
    };
    // Location 3 moves up by half the height plus offsety, the offset percent making no difference
    // here, while location 4 moves down by offsety alone: with a box 30 high the first case shifts
    // 19 and the second 6. Location 0 ignores justification and offset alike.
    for (const auto& c : cases) {
        cap->location = c.location;
        cap->hjustify = c.hjustify;
        cap->vjustify = c.vjustify;
        EXPECT_EQ(measured(200, 150, noTip, 0, 0, c.offsety, c.offsetpercent), centred.translated(c.shift)) << c.what;
    }
    // left-justified, the anchor sits on the box's left edge (within rounding)
    cap->location = 1;
    cap->hjustify = 1;
    cap->vjustify = 0;
    EXPECT_NEAR(measured(200, 150).left(), 200, 1);
    // turned a quarter, "to the right" goes down the screen
    cap->location = 6;
    cap->hjustify = 0;
    EXPECT_EQ(measured(200, 150, noTip, 0, kPi / 2).topLeft(), centred.translated(0, roundEven(w / 2.0)).topLeft());
}

TEST_F(CaptionTest, TurnedCaptionKeepsItsTextUpright)
{
    cap->panel->backType = 1;
    cap->panel->opacity = 100;
    struct {
        double rotation, textAngle;
    } cases[] = {{3, 3 - kPi}, {-3, -3 + kPi}, {1, 1}, {kPi / 2, kPi / 2}};
    // A turn beyond a quarter has pi taken off or added for the text, so rotation 3 draws text at
    // about -0.14 and -3 at about 0.14, reading upright; 1 and pi/2 keep their angle.
    for (const auto& c : cases) {
        RecordingDevice dev;
        drawRecorded(dev, 200, 150, noTip, 0, c.rotation);
        const auto t = dev.callsOf(RecordedCall::Text);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_NEAR(angleOf(t[0].transform), c.textAngle, 1e-9) << c.rotation;
        // the panel keeps the full turn: its first corner, turned about the centre
        const QRect box = measured(200, 150, noTip, 0, c.rotation);
        // u and v place the box's top-left corner relative to its centre; at rotation 0 the
        // formula gives (left, bottom), so the outline starts at the bottom-left corner and turns
        // about the centre with the full rotation.
        const double cx = box.left() + box.width() / 2.0, cy = box.top() + box.height() / 2.0;
        const double u = box.left() - cx, v = box.top() - cy;
        const QPoint corner(roundEven(u * std::cos(c.rotation) + v * std::sin(c.rotation) + cx),
                            roundEven(u * std::sin(c.rotation) - v * std::cos(c.rotation) + cy));
        EXPECT_EQ(cap->panel->outline.front(), corner) << c.rotation;
    }
}

TEST_F(CaptionTest, MeasureEqualsDraw)
{
    struct {
        const char* what;
        int backType, tipx, tipy;
        double rotation, offsety, offsetpercent;
        int location, hjustify;
    } cases[] = {
        {"plain text", 0, noTip, 0, 0, 0, 0, 1, 0},
        {"turned plain text", 0, noTip, 0, 2.5, 0, 0, 1, 0},
        {"panel", 1, noTip, 0, 0, 0, 0, 1, 0},
        {"panel with a leader", 2, 400, 300, 0, 0, 0, 1, 1},
        {"offset without panel", 0, noTip, 0, 0.4, 5, 20, 3, 0},
        {"tip without panel", 0, 10, 10, 0, 0, 0, 6, 0},
    };
    // Arrow type 1 for every case, so in the tip cases the compared rectangles include whatever
    // the leader adds.
    cap->panel->arrowType = 1;
    for (const auto& c : cases) {
        cap->panel->backType = c.backType;
        cap->location = c.location;
        cap->hjustify = c.hjustify;
        const QRect m = measured(200, 150, c.tipx, c.tipy, c.rotation, c.offsety, c.offsetpercent);
        QImage img = whiteCanvas();
        QPainter p(&img);
        const QRect d = cap->draw(&p, 200, 150, c.tipx, c.tipy, c.rotation, c.offsety, c.offsetpercent);
        p.end();
        EXPECT_EQ(m, d) << c.what;
        EXPECT_FALSE(d.isEmpty()) << c.what;
        EXPECT_GT(inked(img, d.adjusted(-2, -2, 2, 2)), 20) << c.what << ": drawn inside what it occupies";
    }
}

TEST_F(CaptionTest, LeaderRunsFromTheMovedPanelToTheTip)
{
    cap->panel->backType = 1;
    cap->panel->arrowType = 1;
    cap->panel->arrowPath = 0;
    cap->location = 3;
    RecordingDevice dev;
    // Location 3 with offsety 30 lifts the panel above the anchor (200, 150) while the tip (200,
    // 260) lies below, so the leader has to run from the moved panel down to it and end exactly on
    // the tip.
    const QRect box = drawRecorded(dev, 200, 150, 200, 260, 0, 30, 0);
    ASSERT_FALSE(cap->panel->leader.empty());
    EXPECT_EQ(cap->panel->leader.back(), QPoint(200, 260));
    EXPECT_LT(box.bottom(), 150) << "the caption stands above its anchor";
    // a tip on the anchor itself is no tip for the panel
    RecordingDevice dev2;
    drawRecorded(dev2, 200, 150, 200, 150, 0, 30, 0);
    EXPECT_TRUE(cap->panel->leader.empty());
}

TEST_F(CaptionTest, TooSmallTextLeavesAnEmptyBox)
{
    cap->text->height = 0.5;   // 2 pixels
    cap->panel->backType = 1;
    RecordingDevice dev;
    EXPECT_TRUE(drawRecorded(dev, 100, 100).isNull());
    EXPECT_TRUE(dev.callsOf(RecordedCall::Text).empty());
    EXPECT_TRUE(dev.callsOf(RecordedCall::Polygon).empty()) << "no panel for unreadable text";
}

TEST_F(CaptionTest, UnplaceableRotationIsReported)
{
    cap->panel->backType = 1;
    cap->location = 3;
    QString reported;
    // The hook keeps the last reported text; the old hook is put back before the second
    // measurement.
    const TmessageHook old = setMessageHook([&](TmessageKind, const QString& t) {
        reported = t;
        return false;
    });
    // A NaN rotation gives the above-offset of 5 no direction; the problem is reported and the box
    // must match the same caption at location 1 with no offset.
    const QRect r = measured(200, 150, noTip, 0, std::nan(""), 5, 0);
    setMessageHook(old);
    EXPECT_TRUE(reported.startsWith("a")) << reported.toStdString();
    cap->location = 1;
    EXPECT_EQ(r, measured(200, 150)) << "left where it would stand without the offset";
}

// A caption loaded with no record after one with a shadowed panel draws its panel without the shadow.
TEST_F(CaptionTest, CaptionWithoutRecordDropsTheLastShadow)
{
    auto blackFills = [this] {   // the panel body filled black: its shadow
        RecordingDevice dev;
        drawRecorded(dev, 100, 100);
        size_t n = 0;
        for (const auto& c : dev.calls())
            if (c.kind == RecordedCall::Polygon && c.brush.style() != Qt::NoBrush && c.brush.color() == Qt::black) ++n;
        return n;
    };
    TcaptionData rec;
    rec.panel->shadow = 2;
    rec.panel->backType = 1;
    rec.font->height = 5;
    cap->load(&rec);
    // Shadow 2 becomes 8 pixels, like the other record sizes.
    ASSERT_EQ(cap->panel->shadow, 8);
    EXPECT_GT(blackFills(), 0u) << "the shadow";
    cap->load(nullptr);
    // Loading no record replaces the text height, as in SetUp; it is set back to 5 so the panel is
    // drawn and a zero count means only the shadow is gone.
    cap->text->height = 5;
    EXPECT_EQ(cap->panel->shadow, 0);
    EXPECT_EQ(blackFills(), 0u);
}

}  // namespace
