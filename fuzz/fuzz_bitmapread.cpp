// The large-image reader from bytes: any stream is decoded within the limits or refused, and
// rectangles cut from a decoded image, inside, across and outside its edges, come out of the
// image's own size or not at all.
#include "fuzz_support.h"
#include "i_bitmapread.h"

#include <QImage>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* dir = fuzzServiceSetUp();
    (void)dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TBitmapRead r;
    r.limits = {1 << 20, 1 << 20};
    r.loadFromStream(&bytes);
    const int w = r.width(), h = r.height();
    if (w < 0 || h < 0)
        std::abort();
    const QRect boxes[] = {{0, 0, w, h}, {w / 2, h / 2, w, h}, {-5, -5, 3, 3}, {w + 1, 0, 4, 4}, {1, 1, 1, 1}};
    for (const QRect& b : boxes) {
        if (r.extract(b) && r.bm() && (r.bm()->width() > w || r.bm()->height() > h))
            std::abort();
    }
    QImage whole;
    if (r.getAsBMP(whole) && (whole.width() != w || whole.height() != h))
        std::abort();
    return 0;
}
