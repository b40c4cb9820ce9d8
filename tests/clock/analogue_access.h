#pragma once
// The analogue clock's inner pictures and measures, for the tests that look at them.
#include "s_Map_clock.h"

#include <QPoint>

struct TanalogueAccess {
    static const QImage& bm(const Tanalogue& c) { return c.bm; }
    static const QImage& face(const Tanalogue& c) { return c.facebm; }
    static const QImage& shown(const Tanalogue& c) { return c.shown; }
    static QString upper(const Tanalogue& c) { return c.fupper; }
    static QString lower(const Tanalogue& c) { return c.flower; }
    static double r(const Tanalogue& c) { return c.r; }
    static QPoint centre(const Tanalogue& c) { return {c.cx, c.cy}; }
};
