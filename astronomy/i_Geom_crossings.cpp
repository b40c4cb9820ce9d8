// Lines against lines: crossings, self-cuts, how a line lies relative to a loop, identity.
#include "i_Geom.h"

bool TlineMan::linescross(double, double, double, double, const Txyvalues&) { return false; }
bool TlineMan::linescross(double, double, double, double, const Txyvalues&, int, int) { return false; }
bool TlineMan::linescross(double, double, double, double, const Txyvalues&, int, int, bool) { return false; }
bool TlineMan::linescross(const Txyvalues&, const Txyvalues&) { return false; }
bool TlineMan::linescross(const Txyvalues&, const Txyvalues&, Tdlist& ca, Tdlist& cb) { ca.clear(); cb.clear(); return false; }
bool TlineMan::selfCuts(const Txyvalues&) { return false; }
bool TlineMan::selfCuts(const Txyvalues&, int, int) { return false; }
bool TlineMan::selfCuts(const TpolyXyValues&, int, int, int) { return false; }
bool TlineMan::selfCuts(const TpolyXyValues&) { return false; }
bool TlineMan::selfcuts(const Txyvalues&, Tdlist& u) { u.clear(); return false; }
bool TlineMan::selfcuts(const TpolyXyValues& xy, TpolyDlist& u) { u.assign(xy.size(), {}); return false; }
void TlineMan::applySelfCuts(Txyvalues&, Tdlist&) {}
int TlineMan::Overlap(const Txyvalues&, const Txyvalues&) { return 0; }
int TlineMan::Overlap(const Txyvalues&, const TpolyXyValues&) { return 0; }
int TlineMan::Overlap(const TpolyXyValues&, const TpolyXyValues&) { return 0; }
bool TlineMan::identical(const Txyvalues&, const Txyvalues&) { return false; }
bool TlineMan::identical(const TpolyXyValues&, const TpolyXyValues&) { return false; }
