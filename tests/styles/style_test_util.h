#pragma once
// Small helpers shared by the style tests: a fresh style manager, our colours as Qt's, and a
// white canvas.
#include "i_base.h"
#include "i_style.h"
#include "types.h"
#include <QColor>
#include <QImage>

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

// A white 32-bit work bitmap, for probing what was drawn on it.
inline QImage whiteCanvas(int w = 400, int h = 300)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    return img;
}
