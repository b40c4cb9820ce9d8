// The JPEG decoder with its caps, and the decoding by content that routes to it.
#include "bitmapio.h"
#include "jpegcodec.h"
#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ImageLimits limits{1 << 20, 1 << 20};
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QImage out;
    decodeJpeg(bytes, out, &limits);
    QImage any;
    decodeImage(bytes, any, &limits);
    return 0;
}
