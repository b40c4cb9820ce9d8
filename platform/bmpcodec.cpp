/*
 * Reads and writes Windows bitmap files in the QImage formats of bitmap.h. decodeBmp parses the
 * file header, then a 12-byte core header or an info header of 40 bytes or more, then optional
 * colour masks and a palette. It checks each offset against the data size and the pixel count
 * against the limits before allocating anything. A black-and-white 1-bit file gives Format_Mono,
 * palette and 24-bit files give BGR888, and 32-bit files give RGB32 or ARGB32. readBmpRgb32 reads
 * uncompressed 24 and 32-bit files in bands through a read callback and hands other files to the
 * whole-file path; writeBmp writes bottom-up files, with a 108-byte header and masks when the
 * image has alpha.
 */
#include "bmpcodec.h"
#include "bitmap.h"
#include "filebytes.h"
#include "platformlog.h"
#include <bit>
#include <cstring>
#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr quint32 BI_RGB = 0;
constexpr quint32 BI_BITFIELDS = 3;
constexpr quint32 BI_ALPHABITFIELDS = 6;

// All numbers in the file are little-endian; s32 reads the same four bytes as signed, for widths
// and heights.
inline quint16 u16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }
inline quint32 u32(const uchar* p) { return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24); }
inline qint32 s32(const uchar* p) { return qint32(u32(p)); }

inline void put16(QByteArray& b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
inline void put32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// One channel of a bit-field pixel, scaled to 0..255.
struct Field {
    quint32 mask = 0;
    int shift = 0;
    int width = 0;
    // An empty mask is accepted and means the channel is absent. For 0x00FF0000, shift is 16 and
    // width is 8, and the shifted value 0xFF is all ones. A mask of 0x00F0F000 also has width 8,
    // but shifted it is 0xF0F, so it is refused. The width-32 case avoids shifting 1u by 32.
    bool set(quint32 m)
    {
        mask = m;
        if (!m) return true;
        shift = std::countr_zero(m);
        width = std::popcount(m);
        // the bits of a channel must be contiguous
        return (m >> shift) == (width == 32 ? 0xFFFFFFFFu : ((1u << width) - 1));
    }
    int get(quint32 px, int absent) const
    {
        if (!mask) return absent;
        quint32 v = (px & mask) >> shift;
        // Channels of 8 bits or more keep their top 8 bits; narrower ones are scaled so their
        // maximum maps to 255, e.g. in 5 bits, 31 gives 255 and 16 gives 131.
        if (width >= 8) return int(v >> (width - 8));
        return int(v * 255 / ((1u << width) - 1));
    }
};

} // namespace

namespace {

// The image of a bitmap file; null with the reason set when the file is refused.
QImage decodeBmp(const uchar* data, qint64 size, const ImageLimits& limits, const char*& why)
{
    // why is set before each group of checks, so a refusal reports the check that failed.
    why = "not a bitmap file";
    // 26 bytes is the 14-byte file header plus the smallest, 12-byte, core header.
    if (!data || size < 14 + 12) return {};
    if (data[0] != 'B' || data[1] != 'M') return {};
    why = "file too large";
    if (!limits.bytesAllowed(size)) return {};
    why = "header beyond the end of the data";
    // Read unsigned into 64 bits, so a large value stays positive for the bounds checks below.
    const qint64 offBits = u32(data + 10);
    const qint64 hdrSize = u32(data + 14);
    if (hdrSize < 12 || 14 + hdrSize > size) return {};
    const uchar* h = data + 14;

    qint64 width, height;
    int bits;
    quint32 compression = BI_RGB;
    qint64 clrUsed = 0;
    // Headers under 40 bytes must be the 12-byte core layout, with unsigned 16-bit sizes and no
    // compression; larger ones use signed 32-bit sizes.
    bool core = hdrSize < 40;
    why = "unknown header size";
    if (core) {
        if (hdrSize != 12) return {};
        width = u16(h + 4);
        height = u16(h + 6);
        bits = u16(h + 10);
    } else {
        width = s32(h + 4);
        height = s32(h + 8);
        bits = u16(h + 14);
        compression = u32(h + 16);
        clrUsed = u32(h + 32);
    }
    // A negative height in an info header means the rows are stored top first; core heights are
    // unsigned, so they never are.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    why = "no pixels or an impossible size";
    // The bound on int also refuses a height that was the most negative 32-bit value, whose
    // negation is 2^31.
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return {};
    why = "more pixels than allowed";
    if (!limits.pixelsAllowed(width, height)) return {};

    Field red, green, blue, alpha;
    bool fields = false;
    if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
        why = "bit fields other than 32 bit";
        if (bits != 32) return {};   // 16-bit files are not among the stored images
        // Three masks, or four (alpha as well) for BI_ALPHABITFIELDS or a header of 56 bytes or
        // more.
        int count = compression == BI_ALPHABITFIELDS ? 4 : 3;
        if (hdrSize >= 56) count = 4;
        // The masks run on from byte 40 of a header that holds them (52 bytes and up); a shorter
        // header is followed by them. Those beyond the header must be in the data all the same.
        const qint64 maskAt = hdrSize >= 52 ? 40 : hdrSize;
        why = "colour masks beyond the end of the data";
        if (14 + maskAt + 4 * count > size) return {};
        const uchar* m = h + maskAt;
        why = "colour masks not contiguous";
        if (!red.set(u32(m)) || !green.set(u32(m + 4)) || !blue.set(u32(m + 8))) return {};
        if (count == 4 && !alpha.set(u32(m + 12))) return {};
        fields = true;
    } else if (compression != BI_RGB) {
        why = "compressed (run-length or embedded) bitmap";
        return {};   // run-length and embedded JPEG/PNG are not used here
    }
    why = "unsupported bits per pixel";
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return {};

    // palette
    QVector<QRgb> palette;
    if (bits <= 8) {
        const qint64 maxColours = qint64(1) << bits;
        // A count of 0 means the full 2^bits table, and a larger count is capped: 8 bits with 300
        // announced reads 256.
        qint64 n = clrUsed > 0 ? std::min(clrUsed, maxColours) : maxColours;
        // Core palettes have 3-byte entries; info palettes have 4, the fourth byte unused.
        const int entry = core ? 3 : 4;
        qint64 at = 14 + hdrSize;
        if (at + n * entry > size) {
            // some writers announce a full palette but store fewer entries before the bits
            n = std::max<qint64>(0, (size - at) / entry);
            why = "no palette";
            if (n == 0) return {};
        }
        palette.reserve(int(n));
        for (qint64 i = 0; i < n; ++i) {
            const uchar* p = data + at + i * entry;
            palette.push_back(qRgb(p[2], p[1], p[0]));
        }
    }

    why = "pixels beyond the end of the data";
    // Rows are padded to whole 4-byte words: width 5 at 24 bits is 15 bytes, stored as 16.
    const qint64 rowBytes = ((width * bits + 31) / 32) * 4;
    // Makes sure height * rowBytes cannot overflow before it is compared with the data size.
    if (rowBytes <= 0 || height > (std::numeric_limits<qint64>::max() / rowBytes)) return {};
    qint64 start = offBits;
    // An offset of 0 is taken to mean the pixels start right after the header and palette.
    if (start == 0) start = 14 + hdrSize + qint64(palette.size()) * (core ? 3 : 4);
    // start <= size is checked first, so size - start cannot be negative and the product is
    // compared without overflow.
    if (start < 14 + hdrSize || start > size || rowBytes * height > size - start) return {};

    // Bottom-up files store the last image row first, so image row y reads file row height - 1 -
    // y.
    auto rowAt = [&](qint64 y) { return data + start + (topDown ? y : height - 1 - y) * rowBytes; };
    const int w = int(width), hgt = int(height);
    QImage img;
    why = "out of memory";

    // A 1-bit file whose two colours are pure black and white stays mono; other 1-bit palettes
    // expand to 24 bits.
    if (bits == 1 && palette.size() == 2
        && ((palette[0] == 0xFF000000u && palette[1] == 0xFFFFFFFFu) || (palette[0] == 0xFFFFFFFFu && palette[1] == 0xFF000000u))) {
        img = newBitmap(w, hgt, 1);
        if (img.isNull()) return {};
        const bool invert = palette[0] == 0xFFFFFFFFu;
        // Only the bytes holding pixels are copied, e.g. 2 for width 10; when entry 0 is white the
        // bits are inverted so that bit 1 still means white.
        const qint64 used = (width + 7) / 8;
        for (int y = 0; y < hgt; ++y) {
            const uchar* s = rowAt(y);
            uchar* d = img.scanLine(y);
            if (invert)
                for (qint64 i = 0; i < used; ++i) d[i] = uchar(~s[i]);
            else
                std::memcpy(d, s, size_t(used));
        }
    } else if (bits <= 8) {
        img = newBitmap(w, hgt, 24);
        if (img.isNull()) return {};
        const int mask = (1 << bits) - 1;
        for (int y = 0; y < hgt; ++y) {
            const uchar* s = rowAt(y);
            uchar* d = img.scanLine(y);
            for (int x = 0; x < w; ++x, d += 3) {
                // The leftmost pixel is in the high bits: at 4 bits, x = 3 gives bitpos 12, byte 1
                // and a shift of 8 - 4 - 4 = 0, its low nibble.
                qint64 bitpos = qint64(x) * bits;
                int idx = (s[bitpos >> 3] >> (8 - bits - (bitpos & 7))) & mask;
                // An index past the palette reads as opaque black.
                QRgb c = idx < palette.size() ? palette[idx] : 0xFF000000u;
                d[0] = uchar(qBlue(c));
                d[1] = uchar(qGreen(c));
                d[2] = uchar(qRed(c));
            }
        }
    } else if (bits == 24) {
        img = newBitmap(w, hgt, 24);
        if (img.isNull()) return {};
        for (int y = 0; y < hgt; ++y) std::memcpy(img.scanLine(y), rowAt(y), size_t(w) * 3);
    } else {
        // Without masks, or with masks matching the blue, green, red, alpha byte order, rows are
        // copied as they are. When there is no alpha mask the top byte is then forced to 0xFF.
        const bool standard = !fields
            || (red.mask == 0xFF0000u && green.mask == 0xFF00u && blue.mask == 0xFFu && (alpha.mask == 0 || alpha.mask == 0xFF000000u));
        const bool withAlpha = fields && alpha.mask != 0;
        img = QImage(w, hgt, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (img.isNull()) return {};
        for (int y = 0; y < hgt; ++y) {
            const uchar* s = rowAt(y);
            quint32* d = reinterpret_cast<quint32*>(img.scanLine(y));
            if (standard) {
                std::memcpy(d, s, size_t(w) * 4);
                if (!withAlpha)
                    for (int x = 0; x < w; ++x) d[x] |= 0xFF000000u;
            } else {
                for (int x = 0; x < w; ++x) {
                    quint32 px = u32(s + 4 * x);
                    // Any other masks are unpacked pixel by pixel; an absent colour channel gives
                    // 0 and absent alpha gives 255.
                    d[x] = qRgba(red.get(px, 0), green.get(px, 0), blue.get(px, 0), alpha.get(px, 255));
                }
            }
        }
    }
    return img;
}

} // namespace

bool readBmp(const uchar* data, qint64 size, QImage& out, const ImageLimits* limits)
{
    // decodeBmp sets why before its first refusal, so the empty start value is never reported.
    const char* why = "";
    QImage img = decodeBmp(data, size, effectiveLimits(limits), why);
    if (img.isNull()) {
        qCInfo(lcPlatform) << "Bitmap refused:" << why;
        return false;
    }
    out = img;
    return true;
}

bool readBmp(const QByteArray& data, QImage& out, const ImageLimits* limits)
{
    return readBmp(reinterpret_cast<const uchar*>(data.constData()), data.size(), out, limits);
}

bool readBmpFile(const QString& path, QImage& out, const ImageLimits* limits)
{
    QByteArray data;
    if (!readFileBytes(path, data, effectiveLimits(limits).maxBytes)) {
        qCInfo(lcPlatform) << "Bitmap file not read (missing or too large):" << path;
        return false;
    }
    return readBmp(data, out, limits);
}

bool readBmpRgb32(qint64 size, const std::function<bool(qint64 offset, qint64 bytes, uchar* into)>& read, QImage& out,
                  const ImageLimits* limits)
{
    // The few files this path takes; any doubt about one and it is read whole, where every check
    // and its report are readBmp's own.
    const auto whole = [&]() {
        QByteArray data;
        if (size <= 0 || size > std::numeric_limits<int>::max()) {
            qCInfo(lcPlatform) << "Bitmap refused: no data or too large to read";
            return false;
        }
        data.resize(qsizetype(size));
        if (!read(0, size, reinterpret_cast<uchar*>(data.data()))) {
            qCInfo(lcPlatform) << "Bitmap not read: the data could not be read";
            return false;
        }
        QImage img;
        if (!readBmp(data, img, limits)) return false;
        data = QByteArray();
        QImage rgb;
        toRgb32(img, rgb);
        if (rgb.isNull()) return false;
        out = rgb;
        return true;
    };
    const ImageLimits& caps = effectiveLimits(limits);
    uchar head[14 + 40];
    // The fast path needs the 14-byte file header and a 40-byte info header. A short file, one
    // over the byte limit or a failed read goes to whole(), where readBmp makes its own report.
    if (size < qint64(sizeof head) || !caps.bytesAllowed(size) || !read(0, sizeof head, head)) return whole();
    const uchar* h = head + 14;
    const qint64 offBits = u32(head + 10), hdrSize = u32(h);
    // Files not starting with "BM", core headers and headers running past the data also go whole.
    if (head[0] != 'B' || head[1] != 'M' || hdrSize < 40 || 14 + hdrSize > size) return whole();
    const qint64 width = s32(h + 4);
    qint64 height = s32(h + 8);
    const int bits = u16(h + 14);
    // Only uncompressed 24 and 32-bit files are read here; masks, palettes and other bit counts
    // are left to readBmp.
    if (u32(h + 16) != BI_RGB || (bits != 24 && bits != 32)) return whole();
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max() ||
        !caps.pixelsAllowed(width, height))
        return whole();
    const qint64 rowBytes = ((width * bits + 31) / 32) * 4;
    // These files have no palette, so an offset of 0 means the pixels start right after the
    // header.
    const qint64 start = offBits ? offBits : 14 + hdrSize;
    // These are decodeBmp's own bounds checks, so a file it would refuse goes to whole() and gets
    // readBmp's message.
    if (height > std::numeric_limits<qint64>::max() / rowBytes || start < 14 + hdrSize || start > size ||
        rowBytes * height > size - start)
        return whole();

    const int w = int(width), hgt = int(height);
    QImage img(w, hgt, QImage::Format_RGB32);
    if (img.isNull()) {
        qCInfo(lcPlatform) << "Bitmap refused: out of memory";
        return false;
    }
    // Called before the first write to the pixels, as adviseLargePages asks.
    adviseLargePages(img);
    // Bands of about 256 KB: few reads, and the band stays in the processor's cache.
    const int band = int(std::clamp<qint64>((256 << 10) / rowBytes, 1, hgt));
    std::vector<uchar> buf(size_t(band * rowBytes));
    for (int y0 = 0; y0 < hgt; y0 += band) {
        const int n = std::min(band, hgt - y0);
        // One call to read for each band, at its file offset; a failure ends the load with out
        // untouched.
        if (!read(start + y0 * rowBytes, n * rowBytes, buf.data())) {
            qCInfo(lcPlatform) << "Bitmap not read: the data could not be read";
            return false;
        }
        for (int i = 0; i < n; ++i) {
            const int fileRow = y0 + i;
            const uchar* s = buf.data() + size_t(i) * size_t(rowBytes);
            // Bottom-up files put file row r into image row hgt - 1 - r.
            quint32* d = reinterpret_cast<quint32*>(img.scanLine(topDown ? fileRow : hgt - 1 - fileRow));
            if (bits == 24) {
                bgrToRgb32(s, d, w);
            } else {
                std::memcpy(d, s, size_t(w) * 4);
                // Uncompressed 32-bit pixels carry no alpha, so the fourth byte is replaced by
                // 0xFF.
                for (int x = 0; x < w; ++x) d[x] |= 0xFF000000u;
            }
        }
    }
    out = img;
    return true;
}

QByteArray writeBmp(const QImage& bm)
{
    if (bm.isNull()) return {};
    // Other formats are converted first: MonoLSB to Mono, premultiplied to straight ARGB32 and any
    // others to 24 bits.
    QImage img = bm;
    int bits;
    bool withAlpha = false;
    switch (img.format()) {
    case QImage::Format_Mono: bits = 1; break;
    case QImage::Format_MonoLSB: img = img.convertToFormat(QImage::Format_Mono); bits = 1; break;
    case QImage::Format_RGB32: bits = 32; break;
    case QImage::Format_ARGB32: bits = 32; withAlpha = true; break;
    case QImage::Format_ARGB32_Premultiplied:
        img = img.convertToFormat(QImage::Format_ARGB32);
        bits = 32;
        withAlpha = true;
        break;
    case QImage::Format_BGR888: bits = 24; break;
    default: img = img.convertToFormat(QImage::Format_BGR888); bits = 24;
    }
    if (img.isNull()) return {};

    const qint64 w = img.width(), h = img.height();
    const qint64 rowBytes = ((w * bits + 31) / 32) * 4;
    // With alpha, a 108-byte header holds the four masks at file bytes 54 to 69; without alpha,
    // the plain 40-byte header is used.
    const qint64 hdr = withAlpha ? 108 : 40;
    // A mono file carries two 4-byte palette entries.
    const qint64 paletteBytes = bits == 1 ? 8 : 0;
    const qint64 off = 14 + hdr + paletteBytes;
    const qint64 total = off + rowBytes * h;
    // The file size field has 32 bits, so larger images give an empty result.
    if (total > std::numeric_limits<quint32>::max()) return {};

    // Zero-filled, so every field not written below, and all row padding, stays 0.
    QByteArray b(qsizetype(total), '\0');
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, quint32(total));
    put32(b, 10, quint32(off));
    put32(b, 14, quint32(hdr));
    put32(b, 18, quint32(w));
    // The height is written positive, and the rows below are stored bottom-up to match.
    put32(b, 22, quint32(h));
    put16(b, 26, 1);
    put16(b, 28, quint16(bits));
    put32(b, 30, withAlpha ? BI_BITFIELDS : BI_RGB);
    put32(b, 34, quint32(rowBytes * h));
    // The colours-used field: 2 for mono, 0 otherwise.
    put32(b, 46, bits == 1 ? 2 : 0);
    if (withAlpha) {
        put32(b, 54, 0x00FF0000u);
        put32(b, 58, 0x0000FF00u);
        put32(b, 62, 0x000000FFu);
        put32(b, 66, 0xFF000000u);
        put32(b, 70, 0x73524742u);   // 'sRGB'
    }
    if (bits == 1) {
        QVector<QRgb> t = img.colorTable();
        // A mono image whose table has fewer than two entries is written with the standard {black,
        // white}.
        if (t.size() < 2) t = monoColourTable();
        for (int i = 0; i < 2; ++i) {
            qsizetype at = qsizetype(14 + hdr + 4 * i);
            b[at] = char(qBlue(t[i]));
            b[at + 1] = char(qGreen(t[i]));
            b[at + 2] = char(qRed(t[i]));
        }
    }
    // Only the bytes holding pixels are copied, e.g. 2 of the 4 in a row of mono width 10.
    const qint64 used = (w * bits + 7) / 8;
    for (qint64 y = 0; y < h; ++y) {
        char* d = b.data() + off + (h - 1 - y) * rowBytes;
        std::memcpy(d, img.constScanLine(int(y)), size_t(used));
        // Bits past the last pixel of a mono row are cleared: width 10 keeps the top 2 bits of the
        // last byte (mask 0xC0).
        if (bits == 1 && (w & 7)) d[used - 1] = char(uchar(d[used - 1]) & uchar(0xFF << (8 - (w & 7))));
    }
    return b;
}

bool writeBmpFile(const QString& path, const QImage& bm)
{
    // An empty encoding means no file is written.
    const QByteArray b = writeBmp(bm);
    return !b.isEmpty() && writeFileBytes(path, b);
}
