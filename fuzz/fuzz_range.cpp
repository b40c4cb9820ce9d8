// Colour ranges from their definition text and from range files: any text reads as some
// range whose definition, read again, gives itself back; any file loads or is refused; and
// colours, sizes and styles looked up anywhere in the range come out without a fault.
#include "fuzz_support.h"
#include "i_colour_range.h"

#include <QFile>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* dir = fuzzServiceSetUp();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);

    TcolourRange r;
    r.setDefinition(text);
    const QString once = r.definition();
    TcolourRange again;
    again.setDefinition(once);
    if (again.definition() != once)
        std::abort();
    for (const double v : {r.min(), r.max(), (r.min() + r.max()) / 2, -1e308, 1e308, 0.0,
                           std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        r.getColour(v);
        r.getSize(v);
        r.getStyle(v);
    }
    r.getStrStyle(text.left(64));

    const QString file = dir->filePath(QStringLiteral("range.txt"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    TcolourRange fromFile;
    if (fromFile.loadFromFile(file))
        fromFile.getColour((fromFile.min() + fromFile.max()) / 2);
    return 0;
}
