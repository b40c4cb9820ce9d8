// The compass rose and the other north symbols.
#include "shots.h"
#include "i_Font.h"
#include "i_North.h"
#include "i_base.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace {

void ensureOs()
{
    if (!os)
        os = new Tos();
}

QImage whiteImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

int grey(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)); }

// Bounding box of the pixels darker than white inside an area.
QRect inkBox(const QImage& img, const QRect& area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The sky's rose: choice 4, black, "NESW", into a 1000 x 1000 box.
QImage skyRose(const QString& letters = QStringLiteral("NESW"))
{
    ensureOs();
    QImage img = whiteImage(1000, 1000);
    QPainter p(&img);
    Tnorth n;
    n.northstring = QStringLiteral("North");
    n.NESWstring = letters;
    n.Rose(&p, QRect(0, 0, 1000, 1000), 4);
    p.end();
    return img;
}

// The pixel at angle a (degrees, 0 straight down, growing towards the right) and radius r.
QPoint at(double aDeg, double r)
{
    const double a = aDeg * 3.14159265358979323846 / 180;
    return {500 + int(std::lround(r * std::sin(a))), 500 + int(std::lround(r * std::cos(a)))};
}

}  // namespace

TEST(NorthTest, RoseLayoutForBoxesAndChoices)
{
    struct Case {
        const char* why;
        QRect box;
        int choice;
        int b, R, q, cx, cy, t;   // t: distance of the letters from the centre
    };
    const Case cases[] = {
        {"the sky's rose", QRect(0, 0, 1000, 1000), 4, 1000, 400, 140, 500, 500, 454},
        {"wider than high: the height sizes it, still centred", QRect(0, 0, 1600, 1000), 4, 1000, 400, 140, 800, 500,
         454},
        {"higher than wide", QRect(10, 20, 300, 500), 0, 300, 120, 42, 160, 270, 136},
        {"wide main points: inner radius R div 2", QRect(0, 0, 1000, 1000), 2, 1000, 400, 200, 500, 500, 454},
        {"four points, smaller inside: round(q x 0.7)", QRect(0, 0, 1000, 1000), 7, 1000, 400, 98, 500, 500, 454},
        {"odd size: b div 2 first", QRect(0, 0, 101, 101), 6, 101, 40, 14, 50, 50, 45},
        {"empty box draws at a point", QRect(5, 5, 0, 0), 4, 0, 0, 0, 5, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Tnorth::RoseLayout L = Tnorth::roseLayout(c.box, c.choice);
        EXPECT_EQ(L.b, c.b);
        EXPECT_EQ(L.R, c.R);
        EXPECT_EQ(L.q, c.q);
        EXPECT_EQ(L.cx, c.cx);
        EXPECT_EQ(L.cy, c.cy);
        EXPECT_EQ(L.letters[0], QPoint(c.cx, c.cy - c.t));
        EXPECT_EQ(L.letters[1], QPoint(c.cx + c.t, c.cy));
        EXPECT_EQ(L.letters[2], QPoint(c.cx, c.cy + c.t));
        EXPECT_EQ(L.letters[3], QPoint(c.cx - c.t, c.cy));
    }
}

TEST(NorthTest, RaysOfFourAndSixteenPoints)
{
    // Four broad points 90 degrees apart, each half spanning 45 degrees: straight down, right, up, left.
    const auto four = Tnorth::rayOutlines(500, 500, true, 45, 140, 400, 0, false);
    ASSERT_EQ(four.size(), 4u);
    const QPoint tips[4] = {{500, 900}, {900, 500}, {500, 100}, {100, 500}};
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(four[k].size(), 3u);
        EXPECT_EQ(four[k][0], QPoint(500, 500));
        EXPECT_EQ(four[k][1], tips[k]);
    }
    EXPECT_EQ(four[0][2], QPoint(500 + 99, 500 + 99));   // light side at +45 degrees, radius 140
    const auto fourDark = Tnorth::rayOutlines(500, 500, false, 45, 140, 400, 0, false);
    EXPECT_EQ(fourDark[0][2], QPoint(500 - 99, 500 + 99));

    // Sixteen fine points: two sets of eight at +-11.25 degrees give tips every 22.5 degrees.
    std::set<int> angles;
    for (double offset : {11.25, -11.25}) {
        const auto rays = Tnorth::rayOutlines(500, 500, true, 11.25, 160, 360, offset, false);
        ASSERT_EQ(rays.size(), 8u);
        for (const auto& r : rays) {
            const double dx = r[1].x() - 500, dy = r[1].y() - 500;
            EXPECT_NEAR(std::hypot(dx, dy), 360, 0.8);
            const double a = std::atan2(dx, dy) * 180 / 3.14159265358979323846;
            angles.insert(int(std::lround((a < 0 ? a + 360 : a) * 100)));
        }
    }
    ASSERT_EQ(angles.size(), 16u);
    int expected = 1125;
    for (int a : angles) {
        EXPECT_NEAR(a, expected, 20);   // tips are whole pixels: 0.2 degree at 360
        expected += 2250;
    }

    // The main points with shortening: the odd (intercardinal) tips at 0.8 of the radius.
    const auto main = Tnorth::rayOutlines(500, 500, true, 22.5, 140, 400, 0, true);
    EXPECT_EQ(main[0][1], QPoint(500, 900));
    EXPECT_EQ(main[1][1], QPoint(500 + 226, 500 + 226));
}

TEST(NorthTest, SkyRosePixels)
{
    const QImage img = skyRose();
    saveShot(img, "sky-rose.png");
    // The north point: a light half on the left, a dark half on the right, the tip 400 up.
    EXPECT_EQ(grey(img, 490, 200), 153);   // FadeColour(black, white, 60)
    EXPECT_EQ(grey(img, 510, 200), 0);
    EXPECT_LT(grey(img, 500, 103), 255);
    EXPECT_EQ(grey(img, 500, 94), 255);
    // The intercardinal points stop at 320: ink at 300 along the north-east diagonal, none at 340.
    EXPECT_LT(grey(img, at(135, 300).x(), at(135, 300).y()), 255);
    EXPECT_EQ(grey(img, at(135, 340).x(), at(135, 340).y()), 255);
    // A thin point between south and east shows both halves beyond the white disc...
    EXPECT_EQ(grey(img, at(20, 260).x(), at(20, 260).y()), 0);
    EXPECT_EQ(grey(img, at(25, 260).x(), at(25, 260).y()), 153);
    // ...and is covered by the disc of radius 200 nearer the centre.
    EXPECT_EQ(grey(img, at(25, 170).x(), at(25, 170).y()), 255);
    // The letter N centred on (500, 46): its ink box is centred there.
    const QRect n = inkBox(img, QRect(430, 0, 140, 95));
    ASSERT_FALSE(n.isEmpty());
    EXPECT_NEAR(n.center().x(), 500, 3);
    EXPECT_NEAR(n.center().y(), 46, 3);
    EXPECT_NEAR(n.height(), 75, 8);   // 7.5 % of the box
    // W at (46, 500), E at (954, 500), S at (500, 954).
    for (QPoint c : {QPoint(46, 500), QPoint(954, 500), QPoint(500, 954)}) {
        const QRect l = inkBox(img, QRect(c.x() - 44, c.y() - 44, 89, 89).intersected(QRect(0, 0, 1000, 1000)));
        ASSERT_FALSE(l.isEmpty());
        EXPECT_NEAR(l.center().x(), c.x(), 3);
        EXPECT_NEAR(l.center().y(), c.y(), 3);
    }
}

TEST(NorthTest, ShortLetterStringIsPaddedWithBlanks)
{
    const QImage img = skyRose(QStringLiteral("N"));
    EXPECT_FALSE(inkBox(img, QRect(430, 0, 140, 95)).isEmpty());
    EXPECT_TRUE(inkBox(img, QRect(910, 460, 90, 80)).isEmpty());   // no E
    EXPECT_TRUE(inkBox(img, QRect(460, 910, 80, 90)).isEmpty());   // no S
    EXPECT_TRUE(inkBox(img, QRect(0, 460, 90, 80)).isEmpty());     // no W
}

TEST(NorthTest, DrawsEachTypeAndResetsTheCanvas)
{
    ensureOs();
    struct Case {
        int type;
        double latitude;
        bool draws;
    };
    const Case cases[] = {
        {0, 0, true}, {1, 0, true}, {2, 0, true}, {3, 0, true}, {4, 0, true}, {5, 0, true}, {9, 0, true},
        {12, 0, true}, {13, 52, true}, {13, -35, true},
        {13, 80, true},   // beyond the polar circle: the figure of the polar circle, no failure
        {14, 0, true}, {15, 0, false}, {-1, 0, false},
    };
    QImage sheet = whiteImage(300 * 7, 600);
    int at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        QImage img = whiteImage(300, 300);
        QPainter p(&img);
        p.setPen(QPen(Qt::green, 5));
        Tnorth n;
        n.northType = c.type;
        n.latitude = c.latitude;
        n.colour = clRed;
        n.colour1 = clBlue;
        n.colour2 = clLime;
        n.fontname = QStringLiteral("Arial");
        n.northstring = QStringLiteral("North");
        n.NESWstring = QStringLiteral("NESW");
        n.Draw(&p, QRect(50, 50, 200, 200), 4);
        EXPECT_EQ(p.pen().color(), QColor(Qt::black));
        EXPECT_EQ(p.pen().widthF(), 0);
        EXPECT_EQ(p.brush().color(), QColor(Qt::white));
        EXPECT_FALSE(p.font().bold());
        p.end();
        EXPECT_EQ(!inkBox(img, QRect(0, 0, 300, 300)).isEmpty(), c.draws);
        if (c.type == 13) {
            EXPECT_TRUE(inkBox(img, QRect(0, 0, 300, 300)).intersects(QRect(50, 50, 200, 200)));
        }
        QPainter(&sheet).drawImage((at % 7) * 300, (at / 7) * 300, img);
        ++at;
    }
    saveShot(sheet, "sky-north-types.png");
}

TEST(NorthTest, DraftDrawsEverythingInLightGrey)
{
    ensureOs();
    QImage img = whiteImage(400, 400);
    QPainter p(&img);
    Tnorth n;
    n.draft = true;
    n.colour = clRed;
    n.colour1 = clBlue;
    n.colour2 = clLime;
    n.NESWstring = QStringLiteral("NESW");
    n.Rose(&p, QRect(0, 0, 400, 400), 5);
    p.end();
    EXPECT_EQ(n.colour, 0xDCDCDC);
    EXPECT_EQ(n.colour1, 0xDCDCDC);
    for (int y = 0; y < 400; y += 3)
        for (int x = 0; x < 400; x += 3) {
            const QRgb c = img.pixel(x, y);
            ASSERT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) << x << "," << y;
        }
}

TEST(NorthTest, AssignCopiesTheSettingsOnly)
{
    Tnorth a;
    a.northType = 7;
    a.fontname = "Arial";
    a.bold = a.italic = true;
    a.colour = 1;
    a.colour1 = 2;
    a.colour2 = 3;
    a.symbolFont = "Wingdings";
    a.northstring = "Nord";
    a.NESWstring = "NOSW";
    a.latitude = 12.5;
    a.draft = true;
    a.setCh(QLatin1Char('x'));
    Tnorth b;
    b.assign(a);
    EXPECT_EQ(b.northType, 7);
    EXPECT_EQ(b.fontname, "Arial");
    EXPECT_TRUE(b.bold && b.italic);
    EXPECT_EQ(b.colour + b.colour1 + b.colour2, 6);
    EXPECT_EQ(b.symbolFont, "Wingdings");
    EXPECT_EQ(b.northstring, "Nord");
    EXPECT_EQ(b.NESWstring, "NOSW");
    EXPECT_EQ(b.latitude, 12.5);
    EXPECT_FALSE(b.draft);
    EXPECT_EQ(b.ch(), QLatin1Char('N'));
}
