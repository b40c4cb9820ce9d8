// The service object's drawing and colour helpers.
#include "i_Font.h"
#include "i_base.h"
#include "test_base_support.h"
#include "test_draw_support.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPen>
#include <QPicture>
#include <QTableWidget>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

struct Canvas {
    QImage img;
    QPainter p;
    explicit Canvas(int w = 200, int h = 200) : img(whiteImage(w, h)), p(&img) { p.setPen(QPen(Qt::black, 0)); }
    QImage done()
    {
        p.end();
        return img;
    }
};

TColor px(const QImage& img, int x, int y)
{
    const QRgb c = img.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

}  // namespace

TEST(DrawColourTest, FadeColour)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        TColor original, target;
        double percent;
        TColor expected;
    };
    const Case cases[] = {
        {0x000000, 0xFFFFFF, 50, 0x808080},         // 127.5 rounds to the even 128
        {0x123456, 0xFFFFFF, 150, 0xFFFFFF},        // above 100 counts as 100
        {0x123456, 0xFFFFFF, -20, 0x123456},        // below 0 counts as 0
        {0x123456, 0xFFFFFF, nan, 0x123456},        // not a number counts as 0
        {0x123456, -1, 50, -1},                     // no target colour
        {-1, 0xFFFFFF, 50, -1},                     // no colour stays no colour
        {clNone, 0x000000, 50, clNone},
        {0x0000FF, 0x00FF00, 25, RGB(191, 64, 0)},
        {0x102030, 0x102030, 70, 0x102030},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tos::FadeColour(c.original, c.target, c.percent), c.expected)
            << std::hex << c.original << " " << c.target << " " << c.percent;
}

TEST(DrawColourTest, LevelColourRunsFromHighlightToBase)
{
    Tos& o = sharedTos();
    EXPECT_EQ(o.levelcolour(0), o.baseColourHigh);
    EXPECT_EQ(o.levelcolour(34), o.basecolour);
    EXPECT_EQ(o.levelcolour(100), o.basecolour);
    EXPECT_EQ(o.levelcolour(10), Tos::FadeColour(o.baseColourHigh, o.basecolour, 30));
}

TEST(DrawColourTest, SmoothenColourWrapsOnlyContinuousBitmaps)
{
    EXPECT_EQ(Tos::SmoothenColour(nullptr, 0, 0, false), clWhite);
    QImage bm(4, 2, QImage::Format_BGR888);
    bm.fill(Qt::white);
    bm.setPixel(0, 0, qRgb(0, 0, 0));
    bm.setPixel(0, 1, qRgb(0, 0, 0));
    bm.setPixel(3, 0, qRgb(200, 100, 0));
    bm.setPixel(3, 1, qRgb(200, 100, 0));
    EXPECT_EQ(Tos::SmoothenColour(&bm, -0.1, 0, false), clWhite);
    EXPECT_EQ(Tos::SmoothenColour(&bm, 4, 0, false), clWhite);
    EXPECT_EQ(Tos::SmoothenColour(&bm, 0, 2, false), clWhite);
    EXPECT_EQ(Tos::SmoothenColour(&bm, 0, 0, false), clBlack);
    // halfway between black and white
    EXPECT_EQ(Tos::SmoothenColour(&bm, 0.5, 0.5, false), RGB(128, 128, 128));
    // past the last column: the first one when continuous, else the last one itself
    EXPECT_EQ(Tos::SmoothenColour(&bm, 3.5, 0, true), RGB(100, 50, 0));
    EXPECT_EQ(Tos::SmoothenColour(&bm, 3.5, 0, false), RGB(200, 100, 0));
    // a row past the bottom wraps to the top (same colours here)
    EXPECT_EQ(Tos::SmoothenColour(&bm, 0, 1.5, true), clBlack);
}

TEST(DrawPenTest, DottedPensDashAsAsked)
{
    {
        Canvas c(40, 10);
        c.p.setPen(Tos::dottedpen(clBlack));
        c.p.drawLine(0, 5, 19, 5);
        EXPECT_EQ(inkCount(c.done(), QRect(0, 0, 40, 10)), 10);   // every other pixel
    }
    {
        Canvas c(40, 20);
        c.p.setPen(Tos::dottedpen(clBlack, 3, 5));
        c.p.drawLine(0, 10, 32, 10);
        const QImage img = c.done();
        EXPECT_EQ(inkBox(img).height(), 3);
        // 3 on, 5 off
        EXPECT_TRUE(inked(img.pixel(1, 10)));
        EXPECT_FALSE(inked(img.pixel(5, 10)));
        EXPECT_TRUE(inked(img.pixel(9, 10)));
    }
    EXPECT_EQ(Tos::solidpen(clRed).style(), Qt::SolidLine);
    EXPECT_TRUE(Tos::solidpen(clRed).isCosmetic());
    EXPECT_EQ(Tos::dottedpensparse(clBlack, 4).dashPattern(), Tos::dottedpen(clBlack, 1, 4).dashPattern());
}

TEST(DrawBoxTest, BitmapToBoxKeepsProportionsAndFillsTheBands)
{
    QImage bm(100, 50, QImage::Format_BGR888);
    bm.fill(Qt::red);
    struct Case {
        QRect box, used;
        QPoint band;   // a point in a filled band
    };
    const Case cases[] = {
        {QRect(0, 0, 100, 100), QRect(0, 25, 100, 50), QPoint(50, 10)},
        {QRect(0, 0, 200, 50), QRect(50, 0, 100, 50), QPoint(10, 25)},
        {QRect(10, 20, 50, 50), QRect(10, 32, 50, 25), QPoint(30, 66)},
    };
    for (const Case& k : cases) {
        Canvas c(220, 120);
        c.p.setBrush(Qt::blue);
        QRect used;
        Tos::BitmapToBox(&c.p, bm, k.box, used);
        const QImage img = c.done();
        EXPECT_EQ(used, k.used);
        EXPECT_EQ(px(img, k.used.center().x(), k.used.center().y()), clRed);
        EXPECT_EQ(px(img, k.band.x(), k.band.y()), clBlue);
        EXPECT_EQ(px(img, k.box.right() + 2, k.box.bottom() + 2), clWhite);
    }
    // nothing for an empty box or picture
    Canvas c(50, 50);
    QRect used(1, 2, 3, 4);
    Tos::BitmapToBox(&c.p, bm, QRect(5, 5, 0, 10), used);
    EXPECT_EQ(used, QRect(5, 5, 0, 0));
    Tos::BitmapToBox(&c.p, QImage(), QRect(0, 0, 50, 50));
    EXPECT_TRUE(inkBox(c.done()).isEmpty());
}

// A part of the source (its upper-left bmwidth x bmheight) fits as a copy of that part would.
TEST(DrawBoxTest, BitmapToBoxOfAPartMatchesACopyOfThePart)
{
    for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_BGR888, QImage::Format_Indexed8}) {
        QImage bm(41, 31, f);
        if (f == QImage::Format_Indexed8)
            for (int i = 0; i < 256; ++i) bm.setColor(i, qRgb(i, 255 - i, (i * 7) & 0xFF));
        for (int y = 0; y < bm.height(); ++y)
            for (int i = 0; i < bm.bytesPerLine(); ++i) bm.scanLine(y)[i] = uchar(i * 31 + y * 17);
        for (const QRect& box : {QRect(3, 4, 60, 50), QRect(0, 0, 25, 17), QRect(2, 1, 12, 30)}) {
            Canvas part(70, 60), copy(70, 60);
            Tos::BitmapToBox(&part.p, bm, box, 25, 17);
            Tos::BitmapToBox(&copy.p, bm.copy(0, 0, 25, 17), box);
            EXPECT_EQ(part.done(), copy.done()) << f << " " << box.width() << "x" << box.height();
        }
    }
}

// A 32-bit picture made smaller is scaled without Qt; every pixel stays as Qt's smooth scale
// drawn in the box gives it: the live sizes (the map into the globe's copy, the globe and the
// year clock into their dials, the analogue clock), odd ratios, a part of the source and a
// source whose device pixel ratio is not one.
TEST(DrawBoxTest, BitmapToBoxScalesDownAsQtDoes)
{
    struct Case {
        QSize from;
        QRect box;
        QSize part;    // empty: the whole source
        qreal ratio;
    };
    const Case cases[] = {
        {{1920, 960}, QRect(0, 0, 720, 360), {}, 1},     {{712, 712}, QRect(0, 0, 356, 356), {}, 1},
        {{854, 854}, QRect(2, 3, 356, 356), {}, 1},      {{857, 857}, QRect(0, 0, 357, 357), {}, 1},
        {{301, 77}, QRect(5, 1, 90, 60), {}, 1},         {{640, 480}, QRect(0, 0, 100, 100), {333, 201}, 1},
        {{400, 300}, QRect(1, 1, 150, 120), {}, 2},      {{97, 1003}, QRect(0, 0, 40, 400), {}, 1},
    };
    quint32 seed = 37;
    for (const Case& k : cases) {
        QImage bm(k.from, QImage::Format_RGB32);
        for (int y = 0; y < bm.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(bm.scanLine(y));
            // runs of white reach the top of Qt's 32-bit sums
            for (int x = 0; x < bm.width(); ++x, seed = seed * 1103515245u + 12345u)
                line[x] = (seed >> 28) == 0 ? 0xffffffffu : (seed >> 4) | 0xff000000u;
        }
        bm.setDevicePixelRatio(k.ratio);
        const QSize part = k.part.isEmpty() ? k.from : k.part;
        const QSize canvas(k.box.right() + 6, k.box.bottom() + 6);
        Canvas ours(canvas.width(), canvas.height()), qt(canvas.width(), canvas.height());
        ours.p.setBrush(Qt::blue);
        QRect used;
        Tos::BitmapToBox(&ours.p, bm, k.box, used, part.width(), part.height());
        ASSERT_LT(used.width(), part.width());
        // Qt's own scale of a copy of the part, laid as the function lays it
        qt.p.setBrush(Qt::blue);
        Tos::BitmapToBox(&qt.p, QImage(), k.box);
        QImage source = bm.copy(QRect(QPoint(0, 0), part));
        source.setDevicePixelRatio(k.ratio);
        const QImage want = source.scaled(used.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // the bands beside the picture, as wide as its offset on either side (an odd pixel left)
        const int mx = used.left() - k.box.left(), my = used.top() - k.box.top();
        const QRect bands[] = {QRect(k.box.left(), k.box.top(), mx, k.box.height()),
                               QRect(k.box.right() + 1 - mx, k.box.top(), mx, k.box.height()),
                               QRect(k.box.left(), k.box.top(), k.box.width(), my),
                               QRect(k.box.left(), k.box.bottom() + 1 - my, k.box.width(), my)};
        for (const QRect& band : bands)
            if (!band.isEmpty()) qt.p.fillRect(band, Qt::blue);
        qt.p.setCompositionMode(QPainter::CompositionMode_Source);
        qt.p.drawImage(used.topLeft(), want);
        EXPECT_TRUE(ours.done() == qt.done()) << k.from.width() << "x" << k.from.height() << " to " << used.width()
                                              << "x" << used.height();
    }
}

TEST(DrawBoxTest, PicturesAndGraphicsGoThroughTheSameFit)
{
    Tos& o = sharedTos();
    QPicture pic;
    {
        QPainter pp(&pic);
        pp.fillRect(QRect(0, 0, 200, 100), Qt::red);
    }
    {
        Canvas c(100, 100);
        c.p.setBrush(Qt::blue);
        Tos::MetafileToBox(&c.p, pic, QRect(0, 0, 100, 100));
        const QImage img = c.done();
        EXPECT_EQ(px(img, 50, 50), clRed);
        EXPECT_EQ(px(img, 50, 5), clBlue);
    }
    {
        Canvas c(100, 100);
        c.p.setBrush(Qt::blue);
        o.GraphicToBox(&c.p, pic, QRect(0, 0, 100, 100));
        const QImage img = c.done();
        EXPECT_EQ(px(img, 50, 50), clRed);
        EXPECT_EQ(px(img, 50, 5), clBlue);
        ASSERT_NE(o.stripBM, nullptr);
        EXPECT_EQ(o.stripBM->size(), QSize(200, 100));
    }
}

TEST(DrawHitTest, HitboxEdgesAndCursors)
{
    const QRect box(100, 100, 50, 40);   // right edge 150, bottom 140
    struct Case {
        int x, y, result, cursor;
    };
    const Case cases[] = {
        {100, 100, 1 + 2 + 512, -8},   // top-left corner
        {152, 120, 8, -9},             // 2 pixels outside the right edge
        {125, 120, 512, -22},          // inside
        {125, 98, 1, -7},              // above the top edge
        {125, 141, 4, -7},             // below the bottom edge
        {149, 139, 4 + 8 + 512, -8},   // bottom-right corner inside
        {150, 99, 1 + 8, -6},          // top-right, outside
        {97, 142, 2 + 4, -6},          // bottom-left, outside
        {300, 300, 0, 0},              // far away
        {96, 120, 0, 0},               // just beyond the snap
    };
    for (const Case& k : cases) {
        int cursor = 99;
        EXPECT_EQ(Tos::hitbox(box, k.x, k.y, 3, cursor), k.result) << k.x << "," << k.y;
        EXPECT_EQ(cursor, k.cursor) << k.x << "," << k.y;
        EXPECT_EQ(Tos::hitbox(box, k.x, k.y, 3), k.result);
    }
    EXPECT_TRUE(Tos::PtInRect(box, 100, 100));
    EXPECT_FALSE(Tos::PtInRect(box, 150, 120));
    EXPECT_FALSE(Tos::PtInRect(box, 120, 140));
    EXPECT_TRUE(Tos::PtInRect(box, 149, 139));
}

TEST(DrawTextTest, MultilineBreaksAtReturnAndBarOnly)
{
    Canvas a(200, 100), b(200, 100);
    a.p.setFont(makeFont("Arial", 12));
    b.p.setFont(makeFont("Arial", 12));
    const int h = std::abs(fontHeightPx(&a.p));
    Tos::textOutMultiline(&a.p, 10, 10, "ab|cd\rxy|");
    canvasTextOut(&b.p, 10, 10, "ab");
    canvasTextOut(&b.p, 10, 10 + h, "cd");
    canvasTextOut(&b.p, 10, 10 + 2 * h, "xy");
    EXPECT_EQ(a.done(), b.done());
    // a line feed is no break
    Canvas c(200, 100);
    c.p.setFont(makeFont("Arial", 12));
    Tos::textOutMultiline(&c.p, 10, 10, "ab\ncd");
    EXPECT_LT(inkBox(c.done()).height(), h);
}

TEST(DrawTextTest, BracketTextCentresTheWholeAndPaintsTheBracketBlue)
{
    Canvas c(400, 60);
    c.p.setFont(makeFont("Arial", 14));
    const int w = Tos::TextWidthBracket(&c.p, "Value", "note");
    EXPECT_EQ(w, canvasTextWidth(&c.p, "Value") + canvasTextWidth(&c.p, "  [note]"));
    EXPECT_EQ(Tos::TextWidthBracket(&c.p, "Value", ""), canvasTextWidth(&c.p, "Value"));
    setTextAlign(&c.p, TA_CENTER);
    Tos::TextOutBracket(&c.p, 200, 10, "Value", "note");
    EXPECT_EQ(textAlign(&c.p), TA_CENTER);
    EXPECT_EQ(c.p.pen().color(), QColor(Qt::black));
    const QImage img = c.done();
    const QRect ink = inkBox(img);
    EXPECT_NEAR((ink.left() + ink.right() + 1) / 2.0, 200, 3);
    EXPECT_GT(colourCount(img, QColor(0, 0, 255), 60), 10);
}

TEST(DrawTextTest, CharOutDrawsTheCodeInItsFaceAndKeepsTheCanvasFont)
{
    Canvas c(100, 100);
    c.p.setFont(makeFont("Open Sans", 30));
    Tos::CharOut(&c.p, "Wingdings", 20, 20, 94);   // the sign of Aries
    EXPECT_EQ(fontName(&c.p), "Open Sans");
    EXPECT_EQ(c.p.backgroundMode(), Qt::TransparentMode);
    Tos::CharOut(&c.p, 60, 20, 'A');
    EXPECT_EQ(fontName(&c.p), "Open Sans");
    const QImage img = c.done();
    EXPECT_GT(inkCount(img, QRect(0, 0, 55, 100)), 40);
    EXPECT_GT(inkCount(img, QRect(55, 0, 45, 100)), 40);
}

TEST(DrawTextTest, SetTextHeightSizesTheCapitals)
{
    TfontMan fm;
    for (const char* face : {"Arial", "Open Sans", "Times New Roman"}) {
        Canvas c(10, 10);
        c.p.setFont(makeFont(face, 10));
        Tos::setTextHeight(&c.p, 30);
        EXPECT_NEAR(fm.VisualFontHeight(&c.p), 30, 3) << face;
    }
}

TEST(DrawFillTest, NullFillHatchesAndLeavesASolidBrush)
{
    Canvas c(40, 40);
    Tos::NullFill(&c.p, QRect(0, 0, 32, 32), clBlack, clRed);
    EXPECT_EQ(c.p.brush().style(), Qt::SolidPattern);
    const QImage img = c.done();
    EXPECT_GT(colourCount(img, Qt::black, 0), 50);
    EXPECT_GT(colourCount(img, Qt::red, 0), 500);
    EXPECT_EQ(px(img, 35, 35), clWhite);
}

TEST(DrawFillTest, PolygonWithRingsLeavesHoles)
{
    const Tpoints pts = {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {30, 30}, {70, 30}, {70, 70}, {30, 70}};
    {
        Canvas c(100, 100);
        c.p.setBrush(Qt::black);
        Tos::polygon(&c.p, pts, {4, 4});
        const QImage img = c.done();
        EXPECT_EQ(px(img, 20, 50), clBlack);
        EXPECT_EQ(px(img, 50, 50), clWhite);
    }
    {
        // one ring through all points
        Canvas c(100, 100);
        c.p.setBrush(Qt::black);
        Tos::polygon(&c.p, {{10, 10}, {90, 10}, {90, 90}, {10, 90}}, {4});
        EXPECT_EQ(px(c.done(), 50, 50), clBlack);
    }
}

TEST(DrawMarkTest, EllipseIsDrawnTwiceAsLargeInAKeptScratchBitmapOverItsOwnBackground)
{
    // a background of single-pixel checks: any smear of it shows
    QImage img(60, 50, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, (x + y) % 2 ? qRgb(250, 250, 250) : qRgb(10, 120, 200));
    const QImage before = img;
    Tos* const saved = os;
    os = &sharedTos();
    {
        QPainter p(&img);
        p.setPen(QPen(Qt::black, 3));
        p.setBrush(Qt::NoBrush);
        p.translate(5, 4);   // a shift of whole pixels keeps the drawing through the scratch bitmap
        Tos::Ellipse(&p, 5, 6, 45, 36);
    }
    QImage* scratch = TosTestAccess::ebm(sharedTos());
    ASSERT_NE(scratch, nullptr);
    // twice the area of the ellipse and its pen: (45 + 3 - 5) by (36 + 3 - 6)
    EXPECT_EQ(scratch->size(), QSize(86, 66));
    // the background inside and around the ring is untouched; only the ring itself changed
    int changed = 0, black = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double dx = (x + 0.5 - 30.5) / 20.0, dy = (y + 0.5 - 25.5) / 15.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (img.pixel(x, y) != before.pixel(x, y)) {
                ++changed;
                EXPECT_NEAR(r, 1.0, 0.2) << x << "," << y;
            }
            black += qGray(img.pixel(x, y)) < 40;
        }
    EXPECT_GT(changed, 200);
    EXPECT_GT(black, 50);
    // the scratch bitmap is kept for the next ellipse of that size
    {
        QPainter p(&img);
        Tos::Ellipse(&p, 0, 0, 40, 30);
    }
    EXPECT_EQ(TosTestAccess::ebm(sharedTos()), scratch);
    os = saved;
}

TEST(DrawMarkTest, EllipseIsSmoothAndTickAndAnchorLandWhereAsked)
{
    {
        Canvas c(100, 100);
        c.p.setBrush(Qt::NoBrush);
        Tos::Ellipse(&c.p, 80, 70, 20, 10);   // corners in any order
        EXPECT_FALSE(c.p.testRenderHint(QPainter::Antialiasing));
        const QImage img = c.done();
        const QRect ink = inkBox(img, 250);
        EXPECT_NEAR(ink.left(), 20, 1);
        EXPECT_NEAR(ink.right(), 80, 1);
        EXPECT_NEAR(ink.top(), 10, 1);
        EXPECT_NEAR(ink.bottom(), 70, 1);
        // smoothed: some edge pixels are grey
        int grey = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const int g = qGray(img.pixel(x, y));
                grey += g > 30 && g < 220;
            }
        EXPECT_GT(grey, 20);
    }
    {
        Canvas c(40, 40);
        sharedTos().tick(&c.p, 10, 10);
        // three strokes from (10, 16..18) down to (12, 18..20) and up to (17, 10..12)
        const QRect ink = inkBox(c.done());
        EXPECT_EQ(ink.left(), 10);
        EXPECT_EQ(ink.right(), 17);
        EXPECT_EQ(ink.top(), 10);
        EXPECT_NEAR(ink.bottom(), 20, 1);
    }
    {
        Canvas c(40, 40);
        Tos::anchor(&c.p, 20, 20);
        const QRect ink = inkBox(c.done());
        EXPECT_EQ(ink, QRect(QPoint(13, 12), QPoint(28, 30)));
    }
}

TEST(DrawBitmapTest, SaveBitmapWritesABitmapFile)
{
    QImage bm(10, 4, QImage::Format_BGR888);
    bm.fill(Qt::green);
    QByteArray mem;
    Tos::SaveBitmap(bm, mem);
    ASSERT_GE(mem.size(), 54 + 32 * 4);
    EXPECT_EQ(mem.left(2), QByteArray("BM"));
}

namespace {

class TQVbutton : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    int rescales = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Type(Tos::rescaleEvent))
            ++rescales;
        return QWidget::event(e);
    }
};

}  // namespace

TEST(DrawControlTest, RescaleControlScalesFontsGridsAndTellsButtons)
{
    Tos& o = sharedTos();
    QWidget form;
    auto* label = new QLabel("x", &form);
    QFont f = label->font();
    f.setPointSize(10);
    label->setFont(f);
    auto* panel = new QWidget(&form);
    auto* grid = new QTableWidget(2, 2, panel);
    grid->setColumnWidth(0, 40);
    auto* button = new TQVbutton(panel);
    button->setFont(f);

    o.setFontMagnification(1.5);   // from 1
    o.RescaleControl(&form);
    QCoreApplication::sendPostedEvents(button);
    TosTestAccess::setMagnification(o, 1, 1);
    o.oldmagnification = 1;

    EXPECT_EQ(label->font().pointSize(), 15);
    EXPECT_EQ(faceName(label->font()), o.fontname());
    EXPECT_EQ(grid->columnWidth(0), 60);
    EXPECT_EQ(button->font().pointSize(), 15);
    EXPECT_EQ(button->rescales, 1);
}

#include "test_draw.moc"
