// The check box: marks by state, colours, captions, sizes and clicks.
#include "i_Edit.h"
#include "test_base_support.h"

#include "i_Font.h"

#include <QTest>
#include <memory>

using namespace widgets;
using wtest::count;
using wtest::pixel;
using wtest::shot;

namespace {

// Fixture with a 400x200 panel on a 0xF0F0F0 background and an autosized check box at (10, 10);
// that colour is also the default background of inked.
struct CheckTest : wtest::ToolkitTest {
    void SetUp() override
    {
        ToolkitTest::SetUp();
        panel = std::make_unique<QWidget>();
        panel->resize(400, 200);
        setBackground(0xF0F0F0);
        box = new TcheckBox(panel.get());
        box->move(10, 10);
        box->setCaption(QStringLiteral("Show seconds"));
        // The window keeps the focus: the box is painted without the focus frame.
        panel->setFocusPolicy(Qt::StrongFocus);
        panel->setFocus();
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    // Sets the panel's window colour, which a box with colour 0 takes up as its own.
    void setBackground(TColor c)
    {
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, qcolour(c));
        panel->setPalette(pal);
    }
    // Pixels of the mark's colour in the mark's column.
    int markPixels(TColor c)
    {
        const QImage img = shot(box);
        // The mark's column is gp(14) wide, starting at the left edge.
        return inked(img, QRect(0, 0, os->gp(14), box->height()), c);
    }
    // Pixels nearer to the colour than to the background and to black text (text and marks are
    // smoothed).
    static int inked(const QImage& img, const QRect& r, TColor c, TColor background = 0xF0F0F0)
    {
        // Sum of the absolute red, green and blue differences.
        auto dist = [](TColor a, TColor b) {
            return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
                   std::abs(GetBValue(a) - GetBValue(b));
        };
        // a coloured mark's pixels are coloured too, never grey
        auto chroma = [](TColor a) {
            const int r = GetRValue(a), g = GetGValue(a), b = GetBValue(a);
            return std::max({r, g, b}) - std::min({r, g, b});
        };
        // A target with chroma above 24 counts as coloured, and then grey smoothed pixels are left
        // out.
        const bool coloured = chroma(c) > 24;
        int n = 0;
        const QRect box = r.intersected(img.rect());
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const TColor p = pixel(img, x, y);
                // A pixel counts when it is nearer the target than the background, nearer it than
                // black unless black is the target, and coloured when the target is.
                if (dist(p, c) < dist(p, background) && (c == clBlack || dist(p, c) < dist(p, clBlack)) &&
                    (!coloured || chroma(p) > 24))
                    ++n;
            }
        return n;
    }
    std::unique_ptr<QWidget> panel;
    TcheckBox* box = nullptr;
};

} // namespace

TEST_F(CheckTest, MarksFollowTheStateForBoxesAndRadioItems)
{
    // Flags, then the expected mark code and colour: a checked plain box gives 254 in 0x00C800,
    // negative turns that to 0x000080, various gives variousColour, and a disabled box is silver.
    struct Case {
        bool radio, various, checked, negative, enabled;
        int code;
        TColor colour;
    } cases[] = {
        {false, false, false, false, true, 168, 0x0000A0}, {false, false, true, false, true, 254, 0x00C800},
        {false, false, true, true, true, 253, 0x000080},   {false, true, false, false, true, 110, variousColour},
        {false, true, true, true, true, 110, variousColour}, {true, false, false, false, true, 161, 0x0000A0},
        {true, false, true, false, true, 164, 0x00C800},   {true, false, true, true, true, 164, 0x000080},
        {true, true, true, false, true, 165, variousColour}, {false, false, true, false, false, 254, clSilver},
        {false, true, true, false, false, 110, clSilver},
    };
    for (const Case& c : cases) {
        box->asRadio = c.radio;
        box->negative = c.negative;
        box->setVarious(c.various);
        box->setChecked(c.checked);
        box->setEnabled(c.enabled);
        // The case name is the five flags written as 0 or 1 digits.
        const std::string name = std::to_string(c.radio) + std::to_string(c.various) + std::to_string(c.checked) +
                                 std::to_string(c.negative) + std::to_string(c.enabled);
        EXPECT_EQ(box->markCode(), c.code) << name;
        EXPECT_EQ(box->markColour(), c.colour) << name;
        EXPECT_GT(markPixels(c.colour), 3) << name;
    }
}

TEST_F(CheckTest, ColourZeroTakesTheParentsColourOnceAndKeepsIt)
{
    // Colour 0 becomes the panel's 0xF0F0F0 at first use; a later background change and redraw
    // leave it at 0xF0F0F0.
    EXPECT_EQ(box->colour(), TColor(0xF0F0F0));
    QImage img = shot(box);
    EXPECT_EQ(pixel(img, box->width() - 2, 1), TColor(0xF0F0F0));
    setBackground(0x80FF80);
    box->redraw();
    img = shot(box);
    EXPECT_EQ(pixel(img, box->width() - 2, 1), TColor(0xF0F0F0));
}

TEST_F(CheckTest, ABracketedTailIsBlueOnlyWhileEnabled)
{
    box->setCaption(QStringLiteral("Clock [seconds]"));
    // head is the width of "Clock ", so the two boxes split the caption at the bracket with a
    // 2-pixel margin each side.
    const int head = fontMan->TextWidth(os->fontname(), os->fontsize(), QStringLiteral("Clock "));
    const QRect headBox(os->gp(14), 0, head - 2, box->height());
    const QRect tailBox(os->gp(14) + head + 2, 0, box->width() - os->gp(14) - head - 2, box->height());
    QImage img = shot(box);
    EXPECT_GT(inked(img, tailBox, clBlue), 5);
    EXPECT_EQ(inked(img, headBox, clBlue), 0);
    EXPECT_GT(inked(img, headBox, clBlack), 5);
    // Disabled, the whole caption turns silver: no blue tail and no black head.
    box->setEnabled(false);
    img = shot(box);
    EXPECT_EQ(inked(img, tailBox, clBlue), 0);
    EXPECT_EQ(inked(img, headBox, clBlack), 0);
    EXPECT_GT(count(img, tailBox, clSilver, 30), 5);
}

TEST_F(CheckTest, OnlyAUserClickTogglesAndFiresOnce)
{
    int clicks = 0;
    box->onClick = [&](QObject*) { ++clicks; };
    // Setting state from code fires no click.
    box->setChecked(true);
    box->setVarious(true);
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(box->checked());
    // The click cleared checked but left the various mark in place.
    EXPECT_EQ(box->markCode(), 110);   // still mixed: the caller clears that
    // The right button toggles and fires as well.
    QTest::mouseClick(box, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(box->checked());
    EXPECT_EQ(clicks, 2);
}

TEST_F(CheckTest, NaturalSizesFollowTheCaptionAndMagnification)
{
    for (double m : {1.0, 1.6}) {
        Tos& o = wtest::services(m);
        TcheckBox b(panel.get());
        b.setCaption(QString());
        // An empty caption gives gp(150) + gp(15); a caption gives its text width + gp(15), and
        // one line is gp(18) high.
        EXPECT_EQ(b.NaturalWidth(), o.gp(150) + o.gp(15)) << m;
        EXPECT_EQ(b.width(), o.gp(150) + o.gp(15)) << m;
        b.setCaption(QStringLiteral("Seconds"));
        EXPECT_EQ(b.width(), fontMan->TextWidth(o.fontname(), o.fontsize(), QStringLiteral("Seconds")) + o.gp(15))
            << m;
        EXPECT_EQ(b.NaturalHeight(), o.gp(18)) << m;
        // With autosize off and a narrow width, the long caption wraps, so the natural height
        // exceeds two lines.
        b.setAutosize(false);
        b.resize(o.gp(80), 40);
        b.setCaption(QStringLiteral("A caption long enough to wrap over several lines of the box"));
        EXPECT_GT(b.NaturalHeight(), 2 * o.gp(18)) << m;
    }
}

TEST_F(CheckTest, AnAutosizedBoxTakesTheWidthOfItsCaptionAfterAFontChange)
{
    // Told by a redraw or by the rescale event: the box grows with its caption, not only its bitmap.
    for (const bool rescale : {false, true}) {
        // Each pass measures the caption at magnification 1, then moves the service to 1.6 before
        // the box is told.
        wtest::services(1.0);
        TcheckBox b(panel.get());
        b.setCaption(QStringLiteral("Show the seconds hand"));
        const int before = b.width();
        wtest::services(1.6);
        if (rescale) {
            QEvent e(static_cast<QEvent::Type>(rescaleEventType));
            QCoreApplication::sendEvent(&b, &e);
        } else {
            b.redraw();
        }
        EXPECT_EQ(b.width(), b.NaturalWidth()) << rescale;
        EXPECT_GT(b.width(), before) << rescale;
    }
}

TEST_F(CheckTest, ARightAlignedBoxKeepsItsRightEdgeAndDrawsItsMarkThere)
{
    box->rightaligned = true;
    box->setCaption(QStringLiteral("On"));
    // The right edge before the longer caption; the wider box must grow to the left to keep it.
    const int right = box->x() + box->width();
    box->setCaption(QStringLiteral("A much longer caption"));
    EXPECT_EQ(box->x() + box->width(), right);
    box->setChecked(true);
    const QImage img = shot(box);
    // The checked mark is drawn in the last gp(14) columns and not in the first.
    EXPECT_GT(inked(img, QRect(box->width() - os->gp(14), 0, os->gp(14), box->height()), 0x00C800), 3);
    EXPECT_EQ(inked(img, QRect(0, 0, os->gp(14), box->height()), 0x00C800), 0);
    // the mark is whole: no ink in the last column
    EXPECT_EQ(inked(img, QRect(box->width() - 1, 0, 1, box->height()), 0x00C800), 0);
}

TEST_F(CheckTest, AFixedBoxWrapsItsCaptionBelowTheMark)
{
    box->setAutosize(false);
    // Autosize off with a fixed size of gp(90) by gp(60), so the caption must wrap.
    box->resize(os->gp(90), os->gp(60));
    box->setCaption(QStringLiteral("Show the seconds hand on the clock"));
    const QImage img = shot(box);
    // text on at least two lines: ink in the upper and in the lower half right of the mark
    const int half = box->height() / 2;
    EXPECT_GT(inked(img, QRect(os->gp(14), 0, box->width(), half), clBlack), 5);
    EXPECT_GT(inked(img, QRect(os->gp(14), half, box->width(), half), clBlack), 5);
}
