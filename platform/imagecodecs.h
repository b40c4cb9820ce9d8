#pragma once
// Image codecs shared by the image readers: TIFF (read and write) through libtiff, GIF (write), and
// writing a bitmap in the format of a file-type code.
#include "imagelimits.h"
#include <QByteArray>
#include <QImage>

// What a decoded image came from, where the decoded pixels do not show it.
struct ImageSource {
    bool blackAndWhite = false;   // one-bit black and white
    int indexBits = 0;            // bits of a palette index or grey sample (1..16); 0 for colour
};

// A colour image (Format_RGBA8888 bytes R, G, B, A; alpha ignored) turned into indices of the
// palette, the first equal entry winning; null when a colour is not in it.
QImage paletteImage(const QImage& rgba, const QVector<QRgb>& table);

// TIFF data by its first four bytes.
bool isTiff(const QByteArray& d);
// The first image of a TIFF: colour with the transparency it has (premultiplied), palette images as
// their indices; `src` says what the samples were. The size is checked against the limits and the
// strips before anything is allocated; damaged data is refused, not half decoded.
bool decodeTiff(QByteArray& data, QImage& out, ImageSource& src, const ImageLimits& limits);
bool encodeTiff(const QImage& bm, QByteArray& out);
// GIF89a of one frame: the image's own colours when it has at most 256, else a colour cube;
// transparency laid onto white. Empty for a null image or one beyond 65535 pixels across.
QByteArray encodeGif(const QImage& bm);
// bm in the format of a file-type code: 4 TIFF, 5 JPEG, 140 PNG, 161 GIF, BMP for every other
// code; false (mem empty) on any failure.
bool encodeImageAs(const QImage& bm, int format, QByteArray& mem);

// ---- rows ----
// Copies width bits starting at bit x of src to the start of dst.
void copyBits(const uchar* src, int x, uchar* dst, int width);
// Packs width 8-bit indices (each below 16) into 4-bit pairs, the first in the high half; and back.
void packNibbles(const uchar* src, uchar* dst, int width);
void unpackNibbles(const uchar* src, uchar* dst, int width);
