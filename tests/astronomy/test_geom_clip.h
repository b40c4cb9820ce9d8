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

// Area of a polygon counted from its rings' sizes: the first ring less the others.
inline double shapeArea(const TpolyXyValues& shape)
{
    double a = 0;
    for (size_t i = 0; i < shape.size(); ++i) a += (i == 0 ? 1 : -1) * std::fabs(lineMan->area(shape[i]));
    return a;
}

inline double totalArea(const TpolyPolyXYvalues& shapes)
{
    double a = 0;
    for (const TpolyXyValues& s : shapes) a += shapeArea(s);
    return a;
}

// The area of the shapes clipped again to the box, each of which must come back cut or whole:
// clipping twice changes nothing.
inline double areaClippedAgain(Tclipper& cl, double x1, double y1, double x2, double y2, const TpolyPolyXYvalues& shapes)
{
    double again = 0;
    for (const TpolyXyValues& shape : shapes) {
        const int code = cl.clipToBox(x1, y1, x2, y2, shape, obTypePolygon);
        EXPECT_TRUE(code == 3 || code == 4) << code;
        again += code == 4 ? shapeArea(shape) : totalArea(cl.results);
    }
    return again;
}
