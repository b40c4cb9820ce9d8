#pragma once
// Large-image reader: copies any rectangle of an image file into a bitmap of the image's own pixel
// depth, row by row, without decoding more than it must (JPEG bands are decoded alone; other
// formats are decoded once and kept). A callback may look at or change each row on its way.
// Also writes a bitmap as BMP, TIFF, JPEG, PNG or GIF, each file written whole.
//
// Depths (pixelFormat) and the bitmaps they give:
//   1   black-and-white and two-colour palette images: Format_Mono with the image's two colours
//   4   palette images of up to 16 colours: Format_Indexed8 with the palette (rows in `buf` are
//       packed, two pixels a byte, the first in the high half)
//   8   palette images (Format_Indexed8 with the palette) and 8-bit grey (Format_Grayscale8)
//   16  16-bit grey (Format_Grayscale16)
//   24  colour without transparency: Format_BGR888, blue, green, red in memory whatever order the
//       file kept them in
//   0   unsupported: images with transparency (every 32-bit kind), nothing loaded
#include "imagelimits.h"
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>

class TBitmapRead {
public:
    TBitmapRead();
    virtual ~TBitmapRead();
    TBitmapRead(const TBitmapRead&) = delete;
    TBitmapRead& operator=(const TBitmapRead&) = delete;

    void clear();
    // False when the file is missing, unreadable, beyond the limits or of an unsupported depth.
    bool loadFromFile(const QString& filename);
    // Clears; decodes the data when given (pixelFormat and bm tell the outcome).
    void loadFromStream(const QByteArray* mem);

    // Copies the rectangle into the top left of bm: negative x and y become 0 (the size is kept),
    // the size is clipped to the image. False outside the image, for an empty size or when the
    // image cannot be read there.
    bool extract(int x, int y, int width, int height);
    bool extract(const QRect& box);

    // The whole image of a BMP, TIFF, JPEG, PNG or GIF file (chosen by its name); nullptr for other
    // types or when reading fails. The reader keeps the bitmap.
    QImage* getAsBMP(const QString& filename);
    // A copy of that into bm; false when there is none.
    bool getAsBMP(QImage& bm, const QString& filename);
    // The whole loaded image again into bm; false when the reader holds no bitmap.
    bool getAsBMP(QImage& bm);

    // Writes bm in the format of the file name's type code (BMP for any other); false on any error,
    // the old file then left as it was.
    bool saveAs(const QImage& bm, const QString& filename);
    // 3 BMP, 4 TIFF, 5 JPEG, 140 PNG, 161 GIF; BMP for any other code.
    bool saveAs(const QImage& bm, int format, QByteArray& mem);

    int width() const { return fwid; }
    int height() const { return fhei; }
    int pixelFormat() const { return fformat; }
    QImage* bm() { return fbm; }

    QByteArray buf;                                    // one row in transit while onProcessLine runs
    std::function<void(TBitmapRead* sender)> onProcessLine;
    // Caps on the file read and the image decoded; a larger image is refused before it is decoded.
    ImageLimits limits = kDefaultImageLimits;

private:
    bool loadData(const QByteArray& data);
    bool analyse(const QImage& decoded, int indexBits);
    // The decoded rectangle in the image's own depth, or a null image.
    QImage band(const QRect& r);

    QByteArray fdata;           // the encoded file, for band-wise decoding
    QImage fwhole;              // the whole decoded image when its format has no band reading
    bool bands = false;         // rectangles are decoded from fdata on request
    double PixelSize = 0;       // bytes per pixel
    int fwid = 0;
    int fhei = 0;
    int fformat = 0;
    QVector<QRgb> fpalette;     // of the 1-, 4- and 8-bit palette images
    QImage* fbm = nullptr;
};
