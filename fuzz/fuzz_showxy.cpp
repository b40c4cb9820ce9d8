// Grid blobs as the image viewer takes them: a coordinate blob (a line or a polygon of parts)
// drawn into a picture of at most 320 x 350 pixels or refused, and a wrapped file ("QVBLOB" and
// its file name) whose kind and name come from its header without reading past its end.
#include "fuzz_support.h"
#include "iu_showImage.h"

#include <QApplication>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* dir = fuzzServiceSetUp();
    (void)dir;
    const QByteArray blob(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const bool isPoly : {false, true}) {
        for (const bool bar : {false, true}) {
            const QImage pic = widgets::TshowImage::drawXY(blob, isPoly, bar);
            if (!pic.isNull() && (pic.width() < 20 || pic.width() > 320 || pic.height() < 50 || pic.height() > 350))
                std::abort();
        }
    }
    QString name;
    os->blobFormat(blob.constData(), blob.size(), name);
    if (name.size() > blob.size())
        std::abort();
    return 0;
}
