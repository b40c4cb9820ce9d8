// The raster manager: symbol images by file name, calibration, sampling and scaled loading.
#include "i_raster.h"
#include "test_images.h"
#include "i_base.h"
#include "bmpcodec.h"
#include "i_sqlite.h"
#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <cmath>
#include <tiffio.h>

namespace {

// Converts to RGB888 first so that each row handed to TIFFWriteScanline holds three bytes per
// pixel with nothing between pixels; rows are written top to bottom, and whatever closeTiff gives
// back is what the callers store as the file's bytes.
QByteArray tiffOf(const QString& path, const QImage& img)
{
    QImage src = img.convertToFormat(QImage::Format_RGB888);
    TIFF* t = newTiff(path, src.width(), src.height(), 3, 8, PHOTOMETRIC_RGB, true);
    for (int y = 0; y < src.height(); ++y) TIFFWriteScanline(t, src.scanLine(y), y, 0);
    return closeTiff(t, path);
}

// The 6-byte real of the calibration trailer.
QByteArray real48(double v)
{
    // Layout built here: byte 0 is the exponent, biased so that 129 means 2^0; bytes 1 to 5 hold
    // the 39 fraction bits below the leading 1, lowest byte first; the top bit of byte 5 is the
    // sign. Zero is six zero bytes.
    QByteArray b(6, 0);
    if (v == 0) return b;
    int ex;
    double fr = std::frexp(std::fabs(v), &ex);   // v = fr * 2^ex, fr in [0.5, 1)
    // Worked example for -3: frexp(3) gives fr 0.75 and ex 2, so f = 0.5 * 2^39 = 2^38, byte 0 = 2
    // - 1 + 129 = 0x82, byte 5 = 2^38 >> 32 = 0x40, and the sign makes it 0xC0. This matches the
    // minusThree bytes in Real48Values.
    quint64 f = quint64(std::llround((2 * fr - 1) * std::ldexp(1.0, 39)));
    b[0] = char(ex - 1 + 129);
    for (int i = 1; i <= 5; ++i) b[i] = char((f >> (8 * (i - 1))) & 0xFF);
    if (v < 0) b[5] = char(uchar(b[5]) | 0x80);
    return b;
}

// Three reals take 18 bytes, then dpi as two bytes with the low byte first. A kind 3 trailer is 22
// bytes and a kind 4 trailer is 24, because of the two padding bytes.
QByteArray trailer(int kind, double x, double y, double scale, int dpi)
{
    QByteArray t = real48(x) + real48(y) + real48(scale);
    t += char(dpi & 0xFF);
    t += char(dpi >> 8);
    if (kind == 4) t += QByteArray(2, 0);
    t += char(kind);
    // The kind byte and then 0xED are the last two bytes of the file once the trailer is appended.
    t += char(0xED);
    return t;
}

// A symbol: red left half, blue right half, a green pixel in the top-left corner.
QImage symbol(int w = 8, int h = 6)
{
    // Worked example with the default 8 x 6: columns 0 to 3 are red and 4 to 7 are blue. The
    // single green corner shows a load that flips or mirrors the rows or columns.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    img.setPixel(0, 0, qRgb(0, 255, 0));
    return img;
}

// The fixture supplies dir and write. Each test gets its own fixture object, so man starts fresh
// every time.
class RasterTest : public ImageFiles {
protected:
    static void SetUpTestSuite()
    {
        if (!os) os = new Tos();
    }
    // CalibrationSources switches feet on, so each test resets it here rather than inheriting it.
    void SetUp() override { os->worldfilesinfeet = false; }
    TrasterMan man;
};

}  // namespace

// Symbol images of the four kinds load with their own pixels.
TEST_F(RasterTest, SymbolImagesLoad)
{
    // Fully transparent except for one opaque red pixel, to check what loading puts under
    // transparency.
    QImage argb(4, 2, QImage::Format_ARGB32);
    argb.fill(qRgba(0, 0, 0, 0));
    argb.setPixel(1, 1, qRgba(255, 0, 0, 255));
    // tol is the allowed colour error per channel. JPEG is lossy, so its case uses a larger 64 x
    // 48 symbol at quality 100 and still allows 40. Its corner pixel is not checked, since one
    // green pixel does not survive compression.
    struct Case { const char* name; QByteArray data; int tol; } cases[] = {
        {"s.png", encodeWithQt(symbol(), "PNG"), 0},
        {"s.bmp", writeBmp(symbol().convertToFormat(QImage::Format_BGR888)), 0},
        {"s32.bmp", writeBmp(symbol()), 0},
        {"s.tif", tiffOf(dir.filePath("s.tif"), symbol()), 0},
        {"s.jpg", encodeWithQt(symbol(64, 48), "JPEG", 100), 40},
    };
    for (auto& c : cases) {
        QImage bm;
        ASSERT_TRUE(man.loadBitmap(bm, write(c.name, c.data))) << c.name;
        const int w = bm.width(), h = bm.height();
        // Both symbol sizes used, 8 x 6 and 64 x 48, have a 4:3 ratio. This checks the shape
        // without fixing the pixel count.
        EXPECT_EQ(w * 3, h * 4) << c.name;
        // Samples fall in the middle of each half: for 8 x 6 that is (2,3) in red and (6,3) in
        // blue.
        EXPECT_TRUE(near(at(bm, w / 4, h / 2), qRgb(255, 0, 0), c.tol)) << c.name << std::hex << at(bm, w / 4, h / 2);
        EXPECT_TRUE(near(at(bm, 3 * w / 4, h / 2), qRgb(0, 0, 255), c.tol)) << c.name;
        if (c.tol == 0) {
            EXPECT_EQ(at(bm, 0, 0), qRgb(0, 255, 0)) << c.name;
        }
    }
    // Transparent parts of a PNG are white.
    QImage bm;
    ASSERT_TRUE(man.loadBitmap(bm, write("alpha.png", encodeWithQt(argb, "PNG"))));
    EXPECT_EQ(at(bm, 0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(at(bm, 1, 1), qRgb(255, 0, 0));
}

// A missing or broken file, or a kind without its reader, is a plain failure: the bitmap stays.
TEST_F(RasterTest, UnreadableFilesFailCleanly)
{
    // The bad inputs are missing files, truncated or empty data, text under an image extension,
    // and kinds whose reader is absent or that are not handled.
    QByteArray png = encodeWithQt(symbol(), "PNG");
    QByteArray jpg = encodeWithQt(symbol(), "JPEG");
    QByteArray bmp = writeBmp(symbol());
    QString files[] = {
        dir.filePath("missing.png"), dir.filePath("missing.bmp"), dir.filePath("missing.tif"),
        write("cut.png", png.left(png.size() - 20)), write("cut.jpg", jpg.left(jpg.size() / 2)),
        write("cut.bmp", bmp.left(60)), write("empty.tif", QByteArray()), write("text.bmp", "hello"),
        write("x.ecw", "ECW data"), write("x.jp2", QByteArray::fromHex("0000000C6A5020200D0A870A")),
        write("x.sid", "msid"), write("x.gif", "GIF89a"), write("x.txt", "text"),
    };
    // The ecw, jp2 and sid failures below depend on these readers not being present.
    EXPECT_FALSE(man.ecwPresent);
    EXPECT_FALSE(man.sidPresent);
    for (const QString& f : files) {
        // A yellow 3 x 3 sentinel. An unchanged size and colour after each failure show that
        // loadBitmap leaves its output alone.
        QImage bm(3, 3, QImage::Format_BGR888);
        bm.fill(Qt::yellow);
        EXPECT_FALSE(man.loadBitmap(bm, f)) << f.toStdString();
        EXPECT_EQ(bm.size(), QSize(3, 3));
        EXPECT_EQ(at(bm, 1, 1), qRgb(255, 255, 0));
    }
    double minx, miny, maxx, maxy, mp;
    for (const char* name : {"x.ecw", "x.jp2", "x.sid"})
        EXPECT_FALSE(man.rasterInfo(dir.filePath(name), minx, miny, maxx, maxy, mp)) << name;
}

TEST_F(RasterTest, SizesAndDepths)
{
    // The BMP from an RGB32 symbol keeps 32 bits per pixel; the other kinds report 24.
    struct Case { const char* name; QByteArray data; int w, h, bits; } cases[] = {
        {"a.png", encodeWithQt(symbol(7, 5), "PNG"), 7, 5, 24},
        {"a.jpg", encodeWithQt(symbol(9, 4), "JPEG"), 9, 4, 24},
        {"a.bmp", writeBmp(symbol(6, 3)), 6, 3, 32},
        {"a.tif", tiffOf(dir.filePath("a.tif"), symbol(5, 2)), 5, 2, 24},
    };
    for (auto& c : cases) {
        int w, h, bits;
        double minx, miny, maxx, maxy, mp;
        // With no calibration the call returns false, yet it still fills in width, height and
        // depth.
        EXPECT_FALSE(man.rasterInfo(write(c.name, c.data), w, h, bits, minx, miny, maxx, maxy, mp)) << c.name;
        EXPECT_EQ(w, c.w) << c.name;
        EXPECT_EQ(h, c.h) << c.name;
        EXPECT_EQ(bits, c.bits) << c.name;
        // Without calibration the image lies at the origin in pixels.
        EXPECT_EQ(maxx, c.w);
        EXPECT_EQ(maxy, c.h);
        EXPECT_EQ(mp, 1);
    }
}

TEST_F(RasterTest, GridTileNames)
{
    // Worked example: TQ is the 100 km square at 500000,100000. The digits 3 and 8 add 30000 and
    // 80000 for a 10 km square. A 4-digit TQ3080 is a 1 km square, and NE then adds half of it:
    // 530500,180500, size 500. Odd digit counts, stray letters, bad squares and empty or signed
    // text fail.
    struct Case { const char* name; bool ok; double x, y, size; } cases[] = {
        {"TQ", true, 500000, 100000, 100000},
        {"TQ38", true, 530000, 180000, 10000},
        {"TQ3080NE", true, 530500, 180500, 500},
        {"SV", true, 0, 0, 100000},
        {"tq38", true, 530000, 180000, 10000},
        {"TQNE", true, 550000, 150000, 50000},
        {"TQ38SW", true, 530000, 180000, 5000},
        {"TQ38NE", true, 535000, 185000, 5000},
        {"TQ3080", true, 530000, 180000, 1000},
        {"TQ30803", true, 530500, 180500, 500},
        {"TQ308012", true, 530250, 180500, 250},
        {"HP", true, 400000, 1200000, 100000},
        {"NT27", true, 320000, 670000, 10000},
        {"53001800", true, 530000, 180000, 1000},
        {"OV", false, 0, 0, 0},
        {"TI", false, 0, 0, 0},
        {"TQ3", false, 0, 0, 0},
        {"TQ308", false, 0, 0, 0},
        {"TQ3080NEX", false, 0, 0, 0},
        {"TQ3X", false, 0, 0, 0},
        {"TQ38NX", false, 0, 0, 0},
        {"5300180", false, 0, 0, 0},
        {"5300180A", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"-Q", false, 0, 0, 0},
    };
    for (auto& c : cases) {
        // The outputs start at -1, so a field left unwritten would show.
        double x = -1, y = -1, size = -1;
        bool ok = gridTileBounds(QString::fromLatin1(c.name), x, y, size);
        EXPECT_EQ(ok, c.ok) << c.name;
        // Failing cases check only the return value, since the outputs are then undefined.
        if (!c.ok || !ok) continue;
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
    }
    // Through the file name: the tile's extent and the pixel size from the image width.
    int w, h;
    double minx, miny, maxx, maxy, mp;
    // Worked example: a 10 km tile 100 pixels wide gives 100 m per pixel, and the extent is the
    // tile's own.
    ASSERT_TRUE(man.rasterInfo(write("TQ38.png", encodeWithQt(symbol(100, 100), "PNG")), w, h, minx, miny, maxx,
                               maxy, mp));
    EXPECT_EQ(minx, 530000);
    EXPECT_EQ(miny, 180000);
    EXPECT_EQ(maxx, 540000);
    EXPECT_EQ(maxy, 190000);
    EXPECT_EQ(mp, 100);
    // The longer .jpeg extension is also read for tile names, here through the five-output
    // overload.
    EXPECT_TRUE(man.rasterInfo(write("TQ38.jpeg", encodeWithQt(symbol(100, 100), "JPEG")), minx, miny, maxx, maxy, mp));
    EXPECT_EQ(minx, 530000);
}

TEST_F(RasterTest, CalibrationSources)
{
    QByteArray png = encodeWithQt(symbol(10, 20), "PNG");
    QByteArray bmp = writeBmp(symbol(10, 20));
    double minx, miny, maxx, maxy, mp;

    // World file: pixel size, then the upper-left corner in lines 5 and 6.
    write("w.png", png);
    // Spaces, a CR and a tab are padding around the six values. Worked example: maxx = 1000.5 + 10
    // * 2.5 = 1025.5 and miny = 5000 - 20 * 2.5 = 4950.
    write("w.pgw", " 2.5\r\n0\n0\n-2.5\n\t1000.5 \n5000\n");
    ASSERT_TRUE(man.rasterInfo(dir.filePath("w.png"), minx, miny, maxx, maxy, mp));
    EXPECT_EQ(mp, 2.5);
    EXPECT_EQ(minx, 1000.5);
    EXPECT_EQ(maxy, 5000);
    EXPECT_EQ(maxx, 1025.5);
    EXPECT_EQ(miny, 4950);
    // In feet mode every length read from the world file, pixel size and corner alike, is
    // multiplied by 0.3048.
    os->worldfilesinfeet = true;
    ASSERT_TRUE(man.rasterInfo(dir.filePath("w.png"), minx, miny, maxx, maxy, mp));
    EXPECT_DOUBLE_EQ(mp, 2.5 * 0.3048);
    EXPECT_DOUBLE_EQ(maxy, 5000 * 0.3048);
    os->worldfilesinfeet = false;

    // A pixel size that is not positive counts as 1; a short world file is no calibration.
    write("neg.jpg", encodeWithQt(symbol(10, 20), "JPEG"));
    write("neg.jgw", "-2\n0\n0\n-2\n100\n200\n");
    ASSERT_TRUE(man.rasterInfo(dir.filePath("neg.jpg"), minx, miny, maxx, maxy, mp));
    EXPECT_EQ(mp, 1);
    EXPECT_EQ(maxx, 110);
    EXPECT_EQ(miny, 180);
    write("short.png", png);
    write("short.pgw", "2\n0\n0\n-2\n100\n");
    EXPECT_FALSE(man.rasterInfo(dir.filePath("short.png"), minx, miny, maxx, maxy, mp));

    // Trailer kind 3 (south edge) and kind 4 (north edge): scale 1:10000 scanned at 254 dpi = 1 m.
    write("k3.bmp", bmp + trailer(3, 1000, 2000, 10000, 254));
    ASSERT_TRUE(man.rasterInfo(dir.filePath("k3.bmp"), minx, miny, maxx, maxy, mp));
    EXPECT_DOUBLE_EQ(mp, 1);
    EXPECT_DOUBLE_EQ(minx, 1000);
    EXPECT_DOUBLE_EQ(miny, 2000);
    EXPECT_DOUBLE_EQ(maxx, 1010);
    EXPECT_DOUBLE_EQ(maxy, 2020);
    write("k4.png", png + trailer(4, -1500.25, 2000, 5000, 127));
    ASSERT_TRUE(man.rasterInfo(dir.filePath("k4.png"), minx, miny, maxx, maxy, mp));
    EXPECT_DOUBLE_EQ(mp, 1);
    EXPECT_DOUBLE_EQ(minx, -1500.25);
    EXPECT_DOUBLE_EQ(maxy, 2000);
    EXPECT_DOUBLE_EQ(miny, 1980);

    // The world file wins over a trailer; a trailer of an undefined kind, or one longer than
    // the file, gives nothing.
    write("k3.bmw", "4\n0\n0\n-4\n0\n400\n");
    ASSERT_TRUE(man.rasterInfo(dir.filePath("k3.bmp"), minx, miny, maxx, maxy, mp));
    EXPECT_EQ(mp, 4);
    EXPECT_EQ(miny, 320);
    // Byte 22 of a 24-byte kind 4 trailer is its kind byte. Setting it to 2 leaves a kind-4-length
    // trailer that claims an undefined kind.
    write("k2.png", png + trailer(4, 1, 2, 3, 4).replace(22, 1, "\x02"));
    EXPECT_FALSE(man.rasterInfo(dir.filePath("k2.png"), minx, miny, maxx, maxy, mp));
    // Two bytes of kind and marker are shorter than any trailer, so there is nothing to read.
    EXPECT_FALSE(readCalibrationTrailer(write("tiny.bin", QByteArray("\x03\xED", 2)), 1, 1, minx, miny, maxx, maxy, mp));
    // A dpi of zero gives no pixel size, so the trailer counts as no calibration.
    write("d0.png", png + trailer(3, 1, 2, 3, 0));
    EXPECT_FALSE(man.rasterInfo(dir.filePath("d0.png"), minx, miny, maxx, maxy, mp)) << "no dots per inch";

    // A dot in a folder name does not make a world-file name.
    QDir(dir.path()).mkdir("maps.v2");
    write("maps.v2/plain", png);
    write("maps.pgw", "2\n0\n0\n-2\n0\n0\n");
    EXPECT_FALSE(readWorldFile(dir.filePath("maps.v2/plain"), "pgw", 10, 20, minx, miny, maxx, maxy, mp));
}

TEST_F(RasterTest, Real48Values)
{
    // The 39-bit fraction is exact to about 2^-40, roughly 9e-13 relative, which is well inside
    // the 1e-11 tolerance.
    for (double v : {1.0, -1.0, 0.0, 0.3048, 123456.789, -1e-5, 5e9}) {
        QByteArray b = real48(v);
        EXPECT_NEAR(real48ToDouble(reinterpret_cast<const uchar*>(b.constData())), v, std::fabs(v) * 1e-11) << v;
    }
    const uchar one[6] = {0x81, 0, 0, 0, 0, 0};
    EXPECT_EQ(real48ToDouble(one), 1.0);
    const uchar minusThree[6] = {0x82, 0, 0, 0, 0, 0xC0};
    EXPECT_EQ(real48ToDouble(minusThree), -3.0);
}

TEST_F(RasterTest, PixelSampling)
{
    QImage bm(3, 2, QImage::Format_BGR888);
    bm.setPixel(0, 0, qRgb(0, 0, 0));
    bm.setPixel(1, 0, qRgb(100, 200, 50));
    bm.setPixel(2, 0, qRgb(200, 100, 250));
    bm.setPixel(0, 1, qRgb(10, 10, 10));
    bm.setPixel(1, 1, qRgb(20, 20, 20));
    bm.setPixel(2, 1, qRgb(40, 60, 80));
    // Nearest sampling truncates: x 1.9 reads column 1, not 2. Bilinear at 0.5 is half of black
    // and (100,200,50). At (1, 0.5) it averages (100,200,50) and (20,20,20) into (60,110,35). Past
    // the last column it blends column 2 with itself, or with black column 0 when wrapping, which
    // gives (100,50,125). Coordinates outside [0,width) x [0,height), and NaN, give white.
    struct Case { bool bilinear; double x, y; bool wrap; TColor want; } cases[] = {
        {false, 1.9, 0.2, false, RGB(100, 200, 50)},
        {true, 0.5, 0, false, RGB(50, 100, 25)},
        {true, 1, 0.5, false, RGB(60, 110, 35)},
        {true, 2.5, 0, false, RGB(200, 100, 250)},   // the last column blends with itself
        {true, 2.5, 0, true, RGB(100, 50, 125)},     // or with the first, wrapped
        {true, 2.5, 1.5, false, RGB(40, 60, 80)},
        {true, 3, 0, false, clWhite},
        {true, -0.1, 0, false, clWhite},
        {false, 0, 2, false, clWhite},
        {true, NAN, 0, false, clWhite},
    };
    for (auto& c : cases)
        EXPECT_EQ(TrasterMan::pixelAt(&bm, c.bilinear, c.x, c.y, c.wrap), c.want) << c.x << "," << c.y << " " << c.wrap;
    EXPECT_EQ(TrasterMan::bilinearPixel(nullptr, 0, 0), clWhite);
    // Nine pixels make the row cross a byte boundary in the 1-bit format, so pixel 8 is read from
    // the second byte. Halfway between black and white, 127.5, comes out as 128.
    QImage mono(9, 1, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(0);
    mono.setPixel(8, 0, 1);
    EXPECT_EQ(TrasterMan::bilinearPixel(&mono, 7.5, 0), RGB(128, 128, 128));
}

TEST_F(RasterTest, ScaledLoading)
{
    QImage src(4, 2, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x) {
        src.setPixel(x, 0, x < 2 ? qRgb(0, 0, 0) : qRgb(200, 200, 200));
        src.setPixel(x, 1, x < 2 ? qRgb(0, 0, 0) : qRgb(200, 200, 200));
    }
    QString path = write("g.png", encodeWithQt(src, "PNG"));
    // A pixel size of 2 with upper-left corner (100,200). Halved, the pixel size is 4 and miny =
    // 200 - 1 * 4 = 196.
    write("g.pgw", "2\n0\n0\n-2\n100\n200\n");
    std::vector<QImage*> calls;
    man.onProgress = [&](QImage* bm) { calls.push_back(bm); };
    QImage bm;
    double minx, miny, mp;

    // Halved: smoothed, pixel size doubled.
    ASSERT_TRUE(man.loadBitmapScaled(bm, path, minx, miny, mp, 0.5, false));
    EXPECT_EQ(bm.size(), QSize(2, 1));
    EXPECT_EQ(mp, 4);
    EXPECT_EQ(minx, 100);
    EXPECT_EQ(miny, 196);
    EXPECT_TRUE(near(at(bm, 0, 0), qRgb(0, 0, 0), 2));
    EXPECT_TRUE(near(at(bm, 1, 0), qRgb(200, 200, 200), 2));
    // Each scaled load ends with a progress call passing null.
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls.back(), nullptr);

    // Doubled with resampling: bilinear between the source pixels, a report per row and at the end.
    calls.clear();
    ASSERT_TRUE(man.loadBitmapScaled(bm, path, minx, miny, mp, 2, true));
    EXPECT_EQ(bm.size(), QSize(8, 4));
    EXPECT_EQ(mp, 1);
    EXPECT_EQ(at(bm, 2, 0), qRgb(0, 0, 0));
    // When doubled, output x 3 samples source 1.5, halfway between black column 1 and grey column
    // 2, which gives 100. Nearest sampling below puts x 3 on column 1 and x 4 on column 2.
    EXPECT_EQ(at(bm, 3, 0), qRgb(100, 100, 100));
    EXPECT_EQ(at(bm, 7, 3), qRgb(200, 200, 200));
    // Six reports in all: the first passes the bitmap being filled and the last passes null.
    EXPECT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls.front(), &bm);
    EXPECT_EQ(calls.back(), nullptr);

    // Doubled without resampling: nearest pixels.
    ASSERT_TRUE(man.loadBitmapScaled(bm, path, minx, miny, mp, 2, false));
    EXPECT_EQ(at(bm, 3, 0), qRgb(0, 0, 0));
    EXPECT_EQ(at(bm, 4, 0), qRgb(200, 200, 200));

    QImage kept(1, 1, QImage::Format_BGR888);
    // A zero factor fails and leaves the 1 x 1 bitmap as it was.
    EXPECT_FALSE(man.loadBitmapScaled(kept, path, minx, miny, mp, 0, false));
    EXPECT_EQ(kept.size(), QSize(1, 1));
}

TEST_F(RasterTest, GlobalManagerIsMadeByItsUserAndFreedAtTheEnd)
{
    // The global manager starts null. finalizeRaster frees it and nulls it, so the second call
    // finds nothing to free and must do no harm.
    EXPECT_EQ(rasterMan, nullptr);
    rasterMan = new TrasterMan();
    QImage bm;
    EXPECT_TRUE(rasterMan->loadBitmap(bm, write("s.png", encodeWithQt(symbol(), "PNG"))));
    finalizeRaster();
    EXPECT_EQ(rasterMan, nullptr);
    finalizeRaster();
}

TEST_F(RasterTest, WebMapDescription)
{
    QString path = dir.filePath("view.QVwms");
    {
        // The inner scope ends this TliteIni before rasterInfo reads the file. With an extent of
        // 1000 x 500, the reported 500 x 250 pixels give a pixel size of 2.
        TliteIni ini(path, "ini");
        ini.writeIniD("minx", 0);
        ini.writeIniD("maxx", 1000);
        ini.writeIniD("miny", 0);
        ini.writeIniD("maxy", 500);
    }
    int w, h, bits;
    double minx, miny, maxx, maxy, mp;
    ASSERT_TRUE(man.rasterInfo(path, w, h, bits, minx, miny, maxx, maxy, mp));
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 250);
    EXPECT_EQ(mp, 2);
    EXPECT_EQ(maxx, 1000);
    EXPECT_EQ(bits, 24);
    QImage bm;
    EXPECT_FALSE(man.loadBitmap(bm, path)) << "described, not an image";
    // Not a database, or no such file: no calibration, and nothing is created.
    EXPECT_FALSE(man.rasterInfo(write("text.QVwms", "minx=0"), minx, miny, maxx, maxy, mp));
    EXPECT_FALSE(man.rasterInfo(dir.filePath("none.QVwms"), minx, miny, maxx, maxy, mp));
    EXPECT_FALSE(QFile::exists(dir.filePath("none.QVwms")));
}

// With the library's database open, converted images are kept as bitmaps and used again.
TEST_F(RasterTest, ImageCache)
{
    // The cache is used only while libraryIni is set. Restore deletes it and nulls the global even
    // when an ASSERT ends the test early.
    auto* lib = new TliteIni(dir.filePath("library.db"), "ini");
    libraryIni = lib;
    struct Restore {
        ~Restore()
        {
            delete libraryIni;
            libraryIni = nullptr;
        }
    } restore;
    auto count = [&](const QString& where) { return lib->db->GetRowCount("images", where); };

    // Names a LIKE would take for one another, and a quote.
    QString red = write("a_b.png", encodeWithQt(symbol(), "PNG"));
    QImage other = symbol();
    other.fill(qRgb(0, 128, 0));
    QString green = write("axb.png", encodeWithQt(other, "PNG"));
    QString quoted = write("it's.jpg", encodeWithQt(symbol(64, 48), "JPEG", 100));

    QImage bm;
    ASSERT_TRUE(man.loadBitmap(bm, green));
    ASSERT_TRUE(man.loadBitmap(bm, red));
    EXPECT_EQ(at(bm, 5, 3), qRgb(0, 0, 255)) << "its own picture, not the other file's";
    ASSERT_TRUE(man.loadBitmap(bm, quoted));
    EXPECT_TRUE(near(at(bm, 10, 24), qRgb(255, 0, 0), 40));
    EXPECT_EQ(man.cacheFolder, qEnvironmentVariable("XDG_CACHE_HOME") + "/Tolvern/image/");
    // One row per distinct file converted.
    EXPECT_EQ(count(QString()), 3);

    // A second request for red reuses its row and its copy, which is named by the alias with .bmp.
    const int alias = man.imageCacheAlias(red);
    ASSERT_GE(alias, 0);
    EXPECT_EQ(count(QString()), 3) << "used again, not converted again";
    const QString copy = man.cacheFolder + QString::number(alias) + ".bmp";
    ASSERT_TRUE(QFile::exists(copy));
    TliteRead rows(lib->db, "images");
    ASSERT_TRUE(rows.getRow("alias", QString::number(alias)));
    EXPECT_EQ(rows.getnamed("width")->i(), 8);
    EXPECT_EQ(rows.getnamed("height")->i(), 6);
    EXPECT_EQ(rows.getnamed("depth")->i(), 24);
    EXPECT_EQ(rows.getnamed("format")->i(), 140);
    // A palette image records its own depth; its copy is a plain 24-bit bitmap.
    const QString indexed = write("indexed.png", encodeWithQt(symbol().convertToFormat(QImage::Format_Indexed8), "PNG"));
    const int palAlias = man.imageCacheAlias(indexed);
    ASSERT_GE(palAlias, 0);
    TliteRead palRow(lib->db, "images");
    ASSERT_TRUE(palRow.getRow("alias", QString::number(palAlias)));
    EXPECT_EQ(palRow.getnamed("depth")->i(), 8);
    ASSERT_TRUE(man.loadBitmap(bm, indexed));
    EXPECT_EQ(bm.format(), QImage::Format_BGR888);
    EXPECT_EQ(at(bm, 0, 0), qRgb(0, 255, 0));
    ASSERT_TRUE(lib->db->Delete("images", "alias = " + QString::number(palAlias)));

    // A lost copy, or a changed image, is converted anew.
    QFile::remove(copy);
    const int again = man.imageCacheAlias(red);
    ASSERT_GE(again, 0);
    EXPECT_TRUE(QFile::exists(man.cacheFolder + QString::number(again) + ".bmp"));
    EXPECT_EQ(count(TsqlBase::quoteName("filename") + " = " + TsqlBase::q(red)), 1);
    // Lowering the stored file date makes the image look changed. It is converted under a new
    // alias and the old copy is deleted.
    lib->db->ExecSQL("UPDATE images SET `file date` = `file date` - 1 WHERE alias = " + QString::number(again));
    const int third = man.imageCacheAlias(red);
    EXPECT_FALSE(QFile::exists(man.cacheFolder + QString::number(again) + ".bmp"));
    EXPECT_TRUE(QFile::exists(man.cacheFolder + QString::number(third) + ".bmp"));

    // Entries unused for more than 15 days go when a manager first uses the cache.
    lib->db->ExecSQL("UPDATE images SET `last access` = `last access` - 20 WHERE alias = " + QString::number(third));
    TrasterMan fresh;
    QImage g;
    ASSERT_TRUE(fresh.loadBitmap(g, green));
    EXPECT_FALSE(QFile::exists(man.cacheFolder + QString::number(third) + ".bmp"));
    EXPECT_EQ(count(TsqlBase::quoteName("filename") + " = " + TsqlBase::q(red)), 0);

    // An image that cannot be decoded leaves no entry.
    QImage kept(2, 2, QImage::Format_BGR888);
    // Decoding fails, so no row is written and the bitmap keeps its 2 x 2 size.
    EXPECT_FALSE(fresh.loadBitmap(kept, write("bad.png", "nonsense")));
    EXPECT_EQ(kept.size(), QSize(2, 2));
    EXPECT_EQ(count(TsqlBase::quoteName("filename") + " LIKE '%bad.png'"), 0);
}
