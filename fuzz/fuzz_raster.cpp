// The image decoder front (TIFF, PNG, JPEG, bitmaps and the rest) from memory, and the header
// readers and GeoTIFF calibration from a temporary file.
#include "i_raster.h"
#include "i_raster_addons.h"
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("input.img"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    Twic wic;
    wic.limits = {1 << 20, 1 << 20};
    if (wic.loadFromStream(&bytes)) {
        wic.extract(1, 1, wic.width(), wic.height());
        wic.getLine(wic.height() - 1);
    }

    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return 0;
    f.close();
    int w = 0, h = 0, bits = 0;
    jpegSize(path, w, h);
    pngSize(path, w, h);
    tiffSize(path, w, h, bits);
    bmpSize(path, w, h, bits);
    double mp, x1, y2;
    TgeoTiff().getcalibration(path, mp, x1, y2);
    return 0;
}
