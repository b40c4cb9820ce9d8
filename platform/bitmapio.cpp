#include "bitmapio.h"
#include "bmpcodec.h"
#include "filebytes.h"
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

ImageKind imageKind(const QByteArray& data)
{
    if (data.size() >= 3 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8 && uchar(data[2]) == 0xFF) return ImageKind::jpeg;
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return ImageKind::bmp;
    if (data.size() >= 8 && data.startsWith("\x89PNG\r\n\x1a\n")) return ImageKind::png;
    return ImageKind::unknown;
}

static bool withinPixels(const QImage& img, const ImageLimits* limits)
{
    return !limits || limits->maxPixels <= 0 || qint64(img.width()) * img.height() <= limits->maxPixels;
}

bool decodeImage(const QByteArray& data, QImage& out, const ImageLimits* limits)
{
    if (limits && limits->maxBytes > 0 && data.size() > limits->maxBytes) return false;
    switch (imageKind(data)) {
    case ImageKind::jpeg: return decodeJpeg(data, out, limits);
    case ImageKind::bmp: {
        QImage img;
        if (!readBmp(data, img) || !withinPixels(img, limits)) return false;
        out = img;
        return true;
    }
    case ImageKind::png: {
        QBuffer buf;
        buf.setData(data);
        buf.open(QIODevice::ReadOnly);
        QImageReader reader(&buf, "png");
        QSize size = reader.size();
        if (limits && limits->maxPixels > 0 && (!size.isValid() || qint64(size.width()) * size.height() > limits->maxPixels))
            return false;
        QImage img;
        if (!reader.read(&img) || img.isNull()) return false;
        out = img;
        return true;
    }
    case ImageKind::unknown: break;
    }
    return false;
}

bool loadImageFile(const QString& path, QImage& out, const ImageLimits* limits)
{
    QByteArray data;
    return readFileBytes(path, data, limits ? limits->maxBytes : 0) && decodeImage(data, out, limits);
}

QByteArray encodePng(const QImage& bm)
{
    if (bm.isNull()) return {};
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "png");
    if (!writer.write(bm)) return {};
    return out;
}

bool saveImageFile(const QString& path, const QImage& bm)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == "bmp") return writeBmpFile(path, bm);
    if (ext == "jpg" || ext == "jpeg") return encodeJpegFile(path, bm, 90);
    if (ext != "png") return false;
    const QByteArray b = encodePng(bm);
    return !b.isEmpty() && writeFileBytes(path, b);
}
