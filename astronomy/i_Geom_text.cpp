// Text as a path: straight at a point, or letter by letter along a smooth curve.
#include "i_Geom.h"

#include <QPainter>
#include <QPainterPath>

void TlineMan::GetTextPath(QPainter*, const QString&, const Tpoints&, int, int, int, double, const QString&, Tview*,
                           double, const Txyvalues&, QPainterPath&)
{
}

void TlineMan::GetTextBounds(const QString&, double, int, int, double, const QString&, double, const Txyvalues&,
                             double& x1, double& y1, double& x2, double& y2)
{
    x1 = y1 = x2 = y2 = 0;
}
