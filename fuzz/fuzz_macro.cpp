// Macro texts: any text parses as one macro or as a script without a fault, and a script that
// fails names a line of it.
#include "fuzz_support.h"
#include "i_macro.h"

#include <QStringList>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzzText(data, size);
    Tmacro m;
    m.Load(text);
    m.Valid(text);
    const QStringList lines = text.split(QLatin1Char('\n'));
    m.Valid(lines);
    if (!m.ValidScript(lines) && (m.errorLine() < -1 || m.errorLine() >= lines.size()))
        std::abort();
    int runs = 0;
    m.onMacro = [&runs](Tmacro*) { ++runs; };
    m.RunScript(lines);
    if (runs > lines.size())
        std::abort();
    return 0;
}
