// Placeholder bodies; the range and symbol rows are written next.
#include "i_style.h"
#include "i_symbol.h"

bool TstyleMan::getSymbol(Tstylesetrec*, const QString&, Tsymbol*& sym)
{
    sym = nullptr;
    return false;
}
