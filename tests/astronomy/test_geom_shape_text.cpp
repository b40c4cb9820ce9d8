// Text as a path along a line: placement, justification, spacing and the world extent.
#include "i_base.h"
#include "i_trans.h"
#include "test_geom_shape.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

struct Box { double x1 = 0, y1 = 0, x2 = 0, y2 = 0; };

class TextPathTest : public GeomShapeTest {
protected:
    const QString font = QStringLiteral("Arial");
    Box bounds(const QString& text, int h, int v, const Txyvalues& xy = {{0, 0}}, double height = 10,
               double maxgap = 0, double rotation = 0)
    {
        Box b;
        lm->GetTextBounds(font, height, h, v, rotation, text, maxgap, xy, b.x1, b.y1, b.x2, b.y2);
        return b;
    }
};

} // namespace

TEST_F(TextPathTest, OneCapitalStandsOnTheBaselineAtTheAnchor)
{
    const Box b = bounds("H", 1, 100, {{3, 4}});
    EXPECT_NEAR(b.x1, 3, 1.5);    // the letter's side bearing only
    EXPECT_NEAR(b.y1, 4, 0.05);   // the baseline
    EXPECT_NEAR(b.y2 - b.y1, 10, 1.5);
    EXPECT_GT(b.x2, b.x1 + 3);
}

TEST_F(TextPathTest, HorizontalJustificationShiftsByTheTextWidth)
{
    const Box start = bounds("Hello", 1, 100), centre = bounds("Hello", 0, 100), end = bounds("Hello", 2, 100);
    const double half = start.x1 - centre.x1, whole = start.x1 - end.x1;
    EXPECT_GT(half, 10);
    EXPECT_NEAR(whole, 2 * half, 0.02);   // a pixel of 1000 to the height
    EXPECT_NEAR(end.x2, 0, 1.5);          // ends at the anchor
    EXPECT_NEAR(centre.x2 - centre.x1, start.x2 - start.x1, 1e-9);
}

TEST_F(TextPathTest, VerticalJustificationMovesTheBaseline)
{
    struct Case { int v; double baseline; };
    const Case cases[] = {{0, -5}, {100, 0}, {200, 10}, {150, 5}, {500, -10}, {600, -20}, {50, 0}, {950, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(bounds("H", 1, c.v).y1, c.baseline, 0.05) << c.v;
}

TEST_F(TextPathTest, RotationTurnsClockwiseOnScreenAndTwoAnchorsSetIt)
{
    const Box flat = bounds("Hello", 1, 100);
    const Box down = bounds("Hello", 1, 100, {{0, 0}}, 10, 0, M_PI / 2);
    EXPECT_GT(flat.x2 - flat.x1, 2 * (flat.y2 - flat.y1));
    EXPECT_GT(down.y2 - down.y1, 2 * (down.x2 - down.x1));
    EXPECT_LT(down.y1, -20);   // runs down the screen, to lower world y
    // the first segment's direction wins over the rotation given
    const Box along = bounds("Hello", 1, 100, {{0, 0}, {0, -50}}, 10, 0, 0);
    EXPECT_NEAR(along.y1, down.y1, 0.02);
    EXPECT_NEAR(along.x2, down.x2, 0.02);
}

TEST_F(TextPathTest, LetterSpacingIsPercentOfTheHeight)
{
    const Box tight = bounds("HH", 1, 100), wide = bounds("HH", 1, 100, {{0, 0}}, 10, 50);
    EXPECT_NEAR((wide.x2 - wide.x1) - (tight.x2 - tight.x1), 5, 0.02);   // one gap of half the height
    const Box one = bounds("H", 1, 100, {{0, 0}}, 10, 50);
    const Box plain = bounds("H", 1, 100);
    EXPECT_NEAR(one.x2, plain.x2, 1e-9);   // a single character gets no spacing
}

TEST_F(TextPathTest, CurvedTextSpreadsOrPlacesItsLetters)
{
    const Txyvalues line{{0, 0}, {100, 0}};
    // spread over the whole line when the gap stays below maxgap percent of the height
    const Box spread = bounds("HHH", 1000, 100, line, 10, 1000);
    EXPECT_NEAR(spread.x1, 0, 1.5);
    EXPECT_NEAR(spread.x2, 100, 1.5);
    EXPECT_NEAR(spread.y1, 0, 0.05);   // upright on the line
    EXPECT_NEAR(spread.y2, 10, 1.5);
    // otherwise packed with the gap limit, placed by the position code
    const Box atStart = bounds("HHH", 1000, 100, line, 10, 0), centred = bounds("HHH", 1100, 100, line, 10, 0),
              atEnd = bounds("HHH", 1200, 100, line, 10, 0);
    EXPECT_NEAR(atStart.x1, 0, 1.5);
    EXPECT_LT(atStart.x2, 40);
    EXPECT_NEAR(centred.x1 + centred.x2, 100, 0.1);
    EXPECT_NEAR(atEnd.x2, 100, 1.5);
    EXPECT_NEAR(atEnd.x2 - atEnd.x1, atStart.x2 - atStart.x1, 0.02);
    // one character: no spacing, its middle half its width from the start, whatever the code
    const Box one = bounds("H", 1100, 100, line, 10, 0);
    EXPECT_NEAR(one.x1, 0, 1.5);
    EXPECT_LT(one.x2, 10);
}

TEST_F(TextPathTest, CurvedTextFollowsTheLinesDirection)
{
    const Box up = bounds("HHHH", 1000, 100, {{0, 0}, {0, 100}}, 10, 1000);
    EXPECT_NEAR(up.y1, 0, 1.5);
    EXPECT_NEAR(up.y2, 100, 1.5);
    EXPECT_LT(up.x2 - up.x1, 15);
    EXPECT_LT(up.x2, 0.5);   // reading upwards, the letters stand left of the line
}

TEST_F(TextPathTest, DegenerateInputGivesTheAnchorOrNothing)
{
    const Box empty = bounds("", 1, 100, {{3, 4}});
    EXPECT_EQ(empty.x1, 3);
    EXPECT_EQ(empty.y2, 4);
    for (double h : {0.0, -5.0, double(NAN), double(INFINITY)}) {
        const Box b = bounds("H", 1, 100, {{3, 4}}, h);
        EXPECT_EQ(b.x1, 3) << h;
        EXPECT_EQ(b.x2, 3) << h;
    }
    Box none{1, 1, 1, 1};
    lm->GetTextBounds(font, 10, 1, 100, 0, "H", 0, {}, none.x1, none.y1, none.x2, none.y2);
    EXPECT_EQ(none.x2, 0);
    // an unknown face still gives an outline, and a long text on a single point starts there
    Box odd;
    lm->GetTextBounds("No Such Face 123", 10, 1000, 100, 0, "Hello", 0, {{0, 0}}, odd.x1, odd.y1, odd.x2, odd.y2);
    EXPECT_NEAR(odd.x1, 0, 1.5);
    EXPECT_GT(odd.x2, 10);
}

TEST_F(TextPathTest, CanvasTransformAndSpacingAreLeftAsTheyWere)
{
    QImage img(50, 50, QImage::Format_RGB32);
    QPainter p(&img);
    p.translate(7, 9);
    const QTransform before = p.worldTransform();
    if (!trans)
        trans = new Ttrans;
    const int depth = trans->depth();
    QPainterPath moved, plain;
    lm->GetTextPath(&p, font, {{10, 20}}, 12, 1, 100, 0.3, "Hi", nullptr, 20, {}, moved);
    EXPECT_EQ(p.worldTransform(), before);
    EXPECT_EQ(trans->depth(), depth);
    EXPECT_EQ(p.font().letterSpacing(), 0);
    EXPECT_EQ(p.backgroundMode(), Qt::TransparentMode);
    p.resetTransform();
    lm->GetTextPath(&p, font, {{10, 20}}, 12, 1, 100, 0.3, "Hi", nullptr, 20, {}, plain);
    EXPECT_EQ(moved.boundingRect(), plain.boundingRect());   // drawing units of the canvas, whatever its transform
    QPainterPath untouched;
    lm->GetTextPath(nullptr, font, {{10, 20}}, 12, 1, 100, 0, "Hi", nullptr, 0, {}, untouched);
    lm->GetTextPath(&p, font, {}, 12, 1, 100, 0, "Hi", nullptr, 0, {}, untouched);
    EXPECT_TRUE(untouched.isEmpty());
}
