// Joining lines end to end where their ends meet.
#include "i_Geom.h"

void TlineMan::StitchLines(TpolyXyValues&) {}
void TlineMan::StitchLines(TpolyXyValues&, double) {}
void TlineMan::StitchLines(TpolyXyValues&, double, double, double, double, double) {}
void TlineMan::StitchLinesOnXedge(TpolyXyValues&, double, double) {}
void TlineMan::StitchLinesOnYedge(TpolyXyValues&, double, double) {}
