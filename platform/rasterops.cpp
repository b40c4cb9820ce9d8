/*
 * Carries out raster operations on QImage targets: three-operand ROP blits with an optional mask
 * or stretching, parallelogram copies, constant and per-pixel alpha blends, colour and masked
 * blends, and polygon fills. Each function that draws on a QImage does its pixel work inside
 * onTarget, which hands over the image itself in a layout the loops know, or a 32-bit working copy
 * that is converted back afterwards. SourceRef makes a source readable by the same loops and keeps
 * it apart from the target's pixels. The blits describe a clipped rectangle in a Blit, and runBlit
 * combines target, converted source and a one-colour pattern row by row through ropRow, split into
 * runs where a mask is given.
 */
#include "rasterops.h"
#include "bitmap.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace raster {
namespace {

using u8 = std::uint8_t;

// Bytes per pixel of the working layout of a target: 1 for mono (one byte 0x00 / 0xFF per pixel
// while an operation runs), 3 for 24 bit, 4 for 32 bit; 0 for formats the loops do not know.
int layoutOf(const QImage& img)
{
    // Any other depth gives 0, and onTarget then runs the loops on an RGB32 or ARGB32 working copy
    // instead of the image.
    switch (bitmapBits(img)) {
    case 1: return 1;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

// Only the low 24 bits count, so a value in the top byte does not stop a colour from being white;
// keyOf gives the same 0xRRGGBB form that loadColour builds from bytes 2, 1 and 0 of a pixel.
bool isWhite(TColor c) { return (c & 0xFFFFFF) == 0xFFFFFF; }
quint32 keyOf(TColor c) { return toQRgb(c) & 0xFFFFFFu; }

// Bit k of a ROP index is the result for pattern bit (k & 4), source bit (k & 2) and destination
// bit (k & 1). Comparing the entries with the source bit set against those without it tells
// whether the source matters. For 0xAA both sides are 0x22, so no source is read; for 0xCC they
// are 0x33 and 0x00, so it is. usesPattern compares the high nibble with the low nibble the same
// way: 0xF0 uses the pattern, 0xCC does not.
bool usesSource(u8 idx) { return ((idx >> 2) & 0x33) != (idx & 0x33); }
bool usesPattern(u8 idx) { return ((idx >> 4) & 0x0F) != (idx & 0x0F); }

// The pattern is one colour: a mono target gets 0xFF only for a white brush, and colour layouts
// get the bytes blue, green, red and an opaque fourth byte, of which layout 3 uses the first
// three.
void patternPixel(TColor brush, int layout, u8 out[4])
{
    if (layout == 1) {
        out[0] = isWhite(brush) ? 0xFF : 0x00;
        return;
    }
    out[0] = u8(GetBValue(brush));
    out[1] = u8(GetGValue(brush));
    out[2] = u8(GetRValue(brush));
    out[3] = 0xFF;
}

// Evaluates the index as a truth table on all eight bits at once: for each set bit k it ORs in the
// product of p, s and d, each taken straight or inverted by bits 2, 1 and 0 of k. For 0xCC the set
// bits are k = 2, 3, 6 and 7, all with the source bit set, so the products add up to s.
u8 ropByte(u8 idx, u8 p, u8 s, u8 d)
{
    u8 r = 0;
    for (int k = 0; k < 8; ++k)
        if ((idx >> k) & 1) r |= u8(((k & 4) ? p : u8(~p)) & ((k & 2) ? s : u8(~s)) & ((k & 1) ? d : u8(~d)));
    return r;
}

// out[i] := op(p[i], s[i], d[i]) for n bytes; out may be d.
void ropRow(u8 idx, u8* out, const u8* d, const u8* s, const u8* p, int n)
{
    // Frequent codes take direct loops; memmove and the out != d test allow out to be the same
    // buffer as d, as runBlit always passes. Any other code goes through ropByte, with an absent
    // pattern or source read as 0.
    switch (idx) {
    case 0xCC: std::memmove(out, s, size_t(n)); break;
    case 0xEE: for (int i = 0; i < n; ++i) out[i] = u8(s[i] | d[i]); break;
    case 0x88: for (int i = 0; i < n; ++i) out[i] = u8(s[i] & d[i]); break;
    case 0x66: for (int i = 0; i < n; ++i) out[i] = u8(s[i] ^ d[i]); break;
    case 0x44: for (int i = 0; i < n; ++i) out[i] = u8(s[i] & ~d[i]); break;
    case 0x33: for (int i = 0; i < n; ++i) out[i] = u8(~s[i]); break;
    case 0x11: for (int i = 0; i < n; ++i) out[i] = u8(~(s[i] | d[i])); break;
    case 0xBB: for (int i = 0; i < n; ++i) out[i] = u8(~s[i] | d[i]); break;
    case 0x55: for (int i = 0; i < n; ++i) out[i] = u8(~d[i]); break;
    case 0xAA: if (out != d) std::memmove(out, d, size_t(n)); break;
    case 0x22: for (int i = 0; i < n; ++i) out[i] = u8(d[i] & ~s[i]); break;
    case 0xF0: std::memmove(out, p, size_t(n)); break;
    case 0x5A: for (int i = 0; i < n; ++i) out[i] = u8(p[i] ^ d[i]); break;
    case 0xC0: for (int i = 0; i < n; ++i) out[i] = u8(p[i] & s[i]); break;
    case 0x00: std::memset(out, 0x00, size_t(n)); break;
    case 0xFF: std::memset(out, 0xFF, size_t(n)); break;
    default:
        for (int i = 0; i < n; ++i) out[i] = ropByte(idx, p ? p[i] : 0, s ? s[i] : 0, d[i]);
    }
}

// Converts n pixels of a 24 or 32 bit row (columns cols[i], or x0 + i) to a target layout.
template <int Bytes>
void loadColour(const u8* row, const int* cols, int x0, int n, int layout, quint32 bkKey, u8* out)
{
    // Same layout and consecutive columns need no conversion, so the whole run is one copy.
    if (layout == Bytes && !cols) {
        std::memcpy(out, row + Bytes * x0, size_t(n) * Bytes);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const u8* s = row + Bytes * (cols ? cols[i] : x0 + i);
        u8* o = out + i * layout;
        // A mono target gets white only for a pixel whose colour equals bkKey exactly, black for
        // any other: bytes {0xFF, 0xFF, 0xFF} with the default key 0xFFFFFF give 0xFF.
        if (layout == 1) {
            quint32 rgb = (quint32(s[2]) << 16) | (quint32(s[1]) << 8) | s[0];
            o[0] = rgb == bkKey ? 0xFF : 0x00;
        } else if constexpr (Bytes == 4) {
            // A 32-bit source keeps its fourth byte when the target is 32 bit and loses it for a
            // 24-bit target.
            std::memcpy(o, s, size_t(layout));
        } else {
            o[0] = s[0];
            o[1] = s[1];
            o[2] = s[2];
            // A 24-bit source has no fourth byte, so a 32-bit target gets it opaque.
            if (layout == 4) o[3] = 0xFF;
        }
    }
}

// Reads n source pixels of row y (columns cols[i], or x0 + i) converted to a target layout.
void loadSource(const QImage& img, int bits, int y, const int* cols, int x0, int n, int layout, quint32 bkKey, u8* out)
{
    const u8* row = img.constScanLine(y);
    // Only 1, 24 and 32 are handled, which is all SourceRef ever passes; any other depth would
    // leave out unwritten.
    switch (bits) {
    case 1:
        for (int i = 0; i < n; ++i) {
            const u8 v = monoBit(row, cols ? cols[i] : x0 + i) ? 0xFF : 0x00;
            u8* o = out + i * layout;
            o[0] = v;
            // One mono bit becomes the same 0x00 or 0xFF in every colour byte, so black and white
            // stay black and white.
            if (layout >= 3) o[1] = o[2] = v;
            if (layout == 4) o[3] = 0xFF;
        }
        break;
    case 24: loadColour<3>(row, cols, x0, n, layout, bkKey, out); break;
    case 32: loadColour<4>(row, cols, x0, n, layout, bkKey, out); break;
    }
}

// A source the loops can read (1, 24 or 32 bits), copied when it shares its pixels with the target.
struct SourceRef {
    const QImage* img = nullptr;
    int bits = 0;
    QImage copy;
    // A null or empty source leaves img null and bits 0. A depth the loops cannot read is
    // converted to 32 bit, and a source whose pixels are the target's is deep-copied so rows
    // written to the target are not read back as source. Because img may point at this object's
    // own copy, a SourceRef is built where it is used and passed by pointer.
    SourceRef(const QImage* src, const QImage& dst)
    {
        if (!src || src->isNull()) return;
        img = src;
        bits = bitmapBits(*src);
        if (bits == 0) {
            copy = src->convertToFormat(src->hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            img = &copy;
            bits = 32;
        } else if (src->constBits() == dst.constBits()) {
            copy = src->copy();
            img = &copy;
        }
        if (bits == 1 && img->colorTable() != monoColourTable()) {
            // The caller's image is copied first so that normalising never changes it; a copy
            // already made is normalised in place.
            if (img != &copy) copy = *img;
            normaliseMono(copy);
            img = &copy;
        }
    }
};

// Runs f on a target the loops can write: the image itself, or an RGB32 working copy written back.
template <class F> void onTarget(QImage& dst, F f)
{
    if (dst.isNull()) return;
    dst.bits();   // detach before any source is compared with it
    int layout = layoutOf(dst);
    // A mono target is brought to monoColourTable so bit values mean what monoBit and setMonoBit
    // expect.
    if (layout == 1) normaliseMono(dst);
    if (layout) {
        f(dst, layout);
        return;
    }
    const QImage::Format orig = dst.format();
    QImage work = dst.convertToFormat(dst.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    f(work, 4);
    dst = work.convertToFormat(orig);
}

// One clipped rectangle for runBlit. fore applies where the mask bit is white, or everywhere when
// there is no mask; back applies where it is black, and 0xAA there leaves the target as it is.
// bkKey is the colour that becomes white when a colour source is read into a mono target.
struct Blit {
    int x0 = 0, y0 = 0, n = 0, rows = 0;            // target pixels (clipped)
    const SourceRef* src = nullptr;
    const int* cols = nullptr;                       // source column per target column, or
    int sx0 = 0;                                     // the first source column
    const int* srcRows = nullptr;                    // source row per target row, or
    int sy0 = 0;                                     // the first source row
    const QImage* mask = nullptr;
    int mx0 = 0, my0 = 0;                            // mask position of the first target pixel
    u8 fore = 0xCC, back = 0xAA;
    TColor brush = clWhite;
    quint32 bkKey = 0xFFFFFF;
};

// The fourth byte of n 32-bit pixels set to 0xFF (a word at a time, as Format_RGB32 keeps it).
inline void opaque(u8* d, int n)
{
    // Format_RGB32 requires an opaque top byte, which codes such as 0x00, XOR or inversion would
    // otherwise change.
    quint32* p = reinterpret_cast<quint32*>(d);
    for (int i = 0; i < n; ++i) p[i] |= 0xFF000000u;
}

// Calls run(start, length, white) for the runs of equal mask bits over target pixels 0 .. n - 1,
// the mask read from column mx0 of row mrow (null: no mask row); outside the mask counts as black.
template <class F> void maskRuns(const u8* mrow, int maskW, int mx0, int n, F run)
{
    // Example: mx0 = -3, maskW = 5, n = 10 gives lo = 3 and hi = 8, so pixels 0 to 2 form a black
    // run, 3 to 7 read mask columns 0 to 4, and 8 and 9 form another black run. A null row gives
    // lo = hi = n, which makes one black run of all n pixels and none when n is 0.
    int lo = mrow ? std::clamp(-mx0, 0, n) : n;               // first pixel inside the mask
    int hi = mrow ? std::clamp(maskW - mx0, lo, n) : n;       // end of the pixels inside
    if (lo > 0) run(0, lo, false);
    int i = lo;
    while (i < hi) {
        const bool white = monoBit(mrow, mx0 + i);
        int k = i + 1;
        const u8 full = white ? 0xFF : 0x00;
        // whole bytes of equal bits at a time where the mask column is byte aligned
        while (k < hi) {
            const int mc = mx0 + k;
            // A mask byte equal to 0x00 or 0xFF has all eight bits alike whatever the bit order,
            // so the run can grow by eight without reading each bit.
            if ((mc & 7) == 0 && k + 8 <= hi && mrow[mc >> 3] == full) {
                k += 8;
                continue;
            }
            if (monoBit(mrow, mc) != white) break;
            ++k;
        }
        run(i, k - i, white);
        i = k;
    }
    if (hi < n) run(hi, n - hi, false);
}

void runBlit(QImage& dst, int layout, const Blit& b)
{
    // Empty or fully clipped rectangles, where clipping made n or rows zero or negative, do
    // nothing.
    if (b.n <= 0 || b.rows <= 0) return;
    const int bpp = layout;
    const int nb = b.n * bpp;
    // back is counted only with a mask, since without one it never runs; the source is read only
    // when some operation in use depends on it.
    const bool needS = b.src && b.src->img && (usesSource(b.fore) || (b.mask && usesSource(b.back)));
    const bool needP = usesPattern(b.fore) || (b.mask && usesPattern(b.back));
    const bool forceAlpha = dst.format() == QImage::Format_RGB32;
    // the source rows are read in place when they need no conversion
    const bool directS = needS && !b.cols && layout > 1 && b.src->bits / 8 == layout;
    // The pattern is one colour, so pbuf is filled once and serves every row; dbuf holds a mono
    // target row expanded to a byte per pixel.
    std::vector<u8> sbuf(needS && !directS ? size_t(nb) : 0), pbuf(needP ? size_t(nb) : 0), dbuf(layout == 1 ? size_t(b.n) : 0);
    if (needP) {
        u8 px[4];
        patternPixel(b.brush, layout, px);
        for (int i = 0; i < nb; ++i) pbuf[size_t(i)] = px[i % bpp];
    }
    const int maskW = b.mask ? b.mask->width() : 0, maskH = b.mask ? b.mask->height() : 0;

    for (int j = 0; j < b.rows; ++j) {
        const int y = b.y0 + j;
        u8* row = dst.scanLine(y);
        // A mono row is unpacked into bytes of 0x00 or 0xFF, so the same byte operations work on
        // it. Bitwise operations on such bytes give 0x00 or 0xFF again, which is why testing the
        // low bit is enough when the row is packed back.
        u8* d = layout == 1 ? dbuf.data() : row + size_t(b.x0) * bpp;
        if (layout == 1)
            for (int i = 0; i < b.n; ++i) d[i] = monoBit(row, b.x0 + i) ? 0xFF : 0x00;
        const u8* s = nullptr;
        if (needS) {
            const int sy = b.srcRows ? b.srcRows[j] : b.sy0 + j;
            if (directS) {
                s = b.src->img->constScanLine(sy) + size_t(b.sx0) * bpp;
            } else {
                loadSource(*b.src->img, b.src->bits, sy, b.cols, b.sx0, b.n, layout, b.bkKey, sbuf.data());
                s = sbuf.data();
            }
        }
        const u8* p = needP ? pbuf.data() : nullptr;
        if (!b.mask) {
            ropRow(b.fore, d, d, s, p, nb);
        } else {
            const int my = b.my0 + j;
            const u8* mrow = my >= 0 && my < maskH ? b.mask->constScanLine(my) : nullptr;
            // Each run of equal mask bits gets its own operation; 0xAA runs are skipped because
            // they would leave the target unchanged.
            maskRuns(mrow, maskW, b.mx0, b.n, [&](int from, int count, bool white) {
                const u8 op = white ? b.fore : b.back;
                if (op == 0xAA) return;
                const size_t at = size_t(from) * bpp;
                ropRow(op, d + at, d + at, s ? s + at : nullptr, p ? p + at : nullptr, count * bpp);
            });
        }
        if (layout == 1)
            for (int i = 0; i < b.n; ++i) setMonoBit(row, b.x0 + i, d[i] & 1);
        else if (forceAlpha)
            opaque(d, b.n);
    }
}

// Index range [lo, hi) of i in [0, w) for which both base + i lies in [0, limit).
void clipRange(int& lo, int& hi, int base, int limit)
{
    // Narrows [lo, hi) so that base + i stays in [0, limit): lo = 0, hi = 10, base = -3 and limit
    // = 5 give lo = 3 and hi = 8. The result may be empty, with hi <= lo.
    lo = std::max(lo, -base);
    hi = std::min(hi, limit - base);
}

void blitWithMask(QImage& dst, int x, int y, int w, int h, const QImage* src, int sx, int sy, const QImage* mask, int mx,
                  int my, Rop3 fore, Rop3 back, TColor brush, TColor srcBackground)
{
    // An operation that reads the source draws nothing when no source is given. The rectangle is
    // clipped to the target and, only when the source is read, to the source; the mask is not
    // clipped, because maskRuns treats pixels outside it as black.
    if (w <= 0 || h <= 0) return;
    const u8 fi = ropIndex(fore), bi = ropIndex(back);
    const bool readsS = usesSource(fi) || (mask && usesSource(bi));
    if (readsS && (!src || src->isNull())) return;
    onTarget(dst, [&](QImage& t, int layout) {
        SourceRef sref(readsS ? src : nullptr, t);
        int i0 = 0, i1 = w, j0 = 0, j1 = h;
        clipRange(i0, i1, x, t.width());
        clipRange(j0, j1, y, t.height());
        if (readsS) {
            clipRange(i0, i1, sx, sref.img->width());
            clipRange(j0, j1, sy, sref.img->height());
        }
        Blit b;
        b.x0 = x + i0;
        b.y0 = y + j0;
        b.n = i1 - i0;
        b.rows = j1 - j0;
        b.src = &sref;
        b.sx0 = sx + i0;
        b.sy0 = sy + j0;
        b.mask = mask;
        b.mx0 = mx + i0;
        b.my0 = my + j0;
        b.fore = fi;
        // Without a mask, back is set to leave the target, so only fore matters.
        b.back = mask ? bi : u8(0xAA);
        b.brush = brush;
        b.bkKey = keyOf(srcBackground);
        // A mask in any format but Format_Mono draws nothing.
        if (mask && mask->format() != QImage::Format_Mono) return;
        if (mask && mask->colorTable() != monoColourTable()) {
            // The normalised copy lives in this scope, so runBlit runs here, while b.mask still
            // points at it.
            QImage m = *mask;
            normaliseMono(m);
            b.mask = &m;
            runBlit(t, layout, b);
            return;
        }
        runBlit(t, layout, b);
    });
}

// Nearest source index of target index i of n over a source extent of m (pixel centres).
inline int nearestIndex(qint64 i, qint64 n, qint64 m) { return int(((2 * i + 1) * m) / (2 * n)); }

// 16 bytes at a time in 16-bit lanes (generic vectors: SIMD on any target); t < 65536 throughout.
typedef u8 v16u8 __attribute__((vector_size(16)));
typedef std::uint16_t v16u16 __attribute__((vector_size(32)));

// The three colour bytes take the value greyOf gives for bytes 2, 1 and 0, in that order; a fourth
// byte is left as it was.
inline void greyPixels(u8* d, int count, int bpp)
{
    for (int i = 0; i < count; ++i, d += bpp) {
        const u8 g = u8(greyOf(d[2], d[1], d[0]));
        d[0] = d[1] = d[2] = g;
    }
}

struct BlendSource {
    QImage img;
    int bits = 0;
};

bool validSourceRect(const QImage& src, int sx, int sy, int sw, int sh)
{
    // The sum is taken in 64 bits so that a large sx + sw cannot overflow; any rectangle reaching
    // outside the source is refused, as is a zero or negative size.
    return !src.isNull() && sw > 0 && sh > 0 && sx >= 0 && sy >= 0 && qint64(sx) + sw <= src.width() && qint64(sy) + sh <= src.height();
}

// The w x h image of 2 x 2 blocks of an RGB32 source from (sx, sy): each channel the mean of the
// block's four, rounded down, opaque. That is what the smooth scale gives at exactly half size.
QImage halveRgb32(const QImage& src, int sx, int sy, int w, int h)
{
    QImage out(w, h, QImage::Format_RGB32);
    // An image that could not be allocated comes back null, and bitBlt then draws nothing, since
    // its operation reads a missing source.
    if (out.isNull()) return out;
    for (int j = 0; j < h; ++j) {
        const quint32* a = reinterpret_cast<const quint32*>(src.constScanLine(sy + 2 * j)) + sx;
        const quint32* b = reinterpret_cast<const quint32*>(src.constScanLine(sy + 2 * j + 1)) + sx;
        quint32* o = reinterpret_cast<quint32*>(out.scanLine(j));
        for (int i = 0; i < w; ++i, a += 2, b += 2) {
            // red and blue, then green, two channels a word with room for a sum of four
            const quint32 rb = (a[0] & 0xFF00FFu) + (a[1] & 0xFF00FFu) + (b[0] & 0xFF00FFu) + (b[1] & 0xFF00FFu);
            const quint32 g = (a[0] & 0xFF00u) + (a[1] & 0xFF00u) + (b[0] & 0xFF00u) + (b[1] & 0xFF00u);
            // Blue sums fill bits 0 to 9 and red sums bits 16 to 25, at most 1020 each, so they
            // never meet. Shifting by two and masking keeps the floor of each mean: blue values 1,
            // 2, 3 and 4 sum to 10 and give 2. The source's alpha is not used.
            o[i] = 0xFF000000u | ((rb >> 2) & 0xFF00FFu) | ((g >> 2) & 0xFF00u);
        }
    }
    return out;
}

} // namespace

// The exported form of ropByte, for callers that combine single bytes.
std::uint8_t applyRop(std::uint8_t index, std::uint8_t p, std::uint8_t s, std::uint8_t d) { return ropByte(index, p, s, d); }

void blendBytes(std::uint8_t* d, const std::uint8_t* s, int n, int a)
{
    // Each byte becomes (s * a + d * (255 - a)) / 255, rounded. The +128 followed by (t + (t >>
    // 8)) >> 8 divides by 255 with rounding: a = 128, s = 255 and d = 0 give t = 32768 and a
    // result of 128. t is at most 65153 and t + (t >> 8) at most 65407, so the 16-bit lanes never
    // overflow.
    const int b = 255 - a;
    int k = 0;
    const v16u16 va = v16u16{} + std::uint16_t(a), vb = v16u16{} + std::uint16_t(b), half = v16u16{} + std::uint16_t(128);
    for (; k + 16 <= n; k += 16) {
        v16u8 s8, d8;
        std::memcpy(&s8, s + k, 16);
        std::memcpy(&d8, d + k, 16);
        const v16u16 t = __builtin_convertvector(s8, v16u16) * va + __builtin_convertvector(d8, v16u16) * vb + half;
        const v16u8 r = __builtin_convertvector((t + (t >> 8)) >> 8, v16u8);
        std::memcpy(d + k, &r, 16);
    }
    // The bytes left over after the last whole group of 16 take the same formula one at a time.
    for (; k < n; ++k) {
        const unsigned t = unsigned(s[k]) * unsigned(a) + unsigned(d[k]) * unsigned(b) + 128u;
        d[k] = u8((t + (t >> 8)) >> 8);
    }
}


void bitBlt(QImage& dst, int x, int y, int w, int h, const QImage* src, int sx, int sy, Rop3 rop, TColor brush, TColor srcBackground)
{
    // Without a mask the back operation is replaced by 0xAA in blitWithMask, so the value given
    // here is not used.
    blitWithMask(dst, x, y, w, h, src, sx, sy, nullptr, 0, 0, rop, DSTCOPY, brush, srcBackground);
}

void maskBlt(QImage& dst, int x, int y, int w, int h, const QImage* src, int sx, int sy, const QImage& mask, int mx, int my,
             Rop3 fore, Rop3 back, TColor brush, TColor srcBackground)
{
    // Mask column mx and row my line up with target pixel (x, y), and the mask moves with the
    // target through the clipping.
    blitWithMask(dst, x, y, w, h, src, sx, sy, &mask, mx, my, fore, back, brush, srcBackground);
}

void stretchBlt(QImage& dst, int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh, Rop3 rop,
                StretchMode mode, TColor brush, TColor srcBackground)
{
    if (w == 0 || h == 0 || sw == 0 || sh == 0 || dst.isNull()) return;
    bool flipX = false, flipY = false;
    // A negative extent moves the origin to the other corner and mirrors that axis, and two
    // negatives on one axis cancel: x = 10 and w = -4 become x = 6 and w = 4, mirrored.
    if (w < 0) { x += w; w = -w; flipX = !flipX; }
    if (h < 0) { y += h; h = -h; flipY = !flipY; }
    if (sw < 0) { sx += sw; sw = -sw; flipX = !flipX; }
    if (sh < 0) { sy += sh; sh = -sh; flipY = !flipY; }
    const u8 idx = ropIndex(rop);
    // An operation that does not read the source is a fill of the target rectangle, so it needs no
    // scaling.
    if (!usesSource(idx)) {
        bitBlt(dst, x, y, w, h, nullptr, 0, 0, rop, brush, srcBackground);
        return;
    }
    if (src.isNull()) return;

    // Halftone smooth scaling is used for colour targets when the size changes; mono targets and
    // equal sizes take the nearest-pixel path below.
    if (mode == StretchMode::halftone && bitmapBits(dst) != 1 && (w != sw || h != sh)) {
        if (sw == 2 * w && sh == 2 * h && !flipX && !flipY && src.format() == QImage::Format_RGB32 &&
            validSourceRect(src, sx, sy, sw, sh)) {
            // halved: the smooth scale's own result, without its general set-up
            const QImage half = halveRgb32(src, sx, sy, w, h);
            bitBlt(dst, x, y, w, h, &half, 0, 0, rop, brush, srcBackground);
            return;
        }
        // The source part is scaled in premultiplied form, so that colour from transparent pixels
        // does not bleed into its neighbours, and is turned back into ARGB32 before the blit.
        QImage part = src.copy(QRect(sx, sy, sw, sh));
        if (part.format() == QImage::Format_Mono || part.format() == QImage::Format_MonoLSB) normaliseMono(part);
        const bool alpha = part.hasAlphaChannel();
        part = part.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        QImage scaled = part.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (flipX || flipY) scaled = scaled.mirrored(flipX, flipY);
        if (alpha) scaled = scaled.convertToFormat(QImage::Format_ARGB32);
        bitBlt(dst, x, y, w, h, &scaled, 0, 0, rop, brush, srcBackground);
        return;
    }

    onTarget(dst, [&](QImage& t, int layout) {
        SourceRef sref(&src, t);
        // Every target column and row gets its source index up front, mirrored when asked: w = 3,
        // sw = 5 and sx = 2 give columns 2, 4 and 6, or 6, 4 and 2 when mirrored.
        std::vector<int> cols(static_cast<size_t>(w)), rows(static_cast<size_t>(h));
        for (int i = 0; i < w; ++i) {
            int c = nearestIndex(i, w, sw);
            cols[size_t(i)] = flipX ? sx + sw - 1 - c : sx + c;
        }
        for (int j = 0; j < h; ++j) {
            int r = nearestIndex(j, h, sh);
            rows[size_t(j)] = flipY ? sy + sh - 1 - r : sy + r;
        }
        int i0 = 0, i1 = w, j0 = 0, j1 = h;
        clipRange(i0, i1, x, t.width());
        clipRange(j0, j1, y, t.height());
        // the mapping is monotonic, so the columns that read inside the source are one run
        auto inside = [](int v, int limit) { return v >= 0 && v < limit; };
        while (i0 < i1 && !inside(cols[size_t(i0)], sref.img->width())) ++i0;
        while (i1 > i0 && !inside(cols[size_t(i1 - 1)], sref.img->width())) --i1;
        while (j0 < j1 && !inside(rows[size_t(j0)], sref.img->height())) ++j0;
        while (j1 > j0 && !inside(rows[size_t(j1 - 1)], sref.img->height())) --j1;
        Blit b;
        b.x0 = x + i0;
        b.y0 = y + j0;
        b.n = i1 - i0;
        b.rows = j1 - j0;
        b.src = &sref;
        // With cols and srcRows set, runBlit reads the source through them, and sx0 and sy0 are
        // not used.
        b.cols = cols.data() + i0;
        b.srcRows = rows.data() + j0;
        b.fore = idx;
        b.brush = brush;
        b.bkKey = keyOf(srcBackground);
        runBlit(t, layout, b);
    });
}

bool plgBlt(QImage& dst, const QPoint pts[3], const QImage& src, int sx, int sy, int sw, int sh, const QImage* mask, int mx, int my)
{
    // pts[0] is where the source's top-left corner goes, pts[1] the end of its top edge and pts[2]
    // the end of its left edge, and the fourth corner is pts[1] + pts[2] - pts[0]. A zero
    // determinant means the points are in one line, and the call fails. A mask outside Format_Mono
    // also fails, and it is normalised before any drawing.
    if (!pts || sw == 0 || sh == 0 || src.isNull() || dst.isNull()) return false;
    const double ax = pts[1].x() - pts[0].x(), ay = pts[1].y() - pts[0].y();
    const double bx = pts[2].x() - pts[0].x(), by = pts[2].y() - pts[0].y();
    const double det = ax * by - ay * bx;
    if (det == 0) return false;
    QImage maskCopy;
    if (mask) {
        if (mask->format() != QImage::Format_Mono) return false;
        maskCopy = *mask;
        normaliseMono(maskCopy);
    }
    onTarget(dst, [&](QImage& t, int layout) {
        SourceRef sref(&src, t);
        const int cx[4] = {pts[0].x(), pts[1].x(), pts[2].x(), pts[1].x() + pts[2].x() - pts[0].x()};
        const int cy[4] = {pts[0].y(), pts[1].y(), pts[2].y(), pts[1].y() + pts[2].y() - pts[0].y()};
        // Only the corners' bounding box, grown by a pixel and clipped to the target, is scanned.
        const int left = std::max(0, *std::min_element(cx, cx + 4) - 1);
        const int right = std::min(t.width(), *std::max_element(cx, cx + 4) + 1);
        const int top = std::max(0, *std::min_element(cy, cy + 4) - 1);
        const int bottom = std::min(t.height(), *std::max_element(cy, cy + 4) + 1);
        const bool forceAlpha = t.format() == QImage::Format_RGB32;
        u8 px[4];
        for (int py = top; py < bottom; ++py) {
            u8* row = t.scanLine(py);
            for (int pxx = left; pxx < right; ++pxx) {
                const double cxr = pxx + 0.5 - pts[0].x(), cyr = py + 0.5 - pts[0].y();
                // Solves centre = pts[0] + u * a + v * b for u and v. With pts (0,0), (4,0) and
                // (0,2), sw = 8 and sh = 4, the determinant is 8, and the centre (1.5, 0.5) gives
                // u = 0.375 and v = 0.25, so the source pixel is (sx + 3, sy + 1).
                const double u = (cxr * by - cyr * bx) / det;
                const double v = (ax * cyr - ay * cxr) / det;
                if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
                const int srcX = int(std::floor(sx + u * sw)), srcY = int(std::floor(sy + v * sh));
                if (srcX < 0 || srcY < 0 || srcX >= sref.img->width() || srcY >= sref.img->height()) continue;
                if (mask) {
                    // Mask coordinates count from the source rectangle's smaller corner, so a
                    // negative sw or sh still lines them up.
                    const int mxx = mx + srcX - std::min(sx, sx + sw), myy = my + srcY - std::min(sy, sy + sh);
                    if (mxx < 0 || myy < 0 || mxx >= maskCopy.width() || myy >= maskCopy.height()) continue;
                    if (!monoBit(maskCopy.constScanLine(myy), mxx)) continue;
                }
                // Pixels are copied without a ROP; a colour source drawn on a mono target turns
                // white only where it is exactly 0xFFFFFF.
                loadSource(*sref.img, sref.bits, srcY, &srcX, 0, 1, layout, 0xFFFFFF, px);
                if (layout == 1) {
                    setMonoBit(row, pxx, px[0] & 1);
                } else {
                    std::memcpy(row + size_t(pxx) * layout, px, size_t(layout));
                    if (forceAlpha) row[size_t(pxx) * 4 + 3] = 0xFF;
                }
            }
        }
    });
    return true;
}

bool alphaBlend(QImage& dst, int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh, int opacity)
{
    // A target or source rectangle that is refused makes the call fail, and so does a mono target,
    // while an empty target or zero opacity is a successful call that draws nothing.
    if (w < 0 || h < 0 || dst.isNull()) return false;
    if (!validSourceRect(src, sx, sy, sw, sh)) return false;
    if (bitmapBits(dst) == 1) return false;
    if (w == 0 || h == 0) return true;
    const int a = std::clamp(opacity, 0, 255);
    if (a == 0) return true;
    onTarget(dst, [&](QImage& t, int layout) {
        SourceRef sref(&src, t);
        const bool identityX = sw == w;
        std::vector<int> cols;
        // The column table is needed only when the width changes; rows are mapped on the fly with
        // nearestIndex.
        if (!identityX) {
            cols.resize(size_t(w));
            for (int i = 0; i < w; ++i) cols[size_t(i)] = sx + nearestIndex(i, w, sw);
        }
        int i0 = 0, i1 = w, j0 = 0, j1 = h;
        clipRange(i0, i1, x, t.width());
        clipRange(j0, j1, y, t.height());
        if (i0 >= i1 || j0 >= j1) return;
        const int n = i1 - i0, bpp = layout, nb = n * bpp;
        const bool direct = identityX && sref.bits / 8 == bpp;
        std::vector<u8> sbuf(direct ? 0 : size_t(nb));
        const bool forceAlpha = t.format() == QImage::Format_RGB32;
        for (int j = j0; j < j1; ++j) {
            const int srow = sh == h ? sy + j : sy + nearestIndex(j, h, sh);
            u8* d = t.scanLine(y + j) + size_t(x + i0) * bpp;
            const u8* s;
            if (direct) {
                s = sref.img->constScanLine(srow) + size_t(sx + i0) * bpp;
            } else {
                loadSource(*sref.img, sref.bits, srow, identityX ? nullptr : cols.data() + i0, sx + i0, n, layout, 0xFFFFFF, sbuf.data());
                s = sbuf.data();
            }
            // Full opacity copies instead of blending; bytes are otherwise mixed by blendBytes,
            // including a 32-bit target's fourth byte.
            if (a == 255)
                std::memcpy(d, s, size_t(nb));
            else
                blendBytes(d, s, nb, a);
            if (forceAlpha) opaque(d, n);
        }
    });
    return true;
}

bool alphaBlendPixels(QImage& dst, int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh)
{
    // The source must be 32 bit and fully cover its rectangle, and the target must not be mono.
    if (w < 0 || h < 0 || dst.isNull()) return false;
    if (bitmapBits(src) != 32 || !validSourceRect(src, sx, sy, sw, sh)) return false;
    if (bitmapBits(dst) == 1) return false;
    if (w == 0 || h == 0) return true;
    QImage pre;
    // An ARGB32 source is premultiplied in a copy of just its rectangle, so the offsets restart at
    // 0.
    if (src.format() == QImage::Format_ARGB32) {
        pre = src.copy(QRect(sx, sy, sw, sh)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        sx = sy = 0;
    }
    const QImage& source = pre.isNull() ? src : pre;
    onTarget(dst, [&](QImage& t, int layout) {
        SourceRef sref(&source, t);
        int i0 = 0, i1 = w, j0 = 0, j1 = h;
        clipRange(i0, i1, x, t.width());
        clipRange(j0, j1, y, t.height());
        if (i0 >= i1 || j0 >= j1) return;
        const int bpp = layout;
        const bool forceAlpha = t.format() == QImage::Format_RGB32;
        for (int j = j0; j < j1; ++j) {
            const int srow = sy + nearestIndex(j, h, sh);
            const quint32* s = reinterpret_cast<const quint32*>(sref.img->constScanLine(srow));
            u8* d = t.scanLine(y + j) + size_t(x + i0) * bpp;
            for (int i = i0; i < i1; ++i, d += bpp) {
                const quint32 px = s[sx + nearestIndex(i, w, sw)];
                // Premultiplied source over target: each byte becomes s + d * (255 - sa) / 255,
                // rounded and capped at 255. With sa = 128, s = 100 and d = 200, 200 * 127 + 128 =
                // 25528 gives 100, and the result is 200. A 32-bit target's fourth byte takes the
                // same formula with s = sa.
                const unsigned sa = px >> 24;
                const unsigned keep = 255 - sa;
                const unsigned sc[4] = {px & 0xFF, (px >> 8) & 0xFF, (px >> 16) & 0xFF, sa};
                for (int c = 0; c < bpp; ++c) {
                    const unsigned tt = unsigned(d[c]) * keep + 128u;
                    d[c] = u8(std::min(255u, sc[c] + ((tt + (tt >> 8)) >> 8)));
                }
                if (forceAlpha) d[3] = 0xFF;
            }
        }
    });
    return true;
}

void blendColour(QImage& dst, const QRect& rect, TColor colour, int opacity)
{
    const int a = std::clamp(opacity, 0, 255);
    // Mono targets and zero opacity are ignored.
    if (a == 0 || dst.isNull() || bitmapBits(dst) == 1) return;
    onTarget(dst, [&](QImage& t, int layout) {
        const QRect r = rect.intersected(t.rect());
        if (r.isEmpty()) return;
        u8 px[4];
        patternPixel(colour, layout, px);
        // The colour row is built once for the widest span and blended over each target row of the
        // clipped rectangle.
        const int n = r.width() * layout;
        std::vector<u8> pat(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) pat[size_t(k)] = px[k % layout];
        for (int y = r.top(); y <= r.bottom(); ++y) blendBytes(t.scanLine(y) + size_t(r.left()) * layout, pat.data(), n, a);
    });
}

void maskedBlend(QImage& dst, const QRect& box, const QImage& src, const QImage& mask, int opacity, bool invert, bool grey)
{
    // Target, source and mask share one set of coordinates, so the box is clipped to all three. A
    // mask outside Format_Mono or a mono target draws nothing.
    if (dst.isNull() || src.isNull() || mask.isNull() || mask.format() != QImage::Format_Mono || bitmapBits(dst) == 1) return;
    const int a = std::clamp(opacity, 0, 255);
    // With grey set, even zero opacity greys the chosen pixels.
    if (a == 0 && !grey) return;
    QImage maskCopy;
    const QImage* m = &mask;
    if (mask.colorTable() != monoColourTable()) {
        maskCopy = mask;
        normaliseMono(maskCopy);
        m = &maskCopy;
    }
    onTarget(dst, [&](QImage& t, int layout) {
        SourceRef sref(&src, t);
        const QRect r = box.intersected(t.rect()).intersected(sref.img->rect()).intersected(m->rect());
        if (r.isEmpty()) return;
        const int bpp = layout;
        const int x0 = r.left(), x1 = r.right() + 1;
        const bool direct = sref.bits / 8 == bpp;
        std::vector<u8> sbuf(direct ? 0 : size_t(r.width()) * bpp);
        const bool forceAlpha = t.format() == QImage::Format_RGB32;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            u8* drow = t.scanLine(y);
            const u8* mrow = m->constScanLine(y);
            const u8* s0;   // the source pixel at x0
            if (direct) {
                s0 = sref.img->constScanLine(y) + size_t(x0) * bpp;
            } else {
                loadSource(*sref.img, sref.bits, y, nullptr, x0, r.width(), layout, 0xFFFFFF, sbuf.data());
                s0 = sbuf.data();
            }
            auto run = [&](int from, int count) {
                u8* d = drow + size_t(from) * bpp;
                blendBytes(d, s0 + size_t(from - x0) * bpp, count * bpp, a);
                if (grey) greyPixels(d, count, bpp);
                if (forceAlpha) opaque(d, count);
            };
            // Pixels are chosen where the mask bit is white, or black when invert is set; maskRuns
            // counts from x0, so its offsets are shifted back to target columns.
            maskRuns(mrow, m->width(), x0, x1 - x0, [&](int from, int count, bool white) {
                if (white != invert) run(x0 + from, count);
            });
        }
    });
}

namespace {

// dir is +1 for an edge that goes down in y and -1 for one that goes up, so winding counts
// direction.
struct Edge {
    double x0, y0, x1, y1;
    int dir;
    // Row y is covered when its centre y + 0.5 lies in [top, bottom), hence ceil(top - 0.5): top =
    // 2 and bottom = 5 give rows 2 to 4.
    int rowStart, rowEnd;   // rows whose centre lies in [top, bottom)
};

void fillSpan(int layout, u8* row, int from, int to, const u8 px[4])
{
    if (layout == 1) {
        for (int x = from; x < to; ++x) setMonoBit(row, x, px[0] & 1);
    } else if (layout == 3) {
        u8* d = row + size_t(from) * 3;
        for (int x = from; x < to; ++x, d += 3) {
            d[0] = px[0];
            d[1] = px[1];
            d[2] = px[2];
        }
    } else {
        quint32 v;
        std::memcpy(&v, px, 4);
        // A 32-bit pixel is written as one word made of the four pattern bytes, its fourth byte
        // included.
        std::fill(reinterpret_cast<quint32*>(row) + from, reinterpret_cast<quint32*>(row) + to, v);
    }
}

void fillRings(QImage& dst, const std::vector<std::pair<const QPoint*, int>>& rings, TColor colour, bool winding)
{
    std::vector<Edge> edges;
    for (const auto& ring : rings) {
        const QPoint* p = ring.first;
        const int n = ring.second;
        // Each ring is closed from its last point back to its first. Rings of fewer than two
        // points are skipped, as are horizontal edges and edges that cover no row centre.
        if (n < 2) continue;
        for (int i = 0; i < n; ++i) {
            const QPoint a = p[i], b = p[(i + 1) % n];
            if (a.y() == b.y()) continue;
            Edge e;
            e.dir = b.y() > a.y() ? 1 : -1;
            e.x0 = a.x();
            e.y0 = a.y();
            e.x1 = b.x();
            e.y1 = b.y();
            const double top = std::min(e.y0, e.y1), bottom = std::max(e.y0, e.y1);
            e.rowStart = int(std::ceil(top - 0.5));
            e.rowEnd = int(std::ceil(bottom - 0.5));
            if (e.rowEnd > e.rowStart) edges.push_back(e);
        }
    }
    if (edges.empty()) return;
    onTarget(dst, [&](QImage& t, int layout) {
        u8 px[4];
        patternPixel(colour, layout, px);
        std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.rowStart < b.rowStart; });
        int lastRow = INT_MIN;
        for (const Edge& e : edges) lastRow = std::max(lastRow, e.rowEnd);
        // Rows are limited to the target, and edges that start above row 0 are made active before
        // the scan.
        const int firstRow = std::max(0, edges.front().rowStart);
        lastRow = std::min(lastRow, t.height());
        std::vector<const Edge*> active;
        std::vector<std::pair<double, int>> xs;
        size_t next = 0;
        while (next < edges.size() && edges[next].rowStart < firstRow) active.push_back(&edges[next++]);
        for (int y = firstRow; y < lastRow; ++y) {
            while (next < edges.size() && edges[next].rowStart <= y) active.push_back(&edges[next++]);
            // An edge stops counting on the row its rowEnd names.
            active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->rowEnd <= y; }), active.end());
            if (active.empty()) continue;
            const double yc = y + 0.5;
            xs.clear();
            for (const Edge* e : active) {
                // Each crossing is the edge's x at the row's centre, sorted left to right with its
                // direction.
                xs.emplace_back(e->x0 + (yc - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir);
            }
            std::sort(xs.begin(), xs.end());
            u8* row = t.scanLine(y);
            auto span = [&](double xa, double xb) {
                // The pixels whose centres lie in [xa, xb) are filled: xa = 1.2 and xb = 4.5 give
                // pixels 1 to 3.
                const int from = std::max(0, int(std::ceil(xa - 0.5)));
                const int to = std::min(t.width(), int(std::ceil(xb - 0.5)));
                if (to > from) fillSpan(layout, row, from, to, px);
            };
            if (!winding) {
                // Even-odd: pairs of crossings bound the inside.
                for (size_t k = 0; k + 1 < xs.size(); k += 2) span(xs[k].first, xs[k + 1].first);
            } else {
                // Nonzero winding: the gap after each crossing is filled while the running sum of
                // directions is not zero.
                int wind = 0;
                for (size_t k = 0; k + 1 < xs.size(); ++k) {
                    wind += xs[k].second;
                    if (wind != 0) span(xs[k].first, xs[k + 1].first);
                }
            }
        }
    });
}

} // namespace

void fillPolygon(QImage& dst, const Tpoints& pts, const TiList& counts, TColor colour, bool winding)
{
    std::vector<std::pair<const QPoint*, int>> rings;
    // With fewer than two counts, every point forms one ring and a single count is ignored.
    // Otherwise each positive count takes the next points, cut short by what is left, and zero or
    // negative counts take none: 7 points with counts {3, 0, 5} give rings of 3 and 4 points.
    if (counts.size() < 2) {
        rings.emplace_back(pts.data(), int(pts.size()));
    } else {
        size_t at = 0;
        for (int c : counts) {
            if (c <= 0) continue;
            const size_t take = std::min(size_t(c), pts.size() - at);
            if (take == 0) break;
            rings.emplace_back(pts.data() + at, int(take));
            at += take;
        }
    }
    fillRings(dst, rings, colour, winding);
}

void fillPolygons(QImage& dst, const TpolyPoints& polys, TColor colour, bool winding)
{
    std::vector<std::pair<const QPoint*, int>> rings;
    // All rings are filled in one scan, so their overlaps follow the fill rule; with even-odd, the
    // overlap of two rings stays unfilled.
    for (const Tpoints& r : polys) rings.emplace_back(r.data(), int(r.size()));
    fillRings(dst, rings, colour, winding);
}

} // namespace raster
