// Image sizes read from file headers, on fixtures written here by Qt, libjpeg and libtiff.
#include "i_raster.h"
#include "test_images.h"
#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <cstdio>
#include <jpeglib.h>
#include <tiffio.h>

namespace {

QImage sample(int w, int h, QImage::Format f = QImage::Format_RGB888)
{
    QImage img(w, h, f);
    img.fill(Qt::darkCyan);
    return img;
}

QByteArray progressiveJpeg(int w, int h)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(w) * 3, 90);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    QByteArray out(reinterpret_cast<const char*>(mem), qsizetype(size));
    free(mem);
    return out;
}

// A JPEG with extra segments and fill bytes between the start and the frame header.
QByteArray jpegWithSegments(const QByteArray& jpeg)
{
    QByteArray extra;
    extra += QByteArray::fromHex("FFE1000A") + QByteArray(8, 'x');     // APP1, 8 bytes of data
    extra += QByteArray::fromHex("FFFF");                               // a fill byte before the next marker
    extra += QByteArray::fromHex("FFFE0005") + QByteArray("abc");      // comment
    return jpeg.left(2) + extra + jpeg.mid(2);
}

QByteArray tiffFile(const QString& path, int w, int h, int samples, int bitsPerSample, bool bigEndian)
{
    TIFF* t = newTiff(path, w, h, samples, bitsPerSample, samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK,
                      bigEndian);
    std::vector<unsigned char> row(size_t((w * samples * bitsPerSample + 7) / 8), 0x55);
    for (int y = 0; y < h; ++y) TIFFWriteScanline(t, row.data(), y, 0);
    return closeTiff(t, path);
}

// A little-endian TIFF whose directory holds only the width (LONG) and height (SHORT).
QByteArray bareTiff(quint32 w, quint16 h)
{
    QByteArray b("II\x2a\x00\x08\x00\x00\x00", 8);
    auto put16 = [&](quint16 v) { b += char(v & 0xFF); b += char(v >> 8); };
    auto put32 = [&](quint32 v) { put16(quint16(v & 0xFFFF)); put16(quint16(v >> 16)); };
    put16(2);
    put16(256); put16(4); put32(1); put32(w);
    put16(257); put16(3); put32(1); put16(h); put16(0);
    put32(0);
    return b;
}

using ImageHead = ImageFiles;

}  // namespace

TEST_F(ImageHead, ReadWordBigEndian)
{
    QByteArray data = QByteArray::fromHex("12AB07");
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    EXPECT_EQ(readWordBE(b), 0x12AB);
    EXPECT_EQ(readWordBE(b), -1);   // one byte left
}

TEST_F(ImageHead, JpegSizes)
{
    QByteArray baseline = encodeWithQt(sample(37, 21), "JPEG");
    ASSERT_EQ(uchar(baseline[3]), 0xE0) << "Qt's JPEG starts with an APP0 segment";
    struct Case { const char* name; QByteArray data; int w, h; } cases[] = {
        {"app0.jpg", baseline, 37, 21},
        {"segments.jpg", jpegWithSegments(baseline), 37, 21},
        {"progressive.jpg", progressiveJpeg(301, 7), 301, 7},
    };
    for (auto& c : cases) {
        int w = -5, h = -5;
        EXPECT_TRUE(jpegSize(write(c.name, c.data), w, h)) << c.name;
        EXPECT_EQ(w, c.w) << c.name;
        EXPECT_EQ(h, c.h) << c.name;
    }
}

TEST_F(ImageHead, PngSizesUseTheFullWidth)
{
    struct Case { QImage img; int w, h; } cases[] = {
        {sample(13, 1000, QImage::Format_ARGB32), 13, 1000},
        {QImage(70000, 1, QImage::Format_Mono), 70000, 1},
    };
    cases[1].img.fill(1);
    for (auto& c : cases) {
        int w = 0, h = 0;
        EXPECT_TRUE(pngSize(write("x.png", encodeWithQt(c.img, "PNG")), w, h));
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST_F(ImageHead, TiffSizesInBothByteOrders)
{
    struct Case { int w, h, samples, bps; bool big; int bits; } cases[] = {
        {40, 30, 3, 8, false, 24}, {40, 30, 3, 8, true, 24}, {70000, 2, 1, 1, true, 1},
        {5, 6, 4, 8, false, 32},   {9, 3, 1, 16, true, 16},
    };
    for (auto& c : cases) {
        QString path = dir.filePath("x.tif");
        tiffFile(path, c.w, c.h, c.samples, c.bps, c.big);
        int w = 0, h = 0, bits = 0;
        EXPECT_TRUE(tiffSize(path, w, h, bits));
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(bits, c.bits) << c.samples << "x" << c.bps << (c.big ? " MM" : " II");
    }
    // Without bits-per-sample and samples-per-pixel tags a TIFF counts as 1 bit.
    int w = 0, h = 0, bits = 0;
    EXPECT_TRUE(tiffSize(write("bare.tif", bareTiff(123456, 789)), w, h, bits));
    EXPECT_EQ(w, 123456);
    EXPECT_EQ(h, 789);
    EXPECT_EQ(bits, 1);
}

TEST_F(ImageHead, BmpSizes)
{
    QByteArray bottomUp = encodeWithQt(sample(17, 9), "BMP");
    QByteArray topDown = bottomUp;
    qint32 negative = -9;
    memcpy(topDown.data() + 22, &negative, 4);
    // An OS/2 core header: 16-bit sizes and depth at other offsets.
    QByteArray core = QByteArray::fromHex("424D000000000000000000000000" "0C000000" "2C01" "C800" "0100" "0800");
    struct Case { const char* name; QByteArray data; int w, h, bits; } cases[] = {
        {"bu.bmp", bottomUp, 17, 9, 24},
        {"td.bmp", topDown, 17, 9, 24},
        {"core.bmp", core, 300, 200, 8},
        {"mono.bmp", encodeWithQt(QImage(64, 2, QImage::Format_Mono), "BMP"), 64, 2, 1},
    };
    for (auto& c : cases) {
        int w = 0, h = 0, bits = 0;
        EXPECT_TRUE(bmpSize(write(c.name, c.data), w, h, bits)) << c.name;
        EXPECT_EQ(w, c.w) << c.name;
        EXPECT_EQ(h, c.h) << c.name;
        EXPECT_EQ(bits, c.bits) << c.name;
    }
}

// Every header cut short, down to an empty file, gives "unknown" and no half-read values.
TEST_F(ImageHead, TruncatedHeadersGiveUnknown)
{
    QByteArray jpeg = jpegWithSegments(encodeWithQt(sample(37, 21), "JPEG"));
    int sof = int(jpeg.indexOf(QByteArray::fromHex("FFC0")));
    ASSERT_GT(sof, 0);
    QByteArray png = encodeWithQt(sample(13, 10), "PNG");
    QByteArray tiff = tiffFile(dir.filePath("t.tif"), 40, 30, 3, 8, true);
    QByteArray bmp = encodeWithQt(sample(17, 9), "BMP");

    for (int n = 0; n < sof + 9; ++n) {
        int w = -5, h = -5;
        EXPECT_FALSE(jpegSize(write("cut.jpg", jpeg.left(n)), w, h)) << n;
        EXPECT_EQ(w, -5);
        EXPECT_EQ(h, -5);
    }
    for (int n = 0; n < 24; ++n) {
        int w = -5, h = -5;
        EXPECT_FALSE(pngSize(write("cut.png", png.left(n)), w, h)) << n;
        EXPECT_EQ(w, -5);
    }
    // libtiff puts the directory after the image data: cut anywhere up to the end of its entries.
    auto be = [&](int at, int n) { quint32 v = 0; for (int i = 0; i < n; ++i) v = (v << 8) | uchar(tiff[at + i]); return v; };
    int dirEnd = int(be(4, 4) + 2 + 12 * be(int(be(4, 4)), 2));
    ASSERT_LE(dirEnd, tiff.size());
    for (int n = 0; n < dirEnd; n += (n < 16 || n > dirEnd - 40 ? 1 : 7)) {
        int w = 5, h = 5, bits = 77;
        EXPECT_FALSE(tiffSize(write("cut.tif", tiff.left(n)), w, h, bits)) << n;
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        EXPECT_EQ(bits, 77);
    }
    for (int n = 0; n < 30; ++n) {
        int w = -5, h = -5, bits = -5;
        EXPECT_FALSE(bmpSize(write("cut.bmp", bmp.left(n)), w, h, bits)) << n;
        EXPECT_EQ(w, -5);
    }
    int w = -5, h = -5, bits = -5;
    EXPECT_FALSE(jpegSize(dir.filePath("missing.jpg"), w, h));
    EXPECT_FALSE(pngSize(dir.filePath("missing.png"), w, h));
    EXPECT_FALSE(tiffSize(dir.filePath("missing.tif"), w, h, bits));
    EXPECT_FALSE(bmpSize(dir.filePath("missing.bmp"), w, h, bits));
    EXPECT_FALSE(pngSize(write("jpeg.png", jpeg), w, h)) << "wrong signature";
    EXPECT_EQ(w, -1) << "left by tiffSize";
}
