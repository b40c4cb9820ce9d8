// Stub bodies until the operations land.
#include "i_Geom.h"

bool TlineMan::inOrOnLoop(double x, double y, double snap, const Txyvalues& xy)
{
    return false;
}

bool TlineMan::inLoop(double x, double y, const Txyvalues& xy)
{
    return false;
}

bool TlineMan::inLoop(int x, int y, const Tpoints& xy)
{
    return false;
}

int TlineMan::inWhichLoop(double x, double y, const TpolyXyValues& xy)
{
    return 0;
}

int TlineMan::inOrOnWhichLoop(double x, double y, double snap, const TpolyXyValues& xy)
{
    return 0;
}

int TlineMan::closestToWhichLoop(double x, double y, const TpolyXyValues& xy)
{
    return 0;
}

bool TlineMan::inLoops(double x, double y, const TpolyXyValues& xy)
{
    return false;
}

bool TlineMan::inPolygon(double x, double y, const TpolyXyValues& xy)
{
    return false;
}

int TlineMan::inPolygon(double x, double y, const TpolyPolyXYvalues& xy)
{
    return 0;
}

bool TlineMan::inOrOnPolygon(double x, double y, double snap, const TpolyXyValues& xy)
{
    return false;
}

bool TlineMan::seedPoint(double& x, double& y, const Txyvalues& xy)
{
    return false;
}

bool TlineMan::seedPoint(double& x, double& y, const TpolyXyValues& xy)
{
    return false;
}

bool TlineMan::seedPointForY(double& x, double y, double x1, double x2, const TpolyXyValues& xy)
{
    return false;
}
