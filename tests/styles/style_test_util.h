#pragma once
// Small helpers shared by the style tests: a fresh style manager and our colours as Qt's.
#include "i_base.h"
#include "i_style.h"
#include "types.h"
#include <QColor>

// Frees the style manager and builds a new one, with the service object it reads words and fonts from.
inline TstyleMan* freshStyleMan()
{
    if (!os)
        os = new Tos();
    freeStyleMan();
    return ensureStyleMan();
}

// A colour as Qt's (ours are 0x00BBGGRR).
inline QColor qc(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
