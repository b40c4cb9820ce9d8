/*
 * Drives raster-level copies, stretches, masked copies and alpha blends in vertical strips whose
 * column count is maxsize divided by the target height, each strip mapped to its share of the
 * source columns. Percent blends turn a percentage into an opacity byte and blend a whole
 * rectangle, a grey copy of it, or only the pixels a mono mask selects. Tints either blend a
 * colour in or grey and lighten the pixels; masked tints run as one run-length pass on 24- and
 * 32-bit canvases and go through the temp bitmap otherwise. The polygon routines share the temp
 * and tempmask members in one order: copy the canvas into temp, build the polygon mask, draw or
 * blend into temp, then copy temp back inside the polygons. Each such call therefore overwrites
 * what the previous one left.
 */
#include "i_blend.h"
#include "bitmap.h"
#include <QCoreApplication>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace raster;

namespace {

// Opacity byte of a percentage, as the blend function takes it.
int opacityOf(double percent)
{
    // A non-finite percentage gives 0, and the sign is ignored. For example 50 gives
    // roundEven(127.5) = 128, -50 also gives 128, and 150 caps at 255.
    if (!std::isfinite(percent)) return 0;
    return std::min(255, roundEven(std::fabs(percent) * 255.0 / 100.0));
}

void processPending()
{
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

} // namespace

Tblend::Tblend()
    : tempmask(newMono(0, 0, true))
{
}

Tblend::~Tblend() = default;

int Tblend::opacity(double percent) { return opacityOf(percent); }

std::vector<Tstrip> Tblend::strips(int twidth, int theight, int swidth) const
{
    std::vector<Tstrip> out;
    // A height of 0 would divide by zero; a height above maxsize would give strips of no columns
    // and never end. Nothing to draw in the one case, one column per strip in the other.
    if (theight <= 0 || twidth <= 0) return out;
    // Columns per strip, at least 1, kept in 64 bits so the division and the later products cannot
    // overflow int.
    const qint64 s = std::max<qint64>(1, qint64(maxsize) / theight);
    for (qint64 t = 0; t < twidth; t += s) {
        Tstrip st;
        st.t = int(t);
        st.w = int(std::min<qint64>(s, twidth - t));
        // Each strip's source range is its target range scaled by swidth/twidth, so neighbouring
        // ranges meet exactly. With twidth 10, swidth 5 and s = 4, the strips are t=0 (u 0, v 2),
        // t=4 (u 2, v 4) and t=8 (w 2, u 4, v 5).
        st.u = int(t * swidth / twidth);
        st.v = int((t + st.w) * swidth / twidth);
        out.push_back(st);
    }
    return out;
}

// ---- strip transfers ----

bool Tblend::BitBlt(QImage& target, int left, int top, int width, int height, const QImage& source, int sourcex,
                    int sourcey, Rop3 copymode)
{
    if (height <= 0) return false;
    for (const Tstrip& s : strips(width, height, width))
        raster::bitBlt(target, left + s.t, top, s.w, height, &source, sourcex + s.t, sourcey, copymode);
    return true;
}

bool Tblend::CopyRect(QImage& target, const QImage& source, const QRect& targetBox, int sourcex, int sourcey)
{
    return BitBlt(target, targetBox.left(), targetBox.top(), targetBox.width(), targetBox.height(), source, sourcex, sourcey,
                  SRCCOPY);
}

bool Tblend::StretchBlt(QImage& target, int left, int top, int width, int height, const QImage& source, int sleft,
                        int stop, int swidth, int sheight, Rop3 copymode)
{
    // Shrinking (target narrower than source) uses halftone; equal or larger widths use
    // colour-on-colour.
    return StretchBlt(target, left, top, width, height, source, sleft, stop, swidth, sheight, copymode,
                      width < swidth ? StretchMode::halftone : StretchMode::colorOnColor);
}

bool Tblend::StretchBlt(QImage& target, int left, int top, int width, int height, const QImage& source, int sleft,
                        int stop, int swidth, int sheight, Rop3 copymode, StretchMode stretchMode)
{
    if (height <= 0) return false;
    for (const Tstrip& s : strips(width, height, swidth)) {
        // Strips already drawn stay drawn when a later strip has no source columns.
        if (s.v <= s.u) return false;   // a strip with no source columns cannot be stretched
        raster::stretchBlt(target, left + s.t, top, s.w, height, source, sleft + s.u, stop, s.v - s.u, sheight, copymode,
                           stretchMode);
    }
    return true;
}

bool Tblend::MaskBlt(QImage& target, int left, int top, int width, int height, const QImage& source, int sourcex,
                     int sourcey, const QImage& MonoMask, int maskx, int masky, std::uint32_t copymode, TColor brush)
{
    // Mask columns advance with the strips, so the mask is read at the same offsets as the source.
    if (height <= 0 || MonoMask.format() != QImage::Format_Mono) return false;
    for (const Tstrip& s : strips(width, height, width))
        raster::maskBlt(target, left + s.t, top, s.w, height, &source, sourcex + s.t, sourcey, MonoMask, maskx + s.t, masky,
                        rop4Fore(copymode), rop4Back(copymode), brush);
    return true;
}

bool Tblend::PlgBlt(QImage& target, const Tpoints& targetPg, const QImage& source, int sleft, int stop, int swidth,
                    int sheight, const QImage* MonoMask, int maskx, int masky)
{
    // Only the first three points are used; they fix the parallelogram.
    if (targetPg.size() < 3) return false;
    const QPoint pts[3] = {targetPg[0], targetPg[1], targetPg[2]};
    return raster::plgBlt(target, pts, source, sleft, stop, swidth, sheight, MonoMask, maskx, masky);
}

// ---- blends ----

bool Tblend::alphaBlendStrips(QImage& tdc, int tLeft, int tTop, int twidth, int theight, const QImage& sdc, int sleft,
                              int sTop, int swidth, int sheight, int opacity, bool perPixel)
{
    if (theight <= 0) return false;
    // Stops at the first strip that fails; the strips blended before it keep their result.
    bool ok = true;
    for (const Tstrip& s : strips(twidth, theight, swidth)) {
        ok = perPixel ? raster::alphaBlendPixels(tdc, tLeft + s.t, tTop, s.w, theight, sdc, sleft + s.u, sTop, s.v - s.u, sheight)
                      : raster::alphaBlend(tdc, tLeft + s.t, tTop, s.w, theight, sdc, sleft + s.u, sTop, s.v - s.u, sheight,
                                           opacity);
        if (!ok) break;
    }
    return ok;
}

bool Tblend::PercentBlend(QImage& tdc, int tLeft, int tTop, int twidth, int theight, const QImage& sdc, int sleft,
                          int sTop, int swidth, int sheight, double percent)
{
    return alphaBlendStrips(tdc, tLeft, tTop, twidth, theight, sdc, sleft, sTop, swidth, sheight, opacityOf(percent), false);
}

bool Tblend::Blend32(QImage& tdc, int tLeft, int tTop, int twidth, int theight, const QImage& sdc, int sleft, int sTop,
                     int swidth, int sheight)
{
    return alphaBlendStrips(tdc, tLeft, tTop, twidth, theight, sdc, sleft, sTop, swidth, sheight, 255, true);
}

bool Tblend::PercentBlend(QImage& target, const QImage& source, QSize size, double percent)
{
    return PercentBlend(target, 0, 0, size.width(), size.height(), source, 0, 0, size.width(), size.height(), percent);
}

bool Tblend::PercentBlend(QImage& target, const QImage& source, const QRect& box, double percent)
{
    return PercentBlend(target, box.left(), box.top(), box.width(), box.height(), source, box.left(), box.top(), box.width(),
                        box.height(), percent);
}

bool Tblend::PercentBlend(QImage& target, const QImage& source, int x, int y, double percent)
{
    return PercentBlend(target, x, y, source.width(), source.height(), source, 0, 0, source.width(), source.height(), percent);
}

bool Tblend::PercentBlend(QImage& target, const QImage& source, int x, int y, int width, int height, double percent)
{
    return PercentBlend(target, x, y, width, height, source, 0, 0, width, height, percent);
}

bool Tblend::PercentBlend(QImage& target, const QImage& source, const QRect& box, double percent, const QImage* mask,
                          bool invertMask, bool grayscale)
{
    // With no mask this falls back to a plain or grey rectangle blend; with a mask it needs a Mono
    // mask and a non-empty box.
    const int w = box.width(), h = box.height();
    if (w <= 0 || h <= 0) return false;
    if (!mask) {
        if (!grayscale) return PercentBlend(target, source, box, percent);
        // the grey copy of the source at the box, then the blend of that
        QImage grey = source.copy(box);
        // The grey copy is made 24-bit so each pixel is three bytes, all three then set to the
        // same value. It is blended from its own origin, because the copy starts at the box's
        // corner.
        convertBitmap(grey, 24);
        for (int y = 0; y < grey.height(); ++y) {
            uchar* d = grey.scanLine(y);
            for (int x = 0; x < grey.width(); ++x, d += 3) d[0] = d[1] = d[2] = uchar(greyOf(d[2], d[1], d[0]));
        }
        return PercentBlend(target, box.left(), box.top(), w, h, grey, 0, 0, w, h, percent);
    }
    if (mask->format() != QImage::Format_Mono) return false;
    // The copy-blend-cut-or sequence reduces to: blended pixels where the mask selects, the
    // target elsewhere; done in one pass.
    const int opacity = percent >= 100 ? 255 : opacityOf(percent);
    raster::maskedBlend(target, box, source, *mask, opacity, invertMask, grayscale);
    return true;
}

bool Tblend::PercentBlend(QImage& target, const QImage& source, QSize size, double percent, const QImage* mask, bool invertMask)
{
    return PercentBlend(target, source, QRect(QPoint(0, 0), size), percent, mask, invertMask, false);
}

bool Tblend::PercentBlend(QImage& target, const QImage& source, int x, int y, double percent, const QImage* mask, bool invertMask)
{
    return PercentBlend(target, source, QRect(x, y, source.width(), source.height()), percent, mask, invertMask, false);
}

bool Tblend::PercentBlend(QImage& target, const QImage& source, int x, int y, int width, int height, double percent,
                          const QImage* mask, bool invertMask)
{
    return PercentBlend(target, source, QRect(x, y, width, height), percent, mask, invertMask, false);
}

bool Tblend::PercentBlend(QImage& target, int width, int height, int percent, const TdrawEvent& onDraw)
{
    if (width <= 0 || height <= 0) return false;
    // temp is rebuilt at the requested size, cleared to black and then given the target's pixels,
    // so the callback draws over a copy of the target.
    temp = newBitmap(width, height, 24);
    if (temp.isNull()) return false;
    fillBitmap(temp, clBlack);
    raster::bitBlt(temp, 0, 0, width, height, &target, 0, 0, SRCCOPY);
    // Pending events are processed before the callback draws and after the blend.
    processPending();
    if (onDraw) onDraw(temp);
    // The int percent converts to the double overload, and the drawn copy is blended back over the
    // target.
    const bool ok = PercentBlend(target, 0, 0, width, height, temp, 0, 0, width, height, percent);
    processPending();
    return ok;
}

// ---- tints and masked draws ----

void Tblend::Tint(QImage& canvas, const QRect& box, TColor colour, double percent)
{
    if (box.width() <= 0 || box.height() <= 0) return;
    // A colour of 0 or above is blended in at the percent opacity. A negative colour means grey
    // and lighten, which works only on 24- or 32-bit canvases.
    if (colour >= 0) {
        raster::blendColour(canvas, box, colour, opacityOf(percent));
        return;
    }
    const int bits = bitmapBits(canvas);
    if (bits != 24 && bits != 32) return;
    const QRect r = box.intersected(canvas.rect());
    if (r.isEmpty()) return;
    const int bpp = bits / 8;
    uchar lighter[256];
    // Each grey level moves the given percent of the way to white. At 50 percent, 100 becomes 100
    // + roundEven(77.5) = 178, and 255 stays. A negative percent darkens, and the result is
    // clamped to 0..255.
    for (int d = 0; d < 256; ++d) {
        int v = d;
        if (d < 255) v = d + roundEven(percent * (255 - d) / 100.0);
        lighter[d] = uchar(std::clamp(v, 0, 255));
    }
    for (int y = r.top(); y <= r.bottom(); ++y) {
        uchar* p = canvas.scanLine(y) + size_t(r.left()) * bpp;
        for (int x = 0; x < r.width(); ++x, p += bpp) {
            // The grey is the integer mean of the first three bytes; on 32-bit pixels the fourth
            // byte is left as it was.
            const uchar g = lighter[(p[0] + p[1] + p[2]) / 3];
            p[0] = p[1] = p[2] = g;
        }
    }
}

void Tblend::Tint(QImage& canvas, const QRect& box, TColor colour, double percent, const QImage* mask, bool invertmask)
{
    if (!mask) {
        Tint(canvas, box, colour, percent);
        return;
    }
    const int w = box.width(), h = box.height();
    if (w <= 0 || h <= 0 || mask->format() != QImage::Format_Mono) return;
    const int bits = bitmapBits(canvas);
    // 24- and 32-bit canvases are tinted in place in one pass. Other depths are tinted through a
    // 24-bit temp of the box's size and copied back through the mask.
    if (bits == 24 || bits == 32) {
        tintMasked(canvas, box, colour, percent, *mask, invertmask);
        return;
    }
    growBitmap(temp, w, h, 24);
    const QRect local(0, 0, w, h);
    // At 100 percent the colour fills temp outright. Otherwise temp takes the canvas under the box
    // and is tinted like it.
    if (percent == 100 && colour >= 0) {
        fillBitmap(temp, local, colour);
    } else {
        raster::bitBlt(temp, 0, 0, w, h, &canvas, box.left(), box.top(), SRCCOPY);
        Tint(temp, local, colour, percent);
    }
    // tinted pixels where the mask is black (white when inverted)
    const Rop3 fore = invertmask ? SRCCOPY : DSTCOPY, back = invertmask ? DSTCOPY : SRCCOPY;
    // The mask is read at the box's canvas position, so masks are laid out in canvas coordinates,
    // as tintMasked also reads them.
    MaskBlt(canvas, box.left(), box.top(), w, h, temp, 0, 0, *mask, box.left(), box.top(), makeRop4(fore, back));
}

// The copy-tint-mask sequence above in one pass over the box of a 24 or 32 bit canvas: the
// selected pixels take the tinted value (opaque on 32 bits, as the 24-bit copy left them), the
// others stay; an RGB32 canvas keeps every pixel of the box opaque. The blend is blendBytes'
// rounded division by 255 (t + (t >> 8)) >> 8, looked up per channel.
void Tblend::tintMasked(QImage& canvas, const QRect& box, TColor colour, double percent, const QImage& mask,
                        bool invertmask)
{
    const QRect r = box.intersected(canvas.rect());
    if (r.isEmpty()) return;
    QImage normal;
    const QImage* m = &mask;
    // A mask whose colour table is not the standard mono one is normalised into a copy first, so
    // its bits mean the same as in the standard table.
    if (mask.colorTable() != monoColourTable()) {
        normal = mask;
        normaliseMono(normal);
        m = &normal;
    }
    const int bpp = bitmapBits(canvas) / 8;
    const int n = r.width();
    // the tinted value of each byte value per channel (bytes 0, 1, 2 as the pixels store them):
    // blendBytes' blend, a rounded division by 255 as (t + (t >> 8)) >> 8, or the plain fill
    uchar table[3][256];
    if (colour >= 0) {
        const int a = percent == 100 ? 255 : std::clamp(opacityOf(percent), 0, 255);
        const unsigned px[3] = {unsigned(GetBValue(colour)), unsigned(GetGValue(colour)), unsigned(GetRValue(colour))};
        for (int c = 0; c < 3; ++c)
            for (unsigned d = 0; d < 256; ++d) {
                // Adding 128 rounds the division. With channel 255 over byte 0 at a = 128: t =
                // 32768 and (32768 + 128) >> 8 = 128. An opacity of 0 keeps the byte and 100
                // percent writes the colour itself.
                const unsigned t = px[c] * unsigned(a) + d * unsigned(255 - a) + 128u;
                table[c][d] = percent == 100 ? uchar(px[c]) : a == 0 ? uchar(d) : uchar((t + (t >> 8)) >> 8);
            }
    } else {
        // grey by the integer mean, then lightened
        uchar lighter[256];
        for (int d = 0; d < 256; ++d) {
            int v = d;
            if (d < 255) v = d + roundEven(percent * (255 - d) / 100.0);
            lighter[d] = uchar(std::clamp(v, 0, 255));
        }
        for (int c = 0; c < 3; ++c) std::copy_n(lighter, 256, table[c]);
    }
    const bool opaqueAll = canvas.format() == QImage::Format_RGB32;
    auto setOpaque = [](uchar* p, int count) {
        quint32* q = reinterpret_cast<quint32*>(p);
        for (int i = 0; i < count; ++i) q[i] |= 0xFF000000u;
    };
    // count pixels from p, all selected; 32-bit pixels come out opaque
    auto tintRun = [&](uchar* p, int count) {
        if (colour < 0) {
            for (int i = 0; i < count; ++i, p += bpp) p[0] = p[1] = p[2] = table[0][(p[0] + p[1] + p[2]) / 3];
            // The grey path steps p forward, so the start of the run is found again to set the
            // alpha bytes.
            if (bpp == 4) setOpaque(p - size_t(count) * 4, count);
        } else if (bpp == 4 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            // bytes 0, 1, 2 are the word's low three
            quint32* q = reinterpret_cast<quint32*>(p);
            for (int i = 0; i < count; ++i) {
                const quint32 v = q[i];
                q[i] = 0xFF000000u | quint32(table[0][v & 0xFF]) | (quint32(table[1][(v >> 8) & 0xFF]) << 8) |
                       (quint32(table[2][(v >> 16) & 0xFF]) << 16);
            }
        } else {
            for (int i = 0; i < count; ++i, p += bpp) {
                p[0] = table[0][p[0]];
                p[1] = table[1][p[1]];
                p[2] = table[2][p[2]];
                if (bpp == 4) p[3] = 0xFF;
            }
        }
    };
    const int maskW = m->width(), maskH = m->height();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        uchar* row = canvas.scanLine(y) + size_t(r.left()) * bpp;
        // Mask rows and columns are read at canvas coordinates. Rows at or below the mask's
        // height, and columns past its width, read as bit 0.
        const uchar* mrow = y < maskH ? m->constScanLine(y) : nullptr;
        // outside the mask counts as black
        const int inside = mrow ? std::clamp(maskW - r.left(), 0, n) : 0;
        auto bitAt = [&](int i) { return i < inside && monoBit(mrow, r.left() + i); };
        int i = 0;
        while (i < n) {
            const bool white = bitAt(i);
            int k = i + 1;
            const uchar full = white ? 0xFF : 0x00;
            while (k < n) {
                const int mc = r.left() + k;
                // whole mask bytes of equal bits at a time
                if ((mc & 7) == 0 && k + 8 <= inside && mrow[mc >> 3] == full) {
                    k += 8;
                    continue;
                }
                if (bitAt(k) != white) break;
                ++k;
            }
            uchar* p = row + size_t(i) * bpp;
            // Without inversion, runs of 0 bits are tinted. Unselected runs are left alone, except
            // that RGB32 canvases get alpha 255 there too.
            if (white == invertmask)
                tintRun(p, k - i);
            else if (opaqueAll)
                setOpaque(p, k - i);
            i = k;
        }
    }
}

void Tblend::Tint(QImage& canvas, int width, int height, TColor colour, double percent, const QImage* mask, bool invertmask)
{
    Tint(canvas, QRect(0, 0, width, height), colour, percent, mask, invertmask);
}

void Tblend::MonoAsColour(QImage& canvas, const QRect& box, TColor colour, const QImage& mono)
{
    // The canvas is masked onto itself: one mask value keeps each pixel and the other paints it
    // with the brush colour.
    MaskBlt(canvas, box.left(), box.top(), box.width(), box.height(), canvas, box.left(), box.top(), mono, box.left(),
            box.top(), makeRop4(DSTCOPY, PATCOPY), colour);
}

bool Tblend::MaskDraw(QImage& canvas, const QRect& box, const QImage& bm, const QImage& mask)
{
    // Also takes the other documented order (mask before bitmap): the mask is the mono one.
    const bool swapped = mask.format() != QImage::Format_Mono && bm.format() == QImage::Format_Mono;
    const QImage& image = swapped ? mask : bm;
    const QImage& monoMask = swapped ? bm : mask;
    if (canvas.isNull() || image.isNull() || monoMask.format() != QImage::Format_Mono) return false;
    raster::maskBlt(canvas, box.left(), box.top(), box.width(), box.height(), &image, 0, 0, monoMask, 0, 0, DSTCOPY, SRCCOPY);
    return true;
}

bool Tblend::ColourMaskDraw(QImage& canvas, const QRect& box, const QImage& bm, TColor colour)
{
    if (bm.isNull()) return false;
    // This overwrites the shared tempmask, so a polygon mask built earlier is lost.
    ColourToMono(bm, tempmask, colour);
    return MaskDraw(canvas, box, bm, tempmask);
}

bool Tblend::WhiteMaskDraw(QImage& canvas, const QRect& box, const QImage& bm)
{
    return ColourMaskDraw(canvas, box, bm, clWhite);
}

void Tblend::ColourToMono(const QImage& colourBm, QImage& monoBm, TColor colour)
{
    QImage m = colourBm;
    // convertBitmap with a colour produces the Mono image; the source is copied first so it stays
    // unchanged.
    convertBitmap(m, 1, colour);
    monoBm = m;
}

void Tblend::polygonMask(int width, int height, const Tpoints& a, const TiList& polys)
{
    // The polygons are filled with black on a new mask of the canvas size. FeatherEdge and
    // MaskPolygon then copy temp onto the canvas where this mask is black.
    tempmask = newMono(width, height, true);
    raster::fillPolygon(tempmask, a, polys, clBlack);
}

void Tblend::drawOutlines(const Tpoints& a, const TiList& polys, TColor colour, int penWidth)
{
    QPainter p(&temp);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor::fromRgb(toQRgb(colour)), std::max(0, penWidth), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    TiList parts = polys;
    // polys lists point counts per polygon, and an empty list means one polygon of all the points.
    // Counts of 0 or less are skipped, counts past the remaining points are cut short, and parts
    // of one point use up their point without being drawn. Lines are drawn open, not closed.
    if (parts.empty()) parts.push_back(int(a.size()));
    size_t at = 0;
    for (int count : parts) {
        if (count <= 0) continue;
        const size_t take = std::min(size_t(count), a.size() - at);
        if (take == 0) break;
        if (take >= 2) p.drawPolyline(a.data() + at, int(take));
        at += take;
    }
}

void Tblend::FeatherEdge(QImage& canvas, int width, int height, const Tpoints& a, const TiList& polys, TColor colour,
                         int bandwidth, double percent, int steps)
{
    if (width <= 0 || height <= 0 || a.empty()) return;
    if (steps <= 0) steps = 1;
    temp = newBitmap(width, height, 24);
    if (temp.isNull()) return;
    fillBitmap(temp, clBlack);
    raster::bitBlt(temp, 0, 0, width, height, &canvas, 0, 0, SRCCOPY);
    polygonMask(width, height, a, polys);
    for (int k = 0; k < steps; ++k) {
        // The pen narrows each step. With 4 steps and a bandwidth of 5, the widths are 10,
        // roundEven(7.5) = 8, 5 and roundEven(2.5) = 2.
        drawOutlines(a, polys, colour, roundEven(double(steps - k) * 2.0 * bandwidth / steps));
        // The canvas is blended over temp at rising percentages. For a percent of 20 with 4 steps
        // these are 20, 40, 60 and 80, so each narrower outline is drawn over more of what the
        // last ones left.
        PercentBlend(temp, 0, 0, width, height, canvas, 0, 0, width, height, roundEven((100.0 - percent) * (k + 1) / steps));
    }
    // inside the polygons (where the mask is black)
    MaskBlt(canvas, 0, 0, width, height, temp, 0, 0, tempmask, 0, 0, makeRop4(DSTCOPY, SRCCOPY));
}

void Tblend::MaskPolygon(QImage& canvas, int width, int height, const Tpoints& a, const TiList& polys, double percent,
                         const TdrawEvent& onWantDraw)
{
    if (width <= 0 || height <= 0) return;
    temp = newBitmap(width, height, 24);
    if (temp.isNull()) return;
    fillBitmap(temp, clBlack);
    raster::bitBlt(temp, 0, 0, width, height, &canvas, 0, 0, SRCCOPY);
    polygonMask(width, height, a, polys);
    if (onWantDraw) onWantDraw(temp);
    // The canvas goes back over the drawing at 100 minus percent. At 30 percent, 70 percent of the
    // canvas covers the drawn temp before the polygons' inside is copied back.
    PercentBlend(temp, 0, 0, width, height, canvas, 0, 0, width, height, 100.0 - percent);
    MaskBlt(canvas, 0, 0, width, height, temp, 0, 0, tempmask, 0, 0, makeRop4(DSTCOPY, SRCCOPY));
}

QVector<QRgb> Tblend::graypalette() const
{
    QVector<QRgb> t(256);
    for (int i = 0; i < 256; ++i) t[i] = qRgb(i, i, i);
    return t;
}

QVector<QRgb> Tblend::tintPalette(int BlackRed, int BlackGreen, int BlackBlue) const
{
    // Maps 0 to the given black level and 255 to 255 in a straight line. With a black level of
    // 100, index 128 gives roundEven(177.8) = 178.
    auto channel = [](int i, int black) { return std::clamp(roundEven(i / 255.0 * (255 - black) + black), 0, 255); };
    QVector<QRgb> t(256);
    for (int i = 0; i < 256; ++i) t[i] = qRgb(channel(i, BlackRed), channel(i, BlackGreen), channel(i, BlackBlue));
    return t;
}
