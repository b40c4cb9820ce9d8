#include "bitmap.h"
#include "bmpcodec.h"
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

QImage pattern(int w, int h, int bits)
{
    QImage bm = newBitmap(w, h, bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            TColor c = bits == 1 ? ((x * 7 + y * 3) % 5 < 2 ? clWhite : clBlack) : RGB(x * 37 + y, y * 53 + 7, (x ^ y) * 11);
            setPixelColour(bm, x, y, c);
        }
    return bm;
}

void expectSamePixels(const QImage& a, const QImage& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) ASSERT_EQ(pixelColour(a, x, y), pixelColour(b, x, y)) << x << "," << y;
}

void put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}
quint32 get32(const QByteArray& b, int at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uchar(b[at + i]);
    return v;
}

// The bytes placed so that they end where a page ends and the next page cannot be read: a reader
// that looks one byte past the end faults at once, sanitizer or not.
class AtPageEnd {
public:
    explicit AtPageEnd(const QByteArray& bytes)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        pages = (size_t(bytes.size()) + page - 1) / page * page + page;
        base = static_cast<uchar*>(mmap(nullptr, pages, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base + pages - page, page, PROT_NONE);
        data = base + pages - page - bytes.size();
        std::memcpy(data, bytes.constData(), size_t(bytes.size()));
    }
    ~AtPageEnd() { munmap(base, pages); }
    AtPageEnd(const AtPageEnd&) = delete;
    AtPageEnd& operator=(const AtPageEnd&) = delete;
    uchar* data;

private:
    uchar* base;
    size_t pages;
};

} // namespace

TEST(Bmp, RoundTripsKeepFormatAndPixelsAtOddWidths)
{
    for (int bits : {1, 24, 32})
        for (int w : {1, 3, 7, 9, 13, 33})
            for (int h : {1, 5}) {
                SCOPED_TRACE(testing::Message() << bits << " bit " << w << "x" << h);
                QImage bm = pattern(w, h, bits);
                QByteArray file = writeBmp(bm);
                ASSERT_FALSE(file.isEmpty());
                QImage back;
                ASSERT_TRUE(readBmp(file, back));
                EXPECT_EQ(bitmapBits(back), bits);
                expectSamePixels(bm, back);
            }
}

TEST(Bmp, TwentyFourBitFileHasTheSizeOfItsHeaderAndPaddedRows)
{
    QImage bm = pattern(5, 3, 24);
    QByteArray file = writeBmp(bm);
    const int rowBytes = 16;   // 5 x 3 bytes padded to 4
    EXPECT_EQ(file.size(), 54 + rowBytes * 3);
    EXPECT_EQ(get32(file, 10), 54u);
    // bottom-up: the first stored row is the image's last, blue first
    TColor last = pixelColour(bm, 0, 2);
    EXPECT_EQ(uchar(file[54]), GetBValue(last));
    EXPECT_EQ(uchar(file[56]), GetRValue(last));
}

TEST(Bmp, AlphaSurvivesARoundTrip)
{
    QImage bm(3, 2, QImage::Format_ARGB32);
    bm.fill(qRgba(10, 20, 30, 40));
    bm.setPixel(2, 1, qRgba(200, 100, 50, 255));
    QImage back;
    ASSERT_TRUE(readBmp(writeBmp(bm), back));
    EXPECT_EQ(back.format(), QImage::Format_ARGB32);
    EXPECT_EQ(back.pixel(0, 0), qRgba(10, 20, 30, 40));
    EXPECT_EQ(back.pixel(2, 1), qRgba(200, 100, 50, 255));
}

TEST(Bmp, TopDownFilesReadInRowOrder)
{
    QImage bm = pattern(6, 4, 24);
    QByteArray file = writeBmp(bm);
    const int rowBytes = 20, off = 54;
    QByteArray topDown = file;
    put32(topDown, 22, quint32(-4));
    for (int y = 0; y < 4; ++y) std::memcpy(topDown.data() + off + y * rowBytes, file.constData() + off + (3 - y) * rowBytes, rowBytes);
    QImage back;
    ASSERT_TRUE(readBmp(topDown, back));
    expectSamePixels(bm, back);
}

TEST(Bmp, MonoFilesBecomeMasksWhateverThePaletteOrder)
{
    QImage bm = pattern(11, 3, 1);
    QByteArray file = writeBmp(bm);
    // swap the palette and invert the bits: the same picture
    QByteArray swapped = file;
    const int pal = 54, off = 62;
    for (int i = 0; i < 4; ++i) std::swap(swapped[pal + i], swapped[pal + 4 + i]);
    for (int i = off; i < swapped.size(); ++i) swapped[i] = char(~uchar(swapped[i]));
    QImage back;
    ASSERT_TRUE(readBmp(swapped, back));
    EXPECT_EQ(back.format(), QImage::Format_Mono);
    EXPECT_EQ(back.colorTable(), monoColourTable());
    expectSamePixels(bm, back);
}

TEST(Bmp, PalettesOtherThanBlackAndWhiteGiveColour)
{
    // 1-bit with red and blue, and 8-bit with three entries
    QImage bm = pattern(4, 2, 1);
    QByteArray file = writeBmp(bm);
    file[54] = 0; file[55] = 0; file[56] = char(255);   // entry 0: red
    file[58] = char(255); file[59] = 0; file[60] = 0;   // entry 1: blue
    QImage back;
    ASSERT_TRUE(readBmp(file, back));
    EXPECT_EQ(bitmapBits(back), 24);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelColour(back, x, 0), pixelColour(bm, x, 0) == clWhite ? clBlue : clRed);

    QByteArray eight(14 + 40 + 3 * 4 + 4, '\0');
    eight[0] = 'B'; eight[1] = 'M';
    put32(eight, 2, quint32(eight.size()));
    put32(eight, 10, 14 + 40 + 12);
    put32(eight, 14, 40);
    put32(eight, 18, 3);
    put32(eight, 22, 1);
    eight[26] = 1;
    eight[28] = 8;
    put32(eight, 46, 3);   // colours used
    const uchar palette[12] = {0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0};   // black, lime, blue
    std::memcpy(eight.data() + 54, palette, 12);
    eight[66] = 2; eight[67] = 1; eight[68] = 7;   // index 7 lies beyond the palette
    ASSERT_TRUE(readBmp(eight, back));
    EXPECT_EQ(pixelColour(back, 0, 0), clBlue);
    EXPECT_EQ(pixelColour(back, 1, 0), clLime);
    EXPECT_EQ(pixelColour(back, 2, 0), clBlack);
}

TEST(Bmp, BitFieldsAreHonoured)
{
    QImage bm(2, 1, QImage::Format_RGB32);
    bm.setPixel(0, 0, qRgb(1, 2, 3));
    bm.setPixel(1, 0, qRgb(250, 128, 0));
    QByteArray file = writeBmp(bm);
    // rewrite as bit fields with red and blue masks exchanged (header followed by three masks)
    QByteArray f(14 + 40 + 12 + 8, '\0');
    std::memcpy(f.data(), file.constData(), 54);
    put32(f, 2, quint32(f.size()));
    put32(f, 10, 66);
    put32(f, 30, 3);
    put32(f, 54, 0x000000FF);
    put32(f, 58, 0x0000FF00);
    put32(f, 62, 0x00FF0000);
    std::memcpy(f.data() + 66, file.constData() + 54, 8);
    QImage back;
    ASSERT_TRUE(readBmp(f, back));
    EXPECT_EQ(back.pixel(0, 0), qRgb(3, 2, 1));
    EXPECT_EQ(back.pixel(1, 0), qRgb(0, 128, 250));
}

TEST(Bmp, TruncatedFilesFailAtEveryLength)
{
    for (int bits : {1, 24, 32}) {
        QByteArray file = writeBmp(pattern(9, 7, bits));
        QImage out = pattern(2, 2, 24);
        const QImage before = out;
        for (int n = 0; n < file.size(); ++n) {
            QByteArray cut = file.left(n);
            ASSERT_FALSE(readBmp(cut, out)) << bits << " bit cut at " << n;
        }
        EXPECT_EQ(out, before);   // left alone
    }
}

TEST(Bmp, CorruptHeadersFailCleanly)
{
    const QByteArray good = writeBmp(pattern(4, 4, 24));
    struct Case {
        const char* what;
        int at;
        quint32 value;
    } cases[] = {
        {"huge width", 18, 0x7FFFFFFF},
        {"huge height", 22, 0x7FFFFFFF},
        {"lowest height", 22, 0x80000000u},
        {"negative width", 18, quint32(-4)},
        {"zero width", 18, 0},
        {"bits offset beyond the file", 10, 0x00FFFFFF},
        {"header larger than the file", 14, 5000},
        {"odd header size", 14, 20},
        {"16 bits per pixel", 28, 16},
        {"run-length compression", 30, 1},
        {"bit fields at 24 bits", 30, 3},
    };
    for (const Case& c : cases) {
        QByteArray bad = good;
        if (c.at == 28)
            bad[28] = char(c.value);
        else
            put32(bad, c.at, c.value);
        QImage out;
        EXPECT_FALSE(readBmp(bad, out)) << c.what;
        EXPECT_TRUE(out.isNull()) << c.what;
    }
    QImage out;
    EXPECT_FALSE(readBmp(QByteArray("BM"), out));
    EXPECT_FALSE(readBmp(QByteArray(100, 'x'), out));
    EXPECT_FALSE(readBmp(nullptr, 0, out));
}

// Headers of every size from 40 to 60 bytes with each kind of bit fields, cut at every length: no
// field is read from beyond the data (a file with a 52..55-byte header and alpha bit fields used to
// have its fourth mask read from past its end).
TEST(Bmp, HeaderFieldsAreReadOnlyFromTheBytesPresent)
{
    for (quint32 hdr = 40; hdr <= 60; ++hdr)
        for (quint32 compression : {0u, 3u, 6u}) {
            // 1 x 1 pixel of 32 bits; the masks (after the first 40 bytes) are red, green, blue, alpha
            QByteArray f(int(14 + hdr), '\0');
            f[0] = 'B';
            f[1] = 'M';
            put32(f, 14, hdr);
            put32(f, 18, 1);
            put32(f, 22, 1);
            f[26] = 1;
            f[28] = 32;
            put32(f, 30, compression);
            const quint32 masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
            const int maskAt = hdr >= 52 ? 54 : int(14 + hdr);
            f.resize(std::max<int>(f.size(), maskAt + 16));
            for (int i = 0; i < 4; ++i) put32(f, maskAt + 4 * i, masks[i]);
            const int off = int(f.size());
            put32(f, 10, quint32(off));
            f.append(QByteArray::fromHex("30201080"));   // blue 0x30, green 0x20, red 0x10, alpha 0x80
            put32(f, 2, quint32(f.size()));
            for (int n = 0; n <= f.size(); ++n) {
                AtPageEnd cut(f.left(n));
                QImage out;
                const bool ok = readBmp(cut.data, n, out);
                ASSERT_EQ(ok, n == f.size()) << "header " << hdr << " compression " << compression << " cut at " << n;
            }
            QImage out;
            ASSERT_TRUE(readBmp(f, out));
            EXPECT_EQ(qRed(out.pixel(0, 0)), 0x10);
            EXPECT_EQ(qBlue(out.pixel(0, 0)), 0x30);
            const bool alpha = compression == 6 || (compression == 3 && hdr >= 56);
            EXPECT_EQ(out.hasAlphaChannel(), alpha) << hdr << " " << compression;
        }
}

TEST(Bmp, LimitsRefuseLargeFilesBeforeDecoding)
{
    const QByteArray file = writeBmp(pattern(4, 4, 24));
    QImage out;
    struct Case { qint64 bytes, pixels; bool ok; } cases[] = {
        {0, 0, true}, {file.size(), 16, true}, {file.size() - 1, 0, false}, {0, 15, false},
    };
    for (const Case& c : cases) {
        ImageLimits limits{c.bytes, c.pixels};
        EXPECT_EQ(readBmp(file, out, &limits), c.ok) << c.bytes << " bytes " << c.pixels << " pixels";
    }
    // Without limits of its own the reader takes the default caps: a 1-bit file of 65535 x 65535
    // (half a gigabyte of data, 12 GB as colour) is refused from its header alone.
    QByteArray huge = writeBmp(pattern(8, 1, 1));
    put32(huge, 18, 65535);
    put32(huge, 22, 65535);
    EXPECT_FALSE(readBmp(huge, out));
    EXPECT_FALSE(kDefaultImageLimits.pixelsAllowed(65535, 65535));
}

TEST(Bmp, FilesOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage bm = pattern(7, 3, 24);
    const QString path = dir.filePath("a.bmp");
    ASSERT_TRUE(writeBmpFile(path, bm));
    QImage back;
    ASSERT_TRUE(readBmpFile(path, back));
    expectSamePixels(bm, back);
    EXPECT_FALSE(readBmpFile(dir.filePath("missing.bmp"), back));
    EXPECT_FALSE(writeBmpFile(path, QImage()));
}

// The stored map images are read from the database a band at a time: the same pixels as the
// whole file through readBmp and toRgb32, whatever the kind of file, and nothing read twice whole.
TEST(Bmp, ReadInPiecesGivesWhatTheWholeFileGives)
{
    const auto topDown = [](QByteArray file, int h, int rowBytes) {
        put32(file, 22, quint32(-h));
        const QByteArray rows = file.mid(54);
        for (int y = 0; y < h; ++y) std::memcpy(file.data() + 54 + y * rowBytes, rows.constData() + (h - 1 - y) * rowBytes, size_t(rowBytes));
        return file;
    };
    QImage rgba(5, 3, QImage::Format_ARGB32);
    rgba.fill(qRgba(10, 20, 30, 40));
    struct Case { const char* what; QByteArray file; bool inPieces; };
    const Case cases[] = {
        {"24 bit, odd width, several bands", writeBmp(pattern(1001, 211, 24)), true},
        {"24 bit, top-down", topDown(writeBmp(pattern(7, 5, 24)), 5, 24), true},
        {"32 bit", writeBmp(pattern(9, 4, 32)), true},
        {"32 bit with alpha (bit fields)", writeBmp(rgba), false},
        {"mono", writeBmp(pattern(11, 3, 1)), false},
    };
    for (const Case& k : cases) {
        QImage whole, want;
        ASSERT_TRUE(readBmp(k.file, whole)) << k.what;
        toRgb32(whole, want);
        qint64 largest = 0;
        const auto read = [&](qint64 at, qint64 n, uchar* into) {
            largest = std::max(largest, n);
            if (at < 0 || n < 0 || at + n > k.file.size()) return false;
            std::memcpy(into, k.file.constData() + at, size_t(n));
            return true;
        };
        QImage got;
        ASSERT_TRUE(readBmpRgb32(k.file.size(), read, got)) << k.what;
        EXPECT_EQ(got.format(), QImage::Format_RGB32) << k.what;
        EXPECT_EQ(got, want) << k.what;
        EXPECT_EQ(largest < k.file.size(), k.inPieces) << k.what;
    }

    // a truncated file, a reader that fails mid-way, and bytes that are no bitmap: false, out left alone
    const QByteArray file = writeBmp(pattern(1001, 211, 24));
    QImage out = pattern(2, 2, 24);
    const QImage before = out;
    struct Bad { const char* what; qint64 size; qint64 failFrom; QByteArray bytes; };
    const Bad bad[] = {{"cut", file.size() - 1, -1, file},
                       {"failing reader", file.size(), file.size() / 2, file},
                       {"not a bitmap", 64, -1, QByteArray(64, 'x')}};
    for (const Bad& b : bad) {
        const auto read = [&](qint64 at, qint64 n, uchar* into) {
            if ((b.failFrom >= 0 && at + n > b.failFrom) || at < 0 || at + n > b.size) return false;
            std::memcpy(into, b.bytes.constData() + at, size_t(n));
            return true;
        };
        EXPECT_FALSE(readBmpRgb32(b.size, read, out)) << b.what;
        EXPECT_EQ(out, before) << b.what;
    }
}
