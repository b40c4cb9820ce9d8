#pragma once
// Set-up shared by the intersection, clipping and cutting tests: the line service and the clipper.
#include "test_astro.h"
#include "i_Geom.h"
#include "i_GeomClip.h"
#include "i_util.h"

class GeomClipTest : public AstroTest {
protected:
    void SetUp() override
    {
        AstroTest::SetUp();
        if (!util) util = new Tutil;
        if (!lineMan) lineMan = new TlineMan;
        lineMan->debug = false;
        lineMan->assumeBounds = false;
        trig->equality = trig->defEquality;
    }
};

inline Txyvalues pts(std::initializer_list<xyrec> p) { return Txyvalues(p); }
inline Txyvalues boxRing(double x1, double y1, double x2, double y2)
{
    return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}
