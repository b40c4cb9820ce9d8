#pragma once
// JPEG through libjpeg(-turbo)'s IJG 6b interface. Every libjpeg error returns here through the
// error manager: a corrupt or truncated file gives false, never an abort.
#include "imagelimits.h"
#include <QByteArray>
#include <QImage>
#include <QString>

// Decodes to a 24-bit bitmap (Format_BGR888); grey and CMYK files are converted.
// A file that ends early counts as corrupt (no half-grey images). The size is checked against the
// limits (the defaults when none are given) before the image is allocated.
bool decodeJpeg(const QByteArray& data, QImage& out, const ImageLimits* limits = nullptr);
bool decodeJpegFile(const QString& path, QImage& out, const ImageLimits* limits = nullptr);

// Encodes as baseline colour JPEG (YCbCr, 4:2:0) at the given quality; empty on failure.
QByteArray encodeJpeg(const QImage& bm, int quality = 90);
bool encodeJpegFile(const QString& path, const QImage& bm, int quality = 90);
