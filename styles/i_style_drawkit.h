#pragma once
// Small pieces the line and point renderers share: colours, pens and the line service.
#include "i_Geom.h"
#include "types.h"
#include <QColor>
#include <QPen>
#include <cmath>

namespace drawkit {

// No colour (-1, as "none" reads) paints nothing.
inline QColor qcolour(TColor c)
{
    if (c < 0 || c == clNone)
        return QColor(Qt::transparent);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A record colour at its tint: faded from white (no colour stays no colour).
TColor tinted(TColor colour, int tint);

// A pen of whole pixels. Up to 1 pixel it is the one-pixel cosmetic pen, whose lines include
// their last pixel; wider pens have flat or round ends, with round joins either way.
QPen pixelPen(TColor colour, int width, bool flatEnds);

// Point at distance d along p->q of length len (> 0), rounded to the pixel.
inline QPoint pointAlong(const QPoint& p, const QPoint& q, double len, double d)
{
    return QPoint(roundEven(p.x() + d / len * (q.x() - p.x())), roundEven(p.y() + d / len * (q.y() - p.y())));
}

inline double segmentLength(const QPoint& p, const QPoint& q)
{
    return std::hypot(double(q.x() - p.x()), double(q.y() - p.y()));
}

// The shared line service, made on first use.
using ::ensureLineMan;

}   // namespace drawkit
