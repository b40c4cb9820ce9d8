#pragma once
// Images as Windows bitmap files, the form in which the clock stores and reads them.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace databuilder {

// A 24-bit bitmap file of the image (any alpha is dropped).
QByteArray bitmapFile(const QImage& image);
// Writes it under a temporary name and moves it into place.
bool writeBitmapFile(const QImage& image, const QString& path, QString* error);

}  // namespace databuilder
