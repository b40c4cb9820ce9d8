// Ring orientation and nesting, loops of a self-crossing ring, and regions divided by chains.
#include "i_Geom.h"

void TlineMan::CheckClockwise(TpolyXyValues&) {}
void TlineMan::CheckClockwiseAndOrder(TpolyXyValues&) {}
void TlineMan::CheckPolygon(TpolyXyValues&) {}
void TlineMan::ParentPolys(TpolyXyValues&, TpolyPolyXYvalues& polys, bool) { polys.clear(); }
void TlineMan::ParentPolys(TpolyXyValues& xy, TpolyPolyXYvalues& polys) { ParentPolys(xy, polys, true); }
bool TlineMan::splitIntoLoops(const Txyvalues&, TpolyXyValues&) { return false; }
void TlineMan::MakeManifold(const Txyvalues&, const TpolyXyValues&, TpolyPolyXYvalues& results) { results.clear(); }
void TlineMan::MakeManifold(double, double, double, double, const TpolyXyValues&, TpolyPolyXYvalues& results)
{
    results.clear();
}
void TlineMan::MakeManifold(double, double, double, double, int, const TpolyXyValues&, TpolyPolyXYvalues& results)
{
    results.clear();
}
void TlineMan::MakeManifold(const TpolyXyValues&, const TpolyXyValues&, TpolyPolyXYvalues& results) { results.clear(); }
