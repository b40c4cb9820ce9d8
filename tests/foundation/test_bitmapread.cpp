// Large-image reader: band reads and their clipping, depths, rows through the callback, the formats
// it reads and writes.
#include "i_bitmapread.h"
#include "imagecodecs.h"
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder, so files written by one test are gone before the next.
class BitmapReadTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // A colour picture whose pixels say where they are: red = 4x, green = 4y, blue 200.
    static QImage picture(int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB32);
        // The & 0xFF keeps wide pictures in byte range: x = 64 gives 256 and wraps to 0.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((4 * x) & 0xFF, (4 * y) & 0xFF, 200));
        return img;
    }
    // QImage::save picks the format from the extension; EXPECT rather than ASSERT lets the test go
    // on and fail later on the missing file.
    QString savedWithQt(const QImage& img, const char* name) const
    {
        const QString p = path(name);
        EXPECT_TRUE(img.save(p));
        return p;
    }
    // Bytes are read at 3 * x in blue, green, red order, so this fits only 24-bit rows; tolerance
    // allows for lossy formats.
    static void expectBgr(const QImage& bm, int x, int y, int r, int g, int b, int tolerance = 0)
    {
        const uchar* px = bm.constScanLine(y) + 3 * x;
        EXPECT_NEAR(px[0], b, tolerance) << x << "," << y;
        EXPECT_NEAR(px[1], g, tolerance) << x << "," << y;
        EXPECT_NEAR(px[2], r, tolerance) << x << "," << y;
    }
    QTemporaryDir dir;
};

// A 24-bit RGB PNG keeps its colours in blue-green-red bitmap rows.
TEST_F(BitmapReadTest, RgbRowsLandWithTheirColoursRight)
{
    TBitmapRead r;
    ASSERT_TRUE(r.loadFromFile(savedWithQt(picture(50, 50), "rgb.png")));
    EXPECT_EQ(r.pixelFormat(), 24);
    ASSERT_TRUE(r.extract(-10, -10, 100, 100));   // clamps to (0, 0)-(50, 50)
    const QImage& bm = *r.bm();
    EXPECT_EQ(bm.format(), QImage::Format_BGR888);
    EXPECT_EQ(bm.size(), QSize(50, 50));          // grown to the clipped size
    expectBgr(bm, 0, 0, 0, 0, 200);
    // At (49, 49) red and green are both 4 * 49 = 196.
    expectBgr(bm, 49, 49, 196, 196, 200);
    // x = 7 gives red 28 and y = 30 gives green 120.
    expectBgr(bm, 7, 30, 28, 120, 200);
}

TEST_F(BitmapReadTest, RectanglesOutsideOrEmptyAreRefused)
{
    TBitmapRead r;
    ASSERT_TRUE(r.loadFromFile(savedWithQt(picture(50, 50), "p.png")));
    // A start at the width leaves no column, so the band is refused rather than clipped to
    // nothing.
    EXPECT_FALSE(r.extract(50, 0, 10, 10));
    EXPECT_FALSE(r.extract(0, 50, 10, 10));
    EXPECT_FALSE(r.extract(0, 0, 0, 10));
    EXPECT_FALSE(r.extract(0, 0, 10, -1));
    // 45 + 20 runs past 50 and is cut to 5 columns. Column 4 of the band is source column 49, so
    // red is 196, and row 10 gives green 40.
    ASSERT_TRUE(r.extract(QRect(45, 10, 20, 5)));   // clipped to 5 columns
    expectBgr(*r.bm(), 4, 0, 196, 40, 200);
    // the bitmap grows but never shrinks
    ASSERT_TRUE(r.extract(0, 0, 50, 50));
    // The 2 x 2 band sits at the top left of the kept 50 x 50 bitmap; its pixel (1, 1) is source
    // (2, 2), so red and green are 8.
    ASSERT_TRUE(r.extract(1, 1, 2, 2));
    EXPECT_EQ(r.bm()->size(), QSize(50, 50));
    expectBgr(*r.bm(), 1, 1, 8, 8, 200);
}

// JPEG rectangles are decoded band by band; they match the same part of the whole picture.
TEST_F(BitmapReadTest, JpegBandsMatchTheWholeImage)
{
    // Two readers on the same file let a whole decode be compared with a band decode.
    TBitmapRead whole, band;
    const QString file = savedWithQt(picture(64, 48), "p.jpg");
    ASSERT_TRUE(whole.loadFromFile(file));
    ASSERT_TRUE(band.loadFromFile(file));
    EXPECT_EQ(band.pixelFormat(), 24);
    ASSERT_TRUE(whole.extract(0, 0, 64, 48));
    ASSERT_TRUE(band.extract(16, 8, 24, 16));
    // A row of 24 pixels is 72 bytes, and column 16 starts at byte 48 of a whole row. Bytes that
    // differ by more than 2 are counted.
    int far = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 72; ++x)
            far += std::abs(band.bm()->constScanLine(y)[x] - whole.bm()->constScanLine(8 + y)[48 + x]) > 2;
    EXPECT_EQ(far, 0);
    // The band's first pixel is source (16, 8), so red is 64 and green 32; 12 allows for JPEG
    // loss.
    expectBgr(*band.bm(), 0, 0, 64, 32, 200, 12);
}

TEST_F(BitmapReadTest, RowsPassThroughTheCallback)
{
    // Nine pixels at one bit each need two bytes per row.
    QImage mono(9, 4, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(0);
    mono.setPixel(8, 2, 1);
    TBitmapRead r;
    ASSERT_TRUE(r.loadFromFile(savedWithQt(mono, "m.png")));
    EXPECT_EQ(r.pixelFormat(), 1);
    std::vector<int> sizes;
    r.onProcessLine = [&sizes](TBitmapRead* s) {
        sizes.push_back(int(s->buf.size()));
        // Index 1 is white in the table, so 0xFF in the first byte whitens pixels 0 to 7.
        s->buf[0] = char(0xFF);   // the first eight pixels of every row turn white
    };
    ASSERT_TRUE(r.extract(0, 0, 9, 4));
    EXPECT_EQ(sizes, (std::vector<int>{2, 2, 2, 2}));   // 9 x 0.125 rounded up
    const QImage& bm = *r.bm();
    EXPECT_EQ(bm.format(), QImage::Format_Mono);
    EXPECT_EQ(QColor(bm.pixel(3, 0)), QColor(Qt::white));
    // Pixel 8 lies in the second byte, which the callback leaves alone, so the white pixel set in
    // the source stays white.
    EXPECT_EQ(QColor(bm.pixel(8, 2)), QColor(Qt::white));
    EXPECT_EQ(QColor(bm.pixel(8, 1)), QColor(Qt::black));
}

TEST_F(BitmapReadTest, DepthsOfPaletteGreyAndTransparentImages)
{
    QImage grey(5, 5, QImage::Format_Grayscale8);
    grey.fill(77);
    QImage alpha(5, 5, QImage::Format_ARGB32);
    alpha.fill(qRgba(1, 2, 3, 128));
    QImage indexed(6, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30), qRgb(40, 50, 60), qRgb(70, 80, 90)});
    indexed.fill(2);
    indexed.setPixel(1, 1, 1);

    TBitmapRead r;
    ASSERT_TRUE(r.loadFromFile(savedWithQt(grey, "g.png")));
    EXPECT_EQ(r.pixelFormat(), 8);
    ASSERT_TRUE(r.extract(0, 0, 5, 5));
    EXPECT_EQ(r.bm()->format(), QImage::Format_Grayscale8);
    EXPECT_EQ(r.bm()->constScanLine(4)[4], 77);

    // After the refused load the reader reports depth 0 and can no longer extract.
    EXPECT_FALSE(r.loadFromFile(savedWithQt(alpha, "a.png")));   // transparency: not read
    EXPECT_EQ(r.pixelFormat(), 0);
    EXPECT_FALSE(r.extract(0, 0, 5, 5));
    EXPECT_EQ(r.getAsBMP(path("a.png")), nullptr);

    // a GIF gives an 8-bit bitmap with the GIF's palette
    QFile gif(path("i.gif"));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write(encodeGif(indexed));
    gif.close();
    QImage* bm = r.getAsBMP(path("i.gif"));
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(r.pixelFormat(), 8);
    EXPECT_EQ(bm->format(), QImage::Format_Indexed8);
    // The fill used index 2, which is (70, 80, 90); (1, 1) was set to index 1.
    EXPECT_EQ(bm->pixel(0, 0), qRgb(70, 80, 90));
    EXPECT_EQ(bm->pixel(1, 1), qRgb(40, 50, 60));

    // a 4-bit palette PNG (6 x 2, indices 2 but one 1): rows through buf are packed, two pixels a byte
    static const char png4[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x06\x00\x00\x00\x02"
        "\x04\x03\x00\x00\x00\x89\x73\xb0\x6d\x00\x00\x00\x09\x50\x4c\x54\x45\x0a\x14\x1e\x28\x32\x3c\x46"
        "\x50\x5a\x16\xac\x84\x74\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\x50\x52\x52\x62\x50\x54\x52"
        "\x02\x00\x03\x35\x00\xcc\xcd\x99\xca\x4d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    // sizeof counts the literal's terminating zero, so it is taken off.
    const QByteArray data(png4, sizeof png4 - 1);
    TBitmapRead four;
    four.loadFromStream(&data);
    ASSERT_EQ(four.pixelFormat(), 4);
    std::vector<int> sizes;
    four.onProcessLine = [&sizes](TBitmapRead* s) { sizes.push_back(int(s->buf.size())); };
    ASSERT_TRUE(four.extract(0, 0, 6, 2));
    // Six pixels at four bits need 3 bytes per row.
    EXPECT_EQ(sizes, (std::vector<int>{3, 3}));
    EXPECT_EQ(four.bm()->pixel(1, 1), qRgb(40, 50, 60));
    EXPECT_EQ(four.bm()->pixel(5, 0), qRgb(70, 80, 90));
    // Five pixels from column 1 still need 3 bytes, rounded up. The band's pixel (0, 1) is source
    // (1, 1), which is index 1.
    ASSERT_TRUE(four.extract(1, 0, 5, 2));   // an odd start: packing starts again at the high half
    EXPECT_EQ(sizes.back(), 3);
    EXPECT_EQ(four.bm()->pixel(0, 1), qRgb(40, 50, 60));
}

TEST_F(BitmapReadTest, MissingDamagedAndOversizedFiles)
{
    TBitmapRead r;
    EXPECT_FALSE(r.loadFromFile(path("none.png")));
    EXPECT_EQ(r.getAsBMP(path("none.bmp")), nullptr);
    QFile bad(path("bad.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // A correct signature followed by junk must still fail to load.
    bad.write("\x89PNG\r\n\x1a\nthis is not the rest of a picture");
    bad.close();
    EXPECT_FALSE(r.loadFromFile(path("bad.png")));
    EXPECT_EQ(r.getAsBMP(path("bad.png")), nullptr);
    EXPECT_EQ(r.getAsBMP(path("bad.txt")), nullptr);   // not an image type

    // 20 x 20 is 400 pixels, above the 100 allowed, and both PNG and JPEG are refused.
    r.limits.maxPixels = 100;
    EXPECT_FALSE(r.loadFromFile(savedWithQt(picture(20, 20), "big.png")));
    EXPECT_FALSE(r.loadFromFile(savedWithQt(picture(20, 20), "big.jpg")));
    // With maxBytes at 10 (and maxPixels still 100) even a 2 x 2 PNG is refused.
    r.limits.maxBytes = 10;
    EXPECT_FALSE(r.loadFromFile(savedWithQt(picture(2, 2), "small.png")));
    QImage out;
    // After that failed load there is no image to give back.
    EXPECT_FALSE(r.getAsBMP(out));
    // A null stream leaves the reader at depth 0.
    r.loadFromStream(nullptr);
    EXPECT_EQ(r.pixelFormat(), 0);
}

// Each save format written and read back; other names get a Windows bitmap.
TEST_F(BitmapReadTest, SavesInEveryFormatAndReadsThemBack)
{
    const QImage src = picture(20, 10);
    struct Case {
        const char* name;
        const char* magic;
        int tolerance;
    };
    // Each file is checked by its first bytes. The tolerance is 0 for lossless formats, 16 for
    // JPEG and 30 for GIF.
    const Case cases[] = {
        {"s.bmp", "BM", 0}, {"s.tif", "II", 0}, {"s.jpg", "\xFF\xD8", 16}, {"s.png", "\x89PNG", 0},
        {"s.gif", "GIF89a", 30}, {"s.txt", "BM", 0},
    };
    for (const auto& c : cases) {
        TBitmapRead w;
        ASSERT_TRUE(w.saveAs(src, path(c.name))) << c.name;
        QFile f(path(c.name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().startsWith(c.magic)) << c.name;
        // The .txt file is only checked for its BMP bytes and is not read back.
        if (QByteArray(c.name).endsWith(".txt")) continue;
        TBitmapRead r;
        QImage back;
        ASSERT_TRUE(r.getAsBMP(back, path(c.name))) << c.name;
        EXPECT_EQ(back.size(), QSize(20, 10)) << c.name;
        // Pixel (13, 7) has red 4 * 13 = 52 and green 4 * 7 = 28.
        const QRgb p = back.pixel(13, 7);
        EXPECT_NEAR(qRed(p), 52, c.tolerance) << c.name;
        EXPECT_NEAR(qGreen(p), 28, c.tolerance) << c.name;
        EXPECT_NEAR(qBlue(p), 200, c.tolerance) << c.name;
        // the whole image again from the same reader
        QImage again;
        // With no path, getAsBMP reads the reader's last file again and must give the same image.
        ASSERT_TRUE(r.getAsBMP(again));
        EXPECT_EQ(again, back) << c.name;
    }
    QByteArray mem;
    TBitmapRead w;
    // The numeric form writes into memory; with 161 the bytes begin as a GIF.
    EXPECT_TRUE(w.saveAs(src, 161, mem));
    EXPECT_TRUE(mem.startsWith("GIF89a"));
    // A null image is refused, and so is a path whose folder is missing.
    EXPECT_FALSE(w.saveAs(QImage(), 140, mem));
    EXPECT_FALSE(w.saveAs(src, path("no/such/folder/x.png")));
}

}  // namespace
