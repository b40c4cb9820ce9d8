// The bitmap reader on arbitrary bytes: it must refuse or decode, never read outside the data.
#include "bmpcodec.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Caps small enough that a claimed size cannot make the run slow, large enough for any seed.
    static const ImageLimits limits{1 << 20, 1 << 20};
    QImage out;
    if (readBmp(data, qint64(size), out, &limits)) {
        // what came out can be written and read again
        QImage again;
        readBmp(writeBmp(out), again, &limits);
    }
    return 0;
}
