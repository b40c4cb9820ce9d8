#include "bitmap.h"
#include "bitmapio.h"
#include "bmpcodec.h"
#include "jpegcodec.h"
#include <gtest/gtest.h>
#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

QImage gradient(int w, int h)
{
    QImage bm = newBitmap(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) setPixelColour(bm, x, y, RGB(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), 90));
    return bm;
}

// The marker segments before the image data: start-of-frame kind and component count.
struct FrameInfo {
    int sof = -1;
    int components = 0;
    int firstQuant = -1;
};

FrameInfo frameInfo(const QByteArray& j)
{
    FrameInfo f;
    int i = 2;
    while (i + 4 <= j.size() && uchar(j[i]) == 0xFF) {
        const int marker = uchar(j[i + 1]);
        const int len = (uchar(j[i + 2]) << 8) | uchar(j[i + 3]);
        if (marker == 0xDB && f.firstQuant < 0) f.firstQuant = uchar(j[i + 5]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            f.sof = marker;
            f.components = uchar(j[i + 9]);
        }
        if (marker == 0xDA) break;
        i += 2 + len;
    }
    return f;
}

} // namespace

TEST(Jpeg, EncodesBaselineColourAtQualityNinetyAndDecodesBack)
{
    QImage bm = gradient(37, 21);
    QByteArray j = encodeJpeg(bm);
    ASSERT_FALSE(j.isEmpty());
    FrameInfo f = frameInfo(j);
    EXPECT_EQ(f.sof, 0xC0);          // baseline
    EXPECT_EQ(f.components, 3);      // colour
    EXPECT_EQ(f.firstQuant, 3);      // the standard luminance table scaled for quality 90: 16 x 20 / 100
    QImage back;
    ASSERT_TRUE(decodeJpeg(j, back));
    EXPECT_EQ(back.format(), QImage::Format_BGR888);
    ASSERT_EQ(back.size(), bm.size());
    long total = 0;
    for (int y = 0; y < bm.height(); ++y)
        for (int x = 0; x < bm.width(); ++x) {
            TColor a = pixelColour(bm, x, y), b = pixelColour(back, x, y);
            total += std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) + std::abs(GetBValue(a) - GetBValue(b));
        }
    EXPECT_LT(double(total) / (bm.width() * bm.height() * 3), 4.0);
    // colours keep their channels (blue stays blue)
    QImage blue = newBitmap(16, 16, 24);
    fillBitmap(blue, clBlue);
    ASSERT_TRUE(decodeJpeg(encodeJpeg(blue), back));
    TColor c = pixelColour(back, 8, 8);
    EXPECT_GT(GetBValue(c), 240);
    EXPECT_LT(GetRValue(c), 15);
}

TEST(Jpeg, TruncatedOrDamagedDataFailsWithoutAborting)
{
    const QByteArray j = encodeJpeg(gradient(64, 48));
    ASSERT_GT(j.size(), 200);
    QImage out;
    for (int n = 0; n < j.size() - 2; n += 7) EXPECT_FALSE(decodeJpeg(j.left(n), out)) << "cut at " << n;
    EXPECT_TRUE(out.isNull());
    // damaged header fields: the frame size and the Huffman tables
    for (int i = 2; i < 200; ++i) {
        QByteArray bad = j;
        bad[i] = char(uchar(bad[i]) ^ 0xA5);
        QImage img;
        if (decodeJpeg(bad, img)) {
            EXPECT_FALSE(img.isNull());
        }
    }
    EXPECT_FALSE(decodeJpeg(QByteArray(500, '\xFF'), out));
    EXPECT_FALSE(decodeJpeg(QByteArray("\xFF\xD8\xFF"), out));
}

TEST(Jpeg, LimitsRefuseLargeInput)
{
    const QByteArray j = encodeJpeg(gradient(40, 30));
    QImage out;
    ImageLimits bytes;
    bytes.maxBytes = j.size() - 1;
    EXPECT_FALSE(decodeJpeg(j, out, &bytes));
    ImageLimits pixels;
    pixels.maxPixels = 40 * 30 - 1;
    EXPECT_FALSE(decodeJpeg(j, out, &pixels));
    ImageLimits fits;
    fits.maxBytes = j.size();
    fits.maxPixels = 40 * 30;
    EXPECT_TRUE(decodeJpeg(j, out, &fits));
    EXPECT_EQ(out.size(), QSize(40, 30));
}

// A few hundred bytes can claim a picture of gigabytes: without limits of its own the decoder takes
// the default caps and refuses such a header before it allocates anything.
TEST(Jpeg, HugeHeadersAreRefusedWithoutLimitsGiven)
{
    QByteArray j = encodeJpeg(gradient(16, 16));
    int sof = -1;
    for (int i = 2; i + 8 < j.size(); ++i)
        if (uchar(j[i]) == 0xFF && uchar(j[i + 1]) == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_GT(sof, 0);
    for (int side : {65500, 16385 * 2}) {
        QByteArray big = j;
        big[sof + 5] = char(side >> 8);
        big[sof + 6] = char(side & 0xFF);
        big[sof + 7] = char(side >> 8);
        big[sof + 8] = char(side & 0xFF);
        QImage out;
        EXPECT_FALSE(decodeJpeg(big, out)) << side;
        EXPECT_FALSE(decodeImage(big, out)) << side;
        EXPECT_TRUE(out.isNull());
    }
    QImage out;
    EXPECT_TRUE(decodeJpeg(j, out)) << "an ordinary file stays within the defaults";
}

TEST(Jpeg, GreyFilesDecodeToColourBitmaps)
{
    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(200);
    QByteArray j;
    QBuffer buf(&j);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "jpeg");
    if (!writer.canWrite()) GTEST_SKIP() << "no JPEG writer in Qt to make a grey file";
    ASSERT_TRUE(writer.write(grey));
    EXPECT_EQ(frameInfo(j).components, 1);
    QImage out;
    ASSERT_TRUE(decodeJpeg(j, out));
    EXPECT_EQ(out.format(), QImage::Format_BGR888);
    TColor c = pixelColour(out, 4, 4);
    EXPECT_NEAR(GetRValue(c), 200, 2);
    EXPECT_EQ(GetRValue(c), GetBValue(c));
}

TEST(ImageIo, DecodesByContentAndSavesByName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage bm = gradient(9, 5);
    for (const char* name : {"a.bmp", "a.jpg", "a.png"}) {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(saveImageFile(path, bm)) << name;
        QImage back;
        ASSERT_TRUE(loadImageFile(path, back)) << name;
        EXPECT_EQ(back.size(), bm.size()) << name;
    }
    EXPECT_EQ(imageKind(writeBmp(bm)), ImageKind::bmp);
    EXPECT_EQ(imageKind(encodeJpeg(bm)), ImageKind::jpeg);
    EXPECT_EQ(imageKind(encodePng(bm)), ImageKind::png);
    QImage png;
    ASSERT_TRUE(decodeImage(encodePng(bm), png));
    EXPECT_EQ(fromQRgb(png.pixel(3, 2)), pixelColour(bm, 3, 2));
    ImageLimits small;
    small.maxPixels = 10;
    EXPECT_FALSE(decodeImage(encodePng(bm), png, &small));
    EXPECT_FALSE(decodeImage(writeBmp(bm), png, &small));
    EXPECT_FALSE(decodeImage(QByteArray("GIF89a"), png));
    // A PNG whose header claims 100000 x 100000 pixels is refused from its header alone.
    QByteArray hugePng = encodePng(bm);
    const uchar side[8] = {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0};
    hugePng.replace(16, 8, reinterpret_cast<const char*>(side), 8);
    EXPECT_FALSE(decodeImage(hugePng, png));
    EXPECT_FALSE(saveImageFile(dir.filePath("a.xyz"), bm));
}
