// Editing one line in place: closing, cutting, splitting, merging duplicates, removing spikes.
#include "i_Geom.h"

void TlineMan::closeLoop(Txyvalues&) {}
void TlineMan::shorten(Txyvalues&, int) {}
void TlineMan::shorten(Txyvalues&, int, double) {}
void TlineMan::truncate(Txyvalues&, double) {}
void TlineMan::truncate(Txyvalues&, int, double) {}
void TlineMan::truncate(Txyvalues&, int, double, int, double) {}
void TlineMan::splitChain(Txyvalues&, Txyvalues& b, int) { b.clear(); }
bool TlineMan::splitChain(Txyvalues&, Txyvalues&, int, double) { return false; }
bool TlineMan::splitchain(const Txyvalues&, TpolyXyValues& b, Tdlist&) { b.clear(); return false; }
void TlineMan::prePend(Txyvalues&, const Txyvalues&, bool) {}
bool TlineMan::extract(Txyvalues&, const Txyvalues&, int, double, int, double) { return false; }
bool TlineMan::extract(Txyvalues&, const Txyvalues&, double, double) { return false; }
void TlineMan::eliminateDuplicates(Txyvalues&) {}
void TlineMan::eliminateSpikes(Txyvalues&) {}
void TlineMan::eliminateSpikes(Txyvalues&, double) {}
bool TlineMan::acute(const Txyvalues&) { return false; }
