#pragma once
// Windows bitmap files (the stored images of every database are such files).
//
// Reading: 1-, 4-, 8-, 24- and 32-bit files, bottom-up and top-down, uncompressed or 32-bit bit
// fields; core, info and V2..V5 headers. A 1-bit file with a black-and-white palette becomes a mask
// (Format_Mono, bit 1 = white) whatever the order of its palette; other palettes become 24 bit.
// 24 bit gives Format_BGR888, 32 bit Format_RGB32 (Format_ARGB32 when the header has an alpha mask).
// Every size and offset is checked against the data before anything is read or allocated, and the
// image against the limits (the defaults when none are given): a truncated, corrupt or oversized
// file returns false and leaves `out` unchanged.
//
// Writing: Format_Mono as 1 bit with its palette, 32-bit formats as 32 bit (with alpha: a V4 header
// and bit fields, straight alpha), everything else as 24 bit; bottom-up, rows padded to 4 bytes.
#include "imagelimits.h"
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

bool readBmp(const uchar* data, qint64 size, QImage& out, const ImageLimits* limits = nullptr);
bool readBmp(const QByteArray& data, QImage& out, const ImageLimits* limits = nullptr);
bool readBmpFile(const QString& path, QImage& out, const ImageLimits* limits = nullptr);
// A bitmap file of `size` bytes held elsewhere (a database blob), read through `read` (offset,
// bytes, into) straight to the Format_RGB32 image that readBmp and then toRgb32 make of it. An
// uncompressed 24- or 32-bit file is read a band of rows at a time and never held whole (nor its
// pixels twice); any other file is read whole and goes that way.
bool readBmpRgb32(qint64 size, const std::function<bool(qint64 offset, qint64 bytes, uchar* into)>& read, QImage& out,
                  const ImageLimits* limits = nullptr);

// The whole file image; empty for a null bitmap.
QByteArray writeBmp(const QImage& bm);
bool writeBmpFile(const QString& path, const QImage& bm);
