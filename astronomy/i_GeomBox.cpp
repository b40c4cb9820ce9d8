#include "i_GeomBox.h"

// ---- Tbox ----

bool Tbox::lineintersects(double, double, double, double) { return false; }
bool Tbox::lineintersects(const Txyvalues&) { return false; }
bool Tbox::lineintersects(const Txyvalues& xy, Tdlist& u) { return lineintersects(xy, u, 0); }
bool Tbox::lineintersects(const Txyvalues&, Tdlist& u, int) { u.clear(); return false; }
bool Tbox::PolygonIntersects(const TpolyXyValues&, bool) { return false; }

// ---- TCutLoop ----

bool TCutLoop::cut(const Txyvalues&, const Txyvalues&) { return false; }

// ---- TCutPoly ----

TCutPoly::TCutPoly() : cl(new TCutLoop) {}

TCutPoly::~TCutPoly()
{
    delete cl;
}

bool TCutPoly::cut(const TpolyXyValues&, const Txyvalues&) { results.clear(); return false; }
