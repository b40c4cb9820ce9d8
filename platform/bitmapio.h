#pragma once
// Loading and saving images by content and by name: Windows bitmaps and JPEG through our own
// codecs, PNG (and the other formats Qt reads) through Qt's readers.
#include "jpegcodec.h"
#include <QByteArray>
#include <QImage>
#include <QString>

enum class ImageKind { unknown, bmp, jpeg, png };

// The kind of an encoded image from its first bytes.
ImageKind imageKind(const QByteArray& data);

// Decodes BMP, JPEG or PNG by content. JPEG gives 24 bit; BMP as readBmp; PNG as Qt reads it.
// The limits (the defaults when none are given) apply to every kind: encoded size, and the pixel
// count from the header before anything is allocated.
bool decodeImage(const QByteArray& data, QImage& out, const ImageLimits* limits = nullptr);
bool loadImageFile(const QString& path, QImage& out, const ImageLimits* limits = nullptr);
// Any image Qt reads (format nullptr: found from the content), under the same checks.
bool decodeWithQt(const QByteArray& data, const char* format, QImage& out, const ImageLimits& limits);

QByteArray encodePng(const QImage& bm);
// Saves by the name's extension: ".bmp", ".jpg"/".jpeg" (quality 90), ".png"; false for others.
bool saveImageFile(const QString& path, const QImage& bm);
