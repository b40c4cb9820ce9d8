// Drawing the places: label texts and colours, the layout by the justification codes, copies at the
// map's edges, positions, symbols from files and shapes, and what a bad symbol file does.
#include "test_locations_host.h"

#include "bitmap.h"
#include "bitmapio.h"
#include "bmpcodec.h"
#include "i_Font.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPainter>
#include <functional>

namespace {

// The label backs use the am and pm colours set in SetUp. The map background differs from both, so
// ink and backs can be found by colour.
const QRgb background = qRgb(40, 80, 40);
const TColor amBack = RGB(0, 200, 120);
const TColor pmBack = RGB(200, 0, 200);

// A plain map in the background colour. At the default 720 x 360 that is two pixels per degree, so
// lon 0 and lat 0 fall at (360, 180).
QImage map(int w = 720, int h = 360)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(background);
    return img;
}

// Bounding box of the pixels for which `pick` holds.
template <class F> QRect boxOf(const QImage& img, F pick, const QRect& area = QRect())
{
    // A null area means the whole image. Any other area is clipped to the image, so pixel() is
    // never asked for a point outside it.
    const QRect a = area.isNull() ? img.rect() : area.intersected(img.rect());
    int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (pick(img.pixel(x, y))) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    // If no pixel matched, r is still INT_MIN, which is below l, so a null rect comes back.
    // Callers use isNull() to mean the colour is absent.
    return r < l ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

QRect inkOf(const QImage& img, const QRect& area = QRect())
{
    // The alpha bits are masked off on both sides, so any pixel whose RGB differs from the
    // background counts as ink.
    return boxOf(img, [](QRgb p) { return (p & 0xFFFFFF) != (background & 0xFFFFFF); }, area);
}

// tol is the largest difference allowed in each channel, so 40 still accepts pixels that blending
// or JPEG have shifted near the colour.
QRect colourOf(const QImage& img, TColor c, const QRect& area = QRect(), int tol = 0)
{
    const QRgb q = toQRgb(c);
    return boxOf(img,
                 [q, tol](QRgb p) {
                     return std::abs(qRed(p) - qRed(q)) <= tol && std::abs(qGreen(p) - qGreen(q)) <= tol
                         && std::abs(qBlue(p) - qBlue(q)) <= tol;
                 },
                 area);
}

bool near(QRgb p, TColor c, int tol = 0)
{
    const QRgb q = toQRgb(c);
    return std::abs(qRed(p) - qRed(q)) <= tol && std::abs(qGreen(p) - qGreen(q)) <= tol
        && std::abs(qBlue(p) - qBlue(q)) <= tol;
}

// A minimal baseline TIFF: uncompressed 8-bit RGB in one strip, little-endian.
bool writeTiff(const QString& path, const QImage& src)
{
    // RGB888 gives 3 bytes per pixel. Each row is written as w * 3 bytes from its scan line, which
    // leaves out any padding the scan line carries.
    const QImage img = src.convertToFormat(QImage::Format_RGB888);
    const quint32 w = img.width(), h = img.height(), bytes = w * h * 3;
    QByteArray out;
    auto u16 = [&out](quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&out](quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    const int entries = 10;
    // The header takes 8 bytes, and the directory at 8 holds a 2-byte count, 10 entries of 12
    // bytes and a 4-byte zero link. The three 16-bit values therefore start at 8 + 2 + 120 + 4 =
    // 134 and the pixels at 140.
    const quint32 ifd = 8, bpsAt = ifd + 2 + entries * 12 + 4, dataAt = bpsAt + 6;
    out.append("II", 2);
    u16(42);
    u32(ifd);
    u16(entries);
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        u16(tag);
        u16(type);
        u32(count);
        u32(value);
    };
    entry(256, 4, 1, w);
    entry(257, 4, 1, h);
    // This entry has three 16-bit values, too many for its 4-byte field, so the field holds the
    // offset bpsAt where the three 8s are written after the directory.
    entry(258, 3, 3, bpsAt);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    entry(273, 4, 1, dataAt);
    entry(277, 3, 1, 3);
    entry(278, 4, 1, h);
    entry(279, 4, 1, bytes);
    entry(284, 3, 1, 1);
    // The zero link ends the directory. It has to come straight before the three 8s, or bpsAt
    // would point at the wrong bytes.
    u32(0);
    u16(8);
    u16(8);
    u16(8);
    for (quint32 y = 0; y < h; ++y)
        out.append(reinterpret_cast<const char*>(img.constScanLine(y)), w * 3);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

// A 20 x 20 symbol: white, with a blue 12 x 12 square in the middle.
QImage symbolPicture(int w = 20, int h = 20)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The square is centred for any size. For 40 x 20 it runs from (14, 4) to (25, 15).
    p.fillRect(QRect(w / 2 - 6, h / 2 - 6, 12, 12), QColor(0, 0, 255));
    return img;
}

}  // namespace

// Each test runs with a US English locale, which gives dates such as "Mon, Jan 2, 2023". The base
// folder is the test's temporary dir with a data/symbols folder, where the "file" symbols below
// are found.
class PlacesDraw : public PlacesFixture {
protected:
    void SetUp() override
    {
        PlacesFixture::SetUp();
        oldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        oldBase = os->basedir();
        os->setBasedir(dir.path() + QLatin1Char('/'));
        QDir().mkpath(dir.filePath(QStringLiteral("data/symbols")));
        set("am colour", QString::number(amBack));
        set("pm colour", QString::number(pmBack));
        // L is the label line height in pixels: the 10-point font size times 1.4, scaled from 96
        // dpi to the font dpi and rounded with roundEven. The layout checks below are counted in
        // L.
        L = roundEven(os->fontsize(10.0) * 1.4 * os->fontDPI() / 96.0);
    }
    void TearDown() override
    {
        os->setBasedir(oldBase);
        QLocale::setDefault(oldLocale);
        PlacesFixture::TearDown();
    }
    std::unique_ptr<Tlocations> places()
    {
        auto loc = std::make_unique<Tlocations>(&clock);
        return loc;
    }
    // Adds a place with zone GBR and symbol "plain" unless given others, and returns the new item
    // so a test can set its fields before drawing.
    Tlocation& place(Tlocations& loc, const QString& name, double lon, double lat, const QString& zone = "GBR",
                     const QString& symbol = "plain")
    {
        Tlocation& l = *loc.getitem(loc.add(name, lon, lat));
        l.zone = zone;
        l.symbolname = symbol;
        return l;
    }
    QString symbolPath(const QString& name) const { return dir.filePath(QStringLiteral("data/symbols/") + name); }

    QLocale oldLocale;
    QString oldBase;
    int L = 14;
};

TEST_F(PlacesDraw, LabelTextsFollowTheNameTimeDateAndNoteRules)
{
    struct Case {
        const char* name;
        const char* zone;
        double utcHour;
        bool use24, showdate, single;
        const char* note;
        QStringList lines;
    };
    // The part of a name before its first bar is cut off, so "A|B|C" shows "B|C", and a name
    // without a bar shows whole. Times are 12-hour with 12:30 am after midnight and 12:00 pm at
    // noon, or 24-hour with the hour padded, as in 06:05 for USA-E at 11:05 UTC.
    const Case cases[] = {
        {"GBR|London", "GBR", 9, false, false, false, "", {"London", "9:00 am"}},
        {"London", "JPN", 9, false, false, false, "", {"London", "6:00 pm"}},
        {"A|B|C", "IND", 9, true, false, false, "", {"B|C", "14:30"}},
        {"X|Night", "GBR", 0.5, false, false, false, "", {"Night", "12:30 am"}},
        {"X|Noon", "GBR", 12, false, false, false, "", {"Noon", "12:00 pm"}},
        {"X|Early", "USA-E", 11 + 5 / 60.0, true, false, false, "", {"Early", "06:05"}},
        {"X|One", "GBR", 9, false, false, true, "", {"One  9:00 am"}},
        {"X|One", "GBR", 9, false, false, true, "note", {"One  9:00 am"}},
        {"X|Dated", "GBR", 9, false, true, false, "", {"Dated", "Mon, Jan 2, 2023", "9:00 am"}},
        {"X|Dated", "NZL", 12, false, true, true, "a\r\nb", {"Dated", "Tue, Jan 3, 2023  1:00 am", "a", "b"}},
        {"X|Noted", "GBR", 9, true, false, false, "first\nsecond", {"Noted", "09:00", "first", "second"}},
    };
    // gmt counts days, so each case keeps the day's whole part and adds the hour divided by 24.
    const double day = std::floor(clock.gmt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + c.zone);
        clock.gmt = day + c.utcHour / 24;
        clock.use24 = c.use24;
        set("show location date", c.showdate ? "yes" : "no");
        auto loc = places();
        // Each case gets a fresh list that is loaded, so it reads the "show location date" value
        // just set.
        loc->load(&db);
        Tlocation& l = place(*loc, QString::fromUtf8(c.name), 0, 0, QString::fromUtf8(c.zone));
        l.singleline = c.single;
        l.text = QString::fromUtf8(c.note);
        QImage bm = map();
        loc->draw(bm, 90);
        EXPECT_EQ(l.list, c.lines);
    }
}

TEST_F(PlacesDraw, BackgroundIsTheAmColourBeforeLocalNoonAndThePmColourFromIt)
{
    struct Case {
        double utcHour;
        const char* zone;
        TColor colour;
    };
    const double day = std::floor(clock.gmt);
    // Local noon decides the colour: GBR at 11.99 is still am and at 12 is pm. JPN adds 9 hours,
    // so 9 UTC is 18 local, which is pm, and 20 UTC is 5 local, which is am.
    for (const Case& c : {Case{9, "GBR", amBack}, Case{12, "GBR", pmBack}, Case{11.99, "GBR", amBack},
                          Case{9, "JPN", pmBack}, Case{20, "JPN", amBack}}) {
        SCOPED_TRACE(c.utcHour);
        clock.gmt = day + c.utcHour / 24;
        auto loc = places();
        Tlocation& l = place(*loc, QStringLiteral("X|Here"), 0, 0, QString::fromUtf8(c.zone));
        QImage bm = map();
        loc->draw(bm, 90);
        EXPECT_EQ(l.colour, c.colour);
        EXPECT_FALSE(colourOf(bm, c.colour).isNull());
        // The other colour must appear nowhere on the map.
        EXPECT_TRUE(colourOf(bm, c.colour == amBack ? pmBack : amBack).isNull());
    }
}

TEST_F(PlacesDraw, LabelBoxAndPointerFollowTheJustificationCodes)
{
    // (360, 180) is lon 0 and lat 0 on this map, and n counts the two label lines, name and time.
    const int xi = 360, yi = 180, n = 2, half = L / 2;
    int W = -1;
    for (int v : {0, 6, 8})
        for (int h : {0, 2, 6}) {
            SCOPED_TRACE(testing::Message() << "h " << h << " v " << v);
            auto loc = places();
            Tlocation& l = place(*loc, QStringLiteral("GBR|Greenwich"), 0, 0);
            l.hjustify = h;
            l.vjustify = v;
            QImage bm = map();
            loc->draw(bm, 90);
            ASSERT_EQ(l.xi, xi);
            ASSERT_EQ(l.yi, yi);
            const QRect ink = inkOf(bm);
            if (W < 0)
                W = ink.width();   // the first case, left and top, has nothing beside its box
            ASSERT_GT(W, 40);

            // Code 0 puts the box's left edge at the place, code 2 its right edge, and code 6
            // centres it. With vertical centre, the box moves a further half line away from the
            // place unless it is centred.
            int left = h == 0 ? xi : h == 2 ? xi - W : xi - W / 2;
            if (v == 6)
                left += h == 0 ? half : h == 2 ? -half : 0;
            const int right = left + W;
            int top, bottom;
            QPoint p1, p2;
            const auto onEdge = [&](int y) {
                p1 = QPoint(h == 0 ? xi : xi - half, y);
                p2 = QPoint(h == 2 ? xi : xi + half, y);
            };
            // For the top code the box ends one line above the place and is n lines plus 4 pixels
            // tall; with L 14 it runs from 134 to 166. The pointer meets the box edge that faces
            // the place, half a line wide, or for vertical centre the box's side at its middle.
            if (v == 0) {
                top = yi - n * L - 4 - L;
                bottom = yi - L;
                onEdge(bottom);
            } else if (v == 8) {
                top = yi + L;
                bottom = top + n * L + 4;
                onEdge(top);
            } else {
                top = yi - (n * L + 4) / 2;
                bottom = yi + (n * L + 4) / 2;
                const int m = (top + bottom) / 2;
                p1 = QPoint(h == 2 ? right : left, m + half);
                p2 = QPoint(h == 0 ? left : right, m - half);
            }
            EXPECT_EQ(l.p[0], QPoint(xi, yi));
            EXPECT_EQ(l.p[1], p1);
            EXPECT_EQ(l.p[2], p2);
            // Both p[0] and p[3] are the place, which closes the pointer's outline.
            EXPECT_EQ(l.p[3], QPoint(xi, yi));
            // the filled and framed label: the box and the pointer up to the place
            const QRect want(QPoint(std::min(left, xi), std::min(top, yi)),
                             QPoint(std::max(right - 1, xi), std::max(bottom - 1, yi)));
            EXPECT_NEAR(ink.left(), want.left(), 1);
            EXPECT_NEAR(ink.right(), want.right(), 1);
            EXPECT_NEAR(ink.top(), want.top(), 1);
            EXPECT_NEAR(ink.bottom(), want.bottom(), 1);
            // the text lies inside the box, in black
            const QRect inner(left + 2, top + 2, W - 4, bottom - top - 4);
            EXPECT_FALSE(colourOf(bm, clBlack, inner, 60).isNull());
            // after drawing the box is the hit square of the place
            EXPECT_EQ(l.box, QRect(xi - 3, yi - 3, 6, 6));
        }
}

TEST_F(PlacesDraw, WithoutBackTheTextIsWhiteAndAlignedByTheCodes)
{
    set("with label back", QStringLiteral("no"));
    for (int h : {0, 2}) {
        SCOPED_TRACE(h);
        auto loc = places();
        EXPECT_FALSE(loc->withBack);
        Tlocation& l = place(*loc, QStringLiteral("GBR|Greenwich"), 0, 0);
        l.hjustify = h;
        QImage bm = map();
        loc->draw(bm, 90);
        // With no back, the am colour must be absent everywhere.
        EXPECT_TRUE(colourOf(bm, amBack).isNull());
        const QRect white = colourOf(bm, clWhite, QRect(), 40);
        ASSERT_FALSE(white.isNull());
        // The white text starts at the place for code 0 and ends at it for code 2, within 3
        // pixels. It stays above y 176 and no higher than two lines plus 5 pixels above 180.
        if (h == 0)
            EXPECT_NEAR(white.left(), 360, 3);
        else
            EXPECT_NEAR(white.right(), 360, 3);
        EXPECT_GE(white.top(), 180 - 2 * L - 4 - 1);
        EXPECT_LT(white.bottom(), 176);
    }
}

TEST_F(PlacesDraw, LabelsBeyond150DegreesAppearAgainAtTheOtherEdge)
{
    struct Case {
        double lon;
        bool leftEdge, rightEdge;
    };
    // Labels at 170 and -170 show a copy at the far edge as well. At exactly 150 the label runs
    // off only the right edge and gets no copy at the left, and -150 is the mirror case.
    for (const Case& c : {Case{170, true, true}, Case{-170, true, true}, Case{150, false, true}, Case{-150, true, false}}) {
        SCOPED_TRACE(c.lon);
        auto loc = places();
        Tlocation& l = place(*loc, QStringLiteral("X|Edge"), c.lon, 0);
        l.hjustify = c.lon > 0 ? 0 : 2;   // the label runs off the map's edge
        QImage bm = map();
        loc->draw(bm, 90);
        EXPECT_EQ(!colourOf(bm, amBack, QRect(0, 0, 30, 360)).isNull(), c.leftEdge);
        EXPECT_EQ(!colourOf(bm, amBack, QRect(690, 0, 30, 360)).isNull(), c.rightEdge);
    }
}

TEST_F(PlacesDraw, PositionsComeFromTheMapOrAreCentredOnHome)
{
    auto loc = places();
    Tlocation& zero = place(*loc, QStringLiteral("X|Zero"), 0, 45, QString());
    Tlocation& west = place(*loc, QStringLiteral("X|West"), -170, 0, "GBR", "none");
    Tlocation& preset = place(*loc, QStringLiteral("X|Preset"), 50, 50);
    // Pixels set in advance, which are not 0, are kept as given.
    preset.xi = 100;
    preset.yi = 60;
    // Centring on home at 90 E shifts longitudes by 90: lon 0 goes to (0 - 90 + 180) * 2 = 180,
    // and -170 wraps to 280 degrees, which is 560. The second draw argument is the latitude at the
    // top, so 45 N gives (80 - 45) * 2 = 70.
    clock.homeLong = 90;
    set("centre on home", QStringLiteral("yes"));
    QImage bm = map();
    loc->draw(bm, 80);
    EXPECT_EQ(zero.xi, 180);
    EXPECT_EQ(zero.yi, 70);
    EXPECT_EQ(west.xi, 560);
    EXPECT_EQ(preset.xi, 100);
    EXPECT_EQ(preset.yi, 60);
    EXPECT_EQ(clock.pointLookups, 1);   // the place without a zone: its time is found by its position
    // the hit squares are those of the uncentred map with 90 N at the top
    EXPECT_EQ(zero.box, QRect(357, 87, 6, 6));
    EXPECT_EQ(west.box, QRect(17, 177, 6, 6));
    // the symbols stand where the labels point
    EXPECT_TRUE(near(bm.pixel(560, 160), clRed));

    // a font percent of 0 becomes 100
    clock.fontPercent = 0;
    loc->draw(bm, 80);
    EXPECT_EQ(clock.fontPercent, 100);
}

TEST_F(PlacesDraw, AbsurdPositionsBreakNoPixelArithmeticAndPlacesOffTheMapDrawNothingThere)
{
    set("centre on home", QStringLiteral("yes"));
    clock.homeLong = -170;
    const auto sound = [&](Tlocations& loc) { place(loc, QStringLiteral("X|Sound"), 0, 0); };
    // The map with only the finite place drawn, kept for comparison at the end.
    QImage alone = map();
    {
        auto loc = places();
        sound(*loc);
        loc->draw(alone, 80);
    }

    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double lon, lat;
        int xi, yi;   // a pixel the map page set; 0, 0 = placed here
    };
    // Huge, infinite and NaN coordinates and extreme preset pixels, each tried with all nine
    // justification pairs.
    const Case cases[] = {
        {1e300, 1e300, 0, 0},        {-1e300, -1e300, 0, 0},    {1.7e308, -1.7e308, 0, 0},
        {10, 10, INT_MAX, INT_MIN},  {10, 10, INT_MIN, INT_MAX}, {-10, 1e300, INT_MAX, INT_MAX},
        {nan, 0, 0, 0},              {0, inf, 0, 0},             {-inf, nan, 5, 5},
    };
    auto loc = places();
    sound(*loc);
    int k = 0;
    for (const Case& c : cases)
        for (int h : {locLeft, locRight, locCentre})
            for (int v : {locTop, locVCentre, locBottom}) {
                Tlocation& l = place(*loc, QStringLiteral("X|Far %1").arg(k++), c.lon, c.lat);
                l.xi = c.xi;
                l.yi = c.yi;
                l.hjustify = h;
                l.vjustify = v;
            }
    // a longitude far beyond the date line still lands on the map when centred
    Tlocation& wide = place(*loc, QStringLiteral("X|Wide"), 1e300, 80);
    wide.symbolname = QStringLiteral("none");
    QImage bm = map();
    loc->draw(bm, 80);

    // Item 0 (Sound) and the last item (Wide) are skipped, and so are places with an infinite or
    // NaN coordinate, whose pointer is not checked.
    for (int i = 1; i < loc->count() - 1; ++i) {
        const Tlocation& l = *loc->getitem(i);
        SCOPED_TRACE(l.name.toStdString());
        if (!std::isfinite(l.lon) || !std::isfinite(l.lat))
            continue;
        // the pointer leaves the place towards its label
        const QPoint at = l.p[0];
        if (l.vjustify == locTop) {
            EXPECT_LT(l.p[1].y(), at.y());
        } else if (l.vjustify == locBottom) {
            EXPECT_GT(l.p[1].y(), at.y());
        }
        if (l.hjustify == locLeft && l.vjustify != locVCentre) {
            EXPECT_GT(l.p[2].x(), at.x());
        }
        if (l.hjustify == locRight) {
            EXPECT_LT(l.p[1].x(), at.x());
        }
        // the hit square keeps its side of the map
        if (l.lat > 90) {
            EXPECT_LT(l.box.top(), 0);
        }
    }
    EXPECT_GE(wide.xi, 0);
    EXPECT_LE(wide.xi, bm.width());
    // The top latitude is 80, so Wide at 80 N has yi 0, and its huge longitude still gives an x
    // within the width.
    EXPECT_EQ(wide.yi, 0);
    // apart from the wide place, only the sound place shows
    QImage expected = alone;
    {
        auto one = places();
        Tlocation& w = place(*one, QStringLiteral("X|Wide"), 1e300, 80);
        w.symbolname = QStringLiteral("none");
        one->draw(expected, 80);
    }
    // The whole picture must equal Sound and Wide drawn alone, so none of the far places left a
    // pixel.
    EXPECT_EQ(bm, expected);
}

TEST_F(PlacesDraw, NamesWithABarAndParenthesisGetOnlyTheirSymbol)
{
    auto loc = places();
    // A bar followed by "(" in the name hides the label: list stays empty and no back is drawn,
    // but the red star is still drawn at the place.
    Tlocation& l = place(*loc, QStringLiteral("X|(hidden)"), 0, 0, "GBR", "red star");
    QImage bm = map();
    loc->draw(bm, 90);
    EXPECT_TRUE(l.list.isEmpty());
    EXPECT_TRUE(colourOf(bm, amBack).isNull());
    EXPECT_TRUE(near(bm.pixel(360, 180), clRed));
}

TEST_F(PlacesDraw, SymbolFilesInSeveralFormatsAreScaledIntoThreeTimesTheFontSize)
{
    struct Case {
        const char* file;
        bool lossless;
    };
    const QImage pic = symbolPicture();
    ASSERT_TRUE(saveImageFile(symbolPath("s.png"), pic));
    // The same picture as a JPEG at quality 95, a BMP, the TIFF above and a PNG, with a 40 x 20
    // PNG as the wide case.
    ASSERT_TRUE(encodeJpegFile(symbolPath("s.jpg"), pic, 95));
    ASSERT_TRUE(writeBmpFile(symbolPath("s.bmp"), pic));
    ASSERT_TRUE(writeTiff(symbolPath("s.tif"), pic));
    ASSERT_TRUE(saveImageFile(symbolPath("wide.png"), symbolPicture(40, 20)));

    auto loc = places();
    for (const Case& c : {Case{"s.png", true}, Case{"s.bmp", true}, Case{"s.jpg", false}, Case{"s.tif", true},
                          Case{"wide.png", true}}) {
        SCOPED_TRACE(c.file);
        QImage bm = map(200, 200);
        QPainter p(&bm);
        p.setFont(makeFont(os->fontname(), 10));
        // "file " and a name loads that picture from the symbols folder and centres it on (100,
        // 100).
        loc->drawSymbol(&p, 100, 100, QStringLiteral("file ") + QString::fromUtf8(c.file));
        p.end();
        // s = round(10 x 1.5): a 30 x 30 square about the point
        const QRect ink = inkOf(bm);
        EXPECT_TRUE(QRect(85, 85, 30, 30).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width();
        EXPECT_TRUE(near(bm.pixel(100, 100), clBlue, 40));
        const QRect blue = colourOf(bm, clBlue, QRect(), 40);
        const bool wide = QByteArray(c.file) == "wide.png";
        // A 20-tall picture scaled to 30 turns the 12-pixel square into 18. The wide picture is
        // scaled by its width, 40 to 30, so its square is 9 tall.
        EXPECT_NEAR(blue.height(), wide ? 9 : 18, 2);
        if (c.lossless) {   // the corner colour is transparent
            EXPECT_TRUE(blue.adjusted(-2, -2, 2, 2).contains(ink));
            // (86, 86) falls on the picture's white corner, so for lossless files that corner must
            // leave the background showing.
            EXPECT_EQ(bm.pixel(86, 86), background);
        }
    }
}

TEST_F(PlacesDraw, ABadSymbolFileLeavesItsPlaceADotAndTheOthersDraw)
{
    ASSERT_TRUE(saveImageFile(symbolPath("good.png"), symbolPicture()));
    QFile bad(symbolPath("bad.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Bytes that do not form a readable picture.
    bad.write("\x89PNG\r\n\x1a\n not really");
    bad.close();
    QImage green(20, 20, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(saveImageFile(dir.filePath(QStringLiteral("data/outside.png")), green));
    QDir().mkpath(symbolPath("sub"));
    ASSERT_TRUE(saveImageFile(symbolPath("sub/inner.png"), green));

    auto loc = places();
    // The symbols are a missing file, an unreadable one, one outside the folder by "..", a
    // subfolder path written with "/" and with "\", a good file and a shape. The places are spread
    // 45 degrees apart from -150.
    const char* symbols[] = {"file missing.png", "file bad.png", "file ../outside.png", "file sub/inner.png",
                             "file sub\\inner.png", "file good.png", "yellow star"};
    std::vector<Tlocation*> ls;
    for (int i = 0; i < 7; ++i)
        ls.push_back(&place(*loc, QStringLiteral("X|P%1").arg(i), -150 + i * 45, 0, "GBR", symbols[i]));
    // P0 is the home, so its missing file falls back to the home dot, which has a yellow middle
    // and a red rim.
    clock.homePlace = QStringLiteral("X|P0");
    QImage bm = map();
    loc->draw(bm, 90);
    // the home place falls back to the home dot, the others to the plain dot
    EXPECT_TRUE(near(bm.pixel(ls[0]->xi, 180), clYellow));
    EXPECT_TRUE(near(bm.pixel(ls[0]->xi + 4, 180), clRed, 60));
    // The unreadable file, the outside path and both subfolder paths all give the plain red dot.
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(near(bm.pixel(ls[i]->xi, 180), clRed)) << symbols[i];
    EXPECT_TRUE(colourOf(bm, RGB(0, 255, 0), QRect(), 30).isNull());   // nothing read from outside
    EXPECT_TRUE(near(bm.pixel(ls[5]->xi, 180), clBlue, 30));
    EXPECT_TRUE(near(bm.pixel(ls[6]->xi, 180), clYellow));
    // every place has its label
    for (Tlocation* l : ls)
        EXPECT_FALSE(colourOf(bm, amBack, QRect(l->xi, 100, 40, 80)).isNull()) << l->name.toStdString();

    // with the symbol folder missing every place has its dot
    clock.symbols = false;
    bm = map();
    loc->draw(bm, 90);
    EXPECT_TRUE(near(bm.pixel(ls[5]->xi, 180), clRed));
}

TEST_F(PlacesDraw, ShapesAndDotsHaveTheirColoursAndSizes)
{
    struct Case {
        const char* name;
        TColor fill;
        QRect extent;   // the drawn symbol about (100, 100), within a pixel
    };
    // An unknown colour word such as "purple" fills the shape in white.
    const Case cases[] = {
        {"red star", clRed, QRect(QPoint(86, 85), QPoint(114, 112))},
        {"blue diamond", clBlue, QRect(QPoint(88, 88), QPoint(112, 112))},
        {"green square", clLime, QRect(QPoint(91, 91), QPoint(109, 109))},
        {"gray triangle", RGB(220, 220, 220), QRect(QPoint(89, 88), QPoint(111, 106))},
        {"purple star", clWhite, QRect(QPoint(86, 85), QPoint(114, 112))},
    };
    auto loc = places();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage bm = map(200, 200);
        QPainter p(&bm);
        p.setFont(makeFont(os->fontname(), 10));
        loc->drawSymbol(&p, 100, 100, QString::fromUtf8(c.name));
        p.end();
        EXPECT_TRUE(near(bm.pixel(100, 100), c.fill));
        const QRect ink = inkOf(bm);
        EXPECT_NEAR(ink.left(), c.extent.left(), 1);
        EXPECT_NEAR(ink.top(), c.extent.top(), 1);
        EXPECT_NEAR(ink.right(), c.extent.right(), 1);
        EXPECT_NEAR(ink.bottom(), c.extent.bottom(), 1);
    }
    // the diamond stands on its point, the square on its side
    {
        QImage bm = map(200, 200);
        QPainter p(&bm);
        p.setFont(makeFont(os->fontname(), 10));
        loc->drawSymbol(&p, 100, 100, QStringLiteral("blue diamond"));
        loc->drawSymbol(&p, 50, 50, QStringLiteral("green square"));
        p.end();
        // (90, 90) lies inside the diamond's square extent but outside a diamond that stands on
        // its point. The square drawn at (50, 50) spans about 41 to 59, so (43, 43) is inside it.
        EXPECT_EQ(bm.pixel(90, 90), background);
        EXPECT_TRUE(near(bm.pixel(43, 43), clLime));
    }

    // dots: radius 3 (home 5, with a yellow middle) on labels with a back, twice that without
    for (bool back : {true, false}) {
        SCOPED_TRACE(back);
        set("with label back", back ? "yes" : "no");
        auto dots = places();
        QImage bm = map(200, 200);
        QPainter p(&bm);
        dots->drawSymbol(&p, 50, 50, QStringLiteral("none"));
        dots->drawSymbol(&p, 150, 150, QStringLiteral("home"));
        p.end();
        // Without a back every size doubles: the dot is 6 or 12 wide, the home dot 10 or 20, and
        // its red rim sits 4k from the middle.
        const int k = back ? 1 : 2;
        EXPECT_NEAR(inkOf(bm, QRect(0, 0, 100, 100)).width(), 6 * k, 1);
        EXPECT_TRUE(near(bm.pixel(50, 50), clRed));
        EXPECT_NEAR(inkOf(bm, QRect(100, 100, 100, 100)).width(), 10 * k, 1);
        EXPECT_TRUE(near(bm.pixel(150, 150), clYellow));
        EXPECT_TRUE(near(bm.pixel(150 + 4 * k, 150), clRed, 60));
    }
}

TEST_F(PlacesDraw, LabelsOutOfSightOrUnderLaterOnesAreLeftOutAndThePictureStaysTheSame)
{
    // A crowd of places over and beside each other, some at the map's edges and beyond them,
    // some with notes, on one line, with symbols; with and without label backs.
    const auto crowd = [this](Tlocations& loc) {
        static const char* const symbols[] = {"none", "red star", "blue diamond", "plain"};
        for (int i = 0; i < 240; ++i) {
            // i * 37 % 400 - 200 runs from -200 to 199 and i * 53 % 200 - 100 from -100 to 99.
            // Three places in every four are divided by 4, while the rest keep the full values, so
            // i = 0 sits at (-200, -100), off the globe.
            const double lon = (i * 37 % 400) - 200, lat = ((i * 53) % 200) - 100;   // a few off the globe's map
            Tlocation& l = place(loc, QStringLiteral("C|P%1").arg(i), i % 4 ? lon / 4 : lon, i % 4 ? lat / 4 : lat,
                                 i % 3 ? "GBR" : "JPN", symbols[i % 4]);
            // hjustify cycles through 0, 2 and 4, and vjustify through 0, vertical centre and 8.
            l.hjustify = (i % 3) * 2;
            l.vjustify = (i % 3) == 1 ? locVCentre : (i % 3) * 4;
            l.singleline = i % 5 == 2;
            if (i % 7 == 1)
                l.text = QStringLiteral("note\nsecond line");
        }
        place(loc, QStringLiteral("C|(hidden label"), 0, 0);
    };
    // the same places drawn one by one, nothing hidden under a later one
    const auto oneByOne = [this, &crowd](QPainter& p) {
        auto source = places();
        crowd(*source);
        for (int i = 0; i < source->count(); ++i) {
            auto one = places();
            // Each place is copied into a list of its own, so no other label can cover or hide it.
            // All of them paint through the one painter onto the same image.
            Tlocation& l = *one->getitem(one->add(QString(), 0, 0));
            const Tlocation& q = *source->getitem(i);
            l.name = q.name;
            l.zone = q.zone;
            l.symbolname = q.symbolname;
            l.lon = q.lon;
            l.lat = q.lat;
            l.hjustify = q.hjustify;
            l.vjustify = q.vjustify;
            l.singleline = q.singleline;
            l.text = q.text;
            one->draw(&p, 90);
        }
    };
    // The fake clock gets an offset of 540 minutes for JPN, so the JPN places show their own time.
    clock.offsets.insert("JPN", 540);
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back);
        set("with label back", back ? "yes" : "no");
        auto all = places();
        crowd(*all);
        QImage together = map();
        all->draw(together, 90);
        QImage single = map();
        {
            QPainter p(&single);
            oneByOne(p);
        }
        EXPECT_EQ(together, single);
        // the hit squares of places drawn or left out alike
        for (int i = 0; i < all->count(); ++i)
            EXPECT_EQ(all->getitem(i)->box.size(), QSize(6, 6)) << i;

        // a canvas clipped to a part of the map, and one moved as well: that part as before
        for (const bool moved : {false, true}) {
            SCOPED_TRACE(moved);
            QImage part = map(), whole = map();
            for (QImage* bm : {&part, &whole}) {
                QPainter p(bm);
                if (moved)
                    p.translate(-200, -100);   // the map's part at the canvas's corner
                if (bm == &part) {
                    // Only this part of the map is drawn from the crowded list.
                    p.setClipRect(QRect(200, 100, 250, 120));
                    auto again = places();
                    crowd(*again);
                    again->draw(&p, 90);
                } else {
                    oneByOne(p);
                }
            }
            // When moved, the clip at (200, 100) in map terms appears at (0, 0) on the canvas.
            const QRect shown = moved ? QRect(0, 0, 250, 120) : QRect(200, 100, 250, 120);
            EXPECT_EQ(part.copy(shown), whole.copy(shown));
        }
    }
}

TEST_F(PlacesDraw, ALabelKeptFromTheLastMinuteFollowsEveryChangeOfItsPlaceAndFont)
{
    // what one list draws after changes is what a list made with them draws
    struct Change {
        const char* what;
        std::function<void(Tlocation&, Tlocations&)> apply;
    };
    const Change changes[] = {
        {"the next minute", [this](Tlocation&, Tlocations&) { clock.gmt += 61 / 1440.0; }},
        {"a longer name", [](Tlocation& l, Tlocations&) { l.name = QStringLiteral("X|A much longer name than before"); }},
        {"a note", [](Tlocation& l, Tlocations&) { l.text = QStringLiteral("a wide note line here"); }},
        {"one line", [](Tlocation& l, Tlocations&) { l.singleline = true; }},
        {"the date", [](Tlocation&, Tlocations& loc) { loc.showdate = true; }},
        {"a larger font", [this](Tlocation&, Tlocations&) { clock.fontPercent = 160; }},
        {"moved", [](Tlocation& l, Tlocations&) { l.lon = 40; l.lat = -20; l.xi = l.yi = 0; }},
        {"justified right", [](Tlocation& l, Tlocations&) { l.hjustify = locRight; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Each change starts at 0.375 of a day, 09:00, with the font at 100.
        clock.gmt = QDate(1899, 12, 30).daysTo(QDate(2023, 1, 2)) + 0.375;
        clock.fontPercent = 100;
        auto kept = places();
        Tlocation& k = place(*kept, QStringLiteral("X|Short"), 10, 10);
        QImage before = map();
        // This first draw builds the label for this minute, and the list keeps it for the next
        // draw.
        kept->draw(before, 90);
        c.apply(k, *kept);
        // xi and yi are set to 0 so the next draw places the point from lon and lat again instead
        // of keeping it as preset.
        k.xi = k.yi = 0;
        QImage after = map();
        kept->draw(after, 90);

        // A fresh list made with the changed values. Clock changes such as the minute or the font
        // reach it too, because both lists share clock.
        auto fresh = places();
        Tlocation& f = place(*fresh, k.name, k.lon, k.lat);
        f.text = k.text;
        f.singleline = k.singleline;
        f.hjustify = k.hjustify;
        fresh->showdate = kept->showdate;
        QImage expected = map();
        fresh->draw(expected, 90);
        EXPECT_EQ(after, expected);
        // The change must also show in the picture, so a label kept unchanged from the first draw
        // would fail here.
        EXPECT_NE(after, before);
    }
}
