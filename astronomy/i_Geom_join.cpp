// Shared edges of rings and lines that double back, and joining across them.
#include "i_Geom.h"

bool TlineMan::SelfAdjacent(Txyvalues&, TiList& links) { links.clear(); return false; }
bool TlineMan::SelfAdjacent(TpolyXyValues& xy, TpolyIlist& links) { links.assign(xy.size(), {}); return false; }
bool TlineMan::Adjacent(const Txyvalues&, const Txyvalues&) { return false; }
bool TlineMan::Adjacent(const Txyvalues&, const Txyvalues&, TiList& linksA, TiList& linksB, bool) { linksA.clear(); linksB.clear(); return false; }
bool TlineMan::Adjacent(const TpolyXyValues&, const TpolyXyValues&, Tpoints& linksA, Tpoints& linksB, bool) { linksA.clear(); linksB.clear(); return false; }
bool TlineMan::Adjacent(const TpolyXyValues&, const TpolyXyValues&) { return false; }
bool TlineMan::Join(Txyvalues&, const Txyvalues&, bool) { return false; }
bool TlineMan::Join(TpolyXyValues&, const TpolyXyValues&, bool, bool) { return false; }
void TlineMan::SelfJoin(const Txyvalues&, TpolyXyValues& xy, const TiList&) { xy.clear(); }
bool TlineMan::SelfJoin(const Txyvalues&, TpolyXyValues&) { return false; }
bool TlineMan::SelfJoin(const TpolyXyValues&, TpolyXyValues&) { return false; }
