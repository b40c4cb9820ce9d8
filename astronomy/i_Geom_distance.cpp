// Stub bodies until the operations land.
#include "i_Geom.h"

double TlineMan::DistanceTo(double x, double y, double x1, double y1, double x2, double y2, double& u, double& xc, double& yc)
{
    return 0;
}

double TlineMan::DistanceTo(double x, double y, const Txyvalues& xy, double& u, double& xc, double& yc)
{
    return 0;
}

double TlineMan::DistanceTo(double x, double y, const Txyvalues& xy)
{
    return 0;
}

double TlineMan::DistanceTo(double x, double y, const TpolyXyValues& xy, int& loopIndex, double& u, double& xc, double& yc)
{
    return 0;
}

double TlineMan::DistanceTo(double x, double y, const TpolyXyValues& xy)
{
    return 0;
}

bool TlineMan::DistanceLessThan(double x, double y, const Txyvalues& xy, double& u, double& xc, double& yc, double& d)
{
    return false;
}

bool TlineMan::DistanceLessThan(double x, double y, const TpolyXyValues& xy, int& loop, double& u, double& xc, double& yc, double& d)
{
    return false;
}

bool TlineMan::DistanceLessThan(double x, double y, const Txyvalues& xy, double d)
{
    return false;
}

bool TlineMan::DistanceLessThan(double x, double y, const TpolyXyValues& xy, double d)
{
    return false;
}

bool TlineMan::DistanceLessThan(const Txyvalues& a, const Txyvalues& b, double& ua, double& xa, double& ya, double& ub, double& xb, double& yb, double& d)
{
    return false;
}

double TlineMan::DistanceTo(const Txyvalues& a, const Txyvalues& b, double& ua, double& xa, double& ya, double& ub, double& xb, double& yb)
{
    return 0;
}

bool TlineMan::DistanceLessThan(const TpolyXyValues& a, const TpolyXyValues& b, int& loopa, double& ua, double& xa, double& ya, int& loopb, double& ub, double& xb, double& yb, double& d)
{
    return false;
}

double TlineMan::DistanceTo(const TpolyXyValues& a, const TpolyXyValues& b, int& loopa, double& ua, double& xa, double& ya, int& loopb, double& ub, double& xb, double& yb)
{
    return 0;
}

bool TlineMan::DistanceLessThan(const Txyvalues& a, const Txyvalues& b, double d)
{
    return false;
}

bool TlineMan::DistanceLessThan(const Txyvalues& a, const TpolyXyValues& b, double d)
{
    return false;
}

bool TlineMan::PointOnLine(double x, double y, double x1, double y1, double x2, double y2, double snap, double& u)
{
    return false;
}

bool TlineMan::PointOnLine(double x, double y, double x1, double y1, double x2, double y2, double& u)
{
    return false;
}

bool TlineMan::PointOnLine(double x, double y, double snap, const Txyvalues& xy, int& vertex, double& u, bool findfirst)
{
    return false;
}

bool TlineMan::PointOnLine(double x, double y, double snap, const Txyvalues& xy, int& vertex, double& u)
{
    return false;
}

bool TlineMan::PointOnLine(double x, double y, const Txyvalues& xy, int& vertex, double& u)
{
    return false;
}

bool TlineMan::PointOnLine(double x, double y, double snap, const Txyvalues& xy, Txyzvalues& vud, int& closest)
{
    return false;
}

bool TlineMan::PointOnVertex(double x, double y, double& snap, const Txyvalues& xy, int& vertex)
{
    return false;
}
