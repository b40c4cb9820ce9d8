#include "i_GeomIntersect.h"

// ---- TlinesIntersect ----

void TlinesIntersect::setX1(double v) { fx1 = v; }
void TlinesIntersect::setY1(double v) { fy1 = v; }
void TlinesIntersect::setX2(double v) { fx2 = v; }
void TlinesIntersect::setY2(double v) { fy2 = v; }
void TlinesIntersect::setX3(double v) { fx3 = v; }
void TlinesIntersect::setY3(double v) { fy3 = v; }
void TlinesIntersect::setX4(double v) { fx4 = v; }
void TlinesIntersect::setY4(double v) { fy4 = v; }

double TlinesIntersect::angle1() { return 0; }
double TlinesIntersect::angle2() { return 0; }
bool TlinesIntersect::intersects() { return false; }
void TlinesIntersect::getOverlap(double& u1a, double& u1b, double& u2a, double& u2b) const
{
    u1a = u1b = u2a = u2b = 0;
}
bool TlinesIntersect::TeeJunction() const { return false; }
double TlinesIntersect::Distance() { return 0; }

// ---- TpolyIntersect ----

TpolyIntersect::TpolyIntersect() : li(new TlinesIntersect) {}

TpolyIntersect::~TpolyIntersect()
{
    delete li;
}

bool TpolyIntersect::intersects(double, double, double, double, const Txyvalues&) { return false; }
bool TpolyIntersect::intersects(double, double, double, double, const Txyvalues&, bool) { return false; }
bool TpolyIntersect::intersects(double, double, double, double, const TpolyXyValues&) { return false; }
bool TpolyIntersect::intersects(const Txyvalues&, const TpolyXyValues&) { return false; }
bool TpolyIntersect::intersects(const Txyvalues&, const Txyvalues&) { return false; }
bool TpolyIntersect::intersects(int, const Txyvalues&) { return false; }
void TpolyIntersect::insertresults(Txyvalues&, Txyvalues&) {}
void TpolyIntersect::insertresults(Txyvalues&) {}
void TpolyIntersect::getCut(const Txyvalues&, int, double& x, double& y) const { x = y = 0; }
void TpolyIntersect::breakLine(const Txyvalues&, TpolyXyValues&) {}
void TpolyIntersect::spaghetti(TpolyXyValues&, bool) {}
