/*
 * Picks a decoder from the first bytes of the data and an encoder from the file name's extension,
 * sending BMP and JPEG to the codecs of bmpcodec.h and jpegcodec.h, and PNG to Qt's reader and
 * writer. decodeImage applies the encoded-size limit before it dispatches, and the file loads read
 * at most the limit's maxBytes before they hand the bytes to it.
 */
#include "bitmapio.h"
#include "bmpcodec.h"
#include "filebytes.h"
#include "platformlog.h"
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

ImageKind imageKind(const QByteArray& data)
{
    // JPEG is recognised by FF D8 FF, BMP by "BM" and PNG by its 8-byte signature; data shorter
    // than a signature counts as unknown.
    if (data.size() >= 3 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8 && uchar(data[2]) == 0xFF) return ImageKind::jpeg;
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return ImageKind::bmp;
    if (data.size() >= 8 && data.startsWith("\x89PNG\r\n\x1a\n")) return ImageKind::png;
    return ImageKind::unknown;
}

// An image Qt reads (PNG and the rest): its size from the header is checked before it is decoded.
bool decodeWithQt(const QByteArray& data, const char* format, QImage& out, const ImageLimits& limits)
{
    QBuffer buf;
    buf.setData(data);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, format);
    // The reader takes the size from the header alone, so an image too large for the limits is
    // refused before any pixels are allocated; the decoded size is checked again, since the header
    // and the result can differ.
    const QSize size = reader.size();
    if (!size.isValid() || !limits.pixelsAllowed(size.width(), size.height())) {
        qCInfo(lcPlatform) << "Image refused: no size or more pixels than allowed" << size;
        return false;
    }
    QImage img;
    if (!reader.read(&img) || img.isNull()) {
        qCInfo(lcPlatform) << "Image refused:" << reader.errorString();
        return false;
    }
    if (!limits.pixelsAllowed(img.width(), img.height())) {
        qCInfo(lcPlatform) << "Image refused: decoded to more pixels than allowed";
        return false;
    }
    out = img;
    return true;
}

bool decodeImage(const QByteArray& data, QImage& out, const ImageLimits* limits)
{
    const ImageLimits& caps = effectiveLimits(limits);
    // Checked here as well as in loadImageFile, because decodeImage can be given bytes that no
    // file read has limited.
    if (!caps.bytesAllowed(data.size())) {
        qCInfo(lcPlatform) << "Image refused: file too large";
        return false;
    }
    switch (imageKind(data)) {
    case ImageKind::jpeg: return decodeJpeg(data, out, &caps);
    case ImageKind::bmp: return readBmp(data, out, &caps);
    case ImageKind::png: return decodeWithQt(data, "png", out, caps);
    case ImageKind::unknown: break;
    }
    qCInfo(lcPlatform) << "Image refused: not a bitmap, JPEG or PNG";
    return false;
}

bool loadImageFile(const QString& path, QImage& out, const ImageLimits* limits)
{
    QByteArray data;
    if (!readFileBytes(path, data, effectiveLimits(limits).maxBytes)) {
        qCInfo(lcPlatform) << "Image file not read (missing or too large):" << path;
        return false;
    }
    return decodeImage(data, out, limits);
}

QByteArray encodePng(const QImage& bm)
{
    if (bm.isNull()) return {};
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "png");
    // An empty result means failure, and saveImageFile counts it as not saved.
    if (!writer.write(bm)) return {};
    return out;
}

bool saveImageFile(const QString& path, const QImage& bm)
{
    // The extension is compared in lower case, so "X.PNG" saves as PNG.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == "bmp") return writeBmpFile(path, bm);
    if (ext == "jpg" || ext == "jpeg") return encodeJpegFile(path, bm, 90);
    if (ext != "png") return false;
    const QByteArray b = encodePng(bm);
    return !b.isEmpty() && writeFileBytes(path, b);
}
