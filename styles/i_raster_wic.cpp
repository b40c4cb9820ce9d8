// The image decoder front: PNG, JPEG and Windows bitmaps through the platform's codecs, TIFF through
// libtiff, anything else Qt reads; each image keeps the pixel format it was read in where the
// drawing code has one for it (black-and-white, 4- and 8-bit palettes and grey, 15/16 and 24 bit),
// and is widened to 24 bit otherwise.
#include "i_raster.h"
#include "i_base.h"
#include "bitmap.h"
#include "bitmapio.h"
#include "filebytes.h"
#include "imagecodecs.h"
#include "styleslog.h"
#include <cstring>

namespace {

using Source = ImageSource;

// ---- bringing decoded images to the bitmap formats ----

// A one-bit image whose two colours are black and white, either way round.
bool blackAndWhiteMono(const QImage& img)
{
    if (img.format() != QImage::Format_Mono && img.format() != QImage::Format_MonoLSB) return false;
    QVector<QRgb> t = img.colorTable();
    if (t.size() != 2) return false;
    auto bw = [](QRgb c) { return qAlpha(c) == 255 && ((c & 0xFFFFFF) == 0 || (c & 0xFFFFFF) == 0xFFFFFF); };
    return bw(t[0]) && bw(t[1]) && (t[0] & 0xFFFFFF) != (t[1] & 0xFFFFFF);
}

}  // namespace

// With premultiplied channels colour over white is c + (255 - alpha).
QImage flattenOnWhite(const QImage& img)
{
    QImage pm = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(img.size(), QImage::Format_BGR888);
    if (pm.isNull() || out.isNull()) return {};
    for (int y = 0; y < pm.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(pm.constScanLine(y));
        uchar* d = out.scanLine(y);
        for (int x = 0; x < pm.width(); ++x) {
            int inv = 255 - qAlpha(s[x]);
            d[3 * x] = uchar(qBlue(s[x]) + inv);
            d[3 * x + 1] = uchar(qGreen(s[x]) + inv);
            d[3 * x + 2] = uchar(qRed(s[x]) + inv);
        }
    }
    return out;
}

namespace {

bool decodeAny(QByteArray& data, QImage& img, Source& src, const ImageLimits& limits)
{
    src = Source();
    if (!limits.bytesAllowed(data.size())) {
        qCInfo(lcStyles) << "Image refused: file too large";
        return false;
    }
    if (isTiff(data)) return decodeTiff(data, img, src, limits);
    const ImageKind kind = imageKind(data);
    if (kind == ImageKind::png && data.size() > 25) {
        // the header's bit depth and colour type: palette (3) and grey (0) images
        const int depth = uchar(data[24]), type = uchar(data[25]);
        if (type == 3 || type == 0) src.indexBits = depth;
    }
    if (kind != ImageKind::unknown) return decodeImage(data, img, &limits);
    return decodeWithQt(data, nullptr, img, limits);
}

// An 8-bit indexed copy of a grey image, with the grey ramp as its palette.
QImage greyIndexed(const QImage& img)
{
    QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
    QImage out(img.size(), QImage::Format_Indexed8);
    if (grey.isNull() || out.isNull()) return {};
    QVector<QRgb> ramp(256);
    for (int i = 0; i < 256; ++i) ramp[i] = qRgb(i, i, i);
    out.setColorTable(ramp);
    for (int y = 0; y < img.height(); ++y) memcpy(out.scanLine(y), grey.constScanLine(y), size_t(img.width()));
    return out;
}

// The palette grown to cover every index the image uses (black for the missing ones): damaged
// files can hold indices beyond their palette. The largest index used, or -1 on failure.
int coverIndices(QImage& img)
{
    int top = 0;
    for (int y = 0; y < img.height(); ++y) {
        const uchar* s = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x) top = qMax(top, int(s[x]));
    }
    if (top >= img.colorCount()) {
        QVector<QRgb> t = img.colorTable();
        while (t.size() <= top) t.append(qRgb(0, 0, 0));
        img.setColorTable(t);
    }
    return top;
}

// A bitmap of at least width x height in the format and palette given (never smaller); its content
// is undefined after it had to grow.
void growTarget(QImage& bm, int width, int height, QImage::Format format, const QVector<QRgb>& table)
{
    if (bm.isNull() || bm.format() != format || bm.width() < width || bm.height() < height) {
        const int w = bm.format() == format ? qMax(width, bm.width()) : width;
        const int h = bm.format() == format ? qMax(height, bm.height()) : height;
        bm = QImage(w, h, format);
    }
    if (!bm.isNull() && !table.isEmpty()) bm.setColorTable(table);
}

}  // namespace

// ---- Twic ----

Twic::Twic() = default;

Twic::~Twic()
{
    clear();
}

void Twic::clear()
{
    buf.clear();
    line.clear();
    delete fbm;
    fbm = nullptr;
    delete wic;
    wic = nullptr;
}

bool Twic::loadFromFile(const QString& filename)
{
    if (!Tos::FileExists(filename)) return false;
    clear();
    QByteArray data;
    if (!readFileBytes(filename, data, limits.maxBytes)) {
        qCInfo(lcStyles) << "Image file not read (unreadable or too large):" << filename;
        return false;
    }
    return loadFromStream(&data);
}

bool Twic::loadFromStream(const QByteArray* mem)
{
    clear();
    if (!mem) return false;
    QByteArray data = *mem;
    QImage img;
    Source src;
    if (!decodeAny(data, img, src, limits) || img.isNull()) return false;
    return analyse(img, src.blackAndWhite, src.indexBits);
}

bool Twic::analyse(QImage decoded, bool blackAndWhite, int indexBits)
{
    fwid = decoded.width();
    fhei = decoded.height();
    fformat = pfCustom;
    QImage img;
    const QImage::Format f = decoded.format();
    if (blackAndWhite) {
        // A one-bit TIFF arrives as colour: white where the image is white.
        img = QImage(decoded.size(), QImage::Format_Mono);
        if (!img.isNull()) {
            img.setColorTable(monoColourTable());
            QImage rgb = decoded.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < fhei; ++y) {
                const QRgb* s = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
                uchar* d = img.scanLine(y);
                for (int x = 0; x < fwid; ++x) setMonoBit(d, x, qRed(s[x]) >= 128);
            }
            fformat = pf1bit;
        }
    } else if (blackAndWhiteMono(decoded)) {
        img = decoded.convertToFormat(QImage::Format_Mono);
        normaliseMono(img);
        fformat = pf1bit;
    } else if (decoded.hasAlphaChannel()) {
        img = flattenOnWhite(decoded);
        fformat = pf24bit;
    } else if (f == QImage::Format_Grayscale8 || f == QImage::Format_Grayscale16) {
        // 16-bit grey is narrowed to 8-bit grey: read as 5-6-5 colour it would give false colours
        img = greyIndexed(decoded);
        fformat = pf8bit;
    } else if (f == QImage::Format_Indexed8) {
        img = decoded;
        const int top = coverIndices(img);
        fformat = indexBits >= 1 && indexBits <= 4 && top < 16 ? pf4bit : pf8bit;
    } else if (f == QImage::Format_RGB555 || f == QImage::Format_RGB16) {
        img = decoded;
        fformat = f == QImage::Format_RGB555 ? pf15bit : pf16bit;
    } else {
        img = decoded.convertToFormat(QImage::Format_BGR888);
        fformat = pf24bit;
    }
    if (img.isNull() || fformat == pfCustom) {
        fformat = pfCustom;
        return false;
    }
    wic = new QImage(img);
    switch (fformat) {
    case pf1bit: PixelSize = 0.125; break;
    case pf4bit: PixelSize = 0.5; break;
    case pf8bit: PixelSize = 1; break;
    case pf15bit:
    case pf16bit: PixelSize = 2; break;
    default: PixelSize = 3;
    }
    fbm = new QImage();
    return true;
}

bool Twic::extract(int x, int y, int width, int height)
{
    if (!wic || !fbm) return false;
    if (x >= fwid || y >= fhei || width < 1 || height < 1) return false;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x + width > fwid) width = fwid - x;
    if (y + height > fhei) height = fhei - y;
    const int rowLength = int(std::ceil(width * PixelSize));
    if (rowLength == 0) return false;
    if (fformat == pf1bit || fformat == pf24bit) {
        if (fbm->isNull() || fbm->width() < width || fbm->height() < height ||
            fbm->format() != (fformat == pf1bit ? QImage::Format_Mono : QImage::Format_BGR888))
            growBitmap(*fbm, width, height, fformat == pf1bit ? 1 : 24);
    } else {
        // a 4-bit image is held one index a byte: there is no packed 4-bit bitmap
        growTarget(*fbm, width, height, wic->format(), wic->colorTable());
    }
    if (fbm->isNull()) return false;
    const bool mono = fformat == pf1bit, nibbles = fformat == pf4bit;
    const int pixelBytes = mono ? 0 : nibbles ? 1 : int(PixelSize);
    if (onProcessLine) buf.resize(rowLength);
    for (int r = 0; r < height; ++r) {
        const uchar* src = wic->constScanLine(y + r);
        uchar* line = fbm->scanLine(r);
        if (mono) {
            copyBits(src, x, onProcessLine ? reinterpret_cast<uchar*>(buf.data()) : line, width);
        } else if (!onProcessLine) {
            memcpy(line, src + pixelBytes * x, size_t(pixelBytes) * size_t(width));
        } else if (nibbles) {
            packNibbles(src + x, reinterpret_cast<uchar*>(buf.data()), width);
        } else {
            memcpy(buf.data(), src + pixelBytes * x, size_t(rowLength));
        }
        if (onProcessLine) {
            onProcessLine(this);
            if (buf.size() < rowLength) buf.resize(rowLength);   // the handler may have shrunk it
            if (nibbles)
                unpackNibbles(reinterpret_cast<const uchar*>(buf.constData()), line, width);
            else
                memcpy(line, buf.constData(), size_t(rowLength));
        }
    }
    return true;
}

bool Twic::extract(const QRect& box)
{
    return extract(box.left(), box.top(), box.width(), box.height());
}

const uchar* Twic::getLine(int row)
{
    if (!wic || row < 0 || row >= fhei) return nullptr;
    if (fformat != pf4bit) return wic->constScanLine(row);
    line.resize((fwid + 1) / 2);
    packNibbles(wic->constScanLine(row), reinterpret_cast<uchar*>(line.data()), fwid);
    return reinterpret_cast<const uchar*>(line.constData());
}

bool Twic::saveAs(const QImage& bm, const QString& filename)
{
    if (!os) return false;
    QByteArray data;
    if (!saveAs(bm, os->getFileType(filename), data)) return false;
    return writeFileBytes(filename, data);
}

bool Twic::saveAs(const QImage& bm, int format, QByteArray& mem)
{
    return encodeImageAs(bm, format, mem);
}
