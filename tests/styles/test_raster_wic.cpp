// The image decoder: every kind of file it reads ends as a mask or as 24 bit with its own colours.
#include "i_raster.h"
#include "test_images.h"
#include "i_base.h"
#include "bmpcodec.h"
#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <tiffio.h>

namespace {

// Four colours in a row, then their mixtures: a swapped red and blue shows at once.
const QRgb kColours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(250, 200, 10)};

QImage colourRow(QImage::Format f = QImage::Format_RGB32)
{
    QImage img(4, 2, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x) {
        img.setPixel(x, 0, kColours[x]);
        img.setPixel(x, 1, kColours[3 - x]);
    }
    return img.convertToFormat(f);
}

// A TIFF written with libtiff: 8 or 16 bits per sample, RGB with or without unassociated alpha.
QByteArray tiffRgb(const QString& path, bool bigEndian, int bitsPerSample, bool alpha)
{
    QImage src = colourRow();
    const int spp = alpha ? 4 : 3;
    TIFF* t = newTiff(path, src.width(), src.height(), spp, bitsPerSample, PHOTOMETRIC_RGB, bigEndian);
    for (int y = 0; y < src.height(); ++y) {
        std::vector<uint16_t> row16;
        std::vector<uint8_t> row8;
        for (int x = 0; x < src.width(); ++x) {
            QRgb c = src.pixel(x, y);
            int v[4] = {qRed(c), qGreen(c), qBlue(c), x == 3 ? 0 : 255};   // last column transparent
            for (int s = 0; s < spp; ++s) {
                row8.push_back(uint8_t(v[s]));
                row16.push_back(uint16_t(v[s] * 257));
            }
        }
        void* p = bitsPerSample == 16 ? static_cast<void*>(row16.data()) : static_cast<void*>(row8.data());
        TIFFWriteScanline(t, p, y, 0);
    }
    return closeTiff(t, path);
}

// A one-bit TIFF where 0 is white: 10 pixels wide, black in columns 1 and 8 only.
QByteArray tiffMinIsWhite(const QString& path)
{
    TIFF* t = newTiff(path, 10, 1, 1, 1, PHOTOMETRIC_MINISWHITE, false);
    uint8_t row[2] = {0x40, 0x80};
    TIFFWriteScanline(t, row, 0, 0);
    return closeTiff(t, path);
}

class WicTest : public ImageFiles {
protected:
    static void SetUpTestSuite()
    {
        if (!os) os = new Tos();
    }
    // Loads and extracts the whole image; the copy of the target bitmap.
    static QImage decode(Twic& w, const QString& path)
    {
        if (!w.loadFromFile(path)) return {};
        EXPECT_TRUE(w.extract(0, 0, w.width(), w.height()));
        return w.bm()->copy(0, 0, w.width(), w.height());
    }
};

}  // namespace

// Colour from every reader keeps red red: 24 bit as blue, green, red in memory; palette images
// keep their palette.
TEST_F(WicTest, ColourImagesKeepTheirColours)
{
    QImage pal = colourRow(QImage::Format_Indexed8);
    struct Case { const char* name; QByteArray data; int tol; TPixelFormat pf; } cases[] = {
        {"rgb.png", encodeWithQt(colourRow(), "PNG"), 0, pf24bit},
        {"indexed.png", encodeWithQt(pal, "PNG"), 0, pf8bit},
        {"rgb.bmp", encodeWithQt(colourRow(), "BMP"), 0, pf24bit},
        {"rgb.jpg", encodeWithQt(colourRow().scaled(64, 32), "JPEG", 100), 40, pf24bit},
        {"le.tif", tiffRgb(dir.filePath("le.tif"), false, 8, false), 0, pf24bit},
        {"be.tif", tiffRgb(dir.filePath("be.tif"), true, 8, false), 0, pf24bit},
        {"16bit.tif", tiffRgb(dir.filePath("16bit.tif"), true, 16, false), 0, pf24bit},
    };
    for (auto& c : cases) {
        Twic w;
        QImage img = decode(w, write(c.name, c.data));
        ASSERT_FALSE(img.isNull()) << c.name;
        EXPECT_EQ(w.pixelFormat(), c.pf) << c.name;
        EXPECT_EQ(img.format(), c.pf == pf24bit ? QImage::Format_BGR888 : QImage::Format_Indexed8) << c.name;
        // The JPEG is scaled up 16 times: sample the middle of each colour block.
        const int sx = img.width() / 4, sy = img.height() / 2;
        for (int x = 0; x < 4; ++x) {
            EXPECT_TRUE(near(at(img, x * sx + sx / 2, sy / 2), kColours[x], c.tol))
                << c.name << " column " << x << " gives " << std::hex << at(img, x * sx + sx / 2, sy / 2);
        }
        if (c.pf != pf24bit) continue;
        const uchar* first = img.constScanLine(0);
        EXPECT_NEAR(first[2], 255, c.tol) << c.name << ": red is the third byte";
        EXPECT_NEAR(first[0], 0, c.tol) << c.name;
    }
}

// Transparency is laid onto white (24 bit); grey images become 8-bit grey, 16-bit grey included.
TEST_F(WicTest, AlphaBecomesTwentyFourBitAndGreyEightBit)
{
    QImage argb(3, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(200, 30, 10, 255));
    argb.setPixel(1, 0, qRgba(0, 0, 0, 0));
    argb.setPixel(2, 0, qRgba(0, 0, 0, 128));
    QImage grey8(3, 1, QImage::Format_Grayscale8);
    QImage grey16(3, 1, QImage::Format_Grayscale16);
    for (int x = 0; x < 3; ++x) {
        grey8.scanLine(0)[x] = uchar(x * 100);
        reinterpret_cast<quint16*>(grey16.scanLine(0))[x] = quint16(x * 100 * 257);
    }
    QImage rgba64 = argb.convertToFormat(QImage::Format_RGBA64);
    struct Case { const char* name; QByteArray data; TPixelFormat pf; QRgb want[3]; } cases[] = {
        {"argb.png", encodeWithQt(argb, "PNG"), pf24bit, {qRgb(200, 30, 10), qRgb(255, 255, 255), qRgb(127, 127, 127)}},
        {"rgba64.png", encodeWithQt(rgba64, "PNG"), pf24bit, {qRgb(200, 30, 10), qRgb(255, 255, 255), qRgb(127, 127, 127)}},
        {"argb.bmp", writeBmp(argb), pf24bit, {qRgb(200, 30, 10), qRgb(255, 255, 255), qRgb(127, 127, 127)}},
        {"grey8.png", encodeWithQt(grey8, "PNG"), pf8bit, {qRgb(0, 0, 0), qRgb(100, 100, 100), qRgb(200, 200, 200)}},
        {"grey16.png", encodeWithQt(grey16, "PNG"), pf8bit, {qRgb(0, 0, 0), qRgb(100, 100, 100), qRgb(200, 200, 200)}},
    };
    for (auto& c : cases) {
        Twic w;
        QImage img = decode(w, write(c.name, c.data));
        ASSERT_FALSE(img.isNull()) << c.name;
        EXPECT_EQ(w.pixelFormat(), c.pf) << c.name;
        for (int x = 0; x < 3; ++x)
            EXPECT_TRUE(near(at(img, x, 0), c.want[x], 1)) << c.name << " x " << x << ": " << std::hex << at(img, x, 0);
    }
    // A TIFF with unassociated alpha: its last column is transparent.
    Twic w;
    QImage img = decode(w, write("alpha.tif", tiffRgb(dir.filePath("alpha.tif"), false, 8, true)));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(at(img, 0, 0), kColours[0]);
    EXPECT_EQ(at(img, 3, 0), qRgb(255, 255, 255));
}

// The pixel formats of palette and grey TIFFs, with the row lengths of their formats: a 4-bit row
// of 5 pixels is 3 bytes in transit; the bitmap holds one index a byte with the file's palette.
TEST_F(WicTest, PaletteAndGreyFormats)
{
    auto paletteTiff = [&](const char* name, int bits) {
        const QString path = dir.filePath(name);
        TIFF* t = newTiff(path, 5, 2, 1, bits, PHOTOMETRIC_PALETTE, bits == 4);
        std::vector<uint16_t> r(1 << bits), g(1 << bits), b(1 << bits);
        for (int i = 0; i < (1 << bits); ++i) {
            r[i] = uint16_t(i * 4 * 257);
            g[i] = uint16_t(255 * 257 - i * 257);
            b[i] = uint16_t((i % 3) * 100 * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
        // indices 1, 2, 3, 4, 15 on both rows (row 1 reversed)
        const uint8_t rows4[2][3] = {{0x12, 0x34, 0xF0}, {0xF4, 0x32, 0x10}};
        const uint8_t rows8[2][5] = {{1, 2, 3, 4, 15}, {15, 4, 3, 2, 1}};
        for (int y = 0; y < 2; ++y)
            TIFFWriteScanline(t, const_cast<uint8_t*>(bits == 4 ? rows4[y] : rows8[y]), y, 0);
        return closeTiff(t, path);
    };
    auto greyTiff = [&](const char* name, int bits, int photometric) {
        const QString path = dir.filePath(name);
        TIFF* t = newTiff(path, 5, 2, 1, bits, photometric, false);
        for (int y = 0; y < 2; ++y) {
            uint16_t row16[5];
            uint8_t row8[5];
            for (int x = 0; x < 5; ++x) {
                row8[x] = uint8_t(x * 60);
                row16[x] = uint16_t(x * 60 * 257);
            }
            TIFFWriteScanline(t, bits == 16 ? static_cast<void*>(row16) : static_cast<void*>(row8), y, 0);
        }
        return closeTiff(t, path);
    };
    const QRgb idx1 = qRgb(4, 254, 100), idx15 = qRgb(60, 240, 0);
    struct Case { const char* name; QByteArray data; TPixelFormat pf; int rowBytes; QRgb first, last; } cases[] = {
        {"p4.tif", paletteTiff("p4.tif", 4), pf4bit, 3, idx1, idx15},
        {"p8.tif", paletteTiff("p8.tif", 8), pf8bit, 5, idx1, idx15},
        {"g8.tif", greyTiff("g8.tif", 8, PHOTOMETRIC_MINISBLACK), pf8bit, 5, qRgb(0, 0, 0), qRgb(240, 240, 240)},
        {"g16.tif", greyTiff("g16.tif", 16, PHOTOMETRIC_MINISBLACK), pf8bit, 5, qRgb(0, 0, 0), qRgb(240, 240, 240)},
        {"w8.tif", greyTiff("w8.tif", 8, PHOTOMETRIC_MINISWHITE), pf8bit, 5, qRgb(255, 255, 255), qRgb(15, 15, 15)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Twic w;
        ASSERT_TRUE(w.loadFromFile(write(c.name, c.data)));
        EXPECT_EQ(w.pixelFormat(), c.pf);
        QVector<int> lengths;
        w.onProcessLine = [&](Twic*) { lengths.append(int(w.buf.size())); };
        ASSERT_TRUE(w.extract(0, 0, 5, 2));
        EXPECT_EQ(lengths, QVector<int>({c.rowBytes, c.rowBytes}));
        const QImage& bm = *w.bm();
        EXPECT_EQ(bm.format(), QImage::Format_Indexed8);
        EXPECT_EQ(at(bm, 0, 0), c.first);
        EXPECT_EQ(at(bm, 4, 0), c.last);
        const bool palette = c.first == idx1;   // palette rows are reversed in row 1, grey ones repeated
        EXPECT_EQ(at(bm, 0, 1), palette ? c.last : c.first);
        // The raster manager draws with 24 bit.
        TrasterMan man;
        QImage drawn;
        ASSERT_TRUE(man.loadBitmap(drawn, dir.filePath(c.name)));
        EXPECT_EQ(drawn.format(), QImage::Format_BGR888);
        EXPECT_EQ(at(drawn, 4, 0), c.last);
    }
    // A packed 4-bit row from getLine, and a handler that changes indices in transit.
    Twic w;
    ASSERT_TRUE(w.loadFromFile(dir.filePath("p4.tif")));
    const uchar* line = w.getLine(0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line[0], 0x12);
    EXPECT_EQ(line[2], 0xF0);
    w.onProcessLine = [&](Twic*) { w.buf[0] = char(0xF1); };
    ASSERT_TRUE(w.extract(0, 1, 5, 1));
    EXPECT_EQ(w.bm()->constScanLine(0)[0], 15);
    EXPECT_EQ(w.bm()->constScanLine(0)[1], 1);
    EXPECT_EQ(w.bm()->constScanLine(0)[2], 3) << "the rest of the row as read";
}

TEST_F(WicTest, BlackAndWhiteImagesBecomeMasks)
{
    QImage mono(10, 1, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});   // reversed table: bit 1 black
    mono.fill(0);
    mono.setPixel(1, 0, 1);
    mono.setPixel(8, 0, 1);
    QImage twoColour = mono;
    twoColour.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    struct Case { const char* name; QByteArray data; } masks[] = {
        {"mono.png", encodeWithQt(mono, "PNG")},
        {"mono.bmp", encodeWithQt(mono, "BMP")},
        {"miniswhite.tif", tiffMinIsWhite(dir.filePath("miniswhite.tif"))},
    };
    for (auto& c : masks) {
        Twic w;
        QImage img = decode(w, write(c.name, c.data));
        ASSERT_FALSE(img.isNull()) << c.name;
        EXPECT_EQ(w.pixelFormat(), pf1bit) << c.name;
        ASSERT_EQ(img.format(), QImage::Format_Mono) << c.name;
        // Bit 1 is white, whatever the file's own convention.
        EXPECT_EQ(img.constScanLine(0)[0], 0xBF) << c.name;
        EXPECT_EQ(img.constScanLine(0)[1] & 0xC0, 0x40) << c.name;
    }
    // Two colours that are not black and white stay colours.
    Twic w;
    QImage img = decode(w, write("twocolour.png", encodeWithQt(twoColour, "PNG")));
    EXPECT_EQ(w.pixelFormat(), pf24bit);
    EXPECT_EQ(at(img, 0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(at(img, 1, 0), qRgb(0, 0, 255));
}

TEST_F(WicTest, ExtractClipsAndGrows)
{
    QImage src(12, 12, QImage::Format_RGB32);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) src.setPixel(x, y, qRgb(x * 20, y * 20, 7));
    Twic w;
    ASSERT_TRUE(w.loadFromFile(write("grid.png", encodeWithQt(src, "PNG"))));
    // From (-10, -10), 20 x 20: the rectangle (0, 0, 20, 20) cut to the image.
    ASSERT_TRUE(w.extract(-10, -10, 20, 20));
    EXPECT_EQ(w.bm()->size(), QSize(12, 12));
    EXPECT_EQ(at(*w.bm(), 11, 11), qRgb(220, 220, 7));
    // A smaller rectangle leaves the bitmap's size and fills its first rows.
    ASSERT_TRUE(w.extract(5, 6, 3, 2));
    EXPECT_EQ(w.bm()->size(), QSize(12, 12));
    EXPECT_EQ(at(*w.bm(), 0, 0), qRgb(100, 120, 7));
    EXPECT_EQ(at(*w.bm(), 2, 1), qRgb(140, 140, 7));
    EXPECT_EQ(at(*w.bm(), 3, 0), qRgb(60, 0, 7)) << "beyond the copied width stays as it was";
    // Outside the image nothing is copied.
    EXPECT_FALSE(w.extract(12, 0, 5, 5));
    EXPECT_FALSE(w.extract(0, 12, 5, 5));
    EXPECT_FALSE(w.extract(0, 0, 0, 5));
    EXPECT_EQ(w.getLine(12), nullptr);
    ASSERT_NE(w.getLine(3), nullptr);
    EXPECT_EQ(w.getLine(3)[3 * 2 + 2], 40) << "red of pixel (2, 3)";

    // Masks copied from a position that is not on a byte boundary.
    QImage mono(20, 1, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(0);
    for (int x : {3, 4, 11, 19}) mono.setPixel(x, 0, 1);
    Twic m;
    ASSERT_TRUE(m.loadFromFile(write("mono20.png", encodeWithQt(mono, "PNG"))));
    ASSERT_TRUE(m.extract(3, 0, 17, 1));
    const uchar* row = m.bm()->constScanLine(0);
    EXPECT_EQ(row[0], 0xC0);    // pixels 3 and 4
    EXPECT_EQ(row[1], 0x80);    // pixel 11
    EXPECT_EQ(row[2] & 0x80, 0x80);   // pixel 19
}

TEST_F(WicTest, RowsPassThroughTheLineHandler)
{
    Twic w;
    ASSERT_TRUE(w.loadFromFile(write("rgb.png", encodeWithQt(colourRow(), "PNG"))));
    int calls = 0;
    w.onProcessLine = [&](Twic* sender) {
        EXPECT_EQ(sender, &w);
        ASSERT_EQ(w.buf.size(), 12);
        w.buf[0] = char(calls++);   // blue of the first pixel := the row number
    };
    ASSERT_TRUE(w.extract(0, 0, 4, 2));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(w.bm()->constScanLine(1)[0], 1);
    EXPECT_EQ(w.bm()->constScanLine(1)[2], 250) << "the rest of the row as read";
}

TEST_F(WicTest, FailuresReportFalse)
{
    Twic w;
    ASSERT_TRUE(w.loadFromFile(write("rgb.png", encodeWithQt(colourRow(), "PNG"))));
    // A missing file keeps the image that is there.
    EXPECT_FALSE(w.loadFromFile(dir.filePath("missing.png")));
    EXPECT_EQ(w.width(), 4);
    EXPECT_TRUE(w.extract(0, 0, 4, 2));
    QByteArray png = encodeWithQt(colourRow(), "PNG");
    for (auto data : {QByteArray(), QByteArray("not an image"), png.left(png.size() / 2),
                      QByteArray::fromHex("FFD8FFE000104A464946"), QByteArray("II\x2a\x00\xff\xff\xff\x7f", 8),
                      QByteArray("BM\x10\x00\x00\x00", 6)}) {
        Twic bad;
        EXPECT_FALSE(bad.loadFromFile(write("bad.img", data))) << data.toHex().left(40).constData();
        EXPECT_FALSE(bad.extract(0, 0, 1, 1));
        EXPECT_EQ(bad.bm(), nullptr);
    }
    EXPECT_FALSE(w.loadFromStream(nullptr));
    EXPECT_EQ(w.bm(), nullptr);
}

// A few hundred bytes claiming a huge picture are refused before the picture is allocated: by the
// default pixel cap, or because the strips cannot hold the pixels the header claims.
TEST_F(WicTest, TiffsClaimingMoreThanTheyHoldAreRefused)
{
    struct Case { const char* what; QByteArray data; bool ok; } cases[] = {
        {"a whole small image", handTiff(20, 10, 200), true},
        {"16384 x 16384 in 300 bytes", handTiff(16384, 16384, 300), false},
        {"3000 x 3000 uncompressed in 300 bytes", handTiff(3000, 3000, 300), false},
        {"one byte short", handTiff(20, 10, 199), false},
        {"3000 x 3000 PackBits in 300 bytes", handTiff(3000, 3000, 300, 32773), false},
        {"strip beyond the end", handTiff(20, 10, 200).left(150), false},
    };
    for (auto& c : cases) {
        Twic w;
        EXPECT_EQ(w.loadFromStream(&c.data), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(w.width(), 20) << c.what;
        }
    }
    // The caller's own caps.
    QByteArray small = handTiff(20, 10, 200);
    Twic w;
    w.limits.maxPixels = 199;
    EXPECT_FALSE(w.loadFromStream(&small));
    w.limits = {small.size() - 1, 0};
    EXPECT_FALSE(w.loadFromStream(&small));
    EXPECT_FALSE(w.loadFromFile(write("small.tif", small)));
    w.limits = {small.size(), 200};
    EXPECT_TRUE(w.loadFromFile(write("small.tif", small)));
}

// Every format written comes back with its pixels (JPEG nearly).
TEST_F(WicTest, SaveAsWritesEachFormat)
{
    QImage src = colourRow().scaled(16, 8).convertToFormat(QImage::Format_BGR888);
    struct Case { const char* name; const char* magic; int tol; } cases[] = {
        {"out.bmp", "BM", 0}, {"out.tif", "II", 0}, {"out.jpg", "\xFF\xD8", 40}, {"out.png", "\x89PNG", 0},
        {"out.gif", "GIF89a", 0}, {"out.xyz", "BM", 0},
    };
    for (auto& c : cases) {
        Twic w;
        QString path = dir.filePath(c.name);
        ASSERT_TRUE(w.saveAs(src, path)) << c.name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().startsWith(c.magic)) << c.name;
        Twic r;
        QImage back = decode(r, path);
        ASSERT_EQ(back.size(), src.size()) << c.name;
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(near(at(back, x * 4 + 2, 2), kColours[x], c.tol)) << c.name << " " << x;
    }
    // Masks stay masks (a GIF reads back as colours, black and white).
    QImage mono(9, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(1);
    mono.setPixel(4, 1, 0);
    for (const char* name : {"m.bmp", "m.tif", "m.png", "m.gif"}) {
        Twic w;
        ASSERT_TRUE(w.saveAs(mono, dir.filePath(name))) << name;
        Twic r;
        QImage back = decode(r, dir.filePath(name));
        if (QString::fromLatin1(name) != QLatin1String("m.gif")) {
            EXPECT_EQ(r.pixelFormat(), pf1bit) << name;
        }
        EXPECT_EQ(at(back, 4, 1), qRgb(0, 0, 0)) << name;
        EXPECT_EQ(at(back, 5, 1), qRgb(255, 255, 255)) << name;
    }
    QByteArray mem;
    Twic w;
    EXPECT_FALSE(w.saveAs(QImage(), 140, mem));
    EXPECT_TRUE(w.saveAs(src, 140, mem));
    EXPECT_TRUE(mem.startsWith("\x89PNG"));
}

// More colours than a GIF holds, and more codes than one LZW table: Qt's reader must agree.
TEST_F(WicTest, GifOfAManyColouredImage)
{
    QImage src(97, 61, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            src.setPixel(x, y, qRgb((seed >> 8) & 0xFF, (seed >> 16) & 0xFF, (seed >> 24) & 0xFF));
        }
    Twic w;
    QByteArray gif;
    ASSERT_TRUE(w.saveAs(src, 161, gif));
    QBuffer b(&gif);
    b.open(QIODevice::ReadOnly);
    QImage back = QImageReader(&b, "gif").read();
    ASSERT_EQ(back.size(), src.size());
    int worst = 0;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            QRgb a = src.pixel(x, y), c = back.pixel(x, y);
            worst = qMax(worst, qMax(qAbs(qRed(a) - qRed(c)), qMax(qAbs(qGreen(a) - qGreen(c)), qAbs(qBlue(a) - qBlue(c)))));
        }
    EXPECT_LE(worst, 26) << "half a step of the colour cube";
}
