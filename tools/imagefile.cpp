#include "imagefile.h"

#include <QSaveFile>

#include "bmpcodec.h"

namespace databuilder {

QByteArray bitmapFile(const QImage& image)
{
    return writeBmp(image.convertToFormat(QImage::Format_BGR888));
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
