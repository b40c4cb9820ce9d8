/*
 * Implements the bitmap helpers on QImage: the 1, 24 and 32-bit format rules, conversion between
 * them, resizing, filling, single pixels and large-page allocation. formatOf and newBitmap map a
 * bit count to a QImage format, and the mono images made here get the {black, white} table, so
 * monoBit and setMonoBit can read and write raw bits with 1 meaning white. Mono images from
 * elsewhere are brought to that rule by normaliseMono before their bits are copied or converted.
 * 24-bit rows become 32-bit words through bgrRow, which picks the SSSE3 shuffle once per process
 * when the processor has it. Direct scanLine writes need the image to own its buffer, which
 * toRgb32 checks before it reuses dst.
 */
#include "bitmap.h"
#include <QPainter>
#include <QPaintDevice>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// The count comes from the format alone; formats such as Format_MonoLSB or Format_Indexed8 give 0,
// and callers send those through Qt's own conversion.
int bitmapBits(const QImage& bm)
{
    switch (bm.format()) {
    case QImage::Format_Mono: return 1;
    case QImage::Format_BGR888: return 24;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return 32;
    default: return 0;
    }
}

// Index 0 is black and index 1 white, matching the bit-1-is-white rule of monoBit and setMonoBit.
QVector<QRgb> monoColourTable() { return {0xFF000000u, 0xFFFFFFFFu}; }

// Any count other than 1 or 32 maps to BGR888, so 0, 8 and 24 all give a 24-bit bitmap.
static QImage::Format formatOf(int bits)
{
    switch (bits) {
    case 1: return QImage::Format_Mono;
    case 32: return QImage::Format_RGB32;
    default: return QImage::Format_BGR888;
    }
}

QImage newBitmap(int width, int height, int bits)
{
    // Negative sizes are clamped to 0, which gives a null image rather than a failure; for mono,
    // Qt's default table is replaced so bit 1 is white.
    QImage bm(std::max(0, width), std::max(0, height), formatOf(bits));
    if (bm.format() == QImage::Format_Mono) bm.setColorTable(monoColourTable());
    return bm;
}

QImage newMono(int width, int height, bool white)
{
    QImage bm = newBitmap(width, height, 1);
    // For a mono image fill takes the pixel index, so 1 sets every bit (white) and 0 clears them;
    // a null image (zero size or no memory) is returned unfilled.
    if (!bm.isNull()) bm.fill(white ? 1 : 0);
    return bm;
}

void normaliseMono(QImage& bm)
{
    if (bm.format() != QImage::Format_Mono) return;
    QVector<QRgb> t = bm.colorTable();
    // Decided by the brightness of the first two entries: a table {white, black} means bit 1 is
    // black, so the bits are flipped and the table replaced, leaving the visible picture the same;
    // with fewer than two entries the table is only replaced.
    bool inverted = t.size() >= 2 && qGray(t[0]) > qGray(t[1]);
    if (inverted) bm.invertPixels();
    bm.setColorTable(monoColourTable());
}

namespace {

// Blue, green, red bytes to 0xFFRRGGBB words, n pixels.
void bgrRowPlain(const uchar* s, quint32* d, int n)
{
    // Byte 2 is red, byte 1 green, byte 0 blue; e.g. the bytes 10, 20, 30 give 0xFF1E140A.
    for (int i = 0; i < n; ++i, s += 3) d[i] = 0xFF000000u | (quint32(s[2]) << 16) | (quint32(s[1]) << 8) | s[0];
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a step with one byte shuffle; each load reads 16 of the row's bytes, so the last
// pixels (the last load would run past the row) go the plain way.
__attribute__((target("ssse3"))) void bgrRowShuffle(const uchar* s, quint32* d, int n)
{
    // Each output word takes three source bytes plus one byte that the -1 index zeroes; the OR
    // with opaque then sets that top byte to 0xFF.
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    // The load at pixel i reads bytes 3i to 3i+15 of the row's 3n bytes; requiring i + 6 <= n
    // keeps that last byte inside the row. For example, with n = 9 only the step at i = 0 runs and
    // the other five pixels take the plain path.
    for (; i + 6 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * size_t(i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_shuffle_epi8(v, order), opaque));
    }
    bgrRowPlain(s + 3 * size_t(i), d + i, n - i);
}

void bgrRow(const uchar* s, quint32* d, int n)
{
    // A static local, so the processor check runs once, on the first call.
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    if (shuffle)
        bgrRowShuffle(s, d, n);
    else
        bgrRowPlain(s, d, n);
}
#else
void bgrRow(const uchar* s, quint32* d, int n) { bgrRowPlain(s, d, n); }
#endif

} // namespace

void bgrToRgb32(const uchar* s, quint32* d, int n) { bgrRow(s, d, n); }

void adviseLargePages(QImage& bm)
{
#ifdef MADV_HUGEPAGE
    // Only the whole 2 MB pages inside the buffer, which is written through anyway.
    constexpr std::uintptr_t page = std::uintptr_t(2) << 20;
    // Images under two large pages are skipped, since rounding inward could leave no whole page.
    // Images that share their buffer are skipped too, because bits() would first copy the pixels
    // elsewhere, and the advice would then fall on the old memory.
    if (bm.isNull() || bm.sizeInBytes() < qsizetype(2 * page) || !bm.isDetached()) return;
    const auto at = reinterpret_cast<std::uintptr_t>(bm.bits());
    // The start is rounded up and the end down to 2 MB boundaries; e.g. a 5 MB buffer at 0x100000
    // gives from 0x200000 and to 0x600000, two pages.
    const std::uintptr_t from = (at + page - 1) & ~(page - 1), to = (at + std::uintptr_t(bm.sizeInBytes())) & ~(page - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);   // a refusal changes nothing
#else
    Q_UNUSED(bm);
#endif
}

QImage newLargePageBitmap(int width, int height)
{
#ifdef MADV_HUGEPAGE
    constexpr size_t page = size_t(2) << 20;
    // Four bytes per pixel and no row padding; e.g. 1920 by 1080 is 8294400 bytes, over the
    // two-page threshold, rounded up to four pages, 8388608 bytes.
    const size_t bytes = size_t(std::max(0, width)) * 4 * size_t(std::max(0, height));
    void* p = nullptr;
    // The width bound keeps width * 4, the bytes per line given to QImage, below 2^28.
    if (bytes >= 2 * page && width < (1 << 28) / 4) {
        const size_t rounded = (bytes + page - 1) / page * page;
        if (posix_memalign(&p, page, rounded) == 0) {
            madvise(p, rounded, MADV_HUGEPAGE);   // a refusal changes nothing
            // The image does not own p: the cleanup function frees it with free, which matches
            // posix_memalign, when the last copy of the image is gone. A failed allocation falls
            // through to an ordinary 32-bit bitmap.
            return QImage(static_cast<uchar*>(p), width, height, qsizetype(width) * 4, QImage::Format_RGB32,
                          [](void* data) { std::free(data); }, p);
        }
    }
#endif
    return newBitmap(width, height, 32);
}

void toRgb32(const QImage& src, QImage& dst)
{
    // When src and dst are the same object, the conversion goes into a temporary first, so the
    // source is read whole before dst is replaced.
    if (&src == &dst) {
        QImage out;
        toRgb32(src, out);
        dst = out;
        return;
    }
    if (src.isNull()) {
        dst = QImage();
        return;
    }
    const int bits = bitmapBits(src);
    // Mono is normalised on a copy so that Qt's conversion turns bit 0 into black and bit 1 into
    // white; other unlisted formats go straight to Qt.
    if (bits != 24 && bits != 32) {
        QImage m = src;
        if (bits == 1) normaliseMono(m);
        dst = m.convertToFormat(QImage::Format_RGB32);
        return;
    }
    // The ARGB formats count as 32 bits but are left to Qt's conversion; only RGB32 and BGR888
    // rows are copied or converted here.
    if (src.format() != QImage::Format_RGB32 && src.format() != QImage::Format_BGR888) {
        dst = src.convertToFormat(QImage::Format_RGB32);
        return;
    }
    // a buffer shared with another image (or src itself) would be copied before being written
    if (dst.size() != src.size() || dst.format() != QImage::Format_RGB32 || !dst.isDetached() ||
        dst.constBits() == src.constBits())
        dst = QImage(src.size(), QImage::Format_RGB32);
    // Allocating a new dst can fail; dst is then left null.
    if (dst.isNull()) return;
    const int w = src.width();
    for (int y = 0; y < src.height(); ++y) {
        quint32* d = reinterpret_cast<quint32*>(dst.scanLine(y));
        // A 32-bit source here is already Format_RGB32, so its rows are copied as they are, w * 4
        // bytes each, without the padding.
        if (bits == 24)
            bgrRow(src.constScanLine(y), d, w);
        else
            std::memcpy(d, src.constScanLine(y), size_t(w) * 4);
    }
}

void convertBitmap(QImage& bm, int bits, TColor background)
{
    int have = bitmapBits(bm);
    // A null input gives a null bitmap of the requested kind, not an error.
    if (bm.isNull()) {
        bm = newBitmap(0, 0, bits);
        return;
    }
    if (bits != 1 && bits != 32) bits = 24;
    // When the bit count already matches, only a mono image is touched (its table normalised); the
    // ARGB formats count as 32 and stay as they are.
    if (have == bits) {
        if (bits == 1) normaliseMono(bm);
        return;
    }
    const int w = bm.width(), h = bm.height();
    if (bits == 1) {
        QImage src = bm.format() == QImage::Format_RGB32 ? bm : bm.convertToFormat(QImage::Format_RGB32);
        QImage out = newMono(w, h, false);
        // Only the RGB part is compared, alpha ignored: with a white background (0x00FFFFFF), a
        // 0xFFFFFFFF pixel becomes white and a 0xFFFEFFFF one stays black.
        const quint32 key = toQRgb(background) & 0xFFFFFF;
        for (int y = 0; y < h; ++y) {
            const quint32* s = reinterpret_cast<const quint32*>(src.constScanLine(y));
            uchar* d = out.scanLine(y);
            for (int x = 0; x < w; ++x)
                if ((s[x] & 0xFFFFFF) == key) setMonoBit(d, x, true);
        }
        bm = out;
        return;
    }
    // 24 to 32 bits uses toRgb32's row conversion instead of Qt.
    if (have == 24 && bits == 32) {
        QImage out;
        toRgb32(bm, out);
        bm = out;
        return;
    }
    // The remaining cases (mono to colour, 32 to 24 bits, other formats) go through Qt, with mono
    // normalised first so bit 0 becomes black and bit 1 white.
    if (have == 1) normaliseMono(bm);
    bm = bm.convertToFormat(formatOf(bits));
}

void resizeBitmap(QImage& bm, int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    // Only a non-null image that already has the size returns early; a null image asked for 0 by 0
    // is still rebuilt.
    if (bm.width() == width && bm.height() == height && !bm.isNull()) return;
    int bits = bitmapBits(bm);
    if (bits == 0) bits = 24;
    if (bits == 1) normaliseMono(bm);
    // A 32-bit image keeps its exact format (RGB32 or an ARGB one), so its rows can be copied byte
    // for byte.
    QImage out = bits == 32 && !bm.isNull() ? QImage(width, height, bm.format()) : newBitmap(width, height, bits);
    if (out.isNull()) {
        bm = out;
        return;
    }
    // new parts are white, as a resized bitmap is filled with the default white brush first
    fillBitmap(out, clWhite);
    // Only the overlap is copied: 100 by 50 resized to 80 by 60 keeps 80 by 50, and rows 50 to 59
    // stay white.
    int cw = std::min(width, bm.width()), ch = std::min(height, bm.height());
    for (int y = 0; y < ch; ++y) {
        const uchar* s = bm.constScanLine(y);
        uchar* d = out.scanLine(y);
        // Mono rows are copied bit by bit, because the overlap can end in the middle of a byte.
        if (bits == 1)
            for (int x = 0; x < cw; ++x) setMonoBit(d, x, monoBit(s, x));
        else
            std::memcpy(d, s, size_t(cw) * size_t(bits / 8));
    }
    bm = out;
}

void growBitmap(QImage& bm, int width, int height, int bits)
{
    if (bits != 1 && bits != 32) bits = 24;
    // Reused when it has the bits and is big enough; otherwise each side grows to the larger of
    // the old and the requested size, so 100 by 50 asked for 80 by 70 becomes 100 by 70.
    if (!bm.isNull() && bitmapBits(bm) == bits && bm.width() >= width && bm.height() >= height) return;
    bm = newBitmap(std::max(width, bm.width()), std::max(height, bm.height()), bits);
}

void fillBitmap(QImage& bm, TColor colour)
{
    fillBitmap(bm, bm.rect(), colour);
}

void fillBitmap(QImage& bm, const QRect& rect, TColor colour)
{
    // Clipped to the bitmap; a rectangle wholly outside it changes nothing.
    QRect r = rect.intersected(bm.rect());
    if (r.isEmpty()) return;
    const QRgb q = toQRgb(colour);
    switch (bitmapBits(bm)) {
    case 1: {
        // Mono has no grey: only exact white sets the bits, and any other colour clears them.
        bool white = (colour & 0xFFFFFF) == 0xFFFFFF;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uchar* d = bm.scanLine(y);
            for (int x = r.left(); x <= r.right(); ++x) setMonoBit(d, x, white);
        }
        break;
    }
    case 24: {
        uchar px[3] = {uchar(qBlue(q)), uchar(qGreen(q)), uchar(qRed(q))};
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uchar* d = bm.scanLine(y) + r.left() * 3;
            for (int x = 0; x < r.width(); ++x, d += 3) {
                d[0] = px[0];
                d[1] = px[1];
                d[2] = px[2];
            }
        }
        break;
    }
    case 32: {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            quint32* d = reinterpret_cast<quint32*>(bm.scanLine(y)) + r.left();
            std::fill(d, d + r.width(), q);
        }
        break;
    }
    // Formats without a byte layout handled here are painted through QPainter.
    default: {
        QPainter p(&bm);
        p.fillRect(r, QColor::fromRgb(q));
    }
    }
}

TColor pixelColour(const QImage& bm, int x, int y)
{
    // Coordinates outside the image read as black.
    if (!bm.valid(x, y)) return clBlack;
    const uchar* row = bm.constScanLine(y);
    switch (bitmapBits(bm)) {
    case 1: return monoBit(row, x) ? clWhite : clBlack;
    // Stored blue, green, red, so red is at x * 3 + 2.
    case 24: return RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    case 32: return fromQRgb(reinterpret_cast<const quint32*>(row)[x]);
    default: return fromQRgb(bm.pixel(x, y));
    }
}

void setPixelColour(QImage& bm, int x, int y, TColor colour)
{
    if (!bm.valid(x, y)) return;
    uchar* row = bm.scanLine(y);
    QRgb q = toQRgb(colour);
    switch (bitmapBits(bm)) {
    case 1: setMonoBit(row, x, (colour & 0xFFFFFF) == 0xFFFFFF); break;
    case 24:
        row[x * 3] = uchar(qBlue(q));
        row[x * 3 + 1] = uchar(qGreen(q));
        row[x * 3 + 2] = uchar(qRed(q));
        break;
    case 32: reinterpret_cast<quint32*>(row)[x] = q; break;
    default: bm.setPixel(x, y, q);
    }
}

// The device-type check is what makes the cast valid; widgets, pixmaps and pictures give nullptr.
QImage* painterImage(QPainter& painter)
{
    QPaintDevice* dev = painter.device();
    if (!dev || dev->devType() != QInternal::Image) return nullptr;
    return static_cast<QImage*>(dev);
}
