#include "imagefile.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

namespace databuilder {

QByteArray bitmapFile(const QImage& image)
{
    // Stand-in for the platform's bitmap writer: Qt writes 24 bits per pixel for RGB32.
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB32).save(&buf, "BMP");
    return out;
}

bool writeBitmapFile(const QImage& image, const QString& path, QString* error)
{
    const QByteArray bytes = bitmapFile(image);
    QSaveFile f(path);
    if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error) *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

}  // namespace databuilder
