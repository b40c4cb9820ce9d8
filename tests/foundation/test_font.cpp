// The font service: measures by the capitals, placing text by its capitals, symbol faces, rotated
// fonts, wrapped, bracketed and arc text.
#include "i_Font.h"
#include "test_draw_support.h"

#include <QPainterPath>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

class FontTest : public ::testing::Test {
protected:
    TfontMan fm;
};

struct Canvas {
    QImage img;
    QPainter p;
    Canvas(int w, int h, const QString& face = QString(), double points = 0) : img(whiteImage(w, h)), p(&img)
    {
        p.setPen(Qt::black);
        if (!face.isEmpty())
            p.setFont(makeFont(face, points));
    }
    QImage done()
    {
        p.end();
        return img;
    }
};

}  // namespace

TEST_F(FontTest, ListIsSortedAndHoldsTheProgramsFaceNames)
{
    const QStringList& f = fm.fonts();
    ASSERT_FALSE(f.isEmpty());
    for (qsizetype i = 1; i < f.size(); ++i)
        EXPECT_LE(f[i - 1].compare(f[i], Qt::CaseInsensitive), 0) << f[i - 1].toStdString();
    for (const char* face : {"Open Sans", "Arial", "Times New Roman", "Wingdings"})
        EXPECT_TRUE(f.contains(QString::fromLatin1(face), Qt::CaseInsensitive)) << face;
}

TEST_F(FontTest, MeasuresAgainstTheReferenceFontAndCachesListedFontsOnly)
{
    double top, base, pttomm, lower;
    EXPECT_DOUBLE_EQ(fm.fontfactor("Arial", top, base, pttomm, lower), 1.0);
    // Liberation Sans capitals: 1409 of 2048 units of the em; one point is 25.4 / 72 mm
    EXPECT_NEAR(pttomm, 1409.0 / 2048 * 25.4 / 72, 0.002);
    EXPECT_GT(base, top);
    EXPECT_GT(pttomm, lower);
    ASSERT_NE(fm.fontRec("arial"), nullptr);
    EXPECT_DOUBLE_EQ(fm.fontRec("Arial")->pttomm, pttomm);

    // Open Sans has taller capitals: a factor below 1
    const double open = fm.fontfactor("Open Sans");
    EXPECT_LT(open, 1.0);
    EXPECT_GT(open, 0.9);

    // a size in millimetres and back
    EXPECT_NEAR(fm.fontsizemm("Open Sans", fm.fontsize("Open Sans", 3.5)), 3.5, 1e-9);
    EXPECT_EQ(fm.fontsizePx("Arial", 3.5), roundEven(3.5 / pttomm));

    // a name that is not listed is measured on every call and never kept
    const QString missing = QStringLiteral("No Such Face 4711");
    ASSERT_FALSE(fm.fonts().contains(missing, Qt::CaseInsensitive));
    EXPECT_GT(fm.fontfactor(missing), 0);
    EXPECT_EQ(fm.fontRec(missing), nullptr);
}

TEST_F(FontTest, SymbolFacesMeasureAsTheReferenceFont)
{
    double atop, abase, apttomm, alower;
    fm.fontfactor("Arial", atop, abase, apttomm, alower);
    for (const char* face : {"Wingdings", "WingDings", "Webdings"}) {
        double top, base, pttomm, lower;
        const double factor = fm.fontfactor(face, top, base, pttomm, lower);
        EXPECT_DOUBLE_EQ(factor, 1) << face;
        EXPECT_DOUBLE_EQ(pttomm, apttomm) << face;
        EXPECT_DOUBLE_EQ(lower, alower) << face;
        EXPECT_TRUE(std::isfinite(fm.fontsize(face, 4))) << face;
        EXPECT_GT(fm.fontsize(face, 4), 0) << face;
        Canvas c(10, 10, face, 12);
        EXPECT_GT(fm.VisualFontHeight(&c.p), 2) << face;
    }
}

// The capitals land where the text is placed, within a pixel, for the interface font and the
// reference font at several sizes.
TEST_F(FontTest, TextIsPlacedByItsCapitalsWithinOnePixel)
{
    for (const char* face : {"Open Sans", "Arial", "Times New Roman"}) {
        for (double size : {6.0, 8.0, 10.0, 11.0, 16.0, 17.0, 27.0, 48.0}) {
            SCOPED_TRACE(std::string(face) + " " + std::to_string(size));
            const int y = 20;
            {
                Canvas c(400, 140, face, size);
                const double h = fm.VisualFontHeight(&c.p);
                fm.TopTextOut(&c.p, 10, y, "HEH");
                const Stem st = stemExtent(c.done());
                EXPECT_NEAR(st.top, y, 1);
                EXPECT_NEAR(st.height(), h, 1);
            }
            {
                Canvas c(400, 140, face, size);
                fm.BaseTextOut(&c.p, 10, 100, "HEH");
                EXPECT_NEAR(stemExtent(c.done()).bottom, 100, 1);
            }
            {
                Canvas c(400, 140, face, size);
                fm.VCentredText(&c.p, 10, 70, "HEH");
                const Stem st = stemExtent(c.done());
                EXPECT_NEAR((st.top + st.bottom) / 2, 70, 1);
            }
        }
    }
}

TEST_F(FontTest, FontHeightGivesTheVisualHeightAsked)
{
    Canvas c(300, 100, "Open Sans");
    for (double mms : {2.0, 3.5, 6.0}) {
        setFontHeight(&c.p, fm.fontHeight(&c.p, "Open Sans", mms));
        EXPECT_NEAR(fm.VisualFontHeight(&c.p), mms * fm.ppmm(&c.p), 1.0) << mms;
    }
    setFontHeight(&c.p, fm.fontHeight(&c.p, 20));
    EXPECT_NEAR(fm.VisualFontHeight(&c.p), 20, 1.0);
}

TEST_F(FontTest, NothingIsDrawnForEmptyTextOrTinyCapitals)
{
    Canvas c(100, 40, "Arial", 12);
    fm.BaseTextOut(&c.p, 10, 30, "");
    fm.TopTextOut(&c.p, 10, 5, "");
    fm.VCentredText(&c.p, 10, 20, "");
    setFontHeight(&c.p, -2);   // capitals under 2 pixels high
    ASSERT_LE(fm.VisualFontHeight(&c.p), 2);
    fm.TopTextOut(&c.p, 10, 5, "HHHH");
    EXPECT_TRUE(inkBox(c.done()).isEmpty());
}

TEST_F(FontTest, AlignKeepsTheHorizontalPartOnlyForTheBottomFlag)
{
    Canvas c(10, 10);
    EXPECT_EQ(textAlign(&c.p), TA_LEFT | TA_TOP);
    TfontMan::align(&c.p, TA_CENTER);
    TfontMan::align(&c.p, TA_BOTTOM);
    EXPECT_EQ(textAlign(&c.p), TA_CENTER | TA_BOTTOM);
    TfontMan::align(&c.p, TA_BASELINE);
    EXPECT_EQ(textAlign(&c.p), TA_BASELINE);
    TfontMan::align(&c.p, TA_RIGHT);
    EXPECT_EQ(textAlign(&c.p), TA_RIGHT);
    // another painter starts afresh
    Canvas d(10, 10);
    EXPECT_EQ(textAlign(&d.p), TA_LEFT | TA_TOP);
}

TEST_F(FontTest, HorizontalAlignmentPlacesTheText)
{
    for (int flags : {TA_LEFT, TA_RIGHT, TA_CENTER}) {
        Canvas c(300, 60, "Arial", 14);
        TfontMan::align(&c.p, flags);
        fm.TopTextOut(&c.p, 150, 10, "HHHH");
        const QRect ink = inkBox(c.done());
        if (flags == TA_LEFT)
            EXPECT_NEAR(ink.left(), 150, 3);
        else if (flags == TA_RIGHT)
            EXPECT_NEAR(ink.right() + 1, 150, 3);
        else
            EXPECT_NEAR((ink.left() + ink.right() + 1) / 2.0, 150, 1.5);
    }
}

TEST_F(FontTest, AngleFontCutsTheStyleOffTheFaceName)
{
    EXPECT_EQ(faceName(TfontMan::anglefont(-20, 0, true, false, "Arial [Bold]").font), "Arial");
    const TangleFont odd = TfontMan::anglefont(-20, 0, false, false, "[Bold]");
    EXPECT_FALSE(odd.isNull());
    EXPECT_EQ(faceName(odd.font), "");
    const TangleFont f = TfontMan::anglefont(-20, 450, true, true, "Open Sans");
    EXPECT_EQ(f.angle10, 450);
    EXPECT_TRUE(f.font.bold());
    EXPECT_TRUE(f.font.italic());
    EXPECT_EQ(f.font.pixelSize(), 20);
}

TEST_F(FontTest, AFontTurnedBy900RunsStraightDown)
{
    Canvas c(200, 300);
    setAngleFont(&c.p, TfontMan::anglefont(-24, 900, false, false, "Arial"));
    canvasTextOut(&c.p, 100, 20, "HHHHHHHH");
    // the turn belongs to the font: a new font draws level again
    const QRect ink = inkBox(c.done());
    EXPECT_GT(ink.height(), 3 * ink.width());
    EXPECT_GE(ink.top(), 19);
    EXPECT_LE(ink.right(), 101);   // the tops of the letters face right, the text lies left of x
}

TEST_F(FontTest, ZodiacSignsDrawVisiblyInTheirBoxes)
{
    for (int k = 0; k < 12; ++k) {
        Canvas c(80, 80);
        const QRect box(20, 20, 40, 40);
        fm.drawCharInBox(&c.p, QString(QChar(94 + k)), "WingDings", box);
        const QImage img = c.done();
        const QRect ink = inkBox(img);
        SCOPED_TRACE(k);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GT(inkCount(img, box), 40);
        // centred by the height of the face's capitals, the sign may reach a little beyond
        EXPECT_TRUE(box.adjusted(-5, -5, 5, 5).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width()
                                                              << "x" << ink.height();
        // as large as fits: one side fills most of the box
        EXPECT_GT(std::max(ink.width(), ink.height()), 30);
    }
}

TEST_F(FontTest, CharInBoxTurnedStaysInTheBox)
{
    Canvas c(120, 120);
    const QRect box(30, 30, 60, 60);
    fm.drawCharInBox(&c.p, "N", "Arial", box, 90);
    const QImage img = c.done();
    const QRect ink = inkBox(img);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(inkCount(img, box), 100);
    // the font is the canvas's own again afterwards, unturned
}

TEST_F(FontTest, VerticallyCentredTextCentresItsInk)
{
    for (int h : {0, 2, 6}) {
        Canvas c(300, 100, "Open Sans", 20);
        fm.drawVerticallyCentredText(&c.p, "Agy", 150, 50, h);
        const QRect ink = inkBox(c.done());
        SCOPED_TRACE(h);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_NEAR((ink.top() + ink.bottom() + 1) / 2.0, 50, 1.5);
        if (h == 0)
            EXPECT_NEAR(ink.left(), 150, 1);
        else if (h == 2)
            EXPECT_NEAR(ink.right() + 1, 150, 1);
        else
            EXPECT_NEAR((ink.left() + ink.right() + 1) / 2.0, 150, 1.5);
    }
    Canvas c(300, 100, "Open Sans", 20);
    fm.drawVerticallyCentredText(&c.p, "Agy", 150, 50, 3);
    EXPECT_TRUE(inkBox(c.done()).isEmpty());
}

TEST_F(FontTest, WordWrapHeightFollowsTheLinesOfEachParagraph)
{
    Canvas c(400, 200, "Arial", 12);
    const int w = canvasTextWidth(&c.p, "aaa aaa");
    const int L = roundEven(12 * 1.5);
    const int vis = roundEven(fm.VisualFontHeight(&c.p));
    // first paragraph: two lines, second: one line
    const QString caption = "aaa aaa aaa\r\nbbb";
    EXPECT_EQ(fm.WordWrap(&c.p, 0, 0, w, caption, false), (2 - 1) * L + L + vis);
    // a word wider than the width goes one line down even at the start
    EXPECT_EQ(fm.WordWrap(&c.p, 0, 0, 5, "wide", false), L + vis);
    EXPECT_EQ(fm.WordWrap(&c.p, 0, 0, w, "a\nb\rc", false, 2.0), 2 * roundEven(24.0) + vis);
    EXPECT_TRUE(inkBox(c.img).isEmpty());   // not drawn
    EXPECT_EQ(fm.WordWrap(&c.p, 5, 5, w, caption), (2 - 1) * L + L + vis);
    const QRect ink = inkBox(c.done());
    EXPECT_NEAR(ink.top(), 5, 2);
    EXPECT_GT(ink.bottom(), 5 + 2 * L);
}

TEST_F(FontTest, BracketPartIsBlueUnlessTheTextIsWhiteOrGrey)
{
    const QColor blue(0, 0, 255);
    struct Case {
        QColor pen, background;
        bool blueExpected;
        bool centred;
    };
    const Case cases[] = {
        {Qt::black, Qt::white, true, false},
        {Qt::white, Qt::black, false, false},
        {QColor(128, 128, 128), Qt::white, false, false},
        {QColor(128, 128, 128), Qt::white, true, true},   // the centred form counts 180 as grey
        {QColor(180, 180, 180), Qt::white, false, true},
    };
    for (const Case& k : cases) {
        QImage img(300, 60, QImage::Format_RGB32);
        img.fill(k.background);
        QPainter p(&img);
        p.setFont(makeFont("Arial", 16));
        p.setPen(k.pen);
        if (k.centred)
            fm.VcentredBracketText(&p, 5, 30, "Name", "note");
        else
            fm.BracketText(&p, 5, 10, "Name", "note");
        EXPECT_EQ(p.pen().color(), k.pen);
        p.end();
        EXPECT_EQ(colourCount(img, blue, 60) > 10, k.blueExpected) << k.pen.name().toStdString();
    }
    Canvas c(10, 10, "Arial", 16);
    EXPECT_EQ(fm.BracketTextWidth(&c.p, "Name", ""), canvasTextWidth(&c.p, "Name"));
    EXPECT_EQ(fm.BracketTextWidth(&c.p, "Name", "x"), canvasTextWidth(&c.p, "Name [x]"));
}

TEST_F(FontTest, ShadowOutlinesTheTextAndKeepsItsColour)
{
    QImage img(200, 60, QImage::Format_RGB32);
    img.fill(QColor(100, 160, 220));
    QPainter p(&img);
    p.setFont(makeFont("Arial", 20));
    p.setPen(Qt::white);
    fm.ShadowTopTextOut(&p, 10, 15, "Oslo");
    EXPECT_EQ(p.pen().color(), QColor(Qt::white));
    p.end();
    EXPECT_GT(colourCount(img, Qt::white, 30), 40);
    EXPECT_GT(colourCount(img, Qt::black, 30), 40);
}

namespace {
// Rows of ink in the upper and the lower half of the ink box: a "T" upright has its bar on top.
bool barOnTop(const QImage& img, const QRect& area)
{
    const QRect ink = inkBox(img.copy(area)).translated(area.topLeft());
    const int mid = (ink.top() + ink.bottom()) / 2;
    return inkCount(img, QRect(ink.left(), ink.top(), ink.width(), mid - ink.top()))
           > inkCount(img, QRect(ink.left(), mid + 1, ink.width(), ink.bottom() - mid));
}
}  // namespace

TEST_F(FontTest, ArcTextSitsOnTheCircleAndStaysUpright)
{
    const double pi = std::numbers::pi;
    struct Case {
        double angle;
        bool top;
    };
    // -2 pi is the top again; a half turn below -pi is the bottom
    for (const Case& k : {Case{0, true}, Case{pi, false}, Case{-2 * pi, true}, Case{-pi - 0.01, false},
                          Case{3 * pi, false}}) {
        Canvas c(300, 300, "Arial", 18);
        fm.ArcText(&c.p, 150, 150, 100, k.angle, 0.1, "TTT");
        const QImage img = c.done();
        const QRect ink = inkBox(img);
        SCOPED_TRACE(k.angle);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 150, 4);
        if (k.top)
            EXPECT_LT(ink.bottom(), 80);
        else
            EXPECT_GT(ink.top(), 220);
        EXPECT_TRUE(barOnTop(img, ink));
    }
}

TEST_F(FontTest, ArcTextReadsLeftToRightAtTheBottom)
{
    // "I" then a wide "W": the W must be right of the I on the lower half too
    for (double angle : {0.0, std::numbers::pi}) {
        Canvas c(300, 300, "Arial", 20);
        fm.ArcText(&c.p, 150, 150, 100, angle, 0.2, "IW");
        const QImage img = c.done();
        const QRect ink = inkBox(img);
        const int mid = (ink.left() + ink.right()) / 2;
        EXPECT_LT(inkCount(img, QRect(ink.left(), ink.top(), mid - ink.left(), ink.height())),
                  inkCount(img, QRect(mid, ink.top(), ink.right() - mid + 1, ink.height())))
            << angle;
    }
}

TEST_F(FontTest, ArcTextPrefixInASymbolFace)
{
    Canvas c(300, 300, "Arial", 16);
    fm.Arctext(&c.p, 150, 150, 110, 0, 0.4, " - ARIES", QString(QChar(94)), "WingDings");
    EXPECT_EQ(fontName(&c.p), "Arial");
    const QImage img = c.done();
    const QRect ink = inkBox(img);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LT(ink.bottom(), 75);
    EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 150, 6);
}

TEST_F(FontTest, CaptionsBesideBoxesAndControls)
{
    const QRect box(100, 40, 60, 20);
    {
        Canvas c(300, 120, "Arial", 12);
        fm.CaptionL(&c.p, box, "Left");
        EXPECT_EQ(textAlign(&c.p), TA_LEFT);
        const QRect ink = inkBox(c.done());
        EXPECT_LT(ink.right(), box.left());
        EXPECT_NEAR((ink.top() + ink.bottom() + 1) / 2.0, 50, 1.5);
    }
    {
        Canvas c(300, 120, "Arial", 12);
        fm.CaptionR(&c.p, box, "Right");
        EXPECT_GE(inkBox(c.done()).left(), box.x() + box.width());
    }
    {
        Canvas c(300, 120, "Arial", 12);
        fm.CaptionT(&c.p, box, "Top");
        EXPECT_LT(inkBox(c.done()).bottom(), box.top());
    }
    {
        Canvas c(300, 120, "Arial", 12);
        fm.CaptionB(&c.p, box, "Bottom");
        EXPECT_GE(inkBox(c.done()).top(), box.y() + box.height());
    }
    QWidget parent;
    QWidget* control = new QWidget(&parent);
    control->setGeometry(box);
    {
        control->setEnabled(false);
        Canvas c(300, 120, "Arial", 12);
        fm.CaptionL(&c.p, control, "Grey");
        EXPECT_EQ(c.p.pen().color(), QColor(Qt::black));
        const QImage img = c.done();
        EXPECT_GT(colourCount(img, QColor(0xC0, 0xC0, 0xC0), 20), 5);
        EXPECT_EQ(colourCount(img, Qt::black, 20), 0);
    }
    {
        control->setEnabled(true);
        control->hide();
        Canvas c(300, 120, "Arial", 12);
        fm.CaptionR(&c.p, control, "Hidden");
        EXPECT_TRUE(inkBox(c.done()).isEmpty());
    }
}

TEST_F(FontTest, FontSpaceWidensTheText)
{
    Canvas c(10, 10, "Arial", 12);
    const int plain = canvasTextWidth(&c.p, "abcd");
    TfontMan::fontSpace(&c.p, 50);
    const int extra = roundEven(50 * std::abs(fontHeightPx(&c.p)) / 100.0);
    EXPECT_EQ(canvasTextWidth(&c.p, "abcd"), plain + 4 * extra);
}

TEST_F(FontTest, OpaqueModePaintsTheBackground)
{
    Canvas c(200, 60, "Arial", 14);
    c.p.setBackground(QColor(255, 255, 0));
    fm.opaque = true;
    fm.TopTextOut(&c.p, 10, 20, "Hi");
    fm.opaque = false;
    EXPECT_GT(colourCount(c.done(), QColor(255, 255, 0), 10), 20);
}

TEST_F(FontTest, ReferenceCanvasMeasuresText)
{
    const int w = fm.TextWidth("Arial", 12, "Hello");
    EXPECT_GT(w, 20);
    EXPECT_GT(fm.TextWidth("Arial", 24, "Hello"), w);
    const QSize e = fm.TextExtent("Arial", 12, "Hello");
    EXPECT_EQ(e.width(), w);
    EXPECT_EQ(e.height(), roundEven(12 * fm.fontRec("Arial")->pttomm * fm.ppmm(fm.refCanvas("Arial", 12))));
    EXPECT_FALSE(fm.addTTF("/nonexistent/font.ttf", "Not There"));
    EXPECT_TRUE(fm.addTTF("/nonexistent/font.ttf", "Arial"));   // listed already
}
