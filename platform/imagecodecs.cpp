// Image codecs shared by the image readers: TIFF through libtiff (read and write), GIF (write).
#include "imagecodecs.h"
#include "bitmap.h"
#include "bmpcodec.h"
#include "bitmapio.h"
#include "platformlog.h"
#include <QHash>
#include <cstring>
#include <tiffio.h>

namespace {

// ---- libtiff on memory ----

struct MemFile {
    QByteArray* data;
    qint64 pos = 0;
};

tmsize_t memRead(thandle_t h, void* buf, tmsize_t size)
{
    auto* m = static_cast<MemFile*>(h);
    qint64 n = qBound(qint64(0), qint64(m->data->size()) - m->pos, qint64(size));
    if (n > 0) memcpy(buf, m->data->constData() + m->pos, size_t(n));
    m->pos += n;
    return tmsize_t(n);
}

tmsize_t memWrite(thandle_t h, void* buf, tmsize_t size)
{
    auto* m = static_cast<MemFile*>(h);
    qint64 end = m->pos + size;
    if (end > m->data->size()) m->data->resize(end);
    memcpy(m->data->data() + m->pos, buf, size_t(size));
    m->pos = end;
    return size;
}

toff_t memSeek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<MemFile*>(h);
    qint64 base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->data->size() : 0;
    qint64 p = base + qint64(off);
    if (p < 0) return toff_t(-1);
    m->pos = p;
    return toff_t(p);
}

int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return toff_t(static_cast<MemFile*>(h)->data->size()); }
int memMap(thandle_t, void**, toff_t*) { return 0; }
void memUnmap(thandle_t, void*, toff_t) {}

// libtiff's messages stay out of the terminal; a failure shows as a failed call.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* openTiff(MemFile& m, const char* mode)
{
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, quietHandler, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(1) << 30);
    TIFF* t = TIFFClientOpenExt("memory", mode, &m, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap,
                                opts);
    TIFFOpenOptionsFree(opts);
    return t;
}

}  // namespace

bool isTiff(const QByteArray& d)
{
    return d.size() >= 4 && ((d.startsWith("II") && uchar(d[2]) == 42 && d[3] == 0) ||
                             (d.startsWith("MM") && d[2] == 0 && uchar(d[3]) == 42));
}

namespace {

// How many times its stored size the data of a compression scheme can grow when decoded: exact for
// none and PackBits (a run of 128 from 2 bytes), generous for the rest (LZW and Deflate stay near
// 1000, fax codes of a blank 1-bit page beyond that).
uint64_t maxExpansion(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return 1 << 15;
    default: return 1 << 12;
    }
}

// The strips or tiles of the image lie inside the data and can hold its pixels: checked before the
// image is allocated, so that a few bytes claiming a huge picture are refused at once.
bool stripsHoldImage(TIFF* t, qint64 fileSize, uint32_t h, const char*& why)
{
    const bool tiled = TIFFIsTiled(t);
    const uint32_t n = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    why = "no strips or tiles";
    if (n == 0) return false;
    uint64_t stored = 0;
    why = "strip or tile beyond the end of the data";
    for (uint32_t i = 0; i < n; ++i) {
        int err = 0;
        const uint64_t off = TIFFGetStrileOffsetWithErr(t, i, &err);
        const uint64_t count = err ? 0 : TIFFGetStrileByteCountWithErr(t, i, &err);
        if (err || count == 0 || off > uint64_t(fileSize) || count > uint64_t(fileSize) - off) return false;
        stored += count;
    }
    uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG, spp = 1;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    const uint64_t planes = planar == PLANARCONFIG_SEPARATE ? spp : 1;
    const uint64_t raw = tiled ? TIFFTileSize64(t) * n : TIFFVStripSize64(t, h) * planes;
    why = "too little data for the size it claims";
    return raw > 0 && raw / maxExpansion(compression) <= stored;
}

// The TIFF's palette as libtiff shows its colours: 16-bit entries, or 8-bit ones in old files.
QVector<QRgb> tiffPalette(TIFF* t, int bits)
{
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (bits < 1 || bits > 8 || !TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b)) return {};
    const int n = 1 << bits;
    bool sixteen = false;
    for (int i = 0; i < n; ++i) sixteen = sixteen || r[i] >= 256 || g[i] >= 256 || b[i] >= 256;
    QVector<QRgb> table(n);
    for (int i = 0; i < n; ++i)
        table[i] = sixteen ? qRgb(r[i] >> 8, g[i] >> 8, b[i] >> 8) : qRgb(r[i], g[i], b[i]);
    return table;
}

}  // namespace

QImage paletteImage(const QImage& rgba, const QVector<QRgb>& table)
{
    QHash<QRgb, int> index;
    for (int i = int(table.size()) - 1; i >= 0; --i) index.insert(table[i], i);
    QImage out(rgba.size(), QImage::Format_Indexed8);
    if (out.isNull() || table.isEmpty()) return {};
    out.setColorTable(table);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* s = rgba.constScanLine(y);   // R, G, B, A
        uchar* d = out.scanLine(y);
        for (int x = 0; x < rgba.width(); ++x, s += 4) {
            auto it = index.constFind(qRgb(s[0], s[1], s[2]));
            if (it == index.constEnd()) return {};
            d[x] = uchar(*it);
        }
    }
    return out;
}

// The first image of a TIFF: colour with the transparency it has (premultiplied, as libtiff
// delivers it), palette images as their indices; `src` says what the samples were. The size is
// checked against the limits and the strips before anything is allocated.
bool decodeTiff(QByteArray& data, QImage& out, ImageSource& src, const ImageLimits& limits)
{
    MemFile m{&data};
    TIFF* t = openTiff(m, "rm");
    if (!t) {
        qCInfo(lcPlatform) << "TIFF refused: no readable directory";
        return false;
    }
    uint32_t w = 0, h = 0;
    uint16_t bps = 1, spp = 1, photometric = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    bool ok = false;
    const char* why = "no pixels or more than allowed";
    char message[1024] = "";
    if (!limits.pixelsAllowed(w, h) || w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
        // refused as it stands
    } else if (!TIFFRGBAImageOK(t, message)) {
        why = message;
    } else if (stripsHoldImage(t, data.size(), h, why)) {
        why = "out of memory or damaged data";
        QImage img(int(w), int(h), QImage::Format_RGBA8888_Premultiplied);   // libtiff's byte order R, G, B, A
        if (!img.isNull() && img.bytesPerLine() == qsizetype(w) * 4) {
            ok = TIFFReadRGBAImageOriented(t, w, h, reinterpret_cast<uint32_t*>(img.bits()), ORIENTATION_TOPLEFT, 1) == 1;
            if (ok) {
                out = img;
                const bool greySamples = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
                if (spp == 1 && greySamples) {
                    src.blackAndWhite = bps == 1;
                    src.indexBits = bps;
                    if (bps > 1) out = img.convertToFormat(QImage::Format_Grayscale8);
                } else if (spp == 1 && photometric == PHOTOMETRIC_PALETTE) {
                    QImage indexed = paletteImage(img, tiffPalette(t, bps));
                    if (!indexed.isNull()) {
                        out = indexed;
                        src.indexBits = bps;
                    }
                }
            }
        }
    }
    TIFFClose(t);
    if (!ok) qCInfo(lcPlatform) << "TIFF refused:" << why;
    return ok;
}

bool encodeTiff(const QImage& bm, QByteArray& out)
{
    out.clear();
    MemFile m{&out};
    TIFF* t = openTiff(m, "wl");
    if (!t) return false;
    const bool mono = bm.format() == QImage::Format_Mono;
    const bool alpha = !mono && bm.hasAlphaChannel();
    QImage src = mono ? bm : bm.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int spp = mono ? 1 : alpha ? 4 : 3;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(src.width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(src.height()));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(mono ? 1 : 8));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, mono ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);   // mask bit 1 = white
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    if (alpha) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    bool ok = true;
    QByteArray row(src.bytesPerLine(), 0);
    for (int y = 0; ok && y < src.height(); ++y) {
        memcpy(row.data(), src.constScanLine(y), size_t(row.size()));
        ok = TIFFWriteScanline(t, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(t);
    return ok && !out.isEmpty();
}

// ---- GIF ----

namespace {

class GifBits {
public:
    explicit GifBits(QByteArray& out) : fout(out) {}
    void put(int code, int size)
    {
        facc |= quint32(code) << fcount;
        fcount += size;
        while (fcount >= 8) {
            byte(uchar(facc & 0xFF));
            facc >>= 8;
            fcount -= 8;
        }
    }
    void finish()
    {
        if (fcount > 0) byte(uchar(facc & 0xFF));
        flushBlock();
        fout += char(0);
    }

private:
    void byte(uchar b)
    {
        fblock += char(b);
        if (fblock.size() == 255) flushBlock();
    }
    void flushBlock()
    {
        if (fblock.isEmpty()) return;
        fout += char(fblock.size());
        fout += fblock;
        fblock.clear();
    }
    QByteArray& fout;
    QByteArray fblock;
    quint32 facc = 0;
    int fcount = 0;
};

}  // namespace

// GIF89a of one frame: the image's own colours when it has at most 256, else a 6 x 7 x 6 colour
// cube; transparency is laid onto white.
QByteArray encodeGif(const QImage& bm)
{
    if (bm.isNull() || bm.width() > 0xFFFF || bm.height() > 0xFFFF) return {};
    const int w = bm.width(), h = bm.height();
    std::vector<uchar> index(size_t(w) * size_t(h));
    QVector<QRgb> palette;
    if (bm.format() == QImage::Format_Mono) {
        palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        for (int y = 0; y < h; ++y) {
            const uchar* s = bm.constScanLine(y);
            for (int x = 0; x < w; ++x) index[size_t(y) * w + x] = monoBit(s, x) ? 1 : 0;
        }
    } else {
        QImage rgb = bm.hasAlphaChannel() ? QImage(bm.size(), QImage::Format_RGB32) : bm.convertToFormat(QImage::Format_RGB32);
        if (bm.hasAlphaChannel()) {
            QImage pm = bm.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < h; ++y) {
                const QRgb* s = reinterpret_cast<const QRgb*>(pm.constScanLine(y));
                QRgb* d = reinterpret_cast<QRgb*>(rgb.scanLine(y));
                for (int x = 0; x < w; ++x) {
                    int inv = 255 - qAlpha(s[x]);
                    d[x] = qRgb(qRed(s[x]) + inv, qGreen(s[x]) + inv, qBlue(s[x]) + inv);
                }
            }
        }
        QHash<QRgb, int> seen;
        bool exact = true;
        for (int y = 0; exact && y < h; ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                QRgb c = s[x] | 0xFF000000u;
                auto it = seen.constFind(c);
                if (it == seen.constEnd()) {
                    if (seen.size() == 256) {
                        exact = false;
                        break;
                    }
                    it = seen.insert(c, int(palette.size()));
                    palette.append(c);
                }
                index[size_t(y) * w + x] = uchar(*it);
            }
        }
        if (!exact) {
            palette.clear();
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 7; ++g)
                    for (int b = 0; b < 6; ++b) palette.append(qRgb(r * 51, (g * 255 + 3) / 6, b * 51));
            for (int y = 0; y < h; ++y) {
                const QRgb* s = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
                for (int x = 0; x < w; ++x) {
                    int r = (qRed(s[x]) * 5 + 127) / 255, g = (qGreen(s[x]) * 6 + 127) / 255, b = (qBlue(s[x]) * 5 + 127) / 255;
                    index[size_t(y) * w + x] = uchar(r * 42 + g * 6 + b);
                }
            }
        }
    }
    int bits = 1;
    while ((1 << bits) < palette.size()) ++bits;
    const int minCode = qMax(2, bits);

    QByteArray out("GIF89a");
    auto put16 = [&](int v) {
        out += char(v & 0xFF);
        out += char((v >> 8) & 0xFF);
    };
    put16(w);
    put16(h);
    out += char(0x80 | ((bits - 1) << 4) | (bits - 1));
    out += char(0);
    out += char(0);
    for (int i = 0; i < (1 << bits); ++i) {
        QRgb c = i < palette.size() ? palette[i] : 0;
        out += char(qRed(c));
        out += char(qGreen(c));
        out += char(qBlue(c));
    }
    out += char(0x2C);
    put16(0);
    put16(0);
    put16(w);
    put16(h);
    out += char(0);
    out += char(minCode);

    // LZW with a 4096-entry table, started again when it is full.
    const int clear = 1 << minCode, eoi = clear + 1;
    GifBits bitsOut(out);
    QHash<quint32, int> dict;
    int codeSize = minCode + 1;
    int maxCode = eoi;
    bitsOut.put(clear, codeSize);
    int prefix = -1;
    for (uchar k : index) {
        if (prefix < 0) {
            prefix = k;
            continue;
        }
        quint32 key = (quint32(prefix) << 8) | k;
        auto it = dict.constFind(key);
        if (it != dict.constEnd()) {
            prefix = *it;
            continue;
        }
        bitsOut.put(prefix, codeSize);
        dict.insert(key, ++maxCode);
        if (maxCode >= (1 << codeSize)) ++codeSize;
        if (maxCode == 4095) {
            bitsOut.put(clear, codeSize);
            dict.clear();
            codeSize = minCode + 1;
            maxCode = eoi;
        }
        prefix = k;
    }
    if (prefix >= 0) bitsOut.put(prefix, codeSize);
    bitsOut.put(eoi, codeSize);
    bitsOut.finish();
    out += char(0x3B);
    return out;
}

bool encodeImageAs(const QImage& bm, int format, QByteArray& mem)
{
    mem.clear();
    if (bm.isNull()) return false;
    switch (format) {
    case 4: return encodeTiff(bm, mem);
    case 5: mem = encodeJpeg(bm, 90); break;
    case 140: mem = encodePng(bm); break;
    case 161: mem = encodeGif(bm); break;
    default: mem = writeBmp(bm); break;     // bitmaps, and every other code
    }
    return !mem.isEmpty();
}

// Copies width bits starting at bit x of src to the start of dst.
void copyBits(const uchar* src, int x, uchar* dst, int width)
{
    if ((x & 7) == 0) {
        memcpy(dst, src + (x >> 3), size_t((width + 7) / 8));
        return;
    }
    memset(dst, 0, size_t((width + 7) / 8));
    for (int i = 0; i < width; ++i)
        if (monoBit(src, x + i)) dst[i >> 3] |= uchar(0x80 >> (i & 7));
}

// Packs width 8-bit indices (each below 16) into 4-bit pairs, the first in the high half.
void packNibbles(const uchar* src, uchar* dst, int width)
{
    for (int i = 0; i < width; i += 2) dst[i >> 1] = uchar((src[i] << 4) | (i + 1 < width ? src[i + 1] & 0x0F : 0));
}

void unpackNibbles(const uchar* src, uchar* dst, int width)
{
    for (int i = 0; i < width; ++i) dst[i] = (i & 1) ? (src[i >> 1] & 0x0F) : (src[i >> 1] >> 4);
}
