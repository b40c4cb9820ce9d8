// Large-image reader: JPEG rectangles decoded band by band through Qt's reader with a clip
// rectangle; PNG, GIF, Windows bitmaps (our codec) and TIFF (libtiff) decoded once and kept.
#include "i_bitmapread.h"
#include "i_base.h"
#include "bitmap.h"
#include "bmpcodec.h"
#include "filebytes.h"
#include "foundationlog.h"
#include "imagecodecs.h"
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <cmath>
#include <cstring>

namespace {

// Every pixel fully opaque (libtiff hands out an alpha channel for every image).
bool opaque(const QImage& img)
{
    const QImage a = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (qAlpha(s[x]) != 255) return false;
    }
    return true;
}

QImage::Format outputFormat(int depth, bool grey)
{
    switch (depth) {
    case 1: return QImage::Format_Mono;
    case 4: return QImage::Format_Indexed8;
    case 8: return grey ? QImage::Format_Grayscale8 : QImage::Format_Indexed8;
    case 16: return QImage::Format_Grayscale16;
    default: return QImage::Format_BGR888;
    }
}

// The file-type code of a name: the service object's table, or the extension without one.
int fileTypeOf(const QString& filename)
{
    if (os) return os->getFileType(filename);
    const QString ext = QFileInfo(filename).suffix().toLower();
    if (ext == u"bmp") return 3;
    if (ext == u"tif" || ext == u"tiff") return 4;
    if (ext == u"jpg" || ext == u"jpeg") return 5;
    if (ext == u"png") return 140;
    if (ext == u"gif") return 161;
    return 0;
}

// The global colour table of a GIF; empty when it has none.
QVector<QRgb> gifPalette(const QByteArray& data)
{
    if (data.size() < 13 || !(uchar(data[10]) & 0x80)) return {};
    const int n = 2 << (uchar(data[10]) & 7);
    if (data.size() < 13 + 3 * n) return {};
    QVector<QRgb> table(n);
    for (int i = 0; i < n; ++i)
        table[i] = qRgb(uchar(data[13 + 3 * i]), uchar(data[14 + 3 * i]), uchar(data[15 + 3 * i]));
    return table;
}

}  // namespace

TBitmapRead::TBitmapRead() = default;

TBitmapRead::~TBitmapRead()
{
    clear();
}

// Deletes the bitmap, so any pointer handed out earlier by bm() or getAsBMP(filename) is no longer
// valid after this, or after any load that calls it.
void TBitmapRead::clear()
{
    buf.clear();
    delete fbm;
    fbm = nullptr;
    fdata.clear();
    fwhole = QImage();
    fpalette.clear();
    bands = false;
    fformat = 0;
    fwid = fhei = 0;
}

bool TBitmapRead::loadFromFile(const QString& filename)
{
    if (!Tos::FileExists(filename)) return false;
    clear();
    QByteArray data;
    // The byte cap is applied while reading, so an oversized file is refused without being held
    // whole in memory.
    if (!readFileBytes(filename, data, limits.maxBytes)) {
        qCInfo(lcFoundation) << "Image file not read (unreadable or too large):" << filename;
        return false;
    }
    return loadData(data);
}

// The outcome of loadData is dropped, so callers tell success by pixelFormat() being non-zero or
// bm() being non-null.
void TBitmapRead::loadFromStream(const QByteArray* mem)
{
    clear();
    if (mem) loadData(*mem);
}

bool TBitmapRead::loadData(const QByteArray& data)
{
    if (!limits.bytesAllowed(data.size())) {
        qCInfo(lcFoundation) << "Image refused: data too large";
        return false;
    }
    QImage img;
    if (isTiff(data)) {
        // decodeTiff takes a non-const buffer, hence the copy.
        QByteArray copy = data;
        ImageSource src;
        if (!decodeTiff(copy, img, src, limits)) return false;
        // analyse refuses any image with an alpha channel. Images whose alpha is 255 everywhere
        // are therefore converted to RGB32 first, and bilevel images to Mono by thresholding.
        if (src.blackAndWhite) img = img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        else if (img.hasAlphaChannel() && opaque(img)) img = img.convertToFormat(QImage::Format_RGB32);
        return analyse(img, src.indexBits);
    }
    if (data.startsWith("BM")) {
        if (!readBmp(data, img, &limits)) {
            qCInfo(lcFoundation) << "Bitmap refused: damaged or beyond the limits";
            return false;
        }
        return analyse(img, 0);
    }
    // Returns false when the file does not exist, before clear runs, so the previously loaded
    // image stays usable. Any other failure happens after clear and leaves the reader empty.
    fdata = data;
    QBuffer buffer(&fdata);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the header without decoding, so the pixel limit is checked before any
    // pixel memory is allocated.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || !limits.pixelsAllowed(size.width(), size.height())) {
        qCInfo(lcFoundation) << "Image refused: unknown kind, no size or beyond the limits";
        fdata.clear();
        return false;
    }
    int indexBits = 0;
    // Bytes 24 and 25 are the PNG header's bit depth and colour type. For types 3 (palette) and 0
    // (grey) the bit depth is the index depth that analyse uses to choose between 4 and 8 bits.
    if (reader.format() == "png" && data.size() > 25) {
        const int depth = uchar(data[24]), type = uchar(data[25]);
        if (type == 3 || type == 0) indexBits = depth;
    } else if (reader.format() == "gif") {
        indexBits = 8;
    }
    // JPEGs are not decoded now; only the header format is noted, grey giving depth 8 and anything
    // else 24. fbm is an empty placeholder that extract resizes.
    if (reader.supportsOption(QImageIOHandler::ClipRect) && reader.format() == "jpeg") {
        // decoded band by band in extract; the depth comes from the header
        bands = true;
        const QImage::Format f = reader.imageFormat();
        fwid = size.width();
        fhei = size.height();
        fformat = f == QImage::Format_Grayscale8 ? 8 : 24;
        PixelSize = fformat / 8.0;
        fbm = new QImage();
        return true;
    }
    // The format is taken before read() runs, and fdata is cleared right after because only band
    // mode needs the encoded bytes.
    const bool gif = reader.format() == "gif";
    img = reader.read();
    fdata.clear();
    if (img.isNull()) {
        qCInfo(lcFoundation) << "Image refused:" << reader.errorString();
        return false;
    }
    if (gif) {
        // Qt hands GIFs out as colour: back to indices of the global palette
        QImage indexed = paletteImage(img.convertToFormat(QImage::Format_RGBA8888), gifPalette(data));
        if (!indexed.isNull()) img = indexed;
    }
    return analyse(img, indexBits);
}

// Picks the reader depth from the decoded format. Indexed8 counts as 4-bit when the file's index
// depth is 1 to 4, for example a 2-bit PNG gives 4. Grey stays 8 or 16, opaque colour gives 24,
// and anything with alpha is refused.
bool TBitmapRead::analyse(const QImage& decoded, int indexBits)
{
    fwid = decoded.width();
    fhei = decoded.height();
    const QImage::Format f = decoded.format();
    int depth = 0;
    if (f == QImage::Format_Mono || f == QImage::Format_MonoLSB)
        depth = 1;
    else if (f == QImage::Format_Indexed8)
        depth = indexBits >= 1 && indexBits <= 4 ? 4 : 8;
    else if (f == QImage::Format_Grayscale8)
        depth = 8;
    else if (f == QImage::Format_Grayscale16)
        depth = 16;
    else if (!decoded.hasAlphaChannel())
        depth = 24;
    if (depth == 0) {
        qCInfo(lcFoundation) << "Image refused: pixels with transparency are not read";
        fwid = fhei = 0;
        return false;
    }
    const bool grey = f == QImage::Format_Grayscale8;
    fwhole = decoded.convertToFormat(outputFormat(depth, grey));
    if (fwhole.isNull()) return false;
    // Finds the highest index used and pads the palette with black up to it. For example, 10
    // colours with a top index of 12 gains three black entries, so every index has a colour.
    if (depth == 4 || (depth == 8 && !grey)) {
        // indices past the palette (damaged files) show black rather than reading beyond it
        int top = 0;
        for (int y = 0; y < fhei; ++y) {
            const uchar* s = fwhole.constScanLine(y);
            for (int x = 0; x < fwid; ++x) top = std::max(top, int(s[x]));
        }
        fpalette = fwhole.colorTable();
        while (fpalette.size() <= top) fpalette.append(qRgb(0, 0, 0));
        // Indices of 16 or more do not fit the two-pixels-a-byte packing, so such an image is read
        // as 8-bit.
        if (depth == 4 && top >= 16) depth = 8;
    } else if (depth == 1) {
        fpalette = fwhole.colorTable();
    }
    fformat = depth;
    // Fractional for packed depths: 0.125 for 1-bit, 0.5 for 4-bit; extract uses it to size the
    // row buffer.
    PixelSize = depth / 8.0;
    fbm = new QImage();
    return true;
}

// A fresh reader is built over fdata for each call, decoding only the clip rectangle. A result of
// any other size is treated as a failure.
QImage TBitmapRead::band(const QRect& r)
{
    QBuffer buffer(&fdata);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setClipRect(r);
    QImage img = reader.read();
    if (img.isNull() || img.size() != r.size()) return {};
    return img.convertToFormat(outputFormat(fformat, fformat == 8));
}

bool TBitmapRead::extract(int x, int y, int width, int height)
{
    // Only a start beyond the right or bottom edge is refused. A negative start is moved to 0 with
    // the width unchanged, so x = -5 with width 20 copies columns 0 to 19.
    if ((x >= 0 && x >= fwid) || (y >= 0 && y >= fhei) || width < 1 || height < 1) return false;
    if (!fbm || fformat == 0) return false;
    x = std::max(x, 0);
    y = std::max(y, 0);
    width = std::min(width, fwid - x);
    height = std::min(height, fhei - y);
    // Row bytes as buf carries them, rounded up. A 4-bit row of 5 pixels needs ceil(2.5) = 3
    // bytes; a 1-bit row of 10 needs 2.
    const int p = int(std::ceil(width * PixelSize));
    if (p == 0) return false;
    if (onProcessLine) buf.resize(p);

    const QImage::Format format = outputFormat(fformat, fpalette.isEmpty() && fformat == 8);
    // fbm is only ever enlarged while its format stays the same, so it may be larger than this
    // rectangle; only its top-left width by height part is written. A format change reallocates it
    // at exactly the rectangle's size.
    if (fbm->format() != format || fbm->width() < width || fbm->height() < height) {
        const bool same = fbm->format() == format;
        *fbm = QImage(same ? std::max(width, fbm->width()) : width, same ? std::max(height, fbm->height()) : height,
                      format);
    }
    if (fbm->isNull()) return false;
    if (!fpalette.isEmpty()) fbm->setColorTable(fpalette);

    QImage decoded;
    const QImage* src = &fwhole;
    int ox = x, oy = y;
    // In band mode just the rectangle is decoded, so its rows and columns start at 0.
    if (bands) {
        decoded = band(QRect(x, y, width, height));
        src = &decoded;
        ox = oy = 0;
    }
    if (src->isNull()) {
        qCInfo(lcFoundation) << "Twic.extract" << x << y << fwid << fhei << width << height;
        return false;
    }
    const bool nibbles = fformat == 4;
    // 1-bit rows go through copyBits rather than byte offsets. 4-bit pixels sit one index per byte
    // in Indexed8, so they take 1 byte each.
    const int pixelBytes = fformat == 1 ? 0 : nibbles ? 1 : fformat / 8;
    uchar* b = reinterpret_cast<uchar*>(buf.data());
    for (int r = 0; r < height; ++r) {
        const uchar* s = src->constScanLine(oy + r);
        uchar* line = fbm->scanLine(r);
        if (!onProcessLine) {
            if (fformat == 1) copyBits(s, ox, line, width);
            else memcpy(line, s + pixelBytes * ox, size_t(pixelBytes) * size_t(width));
            continue;
        }
        // With a handler, each row is staged in buf in its packed form, 4-bit pixels two to a
        // byte, so the handler sees file-depth rows. The handler's result is then copied or
        // unpacked into fbm.
        if (fformat == 1) copyBits(s, ox, b, width);
        else if (nibbles) packNibbles(s + ox, b, width);
        else memcpy(b, s + pixelBytes * ox, size_t(p));
        onProcessLine(this);
        if (buf.size() < p) buf.resize(p);   // the handler may have shrunk it
        b = reinterpret_cast<uchar*>(buf.data());
        if (nibbles) unpackNibbles(b, line, width);
        else memcpy(line, b, size_t(p));
    }
    return true;
}

bool TBitmapRead::extract(const QRect& box)
{
    return extract(box.left(), box.top(), box.width(), box.height());
}

QImage* TBitmapRead::getAsBMP(const QString& filename)
{
    switch (fileTypeOf(filename)) {
    // BMPs are read whole by the bitmap codec at their own depth. No palette is recorded and no
    // band reading is set up, so a later getAsBMP(bm) copies fbm as it stands.
    case 3: {
        clear();
        QImage img;
        if (!readBmpFile(filename, img, &limits)) {
            qCInfo(lcFoundation) << "Bitmap not read:" << filename;
            return nullptr;
        }
        fbm = new QImage(img);
        fwid = img.width();
        fhei = img.height();
        fformat = bitmapBits(img);
        return fbm;
    }
    case 4:
    case 5:
    case 140:
    case 161:
        // Other types go through the normal load and one extract of the whole image.
        if (loadFromFile(filename) && extract(0, 0, fwid, fhei)) return fbm;
        return nullptr;
    default: return nullptr;
    }
}

bool TBitmapRead::getAsBMP(QImage& bm, const QString& filename)
{
    QImage* got = getAsBMP(filename);
    if (!got) return false;
    // A deep copy, so the caller's image outlives the reader, which still owns fbm.
    bm = got->copy();
    return true;
}

bool TBitmapRead::getAsBMP(QImage& bm)
{
    if (!fbm) return false;
    // The whole image is extracted again because an earlier extract may have left a smaller
    // rectangle in fbm. The copy is cropped to the image size because fbm may be larger.
    if (!fwhole.isNull() || bands) extract(0, 0, fwid, fhei);
    bm = fbm->copy(0, 0, fwid, fhei);
    return true;
}

bool TBitmapRead::saveAs(const QImage& bm, const QString& filename)
{
    QByteArray data;
    // The image is encoded into memory first, so a failed encode never touches the file.
    if (!saveAs(bm, fileTypeOf(filename), data)) return false;
    if (!writeFileBytes(filename, data)) {
        qCInfo(lcFoundation) << "Image not written:" << filename;
        return false;
    }
    return true;
}

bool TBitmapRead::saveAs(const QImage& bm, int format, QByteArray& mem)
{
    if (encodeImageAs(bm, format, mem)) return true;
    qCInfo(lcFoundation) << "Image not encoded, format" << format;
    return false;
}
