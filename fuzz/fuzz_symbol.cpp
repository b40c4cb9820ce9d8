// Symbol definitions: any text reads as a symbol whose definition, read again, gives itself back.
#include "fuzz_support.h"
#include "i_symbol.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzzText(data, size);
    Tsymbol s;
    s.setDefinition(text);
    const QString once = s.definition();
    Tsymbol again;
    again.setDefinition(once);
    if (again.definition() != once || again.count() != s.count())
        std::abort();
    s.containsSymbols();
    s.containsBitmaps();
    s.symbolRefs();
    return 0;
}
