// Character references in stored texts: decoding any text ends, and a text without
// references survives encoding and decoding unchanged.
#include "i_base.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString decoded = Tos::decodeFromHTML(text);
    if (decoded.size() > text.size())
        std::abort();   // a reference never decodes to more than it took
    if (!text.contains(QLatin1String("&#")) && Tos::decodeFromHTML(Tos::encodeToHTML(text)) != text)
        std::abort();
    return 0;
}
